// The controller data object of the firmware interface: one per RAID
// controller and Adapter. It fetches the controller's records on first use
// and keeps them for its life, answers getters from them, holds setters'
// changes until the record's end-update call writes them back, and sends
// every controller command through Controller::execute.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "libmods/DataPro/OxuRecords.h"
#include "libmods/RaidLib/RaidElem/AdapterData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBiosData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCcSchedule.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlAllowedOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashCompInfoList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

class AdapterDataOxu : public AdapterData {
  public:
    // Takes over idPtr (null for the controller's object); sends nothing.
    AdapterDataOxu(Controller* controllerPtr, RaidElementId* idPtr);
    // Frees every held record; changes never ended are dropped.
    ~AdapterDataOxu() override;

    // Record cache: begin and end of the deferred updates.
    int beginCtlrPropUpdate() override;
    int endCtlrPropUpdate() override;
    int endCtlrPropExtUpdate() override;
    int beginBIOSDataUpdate() override;
    int endBIOSDataUpdate() override;
    int beginMuxModeUpdate() override;
    int endMuxModeUpdate() override;

    // Identity.
    int getFwVersion(std::string& fwVer) override;
    int getBIOSVersion(std::string& BIOSVer) override;
    int getBootBlkVersion(std::string& bBlkVer) override;
    int getPackageVersion(std::string& packageVer) override;
    int getProductName(std::string& productName) override;
    int getPortCount(U8* count) override;
    int getPdCount(U16* count) override;
    int getVdCount(U16* count) override;
    int getCtrlMemorySize(U16* memSize) override;
    int getDomainId(std::string& domainId) override;
    int doesFWSupportAllowedOpValdation(bool* isSupported) override;
    int doesAppNeedToBeUpdated(bool* update, U16* firmwareFwdCompVer, U16* appFwdCompVer) override;
    int doesFwNeedToBeUpdated(bool* update, U16* firmwareBkwdCompVer, U16* appBkwdCompVer) override;
    int getControllerInfo(KX_CTRL_INFO* info) override;
    int isWritePolicy(U8* supportwrtPolicy) override;
    int getOem(int* oem) override;
    int getCtrlManfactureSno(std::string** namePtrP, U8 deviceId) override;
    int getHostInfo(U8* pciSlotID) override;
    // The controller's clock; the record is meaningful only on success.
    int getCtrlTime(KX_TIME_STAMP* ctrlTime);

    // New virtual drives: defaults, drive mixing, RAID levels and their limits.
    int getDefaultWrPolicy(U8* defWrPolicy) override;
    int getDefaultWriteCacheBadBBU(U8* defCacheBadBBU) override;
    int getDefaultRdPolicy(U8* defRdPolicy) override;
    int getDefaultCachePolicy(U8* defCachePolicy) override;
    int getDefaultStrpSz(U8* defStrpSz) override;
    int getDefaultDiskCachePolicy(U8* defDiskCacheP) override;
    int isAllowHDDSSDMix(bool* value) override;
    int isAllowSSDMixInLd(bool* value) override;
    int isAllowMixInLd(bool* value) override;
    int isEnhancedRaid1Esupported(bool* value) override;
    int isPRL11Supported(bool* value) override;
    int isSRL03Supported(bool* value) override;
    int isSlicingSupportedWithSpanning(bool* isSupported) override;
    bool isCtrlGavroQuintora() override;
    int getMaxAllowedVd(U8* value) override;
    int getMaxLdPerArray(U8* value) override;
    bool isMultiSpanRaidLevel(U8 RaidLevel) override;
    int getMinSpanCount(U8* minSpanCount, U8 RaidLevel) override;
    int getMaxSpanCount(U8* maxSpanCount, U8 RaidLevel) override;
    int getMinPdPerSpan(U8* minPdPerSpan, U8 RaidLevel) override;
    int getMaxPdPerSpan(U8* maxPdPerSpan, U8 RaidLevel) override;
    int getSupportedRaidLevels(RaidLevelList** raidLevelListPtr) override;
    int getValidStrpSzLst(StrpSzList** strpSzListPtr) override;
    int getValidWrPolicyLst(WrPolicyList** value) override;
    int getValidRdPolicyLst(RdPolicyList** rdPolicyListPtr) override;
    int getValidCachePolicy(CachePolicyList** cachePolicyListPtr) override;

    // What the configuration snapshot and the enclosure list ask before they
    // read the configuration records.
    int isEnclPartnerDevIdSupported(bool* value) override;
    bool isSupportEnclExt() override;
    bool isSupportKxArrayExt() override;
    int isTreatR1EAsR10(bool* TreatR1EAsR10) override;

