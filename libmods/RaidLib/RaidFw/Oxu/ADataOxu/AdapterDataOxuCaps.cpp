// What the controller can do: answers read from the bit sets and a few counts
// of the controller information, which is fetched once and held; the
// allowed configuration changes and the personality, which change while the
// controller runs and so are asked again at every question; and the one
// capability of the manufacturing defaults that the configuration readers ask.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"

namespace {

// A null output means the caller does not want the value, and nothing is written. The cast narrows
// without a check: 256 put into a U8 arrives as 0, so a wide number that only serves as a yes or
// no must be compared with zero first, as isSSCSupported does.
template <typename Out>
void put(Out* out, U64 value) {
    if (out)
        *out = static_cast<Out>(value);
}

// Taken for bool outputs because a plain function wins over a template when both match equally
// well. Every nonzero value becomes true, so a masked bit such as 0x10 need not be shifted down
// first.
void put(bool* out, U64 value) {
    if (out)
        *out = value != 0;
}

// The performance tuner keeps one entry per mode.
constexpr U8 kPerfTunerEntries = 4;

}  // namespace

// The common path of the status-and-output getters: load the record, then hand it to fill. fill
// runs only when the load succeeded, so on an error the caller's outputs keep their old contents
// and the nonzero status is the only sign. The name serves the log lines alone; each getter passes
// its own as a string, which has to be changed along with the method.
int AdapterDataOxu::infoRead(const char* name,
                             const std::function<void(const KX_CTRL_INFO&)>& fill) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = getCtlrInfo();
    if (status == 0)
        fill(*kxCtrlInfoPtr_);
    else
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - controller information not read", name);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

// Wraps infoRead for getters with a single output. The field function picks the value out of the
// record and put converts it to the output's width. With a null out the record is still loaded and
// the status still returned, so a caller can use the call just to learn whether the record can be
// read.
template <typename Out>
int AdapterDataOxu::infoAnswer(const char* name, Out* out, const InfoField& field) {
    // The captures by reference hold because infoRead calls the function before it returns and
    // does not keep it.
    return infoRead(name, [&](const KX_CTRL_INFO& info) { put(out, field(info)); });
}

// Instantiated here for every output width the getters use.
template int AdapterDataOxu::infoAnswer(const char*, bool*, const InfoField&);
// The template body lives in this source file, so a getter in another source file links only
// against the types instantiated here. A getter with a new output type needs its own line in this
// list.
template int AdapterDataOxu::infoAnswer(const char*, U8*, const InfoField&);
template int AdapterDataOxu::infoAnswer(const char*, U16*, const InfoField&);
template int AdapterDataOxu::infoAnswer(const char*, U32*, const InfoField&);

// The counterpart of infoAnswer for methods that return the answer itself. There is no status for
// the caller, so a failed load shows up as failedLoad and cannot be told from a real answer except
// in the log. Choose that value per question: true lets the caller go on as if the bit were set,
// false as if it were clear.
bool AdapterDataOxu::infoFlag(const char* name, bool failedLoad, const InfoField& field) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    bool answer = failedLoad;
    if (getCtlrInfo() == 0)
        answer = field(*kxCtrlInfoPtr_) != 0;
    else
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - controller information not read", name);
    // The retCode logged here is the answer, 1 for yes and 0 for no, not a status as in infoRead.
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, answer ? 1 : 0);
    return answer;
}

// Status-and-output getters over the held controller information.

int AdapterDataOxu::getddfSize(U16* value) {
    return infoAnswer("getddfSize", value, [](const KX_CTRL_INFO& i) { return i.ddfSize; });
}

int AdapterDataOxu::getEccBucketCount(U16* value) {
    return infoAnswer("getEccBucketCount", value,
                      [](const KX_CTRL_INFO& i) { return i.eccBucketCount; });
}

// Gives the present state from adapterStatus. Whether the controller has such a mode at all is a
// separate bit, read by isMaintenanceModeSupported.
int AdapterDataOxu::getMaintenanceMode(U8* value) {
    return infoAnswer("getMaintenanceMode", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterStatus.maintenanceMode; });
}

int AdapterDataOxu::getNumVFsEnabled(U8* value) {
    return infoAnswer("getNumVFsEnabled", value,
                      [](const KX_CTRL_INFO& i) { return i.iov.numVFsEnabled; });
}

// The mode is passed on as stored and is not compared with kPerfTunerEntries here;
// getPerfTunerValue makes its own check on the index it is given.
int AdapterDataOxu::getPerfMode(U8* value) {
    return infoAnswer("getPerfMode", value,
                      [](const KX_CTRL_INFO& i) { return i.properties.perfTuners.mode; });
}

