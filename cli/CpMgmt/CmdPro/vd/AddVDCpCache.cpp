// SSD-cache (Ambertide) virtual drives: building the cache drive from SSDs,
// and adding virtual drives to, or taking them out of, a cache drive's pool.
// The firmware keeps a pool as the list of the target ids it serves and
// takes a changed pool as a whole new list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Creates a cache drive and edits the list of drives it serves. processcc checks the command, has
// configSSSCD build and commit the cache drive, then adds the named virtual drives through
// enblDsblSSDCaching, or all of them through associateVDToCachePool. A pool change reads the whole
// id list, edits a copy in memory and writes the copy back as one list. An add of new drives
// splits this in two: readCachePoolFirst must succeed before joinCachePool, and cachePool_ with
// cachePoolRead_ carries the pool between them. The RAID level, write policy and drive lists must
// already be in the members when processcc starts.
constexpr U32 kAllVds = 499;          // "all" in a virtual-drive list
constexpr U8 kNoCacheDrive = 255;     // no display id
constexpr size_t kMaxRowSize = 32;    // drives of one array
constexpr int kGbToBlocksShift = 21;  // GB in 512-byte blocks
// What an SSD cache question reads: the sizes and switches of the
// controller's information.
constexpr const char* kCacheRecords = "the controller's information";

Resource* resource() {
    return gResStr ? gResStr : Resource::getInstance();
}

std::string cliText(int n) {
    return resource()->getCliMessage(n);
}

// "Controller does not support Data Protection." and its drive twin, with
// the data-protection word of the controller's wording.
std::string withPiWord(const char* format) {
    // snprintf cuts the text to fit the buffer, so a long wording loses its end and does not
    // overrun.
    char text[150];
    std::snprintf(text, sizeof(text), format, resource()->STR_OBJ_PI);
    return text;
}

// A missing pair reads as 0, the same as a given 0, so callers check count for the key before they
// rely on the number.
U32 intValue(const KeyValueAdapter& attrs, int key, int n) {
    KeyValue* kv = attrs.get(key, n);
    return kv ? kv->getIntValue() : 0;
}

// 0xFFFF stands for a drive without a VdId. It lies outside the U8 range, so comparing it with a
// U8 target id never matches by accident.
U16 targetIdOf(VirtualDisk* vd) {
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? id->getTargetId() : 0xFFFF;
}

// A drive without a VdId yields 255, the same value that means no cache drive, so a search by
// display id must rule out kNoCacheDrive first.
U8 displayIdOf(VirtualDisk* vd) {
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? id->getDisplayId() : kNoCacheDrive;
}

// The first SSD-cache drive in the controller's sorted list (null when it
// has none); false when the list cannot be had.
bool firstCacheDrive(RaidManager* rm, VirtualDisk** cache) {
    *cache = nullptr;
    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds)
        return false;
    rm->sortVdList(vds);
    // The first match in sorted order ends the loop; if the controller has several cache drives,
    // the later ones play no part in pool changes.
    for (U16 i = 0; i < vds->getCount() && !*cache; ++i) {
        if (vds->get(i) && vds->get(i)->isVdSSCD())
            *cache = vds->get(i);
    }
    // True with *cache still null means the list was read and holds no cache drive, which callers
    // report differently from a list that could not be read.
    return true;
}

// The pool of a cache drive, as the firmware gives it; an empty list stays
// empty.
int readPool(Adapter* adapter, U8 cacheTargetId, std::vector<U8>& pool) {
    // Emptied before the read, so a failure leaves no ids of an earlier pool behind for the caller
    // to write back.
    pool.clear();
    pool.reserve(4);
    // Starts as null because the failure path also deletes it, and the call may fail before it
    // hands over a buffer. The buffer belongs to this function and is freed as a byte array on
    // both paths.
    KX_LD_TARGETID_LIST* list = nullptr;
    const int status = adapter->getSscdTargetIds(&list, cacheTargetId);
    if (status != 0) {
        delete[] reinterpret_cast<U8*>(list);
        return status;
    }
    if (list) {
        for (U32 i = 0; i < list->count; ++i)
            pool.push_back(kxTargetIdAt(list, i));
        delete[] reinterpret_cast<U8*>(list);
    }
    return 0;
}

