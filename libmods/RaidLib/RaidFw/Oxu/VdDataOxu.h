// The firmware-interface data of one virtual drive: its properties and
// parameters (in the configuration entry, in a fetched information record, or
// of its own for the template of a new drive), its spans and the answers and
// deferred property writes built on them.
#pragma once

#include <memory>
#include <vector>

#include "libmods/DataPro/OxuRecords.h"
#include "libmods/RaidLib/RaidElem/VdData.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

class Adapter;

class VdDataOxu : public VdData {
  public:
    // Takes over the id; no record is held until one is bound or fetched.
    VdDataOxu(Controller* controllerPtr, VdIdOxu* vdIdPtr);
    // The template of a virtual drive to be made: records of its own with the
    // given level, strip, cache, encryption and power-saving settings.
    VdDataOxu(Controller* controllerPtr, VdIdOxu* vdIdPtr, U8 prl, U8 strpSz, U8 currCachePolicy,
              U8 defCachePolicy, U8 encryptionType, U8 powerSavingPolicy);
    // Destroys the spans and the records it fetched or made.
    ~VdDataOxu() override;

    // The virtual drive's entry in the configuration record, not owned.
    void setKxLdProperties(KX_LD_PROPERTIES* propertiesPtr);
    void setKxLdParameters(KX_LD_PARAMETERS* parametersPtr);

    int getVdInfo(json::Object& objVd) override;
    int getName(char** namePtrP) override;
    int getDefaultCachePolicy(U8* value) override;
    int getAccessPolicy(U8* value) override;
    int getDiskCachePolicy(U8* value) override;
    int getCurrentCachePolicy(U8* value) override;
    int getPrlR1E(U8* value) override;
    int getPrl(U8* value) override;
    int getRlq(U8* value) override;
    int getSrl(U8* value) override;
    int getStripeSize(U8* value) override;
    int getNumDrivesPerSpan(U8* value) override;
    int getSpanDepth(U8* value) override;
    int getState(U8* value) override;
    int getConsistentState(U8* value) override;
    int getProgress(VD_PROGRESS* vdProgPtr) override;
    int getVdAllowedOperations(KX_LD_ALLOWED_OPS* allowedOps) override;
    int getSize(U64* sizePtr) override;
    int getSize(U64& DataSize, U64& ParitySize) override;
    int getSpanList(ArrayList<Span*>** spanListPtrP) override;
    int getStartBlock(U64* startBlock) override;
    int getNumOfBlocks(U64* noOfBlocks, U8 spanIndex) override;
    int getEncryptionType(U8* value) override;
    int getArrayIdList(ArrayList<ArrayId*>** arrayIdListPtrP) override;
    int getEmulationType(U8* value) override;
    int getCachebypassType(U8* cbsize, U8* cbmode) override;
    int getForceEmulation(U8* value) override;
    int markVdForeign() override;
    int assignSpan(Span* spanPtr) override;
    int isSnapshotEnabled() override;
    bool isVdSSCD() override;
    int isVdValidToStartInit(bool* valid) override;
    int isVdValidToFullFGInit(bool* valid) override;
    int getNoBgi(U8* value) override;
    int getScsiUnmapConfig(U8* value) override;
    int getBadBlockStatus(U8* value) override;
    int getNonShared(U8* value) override;
    int setName(const char* name) override;
    int setdefaultCachePolicy(U8 value) override;
    int setAccessPolicy(U8 value) override;
    int setDiskCachePolicy(U8 value) override;
    int setCurrentCachePolicy(U8 value) override;
    int setNoBgi(U8 value) override;
    int beginUpdate() override;
    int endUpdate() override;
    int isVdValidToStopInit(bool* valid) override;
    int isVdValidToStartCC(bool* valid) override;
    int isVdValidToStopCC(bool* valid) override;
    int isVdValidToStartRecon(bool* valid) override;
    int isVdValidToDelete(bool* valid) override;
    int isVdValidToMakeSecure(bool* valid) override;
    int setNonShared(U8 value) override;
    bool isJoinMirrorSet() override;
    bool isBreakMirrorSet() override;
    int isDisassociatedSSC(bool* valid) override;
    bool isStartSecureEraseAllowed() override;
    bool isStopSecureEraseAllowed() override;
    bool isDisablePIAllowed() override;
    int setDsblPIInfo(U8 value) override;
    int isFGIInProgress(bool* prog) override;
    int isCCInProgress(bool* prog) override;
    int isBGIInProgress(bool* prog) override;
    int isERASEInProgress(bool* prog) override;
    int isReconInProgress(bool* prog) override;
    int validToSuspendCCBGI(bool* valid) override;
    int validToSuspendRecon(bool* valid) override;
    int validToResumeCCBGI(bool* valid) override;
    int validToResumeRecon(bool* valid) override;
    int setEmulationType(U8 value) override;
    int setCbbypass(U8 cbsize, U8 cbmode) override;
    int setForceEmulation(U8 value) override;
    int setScsiUnmap(U8 value) override;
    bool isPeerHasExclusiveAccess() override;
    bool isPeerHasNoAccess() override;
    bool isHideVDSupported() override;
    bool isUnHideVDSupported() override;
    bool isTRVDSupported() override;
    bool isClearTRVDSupported() override;
    int getCurrentPowerSavingsPolicy(U8* value) override;
    int getSscVdSize(U64* value) override;
    int getPowerSavingsOptions(U8* value) override;
    int setPowerPolicy(U8 value) override;
    bool isVolumeEPD() override;
    int getPowerPolicy(U8* value) override;
    int canBeAsstdToSSC(bool* valid) override;
    int getDsblPIInfo(U8* value) override;
    int getCurrentAccessPolicy(U8* value) override;
    int getAccessPolicyStatus(U8* value) override;