// Reads both values of one tuner entry. The index is checked before the record is loaded, so index
// 3 is the last one accepted and index 4 returns -1 without a load. Either output may be null when
// the caller wants only the other, and neither is written on an error.
int AdapterDataOxu::getPerfTunerValue(U8 index, U8* maxFlushLines, U8* numOrderIOs) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPerfTunerValue");
    // Stays -1 only for an index past the table; otherwise the assignment inside the else-if
    // replaces it with the status of the load.
    int status = -1;
    // An entry past the table would be read from the fields behind it.
    if (index >= kPerfTunerEntries) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getPerfTunerValue - no tuner entry %u",
                  static_cast<unsigned>(index));
    } else if ((status = getCtlrInfo()) == 0) {
        const auto& entry = kxCtrlInfoPtr_->properties.perfTunerValues[index];
        put(maxFlushLines, entry.maxFlushLines);
        put(numOrderIOs, entry.numOrderIOs);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPerfTunerValue retCode = %d", status);
    return status;
}

// With a U8 output the field is passed on with its own value; only the bool outputs are reduced to
// true or false.
int AdapterDataOxu::getProfileMgmtSupport(U8* value) {
    return infoAnswer("getProfileMgmtSupport", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportProfileChange;
    });
}

// Both limits come from the same load, so they are written together or, on an error, not at all.
// The range is handed out without looking at the support bit, which isReportDelayOcrRangeSupported
// answers.
int AdapterDataOxu::getReportDelayOcrRangeforSD(U8* minTime, U8* maxTime) {
    return infoRead("getReportDelayOcrRangeforSD", [&](const KX_CTRL_INFO& i) {
        put(minTime, i.minReqTimeForSD);
        put(maxTime, i.maxReqTimeForSD);
    });
}

int AdapterDataOxu::getRevertibleHotSparesState(U16* value) {
    return infoAnswer("getRevertibleHotSparesState", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations.revertibleHotSpares;
    });
}

// Tells only whether a change is supported, from the held record. Which personality is active has
// to be asked of the controller, as personalityHas does.
int AdapterDataOxu::getsupportPersonalityChange(U8* value) {
    return infoAnswer("getsupportPersonalityChange", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportPersonalityChange;
    });
}

int AdapterDataOxu::getSupportPSMaxWithCache(U8* value) {
    return infoAnswer("getSupportPSMaxWithCache", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportPSMaxWithCache; });
}

int AdapterDataOxu::isAlarmPresent(bool* value) {
    return infoAnswer("isAlarmPresent", value,
                      [](const KX_CTRL_INFO& i) { return i.hwPresent.alarm; });
}

// Answers from pdMixSupport in the controller information. The "Mix of SSD/HDD in VD" entry of the
// capabilities report takes a manufacturing default instead, so the two answers have different
// sources.
int AdapterDataOxu::isAllowHDDSSDMix(bool* value) {
    return infoAnswer("isAllowHDDSSDMix", value,
                      [](const KX_CTRL_INFO& i) { return i.pdMixSupport.allowMixSSDHDDInLD; });
}

int AdapterDataOxu::isAllowMixInLd(bool* value) {
    return infoAnswer("isAllowMixInLd", value,
                      [](const KX_CTRL_INFO& i) { return i.pdMixSupport.allowMixInLD; });
}

int AdapterDataOxu::isAllowSSDMixInLd(bool* value) {
    return infoAnswer("isAllowSSDMixInLd", value,
                      [](const KX_CTRL_INFO& i) { return i.pdMixSupport.allowSSDMixInLD; });
}

int AdapterDataOxu::isBBMSupported(bool* value) {
    return infoAnswer("isBBMSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.ldbbm; });
}

int AdapterDataOxu::isBlockSSDWriteCacheChange(bool* value) {
    return infoAnswer("isBlockSSDWriteCacheChange", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.blockSSDWriteCacheChange;
    });
}

int AdapterDataOxu::isBreakMirrorSupported(U8* value) {
    return infoAnswer("isBreakMirrorSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportBreakMirror; });
}

int AdapterDataOxu::isCacheFlushWVSupported(bool* value) {
    return infoAnswer("isCacheFlushWVSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportCacheFlushWriteVerify;
    });
}

int AdapterDataOxu::isCbsupported(bool* value) {
    return infoAnswer("isCbsupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportCacheBypassModes;
    });
}

