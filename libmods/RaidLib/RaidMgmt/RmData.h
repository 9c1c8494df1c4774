// The configuration data object of one controller, which the RAID manager
// drives, and the creators that make one for a controller.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

class Controller;
class ControllerId;
class EnclSlotId;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;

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

// The configuration data object of one controller. Lists, records and
// elements handed over through a pointer-to-pointer are new and belong to the
// caller, unless an operation says otherwise.
class RmData {
  public:
    virtual PhysicalDevice* getPd(EnclSlotId* esIdPtr) = 0;
    virtual PhysicalDevice* getPd(U16 deviceId) = 0;
    virtual int getPdCount(U16* count) = 0;
    virtual int getLockedForeignPDCount(U16* count) = 0;
    virtual int getEKMLockedFrgPDCnt(U16* count) = 0;
    virtual int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP) = 0;
    virtual int getVd(VdId* vdIdPtr, VirtualDisk** vdPtrP, bool update) = 0;
    virtual int getVdCount(U8* count) = 0;
    virtual int SpinUpPds(PdListList* pdListListPtr, U32* DrvSpunUpCnt, U32* totalDrvs) = 0;
    virtual int initialize() = 0;
    virtual int clearConfiguration(bool force) = 0;
    virtual int saveConfiguration(char* fileName) = 0;
    virtual int restoreConfiguration(char* fileName) = 0;
    virtual int createAdapter(Adapter** adpPtrP) = 0;
    virtual int getPdList(PdList** pdListPtrP) = 0;
    virtual int getUncfgPdList(PdList** pdListPtrP) = 0;
    virtual int getRmCfg(RmCfg** rmCfgPtrP) = 0;
    virtual int deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) = 0;
    virtual int getFrnCfgCount(U8* retCode) = 0;
    virtual int getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) = 0;
    virtual int importFrnCfg(U8 index) = 0;
    virtual int clearFrnCfg(U8 index) = 0;
    virtual int getOrphanPdList(PdList* pdListPtr) = 0;
    virtual int configAllowed(bool* allowed) = 0;
    virtual int configAllowedOnDg(DiskGroup* dgPtr, bool* allowed) = 0;
    virtual int commitConfig(UnCfgdVdOnFreshPd& vdReq) = 0;
    virtual int commitConfig(UnCfgdVdOnFreeSpOnPd& vdReq) = 0;
    virtual int getSystemPdList(PdList** pdListPtrP) = 0;
    virtual int getPinnedTargetIdsList(KX_LD_TARGETID_LIST** listPtrP) = 0;
    virtual ~RmData();
    virtual bool isTargetIdValid(U8 targetId, bool update) = 0;
    virtual void sortVdList(VdList* vdListPtr) = 0;
    virtual int getPdListInLd(PdList* pdListPtr, U8 targetId) = 0;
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
    virtual int createAutoConfig(U8* cfgPtr, bool _isRedundant, U8 _EncryptionLevel,
                                 U8 _PILevel) = 0;
    virtual int commitAutoConfig(U8* cfgPtr) = 0;
    virtual int takeSnapshot(int mbox, KX_LD_SNAPSHOT_PIT_VIEW_PARAMS* params, U32 Length) = 0;
    virtual int getSnapshotInfo(U8 targetId, KX_LD_SNAPSHOT_ALL_INFO** infoPtrP) = 0;
    virtual int getViewInfo(U8 targetId, KX_LD_VIEW_INFO* info) = 0;
    virtual int getViewList(KX_LD_VIEW_LIST** listPtrP) = 0;
    // Builds a new configuration from the record into *rmCfgPtrP.
    virtual int setMirrorCfg(KX_CONFIG_DATA* cfgPtr, RmCfg** rmCfgPtrP) = 0;
    virtual int getATVdCount(U8* count) = 0;
    virtual int setSscdTargetIdsList(U8 targetID, bool enable) = 0;
    virtual int getKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP, U8 ldCount) = 0;
    virtual int setKxLDVFMapAffiliationList(KX_LD_VF_AFFILIATION** listPtrP) = 0;
    virtual int getLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID) = 0;
    virtual int setLdVfMap(KX_LD_VF_MAP** mapPtrP, U8 targetID, U16 seqNum) = 0;
    virtual int CreateSvd(VirtualDisk* vdPtr, PdListList* pdListListPtr, VD_ADD& vdAdd) = 0;
    virtual int getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy,
                           U8 defCachePolicy, U8 encryptionType) = 0;

    Controller* getController() const { return controllerPtr_; }

    RmData(const RmData&) = delete;
    RmData& operator=(const RmData&) = delete;

  protected:
    explicit RmData(Controller* controllerPtr);

    Controller* controllerPtr_;
    ControllerId* controllerIdPtr_;
};

typedef CBFunctor1wRet<Controller*, RmData*> RmDataCreateMethod;
typedef ArrayList<RmDataCreateMethod> RmDataCreateMethodList;

// The creators of configuration data objects, tried in registration order.
class RmDataFactory {
  public:
    static RmDataFactory* getInstance();
    void registerCreateMethod(RmDataCreateMethod method);
    // The first creator's non-null data object for the controller, or null.
    virtual RmData* create(Controller* controllerPtr);
    virtual ~RmDataFactory() = default;

    RmDataFactory(const RmDataFactory&) = delete;
    RmDataFactory& operator=(const RmDataFactory&) = delete;

  private:
    RmDataFactory() : methodList_(4) {}
    RmDataCreateMethodList methodList_;
};
