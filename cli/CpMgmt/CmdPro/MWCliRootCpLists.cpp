// The object selections of a command (drives, virtual drives, disk groups,
// EPDs and JBODs) resolved against the controller, and the detailed-status
// rows for what cannot be found.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kAll = 499;           // TOKEN_OBJ_ALL as the grammar writes it
constexpr U16 kNoEnclosure = 0xFFFF;  // a drive attached without an enclosure
constexpr U16 kNoDevice = 0xFFFF;
constexpr size_t kPathSize = 64;
constexpr size_t kDescSize = 256;

// The value of the n-th attribute of a key, narrowed as the caller reads it;
// 0 when the attribute is not there.
U32 valueOf(const KeyValueAdapter& kv, int key, int n = 0) {
    KeyValue* attr = kv.get(key, n);
    return attr ? attr->getIntValue() : 0;
}

bool firstIsAll(const KeyValueAdapter& kv, int key) {
    return kv.count(key) > 0 && valueOf(kv, key) == kAll;
}

U16 deviceOf(PhysicalDevice* pd) {
    U16 v = kNoDevice;
    if (pd->getDeviceId(&v) != 0)
        return kNoDevice;
    return v;
}

// Whether the selection takes the drive for the enclosure (kNoEnclosure:
// attached without one); a drive whose record cannot be read is taken where
// the drive list placed it.
bool isPlacedAt(PhysicalDevice* pd, U16 encl) {
    const drivepaths::Location at = drivepaths::locationOf(pd);
    return at.known && at.encl == encl && at.device != kNoDevice;
}

U16 targetIdOf(VirtualDisk* vd) {
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? id->getTargetId() : 0xFFFF;
}

// The disk groups the numbering counts: those whose first array's first
// volume is not an EPD, in list order. A group whose first array holds no
// volume is not counted: it has no number a user could have been shown.
std::vector<DiskGroup*> countedDiskGroups(RaidManager* rm) {
    std::vector<DiskGroup*> out;
    DgList* groups = nullptr;
    if (!rm || rm->getDgList(&groups) != 0 || !groups)
        return out;
    for (U16 i = 0; i < groups->getCount(); ++i) {
        ReArrayList* arrays = nullptr;
        if (groups->get(i)->getArrayList(&arrays) != 0 || !arrays || arrays->getCount() == 0)
            continue;
        VdList* vds = nullptr;
        if (arrays->get(0)->getVdList(&vds) != 0 || !vds || vds->getCount() == 0)
            continue;
        if (!vds->get(0)->isVolumeEPD())
            out.push_back(groups->get(i));
    }
    return out;
}

}  // namespace

int sortDrives(PhysicalDevice** p1, PhysicalDevice** p2) {
    // A drive whose record cannot be read takes the place the drive list
    // gave it, so the rows keep the order the drives were named in.
    const drivepaths::Location a = drivepaths::locationOf(*p1);
    const drivepaths::Location b = drivepaths::locationOf(*p2);
    if (a.encl != b.encl)
        return a.encl < b.encl ? -1 : 1;
    return static_cast<int>(a.slot) - static_cast<int>(b.slot);
}

