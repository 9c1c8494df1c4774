// Controller properties: one getter and, for most fields, one setter per
// field of the basic property record's first 36 bytes. Everything is read
// from and changed in the held copy; the end-update call sends the changes.
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuPropAccess.h"

int AdapterDataOxu::heldProp(const char* name, PropLog log, bool second) {
    if (log != PropLog::Silent)
        DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = getKxCtlrProp();
    if (status != 0)
        return status;
    if (second && !kxCtrlPropExtPtr_) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - no extended properties", name);
        return -1;
    }
    return 0;
}

int AdapterDataOxu::getseqNum(U16* value) {
    return getProp("getseqNum", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.seqNum; });
}

int AdapterDataOxu::setseqNum(U16* value) {
    return setProp("setseqNum", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.seqNum = *value; });
}

int AdapterDataOxu::getpredFailPollInterval(U16* value) {
    return getProp("getpredFailPollInterval", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.predFailPollInterval; });
}

int AdapterDataOxu::setpredFailPollInterval(U16* value) {
    return setProp("setpredFailPollInterval", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.predFailPollInterval = *value; });
}

int AdapterDataOxu::getintThrottleCount(U16* value) {
    return getProp("getintThrottleCount", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.intThrottleCount; });
}

int AdapterDataOxu::setintThrottleCount(U16* value) {
    return setProp("setintThrottleCount", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.intThrottleCount = *value; });
}

int AdapterDataOxu::getintThrottleTimeUs(U16* value) {
    return getProp("getintThrottleTimeUs", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.intThrottleTimeUs; });
}

int AdapterDataOxu::setintThrottleTimeUs(U16* value) {
    return setProp("setintThrottleTimeUs", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.intThrottleTimeUs = *value; });
}

int AdapterDataOxu::getRebuildRate(U8* value) {
    return getProp("getRebuildRate", PropLog::WithValue, value,
                   [](const KX_CTRL_PROP& p) { return p.rebuildRate; });
}

int AdapterDataOxu::setRebuildRate(U8* value) {
    return setProp("setRebuildRate", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.rebuildRate = *value; });
}

int AdapterDataOxu::getpatrolReadRate(U8* value) {
    return getProp("getpatrolReadRate", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.patrolReadRate; });
}

int AdapterDataOxu::setpatrolReadRate(U8* value) {
    return setProp("setpatrolReadRate", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.patrolReadRate = *value; });
}

int AdapterDataOxu::getbgiRate(U8* value) {
    return getProp("getbgiRate", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.bgiRate; });
}

int AdapterDataOxu::setbgiRate(U8* value) {
    return setProp("setbgiRate", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.bgiRate = *value; });
}

int AdapterDataOxu::getccRate(U8* value) {
    return getProp("getccRate", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.ccRate; });
}

int AdapterDataOxu::setccRate(U8* value) {
    return setProp("setccRate", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.ccRate = *value; });
}

int AdapterDataOxu::getreconRate(U8* value) {
    return getProp("getreconRate", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.reconRate; });
}

int AdapterDataOxu::setreconRate(U8* value) {
    return setProp("setreconRate", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.reconRate = *value; });
}

int AdapterDataOxu::getcacheFlushInterval(U8* value) {
    return getProp("getcacheFlushInterval", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.cacheFlushInterval; });
}

int AdapterDataOxu::setcacheFlushInterval(U8* value) {
    return setProp("setcacheFlushInterval", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.cacheFlushInterval = *value; });
}

int AdapterDataOxu::getspinupDriveCount(U8* value) {
    return getProp("getspinupDriveCount", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.spinupDriveCount; });
}

int AdapterDataOxu::setspinupDriveCount(U8* value) {
    return setProp("setspinupDriveCount", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.spinupDriveCount = *value; });
}

int AdapterDataOxu::getspinupDelay(U8* value) {
    return getProp("getspinupDelay", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.spinupDelay; });
}

int AdapterDataOxu::setspinupDelay(U8* value) {
    return setProp("setspinupDelay", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.spinupDelay = *value; });
}

int AdapterDataOxu::getclusterState(U8* value) {
    return getProp("getclusterState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.clusterEnable != 0; });
}

int AdapterDataOxu::setclusterState(U8 value) {
    return setProp("setclusterState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.clusterEnable = value; });
}

int AdapterDataOxu::getcoercionMode(U8* value) {
    return getProp("getcoercionMode", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.coercionMode; });
}

int AdapterDataOxu::setcoercionMode(U8* value) {
    return setProp("setcoercionMode", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.coercionMode = *value; });
}

