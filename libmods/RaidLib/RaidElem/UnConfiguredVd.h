// The request for one new virtual drive: what the creation command asks for
// together with the defaults the controller supplies. The two builders derive
// from it and decide what the request may be (on new drives, on the free space
// of a disk group); the commit reads it through the getters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/AdapterData.h"

class Adapter;
class ArraySpaceInfo;
class Controller;
class PhysicalDevice;
class RaidManager;
class VdId;

typedef ArrayList<PhysicalDevice*> PdList;
typedef ArrayList<PdList*> PdListList;
typedef ArrayList<ArraySpaceInfo*> ArraySpaceInfoList;

// RAID level codes, one numbering in the whole tool.
enum {
    RAID_0 = 0,
    RAID_1 = 1,
    RAID_5 = 5,
    RAID_6 = 6,
    RAID_EC = 17,
    RAID_10 = 32,
    RAID_50 = 33,
    RAID_60 = 34,
    RAID_1E = 35,
    RAID_00 = 36,
    UNKNOWN_RAID_LEVEL = 255,
};

// Strip size codes: code n is a strip of 512 x 2^n bytes.
enum {
    STRP_SZ_512B = 0,
    STRP_SZ_1K = 1,
    STRP_SZ_2K = 2,
    STRP_SZ_4K = 3,
    STRP_SZ_8K = 4,
    STRP_SZ_16K = 5,
    STRP_SZ_32K = 6,
    STRP_SZ_64K = 7,
    STRP_SZ_1288K = 8,
    STRP_SZ_256K = 9,
    STRP_SZ_512K = 10,
    STRP_SZ_1M = 11,
    STRP_SZ_2M = 12,
    STRP_SZ_4M = 13,
    STRP_SZ_OVERMAX = 14,
    UNKNOWN_STRIPE_SIZE = 255,
};

enum { WR_POLICY_WB = 0, WR_POLICY_WT = 1, WR_POLICY_AD = 2, WR_POLICY_FORCEDWB = 3 };
enum { RD_POLICY_RA = 0, RD_POLICY_RAA = 1, RD_POLICY_RAN = 2 };
enum { IO_POLICY_CIO = 0, IO_POLICY_DIO = 1 };
enum { WC_BADBBU_NO = 0, WC_BADBBU_YES = 1 };
enum { CFG_ENCRYPT_NONE = 0, CFG_ENCRYPT_FDE = 1, CFG_ENCRYPT_CONTROLLER = 2 };
enum {
    DISKCACHE_POLICY_UNCHANGED = 0,
    DISKCACHE_POLICY_ENABLE = 1,
    DISKCACHE_POLICY_DISABLE = 2,
};

// No size given: the largest one possible is meant.
constexpr U64 UNKNOWN_VD_SIZE = 0;

class UnConfiguredVd {
  public:
    static constexpr size_t kVdNameSize = 16;  // 15 characters and the NUL

    // The RAID levels the request may have; the list is new and the caller's.
    // `ambertide` asks for those of an SSD-cache virtual drive.
    virtual int getConfigurableRaidLevelList(RaidLevelList** raidLevelListPtr, bool ambertide) = 0;
    // The size that will really be configured for the requested size.
    virtual int getValidVdSizeForUsrGvnSize(U64* validSize) = 0;
    // The last check before the commit.
    virtual int configValidtoCommit(bool* valid) = 0;
    // Deletes the spare list, not the drives in it.
    virtual ~UnConfiguredVd();

    UnConfiguredVd(const UnConfiguredVd&) = delete;
    UnConfiguredVd& operator=(const UnConfiguredVd&) = delete;