unsigned long atoh(const char* str) {
    if (!str)
        return 0;
    while (*str == ' ')
        ++str;
    if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X'))
        str += 2;
    unsigned long value = 0;
    for (;; ++str) {
        const char c = *str;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

namespace {

json::Object statusRow(const char* member, const char* path, const char* text, int statusCode) {
    json::Object row;
    row[member] = json::String(path ? path : "");
    row["Status"] = json::String(statusCode == 0 ? "Success" : "Failure");
    row["ErrCd"] = json::Number(statusCode);
    row["ErrMsg"] = json::String(text ? text : "");
    return row;
}

}  // namespace

void MWCliRootCp::buildDrvCmdStatus(char* drvNumStr, char* cmdDescStr, int statusCode) {
    arrStat.Insert(statusRow("Drive", drvNumStr, cmdDescStr, statusCode));
}

void MWCliRootCp::buildVdCmdStatus(char* ldNumStr, char* cmdDescStr, int statusCode) {
    arrStat.Insert(statusRow("VD", ldNumStr, cmdDescStr, statusCode));
}

int MWCliRootCp::extractDriveList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                  ArrayList<PhysicalDevice*>* drvListPtr,
                                  ArrayList<EnclSlotId*>* esListPtr) {
    DEBUG_LOG(3, "Entering MWCliRootCp::extractDriveList");
    if (!rmPtr_ || !cmdObjectPtr || !drvListPtr)
        return -1;
    PdList* all = nullptr;
    if (rmPtr_->getPdList(&all) != 0 || !all)
        return -1;
    if (all->getCount() == 0) {
        DEBUG_LOG(4, "MWCliRootCp::extractDriveList Drives are not connected to controller");
        return -1;
    }
    all->sort(&sortDrives);
    // Sized once for every drive the controller has, the most "all" selects.
    drvListPtr->reserve(static_cast<U16>(
        std::min<U32>(U32(drvListPtr->getCount()) + all->getCount(), PdList::MAX_LIST_SIZE)));

    KeyValueAdapter kv(*cmdObjectPtr->getAttributeList());
    const bool errorCounters = kv.count(TOKEN_ERRORCOUNTERS) > 0;
    const int slotCount = kv.count(TOKEN_OBJ_SLOT);
    const bool allSlots = firstIsAll(kv, TOKEN_OBJ_SLOT);
    const bool allEnclosures = firstIsAll(kv, TOKEN_OBJ_ENCLOSURE);
    const U16 enclValue = static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE));
    const U8 display = getctrlId();
    char path[kPathSize];
    char desc[kDescSize];
    int overall = 0;
    auto row = [&](const char* text) {
        buildDrvCmdStatus(path, const_cast<char*>(text), -1);
    };
    auto missing = [&](U16 encl, U8 slot) {
        if (errorCounters) {
            if (esListPtr)
                esListPtr->add(new EnclSlotId(encl, slot));
            overall = -1;
        } else {
            row("Drive not found");
        }
    };

    if (enclValue == kNoEnclosure) {
        DEBUG_LOG(4, "MWCliRootCp::extractDriveList procssing Direct Attached drives - allslots=%d",
                  allSlots ? 1 : 0);
        if (allSlots) {
            for (U16 i = 0; i < all->getCount(); ++i) {
                PhysicalDevice* pd = all->get(i);
                if (isPlacedAt(pd, kNoEnclosure))
                    drvListPtr->add(pd);
            }
        } else {
            for (int n = 0; n < slotCount; ++n) {
                const U8 slot = static_cast<U8>(valueOf(kv, TOKEN_OBJ_SLOT, n));
                bool matched = false;
                for (U16 i = 0; i < all->getCount(); ++i) {
                    PhysicalDevice* pd = all->get(i);
                    if (isPlacedAt(pd, kNoEnclosure) && drivepaths::locationOf(pd).slot == slot) {
                        drvListPtr->add(pd);
                        matched = true;
                    }
                }
                if (!matched) {
                    std::snprintf(path, sizeof(path), "/c%d/s%d", display, slot);
                    missing(kNoEnclosure, slot);
                }
            }
            if (overall == -1)
                return -1;
        }
        if (drvListPtr->getCount() == 0) {
            if (allSlots) {
                std::snprintf(path, sizeof(path), "/c%d/sALL", display);
                row("Drives not found");
            }
            handleOuput(1, "No drive found!");
            return -1;
        }
        return 0;
    }

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ExtEnclList* encl = ExtEnclList::getInstance(controller);
    encl->EnclosureCompleteList(controller);
    const int completeCount = encl->getAllEnclosureCount();
    if (encl->extractEnclosureList(controller, false) != 0) {
        DEBUG_LOG(4, "MWCliRootCp::extractDriveList extEnclosureInfoPtr->extractEnclosureList "
                     "failed");
        return -1;
    }
    const int foldedCount = encl->getEnclosureCount();
    auto inComplete = [&](U16 id) {
        for (int i = 0; i < completeCount; ++i) {
            U16 dev = 0;
            if (encl->getCompEnclDeviceId(static_cast<U8>(i), &dev) == 0 && dev == id)
                return true;
        }
        return false;
    };
    auto inFolded = [&](U16 id) {
        for (int i = 0; i < foldedCount; ++i) {
            U16 dev = 0;
            if (encl->getEnclDeviceId(static_cast<U8>(i), &dev) == 0 && dev == id)
                return true;
        }
        return false;
    };

    std::vector<U16> visit;
    for (int n = 0; n < kv.count(TOKEN_OBJ_ENCLOSURE); ++n)
        visit.push_back(static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE, n)));
    DEBUG_LOG(4, "MWCliRootCp::extractDriveList allEnclosures=%d allSlots=%d",
              allEnclosures ? 1 : 0, allSlots ? 1 : 0);
    if (allEnclosures && !visit.empty()) {
        visit.erase(visit.begin());
        for (int i = 0; i < completeCount; ++i) {
            U16 dev = 0;
            if (encl->getCompEnclDeviceId(static_cast<U8>(i), &dev) == 0)
                visit.push_back(dev);
        }
    }

    for (U16 e : visit) {
        const bool found = inComplete(e);
        if (!found) {
            std::snprintf(desc, sizeof(desc), "Enclosure %d not found", e);
            if (allSlots) {
                std::snprintf(path, sizeof(path), "/c%d/e%d/sALL", display, e);
                row(desc);
                continue;
            }
        }
        DEBUG_LOG(4, "MWCliRootCp::extractDriveList adding drives of enclId=%d to the list", e);
        if (allSlots) {
            for (U16 i = 0; i < all->getCount(); ++i) {
                PhysicalDevice* pd = all->get(i);
                if (isPlacedAt(pd, e))
                    drvListPtr->add(pd);
            }
            continue;
        }
        for (int n = 0; n < slotCount; ++n) {
            const U8 slot = static_cast<U8>(valueOf(kv, TOKEN_OBJ_SLOT, n));
            std::snprintf(path, sizeof(path), "/c%d/e%d/s%d", display, e, slot);
            if (!found) {
                row(desc);
                continue;
            }
            EnclSlotId at(e, slot);
            if (PhysicalDevice* pd = rmPtr_->getPd(&at)) {
                drvListPtr->add(pd);
            } else if (inFolded(e)) {
                missing(e, slot);
            }
            // A partner id that the folding dropped names the same slots
            // again: no row for it.
        }
    }

    if (overall == -1 && errorCounters) {
        drvListPtr->sort(&sortDrives);
        return -1;
    }
    if (drvListPtr->getCount() == 0) {
        handleOuput(1, "No drive found!");
        return -1;
    }
    drvListPtr->sort(&sortDrives);
    return 0;
}

