#include "cli/CpMgmt/CmdPro/foreign/ForeignCp.h"

#include <cstdio>
#include <memory>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

const char* const kSucceeded = "Operation on foreign configuration Succeeded";
const char* const kFailed = "Operation on foreign configuration failed";
const char* const kReadFailed = "Failed to read foreign configuration";

// A member of a row filled by the object model; "-" when it is not there.
json::UnknownElement cell(const json::Object& row, const char* key) {
    json::Object::const_iterator it = row.Find(key);
    if (it == row.End())
        return json::String("-");
    return (*it).element;
}

void resetRow(json::Object& row, const char* const* keys, size_t count) {
    row.Clear();
    for (size_t i = 0; i < count; ++i)
        row[keys[i]] = json::String("-");
}

const char* const kSummaryKeys[] = {"DG", "EID:Slot", "Type", "State", "Size", "NoVDs"};

const char* const kTopologyKeys[] = {"DG",  "Arr", "Row", "EID:Slot", "DID",
                                     "Type", "State", "BT", "Size",     "PDC",
                                     "PI",   "SED",   "GF3", "FSpace",  "TR"};

void resetTopologyRow(json::Object& row) {
    resetRow(row, kTopologyKeys, sizeof(kTopologyKeys) / sizeof(kTopologyKeys[0]));
    row["TR"] = json::String("N");
}

// A block count as the size text of the reports; blockSize 0 stands for 512.
std::string sizeText(U64 blocks, U16 blockSize) {
    const U64 kib = (blockSize == 0 || blockSize == 512) ? blocks / 2
                                                         : U64(blockSize / 1024) * blocks;
    char text[32] = {};
    if (isOEMzr)
        ConvertVdSizetoGiBUnits(kib, text);
    else
        ConvertSizetoUnits(kib, text);
    return text;
}

// The drive of a foreign global hot spare worth a row: linked, foreign and
// with its enclosure and slot readable.
PhysicalDevice* foreignSpareDrive(Spare* spare) {
    PhysicalDevice* pd = nullptr;
    if (!spare || spare->getPd(&pd) != 0 || !pd || !pd->isForeign())
        return nullptr;
    U16 encl = 0;
    U8 slot = 0;
    if (pd->getEnclDeviceId(&encl) != 0 || pd->getSlotNumber(&slot) != 0)
        return nullptr;
    return pd;
}

bool isForeignLocked(PhysicalDevice* pd) {
    if (!pd)
        return false;
    bool foreignKey = false;
    bool locked = false;
    pd->isLockedByForeignKey(&foreignKey);
    pd->isLocked(&locked);
    return foreignKey && locked;
}

// The drive rows of a report: the foreign global hot spares of the
// configuration, then (after the snapshot refresh) the drives locked by a
// foreign key; fill sets the columns of one drive's row.
using DriveRowFill = void (*)(json::Object& row, const json::Object& pdObj, PhysicalDevice* pd,
                              bool locked);

void appendSpareRows(RmCfg& cfg, json::Array& rows, json::Object& row, DriveRowFill fill) {
    SpareList* spares = cfg.getGhsList();
    for (U16 s = 0; spares && s < spares->getCount(); ++s) {
        PhysicalDevice* pd = foreignSpareDrive(spares->get(s));
        json::Object pdObj;
        if (!pd || pd->PdInfo(pdObj) != 0)
            continue;
        fill(row, pdObj, pd, false);
        rows.Insert(row);
    }
}

void appendLockedRows(RaidManager* rm, json::Array& rows, json::Object& row, DriveRowFill fill) {
    PdList* pds = nullptr;
    if (!rm || rm->getPdList(&pds) != 0 || !pds)
        return;
    for (U16 p = 0; p < pds->getCount(); ++p) {
        PhysicalDevice* pd = pds->get(p);
        json::Object pdObj;
        if (!isForeignLocked(pd) || pd->PdInfo(pdObj) != 0)
            continue;
        fill(row, pdObj, pd, true);
        rows.Insert(row);
    }
}

void fillSummaryDrive(json::Object& row, const json::Object& pdObj, PhysicalDevice*, bool locked) {
    row["EID:Slot"] = cell(pdObj, "EID:Slt");
    row["Type"] = json::String("DRIVE");
    row["State"] = json::String(locked ? "Locked" : "frgn");
    row["Size"] = cell(pdObj, "Size");
}

