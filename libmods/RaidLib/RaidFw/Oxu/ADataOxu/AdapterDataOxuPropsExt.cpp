// Extended controller settings: bytes 36 to 63 of the basic property record
// and the second block of the extended one, with the snapshot and
// virtual-drive-limit answers that sit beside them. Byte 36 is shared: the
// two space values and the first eight switches of the second switch word
// are one byte, so setting one changes what the others deliver.
#include <iterator>

#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuPropAccess.h"

int AdapterDataOxu::getLargeIOSupport(U8* value) {
    return getProp("getLargeIOSupport", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableLargeIOSupport; });
}

int AdapterDataOxu::setLargeIOSupport(U8 value) {
    return setProp("setLargeIOSupport", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties2.enableLargeIOSupport = value & 1u;
    });
}

int AdapterDataOxu::getLargeQDepth(U8* value) {
    return getProp("getLargeQDepth", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableLargeQD; });
}

int AdapterDataOxu::setLargeQDepth(U8 value) {
    return setProp("setLargeQDepth", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties2.enableLargeQD = value & 1u; });
}

int AdapterDataOxu::getSesMultiPathConfig(U8* value) {
    return getProp("getSesMultiPathConfig", PropLog::Silent, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties2.SESVPDAssociationTypeInMultiPathCfg;
    });
}

int AdapterDataOxu::setSesMultiPathConfig(U8 value) {
    return setProp("setSesMultiPathConfig", PropLog::Silent, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties2.SESVPDAssociationTypeInMultiPathCfg = value & 1u;
    });
}

int AdapterDataOxu::getEnableSnapDump(U8* value) {
    return getProp("getEnableSnapDump", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableSnapDump; });
}

int AdapterDataOxu::setEnableSnapDump(U8 value) {
    return setProp("setEnableSnapDump", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties2.enableSnapDump = value & 1u; });
}

int AdapterDataOxu::getScsiUnmap(U8* value) {
    return getProp("getScsiUnmap", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.disableScsiUnmap == 0; });
}

int AdapterDataOxu::setScsiUnmap(U8 value) {
    return setProp("setScsiUnmap", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties2.disableScsiUnmap = value == 0 ? 1 : 0;
    });
}

int AdapterDataOxu::getFirmwareBasedDeviceOrdering(U8* value) {
    return getProp("getFirmwareBasedDeviceOrdering", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.enableFwDevOrder; });
}

int AdapterDataOxu::setFirmwareBasedDeviceOrdering(U8 value) {
    return setProp("setFirmwareBasedDeviceOrdering", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties2.enableFwDevOrder = value & 1u; });
}

int AdapterDataOxu::getParityReadCacheByPass(bool* value) {
    return getProp("getParityReadCacheByPass", PropLog::Plain, value, [](const KX_CTRL_PROP& p) {
        return p.OnOffProperties2.parityReadCacheBypass != 0;
    });
}

int AdapterDataOxu::setParityReadCacheByPass(bool value) {
    return setProp("setParityReadCacheByPass", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties2.parityReadCacheBypass = value ? 1 : 0;
    });
}

int AdapterDataOxu::getOverRideSlowArrayThreshold(bool* value) {
    return getProp(
        "getOverRideSlowArrayThreshold", PropLog::Plain, value,
        [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.overrideSlowArrayThresholds != 0; });
}

int AdapterDataOxu::setOverRideSlowArrayThreshold(bool value) {
    return setProp("setOverRideSlowArrayThreshold", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) {
                       p.OnOffProperties2.overrideSlowArrayThresholds = value ? 1 : 0;
                   });
}

int AdapterDataOxu::getReferenceClockSetting(U8* value) {
    return getProp("getReferenceClockSetting", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.pcieRefClkOverride; });
}

int AdapterDataOxu::setReferenceClockSetting(U8 value) {
    return setProp("setReferenceClockSetting", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.OnOffProperties2.pcieRefClkOverride = value & 7u;
    });
}

int AdapterDataOxu::getPerstSetting(U8* value) {
    return getProp("getPerstSetting", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.pciePERSTOverride; });
}

int AdapterDataOxu::setPerstSetting(U8 value) {
    return setProp("setPerstSetting", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties2.pciePERSTOverride = value & 7u; });
}

int AdapterDataOxu::getCaptureSodPlLogsSetting(U8* value) {
    return getProp("getCaptureSodPlLogsSetting", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.OnOffProperties2.captureSODPLLogs; });
}

int AdapterDataOxu::setCaptureSodPlLogsSetting(U8 value) {
    return setProp("setCaptureSodPlLogsSetting", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.OnOffProperties2.captureSODPLLogs = value & 1u; });
}

int AdapterDataOxu::getDefaultViewSpace(U8* value) {
    return getProp("getDefaultViewSpace", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.viewSpace; });
}

int AdapterDataOxu::setDefaultViewSpace(U8 value) {
    return setProp("setDefaultViewSpace", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.viewSpace = value; });
}

int AdapterDataOxu::getAutoSnapshotSpace(U8* value) {
    return getProp("getAutoSnapshotSpace", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.autoSnapVDSpace; });
}