int MWCliRootCp::createSortedPdData(KX_PD_LIST** kxPdListPtr) {
    delete[] pdDataVal;
    pdDataVal = nullptr;
    if (!kxPdListPtr || !*kxPdListPtr)
        return 0;
    const KX_PD_LIST* list = *kxPdListPtr;
    const U32 n = list->count;
    pdDataVal = new PdDataInfo[n ? n : 1]();
    for (U32 i = 0; i < n; ++i) {
        const KX_PD_ADDRESS* a = kxPdListEntry(list, i);
        pdDataVal[i].enclId = pdDataVal[i].enclDevID = a->enclDeviceId;
        pdDataVal[i].slotId = a->slotNumber;
        pdDataVal[i].deviceId = a->deviceId;
        pdDataVal[i].sasAddr = a->sasAddr[0];
    }
    // Enclosure first, then slot; the table is small.
    for (U32 pass = 1; pass < n; ++pass)
        for (U32 i = 0; i + 1 < n; ++i)
            if (pdDataVal[i + 1].enclId < pdDataVal[i].enclId)
                std::swap(pdDataVal[i], pdDataVal[i + 1]);
    for (U32 pass = 1; pass < n; ++pass)
        for (U32 i = 0; i + 1 < n; ++i)
            if (pdDataVal[i + 1].enclId == pdDataVal[i].enclId &&
                pdDataVal[i + 1].slotId < pdDataVal[i].slotId)
                std::swap(pdDataVal[i], pdDataVal[i + 1]);
    return 0;
}