    // Controller properties: rates, intervals, counts and switches, changed in
    // the held copy and sent by the end-update calls.
    int getseqNum(U16* value) override;
    int setseqNum(U16* value) override;
    int getpredFailPollInterval(U16* value) override;
    int setpredFailPollInterval(U16* value) override;
    int getintThrottleCount(U16* value) override;
    int setintThrottleCount(U16* value) override;
    int getintThrottleTimeUs(U16* value) override;
    int setintThrottleTimeUs(U16* value) override;
    int getRebuildRate(U8* value) override;
    int setRebuildRate(U8* value) override;
    int getpatrolReadRate(U8* value) override;
    int setpatrolReadRate(U8* value) override;
    int getbgiRate(U8* value) override;
    int setbgiRate(U8* value) override;
    int getccRate(U8* value) override;
    int setccRate(U8* value) override;
    int getreconRate(U8* value) override;
    int setreconRate(U8* value) override;
    int getcacheFlushInterval(U8* value) override;
    int setcacheFlushInterval(U8* value) override;
    int getspinupDriveCount(U8* value) override;
    int setspinupDriveCount(U8* value) override;
    int getspinupDelay(U8* value) override;
    int setspinupDelay(U8* value) override;
    int getclusterState(U8* value) override;
    int setclusterState(U8 value) override;
    int getcoercionMode(U8* value) override;
    int setcoercionMode(U8* value) override;
    int getautoRbldState(U8* value) override;
    int setautoRbldState(U8* value) override;
    int getBatteryWarningState(U8* value) override;
    int setBatteryWarningState(U8 value) override;
    int getEccBucketSize(U8* value) override;
    int setEccBucketSize(U8 value) override;
    int getEccBucketLeakRate(U16* value) override;
    int setEccBucketLeakRate(U16 value) override;
    int getRestoreHotSpareOnInsertState(U8* value) override;
    int setRestoreHotSpareOnInsertState(U8 value) override;
    int getExposeEnclDevicesState(U8* value) override;
    int setExposeEnclDevicesState(U8* value) override;
    int getMaintPDFailHistState(U8* value) override;
    int setMaintPDFailHistState(U8* value) override;
    int getAbortCCOnError(U8* value) override;
    int setAbortCCOnError(U8 value) override;
    int getautoDetectBackPlaneState(U8* value) override;
    int setautoDetectBackPlaneState(U8* value) override;
    int getDefaultSnapshotSpace(U8* value) override;
    int setDefaultSnapshotSpace(U8 value) override;
    int getCopyBackState(U32* value) override;
    int setCopyBackState(U32* value) override;
    int getSMARTCopyBackState(U32* value) override;
    int setSMARTCopyBackState(U32* value) override;
    int getPrCorrectUncfgdAreas(U32* value) override;
    int setPrCorrectUncfgdAreas(U32* value) override;
    int getNCQState(U32* value) override;
    int setNCQState(U32 value) override;
    int getSSDSMARTCopyBackState(U32* value) override;
    int setSSDSMARTCopyBackState(U32* value) override;
    int getSSDPatrolReadState(U8* value) override;
    int setSSDPatrolReadState(U8 value) override;
    int getEnableSpinDnUnconfState(U32* value) override;
    int setEnableSpinDnUnconfState(U32 value) override;
    int getAutoEnhancedImportState(U32* value) override;
    int setAutoEnhancedImportState(U32 value) override;
    int getOnlineCtrlResetState(U8* value) override;
    int setOnlineCtrlResetState(U8 value) override;
    int getBootWithPinnedCacheState(U8* value) override;
    int setBootWithPinnedCacheState(U8 value) override;
    int getDisableSpinDnHSState(U32* value) override;
    int setDisableSpinDnHSState(U32 value) override;
    int getJBODState(U32* value) override;
    int setJBODState(U32* value) override;
    int getCacheBypassState(U32* value) override;
    int setCacheBypassState(U32* value) override;
    int isDiskActivityUsedForLocate(U8* value) override;
    int setUseDiskActivityForLocate(U8 value) override;
    int getPreventEnablePI(U8* value) override;
    int setPreventEnablePI(U8* value) override;
    int getPreventPIImport(U8* value) override;
    int setPreventPIImport(U8* value) override;
    int getUseGlobalSparesForEmergency(U8* value) override;
    int setUseGlobalSparesForEmergency(U8* value) override;
    int getUseUnconfGoodForEmergency(U8* value) override;
    int setUseUnconfGoodForEmergency(U8* value) override;
    int getUseEmergencySparesForSMARTer(U8* value) override;
    int setUseEmergencySparesForSMARTer(U8* value) override;
    int getForceSGPIO(U8* value) override;
    int setForceSGPIO(U8* value) override;
    int getfailPdOnSmartError(U8* value) override;
    int setfailPdOnSmartError(U8* value) override;
    int getFlushWriteVerify(U8* value) override;
    int setFlushWriteVerify(U8 value) override;
    int getImmediateIO(U8* value) override;
    int setImmediateIO(U8 value) override;
    int getLDRestriction(bool& restrict) override;
    int setLDRestriction(bool value) override;
    int getLimitMaxRateSATA3G(U8* value) override;
    int setLimitMaxRateSATA3G(U8 value) override;
    int getDriveActivityLED(U8* value) override;
    int setDriveActivityLED(U8 value) override;
    int getDisableSESMonitoring(U8* value) override;
    int setDisableSESMonitoring(U8 value) override;
    int setAllCopyback(U32* value) override;
    // Extended controller settings and the snapshot and virtual-drive-limit
    // answers beside them.
    int getLargeIOSupport(U8* value) override;
    int setLargeIOSupport(U8 value) override;
    int getLargeQDepth(U8* value) override;
    int setLargeQDepth(U8 value) override;
    int getSesMultiPathConfig(U8* value) override;
    int setSesMultiPathConfig(U8 value) override;
    int getEnableSnapDump(U8* value) override;
    int setEnableSnapDump(U8 value) override;
    int getScsiUnmap(U8* value) override;
    int setScsiUnmap(U8 value) override;
    int getFirmwareBasedDeviceOrdering(U8* value) override;
    int setFirmwareBasedDeviceOrdering(U8 value) override;
    int getParityReadCacheByPass(bool* value) override;
    int setParityReadCacheByPass(bool value) override;
    int getOverRideSlowArrayThreshold(bool* value) override;
    int setOverRideSlowArrayThreshold(bool value) override;
    int getReferenceClockSetting(U8* value) override;
    int setReferenceClockSetting(U8 value) override;
    int getPerstSetting(U8* value) override;
    int setPerstSetting(U8 value) override;
    int getCaptureSodPlLogsSetting(U8* value) override;
    int setCaptureSodPlLogsSetting(U8 value) override;
    int getDefaultViewSpace(U8* value) override;
    int setDefaultViewSpace(U8 value) override;
    int getAutoSnapshotSpace(U8* value) override;
    int setAutoSnapshotSpace(U8 value) override;
    int getSpinDownTime(U16* value) override;
    int setSpinDownTime(U16 value) override;
    int getDefaultLDPSPolicy(U8* value) override;
    int setDefaultLDPSPolicy(U8 value) override;
    int getDisableLDPSInterval(U8* value) override;
    int setDisableLDPSInterval(U8 value) override;
    int getDisableLdPsTime(U16* value) override;
    int setDisableLdPsTime(U16 value) override;
    int getSpinUpEncDrvCnt(U8* value) override;
    int setSpinUpEncDrvCnt(U8 value) override;
    int getSpinUpEncDelay(U8* value) override;
    int setSpinUpEncDelay(U8 value) override;
    int setPerfMode(U8 value) override;
    int setPerfTunerValue(U8 index, U8 maxFlushLines, U8 numOrderIOs) override;
    int getHDDThermalPollInterval(U16* value) override;
    int setHDDThermalPollInterval(U16* value) override;
    int getSSDThermalPollInterval(U16* value) override;
    int setSSDThermalPollInterval(U16* value) override;
    int getJbodWriteCache(U8* value) override;
    int setJbodWriteCache(U8* value) override;
    int getPDDgdDetectionType(U8* value) override;
    int setPDDgdDetectionType(U8 value) override;
    int getPDDgdCorrectiveAction(U8* value) override;
    int setPDDgdCorrectiveAction(U8 value) override;
    int getPDDgdErrorThreshold(U8* value) override;
    int setPDDgdErrorThreshold(U8 value) override;
    int getPredFailDAInterval(U16* value) override;
    int setPredFailDAInterval(U16 value) override;
    int getEnablePdSpindownAtShutdown(U8* value) override;
    int setEnablePdSpindownAtShutdown(U8 value) override;
    int getEnableInactivityPrint(U8* value) override;
    int setEnableInactivityPrint(U8 value) override;
    int getAutoSelectBootDrive(U8* value) override;
    int setAutoSelectBootDrive(U8 value) override;
    int getNVMeThermalPollInterval(U16* value) override;
    int setNVMeThermalPollInterval(U16 value) override;
    int isAutoSnapshotSupported(bool* value) override;
    int isAutoDeleteLastSnapshotSupported(bool* value) override;
    int setAutoSnapshotSupport(bool value) override;
    int setAutoDeleteLastSnapshotSupport(bool value) override;
    int getSnapshotState(U32* value) override;
    int isSnapshotSupported(U8* value) override;
    bool isLDExtensionSupported() override;