// A foreign global hot spare becomes a global hot spare of the controller.
void fillPreviewDrive(json::Object& row, const json::Object& pdObj, PhysicalDevice* pd, bool) {
    row["EID:Slot"] = cell(pdObj, "EID:Slt");
    row["Type"] = json::String("DRIVE");
    row["Row"] = json::String("-");
    row["DID"] = cell(pdObj, "DID");
    row["FSpace"] = json::String("-");
    row["State"] = json::String("GHS");
    row["Size"] = cell(pdObj, "Size");
    row["TR"] = json::String(pd->isPDdisabledForRemoval() ? "Y" : "N");
}

void fillTopologyDrive(json::Object& row, const json::Object& pdObj, PhysicalDevice* pd,
                       bool locked) {
    row["EID:Slot"] = cell(pdObj, "EID:Slt");
    row["Type"] = json::String("DRIVE");
    row["Row"] = json::String("-");
    row["DID"] = cell(pdObj, "DID");
    row["FSpace"] = json::String("-");
    row["State"] = json::String(locked ? "Locked" : "frgn");
    row["Size"] = cell(pdObj, "Size");
    row["TR"] = json::String(!locked && pd->isPDdisabledForRemoval() ? "Y" : "N");
}

// A disk group's array list; -1 for a group that has none.
int groupArrays(DiskGroup* dg, ArrayList<Array*>** arrays) {
    const int status = dg->getArrayList(arrays);
    return status != 0 ? status : (*arrays ? 0 : -1);
}

bool isForeignGroup(DiskGroup* dg) {
    bool foreign = false;
    return dg && dg->isDiskGrpForeign(&foreign) == 0 && foreign;
}

}  // namespace

ForeignCp::ForeignCp() = default;

ForeignCp::~ForeignCp() = default;

ForeignCp* ForeignCp::create(U16 ctlType) {
    return createForRaidController<ForeignCp>(ctlType);
}

ArrayList<unsigned short>* ForeignCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_FOREIGN);
    return ids;
}

int ForeignCp::returnStatus(int retCode, std::string opStat) {
    std::string text = opStat;
    if (retCode == 0) {
        if (text.empty())
            text = kSucceeded;
    } else {
        const std::string fwText = getfwerrordescription(retCode);
        if (text.empty()) {
            if (errorCode != 0 && !errorDesc.empty())
                text = errorDesc;
            else
                text = fwText.empty() ? kFailed : fwText;
        } else if (!fwText.empty()) {
            text = fwText;
        }
    }
    setError(retCode, text);
    return retCode;
}

void ForeignCp::updatedForeignCount() {
    PdList* pds = nullptr;
    lockPDCnt = 0;
    frgnPdCount = 0;
    if (rmPtr_ && rmPtr_->getPdList(&pds) == 0 && pds) {
        for (U16 i = 0; i < pds->getCount(); ++i) {
            PhysicalDevice* pd = pds->get(i);
            if (!pd)
                continue;
            if (isForeignLocked(pd))
                ++lockPDCnt;
            if (pd->isForeign())
                ++frgnPdCount;
        }
    }
    DEBUG_LOG(3, "Exiting ForeignCp::verifySettings lockPDCnt=%d frgnPdCount=%d", lockPDCnt,
              frgnPdCount);
}

int ForeignCp::verifySettings(KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering ForeignCp::verifySettings");
    suportSecurity = false;
    lockKeyFailed = false;
    lockKeyPresent = false;
    newApi = false;
    fcCount = 0;
    frgnPdCount = 0;
    all = false;
    supportedCtrlPI = 0;

    Adapter* adapter = nullptr;
    if (!rmPtr_ || rmPtr_->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "Failed to communicate with the Controller.");

    // What the controller's information says is judged before anything is
    // imported or cleared: an unread answer is no "no".
    int read = adapter->isSecurityEnabled(&suportSecurity);
    if (read == 0 && suportSecurity) {
        read = adapter->isLockKeyAssigned(&lockKeyPresent);
        if (read == 0)
            read = adapter->isLockKeyFailed(&lockKeyFailed);
    }
    if (read == 0)
        read = adapter->isNewFrnCfgAPISupported(&newApi);
    if (read != 0)
        return returnStatus(read, readfailure::text("the controller's information", read));
    updatedForeignCount();

    KeyValue* key = KeyValues(TOKEN_KEY, 0);
    if (key && !key->getstringref().empty()) {
        if (!suportSecurity)
            return returnStatus(-1, "Security is not enabled on Controller");
        const int status = adapter->lockKeyFromEscrow(key->getstringref());
        if (status != 0)
            return returnStatus(status, "Could not set escrow key");
    }

    U8 countStatus = 0;
    const int count = rmPtr_->getFrnCfgCount(&countStatus);
    // The count's status arrives as its low byte, so a library status such
    // as 0x8100 only shows as the failed count itself.
    if (countStatus != 0)
        return countStatus;
    if (count < 0)
        return -1;
    fcCount = static_cast<U8>(count);
    DEBUG_LOG(4, "ForeignCp::verifySettings - Foreign count:%d", fcCount);

    KeyValue* object = KeyValues(TOKEN_OBJ_FOREIGN, 0);
    all = object && object->getIntValue() == TOKEN_OBJ_ALL;
    if (!all)
        return returnStatus(-1, "Individual foreign configuration display not supported. Use /fall");

    if ((read = adapter->isPISupported(&supportedCtrlPI)) != 0)
        return returnStatus(read, readfailure::text("the controller's information", read));
    // Without a fresh snapshot the reports below would take one mid-walk,
    // freeing the drives the foreign groups point to.
    const int refreshed = rmPtr_->initialize();
    if (refreshed != 0)
        return refreshed;
    updatedForeignCount();
    return 0;
}

