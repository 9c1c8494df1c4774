// The RAID PHY processor. Every command reads the controller's PHY table
// first; each PHY named gets its own row, and one PHY's failure never stops
// the others.
#include "cli/CpMgmt/CmdPro/port/CtPhyCp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cli/CpMgmt/CmdPro/port/SpeedText.h"
#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The PHY table has room for 24 entries whatever its count says.
constexpr U32 kPhySlots = sizeof(KX_SAS_PHY_CONNECTIONS::phy) / sizeof(KX_SAS_PHY_CONNECTION);
// A first PHY number equal to this turns on pAll in process; it is never used as an index into the
// PHY table.
constexpr U32 kAllPhys = 499;
// Goes into the mailbox's PHY byte when a state change is for all PHYs, so it has to fit in a U8.
constexpr U8 kEveryPhy = 255;
constexpr const char* kInvalidPhy = "Either PhyNo is Invalid or Exceeded Max Phys per controller";
constexpr const char* kSpeedControlOff = "Link speed control is disabled on this PHY";

// Pairs a speed as typed with the code sent to the firmware. The text is matched against
// phySetLinkSpeed, so it must have the form that speedtext::oneDecimal produces, such as "6.0" and
// not "6".
struct SpeedSetting {
    const char* typed;  // as normalised
    U8 code;
};
const SpeedSetting kSpeedSettings[] = {
    {"0.0", KX_SAS_PHY_LINK_SPEED_NO_LIMIT}, {"1.5", KX_SAS_PHY_LINK_SPEED_1_5G},
    {"3.0", KX_SAS_PHY_LINK_SPEED_3G},       {"6.0", KX_SAS_PHY_LINK_SPEED_6G},
    {"12.0", KX_SAS_PHY_LINK_SPEED_12G},     {"22.5", KX_SAS_PHY_LINK_SPEED_22_5G},
};

// The refused forms: only HBA controllers serve them.
const int kHbaOnlyTokens[] = {TOKEN_PHY_ERROR_COUNTERS, TOKEN_RESET, TOKEN_HARD, TOKEN_PHY_EVENTS,
                              TOKEN_ERRORLOG};

// The device type decides first; the protocol bits count only when it is none of 1, 2 or 3.
// Several bits may be set at once and the first match wins, with SATA first and initiators ahead
// of targets: a device with both stpTarget and sspTarget set reads "STP Target".
std::string deviceTypeText(const KX_SAS_PHY_CONNECTION& e) {
    switch (e.attached.deviceType) {
        case 1:
            return "End Device";
        case 2:
            return "Edge Expander";
        case 3:
            return "Fanout Expander";
        default:
            break;
    }
    if (e.attached.deviceIsSata)
        return "SATA Device";
    if (e.attached.smpInitiator)
        return "SMP Initiator";
    if (e.attached.stpInitiator)
        return "STP Initiator";
    if (e.attached.sspInitiator)
        return "SSP Initiator";
    if (e.attached.smpTarget)
        return "SMP Target";
    if (e.attached.stpTarget)
        return "STP Target";
    if (e.attached.sspTarget)
        return "SSP Target";
    return "-";
}

std::string upperCase(std::string text) {
    // The lambda takes an unsigned char because std::toupper is undefined for negative values,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

CtPhyCp::CtPhyCp() {
    // Until process has read the table its count is 0, so every PHY number tested against it is
    // out of range.
    std::memset(&mrPhy_, 0, sizeof(mrPhy_));
}

CtPhyCp* CtPhyCp::create(U16 ctlType) {
    return createForRaidController<CtPhyCp>(ctlType);
}

ArrayList<unsigned short>* CtPhyCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_PHYINFO);
    return ids;
}

std::string CtPhyCp::getPhyInfoLegends() {
    return "PhyNo-Phy Number|SAS_Addr-Phy SAS Address|Phy_Identifier-SAS Phy Identifier|"
           "Link_Speed-Link Speed in Gb/s\nDevice_Type-SAS Device Type|Port-SAS Port|"
           "Port_valid-SAS Port Number Valid|\nDescription-Description|MaxSpeed-Maximum Speed|"
           "Enbl-Enabled\n";
}