    // Firmware images in flash, the controller summary and the Basics,
    // Version, Bus and Pending Images sections of the controller report.
    int supportFlashCompInfo(bool* support) override;
    int FwtypeModeSupported(bool* support) override;
    int getFwBootTypeMode(U8* value) override;
    int setFwBootTypeMode(U8 value) override;
    int getShowDualImages(json::Object& obj) override;
    int getlocaleFwVersion(char* PackageVer) override;
    int getBasicCtrlInfo(json::Object& objObj) override;
    int getShowBus(json::Object& obj) override;
    int getShowBasic(json::Object& objBasic) override;
    int getShowVersion(json::Object& objResp) override;
    int getShowPendingImages(json::Object& obj) override;

    // Connectors, SAS PHYs and link speeds, PCIe lanes, multiplexers and the
    // controller's own SAS address.
    int moreThan8Phys(bool* value) override;
    int moreThan16Phys(bool* value) override;
    int isSetLinkSpeedSupported(U8* value) override;
    bool isPhyStateControlSupported() override;
    U8 doesControllerSupportPortNumInSmp() override;
    int getConnectorCount(U8* countPtr) override;
    int getConnectorLocation(U8 index, U8* locationPtr) override;
    int getConnectorName(U8 index, std::string** namePtrP) override;
    int getConnectorIndexByName(std::string namePtrP) override;
    int getConnectorsValue(KX_SAS_CONNECTORS* connectorinfo) override;
    int getPhyCount(U32* count) override;
    int isPhyDisable(int phyNo, bool* status) override;
    int getPhyConnection(U8* phyConnection, U8 phyNo) override;
    int getSASAddress(int phyNo, U64* SASAddr) override;
    int getSASPortNumber(int phyNo, U32* sasPortNumber) override;
    int getSASPortNumberValid(int phyNo, U32* sasPortNumberValid) override;
    int getConnectorIndex(int phyNo, U8* connectorIndex) override;
    int getLinkSpeed(int phyNo, U32* linkSpeed) override;
    int setLinkSpeed(int phyNo, U32 linkSpeed) override;
    // The report text of a link-speed code; "N/A" for a code it does not know.
    const char* GetSASPhyLinkSpeed(U8 linkSpeed);
    int getAllLaneConnectionInfo(U8* allLaneConnInfo) override;
    int getLaneConnectionInfo(U8* laneConnection, U8 laneID) override;
    int getMuxCount(U8* muxCount) override;
    int getMuxMode(U8* muxMode, U8 muxNo) override;
    int setMuxMode(U8 muxMode, U8 muxNo) override;
    int getAdpSASAddress(U64* SASAddr) override;
    int adpSetSASAdd(U64 sasAddress, bool isGen2Adapter) override;
    int GetExpanderNumPhy(U64 sasAddr, U8* numPhy) override;

    // Capability queries: bit sets and counts of the held controller
    // information, the allowed configuration changes and the personality.
    int getddfSize(U16* value) override;
    int getEccBucketCount(U16* value) override;
    int getMaintenanceMode(U8* value) override;
    int getNumVFsEnabled(U8* value) override;
    int getPerfMode(U8* value) override;
    // index 0-3; -1 for any other.
    int getPerfTunerValue(U8 index, U8* maxFlushLines, U8* numOrderIOs) override;
    int getProfileMgmtSupport(U8* value) override;
    int getReportDelayOcrRangeforSD(U8* minTime, U8* maxTime) override;
    int getRevertibleHotSparesState(U16* value) override;
    int getsupportPersonalityChange(U8* value) override;
    int getSupportPSMaxWithCache(U8* value) override;
    int isAddConfigAllowed(bool* value) override;
    int isAlarmPresent(bool* value) override;
    int isBBMSupported(bool* value) override;
    int isBlockSSDWriteCacheChange(bool* value) override;
    int isBreakMirrorSupported(U8* value) override;
    int isCacheFlushWVSupported(bool* value) override;
    int isCbsupported(bool* value) override;
    int isClearConfigAllowed(bool* value) override;
    bool isClearSnapDumpSupported() override;
    int isCpldSupported(bool* value) override;
    bool isCtrlASD() override;
    bool isCtrlInCertProvMode() override;
    bool isCtrlInSafeModeBoot() override;
    bool isCtrlSupportPDPendingDefectCount() override;
    bool isCurSpeedAndClkModeNVMeSupported() override;
    bool isCurSpeedSASSupported() override;
    int isDeqLogSupported(U32* value) override;
    int isDiscardcacheSupported(bool* value) override;
    bool isDiskCachesupported() override;
    int isDskCachePlChnglb(bool* value) override;
    int isEmulatedDrivesSupported(bool* value) override;
    int isEnclEnumSupported(bool* value) override;
    bool isEncryptedMfcSupported() override;
    int isExpanderPresent(bool* value) override;
    bool isExtMfgVPDFlashSupported() override;
    int isFactoryRepurposeSupported(U8* value) override;
    int isfailPdOnSmartErrorSupported(U8* value) override;
    int isForceEmulationSupported(bool* value) override;
    bool isForeignImportSupported() override;
    int isGen2Card(bool* value) override;
    bool isHOQRebuildsupported() override;
    bool isImageUploadSupported() override;
    bool isJBODPersonalitysupported() override;
    int isJBODSupported(U32* value) override;
    int isLargeIOSupported(U32* value) override;
    int isLargeQDSupported(U32* value) override;
    bool isLDHideSupported() override;
    int isLdRbldErrCounterSupported(U8* value) override;
    // One update of a schedule record (patrol read, else the consistency
    // check): the record is read once here, every change until the end is
    // made in the held record only, and the end writes it once when a
    // change was made. The begin answers the read's status.
    int beginScheduleUpdate(bool patrolRead) override;
    int endScheduleUpdate() override;
    int isMaintenanceModeSupported(bool* value) override;
    bool isMakeEPDAllowed() override;
    int isManualSSCAssociation(bool* value) override;
    int isMemoryPresent(bool* value) override;
    bool isNCQSupported() override;
    int isNewFrnCfgAPISupported(bool* value) override;
    bool isNvmeErrorDeviceConnectorIndexSupported() override;
    bool isNVMeRepairSupported() override;
    bool isNvmeWidthsSupported() override;
    int isOCEwithNoDriveAdditionSupported(bool* value) override;
    bool isOnDemandSnapDumpSupported() override;
    bool isParallelPDFwUpdateSupported() override;
    int isPCIESupported(bool* value) override;
    int isPDPhysicalLinkSpeedSupported(U8* value) override;
    int isPDPowerOffSupported(U8* value) override;
    int isPDTempSupported(U8* value) override;
    int isPISupported(U8* value) override;
    bool isPlatformSecSupported() override;
    bool isPointInTimeProgressSupported() override;
    int isPowerStateSupported(bool* value) override;
    bool isPredFailDATimeSupported() override;
    int isPsSupportedOnVDs(U8* value) override;
    bool isReportDelayOcrRangeSupported() override;
    int isSanitizeExtSupported(U32* value) override;
    int IsSanitizeSupported(U32* value) override;
    bool isSDSsupported() override;
    bool isSelfDiagnosticsSupported() override;
    bool isSnapDumpPTBToggleSupported() override;
    bool isSnapDumpSupported() override;
    int isSpinUprequiredForCfg(bool* value) override;
    int isSSCPolicyWB(bool* value) override;
    int isSSCSupported(U8* value) override;
    int isSSCSupportRaid1(bool* value) override;
    int isSSCSupportRaid1E(bool* value) override;
    int isSSCSupportRaid5(bool* value) override;
    int isSSCWriteBackEnabled(bool* value) override;
    int isSSDWearGaugeSupported(U8* value) override;
    int isSupportAllowedOpsforDrvRemoval(U32* value) override;
    bool isSupportDegradedMedia() override;
    bool isSupportDisableAutoSelectBootDrive() override;
    // The load's status when the information cannot be read, else 1 or 0.
    U32 isSupportDisableSESMonitoring() override;
    int isSupportEmergencySpares(bool* value) override;
    int isSupportEmulatedDrives(bool* value) override;
    bool isSupportExtLDAllowedOps() override;
    bool isSupportLimitMaxRateSATA() override;
    bool isSupportNVCacheErase() override;
    bool isSupportNVMeThermalPollInterval() override;
    int isSupportRaid5(bool* value) override;
    int isSupportRaid6(bool* value) override;
    bool isSupportRealTimeScheduler() override;
    bool isSupportThermalPollInterval() override;
    int isSuspendResumeBGOpsSupported(bool& supported) override;
    bool isTargetIdReuseSupported() override;
    int istempSensorCtrlSpt(U8* supported, U8* temperature) override;
    int istempSensorRocSpt(U8* supported, U8* temperature) override;
    bool isTransportReadySupported() override;
    int isUnmapVDSupported(U8* value) override;
    int isupgradableCPLD(U32* value) override;
    bool isWCESupported() override;
    int isZephrunEnabled(bool* value) override;