// The new pool as one target-id list: 15 + n bytes, the ids from byte 11.
int writePool(Adapter* adapter, const std::vector<U8>& pool) {
    const size_t first = offsetof(KX_LD_TARGETID_LIST, targetId);
    std::vector<U8> bytes(15 + pool.size(), 0);
    // The head is the record's total length followed by the number of ids. Three ids give 18 and
    // 3; an empty pool gives 15 and 0, which is what is written when the last drive leaves the
    // pool. Bytes that neither the head nor the ids cover stay zero.
    const U32 head[2] = {static_cast<U32>(bytes.size()), static_cast<U32>(pool.size())};
    std::memcpy(bytes.data(), head, sizeof(head));
    std::copy(pool.begin(), pool.end(), bytes.begin() + first);
    return adapter->setSscdTargetIds(reinterpret_cast<KX_LD_TARGETID_LIST*>(bytes.data()));
}

bool inPool(const std::vector<U8>& pool, U8 targetId) {
    return std::find(pool.begin(), pool.end(), targetId) != pool.end();
}

// The pool of the cache drive, for a change naming ldNumber: 0, or the
// failure recorded (no cache drive, the pool unreadable, no such drive).
int poolForChange(AddVDCp& cp, RaidManager* rm, Adapter* adapter, VirtualDisk* cache, U8 ldNumber,
                  bool update, std::vector<U8>& pool) {
    if (!cache)
        return cp.returnStatus(
            -1, "No Ambertide " + std::string(resource()->STR_VD_OBJ) + " is configured");
    // The pool is read before ldNumber is judged, so an unreadable pool is reported ahead of a
    // wrong drive number. On success the caller holds the complete list, ready to edit and write
    // back.
    const int status = readPool(adapter, static_cast<U8>(targetIdOf(cache)), pool);
    if (status != 0)
        return cp.returnStatus(status, "");
    if (!rm->isTargetIdValid(ldNumber, update))
        return cp.returnStatus(-1, cliText(CLI_INVALID_VD_NUM));
    return 0;
}

}  // namespace

