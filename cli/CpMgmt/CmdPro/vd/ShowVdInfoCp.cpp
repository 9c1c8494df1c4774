// The virtual-drive show processor: the checks before the walk, the walk over
// the virtual drives named (or all of them, in ascending display number), and
// the response object built from what each drive answered. One drive's
// failure becomes its failed status row and never stops the others.
#include "cli/CpMgmt/CmdPro/vd/ShowVdInfoCp.h"

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using vdnumbers::cliMessage;
using vdnumbers::displayNumberOf;

bool anyOption(KeyValueAdapter& attrs) {
    for (int token : {TOKEN_INIT, TOKEN_CC, TOKEN_BGI, TOKEN_AUTOBGI, TOKEN_MIGRATE, TOKEN_ERASE,
                      TOKEN_UNMAP}) {
        if (attrs.count(token) > 0)
            return true;
    }
    return false;
}

bool progressOption(KeyValueAdapter& attrs) {
    for (int token : {TOKEN_INIT, TOKEN_ERASE, TOKEN_CC, TOKEN_BGI, TOKEN_MIGRATE}) {
        if (attrs.count(token) > 0)
            return true;
    }
    return false;
}

bool textOutput() {
    return json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter;
}

}  // namespace

ShowVdInfoCp* ShowVdInfoCp::create(U16 ctlType) {
    return createForRaidController<ShowVdInfoCp>(ctlType);
}

ArrayList<unsigned short>* ShowVdInfoCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_VD_INFO);
    return ids;
}

