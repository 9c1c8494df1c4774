// The Policies and Boot sections of the controller report: the timing, rate
// and switch settings in force, and what the board does while the host boots.
#include <cstdio>
#include <string>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

using adapterreport::codeText;
using adapterreport::number;
using adapterreport::onOffText;
using adapterreport::text;
using adapterreport::yesNoText;

namespace {

// The rates a controller lets the user change ship at this value.
constexpr const char* kFactoryRate = "30%";

std::string formatted(const char* format, unsigned value) {
    char buf[100];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

}  // namespace

void AdapterDataOxu::formatPolicyObject(const char* policy, const char* curr, const char* def,
                                        json::Object& objStat) {
    objStat["Policy"] = text(policy);
    objStat["Current"] = text(curr);
    objStat["Default"] = text(def);
}

int AdapterDataOxu::getShowPolicies(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowPolicies");
    const int status = loadInOrder({&AdapterDataOxu::getCtlrInfo, &AdapterDataOxu::getKxCtlrProp});
    if (status != 0)
        return status;
    const KX_CTRL_INFO& info = *kxCtrlInfoPtr_;
    const KX_CTRL_PROP& prop = *kxCtrlPropPtr_;
    const auto& rates = info.adapterOperations;
    const auto& ops6 = info.adapterOperationExt.adapterOperations6;

    json::Array table;
    json::Object row;
    const auto append = [&](const char* policy, const std::string& current, const char* def) {
        formatPolicyObject(policy, current.c_str(), def, row);
        table.Insert(row);
    };
    append("Predictive Fail Poll Interval", formatted("%u sec", prop.predFailPollInterval), "");
    append("Interrupt Throttle Active Count", formatted("%u", prop.intThrottleCount), "");
    append("Interrupt Throttle Completion", formatted("%u us", prop.intThrottleTimeUs), "");
    if (rates.rbldRate)
        append("Rebuild Rate", formatted("%u %%", prop.rebuildRate), kFactoryRate);
    if (rates.patrolRate)
        append("PR Rate", formatted("%u %%", prop.patrolReadRate), kFactoryRate);
    if (rates.bgiRate)
        append("BGI Rate", formatted("%u %%", prop.bgiRate), kFactoryRate);
    if (rates.ccRate)
        append("Check Consistency Rate", formatted("%u %%", prop.ccRate), kFactoryRate);
    if (rates.reconRate) {
        const std::string name = std::string(adapterreport::objectWords().STR_RECON_OBJ) + " Rate";
        append(name.c_str(), formatted("%u %%", prop.reconRate), kFactoryRate);
    }
    append("Cache Flush Interval", formatted("%us", prop.cacheFlushInterval), "");
    if (ops6.supportPredFailDATimer)
        append("SmartPoll Interval for DirectAttached",
               formatted("%u sec", info.prop.predFailDAInterval), "");
    // The thermal interval lives only in the extended record; a controller
    // that announces it but did not give the record has no value to show.
    if (ops6.supportNvmeThermalPoll && kxCtrlPropExtPtr_)
        append("NVMe thermal poll Interval",
               formatted("%u sec", kxCtrlPropExtPtr_->ctrlProp2.nvmeThermalPollInterval), "");
    objResp["Policies Table"] = table;

    objResp["Flush Time(Default)"] = text("4s");
    objResp["Drive Coercion Mode"] =
        text(codeText(prop.coercionMode, {{1, "128MB"}, {2, "1GB"}}, "none"));
    objResp["Auto Rebuild"] = onOffText(prop.disableAutoRebuild == 0);
    objResp["Battery Warning"] = onOffText(prop.disableBatteryWarning == 0);
    objResp["ECC Bucket Size"] = number(prop.eccBucketSize);
    objResp["ECC Bucket Leak Rate (hrs)"] = number(prop.eccBucketLeakRate / 60);
    objResp[std::string("Restore ") + adapterreport::objectWords().STR_OBJ_SPARE +
            " on Insertion"] = onOffText(prop.restoreHotSpareOnInsertion != 0);
    objResp["Expose Enclosure Devices"] = onOffText(prop.exposeEnclosureDevices != 0);
    objResp[isOEMzr ? "Maintain Drive Fail History" : "Maintain PD Fail History"] =
        onOffText(prop.maintainPdFailHistory != 0);
    objResp["Reorder Host Requests"] = onOffText(prop.disallowHostRequestReordering == 0);
    objResp["Auto detect BackPlane"] = text(codeText(prop.disableAutoDetectBackplane,
                                                     {{1, "disable auto detect SGPIO"},
                                                      {2, "disable i2c SEP auto detect"},
                                                      {3, "disable both auto detect"}},
                                                     "SGPIO/i2c SEP"));
    objResp["Security Key Assigned"] = onOffText(info.adapterStatus.lockKeyAssigned != 0);
    objResp["Disable Online Controller Reset"] =
        onOffText(prop.OnOffProperties.disableOnlineCtrlReset != 0);
    objResp["Use drive activity for locate"] =
        onOffText(prop.OnOffProperties.useDiskActivityForLocate != 0);
    if (ops6.supportInactivityPrint && kxCtrlPropExtPtr_)
        objResp["Inactivity Print"] =
            onOffText(kxCtrlPropExtPtr_->ctrlProp2.OnOffProperties.enableInactivityPrint != 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowPolicies retcode = %d", 0);
    return 0;
}

int AdapterDataOxu::getShowBoot(json::Object& objResp) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowBoot");
    int status = loadInOrder({&AdapterDataOxu::getMFCdata, &AdapterDataOxu::getCtlrInfo});
    if (status != 0)
        return status;
    const KX_MFC_DEFAULTS& mfc = *kxMFCDefPtr_;
    objResp["BIOS Enumerate VDs"] = number(mfc.biosEnumerateLds);

    status = getBIOSData();
    if (status != 0)
        return status;
    const KX_BIOS_DATA& bios = *kxBiosDataPtr_;
    objResp["Stop BIOS on Error"] = onOffText(bios.continueOnError == 0);
    objResp["Delay during POST"] = number(mfc.delayPOST);
    objResp["Spin Down Mode"] = text(codeText(
        mfc.spindownMode, {{1, "Internal Only"}, {2, "external only"}, {3, "all"}}, "None"));
    objResp["Enable Ctrl-R"] = yesNoText(mfc.disableCtrlR == 0);
    objResp["Enable Orrisboot"] = yesNoText(mfc.enableOrrisboot != 0);
    objResp["Enable PreBoot CLI"] = yesNoText(mfc.disableBootCLI == 0);
    objResp["Enable BIOS"] = yesNoText(bios.doNotExpose == 0);

    status = getKxCtlrProp();
    if (status != 0)
        return status;
    const KX_CTRL_PROP& prop = *kxCtrlPropPtr_;
    objResp["Max Drives to Spinup at One Time"] = number(prop.spinupDriveCount);
    objResp["Maximum number of direct attached drives to spin up in 1 min"] =
        number(kxCtrlInfoPtr_->maxDAPdCountSpinup60);
    objResp["Delay Among Spinup Groups (sec)"] = number(prop.spinupDelay);
    objResp["Allow Boot with Preserved Cache"] =
        onOffText(prop.OnOffProperties.allowBootWithPinnedCache != 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowBoot retCode = %d", 0);
    return 0;
}
