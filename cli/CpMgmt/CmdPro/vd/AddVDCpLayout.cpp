// The two ways /cx add vd lays a virtual drive out: on unconfigured drives
// that become a new drive group, or in a free segment of an existing drive
// group. Both fill a request of the RAID object model from the command's
// properties, check it against what the controller supports, commit it and
// hand back the new virtual drive's id. What the two share is written once
// below; where they differ (texts, the order of the size check, spin-up,
// encryption) the difference is kept on purpose.
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using vdnumbers::cliMessage;
using vdnumbers::displayNumberOf;

// An afterLd of 255 means the command named no virtual drive to place the new one behind;
// cfgOnFreeSpace then takes the first segment that holds none.
constexpr U8 kNoAfterLd = 255;
// Protection information kept by the controller.
constexpr U8 kPiByController = 8;
// A drive in this state is refused for a new drive group unless the command gives sed or force.
constexpr U16 kSecuredDrive = 1;
// Power-saving codes: maximum, maximum without caching, the controller's
// default.
constexpr U8 kPsMax = 2;
constexpr U8 kPsMaxNoCache = 6;
constexpr U8 kPsCtrlDefault = 0;
// disablePowerSavings: 255 says nothing; bit 3 forbids a level per drive.
constexpr U8 kPsNoOpinion = 255;
constexpr U8 kPsNotPerVd = 0x08;
// The OEMs whose controllers may change the write cache of SSDs in any case.
constexpr int kOemSsdCacheFree1 = 7;
constexpr int kOemSsdCacheFree2 = 9;

// A null command, or one without an attribute list, reads as a command with no properties. The
// empty list is static so that an adapter built on it stays valid after the return, even if it
// keeps only a reference.
KeyValueAdapter attributesOf(CmdObject* cmdObjectPtr) {
    static const KeyValuePairList none;
    return KeyValueAdapter(cmdObjectPtr && cmdObjectPtr->getAttributeList()
                               ? *cmdObjectPtr->getAttributeList()
                               : none);
}

bool given(const KeyValueAdapter& attrs, int token) {
    return attrs.count(token) > 0;
}

// A null list holds no level, so callers can pass on a list the controller never filled and get
// the "not supported" answer.
bool holds(const RaidLevelList* levels, U8 level) {
    for (U16 i = 0; levels && i < levels->getCount(); ++i) {
        if (levels->get(i) == level)
            return true;
    }
    return false;
}

Resource* resource() {
    return gResStr ? gResStr : Resource::getInstance();
}

// The format must take exactly one string. A text longer than 199 characters is cut, not overrun.
std::string withObjectWord(const char* format, const char* word) {
    char text[200];
    std::snprintf(text, sizeof(text), format, word);
    return text;
}

// The caller's own copy of a committed virtual drive's id: the one the commit
// made stays with the configuration data object.
VdId* copyForCaller(VdId* id) {
    // A null id, or one that is not a VdIdOxu, gives null. Otherwise the caller owns the copy and
    // has to delete it; it outlives the request that the layout drops on return.
    const VdIdOxu* oxu = dynamic_cast<const VdIdOxu*>(id);
    return oxu ? new VdIdOxu(*oxu) : nullptr;
}

// The target ids of every virtual drive one add made: the first's, then
// those that followed it in the record.
std::vector<U8> newTargetIds(VdId& first, const UnConfiguredVd& req) {
    // With a first id of 5 and following ids 6 and 7 the result is 5, 6, 7. The following ids are
    // read from the request, so this has to run after the commit and before the request is
    // deleted.
    const std::vector<U8>& following = req.followingTargetIds();
    std::vector<U8> ids;
    ids.reserve(1 + following.size());
    ids.push_back(static_cast<U8>(first.getTargetId()));
    for (U8 id : following)
        ids.push_back(id);
    return ids;
}

// The word is matched in either case. A missing value is not "remaining" here, so callers test for
// null as well and treat both alike.
bool isRemaining(KeyValue* size) {
    return size && strcasecmp(size->getValue().c_str(), "REMAINING") == 0;
}