int AdapterDataOxu::isCpldSupported(bool* value) {
    return infoAnswer("isCpldSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportCPLDUpdate; });
}

int AdapterDataOxu::isDeqLogSupported(U32* value) {
    return infoAnswer("isDeqLogSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportDebugQueue; });
}

int AdapterDataOxu::isDiscardcacheSupported(bool* value) {
    return infoAnswer("isDiscardcacheSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.discardCacheDuringLDDelete;
    });
}

int AdapterDataOxu::isDskCachePlChnglb(bool* value) {
    return infoAnswer("isDskCachePlChnglb", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.diskCachePolicy; });
}

// Reads the same bit as isSupportEmulatedDrives; a change to one has to be made in the other too,
// or callers get different answers to the same question.
int AdapterDataOxu::isEmulatedDrivesSupported(bool* value) {
    return infoAnswer("isEmulatedDrivesSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportEmulatedDrives;
    });
}

int AdapterDataOxu::isEnclEnumSupported(bool* value) {
    return infoAnswer("isEnclEnumSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations.supportEnclEnumeration;
    });
}

// Rests on the multipath bit, so the answer follows multipath support.
int AdapterDataOxu::isEnclPartnerDevIdSupported(bool* value) {
    return infoAnswer("isEnclPartnerDevIdSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations.supportMultipath; });
}

// Derived from the bit for uneven spans rather than from any of the raidLevels bits.
int AdapterDataOxu::isEnhancedRaid1Esupported(bool* value) {
    return infoAnswer("isEnhancedRaid1Esupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportUnevenSpans;
    });
}

int AdapterDataOxu::isExpanderPresent(bool* value) {
    return infoAnswer("isExpanderPresent", value,
                      [](const KX_CTRL_INFO& i) { return i.hwPresent.expander; });
}

int AdapterDataOxu::isFactoryRepurposeSupported(U8* value) {
    return infoAnswer("isFactoryRepurposeSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportFactoryRepurpose;
    });
}

int AdapterDataOxu::isfailPdOnSmartErrorSupported(U8* value) {
    return infoAnswer("isfailPdOnSmartErrorSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportPIcontroller;
    });
}

int AdapterDataOxu::isForceEmulationSupported(bool* value) {
    return infoAnswer("isForceEmulationSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportForceTo512e;
    });
}

// The card is judged by a capability bit, the configuration page model, not by a device id.
int AdapterDataOxu::isGen2Card(bool* value) {
    return infoAnswer("isGen2Card", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations.supportConfigPageModel;
    });
}

// The same bit decides whether getShowCapabilities adds its JBOD or SystemPD entry.
int AdapterDataOxu::isJBODSupported(U32* value) {
    return infoAnswer("isJBODSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations2.supportJBOD; });
}

int AdapterDataOxu::isLargeIOSupported(U32* value) {
    return infoAnswer("isLargeIOSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportLargeIO; });
}

int AdapterDataOxu::isLargeQDSupported(U32* value) {
    return infoAnswer("isLargeQDSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportLargeQD; });
}

int AdapterDataOxu::isLdRbldErrCounterSupported(U8* value) {
    return infoAnswer("isLdRbldErrCounterSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportLdRbldErrCounter; });
}

// Says only that the mode exists on this controller; getMaintenanceMode tells its present state.
int AdapterDataOxu::isMaintenanceModeSupported(bool* value) {
    return infoAnswer("isMaintenanceModeSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportMaintenanceMode;
    });
}

int AdapterDataOxu::isManualSSCAssociation(bool* value) {
    return infoAnswer("isManualSSCAssociation", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportSSCAssociation; });
}

int AdapterDataOxu::isMemoryPresent(bool* value) {
    return infoAnswer("isMemoryPresent", value,
                      [](const KX_CTRL_INFO& i) { return i.hwPresent.memory; });
}

// The enhanced import has its own bit, apart from the foreignConfigImport bit that
// isForeignImportSupported reads, so one answer does not give the other.
int AdapterDataOxu::isNewFrnCfgAPISupported(bool* value) {
    return infoAnswer("isNewFrnCfgAPISupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations.supportEnhForeignImport;
    });
}

int AdapterDataOxu::isOCEwithNoDriveAdditionSupported(bool* value) {
    return infoAnswer("isOCEwithNoDriveAdditionSupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations.supportOCEwithNoDriveAddition;
    });
}

// This is the bit that puts "NVMe" into the supported drives of the capabilities report.
int AdapterDataOxu::isPCIESupported(bool* value) {
    return infoAnswer("isPCIESupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportPCIe;
    });
}

int AdapterDataOxu::isPDPhysicalLinkSpeedSupported(U8* value) {
    return infoAnswer("isPDPhysicalLinkSpeedSupported", value, [](const KX_CTRL_INFO& i) {
        return i.pdOperations.supportLinkSpeedPhysical;
    });
}

