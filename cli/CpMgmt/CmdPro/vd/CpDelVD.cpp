#include "cli/CpMgmt/CmdPro/vd/CpDelVD.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Never shown: a volume that holds an operating system or file system and
// was named without force.
constexpr int kHasOsOrFs = 3333;
constexpr int kControllerBusy = 250;
constexpr U16 kAnySequence = 65535;

// Numbered status texts, by the kind of volume the command names.
enum Text {
    kDeleteSucceeded = 7,
    kDeleteFailed = 20,
    kNotAmbertide = 52,
    kNoDiscardCache = 53,
    kNoDiscardCacheOnCache = 54,
    kHasOs = 55,
    kInvalidNumber = 90,
};

// Texts 7-9, 20-22, 55-57 and 90-92 come in threes: virtual drive, EPD, JBOD.
std::string kindText(int first, bool isVD, bool isEPD) {
    return vdnumbers::cliMessage(first + (isVD ? 0 : (isEPD ? 1 : 2)));
}

const char* kindKey(bool isVD, bool isEPD) {
    return isVD ? "VD" : (isEPD ? "EPD" : "JBOD");
}

bool firstValueIsAll(const KeyValueAdapter& attrs, int key) {
    KeyValue* first = attrs.get(key, 0);
    return first && first->getIntValue() == TOKEN_OBJ_ALL;
}

}  // namespace

CpDelVD* CpDelVD::create(U16 ctlType) {
    return createForRaidController<CpDelVD>(ctlType);
}

ArrayList<unsigned short>* CpDelVD::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_DEL_VD);
    return ids;
}

std::string CpDelVD::getLegends() {
    return "VD=Virtual Drive/Logical Drive\n ";
}

std::string CpDelVD::unreadListText(int status) {
    const std::string text = getfwerrordescription(status);
    if (!text.empty())
        return text;
    char out[80];
    std::snprintf(out, sizeof(out), "Failed to get the virtual drive list (status 0x%X)",
                  static_cast<unsigned>(status));
    return out;
}

int CpDelVD::returnStatus(int retCode, std::string opStat, bool isAssociatedVd, bool isVD,
                          bool isEPD) {
    std::string okText = kindText(kDeleteSucceeded, isVD, isEPD);
    if (isAssociatedVd)
        okText =
            "Disassociation of the Ambertide virtual drive is in progress and can take a few "
            "minutes to complete.\nThe Ambertide virtual drive is deleted after the "
            "disassociation is complete.";
    const std::string text =
        settledDescription(retCode, opStat, okText, kindText(kDeleteFailed, isVD, isEPD));
    DEBUG_LOG(3, "Exiting CpDelVD::returnStatus retCode=%d", retCode);
    setError(retCode, text);
    return handleOuput(retCode, text);
}