// The checks run first, so a refusal there leaves the configuration untouched. Once configSSSCD
// has succeeded the cache drive exists, and a later failure to add virtual drives to its pool does
// not remove it.
int AddVDCp::processcc(CpController* cpControllerPtr, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::processcc");
    SplFlag = true;
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "Cannot Find any Controller");
    // Stands in for a command without attributes, so the code below can count keys without testing
    // for a null list.
    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr && cmdObjectPtr->getAttributeList()
                              ? *cmdObjectPtr->getAttributeList()
                              : none);

    U8 supported = 0;
    U8 isSSCMax = 0;
    int status = adapter->isSSCSupported(&supported, &isSSCMax);
    if (status != 0)
        return returnStatus(status, readfailure::text(kCacheRecords, status));
    if (!supported)
        return returnStatus(-1, "Ambertide is not supported");
    if (isSSCMax)
        return returnStatus(-1, "Maximum Ambertide size is already configured");

    // This judges only the controller; configSSSCD asks about the drives once it has its lists.
    U8 piSupported = 0;
    status = adapter->isPISupported(&piSupported);
    if (status != 0)
        return returnStatus(status, "");
    if (attrs.count(TOKEN_PI) == 1 && !piSupported)
        return returnStatus(-1, withPiWord("Controller does not support %s."));

    if (attrs.count(TOKEN_DG) == 0) {
        DEBUG_LOG(2, "AddVDCp::processcc no drive list");
        return -1;
    }

    if (wPolicy_ == WR_POLICY_WB) {
        bool wbAllowed = false;
        // A failed read counts as a refusal, so write-back goes on only after a definite yes.
        if (adapter->isSSCWriteBackEnabled(&wbAllowed) != 0 || !wbAllowed)
            return returnStatus(-1, "Ambertide doesn't support WriteBack Mode");
    }
    if (!allSSDs)
        return returnStatus(-1, "Some of the PDs specified are not SSD");

    DiskGroup* dg = nullptr;
    if (rm->getDgFromPds(userPdListListPtr_, &dg, 255) != 0)
        return returnStatus(-1, "");
    // Whether a new configuration is allowed is asked only when getDgFromPds hands back no disk
    // group for the drives; with a group found, this check is skipped.
    if (!dg) {
        bool allowed = false;
        bool pdAllSecure = false;
        status = rm->configAllowed(&allowed, &pdAllSecure);
        if (status != 0)
            return returnStatus(status, "");
        if (!allowed)
            return returnStatus(11, "Configuration not allowed");
    }

    status = configSSSCD(cpControllerPtr, cmdObjectPtr);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting AddVDCp::processcc retCode=%d", status);
        return returnStatus(status, "");
    }

    if (attrs.count(TOKEN_OBJ_VD) > 0) {
        // The cache drive was committed after the snapshot was taken. Without this refresh the
        // list below might not contain it, and there would be no pool to add to.
        rm->initialize();
        VdList* vds = nullptr;
        if (rm->getVdList(&vds) != 0 || !vds)
            return returnStatus(-1, "");
        rm->sortVdList(vds);
        // Only the first value is tested for "all"; in a later position 499 would be handled as a
        // drive number and refused for exceeding 255.
        if (intValue(attrs, TOKEN_OBJ_VD, 0) == kAllVds) {
            U8 count = 0;
            rm->getVdCount(&count);
            for (U16 i = 0; i < count && i < vds->getCount(); ++i) {
                VirtualDisk* vd = vds->get(i);
                // A cache drive cannot be served by a pool, so it is passed over and does not fail
                // the command.
                if (!vd || vd->isVdSSCD())
                    continue;
                const int assoc =
                    associateVDToCachePool(cpControllerPtr, static_cast<U8>(targetIdOf(vd)));
                // Here the first failure ends the command, and the drives handled before it stay
                // in the pool. The branch for named drives instead goes on to the end of its list.
                if (assoc != 0)
                    return returnStatus(assoc, "");
                // The association refreshed the snapshot: the list is new.
                if (rm->getVdList(&vds) != 0 || !vds)
                    return returnStatus(-1, "");
                // Sorted again so that the next index names the drive after the one just handled;
                // in another order the loop could miss a drive or take one twice.
                rm->sortVdList(vds);
            }
        } else {
            // The display id of the first cache drive, by which enblDsblSSDCaching finds it again.
            // If it stays at kNoCacheDrive, each named drive fails there with the message that no
            // cache drive is configured.
            U8 ssdID = kNoCacheDrive;
            for (U16 i = 0; i < vds->getCount(); ++i) {
                if (vds->get(i) && vds->get(i)->isVdSSCD()) {
                    ssdID = displayIdOf(vds->get(i));
                    break;
                }
            }
            // Each named drive has its row; one that fails makes the command
            // fail, and the description names every one that did.
            int firstFailure = 0;
            // If drives 3, 5 and 7 are named and 3 and 7 fail, this ends as "3,7" and the command
            // returns the status of drive 3, while drive 5 stays in the pool.
            std::string failed;
            for (int i = 0; i < attrs.count(TOKEN_OBJ_VD); ++i) {
                const U32 number = intValue(attrs, TOKEN_OBJ_VD, i);
                // Clears what the previous drive recorded, since errorDesc is read below as the
                // text of this drive's own row.
                setError(0, "");
                int assoc = -1;
                std::string text;
                // Tested before the number is narrowed to U8; 256 would otherwise become 0 and act
                // on another drive.
                if (number > 0xFF) {
                    text = cliText(CLI_INVALID_VD_NUM);
                } else {
                    assoc =
                        enblDsblSSDCaching(static_cast<U8>(number), true, cpControllerPtr, ssdID);
                    text = errorDesc.empty() ? "Failed to enable SSD caching" : errorDesc;
                }
                DEBUG_LOG(4, "AddVDCp::processcc assign %u status=%d", number, assoc);
                json::Object row;
                crtDtldStatus(static_cast<U8>(number), "SSDCaching", "On", assoc, text, row);
                arrStat.Insert(row);
                if (assoc != 0) {
                    if (firstFailure == 0)
                        firstFailure = assoc;
                    failed += (failed.empty() ? "" : ",") + std::to_string(number);
                }
            }
            // Drops the last drive's error, so the final status is recorded for the command as a
            // whole.
            setError(0, "");
            if (firstFailure != 0) {
                const std::string message = "SSD caching could not be enabled on " +
                                            std::string(resource()->STR_VD_OBJ) + " " + failed;
                DEBUG_LOG(3, "Exiting AddVDCp::processcc retCode=%d", firstFailure);
                return returnStatus(firstFailure, message);
            }
        }
    }
    DEBUG_LOG(3, "Exiting AddVDCp::processcc retCode=0");
    return returnStatus(0, "");
}