std::string CtPhyCp::getLegends() {
    return "Invld_Dwrd_Cnt=Invalid DWord Count\nDis_Prt_Err_Cnt=Running Disparity Error Count\n"
           "Ls_Dwrd_Syn_Cnt=Loss of DWord Synch Count\nPhy_Rst_Prbl_Cnt=Phy Reset problem Count\n";
}

// Serves both the speed limit and the current speed of a PHY. The texts are display values, and a
// code that is not listed still gives a text, so a row always has something to show.
std::string CtPhyCp::speedText(U32 code) {
    switch (code) {
        case KX_SAS_PHY_LINK_SPEED_NO_LIMIT:
            return "No limit ";
        case KX_SAS_PHY_LINK_SPEED_1_5G:
            return "1.5Gb/s ";
        case KX_SAS_PHY_LINK_SPEED_3G:
            return "3.0Gb/s ";
        case KX_SAS_PHY_LINK_SPEED_6G:
            return "6.0Gb/s ";
        case KX_SAS_PHY_LINK_SPEED_12G:
            return "12.0Gb/s ";
        case KX_SAS_PHY_LINK_SPEED_22_5G:
            return "22.5Gb/s ";
        case KX_SAS_PHY_LINK_SPEED_UNKNOWN:
            return "N/A";
        default:
            return "Not In Range ";
    }
}

// Used for the requests that fill a buffer: the PHY table and the controller information. The
// buffer must hold at least size bytes. Without a controller it returns -1, which callers treat
// like any other failed status.
int CtPhyCp::sendOxuCmd(U32 opcode, U8* buffer, U32 size, CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DcmdOxuDpParams request(opcode, 0, 0, 0, buffer, 0, 0, 0, size);
    return controller->execute(&request);
}

// Carries both kinds of change, link speed and PHY state; the opcode decides how the second byte
// is read. Its callers pass a null buffer, as the whole request fits in the mailbox.
int CtPhyCp::sendOxuSetCmd(U32 opcode, U8* buffer, U8 phy, U8 value,
                           CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DCMD_MBOX mbox;
    // Clears the bytes that are not filled below, so the firmware does not receive leftover stack
    // contents in them.
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = phy;
    mbox.b[1] = value;
    DcmdOxuDpParams request(opcode, mbox, buffer, 0, 0, 0);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "CtPhyCp::sendOxuSetCmd opcode=0x%08X phy=%d value=%d status=%d", opcode, phy,
              value, status);
    return status;
}

// Adds a failure row for a PHY number that selectPhys turns down. The key here is "PhyNo", while
// the other failure rows in this class use "Phy No".
void CtPhyCp::formOpStat(int status, U32 phy, const std::string& text) {
    objErr.Clear();
    objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    objErr["Status"] = json::String("Failed");
    objErr["PhyNo"] = json::Number(static_cast<long>(phy));
    objErr["ErrMsg"] = json::String(text);
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
    arrErr.Insert(objErr);
}

// Fills one row from the table entry that process read, without asking the controller again. It
// needs adpPtr to learn whether current speeds are reported, and treats a null adpPtr as no.
void CtPhyCp::formShowInfoOpStat(U32 phy, const KX_SAS_PHY_CONNECTION& entry) {
    std::string linkSpeed = speedText(entry.attached.linkSpeedControl);
    std::string maxSpeed;
    // The meaning of Link_Speed depends on this test. With a 12G limit and a current speed of 6G,
    // a supporting adapter shows Link_Speed 6.0Gb/s and MaxSpeed 12.0Gb/s; otherwise Link_Speed
    // shows the 12.0Gb/s limit and MaxSpeed is left out.
    if (adpPtr && adpPtr->isCurSpeedSASSupported()) {
        maxSpeed = linkSpeed;
        linkSpeed = speedText(entry.attached.currentSpeed);
    }
    // The text needs 19 bytes: "0x", 16 digits padded with zeros, and the terminator.
    char address[24];
    std::snprintf(address, sizeof(address), "0x%.16llX",
                  static_cast<unsigned long long>(entry.sasAddr));
    objResp.Clear();
    objResp["PhyNo"] = json::Number(static_cast<long>(phy));
    objResp["SAS_Addr"] = json::String(address);
    objResp["Phy_Identifier"] = json::Number(static_cast<long>(entry.phyIdentifier));
    objResp["Link_Speed"] = json::String(linkSpeed);
    objResp["Device_Type "] = json::String(deviceTypeText(entry));
    objResp["Port"] = json::Number(static_cast<long>(entry.attached.sasPortNumber));
    objResp["Port_valid"] = json::Number(static_cast<long>(entry.attached.sasPortNumberValid));
    objResp["Description"] = json::String("-");
    if (!maxSpeed.empty())
        objResp["MaxSpeed"] = json::String(maxSpeed);
    objResp["Enbl"] = json::String(entry.attached.disabled ? "N" : "Y");
    arrSuccess.Insert(objResp);
}

