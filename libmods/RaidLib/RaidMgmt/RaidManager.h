// The entry to the RAID object model for one RAID controller: at most one
// manager per controller object, each holding a snapshot of the controller's
// configuration (adapter, drive lists, disk groups, arrays, virtual drives and
// global hot spares) taken by initialize(). What the snapshot does not answer
// goes to the controller's configuration data object (RmData).
#pragma once

#include <memory>
#include <vector>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"
#include "libmods/RaidLib/RaidMgmt/RmData.h"

class Adapter;
class Array;
class Controller;
class ControllerId;
class DiskGroup;
class DisksetLogic;
class EnclSlotId;
class PhysicalDevice;
class Spare;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;
class VdId;
class VirtualDisk;

struct KX_CONFIG_DATA;
struct KX_ENCL_LIST;
struct KX_ENCL_LIST_EXT;
struct KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST;
struct KX_LD_SNAPSHOT_ALL_INFO;
struct KX_LD_SNAPSHOT_PIT_VIEW_PARAMS;
struct KX_LD_TARGETID_LIST;
struct KX_LD_VF_AFFILIATION;
struct KX_LD_VF_MAP;
struct KX_LD_VIEW_INFO;
struct KX_LD_VIEW_LIST;
struct KX_PD_INFO;
struct VD_ADD;

// Why the drives a user named do not make one disk group (getDgFromPds and its
// helpers).
enum RM_DG_SELECTION_ERR {
    ERR_MIX_OF_CFGD_UNCFGD = 1,
    ERR_PD_NOT_CONFIGURABLE = 2,
    ERR_PD_COUNT_NOT_CONSISTENT_PER_ARRAY = 3,
    ERR_SLICING_NOT_SUPPORTED_FOR_SPANNING = 4,
    ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_ARRAY = 5,
    ERR_PD_LIST_NULL_PTR = 6,
    ERR_INVALID_PD_LIST = 7,
    ERR_DG_NOT_FOUND = 8,
    ERR_ARRAY_NOT_FOUND = 9,
    ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_DISKGROUP = 10,
    ERR_FREESPACE_NOT_FOUND = 11,
    ERR_FREESPACE_NOT_CONSISTENT_ON_ARRAYS = 12,
};

// It answers the lookups of the objects below it (CfgLookup) from its own
// queries.
class RaidManager : public CfgLookup {
  public:
    static constexpr U8 kMaxManagers = 32;

    // The manager of that controller object, created on first request; null
    // when no configuration data object can be made or the table is full.
    static RaidManager* getInstance(Controller* controllerPtr);
    // Deletes every manager; command dispatch calls it once, at shut-down.
    static void freeRmList();
    // Deletes that controller's manager, if there is one: dispatch calls it
    // once a controller's report is done, so that a run over every
    // controller holds one controller's drive records at a time.
    static void release(Controller* controllerPtr);

    Controller* getController() const { return controllerPtr_; }