int MWCliRootCp::GetEnclConfigInfo(int ctrlType, int EnclID, int ctrlID) {
    DEBUG_LOG(3, "Entering MWCliRootCp::GetEnclConfigInfo ctrlType=%d, ctrlId=%d enclID=%d",
              ctrlType, ctrlID, EnclID);
    CorbelixItDp* provider = CorbelixItDp::getInstance(static_cast<U32>(ctrlType));
    if (!provider)
        return QJ_STATUS_LIB_NOT_INITIALIZED;
    std::vector<U8> page(2048, 0);
    QJ_LIB_CMD_PARAM_T param;
    std::memset(&param, 0, sizeof(param));
    param.cmdType = QJ_ENCL_CMD_TYPE;
    param.cmd = QJ_GET_ENCL_CONFIG;
    param.ctrlId = static_cast<U32>(ctrlID);
    param.enclRef.deviceId = static_cast<U16>(EnclID);
    param.dataSize = static_cast<U32>(page.size());
    param.pData = page.data();
    return static_cast<int>(provider->processLibCommand(&param));
}

int MWCliRootCp::qjExtractDriveList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                    ArrayList<unsigned short>* drvListPtr) {
    DEBUG_LOG(3, "Entering MWCliRootCp::qjExtractDriveList");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    if (!id || !cmdObjectPtr || !drvListPtr)
        return -1;
    const int kind = id->getControllerType();
    const unsigned ctrl = id->getCtrlId();
    const U8 display = id->getDisplayId();

    std::vector<U8> buffer(6152, 0);
    auto* list = reinterpret_cast<KX_PD_LIST*>(buffer.data());
    const int read = GetPdList(kind, ctrl, list);
    DEBUG_LOG(4, "MWCliRootCp::qjExtractDriveList GetPdList return with %d", read);
    if (read != 0)
        return CLI_PD_GET_FAILED;
    // The buffer holds at most 256 entries, whatever the count says.
    if (list->count > 256)
        list->count = 256;
    if (list->count == 0)
        return -1;
    DEBUG_LOG(4, "MWCliRootCp::qjExtractDriveList - PD count:%d", static_cast<int>(list->count));
    clearPdInfoList();

    KeyValueAdapter kv(*cmdObjectPtr->getAttributeList());
    const int slotCount = kv.count(TOKEN_OBJ_SLOT);
    const bool allSlots = firstIsAll(kv, TOKEN_OBJ_SLOT);
    const bool allEnclosures = firstIsAll(kv, TOKEN_OBJ_ENCLOSURE);
    const U16 enclValue = static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE));

    CLI_ENCL_INFO* enclList = nullptr;
    int enclCount = 0;
    if (GetCLIEnclListFunc(kind, ctrl, &enclList, enclCount, false) != 0) {
        delete[] enclList;
        return CLI_ENCL_GET_FAILED;
    }
    std::unique_ptr<CLI_ENCL_INFO[]> enclosures(enclList);
    KX_PD_LIST* listPtr = list;
    createSortedPdData(&listPtr);
    DEBUG_LOG(4,
              "MWCliRootCp::qjExtractDriveList processing for enclValue=%d, allEnclosures=%d, "
              "allSlots=%d",
              enclValue, allEnclosures ? 1 : 0, allSlots ? 1 : 0);

    const U32 n = list->count;
    char path[kPathSize];
    char desc[kDescSize];
    // Selects the drives of one enclosure (or none); the enclosure's own entry
    // never counts as a drive.
    auto select = [&](U16 e, bool log) {
        if (allSlots) {
            for (U32 i = 0; i < n; ++i) {
                const PdDataInfo& d = pdDataVal[i];
                if (log)
                    DEBUG_LOG(4,
                              "MWCliRootCp::qjExtractDriveList processing for enclValue:%d "
                              "enclId=%d, devId=%d",
                              e, d.enclId, d.deviceId);
                if (d.deviceId != kNoDevice && d.enclId == e && d.deviceId != e)
                    drvListPtr->add(d.deviceId);
            }
            return;
        }
        for (int s = 0; s < slotCount; ++s) {
            const U8 slot = static_cast<U8>(valueOf(kv, TOKEN_OBJ_SLOT, s));
            bool matched = false;
            for (U32 i = 0; i < n; ++i) {
                const PdDataInfo& d = pdDataVal[i];
                if (d.deviceId != kNoDevice && d.enclId == e && d.deviceId != e &&
                    d.slotId == slot) {
                    drvListPtr->add(d.deviceId);
                    matched = true;
                }
            }
            if (!matched) {
                if (e == kNoEnclosure)
                    std::snprintf(path, sizeof(path), "/c%d/s%d", display, slot);
                else
                    std::snprintf(path, sizeof(path), "/c%d/e%d/s%d", display, e, slot);
                buildDrvCmdStatus(path, const_cast<char*>("Drive not found"), -1);
            }
        }
    };

    int result = 0;
    if (enclValue == kNoEnclosure) {
        select(kNoEnclosure, false);
        if (drvListPtr->getCount() == 0) {
            if (allSlots) {
                std::snprintf(path, sizeof(path), "/c%d/sall", display);
                buildDrvCmdStatus(path, const_cast<char*>("Drives not found"), -1);
            }
            handleOuput(1, "No drive found!");
            result = -1;
        }
    } else if (allEnclosures) {
        if (enclCount <= 0) {
            handleOuput(1, "No Enclosure found.");
            result = -1;
        } else {
            for (int i = 0; i < enclCount; ++i)
                select(enclosures[i].deviceId, false);
        }
    } else {
        for (int k = 0; k < kv.count(TOKEN_OBJ_ENCLOSURE); ++k) {
            const U16 e = static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE, k));
            result = GetEnclConfigInfo(kind, e, static_cast<int>(ctrl));
            if (result != 0) {
                if (allSlots)
                    std::snprintf(path, sizeof(path), "/c%d/e%d/sall", display, e);
                else
                    std::snprintf(path, sizeof(path), "/c%d/e%d/s%d", display, e,
                                  static_cast<U8>(valueOf(kv, TOKEN_OBJ_SLOT)));
                std::snprintf(desc, sizeof(desc), "Enclosure %d not found", e);
                buildDrvCmdStatus(path, desc, -1);
                continue;
            }
            select(e, true);
        }
        if (drvListPtr->getCount() == 0) {
            handleOuput(-1, "No drive found!");
            result = -1;
        }
    }
    delete[] pdDataVal;
    pdDataVal = nullptr;
    return result;
}