int AdapterDataOxu::setAutoSnapshotSpace(U8 value) {
    return setProp("setAutoSnapshotSpace", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.autoSnapVDSpace = value; });
}

int AdapterDataOxu::getSpinDownTime(U16* value) {
    return getProp("getSpinDownTime", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.spinDownTime; });
}

int AdapterDataOxu::setSpinDownTime(U16 value) {
    return setProp("setSpinDownTime", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.spinDownTime = value; });
}

int AdapterDataOxu::getDefaultLDPSPolicy(U8* value) {
    return getProp("getDefaultLDPSPolicy", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.defaultLdPSPolicy; });
}

int AdapterDataOxu::setDefaultLDPSPolicy(U8 value) {
    return setProp("setDefaultLDPSPolicy", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.defaultLdPSPolicy = value; });
}

int AdapterDataOxu::getDisableLDPSInterval(U8* value) {
    return getProp("getDisableLDPSInterval", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.disableLdPSInterval; });
}

int AdapterDataOxu::setDisableLDPSInterval(U8 value) {
    return setProp("setDisableLDPSInterval", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.disableLdPSInterval = value; });
}

int AdapterDataOxu::getDisableLdPsTime(U16* value) {
    return getProp("getDisableLdPsTime", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.disableLdPSTime; });
}

int AdapterDataOxu::setDisableLdPsTime(U16 value) {
    return setProp("setDisableLdPsTime", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.disableLdPSTime = value; });
}

int AdapterDataOxu::getSpinUpEncDrvCnt(U8* value) {
    return getProp("getSpinUpEncDrvCnt", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.spinupEnclDriveCount; });
}

int AdapterDataOxu::setSpinUpEncDrvCnt(U8 value) {
    return setProp("setSpinUpEncDrvCnt", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.spinupEnclDriveCount = value; });
}

int AdapterDataOxu::getSpinUpEncDelay(U8* value) {
    return getProp("getSpinUpEncDelay", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.spinupEnclDelay; });
}

int AdapterDataOxu::setSpinUpEncDelay(U8 value) {
    return setProp("setSpinUpEncDelay", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.spinupEnclDelay = value; });
}

int AdapterDataOxu::setPerfMode(U8 value) {
    return setProp("setPerfMode", PropLog::Plain, &value,
                   [value](KX_CTRL_PROP& p) { p.perfTuners.mode = value & 3u; });
}

int AdapterDataOxu::getHDDThermalPollInterval(U16* value) {
    return getProp("getHDDThermalPollInterval", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.HDDThermalPollInterval; });
}

int AdapterDataOxu::setHDDThermalPollInterval(U16* value) {
    return setProp("setHDDThermalPollInterval", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.HDDThermalPollInterval = *value; });
}

int AdapterDataOxu::getSSDThermalPollInterval(U16* value) {
    return getProp("getSSDThermalPollInterval", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.SSDThermalPollInterval; });
}

int AdapterDataOxu::setSSDThermalPollInterval(U16* value) {
    return setProp("setSSDThermalPollInterval", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.SSDThermalPollInterval = *value; });
}

int AdapterDataOxu::getJbodWriteCache(U8* value) {
    return getProp("getJbodWriteCache", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.diskCacheSettingForSysPDs; });
}

int AdapterDataOxu::setJbodWriteCache(U8* value) {
    return setProp("setJbodWriteCache", PropLog::Plain, value,
                   [value](KX_CTRL_PROP& p) { p.diskCacheSettingForSysPDs = *value; });
}

int AdapterDataOxu::getPDDgdDetectionType(U8* value) {
    return getProp("getPDDgdDetectionType", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.pdDegradedMediaOptions.detectionType; });
}

int AdapterDataOxu::setPDDgdDetectionType(U8 value) {
    return setProp("setPDDgdDetectionType", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.pdDegradedMediaOptions.detectionType = value & 3u;
    });
}

int AdapterDataOxu::getPDDgdCorrectiveAction(U8* value) {
    return getProp("getPDDgdCorrectiveAction", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.pdDegradedMediaOptions.correctiveAction; });
}

int AdapterDataOxu::setPDDgdCorrectiveAction(U8 value) {
    return setProp("setPDDgdCorrectiveAction", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.pdDegradedMediaOptions.correctiveAction = value & 1u;
    });
}

int AdapterDataOxu::getPDDgdErrorThreshold(U8* value) {
    return getProp("getPDDgdErrorThreshold", PropLog::Plain, value,
                   [](const KX_CTRL_PROP& p) { return p.pdDegradedMediaOptions.errorThreshold; });
}

int AdapterDataOxu::setPDDgdErrorThreshold(U8 value) {
    return setProp("setPDDgdErrorThreshold", PropLog::Plain, &value, [value](KX_CTRL_PROP& p) {
        p.pdDegradedMediaOptions.errorThreshold = value & 3u;
    });
}

// The second block lives only in the extended copy.

int AdapterDataOxu::getPredFailDAInterval(U16* value) {
    return getProp2("getPredFailDAInterval", value,
                    [](const KX_CTRL_PROP_2& p) { return p.predFailDAInterval; });
}

