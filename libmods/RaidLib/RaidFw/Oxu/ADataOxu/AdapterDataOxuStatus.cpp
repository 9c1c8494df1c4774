// The Status and HwCfg sections of the full controller report: the state the
// firmware flags in the controller information, and what the board carries.
#include <cstdio>
#include <cstring>

#include "cli/ThMesg/Resource.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcMfg2.h"

using adapterreport::boundedText;
using adapterreport::codeText;
using adapterreport::number;
using adapterreport::text;
using adapterreport::yesNoText;

namespace {

// Overall controller states as the configuration snapshot reports them.
const char* controllerStatusText(U8 status) {
    return codeText(status,
                    {{0, "Optimal"},
                     {1, "Needs Attention"},
                     {2, "Safe-Mode"},
                     {3, "Certificate provision Mode"},
                     {15, "Failed"}},
                    "Unknown");
}

const char* presence(unsigned bit) {
    return bit ? "Present" : "Absent";
}

// Alarm states of getalarmState; 3 is a board without alarm hardware.
const char* alarmText(U8 state) {
    return codeText(state, {{0, "Disable"}, {2, "Silent"}, {3, "Absent"}}, "On");
}

std::string sizeText(U64 kilobytes) {
    char buf[32];
    ConvertSizetoUnits(kilobytes, buf);
    return buf;
}

}  // namespace