int MWCliRootCp::qjExtractVDList(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                 ArrayList<unsigned short>* ldListPtr) {
    DEBUG_LOG(3, "Entering MWCliRootCp::qjExtractVDList");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    if (!id || !cmdObjectPtr || !ldListPtr)
        return -1;
    std::vector<U8> buffer(sizeof(KX_LD_LIST), 0);
    auto* list = reinterpret_cast<KX_LD_LIST*>(buffer.data());
    const int read = GetLdList(id->getControllerType(), id->getCtrlId(), list);
    DEBUG_LOG(4, "MWCliRootCp::qjExtractVDList GetldList return with %d", read);
    if (read != 0)
        return CLI_LD_GET_FAILED;
    const U32 count = list->ldCount > 256 ? 256 : list->ldCount;
    if (count == 0)
        return -1;
    DEBUG_LOG(4, "MWCliRootCp::qjExtractVDList -LD count:%d", static_cast<int>(count));
    KeyValueAdapter kv(*cmdObjectPtr->getAttributeList());
    DEBUG_LOG(4, "MWCliRootCp::qjExtractVDList -LD count:%d", static_cast<int>(count));
    if (firstIsAll(kv, TOKEN_OBJ_VD)) {
        for (U32 i = 0; i < count; ++i)
            ldListPtr->add(list->ldList[i].ref.targetId);
    } else {
        char path[kPathSize];
        for (int k = 0; k < kv.count(TOKEN_OBJ_VD); ++k) {
            const U8 target = static_cast<U8>(valueOf(kv, TOKEN_OBJ_VD, k));
            bool matched = false;
            for (U32 i = 0; i < count; ++i) {
                if (list->ldList[i].ref.targetId == target) {
                    ldListPtr->add(target);
                    matched = true;
                }
            }
            if (!matched) {
                std::snprintf(path, sizeof(path), "/c%d/v%d", id->getDisplayId(), target);
                buildVdCmdStatus(path, const_cast<char*>("VD not found"), -1);
            }
        }
    }
    DEBUG_LOG(3, "Exiting MWCliRootCp::qjExtractVDList");
    return 0;
}