// Failure row of the counters pass. It goes into the same arrErr as the rows of formOpStat, so one
// show can report both kinds together.
void CtPhyCp::formShowPhyErrOpStat(int status, U32 phy, const std::string& text) {
    objErr.Clear();
    objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    objErr["Status"] = json::String("Failed");
    objErr["Phy No"] = json::Number(static_cast<long>(phy));
    objErr["ErrMsg"] = json::String(text);
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
    arrErr.Insert(objErr);
}

// Called by the plan in handleSetCommand for each PHY's outcome. Failures gather in arrErr and
// successes in arrSuccess; process later turns the two arrays into separate tables.
void CtPhyCp::formSetOpStat(int status, U32 phy, const std::string& speed,
                            const std::string& text) {
    if (status != 0) {
        objErr.Clear();
        objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
        objErr["Status"] = json::String("Failed");
        objErr["Phy No"] = json::Number(static_cast<long>(phy));
        objErr["LinkSpeed"] = json::String(speed);
        objErr["ErrMsg"] = json::String(text);
        objErr["ErrCd"] = json::Number(static_cast<long>(status));
        arrErr.Insert(objErr);
        return;
    }
    objResp.Clear();
    objResp["Phy No"] = json::Number(static_cast<long>(phy));
    objResp["LinkSpeed"] = json::String(speed);
    objResp["Description"] = json::String(text);
    arrSuccess.Insert(objResp);
}

// The PHY arrives as text because it is the name of a plan item. Apart from "Pall" it must be a
// decimal number, since std::stol throws on anything else; planNamedPhys ensures this by using
// std::to_string.
void CtPhyCp::formSetStateOpStat(int status, const std::string& phy, const std::string& state,
                                 const std::string& text) {
    // The PHY is a number, or "Pall" for the one request that covers all.
    auto phyValue = [&phy]() -> json::UnknownElement {
        if (phy == "Pall")
            return json::String(phy);
        return json::Number(std::stol(phy));
    };
    if (status != 0) {
        objErr.Clear();
        objErr["Ctrl"] = json::Number(static_cast<long>(ctrlID));
        objErr["Status"] = json::String("Failed");
        objErr["Phy No"] = phyValue();
        objErr["State"] = json::String(state);
        objErr["ErrMsg"] = json::String(text);
        objErr["ErrCd"] = json::Number(static_cast<long>(status));
        arrErr.Insert(objErr);
        return;
    }
    objResp.Clear();
    objResp["Phy No"] = phyValue();
    objResp["State"] = json::String(state);
    objResp["Description"] = json::String(text);
    arrSuccess.Insert(objResp);
}

