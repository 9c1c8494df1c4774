// The phy operations of an HBA: enabling and disabling phys through SAS IO
// unit page 1, link and hard resets and clearing a phy's error log (one
// library command per phy), and comparing the negotiated link rates.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/port/ITCtPhyCp.h"
#include "cli/CpMgmt/CmdPro/port/ITCtPhyCpPages.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

using namespace itphy;

namespace {

// SAS IO unit page 1: the header request's page bytes, the page's version,
// and where its phy entries sit.
constexpr U32 kUnit1HeaderPageBytes = 32;
constexpr U8 kUnit1Version = 9;
constexpr U32 kUnit1NumPhysAt = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, NumPhys);
constexpr U32 kUnit1EntriesAt = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData);
constexpr U32 kUnit1PhyFlagsAt = kUnit1EntriesAt + offsetof(MPI2_SAS_IO_UNIT1_PHY_DATA, PhyFlags);
static_assert(kUnit1PhyFlagsAt == 22);

// The operations of the phy reset command.
constexpr U8 kLinkReset = 1, kHardReset = 2, kClearErrorLog = 3;

void writeMessage(char* message, const std::string& text) {
    if (message)
        std::snprintf(message, kMessageBytes, "%s", text.c_str());
}

std::string upperCased(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The expected text of a compare value (0-3), or null.
const char* expectedRate(long long value) {
    switch (value) {
        case 0:
            return "Link Down";
        case 1:
            return "3.0 Gbps";
        case 2:
            return "6.0 Gbps";
        case 3:
            return "12.0 Gbps";
        default:
            return nullptr;
    }
}

}  // namespace

int ITCtPhyCp::sendPageRequest(CpController* cpControllerPtr, void* record, U32 bytes) {
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpControllerPtr, ctrlType, ctrlId);
    return sendItFirmwareCommand(ctrlType, ctrlId, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH,
                                 QJ_DIR_BOTH, record, bytes, 1);
}

// --- Set state ---

// SAS IO unit page 1 as read, ready to be changed and written back whole.
struct ITCtPhyCp::Unit1 {
    Record request{0};
    std::vector<U8> page;
    U32 words = 0;
    U32 held = 0;  // the phy entries the page as read holds, whatever its count says
};

int ITCtPhyCp::setState(CpController* cpControllerPtr, const Selection& sel, char* message) {
    const std::string typed = command_->text(TOKEN_STATE);
    const std::string operation = upperCased(typed);
    const bool stateOn = operation == "ON";
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Request to set phy state:%d", stateOn ? 1 : 0);

    if (sel.all) {
        DEBUG_LOG(INFO, "ITCtPhyCp::process - Request to set all phys");
        const std::string path = "/c" + std::to_string(displayId_) + "/pall";
        const int status = SetPhyState(cpControllerPtr, stateOn,
                                       static_cast<U8>(sel.phyCount), true, 0, message);
        if (status != 0)
            buildPhyInvalidStatus(path, "Failed", status);
        else
            buildPhyInvalidStatus(path, "Success", 0);
        // The one row is the response, not a detailed status.
        objObj["Phy Info"] = arrStat;
        arrStat.Clear();
        return handleOuput(status, "Set Phy state");
    }

    // Every named phy lives in the one page: it is read once, each phy is
    // judged against it, and it is written once, so a phy that cannot be
    // changed leaves every phy as it was.
    std::vector<unsigned int> phys;
    changeplan::Plan plan("phy", [&](const std::string& name, const std::string& text, int status) {
        const unsigned int n = static_cast<unsigned int>(std::stoul(name));
        formPhyLinkStateSetOpstat(status, n, operation, text);
        if (status == 0)
            arrSuccess.Insert(objResp);
        else
            arrErr.Insert(objErr);
    });
    for (int i = 0; i < sel.named; ++i) {
        const long long phy = namedPhy(i);
        DEBUG_LOG(INFO, "ITCtPhyCp::process - Request to set phy:%lld", phy);
        const unsigned int n = static_cast<unsigned int>(phy);
        const size_t item = plan.add(std::to_string(n));
        phys.push_back(n);
        if (phy < 0 || phy >= static_cast<long long>(sel.phyCount))
            plan.refuse(item, invalidPhyText(phy));
    }
    Unit1 unit;
    if (plan.readForAll(readUnit1(cpControllerPtr, unit), "SAS IO unit page 1")) {
        for (size_t i = 0; i < phys.size(); ++i)
            if (phys[i] >= unit.held) {
                DEBUG_LOG(CRITICAL, "ITCtPhyCp::setState phy %u has no entry (page holds %u)",
                          phys[i], unit.held);
                plan.refuse(i, "Unable to complete Phy operation");
            }
    }
    if (!plan.endUnjudged()) {
        for (unsigned int n : phys)
            changeUnit1Phy(unit, n, stateOn);
        plan.changeTogether([&] {
            const int status = writeUnit1(cpControllerPtr, unit);
            DEBUG_LOG(INFO, "ITCtPhyCp::process - SetPhyState retCode:%d", status);
            return status == 0 ? changeplan::Outcome::done("Success")
                               : changeplan::Outcome::failed(status,
                                                             "Unable to complete Phy operation");
        });
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty())
        objObj["Phy Info"] = arrSuccess;
    return handleOuput(plan.overall(), "Set Phy state");
}