int AdapterDataOxu::getautoRbldState(U8* value) {
    return getProp("getautoRbldState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.disableAutoRebuild; });
}

int AdapterDataOxu::setautoRbldState(U8* value) {
    return setProp("setautoRbldState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.disableAutoRebuild = *value; });
}

int AdapterDataOxu::getBatteryWarningState(U8* value) {
    return getProp("getBatteryWarningState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.disableBatteryWarning; });
}

int AdapterDataOxu::setBatteryWarningState(U8 value) {
    return setProp("setBatteryWarningState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.disableBatteryWarning = value; });
}

int AdapterDataOxu::getEccBucketSize(U8* value) {
    return getProp("getEccBucketSize", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.eccBucketSize; });
}

int AdapterDataOxu::setEccBucketSize(U8 value) {
    return setProp("setEccBucketSize", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.eccBucketSize = value; });
}

int AdapterDataOxu::getEccBucketLeakRate(U16* value) {
    return getProp("getEccBucketLeakRate", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.eccBucketLeakRate; });
}

int AdapterDataOxu::setEccBucketLeakRate(U16 value) {
    return setProp("setEccBucketLeakRate", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.eccBucketLeakRate = value; });
}

int AdapterDataOxu::getRestoreHotSpareOnInsertState(U8* value) {
    return getProp("getRestoreHotSpareOnInsertState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.restoreHotSpareOnInsertion; });
}

int AdapterDataOxu::setRestoreHotSpareOnInsertState(U8 value) {
    return setProp("setRestoreHotSpareOnInsertState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.restoreHotSpareOnInsertion = value; });
}

int AdapterDataOxu::getExposeEnclDevicesState(U8* value) {
    return getProp("getExposeEnclDevicesState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.exposeEnclosureDevices; });
}

int AdapterDataOxu::setExposeEnclDevicesState(U8* value) {
    return setProp("setExposeEnclDevicesState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.exposeEnclosureDevices = *value; });
}

int AdapterDataOxu::getMaintPDFailHistState(U8* value) {
    return getProp("getMaintPDFailHistState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.maintainPdFailHistory; });
}

int AdapterDataOxu::setMaintPDFailHistState(U8* value) {
    return setProp("setMaintPDFailHistState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.maintainPdFailHistory = *value; });
}

int AdapterDataOxu::getAbortCCOnError(U8* value) {
    return getProp("getAbortCCOnError", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.abortCCOnError; });
}

int AdapterDataOxu::setAbortCCOnError(U8 value) {
    return setProp("setAbortCCOnError", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.abortCCOnError = value; });
}

int AdapterDataOxu::getautoDetectBackPlaneState(U8* value) {
    return getProp("getautoDetectBackPlaneState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.disableAutoDetectBackplane; });
}

int AdapterDataOxu::setautoDetectBackPlaneState(U8* value) {
    return setProp("setautoDetectBackPlaneState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.disableAutoDetectBackplane = *value; });
}

int AdapterDataOxu::getDefaultSnapshotSpace(U8* value) {
    return getProp("getDefaultSnapshotSpace", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.snapVDSpace; });
}

int AdapterDataOxu::setDefaultSnapshotSpace(U8 value) {
    return setProp("setDefaultSnapshotSpace", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.snapVDSpace = value; });
}

// Switches: a setter keeps bit 0 of its argument; a disable switch is
// delivered and stored as the firmware names it, without inversion.

int AdapterDataOxu::getCopyBackState(U32* value) {
    return getProp("getCopyBackState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.copyBackDisabled; });
}

int AdapterDataOxu::setCopyBackState(U32* value) {
    return setProp("setCopyBackState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.copyBackDisabled = *value & 1u; });
}

int AdapterDataOxu::getSMARTCopyBackState(U32* value) {
    return getProp("getSMARTCopyBackState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.SMARTerEnabled; });
}

int AdapterDataOxu::setSMARTCopyBackState(U32* value) {
    return setProp("setSMARTCopyBackState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.SMARTerEnabled = *value & 1u; });
}

int AdapterDataOxu::getPrCorrectUncfgdAreas(U32* value) {
    return getProp("getPrCorrectUncfgdAreas", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.prCorrectUnconfiguredAreas;
    });
}

int AdapterDataOxu::setPrCorrectUncfgdAreas(U32* value) {
    return setProp("setPrCorrectUncfgdAreas", PropLog::Plain, value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.prCorrectUnconfiguredAreas = *value & 1u;
    });
}

int AdapterDataOxu::getNCQState(U32* value) {
    return getProp("getNCQState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableNCQ; });
}

int AdapterDataOxu::setNCQState(U32 value) {
    return setProp("setNCQState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.disableNCQ = value & 1u; });
}

int AdapterDataOxu::getSSDSMARTCopyBackState(U32* value) {
    return getProp("getSSDSMARTCopyBackState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.SSDSMARTerEnabled; });
}

int AdapterDataOxu::setSSDSMARTCopyBackState(U32* value) {
    return setProp("setSSDSMARTCopyBackState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.SSDSMARTerEnabled = *value & 1u; });
}

int AdapterDataOxu::getSSDPatrolReadState(U8* value) {
    return getProp("getSSDPatrolReadState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.SSDPatrolReadEnabled; });
}

int AdapterDataOxu::setSSDPatrolReadState(U8 value) {
    return setProp("setSSDPatrolReadState", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.SSDPatrolReadEnabled = value & 1u;
    });
}

int AdapterDataOxu::getEnableSpinDnUnconfState(U32* value) {
    return getProp("getEnableSpinDnUnconfState", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.enableSpinDownUnconfigured;
    });
}

int AdapterDataOxu::setEnableSpinDnUnconfState(U32 value) {
    return setProp("setEnableSpinDnUnconfState", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.enableSpinDownUnconfigured = value & 1u;
    });
}

int AdapterDataOxu::getAutoEnhancedImportState(U32* value) {
    return getProp("getAutoEnhancedImportState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.autoEnhancedImport; });
}

int AdapterDataOxu::setAutoEnhancedImportState(U32 value) {
    return setProp("setAutoEnhancedImportState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.autoEnhancedImport = value & 1u; });
}

int AdapterDataOxu::getOnlineCtrlResetState(U8* value) {
    return getProp("getOnlineCtrlResetState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableOnlineCtrlReset; });
}

int AdapterDataOxu::setOnlineCtrlResetState(U8 value) {
    return setProp("setOnlineCtrlResetState", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.disableOnlineCtrlReset = value & 1u;
    });
}

int AdapterDataOxu::getBootWithPinnedCacheState(U8* value) {
    return getProp("getBootWithPinnedCacheState", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.allowBootWithPinnedCache;
    });
}

int AdapterDataOxu::setBootWithPinnedCacheState(U8 value) {
    return setProp("setBootWithPinnedCacheState", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.allowBootWithPinnedCache = value & 1u;
    });
}

int AdapterDataOxu::getDisableSpinDnHSState(U32* value) {
    return getProp("getDisableSpinDnHSState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableSpinDownHS; });
}

int AdapterDataOxu::setDisableSpinDnHSState(U32 value) {
    return setProp("setDisableSpinDnHSState", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.disableSpinDownHS = value & 1u; });
}

int AdapterDataOxu::getJBODState(U32* value) {
    return getProp("getJBODState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.enableJBOD; });
}

int AdapterDataOxu::setJBODState(U32* value) {
    return setProp("setJBODState", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.enableJBOD = *value & 1u; });
}

int AdapterDataOxu::getCacheBypassState(U32* value) {
    return getProp("getCacheBypassState", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableCacheBypass; });
}

int AdapterDataOxu::setCacheBypassState(U32* value) {
    return setProp("setCacheBypassState", PropLog::Plain, value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.disableCacheBypass = *value & 1u;
    });
}

int AdapterDataOxu::isDiskActivityUsedForLocate(U8* value) {
    return getProp("isDiskActivityUsedForLocate", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.useDiskActivityForLocate;
    });
}

int AdapterDataOxu::setUseDiskActivityForLocate(U8 value) {
    return setProp("setUseDiskActivityForLocate", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.useDiskActivityForLocate = value & 1u;
    });
}

int AdapterDataOxu::getPreventEnablePI(U8* value) {
    return getProp("getPreventEnablePI", PropLog::WithValue, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.enablePI; });
}

int AdapterDataOxu::setPreventEnablePI(U8* value) {
    return setProp("setPreventEnablePI", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.enablePI = *value & 1u; });
}

int AdapterDataOxu::getPreventPIImport(U8* value) {
    return getProp("getPreventPIImport", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.preventPIImport; });
}

int AdapterDataOxu::setPreventPIImport(U8* value) {
    return setProp("setPreventPIImport", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.preventPIImport = *value & 1u; });
}