int ForeignCp::process(CpController* /*cpControllerPtr*/, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ForeignCp::process");
    lockPDCnt = 0;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const bool show = attrs(TOKEN_SHOW) > 0;
    if (!show && attrs(TOKEN_DEL) == 0 && attrs(TOKEN_IMPORT) == 0)
        return unsupportedCommand();

    int status = verifySettings(attrs);
    if (status != 0) {
        objObj["Total Foreign PDs"] = json::Number(frgnPdCount);
        return returnStatus(status, "");
    }
    if (fcCount == 0 && lockPDCnt == 0) {
        objObj["Total Foreign PDs"] = json::Number(frgnPdCount);
        return returnStatus(0, "Couldn't find any foreign Configuration");
    }

    // Preview is tested before import, so the preview form never imports.
    if (show)
        status = process_show(attrs, true);
    else if (attrs(TOKEN_DEL) > 0)
        status = process_del(attrs);
    else if (attrs(TOKEN_PREVIEW) > 0)
        status = process_preview(attrs);
    else
        status = process_import(attrs);

    if (rmPtr_)
        rmPtr_->initialize();
    updatedForeignCount();
    objObj["Total Foreign PDs"] = json::Number(frgnPdCount);
    if (show)
        objObj["Total Locked Foreign PDs"] = json::Number(lockPDCnt);

    DEBUG_LOG(3, "Exiting ForeignCp::process retCode=%d", status);
    if (status == 0)
        return returnStatus(0, "");
    return status;
}

void ForeignCp::addLegendAndTotal(bool withRows, const std::string& legend, long dgcount) {
    Resource* words = Resource::getInstance();
    if (withRows) {
        std::snprintf(msgbuf, sizeof(msgbuf), "NoVDs - Number of %s in %s\n%s", words->STR_VD_OBJ,
                      words->STR_DG_OBJ, legend.c_str());
        objObj["Legacy Message"] = json::String(msgbuf);
    }
    std::snprintf(msgStr, sizeof(msgStr), "Total foreign %s", words->STR_DGS_OBJ);
    objObj[msgStr] = json::Number(dgcount);
}