int CpDelVD::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CpDelVD::process");
    std::memset(msgStr, 0, sizeof(msgStr));
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    bool isVD = attrs(TOKEN_OBJ_VD) > 0;
    const bool isEPD = attrs(TOKEN_OBJ_JBOD) == 0;
    bool allLDorEPD = false;

    Adapter* adapter = nullptr;
    if (!rmPtr_)
        return -1;
    rmPtr_->initialize();
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter)
        return -1;

    if (attrs(TOKEN_CONFIG) > 0)
        return process_vall(attrs);

    char operation[] = "Delete";
    if (validateVDorEPDList(cpControllerPtr, attrs, operation, isVD, allLDorEPD) == -1)
        return -1;
    // The all form that finds nothing of its kind has already printed its
    // success; a second result would contradict it.
    if (errorHandled) {
        DEBUG_LOG(3, "Exiting CpDelVD::process nothing to delete");
        return 0;
    }

    VdList* vds = nullptr;
    if (rmPtr_->getVdList(&vds) != 0 || !vds)
        return returnStatus(-1, "", false, isVD, isEPD);
    rmPtr_->sortVdList(vds);

    const int numberKey = isVD ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
    // The all form works on the numbers the volumes had before the first
    // deletion, whatever a deletion does to the lists.
    std::vector<U32> allNumbers;
    if (allLDorEPD) {
        for (U16 i = 0; i < vds->getCount(); ++i)
            allNumbers.push_back(vdnumbers::displayNumberOf(vds->get(i)));
    }
    const U16 logDrvCnt =
        static_cast<U16>(allLDorEPD ? allNumbers.size() : size_t(attrs(numberKey)));
    const bool ambertide = attrs(TOKEN_AMBERTIDE) > 0;
    const bool force = attrs(TOKEN_FORCE) > 0;
    const bool discardcache = attrs(TOKEN_DISCARDCACHE) > 0;
    // Several objects (or all of them): a volume of the wrong cache kind is
    // one failed row, not the end of the command.
    const bool severalOrAll = attrs(TOKEN_OBJ_VD) > 1 || firstValueIsAll(attrs, TOKEN_OBJ_VD);
    DEBUG_LOG(4, "CpDelVD::process isVD=%d isEPD=%d all=%d count=%u force=%d", isVD, isEPD,
              allLDorEPD, logDrvCnt, force);

    std::vector<U32> picked;
    picked.reserve(logDrvCnt);
    bool partial_error = false;
    json::Object row;
    for (U16 i = 0; i < logDrvCnt; ++i) {
        row.Clear();
        U32 number = 0;
        if (allLDorEPD) {
            number = allNumbers[i];
        } else {
            KeyValue* given = attrs.get(numberKey, i);
            number = given ? given->getIntValue() : 0;
            if (std::find(picked.begin(), picked.end(), number) != picked.end())
                continue;
            picked.push_back(number);
            // A number past what a target id can be names no volume; its low
            // byte must never stand for the volume it would name.
            U8 id = 0;
            if (!vdnumbers::namesConfiguredDrive(attrs, numberKey, i, rmPtr_, &id)) {
                crtDtldStatusForLdOp(static_cast<U8>(number), operation, -1,
                                     kindText(kInvalidNumber, isVD, isEPD), row, isVD, isEPD);
                row[kindKey(isVD, isEPD)] = json::Number(number);
                arrStat.Insert(row);
                partial_error = true;
                continue;
            }
        }

        VdIdOxu id(static_cast<U8>(number), static_cast<U16>(number), kAnySequence);
        VirtualDisk* vd = nullptr;
        const int found = rmPtr_->getVd(&id, &vd);
        if (found != 0 || !vd) {
            // A list that could not be read is that failure, not a number
            // that names no volume.
            const bool unread = found != 0 && found != -1;
            crtDtldStatusForLdOp(static_cast<U8>(number), operation, unread ? found : -1,
                                 unread ? unreadListText(found)
                                        : kindText(kInvalidNumber, isVD, isEPD),
                                 row, isVD, isEPD);
            arrStat.Insert(row);
            partial_error = true;
            continue;
        }
        if (validateIsVDorEPD(vd, isVD, operation, allLDorEPD, static_cast<U16>(number), isEPD) !=
            0) {
            if (!allLDorEPD)
                partial_error = true;
            continue;
        }

        row[kindKey(isVD, isEPD)] = json::Number(number);
        row["Operation"] = json::String(operation);
        row["Status"] = json::String("Failed");
        row["ErrCd"] = json::Number(0);
        row["ErrMsg"] = json::String("-");

        const int snapshot = vd->isSnapshotEnabled();
        if (snapshot != 0) {
            partial_error = true;
            if (snapshot == 1) {
                row["ErrCd"] = json::Number(-1);
                row["ErrMsg"] = json::String("Snapshot is Enabled");
            } else if (snapshot == kControllerBusy) {
                row["ErrCd"] = json::Number(-1);
                row["ErrMsg"] = json::String("Command failed by OS");
                arrStat.Insert(row);
                break;
            } else {
                row["ErrCd"] = json::Number(snapshot);
                row["ErrMsg"] = json::String(getfwerrordescription(snapshot));
            }
            arrStat.Insert(row);
            continue;
        }

        const bool isSSCDld = vd->isVdSSCD();
        U8 sscSupported = 0;
        if (adapter->isSSCSupported(&sscSupported) != 0)
            sscSupported = 0;

        if (ambertide && force)
            return returnStatus(-1, "'force' option is not supported", false, isVD, isEPD);
        if (ambertide) {
            KX_LD_TARGETID_LIST* associated = nullptr;
            const int status = adapter->getSscdTargetIds(&associated, static_cast<U8>(number));
            delete[] reinterpret_cast<U8*>(associated);
            if (status != 0)
                return returnStatus(1, "", false, isVD, isEPD);
            if (!sscSupported)
                return returnStatus(-1, "Ambertide is not supported", false, isVD, isEPD);
            if (!isSSCDld) {
                if (!severalOrAll)
                    return returnStatus(-1, vdnumbers::cliMessage(kNotAmbertide), false, isVD,
                                        isEPD);
                row["ErrCd"] = json::Number(-1);
                row["ErrMsg"] = json::String(vdnumbers::cliMessage(kNotAmbertide));
                arrStat.Insert(row);
                partial_error = true;
                continue;
            }
            if (discardcache)
                return returnStatus(-1, vdnumbers::cliMessage(kNoDiscardCacheOnCache), false,
                                    isVD, isEPD);
        } else if (sscSupported && isSSCDld) {
            const char* missing = "option at|ambertide missing";
            if (!severalOrAll)
                return returnStatus(-1, missing, false, isVD, isEPD);
            row["ErrCd"] = json::Number(-1);
            row["ErrMsg"] = json::String(missing);
            arrStat.Insert(row);
            partial_error = true;
            continue;
        }
        if (discardcache) {
            bool supported = false;
            if (adapter->isDiscardcacheSupported(&supported) != 0 || !supported)
                return returnStatus(-1, vdnumbers::cliMessage(kNoDiscardCache), false, isVD,
                                    isEPD);
        }

        int status = 0;
        const U8 discard = discardcache ? 1 : 0;
        if (force) {
            status = rmPtr_->deleteVd(&id, isSSCDld, 1, discard);
        } else if (vd->isOSVD() != 0) {
            // A partition scan that fails counts as an operating system found:
            // without force nothing is deleted on a guess.
            status = kHasOsOrFs;
        } else {
            status = rmPtr_->deleteVd(&id, isSSCDld, 0, discard);
        }
        DEBUG_LOG(4, "CpDelVD::process number=%u status=%d", number, status);

        if (status != 0) {
            partial_error = true;
            if (status == kHasOsOrFs) {
                row["ErrMsg"] = json::String(kindText(kHasOs, isVD, isEPD));
                status = -1;
            } else {
                const std::string fwText = getfwerrordescription(status);
                row["ErrMsg"] =
                    json::String(fwText.empty() ? kindText(kDeleteFailed, isVD, isEPD) : fwText);
            }
        } else if (isSSCDld) {
            row["ErrMsg"] = json::String(
                isOEMzr ? "Disassociation may take some time and ATLD will be deleted Later."
                        : "Disassociation may take some time and ATVD will be deleted Later.");
        } else {
            row["Status"] = json::String("Success");
        }
        row["ErrCd"] = json::Number(status);
        arrStat.Insert(row);
    }

    if (partial_error && isOEMzr)
        objObj["Legacy Message"] = json::String(getLegends());
    DEBUG_LOG(3, "Exiting CpDelVD::process partial_error=%d", partial_error);
    return returnStatus(partial_error ? -1 : 0, "", false, isVD, isEPD);
}

