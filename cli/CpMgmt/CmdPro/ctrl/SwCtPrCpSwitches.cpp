// The controller settings that /cx show reports one word at a time: rates,
// intervals, switches and the few settings that take more than one read
// (key identifier, emergency spares, copy back, JBOD, data protection,
// maintenance mode).
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCpReports.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"

// Keeps this file in every link of the dispatch library: nothing else refers
// to it, its reports only register themselves.
extern "C" {
extern const int tovraneCtrlPropReports1;
const int tovraneCtrlPropReports1 = 1;
}

namespace {

using namespace ctrlprops;

const char* const kCoercionWords[] = {"Disabled", "128MB", "1GB"};

int readDpm(Adapter& a, long long& value) {
    U8 started = 0;
    const int status = a.getDPMCfg(&started, nullptr);
    if (status == 0)
        value = started;
    return status;
}

const SimpleProperty kProperties[] = {
    {TOKEN_REBUILDRATE, "Rebuildrate", CTRLPROP_READ(getRebuildRate), fmt("%d%%"), "getRebuildRate failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ABORTCCONERROR, "AbortCCOnError", CTRLPROP_READ(getAbortCCOnError), onIf1(), "getAbortCCOnError failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ECCBUCKETSIZE, "EccBucketSize", CTRLPROP_READ(getEccBucketSize), fmt("%d"), "getEccBucketSize failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_SPINUPDELAY, "Spin Up Delay", CTRLPROP_READ(getspinupDelay), fmt("%d second(s)"), "getspinupDelay failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_PATROLREADRATE, "Patrol Read Rate", CTRLPROP_READ(getpatrolReadRate), fmt("%d%%"), "Failed to get Patrol Read Rate", Failure::Fixed, nullptr, nullptr},
    {TOKEN_BGIRATE, "BGI Rate", CTRLPROP_READ(getbgiRate), fmt("%d%%"), "getbgiRate failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_DPM, "DPM", readDpm, onIfSet(), "", Failure::Firmware, CTRLPROP_CAP(adapterOperationExt.adapterOperations5.supportDPMExt), "DPM Feature is not supported"},
    {TOKEN_SGPIOFORCE, "SGPIOFORCE", CTRLPROP_READ(getForceSGPIO), onIfSet(), "SGPIOFORCE failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_AUTOREBUILD, "AutoRebuild", CTRLPROP_READ(getautoRbldState), offIf1(), "getautoRbldState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_USEFDEONLYENCRYPT, "Use FDE Only Encrypt", CTRLPROP_READ(getUseFDEOnlyEncrypt), onIf1(), "getUseFDEOnlyEncrypt failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ECCBUCKETLEAKRATE, "EccBucketLeakRate", CTRLPROP_READ(getEccBucketLeakRate), fmt("%d min"), "getEccBucketLeakRate failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ALLOWBOOTWITHPINNEDCACHE, "Boot With Pinned Cache", CTRLPROP_READ(getBootWithPinnedCacheState), onIf1(), "getBootWithPinnedCacheState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_SPINUPDRVCNT, "Spin Up Drive Count", CTRLPROP_READ(getspinupDriveCount), fmt("%d"), "getSpinupDriveCount failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_SMARTPOLLINTERVAL, "SmartPollInterval", CTRLPROP_READ(getpredFailPollInterval), fmt("%d sec"), "getpredFailPollInterval failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_OCR, "Online Controller Reset", CTRLPROP_READ(getOnlineCtrlResetState), onIf0(), "getOnlineCtrlResetState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_CACHEBYPASS, "Cache By Pass", CTRLPROP_READ(getCacheBypassState), onIf0(), "getCacheBypassState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_PRCORRECTCONFGUREDAREAS, "PR Correct UnConfigured Areas", CTRLPROP_READ(getPrCorrectUncfgdAreas), onIf1(), "getPrCorrectUncfgdAreas failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_MNCQ, "NCQ", CTRLPROP_READ(getNCQState), onIf0(), "getNCQState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_MAINTAINPDFAILHISTORY, "maintainPdFailHistory", CTRLPROP_READ(getMaintPDFailHistState), onIf1(), "getMaintPDFailHistState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_BATTERYWARNING, "BatteryWarning", CTRLPROP_READ(getBatteryWarningState), onIf0(), "getBatteryWarningState failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_CACHEFLUSH_INTERVAL, "Cache Flush Interval", CTRLPROP_READ(getcacheFlushInterval), fmt("%d sec"), "getcacheFlushInterval failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_MCOERCIONMODE, "Coercion Mode", CTRLPROP_READ(getcoercionMode), words(kCoercionWords, "128MB"), "getcoercionMode failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_ACTIVITYFORLOCATE, "Use Disk Activity For Locate", CTRLPROP_READ(isDiskActivityUsedForLocate), onIf1(), "isDiskActivityUsedForLocate failed", Failure::Fixed, nullptr, nullptr},
    {TOKEN_UNMAP, "Scsi Unmap Support", CTRLPROP_READ(getScsiUnmap), onIf1(), "getScsiUnmap failed", Failure::FirmwareElse, CTRLPROP_CAP(ldOperations.supportScsiUnmap), "Controller does not support enable/disable Scsi Unmap"},
    {TOKEN_LARGEQDEPTH, "Large Queue Depth", CTRLPROP_READ(getLargeQDepth), onIf1(), "getLargeQDepth failed", Failure::Fixed, CTRLPROP_CAP(adapterOperations3.supportLargeQD), "Controller does not support enable/disable Large Queue Depth"},
    {TOKEN_LARGEIOSUPPORT, "Large IO Support", CTRLPROP_READ(getLargeIOSupport), onIf1(), "getLargeIoSupport failed", Failure::Fixed, nullptr, nullptr},
};

const SimpleTableRegistration<kProperties, sizeof kProperties / sizeof *kProperties> kTable;

// The rebuild-rate twin of reconstruction, named for the OEM's wording.
int reconRate(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    const std::string name = isOEMzr ? "TransRate" : "ReconRate";
    char failure[100];
    std::snprintf(failure, sizeof failure, "get%s failed", name.c_str());
    const SimpleProperty p{TOKEN_RECONRATE, "", CTRLPROP_READ(getreconRate), fmt("%d%%"),
                           failure, Failure::Fixed, nullptr, nullptr};
    return runSimple(cp, run, p, name);
}

int restoreHotSpare(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    char name[100];
    std::snprintf(name, sizeof name, "restore%sOnInsertion",
                  Resource::getInstance()->STR_OBJ_SPARE);
    const SimpleProperty p{TOKEN_RESTOREHOTSPAREONINSERTION, "",
                           CTRLPROP_READ(getRestoreHotSpareOnInsertState), onIf1(),
                           "getRestoreHotSpareOnInsertState failed", Failure::Fixed, nullptr,
                           nullptr};
    return runSimple(cp, run, p, name);
}

int keyId(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "KeyID";
    bool security = false;
    const int read = adapter(run).isSecurityEnabled(&security);
    if (read != 0) {
        addError(cp, run, read, run.propName, "isSecurityEnabled failed");
        return read;
    }
    if (!security) {
        addError(cp, run, -1, run.propName, "Security is disabled.");
        return -1;
    }
    std::string key;
    const int status = adapter(run).getKeyID(key, 0);
    if (status != 0) {
        addError(cp, run, status, run.propName, fwText(cp, status));
        return status;
    }
    addRow(cp, run, run.propName, key);
    return 0;
}

int directPdMapping(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Directpdmapping";
    KX_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    DcmdOxuDpParams request(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0,
                            reinterpret_cast<U8*>(&defaults), 0, 0, 0, sizeof defaults);
    const int status = run.cpController->getController()->execute(&request);
    if (status != 0) {
        addError(cp, run, status, run.propName, "Failed to get data on Controller");
        return status;
    }
    addRow(cp, run, run.propName, onOff(defaults.directPdMapping != 0));
    return 0;
}

int perfMode(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Perf Mode";
    if (!run.ctrlInfo.adapterOperations2.supportPerfTuning) {
        addError(cp, run, 0, run.propName, "FW doesn't support Perf Tuning");
        return 0;
    }
    const unsigned mode = run.ctrlInfo.properties.perfTuners.mode;
    const char* value = mode == 0   ? "0 - tuned to provide Best IOPS"
                        : mode == 1 ? "1 - tuned to provide Least Latency"
                                    : "";
    addRow(cp, run, run.propName, value);
    return 0;
}

int emergencySpares(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "EmergencySmarter";
    if (!run.ctrlInfo.adapterOperations2.supportEmergencySpares) {
        addError(cp, run, 0, run.propName, "Controller does not support Emergency Spare");
        return 0;
    }
    static const SimpleProperty kRows[] = {
        {TOKEN_ENBL_GHSP, "EmergencySmarter", CTRLPROP_READ(getUseEmergencySparesForSMARTer), onIfSet(), "getUseEmergencySparesForSMARTer failed", Failure::Fixed, nullptr, nullptr},
        {TOKEN_ENBL_GHSP, "EmergencyGHS", CTRLPROP_READ(getUseGlobalSparesForEmergency), onIfSet(), "getUseGlobalSparesForEmergency failed", Failure::Fixed, nullptr, nullptr},
        {TOKEN_ENBL_GHSP, "EmergencyUG", CTRLPROP_READ(getUseUnconfGoodForEmergency), onIfSet(), "getUseUnconfGoodForEmergency failed", Failure::Fixed, nullptr, nullptr},
    };
    int status = 0;
    for (const SimpleProperty& row : kRows)
        status = runSimple(cp, run, row, row.name);
    return status;
}

int copyBack(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Copy Back";
    U32 disabled = 0;
    int status = adapter(run).getCopyBackState(&disabled);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getCopyBackState failed");
        return status;
    }
    if (disabled > 1)
        return 0;
    addRow(cp, run, run.propName, onOff(disabled == 0));

    U32 ssd = 0;
    status = adapter(run).getSSDSMARTCopyBackState(&ssd);
    if (status != 0)
        addError(cp, run, status, run.propName, "getSSDSMARTCopyBackState failed");
    else
        addRow(cp, run, "SSDSMARTerEnabled", onOff(ssd == 1));

    U32 hdd = 0;
    status = adapter(run).getSMARTCopyBackState(&hdd);
    if (status != 0)
        addError(cp, run, status, run.propName, "getSMARTCopyBackState failed");
    else
        addRow(cp, run, "SMARTerEnabled", onOff(hdd == 1));
    return status;
}

int jbod(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "JBOD";
    const bool makeEpd = adapter(run).isMakeEPDAllowed();
    if (!run.ctrlInfo.adapterOperations2.supportJBOD && !makeEpd) {
        addError(cp, run, 0, run.propName, cliMessage(120));
        return 0;
    }
    U32 state = 0;
    const int status = adapter(run).getJBODState(&state);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getJBODState failed");
        return status;
    }
    addRow(cp, run, run.propName, onOff(state == 1 || makeEpd));
    return 0;
}

int dataProtection(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "PI Support";
    U8 supported = 0;
    int status = adapter(run).isPISupported(&supported);
    if (!supported) {
        char text[100];
        std::snprintf(text, sizeof text, "Controller does not support %s",
                      Resource::getInstance()->STR_OBJ_PI);
        addError(cp, run, status, run.propName, text);
        return status;
    }
    const SimpleProperty p{TOKEN_PI, "", CTRLPROP_READ(getPreventEnablePI), onIfSet(),
                           "getPreventEnablePI failed", Failure::Fixed, nullptr, nullptr};
    return runSimple(cp, run, p, run.propName);
}

int maintenance(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue*) {
    run.propName = "Maintenance mode Support";
    bool supported = false;
    int status = adapter(run).isMaintenanceModeSupported(&supported);
    if (!supported) {
        addError(cp, run, status, run.propName, "Controller does not support Maintenance mode.");
        return status;
    }
    U8 mode = 0;
    status = adapter(run).getMaintenanceMode(&mode);
    if (status != 0) {
        addError(cp, run, status, run.propName, "getMaintenanceMode failed");
        return status;
    }
    addRow(cp, run, run.propName, mode == 0 ? "Normal" : "NoDevices");
    return 0;
}

SwCtPrCpPropertyRegistration kReconRate{TOKEN_RECONRATE, reconRate};
SwCtPrCpPropertyRegistration kRestoreHotSpare{TOKEN_RESTOREHOTSPAREONINSERTION, restoreHotSpare};
SwCtPrCpPropertyRegistration kKeyId{TOKEN_KEYID, keyId};
SwCtPrCpPropertyRegistration kDirectPdMapping{TOKEN_DIRECTPDMAPPING, directPdMapping};
SwCtPrCpPropertyRegistration kPerfMode{TOKEN_PERFMODE, perfMode};
SwCtPrCpPropertyRegistration kEmergencySpares{TOKEN_ENBL_GHSP, emergencySpares};
SwCtPrCpPropertyRegistration kCopyBack{TOKEN_COPYBACK, copyBack};
SwCtPrCpPropertyRegistration kJbod{TOKEN_JBOD, jbod};
SwCtPrCpPropertyRegistration kDataProtection{TOKEN_PI, dataProtection};
SwCtPrCpPropertyRegistration kMaintenance{TOKEN_MAINTENANCE, maintenance};

}  // namespace