int ForeignCp::process_show(KeyValueAdapter& KeyValues, bool show) {
    DEBUG_LOG(3, "Entering ForeignCp::process_show");
    if (KeyValues(TOKEN_ALL) > 0)
        return process_show_all(KeyValues);
    if (!rmPtr_)
        return returnStatus(-1, "");

    json::Array rows;
    json::Object row;
    resetRow(row, kSummaryKeys, 6);
    long dgcount = 0;
    std::string legend;

    if (show) {
        U8 countStatus = 0;
        fcCount = static_cast<U8>(rmPtr_->getFrnCfgCount(&countStatus));
        if (fcCount == 0 && lockPDCnt == 0)
            return 0;
    }

    RmCfg* cfgPtr = nullptr;
    int status = rmPtr_->getFrnRmCfg(&cfgPtr, 255, 1);
    std::unique_ptr<RmCfg> cfg(cfgPtr);
    if (status != 0)
        return returnStatus(status, "");
    DgList* dgs = cfg ? cfg->getDgList() : nullptr;
    if (!dgs)
        return -1;

    for (U16 g = 0; g < dgs->getCount(); ++g) {
        DiskGroup* dg = dgs->get(g);
        if (!isForeignGroup(dg))
            continue;
        ArrayList<Array*>* arrays = nullptr;
        status = groupArrays(dg, &arrays);
        if (status != 0)
            return status;

        json::Object vdObj;
        long vdCount = 0;
        VdList* vds = nullptr;
        if (arrays->getCount() > 0 && arrays->get(0) && arrays->get(0)->getVdList(&vds) == 0 &&
            vds) {
            vdCount = vds->getCount();
            if (vds->getCount() > 0 && vds->get(0))
                vds->get(0)->getVdInfo(vdObj);
        }

        bool withDrives = false;
        U16 blockSize = 0;
        for (U16 a = 0; a < arrays->getCount() && !withDrives; ++a) {
            PdList* pds = nullptr;
            if (!arrays->get(a) || arrays->get(a)->getPdList(&pds) != 0 || !pds ||
                pds->getCount() == 0)
                continue;
            withDrives = true;
            for (U16 p = 0; p < pds->getCount(); ++p) {
                U16 size = 0;
                if (pds->get(p) && pds->get(p)->getBlockSize(&size) == 0 && size != 0) {
                    blockSize = size;
                    break;
                }
            }
        }
        if (!withDrives)
            continue;

        row["DG"] = json::Number(dgcount);
        row["Type"] = cell(vdObj, "TYPE");
        row["State"] = json::String("Frgn");
        row["Size"] = json::String(sizeText(dg->getTotalSize(), blockSize));
        row["NoVDs"] = json::Number(vdCount);
        rows.Insert(row);
        ++dgcount;
    }

    resetRow(row, kSummaryKeys, 6);
    appendSpareRows(*cfg, rows, row, fillSummaryDrive);
    legend = DiskGroup::getlegend();
    cfg.reset();

    rmPtr_->initialize();
    resetRow(row, kSummaryKeys, 6);
    appendLockedRows(rmPtr_, rows, row, fillSummaryDrive);

    if (!rows.Empty())
        objObj["FOREIGN CONFIGURATION"] = rows;
    addLegendAndTotal(!rows.Empty(), legend, dgcount);

    DEBUG_LOG(3, "Exiting ForeignCp::process_show");
    return returnStatus(0, "");
}

int ForeignCp::readForeignGroups(std::unique_ptr<RmCfg>& cfg, DgList** dgs) {
    RmCfg* cfgPtr = nullptr;
    const int status = rmPtr_->getFrnRmCfg(&cfgPtr, 255, 1);
    cfg.reset(cfgPtr);
    if (status != 0)
        return returnStatus(status, kReadFailed);
    *dgs = cfg ? cfg->getDgList() : nullptr;
    if (!*dgs)
        return returnStatus(-1, kReadFailed);
    return 0;
}

int ForeignCp::process_show_all(KeyValueAdapter& /*KeyValues*/) {
    DEBUG_LOG(3, "Entering ForeignCp::process_show_all");
    if (!rmPtr_)
        return returnStatus(-1, kReadFailed);
    json::Array topology;
    json::Array vdRows;
    json::Object vdRow;
    long dgcount = 0;
    std::string legend;

    std::unique_ptr<RmCfg> cfg;
    DgList* dgs = nullptr;
    int status = readForeignGroups(cfg, &dgs);
    if (status != 0)
        return status;

    for (U16 g = 0; g < dgs->getCount(); ++g) {
        DiskGroup* dg = dgs->get(g);
        if (!isForeignGroup(dg))
            continue;
        ArrayList<Array*>* arrays = nullptr;
        status = groupArrays(dg, &arrays);
        if (status != 0)
            return status;
        Array* present = nullptr;
        for (U16 a = 0; a < arrays->getCount() && !present; ++a) {
            if (!dg->isArrMissing(static_cast<U8>(a)))
                present = arrays->get(a);
        }
        // A group without any present array has no drives to show
        // beyond its topology rows.
        if (present) {
            VdList* vds = nullptr;
            status = present->getVdList(&vds);
            if (status != 0)
                return returnStatus(status, "Failed to get VdList");
            PdList* pds = nullptr;
            status = present->getPdList(&pds);
            if (status != 0)
                return returnStatus(status, "Failed to get PdList");

            U16 blockSize = 0;
            for (U16 p = 0; pds && p < pds->getCount(); ++p) {
                bool missing = true;
                if (pds->get(p) && pds->get(p)->isPdMissing(&missing) == 0 && !missing) {
                    U16 size = 0;
                    if (pds->get(p)->getBlockSize(&size) == 0)
                        blockSize = size;
                    break;
                }
            }
            for (U16 v = 0; vds && v < vds->getCount(); ++v) {
                VirtualDisk* vd = vds->get(v);
                if (!vd)
                    continue;
                json::Object vdObj;
                vd->getForeignVdInfo(vdObj);
                U64 blocks = 0;
                vd->getSize(&blocks);
                vdRow.Clear();
                vdRow["DG"] = json::Number(dgcount);
                VdId* id = dynamic_cast<VdId*>(vd->getId());
                vdRow["VD"] = json::Number(id ? id->getTargetId() : 0);
                vdRow["Size"] = json::String(sizeText(blocks, blockSize));
                vdRow["Type"] = cell(vdObj, "TYPE");
                vdRow["Name"] = cell(vdObj, "Name");
                vdRows.Insert(vdRow);
            }
        }
        dg->getDgTopology(topology, static_cast<U8>(dgcount), false, static_cast<U8>(dgcount),
                          true);
        ++dgcount;
    }

    json::Object row;
    resetTopologyRow(row);
    appendSpareRows(*cfg, topology, row, fillTopologyDrive);
    legend = DiskGroup::getlegend();
    cfg.reset();
    rmPtr_->initialize();

    resetTopologyRow(row);
    appendLockedRows(rmPtr_, topology, row, fillTopologyDrive);

    if (!topology.Empty()) {
        objObj["Foreign Topology"] = topology;
        if (!vdRows.Empty())
            objObj["Foreign VD List"] = vdRows;
    }
    addLegendAndTotal(!topology.Empty(), legend, dgcount);

    DEBUG_LOG(3, "Exiting ForeignCp::process_show_all");
    return returnStatus(0, "");
}