int AdapterDataOxu::getShowStatus(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowStatus");
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    int oem = 0;
    getOem(&oem);
    // Without a manager there is no state to tell; the row says so.
    const U8 ctrlStatus = manager ? manager->cfgControllerStatus() : 0xFF;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;

    obj["Controller Status"] = text(controllerStatusText(ctrlStatus));
    obj["Memory Correctable Errors"] = number(info.memCorrectableErrorCount);
    obj["Memory Uncorrectable Errors"] = number(info.memUnCorrectableErrorCount);
    obj["ECC Bucket Count"] = number(info.eccBucketCount);
    obj["Any Offline VD Cache Preserved"] = yesNoText(info.adapterStatus.cacheIsPinned != 0);
    std::snprintf(msgbuf, sizeof(msgbuf), "%s Status", Resource::getInstance()->STR_OBJ_BBU);
    if (getBatteryInfo() == 0)
        obj[msgbuf] = number(kxBatteryInfoPtr_->fwStatus.w);
    else
        obj[msgbuf] = text("NA");
    obj["PD Firmware Download in progress"] =
        yesNoText(info.adapterStatus.supportPdFwDownload != 0);
    obj[isOEMzr ? "Support Drive Firmware Download" : "Support PD Firmware Download"] = text("Yes");
    obj["Lock Key Assigned"] = yesNoText(info.adapterStatus.lockKeyAssigned != 0);
    obj["Failed to get lock key on bootup"] = yesNoText(info.adapterStatus.lockKeyFailed != 0);
    obj["Lock key has not been backed up"] = yesNoText(info.adapterStatus.lockKeyNotBackedup != 0);
    obj["Bios was not detected during boot"] = yesNoText(info.adapterStatus.biosNotDetected != 0);
    obj["Controller must be rebooted to complete security operation"] =
        yesNoText(info.adapterStatus.lockKeyRebootRequired != 0);
    obj["A rollback operation is in progress"] =
        yesNoText(info.adapterStatus.rollbackInProgress != 0);
    obj["SSC Policy is WB"] = yesNoText(info.adapterStatus.SSCPolicyWB != 0);
    obj["Controller has booted into safe mode"] = yesNoText(info.adapterStatus.safeModeBoot != 0);
    obj["Controller shutdown required"] =
        yesNoText(info.adapterStatus2.systemShutdownRequired != 0);
    obj["Controller has booted into certificate provision mode"] =
        yesNoText(info.adapterStatus2.certificateProvision != 0);

    if (info.adapterOperations3.supportPersonalityChange != 0) {
        KX_CTRL_PERSONALITY_INFO personality;
        std::memset(&personality, 0, sizeof(personality));
        status = getPersonality(&personality);
        if (status == 0)
            obj["Current Personality"] = text(
                adapterreport::personalityText(personality.personalityBitmap, oem, "eHBA-MODE"));
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowStatus retcode = %d", status);
    return status;
}

int AdapterDataOxu::getShowHwConfig(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowHwConfig");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;

    obj["ChipRevision"] =
        text(" " + boundedText(info.pci.chipRevision, sizeof(info.pci.chipRevision)));
    std::string fru = "N/A";
    if (info.adapterOperations.bbu) {
        KX_MFC_MFG_2 mfg2;
        std::memset(&mfg2, 0, sizeof(mfg2));
        if (sendDcmd(KX_DCMD_CTRL_MFC_MFG_2_GET, mailbox(), &mfg2, 0, sizeof(mfg2)) == 0 &&
            mfg2.batteryFRU[0] != 0)
            fru = boundedText(mfg2.batteryFRU, sizeof(mfg2.batteryFRU));
    }
    obj["BatteryFRU"] = text(fru);
    obj["Front End Port Count"] = number(info.hostInterface.portCount);
    obj["Backend Port Count"] = number(info.deviceInterface.portCount);
    if (isOEMzr) {
        const bool fitted = info.hwPresent.bbu && getBatteryInfo() == 0 &&
                            !kxBatteryInfoPtr_->fwStatus.bits.packMissing;
        obj["Energy Pack"] = text(presence(fitted));
    } else {
        obj["BBU"] = text(presence(info.hwPresent.bbu));
    }

    // Stands when getalarmState answers without naming a state.
    U8 alarm = 1;
    obj["Alarm"] = text(getalarmState(&alarm) == 0 ? alarmText(alarm) : "Unknown");
    obj["Serial Debugger"] = text(presence(info.hwPresent.uart));
    std::snprintf(msgbuf, sizeof(msgbuf), "%dKB", static_cast<int>(info.nvramSize));
    obj["NVRAM Size"] = text(msgbuf);
    std::snprintf(msgbuf, sizeof(msgbuf), "%dMB", static_cast<int>(info.flashSize));
    obj["Flash Size"] = text(msgbuf);
    std::snprintf(msgbuf, sizeof(msgbuf), "%dMB", static_cast<int>(info.memorySize));
    obj["On Board Memory Size"] = text(msgbuf);

    U64 badBlocks = 0;
    U64 totalBlocks = 0;
    std::string flashText = "NA";
    // Each flash block holds 1024 KB.
    if (adpFlashErase(&badBlocks, false, &totalBlocks) == 0 && info.hwPresent.bbu)
        flashText = sizeText(totalBlocks * 1024);
    obj["Hollowmere Flash Size"] = text(flashText);
    obj["TPM"] = text(presence(info.hwPresent.TPM));
    obj["On Board Expander"] = text(presence(info.hwPresent.expander));
    obj["Temperature Sensor for ROC"] = text(presence(info.hwPresent.tempSensorROC));
    obj["Temperature Sensor for Controller"] = text(presence(info.hwPresent.tempSensorCtrl));
    obj["Upgradable CPLD"] = text(presence(info.hwPresent.upgradableCPLD));
    obj["Upgradable PSOC"] = text(presence(info.hwPresent.upgradablePSOC));

    U64 sscBlocks = 0;
    getCurrentConfigSSCSize(&sscBlocks);
    // The configuration counts 512-byte blocks; the text is in KB.
    if (sscBlocks == 0)
        obj["Current Size of Ambertide (GB)"] = number(info.currentSSCsize);
    else
        obj["Current Size of Ambertide (GB)"] = text(sizeText(sscBlocks / 2));
    obj["Current Size of FW Cache (MB)"] = number(info.cacheMemorySize);
    if (info.hwPresent.tempSensorROC)
        obj["ROC temperature(Degree Celsius)"] = number(info.temperatureROC);
    if (info.hwPresent.tempSensorCtrl)
        obj["Ctrl temperature(Degree Celsius)"] = number(info.temperatureCtrl);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowHwConfig");
    return 0;
}