    // Controller operations: one command each, the status handed back.
    int adpShutDown(bool drvSpinDown) override;
    int adpRestart(bool drvSpinDown) override;
    int setfactoryDefaults() override;
    int setfactoryRepurpose() override;
    int flushCache() override;
    int downgrade() override;
    int setMaintenanceMode(U8 mode) override;
    int setPersonality(U16 bitmap) override;
    int setPersonality(U16 bitmap, U16 profileId) override;
    int setDrivePowerState(U16 enclId, U16 slotID, U8 pwrState) override;
    // 0 off, 1 on, 2 silenced; 3 when the controller has no alarm.
    int getalarmState(U8* alarmState) override;
    // 0 disable, 1 enable, 2 silence; the cached properties follow 0 and 1.
    int setalarmState(U8 alarmStatus) override;
    int getPersonality(KX_CTRL_PERSONALITY_INFO* info) override;
    int getProfileData(U8* profileData, U16 size) override;
    int getIOVPrivateInfo(KX_CTRL_IOV_PRIVATE_INFO* info) override;
    // isErase false only reports the block counts.
    int adpFlashErase(U64* badBlockCount, bool isErase, U64* totalBlockCount) override;

    // Event log and event capture.
    // The record stays the object's, valid until a later call fails.
    int getEventLogInfo(EVT_LOG_INFO** eventLogInfo) override;
    int getEventCnt(U32* eventCnt, U32 startSeqNo, U32 eventClassLocale) override;
    int getEventList(U32 startSeqNumber, char* dataBuffer, U32 dataLen,
                     U32 eventClassLocale) override;
    int clearEventLog() override;
    int disableAEC() override;
    int stopAEC() override;
    int startAEC(U32 numEvents) override;
    int setAECCaptureMode(U8 captureMode) override;
    int filterAECMask(U32 filterValue, U8 group) override;
    int clearAECMask(U32 filterValue, U8 group) override;
    // The caller's buffer holds one 32768-byte segment.
    int getAEC(U8* aecDataBuffer, U8 segNum, U32* segRemaining) override;
    int showAECSettings(KX_AEC_SETTINGS* aecSettings) override;