    // Fetches the information record anew (a foreign drive keeps the one it
    // has) and points the properties, and the parameters of a drive that is
    // not foreign, at it.
    int getKxLdInfo();
    // The properties of a foreign drive stay those of its configuration
    // entry; any other drive fetches them anew.
    int getKxLdProperties();
    // Fetches only when no information record is held (a foreign drive keeps
    // its configuration entry's).
    int getKxLdParameters();
    // The level as a text ("0", "1", "5", "6", "00", "10", "50", "60"; into a
    // buffer of at least 3 bytes), untouched for another level.
    int getRAIDLvl(char* text);
    int getSSCDType(U8* value);
    bool isVdSSCDEC();
    // Whether the controller validates virtual-drive operations; when it
    // does, the drive's allowed operations are read again.
    int doesFWSupportVdValidation(bool* supported);
    bool isVdForeignMarked() const { return vdForeign; }

    // Reports: the table rows, their legends and the detailed reports.
    int getForeignVdInfo(json::Object& obj) override;
    std::string getLegends(int oem) override;
    std::string getEPDLegends(bool isEPD) override;
    int getVdEPDInfo(json::Object& obj) override;
    int getJbodDetldInfo(json::Object& obj) override;
    int getVdDetldInfo(json::Object& obj) override;

    // Member drives, disk-group numbering, SSD caching and the changes
    // written at once; the operations and their checks; partitions and the
    // creation date.
    int getBlockSizeOfVd(U16* blockSize) override;
    int isVdEmulated(U16* isVdemulated) override;
    int getNumberOfDrives(U8* count);
    bool isVdMadeOfSFM();
    int getDgIndex(U16 targetId, U8* dgNum);
    int getCacheDetails(U8 targetId, char* text);
    int getsCCmode(bool* scheduled);
    int getSscdTargetIdsList(KX_LD_TARGETID_LIST** list) override;
    int setConsistentState(U32 state) override;
    int startFastInit() override;
    int startFullInit() override;
    int abortInit() override;
    int startCc() override;
    int abortCc() override;
    int suspendCCBGI() override;
    int resumeCCBGI() override;
    int suspendReconstruction() override;
    int resumeReconstruction() override;
    int LdMakeSecure() override;
    int HideVd() override;
    int HideDG() override;
    int UnHideVd() override;
    int UnHideDG() override;
    int TransportDG(U32 options) override;
    int TransportClearDG() override;
    int setRemoveBlockedAccess(U8 ldAll) override;
    int clearVdBadBlock() override;
    int startSecureErase(U8 eraseType, U8 LdDel, U8 erasePatternA, U8 erasePatternB) override;
    int stopSecureErase() override;
    int disablePI() override;
    int VdBreakMirror() override;
    int VdJoinMirror(U8 DataSrc) override;
    int clearLdCounters(bool allVd, U8 ldCounterType) override;
    int startRecons(U8 raid, U8 addRem, ArrayList<PhysicalDevice*>* pdListPtr,
                    U8 expansion) override;
    int VdViewMirror(KX_CONFIG_DATA** cfgPtrP) override;
    int readLBA(U8* buff, int startLBA, int count) override;
    int hasBootPartition() override;
    int hasUserPartition() override;
    int isOSVD() override;
    int InterpretDate(U32 seconds, KX_TIME_STAMP* timeStamp) override;
    int getVdCreatedDateTime(char* Date, char* Time) override;