// Fills a builder for new drives with level, drive lists, name and size, and sends it with a
// single commitConfig. Every refusal of the command's values comes before that call, so nothing
// has been created when one is returned.
int AddVDCp::configSSSCD(CpController* cpControllerPtr, CmdObject* cmdObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::configSSSCD");
    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr && cmdObjectPtr->getAttributeList()
                              ? *cmdObjectPtr->getAttributeList()
                              : none);
    if (attrs.count(TOKEN_DG) == 0)
        return returnStatus(-1, "");
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "");

    U16 maxSizeGb = 0;
    U16 currentSizeGb = 0;
    bool cacheWriteBack = false;
    bool cacheRaid5 = false;
    int status = 0;
    // The chain stops at the first read that fails, and status then holds that read's own code for
    // the message.
    if ((status = adapter->getMaxConfigurableSSCSize(&maxSizeGb)) != 0 ||
        (status = adapter->getCurrentSSCSize(&currentSizeGb)) != 0 ||
        (status = adapter->isSSCWriteBackEnabled(&cacheWriteBack)) != 0 ||
        (status = adapter->isSSCSupportRaid5(&cacheRaid5)) != 0)
        return returnStatus(status, readfailure::text(kCacheRecords, status));
    // Widened before the shift, because 1024 GB shifted by 21 is already 2^31 and would overflow
    // an int. A limit of 512 GB gives 1073741824 blocks.
    const U64 maxBlocks = static_cast<U64>(maxSizeGb) << kGbToBlocksShift;

    const U32 drives = intValue(attrs, TOKEN_DG, 0);
    U8 minPds = 0;
    U8 maxPds = 0;
    // The limits depend on the RAID level. A failed read is returned unrecorded from here, and
    // processcc records it.
    status = adapter->getMinPdPerSpan(&minPds, userRl_);
    if (status != 0)
        return status;
    if ((status = adapter->getMaxPdPerSpan(&maxPds, userRl_)) != 0)
        return status;
    // maxPds is a U8, so a count that passes this test also fits the narrowing to U8 in
    // setPdPerSpan.
    if (drives > maxPds || drives < minPds) {
        char text[150];
        std::snprintf(text, sizeof(text), "Cannot create configuration with %d drive(s)",
                      static_cast<int>(drives));
        return returnStatus(-1, text);
    }

    std::unique_ptr<UnCfgdVdOnFreshPd> builder(
        UnCfgdVdOnFreshPd::create(cpControllerPtr->getController()));
    if (!builder)
        return returnStatus(-1, cliText(CLI_STAT_ADD_VD_FAILED));

    // RAID 0 is accepted regardless of the controller's switches. RAID 1 needs write-back to be
    // enabled for the cache, and RAID 5 needs that and RAID 5 support as well; with write-back
    // off, both are refused.
    bool levelOk = userRl_ == RAID_0;
    if (cacheWriteBack)
        levelOk = levelOk || userRl_ == RAID_1 || (userRl_ == RAID_5 && cacheRaid5);
    if (!levelOk)
        return returnStatus(-1, "Unsupported RAID level");

    builder->setRaidLevel(userRl_);
    builder->setWrPolicy(wPolicy_);
    builder->setPdPerSpan(static_cast<U8>(drives));
    // The builder judges drives against the unconfigured ones it may use.
    PdList* usable = nullptr;
    builder->getConfigurablePdList(&usable);

    // The span lists are this function's; the builder only reads them.
    auto spans = std::make_unique<PdListList>(4);
    std::vector<std::unique_ptr<PdList>> owned;
    *builder->getPdListList() = spans.get();
    // Has to run on every return from here on. The lists are declared after the builder and so are
    // destroyed before it, which would leave the builder pointing at freed memory during its own
    // destruction.
    auto release = [&]() { *builder->getPdListList() = nullptr; };

    const U16 commandLists = userPdListListPtr_ ? userPdListListPtr_->getCount() : 0;
    for (U16 a = 0; a < commandLists; ++a) {
        PdList* given = userPdListListPtr_->get(a);
        const U16 count = given ? given->getCount() : 0;
        if (count > kMaxRowSize) {
            release();
            return returnStatus(-1, "Can't Configure more than Max Row Size");
        }
        auto list = std::make_unique<PdList>(4);
        for (U16 k = 0; k < count; ++k) {
            PhysicalDevice* pd = given->get(k);
            if (!builder->isPdValid(pd) || !builder->isPdValidToAddToTheList(pd))
                break;
            list->add(pd);
        }
        // A refused drive ended the inner loop early, so the list is short. It is not added, and
        // the count of spans then gives it away: with two lists given and the second one short,
        // spans holds 1 of 2 and the command is refused below.
        if (list->getCount() < count) {
            DEBUG_LOG(4, "AddVDCp::configSSSCD array %d: %d of %d drives accepted", a,
                      list->getCount(), count);
            break;
        }
        if (attrs.count(TOKEN_PI) > 0 && list->getCount() > 0) {
            U16 eligible = 0;
            if (list->get(list->getCount() - 1)->isPDPIEligibile(&eligible) != 0) {
                release();
                return returnStatus(-1, "");
            }
            if (!eligible) {
                release();
                return returnStatus(-1, withPiWord("PD Doesn't support %s."));
            }
        }
        // spans keeps a bare pointer while owned keeps the list alive. Moving the unique_ptr does
        // not move the list, so the pointer stays good.
        spans->add(list.get());
        owned.push_back(std::move(list));
    }
    if (spans->getCount() < commandLists) {
        release();
        return returnStatus(-1, "Some of the specified drives cannot be used for configuration");
    }

    if (attrs.count(TOKEN_NAME) > 0) {
        KeyValue* name = attrs.get(TOKEN_NAME, 0);
        if (name)
            builder->setName(name->getValue().c_str());
    }

    U64 available = 0;
    builder->getAvailableVdSize(&available);
    U64 size = available;
    // Only with extended size support is the size capped against the controller's maximum here;
    // otherwise the drive takes all the space the builder reports.
    if (adapter->isSupportExtendedSSCSize()) {
        if (currentSizeGb == 0) {
            size = std::min(available, maxBlocks);
        } else {
            // With a maximum of 1073741824 blocks and 838860800 configured, 234881024 remain, and
            // the new drive gets that or the available space, whichever is smaller. The comparison
            // before the subtraction keeps the unsigned result from wrapping when more than the
            // maximum is configured.
            U64 configured = 0;
            if (adapter->getCurrentConfigSSCSize(&configured) != 0) {
                release();
                return returnStatus(-1, "Not able to read config information");
            }
            // What is left of the maximum; nothing when the cache already
            // holds it all.
            if (configured != 0)
                size = std::min(available, configured < maxBlocks ? maxBlocks - configured : 0);
        }
    }
    builder->setSize(size);
    // Starts as the wanted size and is handed in for the builder to adjust to one it can lay out;
    // if the call leaves it alone, the wanted size stands.
    U64 valid = size;
    builder->getValidVdSizeForUsrGvnSize(&valid);
    builder->setSize(valid);
    builder->setSSCD(1);

    if (attrs.count(TOKEN_REUSETARGETID) > 0) {
        if (!adapter->isTargetIdReuseSupported()) {
            release();
            return returnStatus(-1, "Reuse Target Id feature is not supported");
        }
        builder->setReUseTargetId(1);
    }

    // The status is kept until the lists are detached and the builder is gone, so success and
    // failure share one cleanup.
    const int commit = rm->commitConfig(*builder);
    release();
    // The id stays the configuration data's own; only its presence counts.
    VdId* newId = nullptr;
    // Fetched while the builder still exists. After the reset the pointer is only compared with
    // null and must not be followed.
    builder->getVdId(&newId);
    builder.reset();
    vdOnFrshPd = nullptr;
    DEBUG_LOG(3, "Exiting AddVDCp::configSSSCD retCode=%d", commit);
    // A refused commit keeps the firmware's own status; only a commit that
    // answered success without handing back an id is reported as 3.
    if (commit != 0)
        return returnStatus(commit, "");
    if (!newId)
        return returnStatus(3, "");
    return 0;
}