// The size the request gets: the largest possible without a value or with
// "remaining", else the value's 512-byte blocks counted in the drives' own
// blocks. Drives of new arrays are checked against the largest size before
// the request rounds it, free space after (the rounded size is what the
// segment must hold). 0, or the status with *message for the caller's record.
template <typename Request>
int sizeTheRequest(Request& req, KeyValue* value, U16 vdBlockSize, bool newDrives,
                   std::string* message) {
    U64 available = 0;
    int status = req.getAvailableVdSize(&available);
    // A request on new drives whose span lists don't make a virtual drive
    // tells no size at all.
    if (newDrives && (status != 0 || available == 0)) {
        *message = "Invalid number of drives specified";
        return -1;
    }
    // On free space the status goes back with an empty message, while new drives get a text of
    // their own above.
    if (status != 0)
        return status;
    U64 size = available;
    if (value && !isRemaining(value)) {
        size = static_cast<unsigned long long>(*value);
        // A command size counts 512-byte blocks. On drives with 4096-byte blocks the divisor is 8,
        // so 8000000 becomes 1000000 drive blocks; on 512-byte drives it is 1. A block size that
        // could not be read is 0, gives a divisor of 0 and leaves the size as it was instead of
        // dividing by zero.
        const U64 blocksPer512 = vdBlockSize / 512;
        if (blocksPer512 != 0)
            size /= blocksPer512;
    }
    DEBUG_LOG(EVERYTHING, "AddVDCp size asked=%llu available=%llu",
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(available));
    if (newDrives && size > available) {
        *message = "Insufficient space.";
        return OXU_STAT_DRIVE_TOO_SMALL;
    }
    // The request gets the size twice: first as asked, so that the rounding works on a request
    // that holds it, then as rounded, which is the size that is committed.
    req.setSize(size);
    U64 rounded = size;
    if ((status = req.getValidVdSizeForUsrGvnSize(&rounded)) != 0)
        return status;
    // With 1000 blocks free and 990 asked, a rounding to 1024 is refused here although the size
    // asked would have fitted.
    if (!newDrives && rounded > available) {
        *message = "Insufficient space.";
        return OXU_STAT_DRIVE_TOO_SMALL;
    }
    req.setSize(rounded);
    return 0;
}

// The sizes after the first (`count` of them), each rounded as the request
// holds a size, checked to fit beside the ones before it and handed to the
// request with its name. 0, or the status with *message and *refused the
// index of the size that did not fit.
template <typename Request>
int layOutFollowing(Request& req, const KeyValueAdapter& attrs, U16 vdBlockSize, int count,
                    int firstName, std::string* message, int* refused) {
    // The first size is read back from the request, so sizeTheRequest must have run before this.
    // The available figure covers the whole space, the first virtual drive included, which is why
    // the running total starts at the first size. With 1000 available, a first size of 400 and
    // then 300 and "remaining", the two get 300 and 300.
    U64 available = 0;
    U64 first = 0;
    int status = req.getAvailableVdSize(&available);
    if (status == 0)
        status = req.getSize(&first);
    if (status != 0)
        return status;
    std::vector<UnConfiguredVd::FollowingVd> following;
    U64 used = first;
    for (int i = 1; i <= count; ++i) {
        KeyValue* value = attrs.get(TOKEN_SIZE, i);
        UnConfiguredVd::FollowingVd vd;
        if (value && !isRemaining(value)) {
            U64 asked = static_cast<unsigned long long>(*value);
            if (vdBlockSize / 512 != 0)
                asked /= vdBlockSize / 512;
            // The request rounds a size as it holds it.
            req.setSize(asked);
            U64 rounded = asked;
            status = req.getValidVdSizeForUsrGvnSize(&rounded);
            // The request holds one size, that of the first virtual drive, and is only borrowed
            // for the rounding. The first size goes back before the status is looked at, so a
            // failed rounding does not leave the wrong one behind.
            req.setSize(first);
            if (status != 0)
                return status;
            vd.size = rounded;
        } else {
            // The comparison keeps the unsigned subtraction from wrapping to a huge size once the
            // space is used up; the result is then 0 and is refused below.
            vd.size = available > used ? available - used : 0;
        }
        // Zero is refused too: it is what "remaining" yields when the earlier sizes took
        // everything, and what a size smaller than one drive block comes to if the rounding leaves
        // it at 0.
        if (vd.size == 0 || vd.size > available - used) {
            *refused = i;
            *message = "Insufficient space.";
            return OXU_STAT_DRIVE_TOO_SMALL;
        }
        used += vd.size;
        // Names are counted from the first virtual drive's own name index: with firstName 2, the
        // first following drive takes name 3. A drive without a name in the command keeps the
        // empty one.
        if (KeyValue* name = attrs.get(TOKEN_NAME, firstName + i))
            vd.name = name->getValue();
        following.push_back(vd);
    }
    // The list is handed over only when all sizes fit, so a refusal leaves the request without a
    // partial set from this call.
    req.setFollowingVds(std::move(following));
    return 0;
}

}  // namespace

// Deletes the segments as well as the list, so no pointer to a segment may be used afterwards. A
// null list is accepted, which lets the clean-up in cfgOnFreeSpace run before either list was
// read.
int AddVDCp::deleteArrSpInfoList(ArrayList<ArraySpaceInfo*>* arrSpInfoListPtr) {
    if (!arrSpInfoListPtr)
        return 0;
    for (U16 i = 0; i < arrSpInfoListPtr->getCount(); ++i)
        delete arrSpInfoListPtr->get(i);
    delete arrSpInfoListPtr;
    return 0;
}