int ITCtPhyCp::readUnit1(CpController* cpControllerPtr, Unit1& unit) {
    Record header(KX_SAS_CONFIG_PAGE_HEAD + kUnit1HeaderPageBytes);
    if (!header.made())
        return -1;
    header.name(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, kUnit1Version,
                KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1, 0);
    int status = sendPageRequest(cpControllerPtr, header.data(), header.size());
    if (status != 0)
        return status;

    unit.words = header.head().extPageLength;
    const U32 pageBytes = KX_MPI2_PAGE_WORD * unit.words;
    unit.request = Record(KX_SAS_CONFIG_PAGE_HEAD + pageBytes);
    if (!unit.request.made())
        return -1;
    unit.request.name(KX_MPI2_CONFIG_ACTION_READ_CURRENT, kUnit1Version,
                      KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1, 0);
    unit.request.head().pageLength = static_cast<U8>(unit.words & 0xFF);
    unit.request.head().extPageLength = static_cast<U16>(unit.words);
    status = sendPageRequest(cpControllerPtr, unit.request.data(), unit.request.size());
    if (status != 0)
        return status;
    unit.page.assign(unit.request.page(), unit.request.page() + pageBytes);
    // The page goes back whole: one whose count disagrees with the phys it
    // holds would write phys that were never read.
    if (!ioUnitPage1Whole(unit.page.data(), unit.page.size())) {
        DEBUG_LOG(CRITICAL, "ITCtPhyCp::readUnit1 page is not whole (%u bytes)", pageBytes);
        return -1;
    }
    unit.held = entriesIn(pageBytes, pageBytes > kUnit1NumPhysAt ? unit.page[kUnit1NumPhysAt] : 0,
                          kUnit1EntriesAt, sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA));
    return 0;
}

void ITCtPhyCp::changeUnit1Phy(Unit1& unit, U32 phy, bool stateOn) {
    U8& flags = unit.page[kUnit1PhyFlagsAt + sizeof(MPI2_SAS_IO_UNIT1_PHY_DATA) * phy];
    flags = stateOn ? static_cast<U8>(flags & ~kPhyFlagDisabled)
                    : static_cast<U8>(flags | kPhyFlagDisabled);
}

int ITCtPhyCp::writeUnit1(CpController* cpControllerPtr, Unit1& unit) {
    unit.request.head().action = KX_MPI2_CONFIG_ACTION_WRITE_CURRENT;
    unit.request.head().pageLength = static_cast<U8>(unit.words & 0xFF);
    std::memcpy(unit.request.page(), unit.page.data(), unit.page.size());
    return sendPageRequest(cpControllerPtr, unit.request.data(), unit.request.size());
}