int ForeignCp::process_del(KeyValueAdapter& /*KeyValues*/) {
    DEBUG_LOG(3, "Entering ForeignCp::process_del");
    if (!rmPtr_)
        return returnStatus(-1, "Could not delete entire foreign configuration");
    const int status = rmPtr_->clearFrnCfg(255);
    DEBUG_LOG(3, "Exiting ForeignCp::process_del retCode=%d", status);
    if (status != 0)
        return returnStatus(status, "Could not delete entire foreign configuration");
    return returnStatus(0, "Successfully deleted foreign configuration");
}

int ForeignCp::process_import(KeyValueAdapter& /*KeyValues*/) {
    DEBUG_LOG(3, "Entering ForeignCp::process_import");
    if (!rmPtr_)
        return returnStatus(-1, "Couldn't read foreign configuration");
    RmCfg* cfgPtr = nullptr;
    int status = rmPtr_->getFrnRmCfg(&cfgPtr, 255, 1);
    delete cfgPtr;
    if (status != 0)
        return returnStatus(status, "Couldn't read foreign configuration");
    status = rmPtr_->importFrnCfg(255);
    DEBUG_LOG(3, "Exiting ForeignCp::process_import retCode=%d", status);
    if (status == 0)
        return returnStatus(0, "Successfully imported foreign configuration");
    if (suportSecurity && lockKeyFailed)
        return returnStatus(status, "Failed to get lock key");
    if (suportSecurity && !lockKeyPresent)
        return returnStatus(status, "FW does not have Security key");
    return returnStatus(status, "Foreign import failed");
}

int ForeignCp::process_preview(KeyValueAdapter& /*KeyValues*/) {
    DEBUG_LOG(3, "Entering ForeignCp::process_preview");
    if (!rmPtr_)
        return returnStatus(-1, kReadFailed);
    json::Array rows;
    long dgcount = 0;
    std::string legend;

    std::unique_ptr<RmCfg> cfg;
    DgList* dgs = nullptr;
    const int status = readForeignGroups(cfg, &dgs);
    if (status != 0)
        return status;

    // The groups as they will be the controller's own: not marked foreign.
    for (U16 g = 0; g < dgs->getCount(); ++g) {
        DiskGroup* dg = dgs->get(g);
        if (!isForeignGroup(dg))
            continue;
        dg->getDgTopology(rows, static_cast<U8>(dgcount), false, 0, false);
        ++dgcount;
    }

    json::Object row;
    resetTopologyRow(row);
    appendSpareRows(*cfg, rows, row, fillPreviewDrive);
    legend = DiskGroup::getlegend();
    cfg.reset();

    if (!rows.Empty()) {
        objObj["FOREIGN PREVIEW"] = rows;
        objObj["Legacy Message"] = json::String(legend);
    }
    std::snprintf(msgStr, sizeof(msgStr), "Total foreign %s", Resource::getInstance()->STR_DGS_OBJ);
    objObj[msgStr] = json::Number(dgcount);

    DEBUG_LOG(3, "Exiting ForeignCp::process_preview");
    return returnStatus(0, "");
}