// Does nothing to the request when there is none, so it can run both before a new request is made
// and on each way out of cfgOnNewArray.
void AddVDCp::releaseFreshRequest() {
    if (vdOnFrshPd) {
        // getPdListList gives the address of the request's own pointer. The lists are reached
        // through it, so they go first, and the pointer is cleared so that the request is not
        // deleted while it still points at freed lists.
        PdListList** spans = vdOnFrshPd->getPdListList();
        if (*spans) {
            for (U16 i = 0; i < (*spans)->getCount(); ++i)
                delete (*spans)->get(i);
            delete *spans;
            *spans = nullptr;
        }
        delete vdOnFrshPd;
        vdOnFrshPd = nullptr;
    }
    // The spare list was the request's own.
    spareListPtr = nullptr;
}

// --- steps both layouts share -------------------------------------------------

int AddVDCp::layoutStrip(UnConfiguredVd& req, const char* failureText) {
    // The strip size was worked out before this call and its status kept; a failure is reported
    // only at this point, with the text of the layout that is running.
    if (strpSize_retCode != 0)
        return returnStatus(strpSize_retCode, failureText);
    // Without a known strip size the request keeps the one it already has.
    if (strpSz_ != UNKNOWN_STRIPE_SIZE)
        req.setStrpSz(strpSz_);
    return 0;
}

// The drive cache policy set here may be replaced by layoutSsdWriteCache, so both layouts call
// this one first.
void AddVDCp::layoutPolicies(UnConfiguredVd& req) {
    req.setWrPolicy(wPolicy_);
    req.setRdPolicy(rPolicy_);
    req.setCachePolicy(cahed_r_direct);
    req.setWriteCacheBadBBU(bbuBadCache_);
    req.setDcPolicy(pdCache_);
    req.setNonSharedVD(nonShared_);
}

// Must follow layoutPolicies, whose drive cache setting it overrides when three things hold: the
// controller blocks the change, an SSD is among the drives, and the OEM is not one of the two
// exempt ones. The controller is asked in any case, so a failed read fails the add even for an
// exempt OEM.
int AddVDCp::layoutSsdWriteCache(Adapter* adapter, UnConfiguredVd& req) {
    bool blocked = false;
    const int status = adapter->isBlockSSDWriteCacheChange(&blocked);
    if (status != 0)
        return returnStatus(status, "Failed to get the Controller properties.");
    if (oem != kOemSsdCacheFree1 && oem != kOemSsdCacheFree2 && blocked && anySSD) {
        DEBUG_LOG(EVERYTHING, "AddVDCp drive cache left unchanged: SSD write cache is fixed");
        req.setDcPolicy(DISKCACHE_POLICY_UNCHANGED);
    }
    return 0;
}

// Fills *info besides setting the policy, and layoutEmulationCbPiUnmap reads that record, so this
// has to succeed first. The two controller records are read once and held as bytes in the object;
// later calls copy them back instead of asking the controller again.
int AddVDCp::layoutPowerSaving(CpController* cpControllerPtr, UnConfiguredVd& req,
                               KX_CTRL_INFO* info) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    KX_MFC_DEFAULTS mfc;
    std::memset(&mfc, 0, sizeof(mfc));
    if (!powerRecordsRead_) {
        // Stays -1 when there is no controller, so the check below also ensures that the second
        // command has a controller to run on.
        int status = -1;
        if (controller) {
            DcmdOxuDpParams request(KX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, 0, 0,
                                    reinterpret_cast<U8*>(&mfc), 0, 0, 0, sizeof(mfc));
            status = controller->execute(&request);
        }
        if (status != 0)
            return returnStatus(-1, "Failed to read MFC default data from Controller");
        std::memset(info, 0, sizeof(*info));
        DcmdOxuDpParams infoRequest(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, reinterpret_cast<U8*>(info), 0,
                                    0, 0, sizeof(*info));
        // A record that can't be read fails the add: read as zeros it would
        // refuse what the controller supports with the wrong reason.
        const int infoStatus = controller->execute(&infoRequest);
        if (infoStatus != 0)
            return returnStatus(infoStatus,
                                readfailure::text("the controller's information", infoStatus));
        const U8* mfcBytes = reinterpret_cast<const U8*>(&mfc);
        const U8* infoBytes = reinterpret_cast<const U8*>(info);
        // The held bytes have exactly the size of the two structures, which the copies in the
        // other branch rely on. The flag is set only after both reads succeeded, so a failed read
        // is tried again on the next call.
        heldMfc_.assign(mfcBytes, mfcBytes + sizeof(mfc));
        heldInfo_.assign(infoBytes, infoBytes + sizeof(*info));
        powerRecordsRead_ = true;
    } else {
        std::memcpy(&mfc, heldMfc_.data(), sizeof(mfc));
        std::memcpy(info, heldInfo_.data(), sizeof(*info));
    }

    // A local copy is changed below, so GFType_ still holds what the command asked for when the
    // next virtual drive is laid out.
    U8 policy = GFType_;
    const bool asked = policy != ADDVD_GF_NOT_GIVEN;
    const bool maxWithCache = info->ldOperations.supportPSMaxWithCache != 0;
    DEBUG_LOG(EVERYTHING, "AddVDCp power saving asked=%u disablePowerSavings=%u", policy,
              mfc.disablePowerSavings);
    // Only an explicit request is refused; a command that says nothing about power saving goes on
    // with the controller's default.
    if (!info->ldOperations.supportPowerSavings && asked)
        return returnStatus(-1, cliMessage(CLI_CTRL_NOTSUPPORT_POWER_SAVING));
    // The value 255 has bit 3 set as well, so it must be ruled out before the bit is tested. A
    // value of 12 has the bit and refuses a level per drive, a value of 4 does not.
    if (mfc.disablePowerSavings != kPsNoOpinion && (mfc.disablePowerSavings & kPsNotPerVd) && asked)
        return returnStatus(-1, cliMessage(CLI_POWER_SAVING_ON_VD));
    // This has to come before the substitution below. A command may not ask for level 6 itself on
    // such a controller, but a request for level 2 is turned into 6; in the other order that
    // request would be refused too.
    if (!maxWithCache && policy == kPsMaxNoCache)
        return returnStatus(-1, "Invalid power savings level input");
    if (policy == kPsMax && !maxWithCache)
        policy = kPsMaxNoCache;
    // Replaces the "not given" marker, so that the marker itself does not reach the request.
    if (!asked)
        policy = kPsCtrlDefault;
    req.setPowerSavingPolicy(policy);
    return 0;
}