int ITCtPhyCp::SetPhyState(CpController* cpControllerPtr, bool stateOn, U8 phyCount, bool allPhys,
                           U8 phyNum, char* message) {
    DEBUG_LOG(INFO, "Entering ITCtPhyCp::SetPhyState");
    Unit1 unit;
    int status = readUnit1(cpControllerPtr, unit);
    if (status != 0) {
        writeMessage(message, "Unable to retrieve Phy Information");
        return status;
    }
    if (allPhys) {
        for (U32 phy = 0; phy < phyCount && phy < unit.held; ++phy)
            changeUnit1Phy(unit, phy, stateOn);
    } else if (phyNum < unit.held) {
        changeUnit1Phy(unit, phyNum, stateOn);
    } else {
        // A phy the page holds no entry for cannot be changed: nothing is
        // written.
        DEBUG_LOG(CRITICAL, "ITCtPhyCp::SetPhyState phy %d has no entry (page holds %u)", phyNum,
                  unit.held);
        writeMessage(message, "Unable to complete Phy operation");
        return -1;
    }
    status = writeUnit1(cpControllerPtr, unit);
    if (status != 0) {
        writeMessage(message, "Unable to complete Phy operation");
        return status;
    }
    DEBUG_LOG(INFO, "Exiting ITCtPhyCp::SetPhyState");
    return 0;
}

// --- Reset ---

int ITCtPhyCp::resetPhys(CpController* cpControllerPtr, const Selection& sel, char* message) {
    const bool hard = command_->has(TOKEN_HARD);
    const bool errorLog = !hard && command_->has(TOKEN_ERRORLOG);
    const std::string operation = hard ? "hard reset" : errorLog ? "reset errorlog" : "reset";
    // Every PHY named is judged before the first is reset: one that is not
    // there refuses the command with nothing done.
    changeplan::Plan plan(
        "phy", [&](const std::string& name, const std::string& text, int rowStatus) {
            writeMessage(message, text);
            formPhyLinkStateSetOpstat(rowStatus, static_cast<unsigned int>(std::stoll(name)),
                                      operation, message);
            if (rowStatus == 0)
                arrSuccess.Insert(objResp);
            else
                arrErr.Insert(objErr);
        });
    const unsigned int rows = sel.all ? sel.phyCount : static_cast<unsigned int>(sel.named);
    std::vector<long long> phys;
    for (unsigned int i = 0; i < rows; ++i) {
        const long long phy = sel.all ? static_cast<long long>(i) : namedPhy(static_cast<int>(i));
        phys.push_back(phy);
        const size_t item = plan.add(std::to_string(phy));
        if (phy < 0 || phy >= static_cast<long long>(sel.phyCount))
            plan.refuse(item, invalidPhyText(phy));
    }
    int status = 0;
    if (plan.endUnjudged()) {
        status = -1;
    } else {
        plan.change(
            [&](size_t i) {
                const unsigned int n = static_cast<unsigned int>(phys[i]);
                message[0] = '\0';
                const int result =
                    errorLog ? resetPhyEventCounters(cpControllerPtr, static_cast<U8>(n), message)
                             : PhyLinkReset(cpControllerPtr, hard, static_cast<unsigned short>(n),
                                            message);
                if (result == 0)
                    return changeplan::Outcome::done();
                return changeplan::Outcome::failed(result, message);
            },
            changeplan::AfterRefusal::GoOn);
        status = plan.overall() != 0 ? -1 : 0;
    }
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty())
        objObj["Phy Info"] = arrSuccess;
    return handleOuput(status, "Reset Phy");
}

namespace {

int sendPhyReset(CpController* cpControllerPtr, U8 operation, U8 phy) {
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpControllerPtr, ctrlType, ctrlId);
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_PHY_LINK_RESET, ctrlId, nullptr, 0);
    param.cmdParam_1b[0] = operation;
    param.cmdParam_1b[1] = phy;
    return sendItLibCommand(ctrlType, param);
}

}  // namespace

int ITCtPhyCp::PhyLinkReset(CpController* cpControllerPtr, bool hard, unsigned short phyNum,
                            char* message) {
    DEBUG_LOG(INFO, "Entering ITCtPhyCp::PhyLinkReset");
    const int status = sendPhyReset(cpControllerPtr, hard ? kHardReset : kLinkReset,
                                    static_cast<U8>(phyNum & 0xFF));
    if (status != 0)
        writeMessage(message, "Reset Phy failed");
    DEBUG_LOG(INFO, "Exiting ITCtPhyCp::PhyLinkReset");
    return status;
}