int AdapterDataOxu::isPDPowerOffSupported(U8* value) {
    return infoAnswer("isPDPowerOffSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportDfcDevOff; });
}

int AdapterDataOxu::isPDTempSupported(U8* value) {
    return infoAnswer("isPDTempSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportTemperature; });
}

int AdapterDataOxu::isPISupported(U8* value) {
    return infoAnswer("isPISupported", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportPIcontroller;
    });
}

int AdapterDataOxu::isPowerStateSupported(bool* value) {
    return infoAnswer("isPowerStateSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportPowerState; });
}

// Either RLQ0 bit is enough: with 0 for RAID 1E and 1 for the spanned form, 0 | 1 gives true.
// raidLevelsText looks at the same two bits one by one to choose its RAID1 and RAID10 wordings.
int AdapterDataOxu::isPRL11Supported(bool* value) {
    return infoAnswer("isPRL11Supported", value, [](const KX_CTRL_INFO& i) {
        return i.raidLevels.raidLevel_1E_RLQ0 | i.raidLevels.raidLevel_1E0_RLQ0;
    });
}

int AdapterDataOxu::isPsSupportedOnVDs(U8* value) {
    return infoAnswer("isPsSupportedOnVDs", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportPowerSavings; });
}

int AdapterDataOxu::isSanitizeExtSupported(U32* value) {
    return infoAnswer("isSanitizeExtSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportSanitizeExt; });
}

int AdapterDataOxu::IsSanitizeSupported(U32* value) {
    return infoAnswer("IsSanitizeSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportSanitize; });
}

int AdapterDataOxu::isSpinUprequiredForCfg(bool* value) {
    return infoAnswer("isSpinUprequiredForCfg", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.setPowerStateForCfg; });
}

// The record is still loaded although its contents are ignored, so a controller that cannot be
// read gives an error status instead of a plain no.
int AdapterDataOxu::isSRL03Supported(bool* value) {
    // Spanned sliced layouts are never offered, whatever the record says.
    return infoAnswer("isSRL03Supported", value, [](const KX_CTRL_INFO&) { return 0; });
}

// Reports the policy held in adapterStatus; isSSCWriteBackEnabled reads a support bit of
// ldOperations instead.
int AdapterDataOxu::isSSCPolicyWB(bool* value) {
    return infoAnswer("isSSCPolicyWB", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterStatus.SSCPolicyWB; });
}

// The comparison with zero must happen before the value reaches the U8 output. Passed on directly,
// a size of 256 would be narrowed to 0 and read as not supported; compared first, it gives 1.
int AdapterDataOxu::isSSCSupported(U8* value) {
    return infoAnswer("isSSCSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.maxConfigurableSSCSize != 0; });
}

// The SSC levels have bits of their own. raidLevel_1 may be set while this one is clear, so the
// plain RAID level cannot stand in for this answer; the same goes for the next two getters.
int AdapterDataOxu::isSSCSupportRaid1(bool* value) {
    return infoAnswer("isSSCSupportRaid1", value,
                      [](const KX_CTRL_INFO& i) { return i.raidLevels.SSCraidLevel_1; });
}

int AdapterDataOxu::isSSCSupportRaid1E(bool* value) {
    return infoAnswer("isSSCSupportRaid1E", value,
                      [](const KX_CTRL_INFO& i) { return i.raidLevels.SSCraidLevel_1E; });
}

int AdapterDataOxu::isSSCSupportRaid5(bool* value) {
    return infoAnswer("isSSCSupportRaid5", value,
                      [](const KX_CTRL_INFO& i) { return i.raidLevels.SSCraidLevel_5; });
}

// Despite the word enabled, the value is the supportSSCWriteBack bit. The policy in force is
// answered by isSSCPolicyWB.
int AdapterDataOxu::isSSCWriteBackEnabled(bool* value) {
    return infoAnswer("isSSCWriteBackEnabled", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportSSCWriteBack; });
}

int AdapterDataOxu::isSSDWearGaugeSupported(U8* value) {
    return infoAnswer("isSSDWearGaugeSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.pdOperations.supportWearGauge; });
}

int AdapterDataOxu::isSupportAllowedOpsforDrvRemoval(U32* value) {
    return infoAnswer("isSupportAllowedOpsforDrvRemoval", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportAllowedOpsforDrvRemoval;
    });
}

int AdapterDataOxu::isSupportEmergencySpares(bool* value) {
    return infoAnswer("isSupportEmergencySpares", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportEmergencySpares;
    });
}

int AdapterDataOxu::isSupportEmulatedDrives(bool* value) {
    return infoAnswer("isSupportEmulatedDrives", value, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportEmulatedDrives;
    });
}