int AddVDCp::layoutEmulationCbPiUnmap(Adapter* adapter, UnConfiguredVd& req,
                                      const KeyValueAdapter& attrs, const KX_CTRL_INFO& info,
                                      const char* forcedEmulationText) {
    if (KeyValue* emulation = attrs.get(TOKEN_EMULATION_TYPE, 0)) {
        const int e = static_cast<int>(*emulation);
        bool supported = false;
        // Type 2 forces emulation and depends on a controller property of its own; the other
        // values depend on the general support for emulated drives.
        const int read = e == 2 ? adapter->isForceEmulationSupported(&supported)
                                : adapter->isSupportEmulatedDrives(&supported);
        if (read != 0)
            return returnStatus(read, readfailure::text("the controller's information", read));
        if (e == 2) {
            if (!supported)
                return returnStatus(-1, forcedEmulationText);
        } else {
            if (!supported)
                return returnStatus(-1, "Controller does not support Emulated Drives ");
        }
        // The range is checked after the support, so a value of 5 on a controller without emulated
        // drives is answered with the missing support, not with the range.
        if (e < 0 || e > 2)
            return returnStatus(-1, "Valid range for EmulationType is from 0 to 2");
        req.setEmulationType(static_cast<U8>(e));
    }
    if (given(attrs, TOKEN_CACHEBYPASSSIZE))
        req.setCbbypass(static_cast<U8>(cbsizevalue_), static_cast<U8>(cbmodevalue_));
    req.setPIInFreshVd(given(attrs, TOKEN_PI) ? kPiByController : 0);
    const bool unmap = given(attrs, TOKEN_UNMAP);
    // info must have been filled by layoutPowerSaving; both layouts call that one first and stop
    // if it fails.
    if (unmap && !info.ldOperations.supportScsiUnmap)
        return returnStatus(-1, "Controller does not support SCSI unmap ");
    req.setUnmap(unmap ? 1 : 0);
    return 0;
}

int AddVDCp::layoutSparesAndTargetIds(CpController* cpControllerPtr, CmdObject* cmdObjectPtr,
                                      Adapter* adapter, UnConfiguredVd& req,
                                      const KeyValueAdapter& attrs, U16 blockSizeOfVd) {
    // The spares go with the first virtual drive of the command, which makes
    // the drive group; later ones on its free space share them.
    if (given(attrs, TOKEN_HOTSPARE) && spareCnt == 0) {
        // spareListPtr now points at a list that belongs to the request, so it is cleared wherever
        // the request is deleted and must not be deleted by itself.
        req.getSpareList(&spareListPtr);
        const int status = validatenCreateSpareList(cpControllerPtr, cmdObjectPtr, blockSizeOfVd);
        if (status != 0)
            return status;
        // spareCnt was 0 on entry, so this is the count the call above left. Once it is not 0,
        // later layouts on the same object skip the spares.
        req.setSpareCount(spareCnt);
    }
    if (given(attrs, TOKEN_REUSETARGETID)) {
        if (!adapter->isTargetIdReuseSupported())
            return returnStatus(-1, "Reuse Target Id feature is not supported");
        req.setReUseTargetId(1);
    }
    return 0;
}