// Fills phys with numbers that are safe to use as an index into mrPhy_.phy. With pAll it asks the
// adapter for the count, so adpPtr must be set before the call. A non-zero return means only that
// this count could not be read; bad numbers in a typed list are reported through partialErr
// instead.
int CtPhyCp::selectPhys(KeyValueAdapter& attrs, std::vector<U32>& phys) {
    phys.clear();
    if (pAll) {
        const int status = adpPtr->getPhyCount(&phyCount);
        if (status != 0)
            return status;
        // A count past the table's room names entries that are not there.
        const U32 count = std::min(phyCount, kPhySlots);
        phyNo = 0;
        for (U32 i = 0; i < count; ++i)
            phys.push_back(i);
        return 0;
    }
    const int n = attrs.count(TOKEN_OBJ_PHY);
    // The first pass reports the bad numbers and the second collects the good ones. With 8 PHYs in
    // the table, "0,99" gives a failure row for 99, sets partialErr and still leaves 0 in phys to
    // be shown.
    for (int i = 0; i < n; ++i) {
        const U32 v = static_cast<U32>(*attrs.get(TOKEN_OBJ_PHY, i));
        if (v >= mrPhy_.count || static_cast<U32>(n) > kPhySlots) {
            formOpStat(-1, v, kInvalidPhy);
            partialErr = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        const U32 v = static_cast<U32>(*attrs.get(TOKEN_OBJ_PHY, i));
        if (v < mrPhy_.count)
            phys.push_back(v);
    }
    return 0;
}

// Used for changes, where selectPhys serves the show. A refused number is pushed into phys as
// well, so that item i of the plan and phys[i] always name the same PHY; both set commands index
// phys by plan item. A caller must therefore check the range before it uses an entry as a table
// index.
void CtPhyCp::planNamedPhys(KeyValueAdapter& attrs, changeplan::Plan& plan,
                            std::vector<U32>& phys) {
    const int n = attrs.count(TOKEN_OBJ_PHY);
    for (int i = 0; i < n; ++i) {
        const U32 v = static_cast<U32>(*attrs.get(TOKEN_OBJ_PHY, i));
        const size_t item = plan.add(std::to_string(v));
        if (v >= mrPhy_.count || static_cast<U32>(n) > kPhySlots)
            plan.refuse(item, kInvalidPhy);
        phys.push_back(v);
    }
}

int CtPhyCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CtPhyCp::process");
    std::string description;
    ctrlID = getctrlId();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    // The table must be read before anything else, because the range checks and the show rows
    // depend on mrPhy_.
    int status =
        sendOxuCmd(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, reinterpret_cast<U8*>(&mrPhy_),
                   sizeof(mrPhy_), cpControllerPtr);
    if (status != 0) {
        errorStr = "Failed to get phy information !!";
        handleOuput(status, errorStr);
        DEBUG_LOG(3, "Exiting CtPhyCp::process status=%d", status);
        return status;
    }
    // The count comes from the firmware and bounds later indexing of the table. A count of 30 is
    // held to 24, which makes 23 the highest PHY number accepted.
    if (mrPhy_.count > kPhySlots) {
        DEBUG_LOG(4, "CtPhyCp::process PHY count %u held to %u", mrPhy_.count, kPhySlots);
        mrPhy_.count = kPhySlots;
    }
    // Comes ahead of the verb, so a command with one of these tokens is refused whether it is a
    // show or a set, and nothing is changed.
    for (int token : kHbaOnlyTokens) {
        if (attrs.count(token) > 0) {
            handleOuput(-1, "Un-supported command");
            DEBUG_LOG(3, "Exiting CtPhyCp::process refused form");
            return -1;
        }
    }

    // Only the first PHY number can select all PHYs. Without any number pAll is left as it was.
    KeyValue* first = attrs.get(TOKEN_OBJ_PHY, 0);
    if (first && static_cast<U32>(*first) == kAllPhys)
        pAll = true;
    else if (first)
        phyNo = static_cast<int>(*first);
    // Asks the show for the error counters as well; it is separate from pAll, which selects the
    // PHYs.
    pTknAll = attrs.count(TOKEN_ALL) > 0;
    if (KeyValue* speed = attrs.get(TOKEN_PHY_LINK_SPEED, 0))
        phySetLinkSpeed = speedtext::oneDecimal(speed->getValue());
    DEBUG_LOG(4, "CtPhyCp::process pAll=%d all=%d phyNo=%d speed=%s", pAll ? 1 : 0,
              pTknAll ? 1 : 0, phyNo, phySetLinkSpeed.c_str());

    // The test for a state has to come before the plain set, since both have the same verb and the
    // second branch would take a state change for a link speed.
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    status = 0;
    bool setDone = false;
    bool linkSpeedSet = false;
    if (verb == TOKEN_SHOW) {
        status = handleShowCommand(cpControllerPtr, attrs);
    } else if (verb == TOKEN_SET && attrs.count(TOKEN_STATE) > 0) {
        description = "Set Phy state";
        status = handleSetPhyStateCommand(cpControllerPtr, attrs);
        setDone = true;
    } else if (verb == TOKEN_SET) {
        status = handleSetCommand(cpControllerPtr, attrs);
        setDone = linkSpeedSet = true;
    } else if (verb == TOKEN_COMPARE) {
        status = -1;
        description = "Unsupported command";
    }
    // The set handlers only gather rows, and they are published here. A show puts its own tables
    // into objObj, so setDone stays false for it.
    if (setDone) {
        if (!arrErr.Empty())
            objObj["Detailed Status"] = arrErr;
        if (!arrSuccess.Empty()) {
            objObj["Phy Info"] = arrSuccess;
            // The reboot notice is given only when at least one PHY took a new link speed; a state
            // change or a set that failed on every PHY does not ask for it.
            if (linkSpeedSet)
                description = "System reboot required";
        }
    }
    handleOuput(status, description);
    DEBUG_LOG(3, "Exiting CtPhyCp::process status=%d", status);
    return status;
}