// The same bit lists "RAID5" in the capabilities report. It says nothing about SSC, which
// isSSCSupportRaid5 covers.
int AdapterDataOxu::isSupportRaid5(bool* value) {
    return infoAnswer("isSupportRaid5", value,
                      [](const KX_CTRL_INFO& i) { return i.raidLevels.raidLevel_5; });
}

int AdapterDataOxu::isSupportRaid6(bool* value) {
    return infoAnswer("isSupportRaid6", value,
                      [](const KX_CTRL_INFO& i) { return i.raidLevels.raidLevel_6; });
}

// Takes a reference where the neighbouring getters take a pointer, so the output cannot be left
// out. On a failed load the variable keeps its old value, and the caller should set it beforehand
// or check the status.
int AdapterDataOxu::isSuspendResumeBGOpsSupported(bool& supported) {
    return infoAnswer("isSuspendResumeBGOpsSupported", &supported, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportSuspendResumeBGops;
    });
}

// The temperature is copied even when the presence bit is 0, so a caller has to look at supported
// before using the reading. Passing null for either output skips just that one.
int AdapterDataOxu::istempSensorCtrlSpt(U8* supported, U8* temperature) {
    return infoRead("istempSensorCtrlSpt", [&](const KX_CTRL_INFO& i) {
        put(supported, i.hwPresent.tempSensorCtrl);
        put(temperature, i.temperatureCtrl);
    });
}

// Works as istempSensorCtrlSpt does, with the presence bit and reading of the ROC sensor. The two
// sensors have separate bits, so one may be present without the other.
int AdapterDataOxu::istempSensorRocSpt(U8* supported, U8* temperature) {
    return infoRead("istempSensorRocSpt", [&](const KX_CTRL_INFO& i) {
        put(supported, i.hwPresent.tempSensorROC);
        put(temperature, i.temperatureROC);
    });
}

int AdapterDataOxu::isUnmapVDSupported(U8* value) {
    return infoAnswer("isUnmapVDSupported", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportScsiUnmap; });
}

int AdapterDataOxu::isupgradableCPLD(U32* value) {
    return infoAnswer("isupgradableCPLD", value,
                      [](const KX_CTRL_INFO& i) { return i.hwPresent.upgradableCPLD; });
}

// Reads supportZephrun, which is a different bit from the supportZephrunWB that isCtrlASD looks
// at.
int AdapterDataOxu::isZephrunEnabled(bool* value) {
    return infoAnswer("isZephrunEnabled", value,
                      [](const KX_CTRL_INFO& i) { return i.ldOperations.supportZephrun; });
}

// A fixed yes that never touches the controller, so the status is 0 even when the record cannot be
// read. isSRL03Supported also gives a fixed answer, but goes through the load and can fail.
int AdapterDataOxu::isSlicingSupportedWithSpanning(bool* isSupported) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSlicingSupportedWithSpanning");
    put(isSupported, 1);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isSlicingSupportedWithSpanning retCode = 0");
    return 0;
}

U32 AdapterDataOxu::isSupportDisableSESMonitoring() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSupportDisableSESMonitoring");
    const int status = getCtlrInfo();
    U32 answer = static_cast<U32>(status);
    if (status == 0)
        answer = kxCtrlInfoPtr_->adapterOperations3.supportDisableSESMonitoring ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isSupportDisableSESMonitoring retCode = %u", answer);
    return answer;
}

// Plain answers over the held controller information; each says what it
// answers when the record cannot be read.

bool AdapterDataOxu::isClearSnapDumpSupported() {
    return infoFlag("isClearSnapDumpSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportClearSnapDump;
    });
}

// Either bit makes the answer true. Whenever isCtrlGavroQuintora answers true from the same
// record, this does as well, but not the other way round, since supportZephrunWB alone is enough
// here.
bool AdapterDataOxu::isCtrlASD() {
    return infoFlag("isCtrlASD", false, [](const KX_CTRL_INFO& i) {
        return i.hwPresent.ssmSupport | i.ldOperations.supportZephrunWB;
    });
}

// A stricter question than isCtrlASD: only ssmSupport counts, and supportZephrunWB is left out.
bool AdapterDataOxu::isCtrlGavroQuintora() {
    return infoFlag("isCtrlGavroQuintora", false,
                    [](const KX_CTRL_INFO& i) { return i.hwPresent.ssmSupport; });
}

// Unlike most capability questions nearby, this one is about a state, and a failed load answers
// true: a controller that cannot be read is taken to be in this mode. Callers that act on true
// must allow for that case.
bool AdapterDataOxu::isCtrlInCertProvMode() {
    return infoFlag("isCtrlInCertProvMode", true,
                    [](const KX_CTRL_INFO& i) { return i.adapterStatus2.certificateProvision; });
}

