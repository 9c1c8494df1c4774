// The firmware-interface configuration data object of one RAID controller:
// what the RAID manager asks of the controller as a whole. It reads through the
// controller's list cache (OxuData), keeps the snapshot's drive objects and
// builds every element facade through the element factory.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "libmods/RaidLib/RaidElem/PdIdIndex.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"
#include "libmods/RaidLib/RaidMgmt/RmData.h"

class DiskGroupId;
class UnConfiguredVd;
class OxuData;
class Span;
struct KX_ARRAY;
struct KX_CTRL_INFO;
struct KX_ARRAY_EXT;
struct KX_LD_CONFIG;
struct KX_SPAN;
struct KX_SPARE;

class RmDataOxu : public RmData {
  public:
    explicit RmDataOxu(Controller* controllerPtr);

    // The creator registered with the configuration data factory: a data
    // object for a controller of the RAID access library, else null.
    static RmData* create(Controller* controllerPtr);

    PhysicalDevice* getPd(EnclSlotId* esIdPtr) override;
    PhysicalDevice* getPd(U16 deviceId) override;
    int getPdCount(U16* count) override;
    int getLockedForeignPDCount(U16* count) override;
    int getEKMLockedFrgPDCnt(U16* count) override;
    int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) override;
    int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP, bool update) override;
    int getVdCount(U8* count) override;
    int SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) override;
    int initialize() override;
    int clearConfiguration(bool force) override;
    int saveConfiguration(char* fileName) override;
    int restoreConfiguration(char* fileName) override;
    int createAdapter(Adapter** adpPtrP) override;
    int getPdList(PdList** pdListPtrP) override;
    int getUncfgPdList(PdList** pdListPtrP) override;
    int getRmCfg(RmCfg** rmCfgPtrP) override;
    int deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) override;
    int getFrnCfgCount(U8* retCode) override;
    int getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) override;
    int importFrnCfg(U8 index) override;
    int clearFrnCfg(U8 index) override;
    int getOrphanPdList(PdList* pdListPtr) override;
    int configAllowed(bool* allowed) override;
    int configAllowedOnDg(DiskGroup* dgPtr, bool* allowed) override;
    int commitConfig(UnCfgdVdOnFreshPd& vdReq) override;
    int commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) override;
    int getSystemPdList(PdList** pdListPtrP) override;
    int getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) override;
    // Frees the controller's list cache and the drive objects.
    ~RmDataOxu() override;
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
    int createAutoConfig(U8* cfgPtr, bool _isRedundant, U8 _EncryptionLevel, U8 _PILevel) override;
    int commitAutoConfig(U8* cfgPtr) override;
    int takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params, U32 Length) override;
    int getSnapshotInfo(U8 targetId, KX_LD_SNAPSHOT_ALL_INFO** infoPtrP) override;
    int getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) override;
    int getViewList(KX_LD_VIEW_LIST** listPtrP) override;
    int setMirrorCfg(KX_CONFIG_DATA* cfgPtr, RmCfg** rmCfgPtrP) override;
    int getATVdCount(U8* count) override;
    int setSscdTargetIdsList(U8 targetID, bool enable) override;
    int getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP, U8 ldCount) override;
    int setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP) override;
    int getLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID) override;
    int setLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID, U16 seqNum) override;
    int CreateSvd(VirtualDisk* vdPtr, PdListList* pdListListPtr, VD_ADD& vdAdd) override;
    int getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy, U8 defCachePolicy,
                   U8 encryptionType) override;

    // The tree of any configuration record; isForeign marks the drives'
    // foreign states. The RmCfg is new and the caller's.
    int createRmCfg(KX_CONFIG_DATA* record, RmCfg** rmCfgPtrP, bool isForeign);

    // Element builders; null (or -1) when the factory makes no facade.
    PhysicalDevice* createPd(PdIdOxu* pdIdPtr);
    int createVd(VdIdOxu* vdIdPtr, VirtualDisk** vdPtrP, KX_LD_CONFIG* ldPtr);
    Array* createArray(ArrayIdOxu* arrayIdPtr, KX_ARRAY* record);
    Array* createArrayExt(ArrayIdOxu* arrayIdPtr, KX_ARRAY_EXT* record);
    DiskGroup* createDiskGroup(DiskGroupId* dgIdPtr);
    Span* createSpan(KX_SPAN* record);
    Spare* createSpare(KX_SPARE* record);

    // Links the members of the array record with that reference number.
    int assignPdToArray(KX_CONFIG_DATA* record, U16 arrayRef, Array* arrayPtr, bool isForeign);

    // New virtual drives: target ids, the cache policy and the configuration
    // record of a request. The builders hand out the record they made also
    // when they fail after making it.
    int getAvailableTargetId(U8* targetId);
    int isTargetIdAlreadyUsed(U8 targetId, bool update);
    int isTargetIdPinned(U8 targetId);
    int getCachePolicy(UnConfiguredVd& unCfgdVd, U8* cachePolicy);
    int fillWrCfgStructForFreshPds(UnCfgdVdOnFreshPd& vdOnFrshPd, std::unique_ptr<U8[]>& record);
    int fillWrCfgStructForFreeSpOnPds(UnCfgdVdOnFreeSpOnPd& vdOnFreeSp,
                                      std::unique_ptr<U8[]>& record);

  private:
    PhysicalDevice* searchPd(EnclSlotId* esIdPtr);
    PhysicalDevice* searchPd(U16 deviceId);
    // Whether the controller keeps its arrays in the extended layout.
    bool isExtendedArrays();
    // Deletes the drive objects and the list.
    static void freePdList(PdList*& list);

    OxuData* oxuDataPtr_;
    PdList* pdListPtr_;
    // Finds the drive objects of pdListPtr_ by device id; reset whenever the
    // list is freed.
    raidelem::PdIdIndex pdIndex_;
    // The drives of each virtual drive as getPdListInLd found them in one
    // configuration record; the reports ask for them once per drive row. Only
    // walks that met no drive without an id are kept, so an answer from here
    // is what the walk would give again, without its requests.
    struct LdDrives {
        const KX_CONFIG_DATA* record = nullptr;
        std::unordered_map<U8, std::vector<PhysicalDevice*>> byTargetId;
        void reset() {
            record = nullptr;
            byTargetId.clear();
        }
    };
    LdDrives ldDrives_;

    // New virtual drives, the saved configuration, the queries and the
    // foreign configurations.
    int readCtrlInfo(KX_CTRL_INFO* info);
    // A target-id list read as a count and then in full; `out` holds what
    // came back, its count held to the bytes read.
    int readTargetIdList(U32 opcode, U8 mboxByte0, std::vector<U8>& out);
    template <typename Visit>
    int forEachLdInfo(Visit visit);
    // The platform's host-exposure step; its answer.
    int exposeToHost(U16 target, int mode);
    int sendCfgAdd(KX_CONFIG_DATA* record, U8 reuseTargetId);
    // The lowest free target id; *atLimit tells that every id below the
    // controller's limit was taken.
    int allocateTargetId(U8* targetId, bool* atLimit);
    // A target id for a later logical drive of the record being built, kept
    // among the record's own: 0, 26 at the controller's limit, or -1.
    int allocateRecordTargetId(U8* targetId);
    template <typename Request, typename Build>
    int commitRequest(Request& req, Build build, bool expose);
    // The ids handed to requests through setVdId; a request does not own its id.
    std::vector<std::unique_ptr<VdIdOxu>> newVdIds_;
    // Several adds of one command are placed from one configuration read:
    // the array references and target ids handed out since that read are
    // taken too, though the configuration read does not show them.
    U16 nextOwnArrayRef_ = 0;
    std::vector<U8> handedTargetIds_;
    // What the record built last would take, kept once its add was accepted.
    U16 builtArrayRefEnd_ = 0;
    std::vector<U8> builtTargetIds_;
    // Whether the controller wants drives woken before a configuration
    // (SpinUpPds), once read; -1 until then.
    int spinUpForConfig_ = -1;
    // Whether the controller has cache memory (getCachePolicy), once read.
    int cacheMemory_ = -1;
};