int AdapterDataOxu::setPredFailDAInterval(U16 value) {
    return setProp2("setPredFailDAInterval",
                    [value](KX_CTRL_PROP_2& p) { p.predFailDAInterval = value; });
}

int AdapterDataOxu::getEnablePdSpindownAtShutdown(U8* value) {
    return getProp2("getEnablePdSpindownAtShutdown", value,
                    [](const KX_CTRL_PROP_2& p) { return p.enablePdSpindownAtShutdown; });
}

int AdapterDataOxu::setEnablePdSpindownAtShutdown(U8 value) {
    return setProp2("setEnablePdSpindownAtShutdown",
                    [value](KX_CTRL_PROP_2& p) { p.enablePdSpindownAtShutdown = value; });
}

int AdapterDataOxu::getEnableInactivityPrint(U8* value) {
    return getProp2("getEnableInactivityPrint", value, [](const KX_CTRL_PROP_2& p) {
        return p.OnOffProperties.enableInactivityPrint;
    });
}

int AdapterDataOxu::setEnableInactivityPrint(U8 value) {
    return setProp2("setEnableInactivityPrint", [value](KX_CTRL_PROP_2& p) {
        p.OnOffProperties.enableInactivityPrint = value & 1u;
    });
}

int AdapterDataOxu::getAutoSelectBootDrive(U8* value) {
    return getProp2("getAutoSelectBootDrive", value, [](const KX_CTRL_PROP_2& p) {
        return p.OnOffProperties.disableAutoSelectBootDrive;
    });
}

int AdapterDataOxu::setAutoSelectBootDrive(U8 value) {
    return setProp2("setAutoSelectBootDrive", [value](KX_CTRL_PROP_2& p) {
        p.OnOffProperties.disableAutoSelectBootDrive = value & 1u;
    });
}

int AdapterDataOxu::getNVMeThermalPollInterval(U16* value) {
    return getProp2("getNVMeThermalPollInterval", value,
                    [](const KX_CTRL_PROP_2& p) { return p.nvmeThermalPollInterval; });
}

int AdapterDataOxu::setNVMeThermalPollInterval(U16 value) {
    return setProp2("setNVMeThermalPollInterval",
                    [value](KX_CTRL_PROP_2& p) { p.nvmeThermalPollInterval = value; });
}

int AdapterDataOxu::setPerfTunerValue(U8 index, U8 maxFlushLines, U8 numOrderIOs) {
    // One pair per performance mode; an index past them would land outside
    // the record.
    constexpr size_t kModes = std::size(KX_CTRL_PROP{}.perfTunerValues);
    if (index >= kModes) {
        DEBUG_LOG(INFO, "Entering AdapterDataOxu::setPerfTunerValue");
        DEBUG_LOG(WARNING, "AdapterDataOxu::setPerfTunerValue - no performance mode %u", index);
        return -1;
    }
    return setProp("setPerfTunerValue", PropLog::Plain, &index,
                   [index, maxFlushLines, numOrderIOs](KX_CTRL_PROP& p) {
                       p.perfTunerValues[index].maxFlushLines = maxFlushLines;
                       p.perfTunerValues[index].numOrderIOs = numOrderIOs;
                   });
}

// The record holds no automatic-snapshot setting: the answers only pass the
// load on, and the setters ask for a write of the record as it is.
int AdapterDataOxu::isAutoSnapshotSupported(bool*) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isAutoSnapshotSupported");
    return getKxCtlrProp();
}

int AdapterDataOxu::isAutoDeleteLastSnapshotSupported(bool*) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isAutoDeleteLastSnapshotSupported");
    return getKxCtlrProp();
}

int AdapterDataOxu::setAutoSnapshotSupport(bool) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setAutoSnapshotSupport");
    const int status = getKxCtlrProp();
    kxAdpPropertiesChanged_ = true;
    return status;
}

int AdapterDataOxu::setAutoDeleteLastSnapshotSupport(bool) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setAutoDeleteLastSnapshotSupport");
    const int status = getKxCtlrProp();
    kxAdpPropertiesChanged_ = true;
    return status;
}

template <typename Out>
int AdapterDataOxu::snapshotSupport(const char* name, Out* out) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int propStatus = getKxCtlrProp();
    const int infoStatus = getCtlrInfo();
    if (infoStatus != 0)
        return infoStatus;
    // The support bit is delivered even when the property read failed; the
    // caller still learns of that failure from the status.
    if (out)
        *out = kxCtrlInfoPtr_->adapterOperations.supportSnapshot ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, propStatus);
    return propStatus;
}

int AdapterDataOxu::getSnapshotState(U32* value) {
    return snapshotSupport("getSnapshotState", value);
}

int AdapterDataOxu::isSnapshotSupported(U8* value) {
    return snapshotSupport("isSnapshotSupported", value);
}

bool AdapterDataOxu::isLDExtensionSupported() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isLDExtensionSupported");
    if (getKxCtlrProp() != 0 || getCtlrInfo() != 0)
        return false;
    return kxCtrlInfoPtr_->adapterOperations3.supportMaxExtLDs != 0;
}
