#include "cli/CpMgmt/CmdPro/vd/CpDelVD.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"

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

    // What one volume's deletion is, as judged before the first is sent.
    struct Item {
        U32 number;
        bool sscd;  // a cache drive: its deletion waits for the disassociation
    };
    std::vector<Item> items;
    const std::string deleteFailed = kindText(kDeleteFailed, isVD, isEPD);
    changeplan::Plan plan(isVD ? "virtual drive" : (isEPD ? "EPD" : "JBOD"),
                          [&](const std::string& name, const std::string& message, int status) {
                              const Item& it = items.at(std::stoul(name));
                              json::Object row;
                              crtDtldStatusForLdOp(static_cast<U8>(it.number), operation, status,
                                                   message, row, isVD, isEPD);
                              row[kindKey(isVD, isEPD)] = json::Number(it.number);
                              if (status == 0 && it.sscd) {
                                  // Not deleted yet: the firmware deletes it later.
                                  row["Status"] = json::String("Failed");
                                  row["ErrMsg"] = json::String(message);
                              }
                              arrStat.Insert(row);
                          });
    auto addItem = [&](U32 number, bool sscd) {
        items.push_back({number, sscd});
        return plan.add(std::to_string(items.size() - 1));
    };
    std::vector<U32> picked;
    picked.reserve(logDrvCnt);
    U8 sscSupported = 0;
    if (adapter->isSSCSupported(&sscSupported) != 0)
        sscSupported = 0;
    // Every volume is judged, with the reads that takes, before the first is
    // deleted: a read that fails or a refusal that what was read foretells
    // ends the command with none deleted.
    for (U16 i = 0; i < logDrvCnt; ++i) {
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
                plan.refuse(addItem(number, false), kindText(kInvalidNumber, isVD, isEPD));
                continue;
            }
        }

        VdIdOxu id(static_cast<U8>(number), static_cast<U16>(number), kAnySequence);
        VirtualDisk* vd = nullptr;
        const int found = rmPtr_->getVd(&id, &vd);
        if (found != 0 || !vd) {
            // A list that could not be read is that failure, not a number
            // that names no volume.
            const size_t item = addItem(number, false);
            if (found != 0 && found != -1)
                plan.refuse(item, unreadListText(found), found);
            else
                plan.refuse(item, kindText(kInvalidNumber, isVD, isEPD));
            continue;
        }
        if (validateIsVDorEPD(vd, isVD, operation, allLDorEPD, static_cast<U16>(number), isEPD) !=
            0) {
            // The all form passes over volumes of the other kind; one named
            // has its row already and refuses the command.
            if (!allLDorEPD)
                plan.refusedOutside(-1);
            continue;
        }
        const bool isSSCDld = vd->isVdSSCD();
        const size_t item = addItem(number, isSSCDld);

        const int snapshot = vd->isSnapshotEnabled();
        if (snapshot == 1) {
            plan.refuse(item, "Snapshot is Enabled");
            continue;
        }
        if (snapshot == kControllerBusy) {
            plan.refuse(item, "Command failed by OS");
            continue;
        }
        if (snapshot != 0) {
            const std::string text = getfwerrordescription(snapshot);
            plan.refuse(item, text.empty() ? deleteFailed : text, snapshot);
            continue;
        }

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
                plan.refuse(item, vdnumbers::cliMessage(kNotAmbertide));
                continue;
            }
            if (discardcache)
                return returnStatus(-1, vdnumbers::cliMessage(kNoDiscardCacheOnCache), false,
                                    isVD, isEPD);
        } else if (sscSupported && isSSCDld) {
            const char* missing = "option at|ambertide missing";
            if (!severalOrAll)
                return returnStatus(-1, missing, false, isVD, isEPD);
            plan.refuse(item, missing);
            continue;
        }
        if (discardcache) {
            bool supported = false;
            if (adapter->isDiscardcacheSupported(&supported) != 0 || !supported)
                return returnStatus(-1, vdnumbers::cliMessage(kNoDiscardCache), false, isVD,
                                    isEPD);
        }
        // A partition scan that fails counts as an operating system found:
        // without force nothing is deleted on a guess.
        if (!force && vd->isOSVD() != 0)
            plan.refuse(item, kindText(kHasOs, isVD, isEPD));
    }
    if (plan.endUnjudged()) {
        DEBUG_LOG(3, "Exiting CpDelVD::process not every volume was judged: %d", plan.overall());
        if (isOEMzr)
            objObj["Legacy Message"] = json::String(getLegends());
        return returnStatus(plan.overall(), "", false, isVD, isEPD);
    }

    const U8 discard = discardcache ? 1 : 0;
    // Each volume stands alone: one the firmware refuses never stops the
    // others, and the rows say which were deleted.
    plan.change(
        [&](size_t i) {
            const Item& it = items[i];
            VdIdOxu id(static_cast<U8>(it.number), static_cast<U16>(it.number), kAnySequence);
            const int status = rmPtr_->deleteVd(&id, it.sscd, force ? 1 : 0, discard);
            DEBUG_LOG(4, "CpDelVD::process number=%u status=%d", it.number, status);
            if (status != 0) {
                const std::string fwText = getfwerrordescription(status);
                return changeplan::Outcome::failed(status, fwText.empty() ? deleteFailed : fwText);
            }
            if (!it.sscd)
                return changeplan::Outcome::done();
            return changeplan::Outcome::done(
                isOEMzr ? "Disassociation may take some time and ATLD will be deleted Later."
                        : "Disassociation may take some time and ATVD will be deleted Later.");
        },
        changeplan::AfterRefusal::GoOn);

    const bool partial_error = plan.overall() != 0;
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
