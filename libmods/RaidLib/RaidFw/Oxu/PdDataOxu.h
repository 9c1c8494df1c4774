// The firmware-interface data of one drive: its information record, read once
// and kept for the object's life, the answers built on it and the drive's
// validity checks.
#pragma once

#include <memory>

#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

class Adapter;

class PdDataOxu : public PdData {
  public:
    // Takes over the id; nothing is sent until a record is needed.
    PdDataOxu(Controller* controllerPtr, PdIdOxu* pdIdPtr);
    ~PdDataOxu() override;

    int PdInfo(json::Object& obj) override;
    int getPredFailCount(U32* value) override;
    int spinDown() override;
    int getEnclIndex(U8* value) override;
    bool isPdWidePortCapable() override;
    int getMediaErrorCount(U32* value) override;
    int getOtherErrorCount(U32* value) override;
    int getLastPredFailEventSeqnum(U32* value) override;
    int isPdValidToMakeOnLine(bool* valid) override;
    int isPdValidToMakeOffLine(bool* valid) override;
    int isPdValidToMakeFailed(bool* valid) override;
    int isPdValidToMakeBad(bool* valid) override;
    int isPdValidToMakeUnConfigured(bool* valid) override;
    int isPdValidToMakeSpare(bool* valid) override;
    int isPdValidToRemoveSpare(bool* valid) override;
    int isPdValidToReplaceMissing(bool* valid) override;
    int isPdValidToMarkMissing(bool* valid) override;
    int isPdValidToStartRebuild(bool* valid) override;
    int isPdValidToStopRebuild(bool* valid) override;
    int isPdValidToClear(bool* valid) override;
    bool isCommissionedSpare() override;
    bool isEmergencySpare() override;
    int isCopyBackAllowedToStop(bool* valid) override;
    int isReprovisionAllowed(bool* valid) override;
    int isMakesystemAllowed(bool* valid) override;
    int isenableSecurityOnJBODAllowed(bool* valid) override;
    int getWidePortCapable(bool* widePortflag) override;
    bool isStartSecureEraseAllowed() override;
    bool isStopSecureEraseAllowed() override;
    int isRebuildSuspendAllowed(bool& supported) override;
    int isRebuildResumeAllowed(bool& supported) override;
    int isCopyBackSuspendAllowed(bool& supported) override;
    int isCopyBackResumeAllowed(bool& supported) override;
    U32 isPDprepareforRemoval() override;
    int isPdValidToMakeGHS(bool* valid) override;
    int isCopyBackAllowedToStart(bool* valid) override;
    U8 isPDdisabledForRemoval() override;
    int getEnclDeviceId(U16* value) override;
    int getSlotNumber(U8* value) override;
    int getSeqNum(U16* value) override;
    int getDeviceId(U16* value) override;
    int getRawSize(U64* value) override;
    int getNonCoercedSize(U64* value) override;
    int getCoercedSize(U64* value) override;
    int getFwState(U16* value) override;
    int getPathInfoSasAddr(U64** sasAddrP) override;
    int getInquiryData(U8** inquiryP) override;
    int getProgress(PD_PROGRESS* pdProgPtr) override;
    int getDeviceType(U8* value) override;
    int isPdMissing(bool* pdMissing) override;
    int getDeviceInterface(U8* value) override;
    int getPhyDeviceType(U8* value) override;
    int getBlockSize(U16* value) override;
    int getEmulatedBlockSize(U16* value) override;
    int getPdSpeed(U8* value) override;
    int getPdLinkSpeed(U8* value) override;
    int getPdCertfiedStatus(U8* value) override;
    int getPdSuppordedStatus(U8* value) override;
    int isConfigurable(bool* configurable) override;
    int doesPdContainFrnCfg(bool* frnCfg) override;
    int isPdValidToLocate(bool* valid) override;
    void setFrnFwState(U16 frnFwState) override;
    int getFrnFwState(U16* frnFwState) override;
    bool isStale() override;
    bool isForeign() override;
    void markStale() override;
    int getBoxId(U16* value) override;
    bool isForeignSupported() override;
    int getEnclPartnerDevId(U16* value) override;
    int getKxPdRef(U32* value) override;
    int isPdFwDownloadNotAllowed(bool* notAllowed) override;
    int getPDPowerState(U16* value) override;
    int getPDfdeState(U16* value) override;
    int getPDSecuredState(U16* value) override;
    bool isLockedByForeignKey(bool* locked) override;
    bool isLocked(bool* locked) override;
    int isSatBridgeExists(U8* value) override;
    int isLockedByEKM(bool* locked) override;
    int isPDPIEligibile(U16* value) override;
    int getPDPIType(U16* value) override;
    int doesItNdAttn(bool* ndAttn) override;
    bool isGlobalHSP() override;
    bool isDedicatedHSP() override;
    bool isPartOfVD() override;
    int getDeviceInterfaceType(U8* value) override;
    int getPDInfo(KX_PD_INFO* pdInfo) override;
    int isPdEpd(U32* value) override;

    // Reads the information record unless it is held; a failed read keeps
    // nothing, so the next use asks again. -1 without an id.
    int getKxPdInfo();
    // Whether the controller validates drive operations; when it does, the
    // drive's allowed operations are read again.
    int doesFWSupportPdValidation(bool* val);
    // The controller facade of the controller's RAID manager; -1 (and null)
    // without one.
    int getAdapter(Adapter** adpPtrP);

  private:
    // A check against a fresh allowed-operations answer: true without
    // validation by the firmware.
    int fetchedCheck(bool* valid, U32 bit);
    // A check against the allowed operations the record carries.
    int recordCheck(bool* valid, U32 bit);
    // A record getter: loads the record and hands it to `read`.
    template <typename Read>
    int withRecord(Read read);

    PdIdOxu* pdIdOxuPtr_;  // owned through the base
    std::unique_ptr<KX_PD_INFO> kxPdInfoPtr_;
    KX_PD_ALLOWED_OPS pdAllowedOps_;
    U16 frnFwState_;
    bool isStale_;
};
