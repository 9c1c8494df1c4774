// The firmware-interface data of one drive: its information record, read once
// and kept for the object's life, the answers built on it and the drive's
// validity checks.
#pragma once

#include <memory>

#include "libmods/DataPro/OxuRecords.h"
#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

class Adapter;
struct CLI_ENCL_INFO;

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

    // Drive operations: one request each, the firmware's status unchanged.
    int makeSpare(ArrayList<Array*>* reArrLstPtr, bool isRevertible, bool isEnclAffinity) override;
    int spinUp() override;
    int setState(U8 pdState) override;
    int startRebuild() override;
    int abortRebuild() override;
    int startClear() override;
    int abortClear() override;
    int markMissing() override;
    int prepareForRemoval() override;
    int undoPrepareForRemoval() override;
    int startCopyBack(PhysicalDevice* pdPtr) override;
    int abortCopyBack() override;
    int setJBODSecure() override;
    int pdReprovision() override;
    int RecoverLocked() override;
    int startSecureErase(U8 eraseType, U8 erasePatternA, U8 erasePatternB) override;
    int ScClearNvram() override;
    int stopSecureErase() override;
    int suspendRebuild() override;
    int resumeRebuild() override;
    int suspendCopyBack() override;
    int resumeCopyBack() override;
    int startLocate(U16 noOfSeconds) override;
    int stopLocate() override;
    int removeHsp() override;
    int startSanitize(U8 SanitizeType, bool& Ause) override;
    int startSanitizeExt(U8 SanitizeType, U8 byte5, U8 pattA, U8 pattB, U8 pattC,
                         U8 pattD) override;
    int replaceMissingDrive(U16 arrayRef, U8 row) override;
    int makeDriveAsEPD() override;
    int isPdServiceable(bool* serviceable) override;

    // The drive's place in the configuration.
    int getCpyBkPartnerPD(PhysicalDevice** pdPtrP) override;
    U8 getDedicatedDGList(ArrayList<unsigned char>* dgListPtr) override;
    int getPdVdConfig(VirtualDisk** vd) override;

    // Reads the information record unless it is held; a failed read keeps
    // nothing, so the next use asks again. -1 without an id.
    int getKxPdInfo();
    // Whether the controller validates drive operations; when it does, the
    // drive's allowed operations are read again.
    int doesFWSupportPdValidation(bool* val);
    // The controller facade of the controller's RAID manager; -1 (and null)
    // without one.
    int getAdapter(Adapter** adpPtrP);
    // Reads the DFF information record unless it is held, as getKxPdInfo.
    int getKxPdDFFInfo();
    // Sends one drive request without data.
    int startPdOperations(U32 pdDcmdOpCode, DCMD_MBOX mbox);
    // Disk group (display number), span and arm of the drive; 0 when it was
    // found in an array, 0xFF otherwise. span and arm stay untouched when the
    // layout does not show positions.
    U8 getPdConfigInfo(U8* dskGrp, U8* span, U8* arm, bool* displayData);
    // The size as ConvertSizetoUnits writes it, split into number and the
    // first two characters of its unit (no terminator written).
    void getSizeAndUnit(U64 size, double* sizeVal, char* unit);

    // Pass-through reads: requests to the drive itself.
    bool isDrivePageSupported(U8 pageCode);
    bool isDriveLogPageSupported(U8 pageCode);
    void getVPDPage80SNo(char* serialNum) override;  // 64 bytes
    int getSASDriveInqInfo(char* serialNum);         // 32 bytes
    int qjReadUnitSerialPage(char* serialNum, U8 lunNo);  // 255 bytes
    int getSATAIdentifyData(U8* pSataIdDataBuff) override;
    int getSATAPDRevision(U8* pSataPDRev, U8* pNoOfChars);
    int getWWN(U8* wwnBuffer);
    int getNVMeIdentityData(nvme_identify_ctrl* dataPtr);
    int getNVMeMaxWidth(int width);
    int getKeyID(std::string& keyID) override;
    int readSector(U8* buff, int startLBA, int LBAcount);
    bool scanPdPartitions() override;
    int getPDVendorName(char* vendName) override;  // 9 bytes
    int getPDPowerOnHours(U64* poh, std::string& errorMsg, bool ignore) override;
    int getSASPdPOH(U8* pPdDataBuff);
    int requestSenseData(int deviceId, int& nSense, int& nASQ, int& nASCQ, std::string& errMsg);
    U64 extractPOHFromInquiryData(U8* inquiryData, int offset);
    void issueDelay();

    // SMART and SSD diagnostics.
    enum Commands {
        SMART_READ_VALUES = 0,
        SMART_READ_THRESHOLDS = 1,
        SMART_READ_LOG = 2,
        IDENTIFY_DEVICE = 3,
        SMART_WRITE_LOG = 4,
    };
    int PdSmartInfo(U8* buffer, U32 size, U8 devIntType) override;
    U32 HandleSmartCommand(Commands command, bool dataTransfer, U8* buffer, U32 size);
    U32 SmartGetCommandStatus(U32 retries);
    U32 SSDSmartSendCommand(U8* buffer, U32 size);
    U32 SSDSmartReadData(U8* buffer, U32 size);
    // The vendor SSD identification: an SCT command, then 512 bytes of data.
    U32 DiagIdentify(U8* buffer);
    bool isSMARTSupported();
    bool getPdNandVendor(std::string& pdNandVendor, std::string& modelStr);

    // Error counters, temperature and performance statistics.
    int getDrvErrCounters(U8** Data) override;
    int resetDrvErrCounters() override;
    int getCableDrvErrCounters(int* driveErrorCounters, int* slotErrorCounters) override;
    int resetCableDrvErrCounters(int type) override;
    int getPhyEnclErrorCounters(U64 sasAddr, U8 phyNum, U8** Data, U8 portNumber,
                                U8 isPortValid) override;
    int getPdTemparatureData(U8* pPdDataBuff);
    int getDpmDataSum(int dataType, KX_DPM_SUMMARY_EXT* dpmSumExt) override;
    int getDpmDataLCT(KX_DPM_DATA_EX_EXT* dpmEx, U16 cmdCount) override;
    int getDpmHistDataSum(U64* dpmHistData) override;
    int getEnclExpanderData(U8* pEnclDataBuff, U8 enclId) override;
    int getPdTemperatureValue(U8* temperature) override;

    // Connectors, enclosure position and enclosure identification.
    int getPDConnectorName(char* connName) override;
    int getConnectorName(U8 connectedPortNumbers, char* connname, bool isEnclosure);
    int sortConName(char* name1, char* name2, char* connname);
    int splitConnectorName(const char* connectorName, int* startPhyNumber, int* endPhyNumber);
    int getEnclosureConnectorIndex(U8* enclConnectorIndexPtr, bool isBackplane) override;
    int getEnclosureConnectorLocation(U8* locationPtr) override;
    bool isPdInEnclosure() override;
    int getEnclosurePosition(U8* enclPositionPtr, bool isBackplane) override;
    int getEnclosureConnectorName(std::string** strNamePtrP, bool isBackplane) override;
    int getPDConnectorIndexes(U8* index1, U8* index2) override;
    int checkifZELMOREnclosure(bool* isZELMARdrive, U8* SerilaNo, U8* fruPartInfo, U8* fruInfo,
                               U8* esmSerialNo, U8* zoningMode) override;
    int checkifZELMORdrive(bool* isZELMARdrive, U8* fruInfo) override;
    int getSasSataBridgeVersion(U8* bridgeVersion, U16 devId);
    int getExpanderPsocVersion(U16 enclId, U8* pExpPsocVersionInfo) override;
    static char* trim(char* text);
    static char* ltrim(char* text);
    static char* rtrim(char* text);

    // The drive rows, their legends and the detailed report.
    int pdJbodInfo(json::Object& obj) override;
    const std::string getLegends() override;
    const std::string getJBODLegends() override;
    int PdInfoDetail(json::Object& obj) override;

  private:
    // A check against a fresh allowed-operations answer: true without
    // validation by the firmware.
    int fetchedCheck(bool* valid, U32 bit);
    // A check against the allowed operations the record carries.
    int recordCheck(bool* valid, U32 bit);
    // One mailbox-only request naming the drive by its reference in word 0,
    // with `b4` in byte 4 when given.
    int refOperation(U32 opcode, int b4 = -1);
    // The drive's reference with the mailbox `fill` completes.
    template <typename Fill>
    int sendWithRef(U32 opcode, Fill fill);
    // A request the caller builds around the drive's device id.
    int deviceOperation(U32 opcode, U16 seconds, bool withSeconds);
    // A check that answers only: a failed question is "not allowed".
    bool answerOnlyCheck(U32 bit);
    // A record getter: loads the record and hands it to `read`.
    template <typename Read>
    int withRecord(Read read);

    // Pass-through: the drive's device id as the firmware knows it, and one
    // request each of SCSI (to `target`) and ATA (STP) to it.
    U16 passThruTarget() const;
    int sendDriveScsi(U16 target, const U8* cdb, U8 cdbLen, U8* data, U32 len, U8 dir,
                      U8 senseLen = 0, U8* sense = nullptr);
    int sendDriveStp(const U8* fis, U8* data, U32 len, U8 dir, U32 stpFlags);
    bool pageListed(bool logPage, U8 pageCode);
    int waitForSelfTest(std::string& errorMsg);
    int readDpm(U32 dataType, U8* data, U32 len);
    int errorStats(bool reset, bool slot, KX_PD_ERROR_STATS* stats);

    // Connectors and the detailed report: the enclosure's list entry (false
    // when the list has none for this drive), the connector index found on
    // the enclosure's own paths, and the report's sections.
    bool enclosureEntry(CLI_ENCL_INFO* entry);
    bool ownPathConnector(const KX_PD_INFO& info, U8* index) const;
    int enclosureLookup(U8* out, bool isBackplane, bool needEnclosure, bool position);
    json::Object detailState(Adapter* adapter);
    json::Object detailAttributes(Adapter* adapter);
    json::Object detailPolicies(Adapter* adapter);
    std::string inquiryDump();

    PdIdOxu* pdIdOxuPtr_;  // owned through the base
    std::unique_ptr<KX_PD_INFO> kxPdInfoPtr_;
    std::unique_ptr<KX_PD_SMART_INFO> kxPdDFFInfoPtr_;
    KX_PD_ALLOWED_OPS pdAllowedOps_;
    U16 frnFwState_;
    bool isStale_;
};

// Every file of the data object reads the record through this getter.
template <typename Read>
int PdDataOxu::withRecord(Read read) {
    const int status = getKxPdInfo();
    if (status != 0)
        return status;
    read(*kxPdInfoPtr_);
    return 0;
}