int AdapterDataOxu::getUseGlobalSparesForEmergency(U8* value) {
    return getProp(
        "getUseGlobalSparesForEmergency", PropLog::Plain, value,
        [](const KX_CTRL_PROP& p) { return p.OnOffProperties.useGlobalSparesForEmergency; });
}

int AdapterDataOxu::setUseGlobalSparesForEmergency(U8* value) {
    return setProp(
        "setUseGlobalSparesForEmergency", PropLog::Plain, value,
        [value](KX_CTRL_PROP& p) { p.OnOffProperties.useGlobalSparesForEmergency = *value & 1u; });
}

int AdapterDataOxu::getUseUnconfGoodForEmergency(U8* value) {
    return getProp(
        "getUseUnconfGoodForEmergency", PropLog::Plain, value,
        [](const KX_CTRL_PROP& p) { return p.OnOffProperties.useUnconfGoodForEmergency; });
}

int AdapterDataOxu::setUseUnconfGoodForEmergency(U8* value) {
    return setProp("setUseUnconfGoodForEmergency", PropLog::Plain, value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.useUnconfGoodForEmergency = *value & 1u;
    });
}

int AdapterDataOxu::getUseEmergencySparesForSMARTer(U8* value) {
    return getProp(
        "getUseEmergencySparesForSMARTer", PropLog::Plain, value,
        [](const KX_CTRL_PROP& p) { return p.OnOffProperties.useEmergencySparesforSMARTer; });
}