    // Diagnostics, configuration pages, snapdumps, out-of-band management,
    // platform security, NVMe repair, caches and monitoring.
    int startDiag(U32 duration, json::Array* objResp) override;
    // A duration of more than 255 s does not fit the request and is refused.
    int startDiagPhyLoopBackTest(U32 duration, json::Array* objResp, bool* status) override;
    int getConfigPageInfo(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* CfgPgPhy1Ptr) override;
    int getConfigPageInfoMPI2(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* CfgPgPhy1Ptr) override;
    int getMfgExtPage(U8* ptrMfgExtPage, U8 pageNo, int pageLength) override;
    int getSecurityPage0(U8 slotGroup, U8 slot, int pageLength, U8* securityPage0) override;
    int getConfigPageHeader(U32 Page, U32 Extnded, U32 PageNo, U32 PageAddress,
                            MPI2_CONFIG_PAGE_HEADER* Hdr);
    // Pages handed out through Pagebuffer are the caller's (delete[]).
    int getConfigPageGeneric(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress, bool persistent,
                             U8** Pagebuffer, int* size) override;
    int readManufacturingPage(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                              bool persistent, U8** Pagebuffer, int* size) override;
    int writeManufacturingPage(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                               bool persistent, U8** Pagebuffer, int* size) override;
    int getSnapDumpInfo(KX_SNAPDUMP_PROPERTIES* prop) override;
    int setSnapDumpInfo(U8 snapDumpNum, U8 trigSnapdumpMinNumSecBforeOcr, bool ptbVal) override;
    int getSnapDumpHDR(U8* snapdumpHdr, U32 hdrFullSize) override;
    int getSnapDumpData(U8* snapdumpDataPtr, U8 id, U32 offset, U32 dataSize) override;
    int setFirmwareDebug(U16 index, U8 option, U64 level) override;
    int getOOBInfo(U8* mode, U16* maxPayloadSize, U16* maxPcktSize, bool isDefault) override;
    int setOOBInfo(U8 mode, U16 maxPayloadSize, U16 maxPcktSize) override;
    int setInvalidateSlot(KX_CTRL_PSEC_SLOT_MGMT_REQ sltMgmtReq) override;
    int exportCSR(KX_CTRL_PSEC_CSR_REQ_RES& csrReq) override;
    int importCSR(KX_CTRL_PSEC_CER_CHAIN_REQ& csrReq) override;
    // The list is the caller's (delete[]); an empty one when the firmware
    // reports none.
    int getNVMEErrorList(KX_PCIE_NVME_INIT_ERROR_LIST** NVMEErrorList) override;
    int sendNVMeRepairRequest(U16 EnclId, U16 SlotId, U8 RequestedOperation) override;
    int sscForceFlush(bool flushall, U16 mBoxValue) override;
    int clearPreservedCacheData(U8 vdTargetID) override;
    int setDPMState(U8 dPMState, U8 type) override;
    // A pattern index is one bit of a 32-bit word: 32 and above are refused.
    int setMemScrubPattern(U32 pattern, bool force) override;
    int getPreservedCacheVDBits(U64* value) override;
    int getPreservedCacheVDBitsExt(KX_LD_BITMAP& preserveCacheVD) override;
    int getAutoPDCache(U8* autoPDcache) override;
    int setAutoPDCache(U8* autoPDcache, bool immediate) override;
    int getAutoConfigParam(KX_AUTO_CFG_PARAMETER* autoCfg_, bool support, U8 autoCfgValue,
                           bool dfltParams) override;
    int setAutoConfigParam(KX_AUTO_CFG_PARAMETER* autoCfg_, bool immediate) override;
    // dPMState is written whatever the answer.
    int getDPMCfg(U8* dPMState, KX_DPM_CFG_EXT* dpmCFGExt) override;
    int showSSCDFlush(json::Array& arrShow) override;
    // Lists handed out are the caller's (delete[]).
    int getSscdTargetIds(KX_LD_TARGETID_LIST** kxLdTargetList, U8 targetId) override;
    int setSscdTargetIds(KX_LD_TARGETID_LIST* kxLdTargetList) override;
    int getMemScrubPatterns(KX_PATTERN_LIST** kxPatternList) override;

    // Energy pack: fields of its held records, the decoders of its status
    // word, the automatic learn mode and the learn and retention commands.
    int getBatteryState(int* value) override;
    int getBatteryTemperature(U8* value) override;
    int getBatteryTemperatureStatus(int* value) override;
    int getBatteryType(U8* value) override;
    int getBatterySubType(U8* value) override;
    // Lent: the eight name bytes inside the held design record.
    int getBatteryDeviceName(U8** batteryDeviceName) override;
    int isBBUTransparentLearnSet(bool* value) override;
    int getBatteryDesignInfoTransparentLearnsSupport(bool* value) override;
    int isI2cErrorsDetected(bool* value) override;
    int getBatteryFullCapacity(U16* value) override;
    int getBatteryRemainingCapacity(U16* value) override;
    int getBattRelativeStateOfCharge(U16* value) override;
    int getBattAvgTimeToEmpty(U16* value) override;
    int getBatteryAutoLearnMode(U8* value) override;
    int getBatteryAutoLearnPeriod(U32* value) override;
    int getBatteryNextLearnTime(U32* value) override;
    // Written through at once; a refused write leaves the held copy as the
    // controller has it.
    int setBatteryAutoLearnMode(U8* autoLearnMode) override;
    int getWritePolicyChngReason(U8* value) override;
    int startManualLearnCycle() override;
    bool isBatteryHWPresent() override;
    int getmemUnCorrectableErrorCount(U16* value) override;
    int isBBUPresent(bool* value) override;
    // A fresh status into the caller's record; the held copy is not touched.
    int getBbuStatus(KX_BBU_STATUS* kxBbuStatusPtr) override;
    int getBbuFwStatus(U32* value) override;
    int getBbuOverallStatus(U8* value) override;
    int getCtrlInfoBbu(bool* value) override;
    int adpBBUTest() override;
    int isQuintoCellPresent(bool* value) override;
    bool isBBUDesignInfoExtSupported() override;

    // Patrol read and the consistency-check schedule, and the Scheduled
    // Tasks section. Exclusion lists are the caller's and are appended to; a
    // list the record cannot hold is refused with -1 and nothing is sent.
    int getShowNextSchdTask(json::Object& objResp) override;
    U8 getPrMode() override;
    int setPrMode(U8 mode) override;
    U32 getPrExecDelay() override;
    int setPrExecDelay(U32 sec) override;
    U32 getPrConcurrentPd() override;
    int getMaxConcurrentPD(U8* value) override;
    int setMaxConcurrentPD(U8 Value) override;
    int getSSDPrStatus(U8* prSSDStat) override;
    int setSSDPrStatus(U8 prSSDStat) override;
    int setEPDPrStatus(U8 prEPDStat) override;
    int getPRSchedExcludedLdList(ArrayList<U16>* ldIdListP) override;
    int setPRSchedExcludedLdList(const ArrayList<U16>* ldIdListP) override;
    int getPatrolReadSchedStartTime(tm* timeP) override;
    // -1 for a time the host cannot convert, -2 for one before 2000 or past
    // what the firmware counts; nothing is sent then.
    int setPrStartTime(const tm* timeP) override;
    int getPrStatus(KX_PR_STATUS* prStat);
    // A failed status read is its status, never a state.
    int getPrState(U8* state) override;
    U32 getPrNumIteration() override;
    U8 getPrNumPdComplete() override;
    int startPr() override;
    int stopPr() override;
    int suspendPr() override;
    int resumePr() override;
    // Yes only when the controller answered the schedule read.
    bool ccSchedSupported() override;
    int getCcSchedMode(U8* modeP) override;
    int setCcSchedMode(U8 mode, const ArrayList<U16>* ldListP, const tm* timeP, U32 sec) override;
    int getCcSchedStartTime(tm* timeP) override;
    int setCcScStartTime(const tm* timeP) override;
    int getCcSchedExecDelay(U32* delayP) override;
    int setCcScExecDelay(U32 sec) override;
    int getCcSchedExcludedLdList(ArrayList<U16>* ldIdListP) override;
    int getCcScStatus(KX_CC_SCHEDULE_STATUS* statP);
    int getCcSchedState(U8* stateP) override;
    int getCcSchedNumIteration(U32* num) override;
    int getCcSchedNumLdDone(U8* num) override;

    // The fields of whichever schedule form is held (all null when none is);
    // the compact forms have the list, the extended ones the map.
    struct ScheduleFields {
        U8* opMode = nullptr;
        U8* maxCount = nullptr;  // maxPD or maxLds
        U8* options = nullptr;   // patrol read only
        U8* excludeLdCount = nullptr;
        U16* excludedLD = nullptr;
        U8* excludedLdMap = nullptr;
        U32* nextExec = nullptr;
        U32* execFreq = nullptr;
    };