    // Getters write the field and return 0; setters store it and return 0,
    // except where said.
    int getRaidLevel(U8* raidLevel);
    // On a controller of OEM code 2 a RAID level also means write back.
    int setRaidLevel(U8 raidLevel);
    int getStrpSz(U8* strpSz);
    int setStrpSz(U8 strpSz);
    int getEncryptionType(U8* encryptionType);
    int setEncryptionType(U8 encryptionType);
    int getCachePolicy(U8* cachePolicy);
    int setCachePolicy(U8 cachePolicy);
    int getRdPolicy(U8* rdPolicy);
    int setRdPolicy(U8 rdPolicy);
    int getWrPolicy(U8* wrPolicy);
    int setWrPolicy(U8 wrPolicy);
    int getWriteCacheBadBBU(U8* badBBU);
    int setWriteCacheBadBBU(U8 badBBU);
    int getDcPolicy(U8* dcPolicy);
    int setDcPolicy(U8 dcPolicy);
    int getEmulationType(U8* emulationType);
    int setEmulationType(U8 emulationType);
    int getCachebypassType(U8* cbsize, U8* cbmode);
    int setCbbypass(U8 cbsize, U8 cbmode);
    int getSize(U64* size);
    int setSize(U64 size);
    // Hands out the field itself.
    int getName(char** namePtrP);
    // -1, name unchanged, for a null text or one longer than 15 characters.
    int setName(const char* name);
    int getVdId(VdId** vdIdPtrP);
    // -1, id unchanged, for null; the id is not owned.
    int setVdId(VdId* vdIdPtr);
    int getSSCD(U8* isSSCD);
    int setSSCD(U8 isSSCD);
    int getSSCDEC(U8* isSSCDEC);
    // The mark is 2, whatever the argument.
    int setSSCDEC(U8 isSSCDEC);
    int getEVS(U8* isEVS);
    int setEVS(U8 isEVS);
    int getPowerSavingPolicy(U8* policy);
    int setPowerSavingPolicy(U8 policy);
    int getUnmap(U8* unmap);
    int setUnmap(U8 unmap);
    int getPIInFreshVd(U8* piPolicy);
    int setPIInFreshVd(U8 piPolicy);
    int getNonSharedVD(U8* nonSharedVD);
    int setNonSharedVD(U8 nonSharedVD);
    int getDisableBGI(U8* disableBGI);
    int setDisableBGI(U8 disableBGI);
    int getEPD(U8* epdMode);
    int setEPD(U8 epdMode);
    U8 getSpareCount();
    int setSpareCount(U8 spareCount);
    // The request's own list; the caller adds the chosen spares to it.
    int getSpareList(PdList** spareListPtrP);
    int getReUseTargetId(U8* reUseTargetId);
    int setReUseTargetId(U8 reUseTargetId);

    // The adapter's lists of the same names (new, the caller's); -1 without a
    // RaidManager or adapter.
    int getValidStrpSzLst(StrpSzList** strpSzListPtr);
    int getValidWrPolicyLst(WrPolicyList** wrPolicyListPtr);
    int getValidRdPolicyLst(RdPolicyList** rdPolicyListPtr);
    int getValidCachePolicy(CachePolicyList** cachePolicyListPtr);

    // The mask that rounds a block count of drives of `blockSize` bytes down
    // to whole strips of the request's strip size. Always 0.
    int getPdBlkSzMask(U64* pdBlkSzMask, U16 blockSize);

    // The strip size of a code in KB: code 0 is 0 (half a KB), codes 1 to 13
    // 2^(code-1), any other code 0xFFFFFFFF. Always 0.
    static U32 getStripeSize(U32 inputStripeSizeEnum, U32* PtrOutputStripeSizeInKB);
    // 0 when a virtual drive of sizeInKB holds at least one strip on every data
    // drive, else -1 (also for a strip code outside 0 to 13). The fourth
    // argument is a strip size code.
    static U32 isGreaterThanMinVdSize(U64 sizeInKB, U16 numDrives, U8 nRaidLevel,
                                      U32 stripeSizeInKB, U8 spanDepth);

