// The bad-block table processor. Every virtual drive named gets its row or
// its failed status row; one drive's failure never stops the others, and a run
// that shows a failure never ends with 0.
#include "cli/CpMgmt/CmdPro/vd/BbmtCp.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdBbm.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

namespace {

using vdnumbers::cliMessage;
using vdnumbers::displayNumberOf;
using vdnumbers::kNoDisplayNumber;

constexpr size_t kNameSize = 16;

VdIdOxu* idOf(VirtualDisk* vd) {
    return vd ? dynamic_cast<VdIdOxu*>(vd->getId()) : nullptr;
}

// One read of the bad-block log into a cleared record of `size` bytes (the
// opcode's own length).
int readLog(Controller* controller, U32 opcode, U32 mbox0, void* record, U32 size) {
    std::memset(record, 0, size);
    DcmdOxuDpParams request(opcode, mbox0, 0, 0, static_cast<U8*>(record), 0, 0, 0, size);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "BBMLogGet returns %d", status);
    return status;
}

VirtualDisk* byTargetId(VdList* list, U8 targetId) {
    for (U16 i = 0; i < list->getCount(); ++i) {
        VdIdOxu* id = idOf(list->get(i));
        if (id && id->getTargetId() == targetId)
            return list->get(i);
    }
    return nullptr;
}

// The drive's name; a name that fills its field has no terminator.
std::string nameOf(VirtualDisk* vd) {
    char* name = nullptr;
    if (vd->getName(&name) != 0 || !name)
        return "";
    return std::string(name, strnlen(name, kNameSize));
}

void bbmRow(json::Object& row, U8 ldNumber, VirtualDisk* vd, const KX_LD_BBM_LOG& log) {
    row["VD"] = json::Number(static_cast<long>(ldNumber));
    row["Name"] = json::String(nameOf(vd));
    row["Corrected entries"] = json::Number(static_cast<long>(log.numCorrected));
    row["Un-Corrected entries"] = json::Number(static_cast<long>(log.numUnCorrected));
}

}  // namespace

BbmtCp* BbmtCp::create(U16 ctlType) {
    return createForRaidController<BbmtCp>(ctlType);
}

ArrayList<unsigned short>* BbmtCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_BBMT);
    return ids;
}

void BbmtCp::PartialOpStatus(U8 adpDisplayId, U8 ldNumber, int code, std::string opStat,
                             json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["VD"] = json::Number(static_cast<long>(ldNumber));
    row["Status"] = json::String(code != 0 ? "Failed" : "Success");
    row["ErrCd"] = json::Number(static_cast<long>(code));
    row["ErrMsg"] = json::String(code != 0 ? opStat : "-");
}

void BbmtCp::failRow(U8 ldNumber, int code, const std::string& message, int status) {
    json::Object row;
    PartialOpStatus(getctrlId(), ldNumber, code, message, row);
    arrStat.Insert(row);
    partialErr = true;
    if (firstFailure == 0)
        firstFailure = status;
}

int BbmtCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering BbmtCp::process");
    msgStr[0] = '\0';
    allLd = partialErr = printedFailure = false;
    logDrvCnt = userLdCount = 0;
    retCode = retVal = firstFailure = 0;
    totalEpd = 0;
    description.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory allocation failed");

    int status = rm->getVdCount(&logDrvCnt);
    DEBUG_LOG(4, "getVdCount return value is %d and Vd count is %d", status, logDrvCnt);
    if (status != 0) {
        const std::string text = getfwerrordescription(status);
        return handleOuput(-1, text.empty() ? "Show BBMT failed" : text);
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, cliMessage(45));

    const int given = attrs.count(TOKEN_OBJ_VD);
    userLdCount = static_cast<U8>(given > 0xFF ? 0xFF : given);
    KeyValue* first = attrs.get(TOKEN_OBJ_VD, 0);
    if (first && first->getIntValue() == vdnumbers::kAll) {
        allLd = true;
        userLdCount = logDrvCnt;
    }
    // Nothing to show is no failure: the run ends as its block says.
    if (allLd && logDrvCnt == 0)
        return handleOuput(0, "No VDs have been configured");

    VdList* vdList = nullptr;
    if (rm->getVdList(&vdList) != 0 || !vdList)
        return handleOuput(-1, cliMessage(46));
    rm->sortVdList(vdList);
    DEBUG_LOG(4, "Sorting Vd list");

    const U16 verb = cmd ? cmd->getTokenId() : 0;
    if (verb == TOKEN_SHOW) {
        DEBUG_LOG(4, "Processing SHOW suboption");
        status = showLogs(controller, attrs, vdList, rm);
        if (status != 0)
            return status;
    } else if (verb == TOKEN_DELETE) {
        DEBUG_LOG(4, "Processing DELETE suboption");
        status = clearLogs(attrs, vdList, rm, adapter);
        if (status != 0)
            return status;
    }

    if (partialErr && isOEMzr)
        objObj["Legacy Message"] = json::String(TixGetLegends());
    DEBUG_LOG(4, "partialErr= %d, opStat=%s", partialErr ? 1 : 0, description.c_str());
    handleOuput(partialErr ? 1 : 0, description);
    if (printedFailure)
        return -1;
    if (partialErr)
        return firstFailure != 0 ? firstFailure : 1;
    return retCode;
}

