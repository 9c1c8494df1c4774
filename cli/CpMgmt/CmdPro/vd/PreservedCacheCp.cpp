// The preserved-cache processor. Every target id a delete names is judged
// before the first cache is discarded; each then gets its result row, one
// id's refusal by the firmware never stops the others, and a run whose block
// says "Failure" ends with the first failure's status.
#include "cli/CpMgmt/CmdPro/vd/PreservedCacheCp.h"

#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"

namespace {

// Shows or discards the cache data a controller still holds for virtual drives, including drives
// that are no longer in its list. process() reads a bitmap of target ids first, and both paths
// then ask isLDinBitMap which ids hold data. showCache adds a row per id, while deleteCache builds
// a list of items, judges them all and only then sends commands. The outcome travels in failed_,
// firstFailure_ and success_, which process() resets at the start and turns into the closing text
// and return status.
constexpr int kTargetIds = 256;
// The short map is tested by shifting, so this limit also keeps the shift count below 64.
constexpr int kShortMapIds = 64;
constexpr U8 kAccessBlocked = 3;     // KX_LD_ACCESS_BLOCKED
constexpr U8 kAccessSscOffline = 1;  // KX_LD_ACCESS_STATUS_SSC_OFFLINE
constexpr U16 kAutoCfgEpd = 5;       // KX_CFG_EPD

Resource* words() {
    return gResStr ? gResStr : Resource::getInstance();
}

// Returns null when no drive in the list has the id. That is a normal result here: a cache can
// outlast its drive, and callers must handle it.
VirtualDisk* byTargetId(VdList* vds, int targetId) {
    for (U16 i = 0; vds && i < vds->getCount(); ++i) {
        VirtualDisk* vd = vds->get(i);
        auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
        if (id && id->getTargetId() == targetId)
            return vd;
    }
    return nullptr;
}

// Every value above 2 reads as Optimal, not just one particular state.
const char* stateText(U8 state) {
    switch (state) {
        case 0:
            return "Offline";
        case 1:
            return "Partially Degraded";
        case 2:
            return "Degraded";
        default:
            return "Optimal";
    }
}

// A failed read counts as 0 rather than ending the listing, so the row still gets a size text.
std::string sizeOf(VirtualDisk* vd) {
    U64 blocks = 0;
    U16 blockSize = 0;
    if (vd->getSize(&blocks) != 0)
        blocks = 0;
    if (vd->getBlockSizeOfVd(&blockSize) != 0)
        blockSize = 0;
    std::string text;
    vdreport::sizeText(pdreport::blocksToKib(blocks, blockSize), &text);
    return text;
}

// Both conditions must hold: personality 1 and an automatic configuration option of 5. A failed
// read of either counts as false, and the second is asked only when the first holds.
bool isEpdMode(Adapter* adapter) {
    U8 personality = 0;
    if (adapter->getsupportPersonalityChange(&personality) != 0 || personality != 1)
        return false;
    KX_AUTO_CFG_PARAMETER params;
    std::memset(&params, 0, sizeof(params));
    return adapter->getAutoConfigParam(&params, false, 0, false) == 0 &&
           params.autoCfgOption == kAutoCfgEpd;
}

}  // namespace

// Starts with empty maps in the short form, so no id is reported as holding cache before the first
// read.
PreservedCacheCp::PreservedCacheCp() : ldbitmap(0), isExtendedBitmap(0) {
    std::memset(&ldbitmapExt, 0, sizeof(ldbitmapExt));
}

PreservedCacheCp* PreservedCacheCp::create(U16 ctlType) {
    return createForRaidController<PreservedCacheCp>(ctlType);
}

ArrayList<unsigned short>* PreservedCacheCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_PRESERVED_CACHE);
    return ids;
}