    // BIOS settings and boot device (changed in the held copy, sent by
    // endBIOSDataUpdate), the manufacturing defaults, and the configuration
    // limits and RAID-level rules of new virtual drives.
    int getbiosStatus(U8* biosStatus) override;
    int setbiosStatus(U8 biosStatus) override;
    int getbiosABS(U8* abs) override;
    int setbiosABS(U8 abs) override;
    int getbiosDeviceExposure(U8* expDevCnt) override;
    int setbiosDeviceExposure(U8 expDevCnt) override;
    int getBIOSBootMode(U8* bootMode) override;
    int setBIOSBootMode(U8 bootMode) override;
    int getbiosSOEStatus(U8* biosSOEStatus) override;
    int setbiosSOEStatus(U8 biosSOEStatus) override;
    int getbiosBEStatus(U8* biosBEStatus) override;
    int setbiosBEStatus(U8 biosBEStatus) override;
    int getbiosHCOEStatus(U8* biosHCOEStatus) override;
    int setbiosHCOEStatus(U8 biosHCOEStatus) override;
    int getbiosHSMStatus(U8* biosHSMStatus) override;
    int setbiosHSMStatus(U8 biosHSMStatus) override;
    int setBootVd(VirtualDisk* vdPtr) override;
    int setBootVd(PhysicalDevice* pdPtr) override;
    int unsetBootVd() override;
    // The id handed out is the caller's; null when no virtual drive boots.
    int getBootVdId(VdId** vdIdPtrP) override;
    int getBootPdDevId(U16* PDDevId) override;
    int getDiskCertificationPolicy(U8* allowUnCertifiedHDDs) override;
    int isJoinMirrorSupported(U8* JoinMirrorSupported) override;
    int is512EmulMFCSupported(U8* EmulMFCSupported) override;
    int isPowerSavingsSupported(U8* PowerSavingsSupported) override;
    int getMinStrpSz(U8* value) override;
    int getMaxStrpSz(U8* value) override;
    int getPartitionsInDDF(U8* value) override;
    int getMaxConfigurablePDs(U16* value) override;
    int getMaxConfigurableSSCSize(U16* value) override;
    int getCurrentSSCSize(U16* value) override;
    bool isSupportExtendedSSCSize() override;
    int getValidWrPolicyLstChng(WrPolicyList** wrPolicyListPtr) override;
    int getWrPolicyDefaultChng(U8* defWrPol) override;
    bool getSupportedRaidLevelsForBV(U8 BVRaidLevel) override;
    // Writes 0 before it looks at the read's status.
    int getCurrentConfigSSCSize(U64* currSscSize) override;
    // True also when the target-id list cannot be read.
    bool isCtrlhas64VDLimit() override;
    // The caller's record goes out and comes back with the spans filled.
    int getLDSpanList(KX_CONFIG_SPAN** spanList) override;

    // Drive-security keys: the key requests, the key id, the security state
    // and the Enterprise Key management section. A key or pass phrase of
    // more than 32 characters, or a key id of more than 255, is refused with
    // -1 before anything is sent.
    int createLockKey(std::string& securityKey, std::string& passPhrase, std::string& keyID,
                      U8 isVolKey, int keySetting) override;
    int createLockKeyUseEKMS(int keySettings) override;
    int rekeyLock(std::string& oldpassPhrase) override;
    int RekeyLockKeyinEKMS() override;
    int verifyLockKey(std::string& securityKey, int keySetting) override;
    int lockKeyFromEscrow(std::string& passPhrase) override;
    int destroyLockKey() override;
    int getKeyID(std::string& keyID, U8 suggestKeyId) override;
    int setKeyID(std::string& keyID) override;
    int getSuggestedSecurityKey(std::string& keyID) override;
    int isSecurityEnabled(bool* suportSecurity) override;
    int isEKMSupported(bool* suportEKM) override;
    int isLockKeyAssigned(bool* lockKeyStatus) override;
    int isLockKeyFailed(bool* lockKeyStatus) override;
    int isPassPhraseError(bool* Error) override;
    int islockKeyRebootRequired(bool* lockKeyReboot) override;
    int getlockKeyBinding(U8* lockKeyBinding) override;
    int isSecurityOnJBODSupported(U32* SecurityOnJBODSupported) override;
    bool isVolatileKeySupported() override;
    bool isMakersAuthoritysupported() override;
    bool isThirdPartyDriveLockSupported() override;
    bool isEncryptAlgorithmAES() override;
    int getbiosEKMStatus(U8* EKMStatus) override;
    int getUseFDEOnlyEncrypt(U32* useFDEOnlyEncrypt) override;
    int setUseFDEOnlyEncrypt(U32* useFDEOnlyEncrypt) override;
    int getSecurityKeyPerPD(U32* securityKeyPerDrive) override;
    int setSecurityKeyPerPD(U32* value) override;
    int getSecureAllPDs(U32* secureAllDrives) override;
    int setSecureAllPDs(U32* value) override;
    int getSecureEKMSDetails(json::Object& objResp) override;

    // The Status and HwCfg sections, and high availability: the cluster flags
    // of the held controller information (0 or 1), the HA-mode commands
    // (the mode byte is the controller's, passed through) and the High
    // Availability section.
    int getShowStatus(json::Object& obj) override;
    int getShowHwConfig(json::Object& obj) override;
    int getMaxHANodes(U8* maxHANodes) override;
    int getPeerIsPresent(U32* peerIsPresent) override;
    int getPeerIsIncompatible(U32* peerIsIncompatible) override;
    int isHwIncompatible(U32* hwIncompatible) override;
    int isFwVersionMismatch(U32* fwVersionMismatch) override;
    int isCtrlPropIncompatible(U32* ctrlPropIncompatible) override;
    int isExclusiveLDNotSupported(U32* exclLDNotSupported) override;
    int isSecurityKeyMismatch(U32* securityKeyMismatch) override;
    // *val is written also when the command fails (then 0).
    int getControllerHA(U8* val) override;
    int setControllerHA(U8 val) override;
    int getShowClusterInfo(json::Object& objResp) override;

    // The Supported Adapter, PD and VD Operations sections: one Yes/No row per
    // capability bit of the held controller information.
    int getShowSupportedAdpOperations(json::Object& obj) override;
    int getShowSupportedPDOperations(json::Object& obj) override;
    int getShowSupportedVDOperations(json::Object& obj) override;