// Makes one pass for the PHY rows and, when all details are asked for, a second for the error
// counters over the same PHYs. It returns -1 if a typed number was turned down, even though the
// good PHYs are shown.
int CtPhyCp::handleShowCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering CtPhyCp::handleShowCommand");
    std::string failure;
    int status = adapterreach::freshAdapter(cpControllerPtr, &adpPtr, &failure);
    if (status != 0)
        return handleOuput(status, failure);

    std::vector<U32> phys;
    status = selectPhys(attrs, phys);
    if (status != 0)
        return handleOuput(status, "Failed to get Phy count");
    // Each number is below kPhySlots, as selectPhys ensures, so the index stays inside the table.
    for (U32 phy : phys)
        formShowInfoOpStat(phy, mrPhy_.phy[phy]);
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty()) {
        objObj["PhyInfo"] = arrSuccess;
        objObj["Legacy Message"] = json::String(getPhyInfoLegends());
    }
    // Both passes collect in arrSuccess. Without this the PHY rows would appear again in the error
    // counter table. arrErr is kept, so the failures of both passes end up in arrStat.
    arrSuccess.Clear();

    if (pTknAll) {
        countersPass(phys);
        if (!arrErr.Empty())
            arrStat = arrErr;
        if (!arrSuccess.Empty()) {
            objObj["Phy Error Counters"] = arrSuccess;
            objObj["Legacy Message"] = json::String(getLegends());
        }
    }
    DEBUG_LOG(3, "Exiting CtPhyCp::handleShowCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? -1 : 0;
}