int AddVDCp::readCachePoolFirst(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::readCachePoolFirst");
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "Cannot Find any Controller");
    VirtualDisk* cache = nullptr;
    if (!firstCacheDrive(rm, &cache))
        return returnStatus(-1, "");
    if (!cache)
        return returnStatus(
            -1, "No Ambertide " + std::string(resource()->STR_VD_OBJ) + " is configured");
    // Reads straight into cachePool_, which is emptied first, so after a failure the member holds
    // no usable pool.
    const int status = readPool(adapter, static_cast<U8>(targetIdOf(cache)), cachePool_);
    if (status != 0)
        return returnStatus(status, readfailure::text("the Ambertide pool", status));
    // Set only after a good read. joinCachePool replaces the whole list, so starting from an
    // unread pool would drop the drives already served.
    cachePoolRead_ = true;
    DEBUG_LOG(3, "Exiting AddVDCp::readCachePoolFirst pool=%u",
              static_cast<unsigned>(cachePool_.size()));
    return 0;
}

int AddVDCp::joinCachePool(CpController* cpControllerPtr, const std::vector<U8>& targetIds) {
    DEBUG_LOG(3, "Entering AddVDCp::joinCachePool count=%u",
              static_cast<unsigned>(targetIds.size()));
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    Adapter* adapter = nullptr;
    // This -1 and a failed write below are returned without being recorded here, so reporting them
    // is left to the caller.
    if (!cachePoolRead_ || !rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return -1;
    // The new drives are the add's own: nothing of them is read again.
    std::vector<U8> pool = cachePool_;
    // Ids already present are skipped: a pool of 2 and 5 joined by 5 and 7 is written as 2, 5, 7.
    for (U8 id : targetIds)
        if (!inPool(pool, id))
            pool.push_back(id);
    const int status = writePool(adapter, pool);
    DEBUG_LOG(3, "Exiting AddVDCp::joinCachePool retCode=%d", status);
    if (status != 0)
        return status;
    // Replaced only after the write succeeded, so a later join starts from the list the firmware
    // accepted.
    cachePool_ = pool;
    return 0;
}

// ldNumber is a target id. A drive already in the pool is not an error here: the same list is
// written again and the call succeeds, whereas enblDsblSSDCaching refuses it.
int AddVDCp::associateVDToCachePool(CpController* cpControllerPtr, U8 ldNumber) {
    DEBUG_LOG(3, "Entering AddVDCp::associateVDToCachePool ld=%d", ldNumber);
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    if (!rm)
        return returnStatus(-1, "Cannot Find any Controller");
    // Refreshes the snapshot so that ldNumber is checked against the current configuration.
    // Callers must fetch any virtual-drive list again afterwards, as processcc does in its loop.
    rm->initialize();
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "Cannot Find any Controller");

    U8 supported = 0;
    U8 isSSCMax = 0;
    const int sscRead = adapter->isSSCSupported(&supported, &isSSCMax);
    if (sscRead != 0)
        return returnStatus(sscRead, readfailure::text(kCacheRecords, sscRead));
    if (!supported)
        return returnStatus(-1, "Controller has no Ambertide support");
    // As with the write-back switch, a failed read is treated like a controller that does not
    // allow it.
    bool manual = false;
    if (adapter->isManualSSCAssociation(&manual) != 0 || !manual)
        return returnStatus(-1, "Controller doesn't support manual Ambertide Association");

    VirtualDisk* cache = nullptr;
    if (!firstCacheDrive(rm, &cache))
        return returnStatus(-1, "");
    std::vector<U8> pool;
    int status = poolForChange(*this, rm, adapter, cache, ldNumber, true, pool);
    if (status != 0)
        return status;
    if (!inPool(pool, ldNumber))
        pool.push_back(ldNumber);
    status = writePool(adapter, pool);
    DEBUG_LOG(3, "Exiting AddVDCp::associateVDToCachePool retCode=%d", status);
    if (status != 0)
        return returnStatus(status, cliText(CLI_CANNOT_ASSOCIATE_VD_TO_CACHE_POOL));
    return 0;
}

