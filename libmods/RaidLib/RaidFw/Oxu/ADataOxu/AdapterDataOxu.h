// The controller data object of the firmware interface: one per RAID
// controller and Adapter. It fetches the controller's records on first use
// and keeps them for its life, answers getters from them, holds setters'
// changes until the record's end-update call writes them back, and sends
// every controller command through Controller::execute.
#pragma once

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
    int getEventLogInfo(EVT_LOG_INFO** eventLogInfo) override;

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

    // One firmware command on this controller; length 0 asks for the
    // opcode's default length, bufferSize bounds what may be moved.
    int sendDcmd(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length, U32 bufferSize);
    template <typename Record>
    int loadHeld(std::unique_ptr<Record>& member, U32 opcode, const char* name);
    // Sends a held record when its flag is raised; the flag stays raised until
    // a write succeeds, so a refused change is not lost.
    int writeBack(bool& dirty, void* record, U32 opcode, const DCMD_MBOX& mbox, U32 length,
                  U32 bufferSize, const char* name);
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
    bool kxMuxPropertiesChanged_;
    bool kxCtrlPropertiesExtChanged_;
    bool kxBIOSDataChanged_;
    int PendingCount;  // pending components the last fetch reported
    char msgbuf[100];  // scratch text of the report builders
};