// --- on new drives -------------------------------------------------------------

int AddVDCp::layoutFollowing(UnCfgdVdOnFreshPd& req, const KeyValueAdapter& attrs, U16 vdBlockSize,
                             int firstName, std::string* message) {
    // The two overloads run the same template on the two request types. followingSizes_ says how
    // many sizes come after the first, and refusedSize_ keeps the index of one that did not fit
    // after the call has returned.
    return layOutFollowing(req, attrs, vdBlockSize, followingSizes_, firstName, message,
                           &refusedSize_);
}

int AddVDCp::layoutFollowing(UnCfgdVdOnFreeSpOnPd& req, const KeyValueAdapter& attrs,
                             U16 vdBlockSize, int firstName, std::string* message) {
    return layOutFollowing(req, attrs, vdBlockSize, followingSizes_, firstName, message,
                           &refusedSize_);
}

int AddVDCp::cfgOnNewArray(CpController* cpControllerPtr, VdId** newVdId, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(INFO, "Entering AddVDCp::cfgOnNewArray level=%u", userRl_);
    // Cleared before anything can fail, so an early return leaves the caller with null instead of
    // a stale pointer. newVdId may itself be null; the id is then not handed back and the cache
    // pool step is skipped.
    if (newVdId)
        *newVdId = nullptr;
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = nullptr;
    // Only the first span's list is checked here, because it gives the number of drives per span;
    // the others are checked as their spans are built.
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter || !cmdObjectPtr || !userPdListListPtr_ ||
        userPdListListPtr_->getCount() == 0 || !userPdListListPtr_->get(0))
        return returnStatus(-1, "");
    const KeyValueAdapter attrs = attributesOf(cmdObjectPtr);
    const bool pi = given(attrs, TOKEN_PI);
    const bool sed = given(attrs, TOKEN_SED);
    const bool force = given(attrs, TOKEN_FORCE);

    RaidLevelList* levels = nullptr;
    int status = adapter->getSupportedRaidLevels(&levels);
    // The list is owned before the status is checked, so it is freed on the failing returns as
    // well.
    const std::unique_ptr<RaidLevelList> levelsOwner(levels);
    if (status != 0)
        return returnStatus(status, "");
    U8 piSupported = 0;
    if ((status = adapter->isPISupported(&piSupported)) != 0)
        return returnStatus(status, "");
    if (pi && !piSupported)
        return returnStatus(
            -1, withObjectWord("Controller does not support %s.", resource()->STR_OBJ_PI));
    // The level is checked twice: here against what the controller supports at all, and further
    // down against what the request offers.
    if (!holds(levels, userRl_))
        return returnStatus(OXU_STAT_LD_WRONG_RAID_LEVEL, "Un-supported RAID level.");

    releaseFreshRequest();
    vdOnFrshPd = UnCfgdVdOnFreshPd::create(controller);
    if (!vdOnFrshPd)
        return returnStatus(-1, "Cannot create configuration with current raid settings.");
    // Every way out drops the request and the span lists handed to it.
    struct Release {
        // Runs on each return from here on, after the returned status has been worked out.
        // Whatever is needed from the request, such as the new id, must be copied before that.
        AddVDCp* cp;
        ~Release() { cp->releaseFreshRequest(); }
    } release{this};
    UnCfgdVdOnFreshPd& req = *vdOnFrshPd;
    PdList* usable = nullptr;
    req.getConfigurablePdList(&usable);

    RaidLevelList* reqLevels = nullptr;
    status = req.getConfigurableRaidLevelList(&reqLevels, false);
    const std::unique_ptr<RaidLevelList> reqLevelsOwner(reqLevels);
    if (status != 0)
        return returnStatus(status, "");
    if (!reqLevels)
        return returnStatus(OXU_STAT_LD_WRONG_RAID_LEVEL, "");
    if (!holds(reqLevels, userRl_)) {
        handleOuput(-1, "Operation not possible for the RAID level/Drives specified.");
        DEBUG_LOG(INFO, "Exiting AddVDCp::cfgOnNewArray retCode=-1 (level not offered)");
        return -1;
    }

    req.setRaidLevel(userRl_);
    U8 minPds = 0;
    U8 maxPds = 0;
    if ((status = adapter->getMinPdPerSpan(&minPds, userRl_)) != 0 ||
        (status = adapter->getMaxPdPerSpan(&maxPds, userRl_)) != 0)
        return status;
    const U16 perSpan = userPdListListPtr_->get(0)->getCount();
    DEBUG_LOG(EVERYTHING, "AddVDCp::cfgOnNewArray drives per span=%u limits %u-%u", perSpan, minPds,
              maxPds);
    // With limits of 3 to 32, a first span of 2 drives is refused here. Passing this check also
    // means the count fits the U8 it is cast to, as maxPds is a U8.
    if (perSpan > maxPds || perSpan < minPds)
        return returnStatus(
            -1, "Cannot create configuration with " + std::to_string(perSpan) + " drive(s)");
    req.setPdPerSpan(static_cast<U8>(perSpan));
    *req.getPdListList() = new PdListList(1);
    // The span lists belong to the request's list from here on and are freed with it by
    // releaseFreshRequest.
    PdListList* spans = *req.getPdListList();
    const U8 encryption = sed ? CFG_ENCRYPT_FDE : CFG_ENCRYPT_NONE;

    for (U16 a = 0; a < userPdListListPtr_->getCount(); ++a) {
        PdList* user = userPdListListPtr_->get(a);
        if (!user || user->getCount() == 0)
            return returnStatus(-1, "Invalid PDs specified");
        // The span is held by this pointer until it is complete, so a refused drive frees the
        // unfinished list; release() then passes it to the request's list.
        std::unique_ptr<PdList> span(new PdList(user->getCount()));
        U16 arrayBlockSize = 0;
        for (U16 i = 0; i < user->getCount(); ++i) {
            PhysicalDevice* pd = user->get(i);
            if (!pd)
                return returnStatus(-1, "Invalid PDs specified");
            U16 secured = 0;
            U16 blockSize = 0;
            pd->getPDSecuredState(&secured);
            pd->getBlockSize(&blockSize);
            // The first drive sets the block size the rest of its span has to match; the
            // comparison starts afresh for each span.
            if (i == 0)
                arrayBlockSize = blockSize;
            if (blockSize != arrayBlockSize)
                return returnStatus(
                    -1, "Cannot create configuration with drives of different block size.");
            if (pi) {
                U16 eligible = 0;
                pd->isPDPIEligibile(&eligible);
                if (!eligible)
                    return returnStatus(-1, withObjectWord("One or more drives are not %s capable.",
                                                           resource()->STR_OBJ_PI));
            }
            if (!req.isPdValid(pd) || !req.isPdValidToAddToTheList(pd))
                return returnStatus(-1, "Invalid PDs specified");
            // A secured drive may go into a virtual drive without encryption only if the command
            // gives force.
            if (secured == kSecuredDrive && !sed && !force)
                return returnStatus(-1, cliMessage(CLI_USING_SED_ON_NONSED_VD));
            span->add(pd);
        }
        spans->add(span.release());
    }

    // Comes after the loop, so no drive is spun up for a command whose drive lists were refused
    // above.
    if ((status = SpinUpDrives(spans)) != 0)
        return status;
    if ((status = layoutStrip(req, "Un-supported strip size")) != 0)
        return status;
    U16 vdBlockSize = 0;
    // At least one span was added, since an empty drive list returned early, so the index does not
    // wrap. If no block size is found, vdBlockSize stays 0 and sizes are taken without conversion.
    PdList* lastSpan = spans->get(spans->getCount() - 1);
    if (lastSpan && lastSpan->getCount() > 0 && lastSpan->get(0))
        lastSpan->get(0)->getBlockSize(&vdBlockSize);

    layoutPolicies(req);
    if (KeyValue* name = attrs.get(TOKEN_NAME, fresh_vd_cnt))
        req.setName(name->getValue().c_str());
    // The index is kept from before the increment because the following virtual drives count their
    // names from it. Starting at 0 with two following sizes, the names used are 0, 1 and 2, and
    // the counter ends at 3 for the next call.
    const int firstName = fresh_vd_cnt;
    ++fresh_vd_cnt;
    req.setEncryptionType(encryption);
    if ((status = layoutSsdWriteCache(adapter, req)) != 0)
        return status;
    std::string message;
    if ((status = sizeTheRequest(req, attrs.get(TOKEN_SIZE, 0), vdBlockSize, true, &message)) != 0)
        return returnStatus(status, message);
    if (followingSizes_ > 0) {
        if ((status = layoutFollowing(req, attrs, vdBlockSize, firstName, &message)) != 0)
            return returnStatus(status, message);
        fresh_vd_cnt = static_cast<U8>(fresh_vd_cnt + followingSizes_);
    }

    KX_CTRL_INFO info;
    // The order matters: layoutPowerSaving fills info, which has no contents before it, and a
    // failure there stops the chain before the next step reads it.
    if ((status = layoutPowerSaving(cpControllerPtr, req, &info)) != 0 ||
        (status = layoutEmulationCbPiUnmap(
             adapter, req, attrs, info, "Controller does not support ForceEmulation on Drives ")) !=
            0 ||
        (status = layoutSparesAndTargetIds(cpControllerPtr, cmdObjectPtr, adapter, req, attrs,
                                           vdBlockSize)) != 0)
        return status;

    int committed = rm->commitConfig(req);
    VdId* id = nullptr;
    req.getVdId(&id);
    // The copy has to be made here, while the request still exists.
    if (newVdId)
        *newVdId = copyForCaller(id);
    DEBUG_LOG(EVERYTHING, "AddVDCp::cfgOnNewArray commit=%d target id=%d", committed,
              id ? static_cast<int>(id->getTargetId()) : -1);
    if (newVdId && !*newVdId)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");
    // id is not null at this point, because a null one gave no copy and returned above. A failure
    // to join the pool returns -3 although the virtual drive exists by then, and *newVdId still
    // names it.
    if (committed == 0 && newVdId && given(attrs, TOKEN_CACHEVD) &&
        joinCachePool(cpControllerPtr, newTargetIds(*id, req)) != 0)
        committed = -3;
    DEBUG_LOG(INFO, "Exiting AddVDCp::cfgOnNewArray retCode=%d", committed);
    return returnStatus(committed, "");
}