int CpDelVD::process_vall(KeyValueAdapter& KeyValues) {
    DEBUG_LOG(3, "Entering CpDelVD::process_vall");
    std::memset(msgStr, 0, sizeof(msgStr));
    const bool force = KeyValues(TOKEN_FORCE) > 0;
    U8 count = 0;
    if (rmPtr_->getVdCount(&count) != 0) {
        DEBUG_LOG(4, "getVdCount failed");
        return returnStatus(-1, "", false, true, true);
    }
    if (count != 0) {
        const int os = rmPtr_->isAnyVDhasOS();
        if (os == OXU_STAT_DEVICE_NOT_FOUND)
            return returnStatus(os, kindText(kDeleteFailed, true, true), false, true, true);
        if (os != 0 && !force)
            return returnStatus(-1, kindText(kHasOs, true, true), false, true, true);
    }
    const int status = rmPtr_->clearConfiguration(force);
    DEBUG_LOG(3, "Exiting CpDelVD::process_vall status=%d", status);
    if (status == OXU_STAT_LD_SSCD_CACHE_PRESENT) {
        objObj["Legacy Message"] = json::String("Please use 'force' option");
        return returnStatus(status, "", false, true, true);
    }
    // Only a clear the controller accepted is described as done; a failure
    // takes its firmware text, else the failed-deletion text.
    return returnStatus(status, status == 0 ? "Configuration cleared successfully" : "", false,
                        true, true);
}