  private:
    int withProperties(bool fetch, KX_LD_PROPERTIES** out);
    int withParameters(KX_LD_PARAMETERS** out);
    int withInfo(KX_LD_INFO** out);
    // A deferred setter: changes the held properties and marks them changed.
    template <typename Change>
    int setProperty(Change change);
    // A status-returning check against the allowed operations.
    int allowedCheck(bool* valid, int bit, bool unsupported);
    // A yes/no check; a probe that fails answers no.
    bool allowedTest(int bit, bool unsupported);
    int progressCheck(bool* prog, U32 bit);
    int sizeSum(U64* dataPtr, U64* parityPtr, bool arrayDrivesForR1E);
    int send(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length);

    // Reports.
    int fillVdRow(json::Object& row, bool foreign);
    int rowSizeText(bool foreign, std::string* text);
    // The SSD cache in use, from a fresh controller information record.
    int currentSscSize(U16* size);

    // Operations and partitions.
    KX_LD_REF ldRef() const;
    int startVdOperations(U32 opcode, U32 param);
    int sendRef(U32 opcode, U32 ref, U8 byte4);
    // The LD's member drives; false when the list cannot be had.
    bool memberDrives(ArrayList<PhysicalDevice*>* list);
    int scanPartitions();
    int scanGpt(U8* sector, U32 blockSize, U64 vdBlocks);

    bool _hasBootPartition = false;
    bool _hasUserPartition = false;
    // The first drive of the volume's drive list, filled into `list`.
    PhysicalDevice* volumeDrive(ArrayList<PhysicalDevice*>* list);
    int fillVdDetail(json::Object& obj);
    // The property lines; `complete` is false when a failed step ended them.
    int detailLines(Adapter* adapter, json::Object* props, bool* complete);
    // The GUID of the drive with that target id from the controller's list,
    // in hexadecimal; -1 when the list lacks it.
    int guidText(U8 targetId, std::string* out);

    bool vdForeign;
    bool kxLdPropertiesChanged_;
    KX_LD_PROPERTIES* kxLdPropertiesPtr_;
    KX_LD_PARAMETERS* kxLdParametersPtr_;
    KX_LD_INFO* kxLdInfoPtr_;
    KX_LD_ALLOWED_OPS ldAllowedOps_;
    KX_LD_ALLOWED_OPS_EXT ldAllowedOpsExt_;
    ArrayList<Span*>* spanListPtr_;
    VdIdOxu* vdIdOxuPtr_;  // owned through the base
    // Every information record fetched stays alive with the object: the
    // properties and parameters may still point into an earlier one.
    std::vector<std::unique_ptr<KX_LD_INFO>> fetchedInfo_;
    std::unique_ptr<KX_LD_PROPERTIES> ownProperties_;  // template only
    std::unique_ptr<KX_LD_PARAMETERS> ownParameters_;  // template only
};