// Picks the map by what the adapter supports and records the choice in isExtendedBitmap, which the
// two query methods follow. The chosen map is zeroed before the read, but the flag is set even on
// failure, so the caller must check the status before using the map.
int PreservedCacheCp::getPrsrvdCacheBitmap(Adapter* adapter) {
    DEBUG_LOG(3, "Entering PreservedCacheCp::getPrsrvdCacheBitmap");
    int status = 0;
    if (adapter->isLDExtensionSupported()) {
        std::memset(&ldbitmapExt, 0, sizeof(ldbitmapExt));
        status = adapter->getPreservedCacheVDBitsExt(ldbitmapExt);
        isExtendedBitmap = 1;
    } else {
        ldbitmap = 0;
        status = adapter->getPreservedCacheVDBits(&ldbitmap);
        isExtendedBitmap = 0;
    }
    DEBUG_LOG(4, "PreservedCacheCp::getPrsrvdCacheBitmap extended=%d status=%d", isExtendedBitmap,
              status);
    return status;
}

// Looks only at the map the last read filled; the other one may hold older or zero contents.
bool PreservedCacheCp::isPrsrvdCacheEmpty() const {
    if (!isExtendedBitmap)
        return ldbitmap == 0;
    for (U64 word : ldbitmapExt.d) {
        if (word != 0)
            return false;
    }
    return true;
}

// In the extended map, id 13 is bit 5 of byte 1 (13 / 8 = 1, 13 % 8 = 5). In the short map, ids 64
// to 255 are answered with false, as are ids outside 0 to 255 for either map.
bool PreservedCacheCp::isLDinBitMap(int ldid) const {
    if (ldid < 0 || ldid >= kTargetIds)
        return false;
    if (isExtendedBitmap)
        return (ldbitmapExt.b[ldid / 8] >> (ldid % 8)) & 1;
    return ldid < kShortMapIds && ((ldbitmap >> ldid) & 1);
}

// Sets the same five columns for success and failure so the table stays even: a success carries
// ErrCd 0 and a dash, and its message is dropped.
void PreservedCacheCp::PartialOpStatus(U8 ctrl, U8 ld, int retCode, std::string text,
                                       json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["VD"] = json::Number(static_cast<long>(ld));
    row["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
    row["ErrMsg"] = json::String(retCode != 0 ? text : "-");
}

int PreservedCacheCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering PreservedCacheCp::process");
    failed_ = false;
    firstFailure_ = 0;
    success_.clear();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    Resource* res = words();

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory Allocation Failed.");
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to communicate with the Controller.");
    // The map has to be read before the verb is looked at, because both showing and deleting
    // depend on it.
    if (getPrsrvdCacheBitmap(adapter) != 0)
        return handleOuput(-1, "Failed to get preserved cache info.");
    // An empty map ends either verb with status 0, so a delete that names an id is not refused in
    // this case.
    if (isPrsrvdCacheEmpty()) {
        std::snprintf(msgStr, sizeof(msgStr), "No %s has Preserved Cache Data.",
                      res->STR_VD_DET_OBJ);
        return handleOuput(0, msgStr);
    }
    const bool epdMode = isEpdMode(adapter);
    VdList* vds = nullptr;
    if (rm->getVdList(&vds) != 0 || !vds)
        return handleOuput(-1, std::string("Could not get list of ") + res->STR_VD_OBJ + "'s.");

    const U16 verb = cmd ? cmd->getTokenId() : 0;
    // Only an explicit delete reaches the discarding path; any other verb, or a parsed object that
    // is not a CmdObject, just lists.
    if (verb == TOKEN_DELETE)
        deleteCache(adapter, vds, attrs, rm);
    else
        showCache(adapter, vds, epdMode);

    if (failed_ && isOEMzr)
        objObj["Legacy Message"] = json::String(TixGetLegends());
    // On failure the text is left empty because the rows already explain it. The output receives a
    // plain 1, while the caller gets the actual status of the first failure.
    handleOuput(failed_ ? 1 : 0, failed_ ? "" : success_);
    DEBUG_LOG(3, "Exiting PreservedCacheCp::process failed=%d status=%d", failed_ ? 1 : 0,
              firstFailure_);
    return failed_ ? firstFailure_ : 0;
}