    // Virtual drives that follow this one, in order, each laid where the one
    // before it ends (on the new drive group, or on the chosen free segment):
    // they go out in the one configuration record with it, so that a command
    // of several sizes is placed from one reading of the configuration and
    // sent as one add. The size is in the drives' blocks, as setSize takes
    // it; 0 is the space the ones before it leave.
    struct FollowingVd {
        U64 size = 0;
        std::string name;
    };
    void setFollowingVds(std::vector<FollowingVd> vds) { following_ = std::move(vds); }
    const std::vector<FollowingVd>& followingVds() const { return following_; }
    // The target ids the commit gave the following virtual drives, in order.
    void setFollowingTargetIds(std::vector<U8> ids) { followingIds_ = std::move(ids); }
    const std::vector<U8>& followingTargetIds() const { return followingIds_; }

  protected:
    UnConfiguredVd(Controller* controllerPtr, U8 defStrpSz, U8 defCachePolicy, U8 defWrPolicy,
                   U8 defRdPolicy, U8 defBadBBU, U8 nonSharedVD);

    // The controller's RaidManager, or null.
    RaidManager* raidManager() const;
    // The adapter of that manager: -1 without a manager or adapter, else the
    // manager's status.
    static int adapterOf(RaidManager* rm, Adapter** adpPtrP);
    // The controller's adapter, or null.
    Adapter* adapter() const;

    // The adapter's defaults a new request of either builder starts from.
    struct Defaults {
        U8 strpSz = 0;
        U8 cachePolicy = 0;
        U8 rdPolicy = 0;
        U8 wrPolicy = 0;
        U8 badBBU = 0;
    };
    // False without a RaidManager or adapter, when a default can't be read, or
    // on a controller that reports both slicing with spanning and SRL-03.
    static bool readDefaults(Controller* controllerPtr, Defaults* defaults);

    // The requested size when it is all that is available, else what the
    // builder's getValidVdSizeForGvnSize makes of it. A template because the
    // two sizing operations are each builder's own, not virtual.
    template <typename Builder>
    static int validSizeForRequest(Builder& builder, U64* valVdSize) {
        if (builder.raidLevel_ == UNKNOWN_RAID_LEVEL)
            return -1;
        U64 available = 0;
        const int status = builder.getAvailableVdSize(&available);
        if (status != 0)
            return status;
        if (builder.vdSizeToConfigure_ == available) {
            *valVdSize = builder.vdSizeToConfigure_;
            return 0;
        }
        return builder.getValidVdSizeForGvnSize(valVdSize, builder.vdSizeToConfigure_);
    }

    // What one span (array) of n drives holds of a share of `share` blocks at
    // the RAID level, each drive's part cut to whole strips by `mask`: -1 for
    // a level without a rule or a span without a drive beyond its parity.
    static int spanSizeForShare(U8 level, U64 n, U64 share, U64 mask, U64* spanSize);

    PdList* spareListPtr;
    Controller* controllerPtr_;
    U64 vdSizeToConfigure_ = UNKNOWN_VD_SIZE;
    U8 raidLevel_ = UNKNOWN_RAID_LEVEL;
    U8 strpSz_;
    U8 vdPIPolicy_ = 0;
    U8 cachePolicy_;
    U8 rdPolicy_;
    U8 wrPolicy_;
    U8 badBBU_;
    U8 dcPolicy_ = DISKCACHE_POLICY_UNCHANGED;
    U8 emulationType_ = 0;
    U8 cbsizeType_ = 0;
    U8 cbmodeType_ = 0;
    char vdName_[kVdNameSize] = {};
    VdId* vdIdPtr_ = nullptr;
    U8 encryptionType_ = CFG_ENCRYPT_NONE;
    U8 powerSavingPolicy_ = 0;
    U8 isSSCD_ = 0;
    U8 isSSCDEC_ = 0;
    U8 nonSharedVD_;
    U8 isEVS_ = 0;
    U8 disableBGI_ = 0;
    U8 epdMode_ = 0;
    U8 vdUnmap_ = 0;
    U8 spareCount_ = 0;
    U8 reUseTargetId_ = 0;
    std::vector<FollowingVd> following_;
    std::vector<U8> followingIds_;
};