// Here too an unreadable record counts as yes, so true means either a safe mode boot or a failed
// load; only the warning in the log tells them apart.
bool AdapterDataOxu::isCtrlInSafeModeBoot() {
    return infoFlag("isCtrlInSafeModeBoot", true,
                    [](const KX_CTRL_INFO& i) { return i.adapterStatus.safeModeBoot; });
}

// Answers true on a failed load, so a caller may go on to use the count on a controller whose
// support was not confirmed.
bool AdapterDataOxu::isCtrlSupportPDPendingDefectCount() {
    return infoFlag("isCtrlSupportPDPendingDefectCount", true, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportPDPendingDefectCount;
    });
}

bool AdapterDataOxu::isCurSpeedAndClkModeNVMeSupported() {
    return infoFlag("isCurSpeedAndClkModeNVMeSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportCurSpeedAndClkModeNVMe;
    });
}

// SAS and NVMe drives have separate bits for the current speed, so this answer must not be used
// for NVMe; isCurSpeedAndClkModeNVMeSupported covers that side.
bool AdapterDataOxu::isCurSpeedSASSupported() {
    return infoFlag("isCurSpeedSASSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportCurSpeedSAS;
    });
}

// Reads a different field from isDskCachePlChnglb, which takes ldOperations.diskCachePolicy. The
// two can disagree on the same controller.
bool AdapterDataOxu::isDiskCachesupported() {
    return infoFlag("isDiskCachesupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportDiskCacheSettingForSysPDs;
    });
}

bool AdapterDataOxu::isEncryptedMfcSupported() {
    return infoFlag("isEncryptedMfcSupported", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations4.supportEncryptedMfc; });
}

bool AdapterDataOxu::isExtMfgVPDFlashSupported() {
    return infoFlag("isExtMfgVPDFlashSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportExtMfgVPD;
    });
}

bool AdapterDataOxu::isForeignImportSupported() {
    return infoFlag("isForeignImportSupported", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations.foreignConfigImport; });
}

bool AdapterDataOxu::isHOQRebuildsupported() {
    return infoFlag("isHOQRebuildsupported", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportHOQRebuild; });
}

bool AdapterDataOxu::isImageUploadSupported() {
    return infoFlag("isImageUploadSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations4.imageUploadSupported;
    });
}

bool AdapterDataOxu::isLDHideSupported() {
    return infoFlag("isLDHideSupported", false,
                    [](const KX_CTRL_INFO& i) { return i.ldOperations.supportHide; });
}

// A failed load answers yes here, while the diagnostic, snapdump and NVMe repair questions answer
// no. Changing the second argument changes what callers do with an unreadable controller.
bool AdapterDataOxu::isNCQSupported() {
    return infoFlag("isNCQSupported", true,
                    [](const KX_CTRL_INFO& i) { return i.pdOperations.supportNCQ; });
}

bool AdapterDataOxu::isNvmeErrorDeviceConnectorIndexSupported() {
    return infoFlag("isNvmeErrorDeviceConnectorIndexSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportNvmeInitErrorDeviceConnectorIndex;
    });
}

bool AdapterDataOxu::isNVMeRepairSupported() {
    return infoFlag("isNVMeRepairSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportNVMeRepair;
    });
}

bool AdapterDataOxu::isNvmeWidthsSupported() {
    return infoFlag("isNvmeWidthsSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportNvmeWidths;
    });
}

// On-demand dumps have their own bit; a yes from isSnapDumpSupported does not carry over to this
// question.
bool AdapterDataOxu::isOnDemandSnapDumpSupported() {
    return infoFlag("isOnDemandSnapDumpSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportOnDemandSnapDump;
    });
}

bool AdapterDataOxu::isParallelPDFwUpdateSupported() {
    return infoFlag("isParallelPDFwUpdateSupported", false,
                    [](const KX_CTRL_INFO& i) { return i.pdOperations.supportParallelPDFwUpdate; });
}

bool AdapterDataOxu::isPlatformSecSupported() {
    return infoFlag("isPlatformSecSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportPlatformSec;
    });
}

bool AdapterDataOxu::isPointInTimeProgressSupported() {
    return infoFlag("isPointInTimeProgressSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportPointInTimeProgress;
    });
}

bool AdapterDataOxu::isPredFailDATimeSupported() {
    return infoFlag("isPredFailDATimeSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportPredFailDATimer;
    });
}

// Asks for the support bit that getReportDelayOcrRangeforSD does not test itself. A caller wanting
// the range should ask here first, since that getter returns whatever the time fields hold.
bool AdapterDataOxu::isReportDelayOcrRangeSupported() {
    return infoFlag("isReportDelayOcrRangeSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportReportDelayOcrRange;
    });
}