    // The Defaults, Policies, Boot, Capabilities and Secure Boot sections. A
    // failed record load ends a section with its status; what was added
    // before stays.
    int getShowDefaults(json::Object& obj) override;
    int getShowPolicies(json::Object& obj) override;
    int getShowBoot(json::Object& obj) override;
    int getShowCapabilities(json::Object& obj) override;
    int getSecureBootDetails(json::Object& obj) override;
    // Sets the "Policy", "Current" and "Default" members of one row of the
    // policies table.
    void formatPolicyObject(const char* policy, const char* curr, const char* def,
                            json::Object& objStat);

    AdapterDataOxu(const AdapterDataOxu&) = delete;
    AdapterDataOxu& operator=(const AdapterDataOxu&) = delete;

  protected:
    // Variable-length lists are byte buffers seen through the list record.
    struct FlashListDeleter {
        void operator()(KX_FLASH_COMP_INFO_LIST* list) const {
            delete[] reinterpret_cast<U8*>(list);
        }
    };
    using FlashList = std::unique_ptr<KX_FLASH_COMP_INFO_LIST, FlashListDeleter>;

    // Loaders: 0 when the record is held after the call, else the failed
    // command's status with the record absent (allowed operations: zeros).
    int getCtlrInfo();
    int getKxCtlrProp();
    int getBIOSData();
    int getMFCdata();
    int getBatteryInfo();
    int getBatteryCapacityInfo();
    int getBatteryDesignInfo();
    int getBBUProperties();
    int getAllPhyConnections();
    int getConnectors();
    int getMuxInfo();
    int getConfigAllowedOps();
    // Read again on every call; the form follows the controller's support of
    // the extended virtual-drive count.
    int getPrProperties();
    // The compact form is held once read; the extended form is read again.
    int getCcScProperties();
    // The active, backup and pending component lists, fetched anew.
    int getFwCompData();

    // A cleared mailbox with its first byte set.
    static DCMD_MBOX mailbox(U8 byte0 = 0);
    // Controller operations and event capture: a cleared mailbox from its
    // three words, and a command whose mailbox comes back as the request
    // holds it after the call.
    static DCMD_MBOX mailboxWords(U32 w0, U32 w1 = 0, U32 w2 = 0);
    int sendDcmdKeepMailbox(U32 opcode, DCMD_MBOX& mbox, void* buffer, U32 length,
                            U32 bufferSize);
    // A read of `size` bytes into the caller's record, which must be there.
    int readCallerRecord(const char* name, U32 opcode, void* record, U32 size);
    // Sets (action 4) or clears (5) a capture filter mask of one group.
    int changeAECMask(U32 action, U32 filterValue, U8 group, const char* name);

    // One firmware command on this controller; length 0 asks for the
    // opcode's default length, bufferSize bounds what may be moved.
    int sendDcmd(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length, U32 bufferSize);
    template <typename Record>
    int loadHeld(std::unique_ptr<Record>& member, U32 opcode, const char* name);
    // Sends a held record when its flag is raised, lowering the flag first. A
    // refused write leaves the copy as the controller holds it: read back with
    // getOpcode (same mailbox and length), or dropped when that read fails, so
    // no later getter of the run reports the refused value as set.
    template <typename Record>
    int writeBack(bool& dirty, std::unique_ptr<Record>& record, U32 setOpcode, U32 getOpcode,
                  const DCMD_MBOX& mbox, U32 length, const char* name);
    // Entry phyNo of the held PHY table after its load; null with *status set
    // to the load's status, or to -1 for a number beyond the table.
    const KX_SAS_PHY_CONNECTION* phyEntry(int phyNo, int* status, const char* name);
    // The version text of the first running-image component whose name starts
    // with key; -1 when none does.
    int componentVersion(const char* key, std::string& out, const char* name);
    // The extended list of the patrol-read and schedule records is in use.
    bool usesExtendedLdRecords() const;
    // First read of one image's list (mailbox byte 0 selects the image): the
    // header and the first entry.
    int readFlashHead(U8 image, KX_FLASH_COMP_INFO_LIST& head);
    // Second read of the whole list of `count` components; on failure the
    // list is left empty.
    int readFlashList(U8 image, U32 count, U32 presetSize, FlashList& list);

    // Report builders: what the summary and the Basics and Version sections
    // share. The held controller information, then the board's manufacturing
    // record read afresh into `mfg`; the first failed read's status.
    int readReportRecords(KX_MFC_MFG& mfg);
    // "PCI Slot Number" on a controller its host tells its slot; a failed
    // query is the status and adds nothing.
    int addSlotNumber(json::Object& obj);
    // The serial number the report shows: the controller's own for OEM code 3,
    // else the board's (held controller information required).
    std::string serialNumberText(const KX_MFC_MFG& mfg) const;
    // domain:bus:device:function of the controller, or "NA" with *status set
    // to the failed query's status.
    std::string pciAddressText(int* status);
    // Adds "Driver Name" and "Driver Version"; a failed query ends with its
    // status and adds nothing more.
    int addDriverMembers(json::Object& obj);

    // Controller properties: the one getter and the one setter of every
    // property accessor (defined in AdapterDataOxuPropAccess.h). `out` and
    // `in` are the caller's pointers, tested for null before the reader or
    // writer follows them; the second-block forms answer -1 without the
    // extended copy.
    enum class PropLog { Plain, WithValue, Silent };
    // Logs the entering line and loads the records: 0 when the record the
    // accessor works on is held (for `second`, the extended copy), else the
    // load's status or -1.
    int heldProp(const char* name, PropLog log, bool second);
    template <typename Out, typename Read>
    int getProp(const char* name, PropLog log, Out* out, Read read);
    template <typename Write>
    int setProp(const char* name, PropLog log, const void* in, Write write);
    template <typename Out, typename Read>
    int getProp2(const char* name, Out* out, Read read);
    template <typename Write>
    int setProp2(const char* name, Write write);
    // The controller's snapshot support bit, with the property load's status.
    template <typename Out>
    int snapshotSupport(const char* name, Out* out);

    // Capability queries. infoRead loads the controller information and, when
    // it is held, lets `fill` write the outputs; its status is the load's.
    // infoAnswer writes one field into *out (null outputs are skipped; bool
    // *out is true for a non-zero field), for bool, U8, U16 and U32 outputs.
    // infoFlag answers whether the field is non-zero, `failedLoad` without the
    // record.
    using InfoField = std::function<U64(const KX_CTRL_INFO&)>;
    int infoRead(const char* name, const std::function<void(const KX_CTRL_INFO&)>& fill);
    template <typename Out>
    int infoAnswer(const char* name, Out* out, const InfoField& field);
    bool infoFlag(const char* name, bool failedLoad, const InfoField& field);