    virtual PhysicalDevice* getPd(EnclSlotId* esIdPtr) = 0;
    virtual PhysicalDevice* getPd(U16 deviceId) = 0;
    virtual int initialize() = 0;
    virtual int getRmCfg(RmCfg** rmCfgPtrP) = 0;
    virtual int getAdapter(Adapter** adpPtrP) = 0;
    virtual int getDgList(DgList** dgListPtrP) = 0;
    virtual int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) = 0;
    virtual int deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) = 0;
    virtual int getVdCount(U8* count) = 0;
    virtual int getVdList(VdList** vdListPtrP) = 0;
    virtual int getArrayList(ReArrayList** arrayListPtrP) = 0;
    virtual int getGhsList(SpareList** ghsListPtrP) = 0;
    virtual int getPdList(PdList** pdListPtrP) = 0;
    virtual int getUncfgPdList(PdList** pdListPtrP) = 0;
    virtual int getSystemPdList(PdList** pdListPtrP) = 0;
    virtual int getSortedConfigurablePdList(PdList** pdListPtrP, bool sataOnly) = 0;
    virtual int getUnsortedPdList(PdList** pdListPtrP) = 0;
    virtual int getPdCount(U16* count) = 0;
    virtual int isValidCpyBackPair(PhysicalDevice* srcPdPtr, PhysicalDevice* pdPtr,
                                   bool* pdValidCpyBKPair) = 0;
    virtual int SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) = 0;
    virtual int clearConfiguration(bool force) = 0;
    virtual int saveConfiguration(char* fileName) = 0;
    virtual int restoreConfiguration(char* fileName) = 0;
    virtual int getFrnCfgCount(U8* retCode) = 0;
    virtual int getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) = 0;
    virtual int importFrnCfg(U8 index) = 0;
    virtual int clearFrnCfg(U8 index) = 0;
    virtual int getOrphanPdList(PdList* pdListPtr) = 0;
    virtual int configAllowed(bool* allowed, bool* pdAllSecure) = 0;
    virtual int configAllowedOnDg(DiskGroup* dgPtr, bool* allowed) = 0;
    virtual int commitConfig(UnCfgdVdOnFreshPd& vdReq) = 0;
    virtual int commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) = 0;
    virtual int isPdConfigurableAsGlobalHS(PhysicalDevice* pdPtr, bool* configurable) = 0;
    virtual int isPdConfigurableAsDedHSforArray(PhysicalDevice* pdPtr, Array* arrayPtr,
                                                bool* configurable) = 0;
    virtual int isGlobalHSPusableForArray(Spare* sparePtr, Array* arrayPtr, bool* usable) = 0;
    virtual bool IsValidPDPair(PhysicalDevice* pdPtr1, PhysicalDevice* pdPtr2) = 0;
    virtual bool isPDCompatibleWithPDlist(PhysicalDevice* pdPtr, PdList* pdListPtr) = 0;
    virtual int getLockedForeignPDCount(U16* count) = 0;
    virtual int getEKMLockedFrgPDCnt(U16* count) = 0;
    virtual int getDgFromPds(PdListList* pdListListPtr, DiskGroup** dgPtrP, U8 raidLvl) = 0;
    virtual U8 getFWerror() = 0;
    virtual int getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) = 0;
    virtual bool isTargetIdValid(U8 targetId, bool update) = 0;
    virtual void sortVdList(VdList* vdListPtr) = 0;
    virtual int getPdListInLd(PdList* pdListPtr, U8 targetId) = 0;
    // Deletes the configuration data object.
    virtual ~RaidManager();
    virtual int getEnclPDInfo(U16 deviceId, KX_PD_INFO* info) = 0;
    virtual int getEnclListInfo(KX_ENCL_LIST* enclList) = 0;
    virtual U8 getControllerStatus() = 0;
    virtual int getAmbertideState(U8* state) = 0;
    virtual int getSscdTargetIdsList(KX_LD_TARGETID_LIST** listPtrP, U8 targetID) = 0;
    virtual int getSSDCachingStatus(U8 targetID, bool* enabled) = 0;
    virtual int isAnyVDhasOS() = 0;
    virtual int isVdOptimal(bool* optimal) = 0;
    virtual int isPdOptimal(bool* optimal) = 0;
    virtual int getNonOptVdCount(U16* count) = 0;
    virtual bool isDriveMissing(U16 arrayNum, U8 rowNum) = 0;
    virtual int getKxConfigData(KX_CONFIG_DATA** cfgPtrP) = 0;
    virtual int getKxExtEnclList(KX_ENCL_LIST_EXT** listPtrP) = 0;
    virtual int getKxEnclDevPwrList(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST** listPtrP) = 0;
    virtual int addVd(VD_ADD* vdAddPtr) = 0;
    virtual int takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params, U32 Length) = 0;
    virtual int getSnapshotInfo(U8 targetId, KX_LD_SNAPSHOT_ALL_INFO** infoPtrP) = 0;
    virtual int getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) = 0;
    virtual int getViewList(KX_LD_VIEW_LIST** listPtrP) = 0;
    virtual int setMirrorCfg(KX_CONFIG_DATA* cfgPtr) = 0;
    virtual int createAutoConfig(U8* cfgPtr, bool _isRedundant, U8 _EncryptionLevel,
                                 U8 _PILevel) = 0;
    virtual int commitAutoConfig(U8* cfgPtr) = 0;
    virtual int getATVdCount(U8* count) = 0;
    virtual int setSscdTargetIdsList(U8 targetID, bool enable) = 0;
    virtual int getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP, U8 ldCount) = 0;
    virtual int setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP) = 0;
    virtual int getLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID) = 0;
    virtual int setLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID, U16 seqNum) = 0;
    virtual int CreateSvd(VirtualDisk* vdPtr, PdListList* pdListListPtr, VD_ADD& vdAdd) = 0;
    virtual int getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy,
                           U8 defCachePolicy, U8 encryptionType) = 0;

    int cfgAdapter(Adapter** adpPtrP) override;
    int cfgDgList(DgList** dgListPtrP) override;
    int cfgRmCfg(RmCfg** rmCfgPtrP) override;
    int cfgVdList(VdList** vdListPtrP) override;
    void cfgSortVdList(VdList* vdListPtr) override;
    PhysicalDevice* cfgPd(U16 deviceId) override;
    int cfgPdListInLd(PdList* pdListPtr, U8 targetId) override;
    int cfgSsdCachingStatus(U8 targetId, bool* enabled) override;
    int cfgAmbertideState(U8* state) override;
    U8 cfgControllerStatus() override;
    int cfgRetake() override;

    RaidManager(const RaidManager&) = delete;
    RaidManager& operator=(const RaidManager&) = delete;

  protected:
    // Takes over rmDataPtr.
    RaidManager(RmData* rmDataPtr, Controller* controllerPtr);

    Controller* controllerPtr_;
    RmData* rmDataPtr_;
    // The process-wide drive-mix table; not owned; set by initialize.
    DisksetLogic* diskGroupLogic = nullptr;

  private:
    static RaidManager* rmList_[kMaxManagers];
    static U8 noOfRms_;
    static bool initialized_;
};