int ITCtPhyCp::resetPhyEventCounters(CpController* cpControllerPtr, U8 phyNum, char* message) {
    DEBUG_LOG(INFO, "Entering ITCtPhyCp::resetPhyEventCounters");
    const int status = sendPhyReset(cpControllerPtr, kClearErrorLog, phyNum);
    if (status != 0)
        writeMessage(message, "Reset Phy events failed");
    DEBUG_LOG(INFO, "Exiting ITCtPhyCp::resetPhyEventCounters rval=%d", status);
    return status;
}

// --- Compare ---

int ITCtPhyCp::compareLinkSpeed(const Selection& sel, bool& ended) {
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Compare linkspeed test");
    if (sel.all) {
        DEBUG_LOG(CRITICAL, "ITCtPhyCp::process - Comparing phy all is not supported");
        ended = true;
        return handleOuput(-1, "Unsupported Command.");
    }
    // The value as typed: a number outside 0-3 names no rate.
    const long long typed = command_->number(TOKEN_PHY_LINK_SPEED);
    DEBUG_LOG(INFO, "ITCtPhyCp::process - Linkstate:%lld", typed);
    const char* expected = expectedRate(typed);
    if (!expected) {
        DEBUG_LOG(CRITICAL,
                  "ITCtPhyCp::process - Incorrect link state provided. Link test failed.");
        ended = true;
        return handleOuput(-1, "Test Link State Failed.");
    }
    DEBUG_LOG(INFO, "ITCtPhyCp::process - actualLinkRate:%s", expected);
    DEBUG_LOG(INFO, "ITCtPhyCp::process - UserPhyCount:%d", sel.named);
    int status = 0;
    for (int i = 0; i < sel.named; ++i) {
        const long long phy = namedPhy(i);
        const std::string path = phyPath(phy);
        // A phy SAS IO unit page 0 holds no entry for has no rate to compare.
        if (phy < 0 || phy >= static_cast<long long>(sel.phyCount) ||
            static_cast<unsigned long long>(phy) >= sel.unitEntries) {
            buildPhyInvalidStatus(path, "Invalid phy", -1);
            status = -1;
            continue;
        }
        const unsigned int n = static_cast<unsigned int>(phy);
        DEBUG_LOG(INFO, "ITCtPhyCp::process - phyNum:%d", n);
        const U8 logical = static_cast<U8>(sel.unit->PhyData[n].NegotiatedLinkRate >> 4);
        DEBUG_LOG(INFO, "ITCtPhyCp::process - sasLogicalLinkSpeed:%d", logical);
        const std::string actual = GetSASPhyLinkSpeed(logical);
        DEBUG_LOG(INFO, "ITCtPhyCp::process - sasPhyLinkSpeed:%s", actual.c_str());
        const bool passed = actual == expected;
        DEBUG_LOG(INFO, "ITCtPhyCp::process - SAS Test - phyLinkTest:%d", passed ? 1 : 0);
        buildPhyInvalidStatus(path, "Success", 0);
        formShowInfoOpStatTest(0, n, passed);
        arrSuccess.Insert(objResp);
    }
    return status;
}

// --- Row builders ---

void ITCtPhyCp::formPhyLinkStateSetOpstat(int status, unsigned int phyNum,
                                          const std::string& operation,
                                          const std::string& message) {
    if (status == 0) {
        objResp.Clear();
        objResp["PhyNo"] = json::Number(static_cast<long>(phyNum));
        if (!operation.empty())
            objResp["Operation"] = json::String(operation);
        objResp["Description"] = json::String("Success");
        return;
    }
    objErr["PhyNo"] = json::Number(static_cast<long>(phyNum));
    objErr["Operation"] = json::String(operation);
    objErr["Status"] = json::String("Failed");
    objErr["ErrMsg"] = json::String(message);
    objErr["ErrCd"] = json::Number(static_cast<long>(status));
}

void ITCtPhyCp::formShowInfoOpStatTest(int, unsigned int phyNum, bool passed) {
    objResp.Clear();
    objResp["PhyNo"] = json::Number(static_cast<long>(phyNum));
    objResp["Link_Test"] = json::String(passed ? "Passed" : "Failed");
}