// A null adapter or a failed read gives false just as missing support does, so a caller cannot
// tell these apart and shows the same refusal for each.
bool AddVDCp::takesSsdCaching(Adapter* adapter) {
    U8 supported = 0;
    bool manual = false;
    return adapter && adapter->isSSCSupported(&supported) == 0 && supported &&
           adapter->isManualSSCAssociation(&manual) == 0 && manual;
}

std::string AddVDCp::noSsdCachingText() {
    return cliText(CLI_NO_AMBERTIDE_SUPPORT);
}

// ldNumber is matched against target ids but ssdID against display ids, so the two must not be
// swapped. The new pool is built in a local copy, and only the write at the end changes what the
// firmware holds.
int AddVDCp::enblDsblSSDCaching(U8 ldNumber, bool enbl, CpController* cpControllerPtr, U8 ssdID) {
    DEBUG_LOG(3, "Entering AddVDCp::enblDsblSSDCaching ld=%d enable=%d cache=%d", ldNumber,
              enbl ? 1 : 0, ssdID);
    cpCtrlrPtr_ = cpControllerPtr;
    RaidManager* rm =
        cpControllerPtr ? RaidManager::getInstance(cpControllerPtr->getController()) : nullptr;
    rmPtr_ = rm;
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter)
        return returnStatus(-1, "Cannot Find any Controller");

    if (!takesSsdCaching(adapter))
        return returnStatus(-1, cliText(CLI_NO_AMBERTIDE_SUPPORT));

    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds)
        return returnStatus(-1, "");
    rm->sortVdList(vds);
    VirtualDisk* cache = nullptr;
    VirtualDisk* target = nullptr;
    for (U16 i = 0; i < vds->getCount(); ++i) {
        VirtualDisk* vd = vds->get(i);
        if (!vd)
            continue;
        // The test against kNoCacheDrive keeps a cache drive without an id, which also shows 255,
        // from being taken as the one asked for. Both drives are found in one pass over the list.
        if (!cache && ssdID != kNoCacheDrive && displayIdOf(vd) == ssdID && vd->isVdSSCD())
            cache = vd;
        if (targetIdOf(vd) == ldNumber)
            target = vd;
    }
    std::vector<U8> pool;
    int status = poolForChange(*this, rm, adapter, cache, ldNumber, false, pool);
    if (status != 0)
        return status;

    // Membership is judged before the drive itself, so enabling a drive that is already served
    // gets that message and not one about whether it can be cached.
    if (!pool.empty()) {
        if (enbl) {
            if (inPool(pool, ldNumber))
                return returnStatus(-1, "SSD Caching is already enabled");
            pool.push_back(ldNumber);
        } else {
            if (!inPool(pool, ldNumber))
                return returnStatus(-1, cliText(CLI_CACHING_NOT_ENABLED));
            // Removes every occurrence of the id. If it was the only member, the list written
            // below is empty, which is how a pool loses its last drive.
            pool.erase(std::remove(pool.begin(), pool.end(), ldNumber), pool.end());
        }
    } else if (enbl) {
        pool.push_back(ldNumber);
    } else {
        return returnStatus(-1, cliText(CLI_INVALID_VD_NUM));
    }

    if (target && target->isVdSSCD())
        return returnStatus(-1, cliText(CLI_VD_PART_CACHE_POOL));
    bool cacheable = false;
    // Applies to disabling as well as enabling. No drive with this target id, a failed query and a
    // plain no all end in the same refusal, with the firmware's pool unchanged.
    if (!target || target->canBeAsstdToSSC(&cacheable) != 0 || !cacheable)
        return returnStatus(-1, cliText(CLI_CACHE_BLOCKED_VD));

    status = writePool(adapter, pool);
    DEBUG_LOG(3, "Exiting AddVDCp::enblDsblSSDCaching retCode=%d", status);
    if (status == 0)
        return 0;
    return returnStatus(status, enbl ? cliText(CLI_CANNOT_ASSOCIATE_VD_TO_CACHE_POOL)
                                     : "Could not disassociate VD from cache pool");
}