// --- on the free space of a drive group ------------------------------------

int AddVDCp::cfgOnFreeSpace(CpController* cpControllerPtr, DiskGroup* dgPtr, VdId** newVdId,
                            U8 sizeIndex, U8 afterLd, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(INFO, "Entering AddVDCp::cfgOnFreeSpace sizeIndex=%u afterLd=%u", sizeIndex, afterLd);
    if (newVdId)
        *newVdId = nullptr;
    if (!cmdObjectPtr)
        return returnStatus(-1, "");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter || !dgPtr)
        return returnStatus(-1, "");
    const KeyValueAdapter attrs = attributesOf(cmdObjectPtr);
    const bool sed = given(attrs, TOKEN_SED);

    ArrayList<Array*>* arrays = nullptr;
    int status = dgPtr->getArrayList(&arrays);
    if (status != 0)
        return returnStatus(status, "");
    if (!arrays)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");
    // The first array stands for the whole drive group: its segments show where free space lies
    // and its first drive gives the block size.
    Array* firstArray = arrays->getCount() > 0 ? arrays->get(0) : nullptr;
    if (!firstArray)
        return returnStatus(-1, "");

    // The segment lists and the request live until this call returns.
    struct Held {
        // The chosen segment points into the segments list, so the lists are freed only on return,
        // after the commit. The same clean-up serves the early returns, where some of the pointers
        // are still null.
        AddVDCp* cp;
        ArraySpaceInfoList* segments = nullptr;
        ArraySpaceInfoList* configurable = nullptr;
        ~Held() {
            cp->deleteArrSpInfoList(segments);
            cp->deleteArrSpInfoList(configurable);
            delete cp->vdOnFs;
            cp->vdOnFs = nullptr;
            cp->spareListPtr = nullptr;
        }
    } held{this};
    if ((status = firstArray->getSpaceUsageInfo(&held.segments)) != 0)
        return returnStatus(status, "");
    if (!held.segments)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");

    // With the segments drive 0, free, drive 1, an afterLd of 0 picks the free one, and so does
    // 255. An afterLd of 1 finds its drive at the end with nothing behind it, leaves chosen null
    // and is refused after the loop.
    ArraySpaceInfo* chosen = nullptr;
    const U16 count = held.segments->getCount();
    for (U16 i = 0; i < count && !chosen; ++i) {
        ArraySpaceInfo* segment = held.segments->get(i);
        if (!segment)
            continue;
        if (afterLd == kNoAfterLd) {
            if (!segment->getVd())
                chosen = segment;
            continue;
        }
        if (!segment->getVd() || displayNumberOf(segment->getVd()) != afterLd)
            continue;
        if (i + 1 >= count)
            break;
        ArraySpaceInfo* next = held.segments->get(static_cast<U16>(i + 1));
        // The segment right behind the named drive holds another virtual drive, so there is no
        // gap; free space further on is not taken instead.
        if (next && next->getVd())
            return returnStatus(OXU_STAT_INVALID_PARAMETER, cliMessage(CLI_INSUFFICIENT_VD_SPACE));
        chosen = next;
        break;
    }
    if (!chosen)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");
    DEBUG_LOG(EVERYTHING, "AddVDCp::cfgOnFreeSpace segment start=%llu blocks=%llu",
              static_cast<unsigned long long>(chosen->getStartBlock()),
              static_cast<unsigned long long>(chosen->getNumberOfBlocks()));

    // Drops a request an earlier call may have left, before the pointer is overwritten.
    delete vdOnFs;
    vdOnFs = UnCfgdVdOnFreeSpOnPd::create(controller, dgPtr);
    if (!vdOnFs)
        return returnStatus(-1, cliMessage(CLI_STAT_VD_NOT_CONFIG));
    UnCfgdVdOnFreeSpOnPd& req = *vdOnFs;
    status = req.getConfigurableFreeSpaceList(&held.configurable);
    if (status != 0 || !held.configurable)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");
    bool offered = false;
    // The segments are compared by value, because the array's list and the request's list hold
    // separate objects. A free segment that the request does not offer is refused.
    for (U16 i = 0; i < held.configurable->getCount() && !offered; ++i)
        offered = held.configurable->get(i) && *held.configurable->get(i) == *chosen;
    if (!offered)
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");

    RaidLevelList* levels = nullptr;
    status = req.getConfigurableRaidLevelList(&levels, false);
    const std::unique_ptr<RaidLevelList> levelsOwner(levels);
    if (status != 0 || !levels)
        return returnStatus(OXU_STAT_LD_WRONG_RAID_LEVEL, "Invalid RAID level");
    if (!holds(levels, userRl_))
        return returnStatus(OXU_STAT_CONFIG_RESOURCE_CONFLICT,
                            "some of the CFG resources conflict with each other or the current "
                            "config.");

    // The segment has to be set first: isValidFreeSpace takes no argument and judges the one the
    // request holds.
    req.setArrSpaceInfo(chosen);
    if (!req.isValidFreeSpace())
        return returnStatus(OXU_STAT_INVALID_PARAMETER, "");
    U8 encryption = 0;
    req.getEncryptionType(&encryption);
    // The request was made for the drive group, and the command must agree with the encryption it
    // reports. The mismatch is refused in both directions: sed on a group without encryption, and
    // no sed on a group with it.
    if (encryption != (sed ? CFG_ENCRYPT_FDE : CFG_ENCRYPT_NONE))
        return returnStatus(-1, "Encryption type mismatch");

    KX_CTRL_INFO info;
    if ((status = layoutPowerSaving(cpControllerPtr, req, &info)) != 0)
        return status;
    req.setRaidLevel(userRl_);
    if ((status = layoutEmulationCbPiUnmap(
             adapter, req, attrs, info,
             "Controller does not support ForceEmulation  on Drives ")) != 0 ||
        (status = layoutStrip(req, "Invalid strip size")) != 0)
        return status;
    U16 vdBlockSize = 0;
    PdList* firstPds = nullptr;
    if (firstArray->getPdList(&firstPds) == 0 && firstPds && firstPds->getCount() > 0 &&
        firstPds->get(0))
        firstPds->get(0)->getBlockSize(&vdBlockSize);

    std::string message;
    // sizeIndex picks the size here and the name below, so the two belong to the same virtual
    // drive of the command.
    if ((status = sizeTheRequest(req, attrs.get(TOKEN_SIZE, sizeIndex), vdBlockSize, false,
                                 &message)) != 0)
        return returnStatus(status, message);
    if (followingSizes_ > 0 &&
        (status = layoutFollowing(req, attrs, vdBlockSize, sizeIndex, &message)) != 0)
        return returnStatus(status, message);
    req.setSSCD(isSSCDVd_);
    KeyValue* name = attrs.get(TOKEN_NAME, sizeIndex);
    req.setName(name ? name->getValue().c_str() : "");
    layoutPolicies(req);
    if ((status = layoutSsdWriteCache(adapter, req)) != 0 ||
        (status = layoutSparesAndTargetIds(cpControllerPtr, cmdObjectPtr, adapter, req, attrs,
                                           vdBlockSize)) != 0)
        return status;

    int committed = rm->commitConfig(req);
    VdId* id = nullptr;
    // The id is read only after a successful commit. A non-null id below therefore also says that
    // the commit went through, and a failed one leaves *newVdId null.
    if (committed == 0)
        req.getVdId(&id);
    if (newVdId)
        *newVdId = copyForCaller(id);
    DEBUG_LOG(EVERYTHING, "AddVDCp::cfgOnFreeSpace commit=%d target id=%d", committed,
              id ? static_cast<int>(id->getTargetId()) : -1);
    if (id && given(attrs, TOKEN_CACHEVD)) {
        // The virtual drive has been committed by now; -3 reports only that joining the pool
        // failed, and the caller still gets the id.
        if (joinCachePool(cpControllerPtr, newTargetIds(*id, req)) != 0)
            committed = -3;
        returnStatus(committed, cliMessage(CLI_CANNOT_ASSOCIATE_VD_TO_CACHE_POOL));
    }
    DEBUG_LOG(INFO, "Exiting AddVDCp::cfgOnFreeSpace retCode=%d", committed);
    return returnStatus(committed, "");
}