int PreservedCacheCp::showCache(Adapter* adapter, VdList* vds, bool epdMode) {
    const std::string idColumn = epdMode ? "VD/EPD" : words()->STR_VD_OBJ;
    bool writeBack = false;
    // If this cannot be read it counts as off, and every drive found in the list is then shown as
    // Offline whatever its own state.
    if (adapter->isSSCWriteBackEnabled(&writeBack) != 0)
        writeBack = false;
    json::Object row;
    json::Array rows;
    // Walking the ids instead of the drive list lets caches without a drive appear, in ascending
    // order of target id.
    for (int n = 0; n < kTargetIds; ++n) {
        if (!isLDinBitMap(n))
            continue;
        VirtualDisk* vd = byTargetId(vds, n);
        // The row object is reused across ids. This works because both branches below set Size and
        // State, so nothing from the previous id remains.
        row[idColumn] = json::Number(static_cast<long>(n));
        if (vd) {
            row["Size"] = json::String(sizeOf(vd));
            U8 state = 0;
            // An unreadable state becomes 0, which stateText shows as Offline.
            if (vd->getState(&state) != 0)
                state = 0;
            row["State"] = json::String(writeBack ? stateText(state) : "Offline");
        } else {
            row["Size"] = json::String("-");
            row["State"] = json::String("Missing");
        }
        arrObjObj.Insert(row);
        rows.Insert(row);
    }
    if (isOEMzr) {
        objObj["VD Status"] = rows;
        objObj["Legacy Message"] = json::String(TixGetLegends());
    }
    return 0;
}