// The manager over a configuration snapshot. The drive objects in its lists
// belong to the data object; the lists, the RmCfg and the Adapter are its own.
class SnapShotRaidManager : public RaidManager {
  public:
    SnapShotRaidManager(RmData* rmDataPtr, Controller* controllerPtr);
    ~SnapShotRaidManager() override;

    PhysicalDevice* getPd(EnclSlotId* esIdPtr) override;
    PhysicalDevice* getPd(U16 deviceId) override;
    int initialize() override;
    int getRmCfg(RmCfg** rmCfgPtrP) override;
    int getAdapter(Adapter** adpPtrP) override;
    int getDgList(DgList** dgListPtrP) override;
    int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) override;
    int deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) override;
    int getVdCount(U8* count) override;
    int getVdList(VdList** vdListPtrP) override;
    int getArrayList(ReArrayList** arrayListPtrP) override;
    int getGhsList(SpareList** ghsListPtrP) override;
    int getPdList(PdList** pdListPtrP) override;
    int getUncfgPdList(PdList** pdListPtrP) override;
    int getSystemPdList(PdList** pdListPtrP) override;
    int getUnsortedPdList(PdList** pdListPtrP) override;
    int getPdCount(U16* count) override;
    int SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) override;
    int clearConfiguration(bool force) override;
    int saveConfiguration(char* fileName) override;
    int restoreConfiguration(char* fileName) override;
    int getFrnCfgCount(U8* retCode) override;
    int getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) override;
    int importFrnCfg(U8 index) override;
    int clearFrnCfg(U8 index) override;
    int getOrphanPdList(PdList* pdListPtr) override;
    int commitConfig(UnCfgdVdOnFreshPd& vdReq) override;
    int commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) override;
    int getLockedForeignPDCount(U16* count) override;
    int getEKMLockedFrgPDCnt(U16* count) override;
    int getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) override;
    bool isTargetIdValid(U8 targetId, bool update) override;
    void sortVdList(VdList* vdListPtr) override;
    int getPdListInLd(PdList* pdListPtr, U8 targetId) override;
    int getEnclPDInfo(U16 deviceId, KX_PD_INFO* info) override;
    int getEnclListInfo(KX_ENCL_LIST* enclList) override;
    U8 getControllerStatus() override;
    int getAmbertideState(U8* state) override;
    int getSscdTargetIdsList(KX_LD_TARGETID_LIST** listPtrP, U8 targetID) override;
    int getSSDCachingStatus(U8 targetID, bool* enabled) override;
    int isAnyVDhasOS() override;
    int isVdOptimal(bool* optimal) override;
    int isPdOptimal(bool* optimal) override;
    int getNonOptVdCount(U16* count) override;
    bool isDriveMissing(U16 arrayNum, U8 rowNum) override;
    int getKxConfigData(KX_CONFIG_DATA** cfgPtrP) override;
    int getKxExtEnclList(KX_ENCL_LIST_EXT** listPtrP) override;
    int getKxEnclDevPwrList(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST** listPtrP) override;
    int addVd(VD_ADD* vdAddPtr) override;
    int takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params, U32 Length) override;
    int getSnapshotInfo(U8 targetId, KX_LD_SNAPSHOT_ALL_INFO** infoPtrP) override;
    int getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) override;
    int getViewList(KX_LD_VIEW_LIST** listPtrP) override;
    int setMirrorCfg(KX_CONFIG_DATA* cfgPtr) override;
    int createAutoConfig(U8* cfgPtr, bool _isRedundant, U8 _EncryptionLevel, U8 _PILevel) override;
    int commitAutoConfig(U8* cfgPtr) override;
    int getATVdCount(U8* count) override;
    int setSscdTargetIdsList(U8 targetID, bool enable) override;
    int getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP, U8 ldCount) override;
    int setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP) override;
    int getLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID) override;
    int setLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID, U16 seqNum) override;
    int CreateSvd(VirtualDisk* vdPtr, PdListList* pdListListPtr, VD_ADD& vdAdd) override;
    int getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy, U8 defCachePolicy,
                   U8 encryptionType) override;

    // Configuration rules (defined with the rules, not with the snapshot).
    int getSortedConfigurablePdList(PdList** pdListPtrP, bool sataOnly) override;
    int isValidCpyBackPair(PhysicalDevice* srcPdPtr, PhysicalDevice* pdPtr,
                           bool* pdValidCpyBKPair) override;
    int configAllowed(bool* allowed, bool* pdAllSecure) override;
    int configAllowedOnDg(DiskGroup* dgPtr, bool* allowed) override;
    int isPdConfigurableAsGlobalHS(PhysicalDevice* pdPtr, bool* configurable) override;
    int isPdConfigurableAsDedHSforArray(PhysicalDevice* pdPtr, Array* arrayPtr,
                                        bool* configurable) override;
    int isGlobalHSPusableForArray(Spare* sparePtr, Array* arrayPtr, bool* usable) override;
    bool IsValidPDPair(PhysicalDevice* pdPtr1, PhysicalDevice* pdPtr2) override;
    bool isPDCompatibleWithPDlist(PhysicalDevice* pdPtr, PdList* pdListPtr) override;
    int getDgFromPds(PdListList* pdListListPtr, DiskGroup** dgPtrP, U8 raidLvl) override;
    U8 getFWerror() override;
    // The drive's class (DISK_TYPES, DisksetLogic.h) for the drive-mix table.
    int GetTTableIndex(PhysicalDevice* pdPtr);

  private:
    // Rules helpers.
    int verfyDgAndPdsForCfgCreation(PdListList* pdListListPtr, DiskGroup* dgPtr);
    int compArraysForMatchingFreeSlots(Array* arrPtr1, Array* arrPtr2);

    // Drops the snapshot's lists, RmCfg and Adapter (not the drive objects).
    void dropSnapshot();
    int answerPdList(PdList* kept, int (RmData::*fetch)(PdList**), PdList** pdListPtrP,
                     bool ownsDrives);

    Adapter* adpPtr_ = nullptr;
    PdList* pdListPtr_ = nullptr;  // unconfigured, then system, then array members
    RmCfg* rmCfgPtr_ = nullptr;    // set: the snapshot is taken
    PdList* pdUncfgListPtr_ = nullptr;
    PdList* pdSystemListPtr_ = nullptr;
    int foreignCfgCount_ = -1;  // -1: not read yet
    // The drive lists the data object answered before the snapshot was taken
    // (see answerPdList).
    struct AnsweredList {
        PdList* list;
        bool ownsDrives;
    };
    std::vector<AnsweredList> answeredLists_;
};

// The sort order of getSortedConfigurablePdList: by coerced size, smallest
// first.
int pdSortFunc(PhysicalDevice** p1, PhysicalDevice** p2);

// Registers the element creators and the configuration data creator; run by
// the first getInstance.
void initRaidLib();