bool AdapterDataOxu::isSelfDiagnosticsSupported() {
    return infoFlag("isSelfDiagnosticsSupported", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations.selfDiagnostic; });
}

bool AdapterDataOxu::isSnapDumpPTBToggleSupported() {
    return infoFlag("isSnapDumpPTBToggleSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.SnapDumpPTBToggleSupport;
    });
}

// The basic support bit, not the current setting: whether snapdump is switched on is a property,
// shown as "Enable Snapdump" by getShowCapabilities. Clearing, on-demand dumps and the PTB toggle
// are each answered from another bit.
bool AdapterDataOxu::isSnapDumpSupported() {
    return infoFlag("isSnapDumpSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations5.supportSnapDump;
    });
}

// True also stands for a record that could not be read.
bool AdapterDataOxu::isSupportDegradedMedia() {
    return infoFlag("isSupportDegradedMedia", true,
                    [](const KX_CTRL_INFO& i) { return i.pdOperations.supportDegradedMedia; });
}

bool AdapterDataOxu::isSupportDisableAutoSelectBootDrive() {
    return infoFlag("isSupportDisableAutoSelectBootDrive", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportDisableAutoSelectBootDrive;
    });
}

bool AdapterDataOxu::isSupportEnclExt() {
    return infoFlag("isSupportEnclExt", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations2.supportExtEnclDrvCount;
    });
}

bool AdapterDataOxu::isSupportExtLDAllowedOps() {
    return infoFlag("isSupportExtLDAllowedOps", false,
                    [](const KX_CTRL_INFO& i) { return i.ldOperations.supportExtLDAllowedOps; });
}

bool AdapterDataOxu::isSupportKxArrayExt() {
    // Without the record the standard layout is the one that can be read: a
    // failed read must not make the configuration be parsed in the other one.
    return infoFlag("isSupportKxArrayExt", false, [](const KX_CTRL_INFO& i) {
        // Both bits are required: with ctrlInfoExtSupported at 1 and kxConfigExt2Supported at 0, 1
        // & 0 gives false and the standard layout is kept.
        return i.adapterOperations4.ctrlInfoExtSupported &
               i.adapterOperationExt.adapterOperations5.kxConfigExt2Supported;
    });
}

bool AdapterDataOxu::isSupportLimitMaxRateSATA() {
    return infoFlag("isSupportLimitMaxRateSATA", true,
                    [](const KX_CTRL_INFO& i) { return i.pdOperations.supportLimitMaxRateSATA; });
}

// An unreadable record answers true, so a yes here does not prove that the controller reported the
// erase.
bool AdapterDataOxu::isSupportNVCacheErase() {
    return infoFlag("isSupportNVCacheErase", true,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations3.supportNVCacheErase; });
}

// NVMe polling has a bit of its own, apart from the general one behind
// isSupportThermalPollInterval. Both questions answer true when the load fails.
bool AdapterDataOxu::isSupportNVMeThermalPollInterval() {
    return infoFlag("isSupportNVMeThermalPollInterval", true, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportNvmeThermalPoll;
    });
}

bool AdapterDataOxu::isSupportRealTimeScheduler() {
    return infoFlag("isSupportRealTimeScheduler", false,
                    [](const KX_CTRL_INFO& i) { return i.adapterOperations2.realTimeScheduler; });
}

bool AdapterDataOxu::isSupportThermalPollInterval() {
    return infoFlag("isSupportThermalPollInterval", true, [](const KX_CTRL_INFO& i) {
        return i.adapterOperations3.supportThermalPollInterval;
    });
}

bool AdapterDataOxu::isTargetIdReuseSupported() {
    return infoFlag("isTargetIdReuseSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations6.supportTargetIdReuse;
    });
}

// The field is a count, not a bit. infoFlag compares it with zero, so a maximum of 1 or 16 gives
// true and 0 gives false; the number itself appears in the report as "Max Transportable DGs".
bool AdapterDataOxu::isTransportReadySupported() {
    return infoFlag("isTransportReadySupported", false,
                    [](const KX_CTRL_INFO& i) { return i.maxTransportableVDs; });
}

// Defaults to yes when the record cannot be loaded, as isNCQSupported does.
bool AdapterDataOxu::isWCESupported() {
    return infoFlag("isWCESupported", true,
                    [](const KX_CTRL_INFO& i) { return i.pdOperations.supportWCE; });
}

// Configuration changes allowed now. A controller that does not validate
// changes allows every one and keeps no record of them.