// Adds one row for each PHY, to arrSuccess or to arrErr, and goes on after a failure. It reads
// through adpPtr, which handleShowCommand has set.
void CtPhyCp::countersPass(const std::vector<U32>& phys) {
    // Which page request the controller takes: without the answer no page
    // is asked in a form the controller may read otherwise.
    const int kindRead = adpPtr->isGen2Card(&isGen2Adapter);
    if (kindRead != 0) {
        // Every PHY gets the failure row, so each one asked for is still accounted for in the
        // output.
        for (U32 phy : phys)
            formShowPhyErrOpStat(kindRead, phy, "Failed to get controller information");
        return;
    }
    for (U32 phy : phys) {
        bool disabled = false;
        const int status = adpPtr->isPhyDisable(static_cast<int>(phy), &disabled);
        if (status != 0) {
            formShowPhyErrOpStat(status, phy, "Failed to get Phy disable info");
            continue;
        }
        // A disabled PHY is reported as a failure with code -1, and its counter page is not
        // requested.
        if (disabled) {
            formShowPhyErrOpStat(-1, phy, "Phy is Disabled");
            continue;
        }
        MPI2_CONFIG_PAGE_SAS_PHY_1 page;
        // Each PHY starts from a cleared page, so no counts can carry over from the PHY before it.
        std::memset(&page, 0, sizeof(page));
        const int read = isGen2Adapter ? adpPtr->getConfigPageInfoMPI2(phy, &page)
                                       : adpPtr->getConfigPageInfo(phy, &page);
        DEBUG_LOG(4, "CtPhyCp::countersPass phy=%u page status=%d", phy, read);
        // The row has the fixed code -1; the status of the read itself appears only in the log
        // line above.
        if (read != 0) {
            formShowPhyErrOpStat(-1, phy, "Failed to get configmpi2 info");
            continue;
        }
        objResp.Clear();
        objResp["Phy_No"] = json::Number(static_cast<long>(phy));
        objResp["Invld_Dwrd_Cnt"] = json::Number(static_cast<long>(page.InvalidDwordCount));
        objResp["Dis_Prt_Err_Cnt"] =
            json::Number(static_cast<long>(page.RunningDisparityErrorCount));
        objResp["Ls_Dwrd_Syn_Cnt"] = json::Number(static_cast<long>(page.LossDwordSynchCount));
        objResp["Phy_Rst_Prbl_Cnt"] = json::Number(static_cast<long>(page.PhyResetProblemCount));
        arrSuccess.Insert(objResp);
    }
}

// Checks from the general to the particular: the adapter, the typed speed, the controller's
// abilities, then each PHY. Requests that change a PHY start only after all of these have passed.
int CtPhyCp::handleSetCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering CtPhyCp::handleSetCommand");
    std::string failure;
    int status = adapterreach::freshAdapter(cpControllerPtr, &adpPtr, &failure);
    if (status != 0)
        return handleOuput(status, failure);

    if (phySetLinkSpeed == speedtext::kNotValid)
        return handleOuput(-1, "Phy-Link-Speed can have only 5 values(0,1.5,3,6 and 12)");
    // Gives null for a speed that was well formed but is not in the table, such as 4.0.
    const SpeedSetting* setting = speedtext::settingFor(phySetLinkSpeed, kSpeedSettings);
    if (!setting)
        return handleOuput(-1, "Phy-Link-Speed can have only 6 values(0,1.5,3,6,12 and 22.5)");
    const std::string shown = phySetLinkSpeed + "Gb/s";

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    status = sendOxuCmd(KX_DCMD_CTRL_GET_INFO, reinterpret_cast<U8*>(&info), sizeof(info),
                        cpControllerPtr);
    if (status != 0)
        return handleOuput(status, "Failed to get controller information");
    // Only the two highest speeds depend on a capability bit. 12.0 needs SAS_12G and 22.5 needs
    // SAS_22_5G, while 6.0 passes with both bits clear.
    const bool supported = (setting->code != KX_SAS_PHY_LINK_SPEED_12G ||
                            info.deviceInterface.SAS_12G) &&
                           (setting->code != KX_SAS_PHY_LINK_SPEED_22_5G ||
                            info.deviceInterface.SAS_22_5G);
    if (!supported)
        return handleOuput(-1, "Requested Phy-Link-Speed is not supported on this controller");

    // Every PHY named is judged before the first is written: one that is
    // not there refuses the command with nothing changed.
    changeplan::Plan plan(
        "phy", [&](const std::string& name, const std::string& text, int rowStatus) {
            // std::stoul relies on the plan's names being plain decimal numbers, which both
            // branches below ensure with std::to_string.
            formSetOpStat(rowStatus, static_cast<U32>(std::stoul(name)), shown, text);
        });
    std::vector<U32> phys;
    if (pAll) {
        status = selectPhys(attrs, phys);
        if (status != 0)
            return handleOuput(status, "Failed to get Phy count");
        for (U32 phy : phys)
            plan.add(std::to_string(phy));
    } else {
        planNamedPhys(attrs, plan, phys);
    }
    // A PHY whose record says its speed control is off takes no setting.
    for (size_t i = 0; i < phys.size(); ++i)
        if (phys[i] < mrPhy_.count && mrPhy_.phy[phys[i]].options.disableSASLinkSpeedControl)
            plan.refuse(i, kSpeedControlOff);
    // Returns before any request is sent; the failure rows are already in arrErr, and process
    // publishes them.
    if (plan.endUnjudged())
        return -1;
    plan.change(
        [&](size_t i) {
            // The cast to U8 loses nothing, since a number that gets this far is below kPhySlots.
            const int sent =
                sendOxuSetCmd(KX_DCMD_SAS_CONFIG_SET_LINK_SPEED, nullptr, static_cast<U8>(phys[i]),
                              setting->code, cpControllerPtr);
            if (sent == 0)
                return changeplan::Outcome::done("Set successfully");
            // The firmware's own description is preferred, and the fixed text is used when there
            // is none for this status.
            errorStr = getfwerrordescription(sent);
            return changeplan::Outcome::failed(
                sent, errorStr.empty() ? std::string("Set link speed failed") : errorStr);
        },
        changeplan::AfterRefusal::GoOn);
    // Becomes -1 if the overall result is not zero. PHYs that were already written keep their new
    // speed, as nothing here sets them back.
    partialErr = plan.overall() != 0;
    DEBUG_LOG(3, "Exiting CtPhyCp::handleSetCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? -1 : 0;
}

