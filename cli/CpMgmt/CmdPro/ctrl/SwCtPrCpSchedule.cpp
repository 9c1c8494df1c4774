// The property reports that take several reads: whether write-back caching
// is possible now, the boot drive, the BIOS settings and the patrol-read and
// consistency-check schedules.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

extern "C" {
extern const int tovraneCtrlPropReports3;
const int tovraneCtrlPropReports3 = 1;
}

const char* const SwCtPrCp::ccSchedModeStrsw[4] = {"Disabled", "Sequential", "Concurrent",
                                                    "Invalid"};
const char* const SwCtPrCp::ccSchedStateStrSw[5] = {"Stopped", "Ready", "Active", "Aborted",
                                                     "Unknown"};

int SwCtPrCp::sendCmd(U32 opCode, U8* buffer, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwCtPrCp::sendCmd requecting DCMD=0X%08X", opCode);
    // The caller's buffer holds the opcode's record at its default length.
    const DcmdOpcodeAttr* row = dcmdPublicTable().find(opCode);
    DcmdOxuDpParams request(opCode, 0, 0, 0, buffer, 0, 0, 0, row ? row->length : 0);
    return cpControllerPtr->getController()->execute(&request);
}

int SwCtPrCp::CheckCachePolicyImmediateWB(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwCtPrCp::CheckCachePolicyImmediateWB");
    std::string reason;
    int result = 0;
    RaidManager* rm = RaidManager::getInstance(cpControllerPtr->getController());
    if (!rm) {
        handleOuput(-1, "Memory Allocation Failed.");
        return -1;
    }
    Adapter* adp = nullptr;
    if (rm->getAdapter(&adp) != 0 || !adp) {
        handleOuput(-1, "Failed to communicate with the Controller.");
        return -1;
    }
    const U8 ctrl = getctrlId();
    json::Object row;

    KX_BBU_STATUS bbu;
    std::memset(&bbu, 0, sizeof bbu);
    const int status = sendCmd(KX_DCMD_BBU_GET_STATUS, reinterpret_cast<U8*>(&bbu), cpControllerPtr);
    if (status != 0) {
        reason = getfwerrordescription(status);
        if (reason.empty())
            reason = "failed to get battery status";
        formOpStat(ctrl, status, "WBSUPPORT", reason, row);
        arrStat.Insert(row);
        // The pack's status is the reason; the command reports it whole.
        return status;
    }

    auto holds = [&](const char* text, const char* log) {
        DEBUG_LOG(4, "SwCtPrCp::CheckCachePolicyImmediateWB - %s", log);
        reason = text;
        result = -1;
    };
    if (bbu.batteryType == 0) {
        holds("No battery present.", "No battery present");
    } else {
        const auto& fw = bbu.fwStatus.bits;
        if (fw.replacePack)
            holds("Battery needs replacement.", "Battery needs replacement");
        if (fw.remainingCapacityLow)
            holds("Battery capacity is below the threshold value.",
                  "Battery capacity is below the threshold value");
        if (bbu.batteryType != 2 &&
            (fw.learnCycleActive || (fw.learnCycleRequested && !fw.periodicLearnRequired) ||
             fw.dischargeActive || fw.voltageLow))
            holds("Learn cycle is active currently.", "Learn cycle is active currently.");
    }

    if (result == 0) {
        VdList* vds = nullptr;
        rm->getVdList(&vds);
        for (U16 i = 0; vds && i < vds->getCount(); ++i) {
            VD_PROGRESS progress;
            std::memset(&progress, 0, sizeof progress);
            VirtualDisk* vd = vds->get(i);
            if (!vd || vd->getProgress(&progress) != 0 || !progress.active.recon)
                continue;
            DEBUG_LOG(4, "SwCtPrCp::CheckCachePolicyImmediateWB - Reconstruction is in progress");
            std::snprintf(msgbuf, sizeof msgbuf, "%s is in progress.",
                          Resource::getInstance()->STR_RECON_OBJ);
            reason = msgbuf;
            result = -1;
        }
    }
    formOpStat(ctrl, result, "WBSUPPORT", reason, row);
    arrStat.Insert(row);
    return result;
}