int MWCliRootCp::validateVDorEPDList(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                                     char* operation, bool& isVD, bool& allLDorEPD) {
    DEBUG_LOG(3, "Entering MWCliRootCp::validateVDorEPDList");
    const char* kind = KeyValues.count(TOKEN_OBJ_JBOD) > 0 ? "JBOD" : "EPD";
    isVD = KeyValues.count(TOKEN_OBJ_VD) > 0;
    allLDorEPD = firstIsAll(KeyValues, isVD ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD);
    char text[kDescSize];
    std::snprintf(text, sizeof(text), "%s %s operation failed", operation ? operation : "",
                  isVD ? "VD" : kind);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        handleOuput(-1, text);
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        handleOuput(-1, "Failed to communicate with the Controller.");
        return -1;
    }
    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds) {
        handleOuput(-1, text);
        return -1;
    }
    rm->sortVdList(vds);
    int vdCount = 0, epdCount = 0;
    for (U16 i = 0; i < vds->getCount(); ++i) {
        if (vds->get(i)->isVolumeEPD())
            ++epdCount;
        else
            ++vdCount;
    }
    DEBUG_LOG(4, "MWCliRootCp::validateVDorEPDList vdCnt=%d epdCnt=%d isAllTkn=%d", vdCount,
              epdCount, allLDorEPD ? 1 : 0);
    if (isVD && allLDorEPD && vdCount == 0) {
        handleOuput(0, gResStr ? gResStr->getCliMessage(2)
                               : Resource::getInstance()->getCliMessage(2));
    } else if (!isVD && allLDorEPD && epdCount == 0) {
        std::snprintf(text, sizeof(text), "No %ss have been configured", kind);
        handleOuput(0, text);
    }
    return 0;
}

int MWCliRootCp::validateIsVDorEPD(VirtualDisk* vdPtr, bool isUserReqisVD, char* operation,
                                   bool isAllTkn, U16 ldNumber, bool isEPD) {
    DEBUG_LOG(3, "Entering MWCliRootCp::validateIsVDorEPD ldNumber=%d isEPD=%d isUserReqisVD=%d",
              ldNumber, isEPD ? 1 : 0, isUserReqisVD ? 1 : 0);
    const bool volumeIsEPD = vdPtr && vdPtr->isVolumeEPD();
    if (isUserReqisVD != volumeIsEPD)
        return 0;
    if (isAllTkn)
        return -1;
    const char* desc = volumeIsEPD ? "Invalid VD number"
                                   : (isEPD ? "Invalid EPD number" : "Invalid JBOD number");
    json::Object row;
    crtDtldStatusForLdOp(static_cast<U8>(ldNumber), operation ? operation : "", -1, desc, row,
                         isUserReqisVD, isEPD);
    arrStat.Insert(row);
    return -1;
}

int MWCliRootCp::isVdInUsrList(VirtualDisk* vd, KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering MWCliRootCp::isVdInUsrList");
    const U16 target = targetIdOf(vd);
    for (int i = 0; i < KeyValues.count(TOKEN_OBJ_VD); ++i)
        if (valueOf(KeyValues, TOKEN_OBJ_VD, i) == target)
            return 1;
    return 0;
}

int MWCliRootCp::isDgInGivenDgList(unsigned int dgnum, KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering MWCliRootCp::isDgInGivenDgList dg=%d", dgnum);
    for (int i = 0; i < KeyValues.count(TOKEN_OBJ_DG); ++i)
        if (valueOf(KeyValues, TOKEN_OBJ_DG, i) == dgnum)
            return 1;
    return 0;
}

int MWCliRootCp::isVdInGivenDgList(VirtualDisk* vd, KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering MWCliRootCp::isVdInGivenDgList");
    if (firstIsAll(KeyValues, TOKEN_OBJ_DG))
        return 1;
    const U16 target = targetIdOf(vd);
    const std::vector<DiskGroup*> groups = countedDiskGroups(rmPtr_);
    for (int i = 0; i < KeyValues.count(TOKEN_OBJ_DG); ++i) {
        const U32 n = valueOf(KeyValues, TOKEN_OBJ_DG, i);
        if (n >= groups.size())
            continue;
        ReArrayList* arrays = nullptr;
        if (groups[n]->getArrayList(&arrays) != 0 || !arrays || arrays->getCount() == 0)
            return 0;
        VdList* vds = nullptr;
        if (arrays->get(0)->getVdList(&vds) != 0 || !vds || vds->getCount() == 0)
            continue;
        if (vds->get(0)->isVolumeEPD())
            continue;
        for (U16 v = 0; v < vds->getCount(); ++v)
            if (targetIdOf(vds->get(v)) == target)
                return 1;
    }
    DEBUG_LOG(4, "MWCliRootCp::isVdInGivenDgList given vd=%d is not present", target);
    return 0;
}