    // BIOS settings and manufacturing defaults: each loads its record (its
    // failure returns at once, nothing written or changed). biosRead writes
    // the field into *out (skipped when null), biosChange changes the held
    // copy and raises its flag, mfcRead hands the record to `read`, whose
    // status (-1 for a code out of range) is the answer.
    int biosRead(const char* name, U8* out, const std::function<U8(const KX_BIOS_DATA&)>& field);
    int biosChange(const char* name, const std::function<void(KX_BIOS_DATA&)>& change);
    int mfcRead(const char* name, const std::function<int(const KX_MFC_DEFAULTS&)>& read);
    // Whether the firmware validates configuration changes (supportAllowedOps).
    int doesFWSupportCfgValidation(bool* isSupported);
    // The allowed-operations answer of add and clear for the record bits `mask`.
    int allowedOpAnswer(const char* name, bool* value, U32 mask);
    // Whether the personality in force holds the `personality` bit; false
    // when it cannot be read.
    bool personalityHas(const char* name, U8 personality);

    // Diagnostics, configuration pages and the periphery. A page request
    // (head and page in one buffer) through its opcode; the pass-through
    // needs the firmware-interface provider. readPageHeader also gives an
    // extended page's length in words from the reply's head.
    int sendConfigPage(U32 opcode, U8* request, U32 length);
    int readSasPhyPage1(U32 phyNum, MPI2_CONFIG_PAGE_SAS_PHY_1* page, bool mpi2, const char* name);
    int readExtendedPage(U8* out, U8 action, U8 pageNo, U8 extType, U32 address, int pageLength);
    int readPageHeader(U32 Page, U32 Extended, U32 PageNo, U32 PageAddress,
                       MPI2_CONFIG_PAGE_HEADER* Hdr, U16* extPageLength);
    // The list whose first read gave `head` and `count`: a copy of the head
    // when it lists nothing, else a second read of `length` bytes into a new
    // buffer; handed to *out (delete[]) on success only.
    int readListAgain(U32 opcode, const DCMD_MBOX& mbox, const void* head, size_t headSize,
                      U32 count, U64 length, U8** out);

    // Energy pack and schedules. packField loads a held pack record and
    // copies one field out; writeThrough sends a held record at once and, when
    // the controller refuses it, reads it back (dropped when that fails) so
    // the refused values do not stay in the cache.
    template <typename Record, typename Out, typename Read>
    int packField(const char* name, int (AdapterDataOxu::*load)(),
                  const std::unique_ptr<Record>& record, Out* out, Read read);
    template <typename Record>
    int writeThrough(std::unique_ptr<Record>& record, U32 setOpcode, U32 getOpcode,
                     const DCMD_MBOX& mbox, U32 length, const char* name);
    // The form the controller information selects, read into its member.
    template <typename Compact, typename Extended>
    int readScheduleForm(std::unique_ptr<Compact>& compact, std::unique_ptr<Extended>& extended,
                         U32 opcode);
    // The held record of the form in use; 1 without sending when none is held.
    template <typename Compact, typename Extended>
    int writeScheduleForm(std::unique_ptr<Compact>& compact, std::unique_ptr<Extended>& extended,
                          U32 setOpcode, U32 getOpcode, const char* name);
    int setPrProperties();
    int setCcScProperties();
    // Loads the patrol-read or schedule record, lets `change` judge and
    // change the held form (non-zero: refused, nothing sent) and sends it.
    template <typename Change>
    int changeSchedule(const char* name, bool patrolRead, bool hideLoad, Change change);
    // A field of the held pack status, written only where a pack is fitted.
    template <typename Out, typename Read>
    int fittedPackField(const char* name, Out* out, Read read);
    ScheduleFields prFields();
    ScheduleFields ccFields();

    // Drive-security keys. One key request with its entering and exiting
    // lines; `filled` false (a text the record cannot hold) sends nothing
    // and answers -1. readKeyText reads a 256-byte text answer into `out`,
    // which a failure leaves as it was.
    int lockKeyCommand(const char* name, U32 opcode, const DCMD_MBOX& mbox, void* record,
                       U32 size, bool filled);
    int readKeyText(const char* name, U32 opcode, const DCMD_MBOX& mbox, std::string& out);
    // The load status of the controller properties, logged under `name`.
    int propertiesReadable(const char* name);

    // Report sections: runs the loaders in order and stops at the first
    // that fails, whose status it answers; 0 when every record is held.
    int loadInOrder(std::initializer_list<int (AdapterDataOxu::*)()> loaders);

    std::unique_ptr<KX_CTRL_PROP> kxCtrlPropPtr_;
    std::unique_ptr<KX_CTRL_PROP_EXT> kxCtrlPropExtPtr_;
    std::unique_ptr<KX_EVT_LOG_INFO> kxEventLogInfoPtr_;
    std::unique_ptr<KX_BIOS_DATA> kxBiosDataPtr_;
    FlashList getActiveFlashInfo_;
    FlashList getBackupFlashInfo_;
    FlashList getPendingFlashInfo_;
    std::unique_ptr<KX_CTRL_INFO> kxCtrlInfoPtr_;
    std::unique_ptr<KX_BBU_STATUS> kxBatteryInfoPtr_;
    std::unique_ptr<KX_BBU_CAPACITY_INFO> kxBattCapacityInfoPtr_;
    std::unique_ptr<KX_BBU_DESIGN_INFO> kxBattDesignInfoPtr_;
    std::unique_ptr<KX_BBU_PROPERTIES> kxBBUPropPtr_;
    std::unique_ptr<KX_MFC_DEFAULTS> kxMFCDefPtr_;
    std::unique_ptr<KX_PR_PROPERTIES> kxPrProp_;
    std::unique_ptr<KX_PR_PROPERTIES_EXT> kxPrPropExt_;
    KX_CONFIG_ALLOWED_OPS kxCfgAllowedOps_;
    std::unique_ptr<KX_SAS_MUX_LIST> kxMuxListPtr_;
    std::unique_ptr<KX_SAS_CONNECTORS> kxConnectorsPtr_;
    std::unique_ptr<KX_CC_SCHEDULE_PROPERTIES> kxCcScProp_;
    std::unique_ptr<KX_CC_SCHEDULE_PROPERTIES_EXT> kxCcScPropExt_;
    std::unique_ptr<KX_SAS_PHY_CONNECTIONS> kxPhy_;
    bool kxAdpPropertiesChanged_;
    // The schedule record an update holds (begin/endScheduleUpdate), and
    // whether a change waits in it.
    enum class HeldSchedule : U8 { None, PatrolRead, Consistency };
    HeldSchedule heldSchedule_ = HeldSchedule::None;
    // The OEM code once read (getOem); -1 until then.
    int heldOem_ = -1;
    bool heldScheduleChanged_ = false;
    bool kxMuxPropertiesChanged_;
    bool kxCtrlPropertiesExtChanged_;
    bool kxBIOSDataChanged_;
    int PendingCount;  // pending components the last fetch reported
    char msgbuf[100];  // scratch text of the report builders
};