int AdapterDataOxu::setUseEmergencySparesForSMARTer(U8* value) {
    return setProp(
        "setUseEmergencySparesForSMARTer", PropLog::Plain, value,
        [value](KX_CTRL_PROP& p) { p.OnOffProperties.useEmergencySparesforSMARTer = *value & 1u; });
}

int AdapterDataOxu::getForceSGPIO(U8* value) {
    return getProp("getForceSGPIO", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.forceSGPIOForQuadOnly; });
}

int AdapterDataOxu::setForceSGPIO(U8* value) {
    return setProp("setForceSGPIO", PropLog::Plain, value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.forceSGPIOForQuadOnly = *value & 1u;
    });
}

int AdapterDataOxu::getfailPdOnSmartError(U8* value) {
    return getProp("getfailPdOnSmartError", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.failPDOnSMARTErr; });
}

int AdapterDataOxu::setfailPdOnSmartError(U8* value) {
    return setProp("setfailPdOnSmartError", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.failPDOnSMARTErr = *value & 1u; });
}

int AdapterDataOxu::getFlushWriteVerify(U8* value) {
    return getProp("getFlushWriteVerify", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.enableWriteVerifyDuringCacheFlush;
    });
}

int AdapterDataOxu::setFlushWriteVerify(U8 value) {
    return setProp("setFlushWriteVerify", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.enableWriteVerifyDuringCacheFlush = value & 1u;
    });
}

int AdapterDataOxu::getImmediateIO(U8* value) {
    return getProp("getImmediateIO", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableImmediateIO; });
}

int AdapterDataOxu::setImmediateIO(U8 value) {
    return setProp("setImmediateIO", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.disableImmediateIO = value & 1u; });
}

int AdapterDataOxu::getLimitMaxRateSATA3G(U8* value) {
    return getProp("getLimitMaxRateSATA3G", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.limitMaxRateSATA3G; });
}

int AdapterDataOxu::setLimitMaxRateSATA3G(U8 value) {
    return setProp("setLimitMaxRateSATA3G", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.limitMaxRateSATA3G = value & 1u; });
}

int AdapterDataOxu::getDriveActivityLED(U8* value) {
    return getProp("getDriveActivityLED", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.driveActivityLED; });
}

int AdapterDataOxu::setDriveActivityLED(U8 value) {
    return setProp("setDriveActivityLED", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties.driveActivityLED = value & 1u; });
}

int AdapterDataOxu::getDisableSESMonitoring(U8* value) {
    return getProp("getDisableSESMonitoring", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties.disableSESMonitoring; });
}

int AdapterDataOxu::setDisableSESMonitoring(U8 value) {
    return setProp("setDisableSESMonitoring", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.disableSESMonitoring = value & 1u;
    });
}

// The inverse sense is the accessor's: true means the 64-drive limit holds.
int AdapterDataOxu::getLDRestriction(bool& restrict) {
    return getProp("getLDRestriction", PropLog::Plain, & restrict, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties.ignore64ldRestriction == 0;
    });
}

int AdapterDataOxu::setLDRestriction(bool value) {
    return setProp("setLDRestriction", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties.ignore64ldRestriction = value ? 0 : 1;
    });
}

// One switch for all three copyback kinds; the whole value counts, not bit 0.
int AdapterDataOxu::setAllCopyback(U32* value) {
    return setProp("setAllCopyback", PropLog::Plain, value, [value](KX_CTRL_PROP& p) {
        const U32 enable = *value != 0 ? 1 : 0;
        p.OnOffProperties.copyBackDisabled = enable ^ 1u;
        p.OnOffProperties.SMARTerEnabled = enable;
        p.OnOffProperties.SSDSMARTerEnabled = enable;
    });
}