namespace {

using namespace ctrlprops;

int wbSupport(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "WBSUPPORT";
    const int status = cp.CheckCachePolicyImmediateWB(run.cpController);
    if (SwCtPrCpReportAccess::outputDone(cp)) {
        // The check could not run and has ended the command itself.
        run.ended = true;
        run.endResult = status;
        return status;
    }
    if (status != 0) {
        std::snprintf(run.desc, sizeof run.desc, "%s", "Write Back is not possible now");
        run.partialErr = true;
        return status;
    }
    addRow(cp, run, run.propName, "Write Back is possible now");
    return 0;
}

int bootDrive(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "BootDrive";
    Resource* words = Resource::getInstance();
    VirtualDisk* vd = nullptr;
    int status = adapter(run).getBootVd(&vd);
    PhysicalDevice* pd = nullptr;
    if (status == 0)
        status = adapter(run).getBootPd(&pd);

    PdList members(32);
    if (vd && vd->isVolumeEPD()) {
        auto* id = dynamic_cast<VdId*>(vd->getId());
        if (id && run.rm)
            run.rm->getPdListInLd(&members, static_cast<U8>(id->getTargetId()));
        pd = members.getCount() > 0 ? members.get(0) : nullptr;
        vd = nullptr;
    }
    char value[100];
    if (vd) {
        auto* id = dynamic_cast<VdId*>(vd->getId());
        if (!id) {
            addError(cp, run, -1, run.propName, cliMessage(118));
            return -1;
        }
        std::snprintf(value, sizeof value, "%s:%d", words->STR_VD_OBJ, id->getTargetId());
        addRow(cp, run, run.propName, value);
        return 0;
    }
    if (pd) {
        U16 encl = 0;
        U8 slot = 0;
        pd->getEnclDeviceId(&encl);
        const int slotStatus = pd->getSlotNumber(&slot);
        if (slotStatus != 0) {
            addError(cp, run, slotStatus, run.propName,
                     isOEMzr ? "PD get failed" : "Drive get failed");
            return slotStatus;
        }
        if (encl == 0xFFFF)
            std::snprintf(value, sizeof value, "%s:%d", words->STR_PD_OBJ, slot);
        else
            std::snprintf(value, sizeof value, "%s:%d_%d", words->STR_PD_OBJ, encl, slot);
        addRow(cp, run, run.propName, value);
        return 0;
    }
    // A BIOS record that cannot be read names no boot drive, and says so as a
    // failure rather than as an answer.
    if (status != 0)
        addError(cp, run, status, run.propName, "No Boot Drive");
    else
        addRow(cp, run, run.propName, "No Boot Drive");
    return status;
}

const char* const kBootModeWords[] = {"Stop on errors", "Pause on errors", "Ignore errors",
                                      "Safe mode on errors"};

int readDeviceExposure(Adapter& a, long long& value) {
    return readAs(a, &Adapter::getbiosDeviceExposure, value);
}

int bios(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    static const SimpleProperty kRows[] = {
        {TOKEN_BIOS, "Basic Input/Output System (BIOS)", CTRLPROP_READ(getbiosStatus), onIf1(), "Bios failed", Failure::Fixed, nullptr, nullptr},
        {TOKEN_BIOS, "Auto Boot Select(ABS)", CTRLPROP_READ(getbiosABS), onIf1(), "getbiosABS failed", Failure::Fixed, nullptr, nullptr},
        {TOKEN_BIOS, "BIOS Boot Mode", CTRLPROP_READ(getBIOSBootMode), words(kBootModeWords, "Stop on errors"), "getBIOSBootMode failed", Failure::Fixed, nullptr, nullptr},
    };
    int status = 0;
    for (const SimpleProperty& row : kRows)
        status = runSimple(cp, run, row, row.name);

    run.propName = "Device Exposure";
    long long exposure = 0;
    status = readDeviceExposure(adapter(run), exposure);
    if (status != 0) {
        addError(cp, run, status, run.propName, "get bios Device Exposure failed");
        return status;
    }
    addRow(cp, run, run.propName, exposure <= 1 ? "Expose All" : format("%d", exposure));
    return 0;
}

// The next start of a schedule as the reports show it: 06/15/2024, 03:00:00.
std::string startTime(const tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d, %02d:00:00", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour);
    return text;
}

std::string hoursText(U32 seconds) {
    return format("%d hours", static_cast<long long>(seconds / 3600));
}

// Whether a drive's patrol read is held: online, and patrol both running and paused.
bool patrolPaused(PhysicalDevice* pd) {
    U16 state = 0xFF;
    pd->getFwState(&state);
    if (state != 24)
        return false;
    PD_PROGRESS progress;
    std::memset(&progress, 0, sizeof progress);
    pd->getProgress(&progress);
    return progress.active.patrol && progress.pause.patrol;
}

void patrolState(SwCtPrCp& cp, SwCtPrCpRun& run) {
    run.propName = "PR Current State";
    U8 state = 3;
    if (adapter(run).getPrState(&state) != 0)
        state = 3;
    PdList* pds = nullptr;
    int status = run.rm ? run.rm->getPdList(&pds) : -1;
    const bool listFailed = status != 0;
    std::string value;
    if (status == 0 && state > 2 && state != 255) {
        for (U16 i = 0; pds && i < pds->getCount() && value.empty(); ++i) {
            if (pds->get(i) && patrolPaused(pds->get(i)))
                value = "Paused";
        }
    }
    if (value.empty()) {
        switch (state) {
            case 0:
                value = "Stopped";
                break;
            case 1:
                value = "Ready";
                // A console line would break the one JSON document of J.
                if (json::WriterFactory::getWriterType() == json::LegacyWriter)
                    PRINT_MESSAGE(MSGID_CP_ADP_PR_INFOSTATE, "Ready");
                break;
            case 2:
                value = format("Active %d", adapter(run).getPrNumPdComplete());
                break;
            case 3:
            case 4:
                value = "Paused";
                break;
            case 255:
                value = "Aborted";
                break;
            default:
                value = "Unknown";
                status = -1;
                break;
        }
    }
    // A drive list that cannot be read is a failure of the report; a state
    // the firmware should not give is shown as it is.
    if (listFailed)
        addError(cp, run, status, run.propName, value);
    else
        addRowWithStatus(cp, run, status, run.propName, value);
}

int patrolRead(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    cp.printlegends = true;
    Adapter& a = adapter(run);

    run.propName = "PR Mode";
    const U8 mode = a.getPrMode();
    static const char* const kModes[] = {"Auto", "Manual", "Disable"};
    if (mode > 2)
        addError(cp, run, 0, run.propName, "getPrMode failed");
    else
        addRow(cp, run, run.propName, kModes[mode]);

    run.propName = "PR Execution Delay";
    const U32 delay = a.getPrExecDelay();
    addRow(cp, run, run.propName,
           delay == 0 ? "unknown" : delay == 0xFFFFFFFF ? "Continuous" : hoursText(delay));

    run.propName = "PR iterations completed";
    addRow(cp, run, run.propName, format("%d", a.getPrNumIteration()));

    run.propName = "PR Next Start time";
    tm start{};
    int status = a.getPatrolReadSchedStartTime(&start);
    if (status != 0)
        addError(cp, run, status, run.propName, "getPatrolReadSchedStartTime failed");
    else
        addRow(cp, run, run.propName, startTime(start));

    run.propName = "PR on SSD";
    U8 options = 0;
    U8 ssdEnabled = 0;
    if ((status = a.getSSDPrStatus(&options)) != 0)
        addError(cp, run, status, run.propName, "getSSDPrStatus failed");
    else if ((status = a.getSSDPatrolReadState(&ssdEnabled)) != 0)
        addError(cp, run, status, run.propName, "getSSDPatrolReadState failed");
    else
        addRow(cp, run, run.propName,
               !ssdEnabled        ? "Disabled"
               : (options & 0x01) ? "Enabled"
                                  : "OnlyMixed");

    patrolState(cp, run);

    run.propName = "PR Excluded VDs";
    ArrayList<U16> excluded(4);
    status = a.getPRSchedExcludedLdList(&excluded);
    if (status != 0)
        addError(cp, run, status, run.propName, "getPRproperties failed");
    else
        addRow(cp, run, run.propName, idList(excluded));

    run.propName = "PR MaxConcurrentPd";
    U8 maxPd = 0;
    const int maxPdRead = a.getMaxConcurrentPD(&maxPd);
    if (maxPdRead != 0) {
        addError(cp, run, maxPdRead, run.propName, "getMaxConcurrentPD failed");
        return maxPdRead;
    }
    addRow(cp, run, run.propName, format("%d", maxPd));
    return status;
}

const char* tableEntry(const char* const* table, std::size_t count, U32 index) {
    // Values past the table are the controller's; its last entry names them.
    return table[index < count ? index : count - 1];
}

int consistencyCheck(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    cp.printlegends = true;
    Adapter& a = adapter(run);
    U8 mode = 255;
    U32 delay = 0xFFFFFFFF;
    int last = 0;
    auto row = [&](const char* name, int status, const char* failure, const std::string& value) {
        run.propName = name;
        last = status;
        if (status != 0)
            addError(cp, run, status, name, failure);
        else
            addRow(cp, run, name, value);
    };

    int status = a.getCcSchedMode(&mode);
    row("CC Operation Mode", status, "getCcSchedMode failed",
        tableEntry(SwCtPrCp::ccSchedModeStrsw, 4, mode));

    status = a.getCcSchedExecDelay(&delay);
    row("CC Execution Delay", status, "getCcSchedExecDelay failed",
        delay == 0xFFFFFFFF ? std::string("Continuous") : hoursText(delay));

    tm start{};
    status = a.getCcSchedStartTime(&start);
    if (status != 0 || mode != 0)
        row("CC Next Starttime", status, "getCcSchedStartTime failed", startTime(start));

    U8 state = 0;
    status = a.getCcSchedState(&state);
    row("CC Current State", status, "getCcSchedState failed",
        tableEntry(SwCtPrCp::ccSchedStateStrSw, 5, state));

    U32 iterations = 0;
    status = a.getCcSchedNumIteration(&iterations);
    row("CC Number of iterations", status, "getCcSchedNumIteration failed",
        format("%d", iterations));

    U8 done = 0;
    status = a.getCcSchedNumLdDone(&done);
    const std::string doneName = cliMessage(119);
    row(doneName.c_str(), status, "getCcSchedNumLdDone failed", format("%d", done));

    ArrayList<U16> excluded(4);
    status = a.getCcSchedExcludedLdList(&excluded);
    row("CC Excluded VDs", status, "getCcSchedExcludedLdList failed", idList(excluded));
    return last;
}

SwCtPrCpPropertyRegistration kWbSupport{TOKEN_WBSUPPORT, wbSupport};
SwCtPrCpPropertyRegistration kBootDrive{TOKEN_BOOTDRIVE, bootDrive};
SwCtPrCpPropertyRegistration kBios{TOKEN_BIOS, bios};
SwCtPrCpPropertyRegistration kPatrolRead{TOKEN_PATROLREAD, patrolRead};
SwCtPrCpPropertyRegistration kConsistencyCheck{TOKEN_CC, consistencyCheck};

}  // namespace