// Follows the same plan as handleSetCommand but checks a different ability of the adapter, and
// sends a single request when all PHYs are meant.
int CtPhyCp::handleSetPhyStateCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs) {
    DEBUG_LOG(3, "Entering CtPhyCp::handleSetPhyStateCommand");
    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    if (!rm)
        return handleOuput(-1, "Failed to communicate with the controller");
    int status = rm->getAdapter(&adpPtr);
    if (status != 0 || !adpPtr)
        return handleOuput(status != 0 ? status : -1, "Failed to communicate with the controller");
    if (!adpPtr->isPhyStateControlSupported())
        return handleOuput(-1, "Controller does not support Phy state change");

    KeyValue* given = attrs.get(TOKEN_STATE, 0);
    const std::string state = upperCase(given ? given->getValue() : "");
    // The comparison ignores the case typed, since state is already in capitals: "on" and "On"
    // both give 1. Any other text, or no value, gives 0. The capital form is also what the rows
    // show.
    const U8 value = state == "ON" ? 1 : 0;

    // Shared by the single request for all PHYs and the requests for a list; the status is turned
    // into an outcome from which the plan makes the row.
    auto send = [&](U8 phy) {
        const int sent =
            sendOxuSetCmd(KX_DCMD_SAS_CONFIG_SET_PHY_STATE, nullptr, phy, value, cpControllerPtr);
        if (sent == 0)
            return changeplan::Outcome::done("Set successfully");
        errorStr = getfwerrordescription(sent);
        return changeplan::Outcome::failed(
            sent, errorStr.empty() ? std::string("Set link speed failed") : errorStr);
    };
    // One request covers every PHY; a list is judged whole before the first
    // PHY is written.
    changeplan::Plan plan("phy",
                          [&](const std::string& name, const std::string& text, int rowStatus) {
                              formSetStateOpStat(rowStatus, name, state, text);
                          });
    std::vector<U32> phys;
    if (pAll) {
        // The name must match the text that formSetStateOpStat tests for, or std::stol would be
        // given a word. The one entry in phys keeps item 0 paired with kEveryPhy.
        plan.add("Pall");
        phys.push_back(kEveryPhy);
    } else {
        planNamedPhys(attrs, plan, phys);
    }
    if (plan.endUnjudged())
        return -1;
    // A PHY that fails does not keep the later ones in the list from being tried, and each has its
    // own row.
    plan.change([&](size_t i) { return send(static_cast<U8>(phys[i])); },
                changeplan::AfterRefusal::GoOn);
    partialErr = plan.overall() != 0;
    DEBUG_LOG(3, "Exiting CtPhyCp::handleSetPhyStateCommand partialErr=%d", partialErr ? 1 : 0);
    return partialErr ? -1 : 0;
}