int BbmtCp::showLogs(Controller* controller, KeyValueAdapter& attrs, VdList* vdList,
                     RaidManager* rm) {
    json::Object row;
    if (allLd) {
        std::unique_ptr<KX_LD_BBM_LOG_LIST> list(new (std::nothrow) KX_LD_BBM_LOG_LIST);
        if (!list)
            return handleOuput(-1, "Memory allocation failed");
        retCode = readLog(controller, KX_LD_BBM_LOG_LIST_GET, 0, list.get(), sizeof(*list));
        if (retCode == OXU_STAT_INVALID_CMD) {
            handleOuput(-1, cliMessage(47));
            return 1;
        }
        if (retCode != 0) {
            json::Object statusRow;
            PartialOpStatus(getctrlId(), 0, -1, cliMessage(48), statusRow);
            arrStat.Insert(statusRow);
            partialErr = true;
            return retCode;
        }
        U16 walked = 0;
        for (U16 i = 0; i < vdList->getCount() && i < list->count; ++i, ++walked) {
            VirtualDisk* vd = vdList->get(i);
            if (vd->isVolumeEPD()) {
                ++totalEpd;
                continue;
            }
            const U8 number = displayNumberOf(vd);
            if (number == kNoDisplayNumber) {
                handleOuput(-1, cliMessage(30));
                printedFailure = true;
                continue;
            }
            bbmRow(row, number, vd, list->bbmLog[number]);
            arrObjObj.Insert(row);
        }
        DEBUG_LOG(4, "totalEpd=%d, vdcount:%d", totalEpd, walked);
        if (walked == totalEpd)
            description = cliMessage(2);
    } else {
        for (U8 i = 0; i < userLdCount; ++i) {
            U8 ldNumber = 0;
            if (!vdnumbers::namesConfiguredDrive(attrs, TOKEN_OBJ_VD, i, rm, &ldNumber)) {
                failRow(ldNumber, -1, cliMessage(30));
                retVal = -1;
                continue;
            }
            VirtualDisk* vd = byTargetId(vdList, ldNumber);
            if (!vd)
                continue;
            if (vd->isVolumeEPD()) {
                failRow(ldNumber, -1, cliMessage(30));
                retVal = -1;
                continue;
            }
            KX_LD_REF ref;
            ref.ref = 0;
            ref.targetId = ldNumber;
            ref.targetIdMsb = 0;
            ref.seqNum = idOf(vd)->getSeqNumber();
            KX_LD_BBM_LOG log;
            retCode = readLog(controller, KX_DCMD_LD_BBM_LOG_GET, ref.ref, &log, sizeof(log));
            if (retCode == OXU_STAT_INVALID_CMD) {
                // The controller keeps no bad-block log at all.
                handleOuput(-1, cliMessage(47));
                return 1;
            }
            if (retCode != 0) {
                // This drive's log could not be read; the others still are.
                failRow(ldNumber, retCode,
                        cliMessage(retCode == OXU_STAT_DEVICE_NOT_FOUND ? 30 : 48), retCode);
                continue;
            }
            bbmRow(row, ldNumber, vd, log);
            arrObjObj.Insert(row);
        }
    }
    if (isOEMzr && retVal == 0) {
        objObj["VD Status"] = arrObjObj;
        objObj["Legacy Message"] = json::String(TixGetLegends());
    }
    return 0;
}

int BbmtCp::clearLogs(KeyValueAdapter& attrs, VdList* vdList, RaidManager* rm, Adapter* adapter) {
    bool isBBMSupported = false;
    if (adapter->isBBMSupported(&isBBMSupported) != 0)
        isBBMSupported = false;
    bool cleared = false;
    U16 next = 0;
    for (U8 i = 0; i < userLdCount; ++i) {
        U8 ldNumber = 0;
        VirtualDisk* vd = nullptr;
        if (allLd) {
            if (next >= vdList->getCount())
                break;
            vd = vdList->get(next++);
            ldNumber = displayNumberOf(vd);
        } else {
            if (!vdnumbers::namesConfiguredDrive(attrs, TOKEN_OBJ_VD, i, rm, &ldNumber)) {
                json::Object row;
                crtDtldStatusForLdOp(ldNumber, "", -1, cliMessage(30), row, true, false);
                arrStat.Insert(row);
                partialErr = true;
                continue;
            }
        }
        vd = byTargetId(vdList, ldNumber);
        if (!vd)
            continue;
        if (!isBBMSupported)
            return handleOuput(-1, cliMessage(48));
        U8 badBlocks = 0;
        retCode = vd->getBadBlockStatus(&badBlocks);
        const int readStatus = retCode;
        if (readStatus != 0)
            badBlocks = 0;
        if (badBlocks) {
            retCode = vd->clearVdBadBlock();
            if (retCode != 0) {
                failRow(ldNumber, -1, "Failed to Clear BBM log.", retCode);
            } else {
                // Every drive's result is reported, so a success is a row of
                // its own rather than the block that would hide the rest.
                json::Object row;
                PartialOpStatus(getctrlId(), ldNumber, 0, "", row);
                arrStat.Insert(row);
                cleared = true;
            }
        } else {
            failRow(ldNumber, -1, "There is no Bad Block to clear.", readStatus);
        }
    }
    if (cleared && !partialErr)
        description = "Successfully cleared BBM Log.";
    return 0;
}