void PreservedCacheCp::deleteCache(Adapter* adapter, VdList* vds, KeyValueAdapter& attrs,
                                   RaidManager* rm) {
    Resource* res = words();
    const std::string longWord = res->STR_VD_DET_OBJ;
    const std::string shortWord = res->STR_VD_OBJ;
    const bool force = attrs.count(TOKEN_FORCE) != 0;
    KeyValue* first = attrs.get(TOKEN_OBJ_VD, 0);
    const bool all = first && first->getIntValue() == static_cast<int>(vdnumbers::kAll);
    // With all, k is itself the target id and runs from 0 to 255; otherwise it is a position among
    // the drives named in the command.
    const int count = all ? kTargetIds : attrs.count(TOKEN_OBJ_VD);
    rm->sortVdList(vds);

    // What one target id's discard does, as judged before the first is sent.
    struct Item {
        U8 id;
        VirtualDisk* vd;
        bool unblock;        // a blocked drive gets its access back instead
        bool deleteOffline;  // with force: the offline drive goes with its cache
    };
    std::vector<Item> items;
    // The plan knows each entry by its index in items, written as text, and the callback turns
    // that back into the item. Deleting ids 3 and 7 gives names "0" and "1", and the row for "1"
    // shows VD 7. A repeated id therefore still has an entry of its own.
    changeplan::Plan plan(shortWord,
                          [&](const std::string& name, const std::string& message, int status) {
                              const Item& it = items.at(std::stoul(name));
                              json::Object row;
                              PartialOpStatus(getctrlId(), it.id, status, message, row);
                              arrStat.Insert(row);
                              // Only the first non-zero status is kept, and process() returns it;
                              // later failures still get their rows.
                              if (status != 0 && !failed_) {
                                  failed_ = true;
                                  firstFailure_ = status;
                              }
                          });
    // The only place where items and the plan grow, one entry each, so index i means the same
    // target id in both. Adding to one without the other would send a command to the wrong id.
    auto addItem = [&](const Item& it) {
        items.push_back(it);
        return plan.add(std::to_string(items.size() - 1));
    };
    const char* const kVdRecord = "the virtual drive's information";
    for (int k = 0; k < count; ++k) {
        int n = k;
        if (!all) {
            KeyValue* given = attrs.get(TOKEN_OBJ_VD, k);
            n = given ? static_cast<U8>(*given) : 0;
        }
        const U8 id = static_cast<U8>(n);
        // An id without cached data is refused when it was named, but passed over silently with
        // all, where most of the 256 ids may be empty.
        if (!isLDinBitMap(n)) {
            if (!all)
                plan.refuse(addItem({id, nullptr, false, false}),
                            longWord + " doesn't have Preserved Cache Data.");
            continue;
        }
        VirtualDisk* vd = byTargetId(vds, n);
        // The state starts at 0xFF so that a state that was not read, as happens without force,
        // cannot be taken for 0, offline.
        U8 access = 0, accessStatus = 0, state = 0xFF;
        int read = 0;
        // Each read runs only if the one before it succeeded, so read holds the first error. A
        // missing drive skips them all and keeps 0, which lets its cache be discarded.
        if (vd) {
            read = vd->getCurrentAccessPolicy(&access);
            if (read == 0)
                read = vd->getAccessPolicyStatus(&accessStatus);
            if (read == 0 && force)
                read = vd->getState(&state);
        }
        if (read != 0) {
            plan.read(addItem({id, vd, false, false}), read, kVdRecord);
            continue;
        }
        const bool blocked = vd && access == kAccessBlocked;
        const bool sscOffline = vd && accessStatus == kAccessSscOffline;
        // A drive blocked only one way is left for a later command, as the
        // controller leaves it.
        if (blocked != sscOffline)
            continue;
        // Access 3 with status 1 makes an unblock item; access 3 with status 0 was skipped above;
        // neither value present makes a discard. The drive itself is marked for deletion only with
        // force and state 0, and never when vd is null.
        addItem({id, vd, blocked && sscOffline, force && vd && state == 0});
    }
    // Nothing has been sent to the controller up to this point, so returning here leaves every
    // cache and drive as it was.
    if (plan.endUnjudged()) {
        DEBUG_LOG(3, "PreservedCacheCp::deleteCache not every id was judged: %d", plan.overall());
        return;
    }
    bool anySuccess = false;
    // Each target id's cache stands alone: one refused never stops the others.
    plan.change(
        [&](size_t i) {
            const Item& it = items[i];
            // Tested first because an unblock item ends here: its cache is not discarded and its
            // drive is not deleted, even with force.
            if (it.unblock) {
                const int status = it.vd->setRemoveBlockedAccess(all ? 1 : 0);
                DEBUG_LOG(4, "PreservedCacheCp VD %d remove blocked access status=%d", it.id,
                          status);
                return status != 0 ? changeplan::Outcome::failed(status, "Remove Blocked access failed")
                                   : changeplan::Outcome::done();
            }
            // The discard goes by target id and not through it.vd, which is null for a cache whose
            // drive is missing.
            int status = adapter->clearPreservedCacheData(it.id);
            DEBUG_LOG(4, "PreservedCacheCp VD %d discard status=%d", it.id, status);
            if (status != 0)
                return changeplan::Outcome::failed(
                    status, longWord + " preserved Cache Data Not Cleared.");
            std::string message = longWord + " preserved Cache Data Cleared.";
            // it.vd can be used without a test because deleteOffline is set only for a drive that
            // was found. The drive goes after its cache, so a refused discard leaves the drive in
            // place.
            if (it.deleteOffline) {
                auto* vdId = dynamic_cast<VdId*>(it.vd->getId());
                // An id object of another type cannot be passed to deleteVd and counts as failure
                // -1.
                status = vdId ? rm->deleteVd(vdId, it.vd->isVdSSCD() ? 1 : 0, 0, 0) : -1;
                DEBUG_LOG(4, "PreservedCacheCp VD %d delete status=%d", it.id, status);
                // The discard cannot be taken back: the row says it was made.
                if (status != 0)
                    return changeplan::Outcome::failed(
                        status, "Preserved cache data cleared; deletion of offline " + shortWord +
                                    " failed.");
                message = "Preserved cache data cleared and offline " + shortWord + " deleted.";
            }
            anySuccess = true;
            // Each success overwrites the last, so the closing text is that of the latest cleared
            // id, and process() prints it only when nothing failed.
            success_ = message;
            return changeplan::Outcome::done();
        },
        changeplan::AfterRefusal::GoOn);
    // Set only after at least one full discard; a run that merely unblocked drives leaves the flag
    // alone.
    if (anySuccess)
        SplFlag = true;
}