int MWCliRootCp::isPdInGivenDgList(PhysicalDevice* pd, KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering MWCliRootCp::isPdInGivenDgList");
    const U16 device = pd ? deviceOf(pd) : kNoDevice;
    const bool all = firstIsAll(KeyValues, TOKEN_OBJ_DG);
    DEBUG_LOG(4, "MWCliRootCp::isPdInGivenDgList for pdDeviceid=%d dgAll=%d", device,
              all ? 1 : 0);
    const std::vector<DiskGroup*> groups = countedDiskGroups(rmPtr_);
    std::vector<U32> visit;
    if (all) {
        for (U32 n = 0; n < groups.size(); ++n)
            visit.push_back(n);
    } else {
        for (int i = 0; i < KeyValues.count(TOKEN_OBJ_DG); ++i) {
            const U32 n = valueOf(KeyValues, TOKEN_OBJ_DG, i);
            if (n < groups.size())
                visit.push_back(n);
        }
    }
    for (U32 n : visit) {
        ReArrayList* arrays = nullptr;
        if (groups[n]->getArrayList(&arrays) != 0 || !arrays)
            return 0;
        for (U16 a = 0; a < arrays->getCount(); ++a) {
            PdList* members = nullptr;
            if (arrays->get(a)->getPdList(&members) != 0 || !members)
                continue;
            for (U16 m = 0; m < members->getCount(); ++m)
                if (deviceOf(members->get(m)) == device && device != kNoDevice)
                    return 1;
        }
    }
    return 0;
}

bool MWCliRootCp::driveNumbersFit(KeyValueAdapter& KeyValues) {
    // drives=all stands as a slot of "all" with no enclosure beside it;
    // every typed slot comes with one, so a typed 499 is only a number.
    int allMarkers = KeyValues.count(TOKEN_OBJ_PD) - KeyValues.count(TOKEN_OBJ_ENCLOSURE);
    for (int i = 0; i < KeyValues.count(TOKEN_OBJ_PD); ++i) {
        const U32 slot = valueOf(KeyValues, TOKEN_OBJ_PD, i);
        if (slot <= kMaxSlotNumber)
            continue;
        if (slot != kAll || allMarkers-- <= 0)
            return false;
    }
    for (int i = 0; i < KeyValues.count(TOKEN_PD); ++i)
        if (valueOf(KeyValues, TOKEN_PD, i) > kMaxSlotNumber)
            return false;
    for (int key : {TOKEN_OBJ_ENCLOSURE, TOKEN_ENCDEVID})
        for (int i = 0; i < KeyValues.count(key); ++i)
            if (!enclosureNumberFits(valueOf(KeyValues, key, i)))
                return false;
    return true;
}

int MWCliRootCp::GivenPdsValid(KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering MWCliRootCp::GivenPdsValid");
    PdList* all = nullptr;
    if (rmPtr_)
        rmPtr_->getPdList(&all);
    if (KeyValues.count(TOKEN_OBJ_PD) == 0 || firstIsAll(KeyValues, TOKEN_OBJ_PD))
        return 1;
    for (int i = 0; i < KeyValues.count(TOKEN_OBJ_PD); ++i) {
        const U8 slot = static_cast<U8>(valueOf(KeyValues, TOKEN_OBJ_PD, i));
        const U16 enclosure = static_cast<U16>(valueOf(KeyValues, TOKEN_OBJ_ENCLOSURE, i));
        EnclSlotId at(enclosure, slot);
        PhysicalDevice* pd = rmPtr_ ? rmPtr_->getPd(&at) : nullptr;
        bool present = false;
        if (pd && all) {
            const U16 device = deviceOf(pd);
            for (U16 k = 0; k < all->getCount() && !present; ++k)
                present = device != kNoDevice && deviceOf(all->get(k)) == device;
        }
        DEBUG_LOG(4, "MWCliRootCp::GivenPdsValid ex:sx=E%d:S%d %s ", enclosure, slot,
                  present ? "present" : "not-present");
        if (!present)
            return 0;
    }
    return 1;
}