void ShowVdInfoCp::crtDtldStatus(U8 ldNumber, int retCode, std::string opStat, json::Object& row,
                                 bool isVdRequest) {
    row[isVdRequest ? "VD" : "JBOD"] = json::Number(static_cast<long>(ldNumber));
    row["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
    row["ErrMsg"] = json::String(retCode != 0 ? opStat : "-");
}

int ShowVdInfoCp::validateIsVDorEPD(VirtualDisk* vd, bool isUserReqisVD, char* /*operation*/,
                                    bool isAllTkn, U16 ldNumber) {
    DEBUG_LOG(3, "Entering ShowVdInfoCp::validateIsVDorEPD ldNumber=%d", ldNumber);
    const bool volumeIsEPD = vd && vd->isVolumeEPD();
    if (isUserReqisVD != volumeIsEPD)
        return 0;
    if (!isAllTkn) {
        json::Object row;
        crtDtldStatus(static_cast<U8>(ldNumber), -1, cliMessage(volumeIsEPD ? 90 : 92), row,
                      volumeIsEPD);
        arrStat.Insert(row);
    }
    return -1;
}

int ShowVdInfoCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ShowVdInfoCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    partialErr = isVD = allLDorEPD = printlegends = false;
    vdPtrLeg = nullptr;
    oem = 0;
    VdShowAll = attrs.count(TOKEN_ALL) > 0;

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory allocation failed");

    U8 logDrvCnt = 0;
    int status = rm->getVdCount(&logDrvCnt);
    if (status != 0) {
        std::string text = getfwerrordescription(status);
        handleOuput(-1, text.empty() ? "Failed to get information" : text);
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        handleOuput(-1, "Failed to Communicate with the Controller");
        return -1;
    }
    if (adapter->getOem(&oem) != 0)
        oem = 0;
    DEBUG_LOG(4, "Entering ShowVdInfoCp::process oem=%d", oem);
    pointInTimeProgressSupported = adapter->isPointInTimeProgressSupported();

    char operation[] = "Show";
    if (validateVDorEPDList(cpControllerPtr, attrs, operation, isVD, allLDorEPD) == -1)
        return -1;

    const int numberKey = isVD ? TOKEN_OBJ_VD : TOKEN_OBJ_EPD;
    unsigned userLdCount = allLDorEPD ? logDrvCnt : static_cast<unsigned>(attrs.count(numberKey));

    VdList* vdList = nullptr;
    if (rm->getVdList(&vdList) != 0 || !vdList) {
        handleOuput(-1, cliMessage(isVD ? 84 : 85));
        return -1;
    }
    rm->sortVdList(vdList);
    DEBUG_LOG(4, "Entering ShowVdInfoCp::process sortVdList");

    json::Array table;
    json::Object row;
    for (unsigned i = 0; i < userLdCount; ++i) {
        DEBUG_LOG(4, "Entering ShowVdInfoCp::process ldId=%d", i);
        VirtualDisk* vd = nullptr;
        U8 ldNumber = 0;
        if (allLDorEPD) {
            if (i >= vdList->getCount())
                break;
            vd = vdList->get(static_cast<U16>(i));
            ldNumber = displayNumberOf(vd);
        } else {
            if (!vdnumbers::namesConfiguredDrive(attrs, numberKey, static_cast<int>(i), rm,
                                                 &ldNumber)) {
                json::Object statusRow;
                crtDtldStatus(ldNumber, -1, cliMessage(isVD ? 90 : 92), statusRow, isVD);
                arrStat.Insert(statusRow);
                partialErr = true;
                continue;
            }
            for (U16 v = 0; v < vdList->getCount() && !vd; ++v) {
                if (displayNumberOf(vdList->get(v)) == ldNumber)
                    vd = vdList->get(v);
            }
            if (!vd)
                continue;
        }
        char noOperation[] = "";
        if (validateIsVDorEPD(vd, isVD, noOperation, allLDorEPD, ldNumber) == -1) {
            if (!allLDorEPD)
                partialErr = true;
            continue;
        }
        int unmapStatus = 0;
        showOne(vd, ldNumber, attrs, adapter, table, row, &unmapStatus);
        if (unmapStatus != 0) {
            // The closing block of dispatch shows this status with the rows
            // recorded so far.
            DEBUG_LOG(3, "Exiting ShowVdInfoCp::process unmap capability status=%d", unmapStatus);
            return unmapStatus;
        }
    }

    if (VdShowAll) {
        if (!printlegends && isOEMzr && textOutput())
            objObj["Legacy Message"] = json::String(TixGetLegends());
    } else {
        const bool option = anyOption(attrs);
        if (option && !table.Empty())
            objObj[isVD ? "VD Operation Status" : "JBOD Operation Status"] = table;
        if (!option && !table.Empty()) {
            objObj["Virtual Drives"] = table;
            if (printlegends && vdPtrLeg)
                objObj["Legacy Message"] = json::String(vdPtrLeg->getLegends(oem));
        }
        if (!printlegends && isOEMzr && textOutput())
            objObj["Legacy Message"] = json::String(TixGetLegends());
    }
    handleOuput(partialErr ? 1 : 0, "");
    DEBUG_LOG(3, "Exiting ShowVdInfoCp::process partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? 1 : 0;
}

void ShowVdInfoCp::showOne(VirtualDisk* vd, U8 ldNumber, KeyValueAdapter& attrs, Adapter* adapter,
                           json::Array& table, json::Object& row, int* unmapStatus) {
    DEBUG_LOG(4, "Entering ShowVdInfoCp::process processing the respective action on VD");
    json::Object statusRow;
    auto fail = [&](int status, const char* fixed) {
        const std::string text = getfwerrordescription(status);
        crtDtldStatus(ldNumber, status, text.empty() ? std::string(fixed) : text, statusRow, isVD);
        partialErr = true;
    };

    if (progressOption(attrs)) {
        showProgress(vd, ldNumber, attrs, table, row, statusRow);
    } else if (attrs.count(TOKEN_AUTOBGI) > 0) {
        U8 noBgi = 0;
        const int status = vd->getNoBgi(&noBgi);
        if (status == 0) {
            row["VD"] = json::Number(static_cast<long>(ldNumber));
            row["AutoBGI"] = json::String(noBgi == 0 ? "ON" : "OFF");
            table.Insert(row);
            crtDtldStatus(ldNumber, 0, "", statusRow, isVD);
        } else {
            fail(status, "Failed to get AutoBGI Information");
        }
    } else if (attrs.count(TOKEN_UNMAP) > 0) {
        U8 supported = 0;
        const int capability = adapter->isUnmapVDSupported(&supported);
        if (capability != 0) {
            *unmapStatus = capability;
            return;
        }
        if (!supported) {
            crtDtldStatus(ldNumber, -1, "SCSI Unmap not supported.", statusRow, isVD);
            partialErr = true;
        } else {
            U8 scsiUnmap = 0;
            U8 unmapConfig = 0;
            int status = adapter->getScsiUnmap(&scsiUnmap);
            if (status != 0) {
                fail(status, "Failed to get controller Unmap Configuration.");
            } else if ((status = vd->getScsiUnmapConfig(&unmapConfig)) != 0) {
                fail(status, "Failed to get VD Unmap Configuration.");
            } else {
                row["VD"] = json::Number(static_cast<long>(ldNumber));
                row["Unmap Enabled"] =
                    json::String(scsiUnmap == 0 ? "N/A" : (unmapConfig == 1 ? "Yes" : "No"));
                table.Insert(row);
                crtDtldStatus(ldNumber, 0, "", statusRow, isVD);
            }
        }
    } else if (VdShowAll) {
        const int status = vd->getVdDetldInfo(objObj);
        if (status == 0)
            crtDtldStatus(ldNumber, 0, "", statusRow, isVD);
        else
            fail(status, cliMessage(86).c_str());
    } else {
        const int status = vd->getVdInfo(row);
        if (status == 0) {
            // A row that came back empty adds neither a table row nor a
            // status row.
            if (row.Empty())
                return;
            crtDtldStatus(ldNumber, 0, "", statusRow, isVD);
            table.Insert(row);
            vdPtrLeg = vd;
            printlegends = true;
        } else {
            fail(status, cliMessage(isVD ? 86 : 88).c_str());
        }
    }
    if (!statusRow.Empty())
        arrStat.Insert(statusRow);
}