int AdapterDataOxu::doesFWSupportCfgValidation(bool* isSupported) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::doesFWSupportCfgValidation");
    // Only passes the question on, adding its own log lines. The output is as the inner call
    // leaves it, so it should be read only after a status of 0.
    const int status = doesFWSupportAllowedOpValdation(isSupported);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::doesFWSupportCfgValidation retCode = %d", status);
    return status;
}

// Answers one allowed-change question in two steps: first whether the controller validates changes
// at all, then, only if it does, the current bits. A controller without validation gets a yes and
// is not asked for the bits. If either step fails, its status is returned and value is left as it
// was.
int AdapterDataOxu::allowedOpAnswer(const char* name, bool* value, U32 mask) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    bool validates = false;
    int status = doesFWSupportCfgValidation(&validates);
    if (status == 0) {
        // The bits are read anew before the mask is applied, because they change while the
        // controller runs. With bits 0x5 and a mask of 0x4 the result is 4, which put turns into
        // true; a mask of 0x2 gives 0 and false.
        if (!validates)
            put(value, 1);
        else if ((status = getConfigAllowedOps()) == 0)
            put(value, kxCfgAllowedOps_.w & mask);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

// Builds the mask through the same union that the controller's answer is read from, so the
// position of the bit follows the structure and is not repeated here as a number.
int AdapterDataOxu::isAddConfigAllowed(bool* value) {
    KX_CONFIG_ALLOWED_OPS bit;
    // The whole word has to be cleared before the one bit is set. The union starts with
    // indeterminate contents, and any stray bit in the mask could turn a no into a yes.
    bit.w = 0;
    bit.bits.addConfig = 1;
    return allowedOpAnswer("isAddConfigAllowed", value, bit.w);
}

// Same pattern as isAddConfigAllowed. A further question of this kind needs just its own bit in
// the mask and its name for the log.
int AdapterDataOxu::isClearConfigAllowed(bool* value) {
    KX_CONFIG_ALLOWED_OPS bit;
    bit.w = 0;
    bit.bits.clearConfig = 1;
    return allowedOpAnswer("isClearConfigAllowed", value, bit.w);
}

bool AdapterDataOxu::isMakeEPDAllowed() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isMakeEPDAllowed");
    bool validates = false;
    bool answer = true;
    // The order of the conditions matters: the allowed bits are fetched only when the controller
    // validates changes, and makeEPD is looked at only after that fetch returned 0, so bits left
    // from an earlier question are not used.
    if (doesFWSupportCfgValidation(&validates) == 0)
        answer = validates && getConfigAllowedOps() == 0 && kxCfgAllowedOps_.bits.makeEPD != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isMakeEPDAllowed retCode = %d", answer ? 1 : 0);
    return answer;
}

// The personality can change while the controller runs, so it is asked again
// at every question.

bool AdapterDataOxu::personalityHas(const char* name, U8 personality) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    KX_CTRL_PERSONALITY_INFO info;
    // Clears the whole structure, padding included, so that neither the command nor the test below
    // works on leftover stack contents.
    std::memset(&info, 0, sizeof(info));
    const int status = sendDcmd(KX_DCMD_CTRL_PERSONALITY_GET, mailbox(), &info, 0, sizeof(info));
    // The status is tested first, so the bitmap counts only after a successful command; a failed
    // one answers false. The bitmap may carry several personalities at once, hence the mask test
    // rather than a comparison for equality.
    const bool answer = status == 0 && (info.personalityBitmap & personality) != 0;
    if (status != 0)
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - personality not read, status %d", name, status);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, answer ? 1 : 0);
    return answer;
}

// Each call sends a command to the controller, so a caller that needs the answer several times for
// one decision should keep it.
bool AdapterDataOxu::isSDSsupported() {
    return personalityHas("isSDSsupported", KX_CTRL_PERSONALITY_SDS);
}

// Sends its own command, apart from the one in isSDSsupported. Two answers taken one after the
// other may therefore describe different moments.
bool AdapterDataOxu::isJBODPersonalitysupported() {
    return personalityHas("isJBODPersonalitysupported", KX_CTRL_PERSONALITY_JBOD);
}

// The manufacturing defaults say how the configuration readers take RAID 1E.

int AdapterDataOxu::isTreatR1EAsR10(bool* TreatR1EAsR10) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isTreatR1EAsR10");
    const int status = getMFCdata();
    // The defaults are dereferenced only after a successful load, and on an error the output stays
    // as it was. raidLevelsText reads the same field when it words the RAID1 entry.
    if (status == 0)
        put(TreatR1EAsR10, kxMFCDefPtr_->treatR1EAsR10);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isTreatR1EAsR10 retCode = %d", status);
    return status;
}
