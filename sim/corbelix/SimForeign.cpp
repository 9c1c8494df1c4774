// Foreign configurations: drives moved from another controller carry that
// controller's disk groups, virtual drives and spares. The scenario lists them
// under "foreignConfigs"; the firmware finds them by a scan, describes each
// (as it stands, or as it would be once imported), imports them into the
// configuration or clears them from their drives.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLockKey.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

// Answers the foreign configuration commands by editing copies of the controller's JSON document
// and deriving configurations from them. A mailbox index is turned into places in the foreign
// list, withForeign appends those entries to a base document, and deriveConfiguration judges the
// result. The read commands turn it into a record, while the import writes the merged document
// back. Clearing only drops entries from the list. Two functions for other code mark the drives
// that foreign configurations name and remove locks once a key is given.
constexpr const char* kForeign = "foreignConfigs";
// Index that selects all foreign configurations; the limit of 8 keeps a real place from ever
// reaching it.
constexpr U8 kAll = 255;
constexpr size_t kMaxForeign = 8;

const Json& foreignList(const Json& ctrl) {
    return member(ctrl, kForeign);
}

// A missing list counts as 0, which makes validIndex refuse each index, 255 included.
size_t foreignCount(const Json& ctrl) {
    const Json& list = foreignList(ctrl);
    return list.is_array() ? list.size() : 0;
}

// Tests the outer shape only. What the groups, drives and spares contain is judged by
// deriveConfiguration when a configuration is read or imported.
void checkForeign(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() > kMaxForeign)
        throw ScenarioError(where + ": not a list of at most 8 foreign configurations");
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& f = v[i];
        if (!f.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(f, {"diskGroups", "virtualDrives", "spares", "orphans", "locked", "keyId"},
                       at);
        checkBool(f, "locked", at);
        checkText(f, "keyId", KX_LOCK_KEY_ID_MAX, at);
        for (const char* list : {"diskGroups", "virtualDrives", "spares", "orphans"}) {
            const Json& l = member(f, list);
            if (!l.is_null() && !l.is_array())
                throw ScenarioError(at + "." + list + ": not a list");
        }
        // The conditional yields a copy, either of the list or of an empty array, and the
        // range-for keeps it alive for the loop.
        for (const Json& id :
             member(f, "orphans").is_array() ? member(f, "orphans") : Json::array()) {
            U64 n = 0;
            // drivesOf narrows ids to 16 bits, so a larger one would turn into another drive's id.
            if (!parseUnsigned(id, n) || n > 0xFFFF)
                throw ScenarioError(at + ".orphans: not a list of device ids");
        }
    }
}

ControllerMember foreignMember{kForeign, checkForeign};

// Device ids a foreign configuration names.
std::set<U16> drivesOf(const Json& f) {
    // A set, so a drive named by several groups or spares appears once.
    std::set<U16> ids;
    for (const Json& dg :
         member(f, "diskGroups").is_array() ? member(f, "diskGroups") : Json::array()) {
        for (const Json& span : member(dg, "spans")) {
            if (!span.is_array())
                continue;
            for (const Json& m : span) {
                U64 id = 0;
                // Span entries that are not numbers name no drive and are skipped.
                if (parseUnsigned(m, id))
                    ids.insert(static_cast<U16>(id));
            }
        }
    }
    for (const char* list : {"spares", "orphans"}) {
        for (const Json& e : member(f, list).is_array() ? member(f, list) : Json::array()) {
            U64 id = 0;
            // The first letter tells the two lists apart: a spare is an object with a "drive"
            // member, an orphan is the bare id.
            if (parseUnsigned(list[0] == 's' ? member(e, "drive") : e, id))
                ids.insert(static_cast<U16>(id));
        }
    }
    return ids;
}

// Places come out in ascending order; an index beyond the list gives an empty result.
std::vector<size_t> chosen(const Json& ctrl, U8 index) {
    std::vector<size_t> out;
    for (size_t i = 0; i < foreignCount(ctrl); ++i) {
        if (index == kAll || index == i)
            out.push_back(i);
    }
    return out;
}

// `base` with the chosen foreign configurations appended: their disk groups
// after its own, their members online, their target ids moved to ids that
// `base` leaves free when `renumber` is set.
Json withForeign(const Json& ctrl, Json base, const std::vector<size_t>& which, bool renumber) {
    // `base` is the function's own copy, so the caller's document stays as it is. Missing lists
    // become empty arrays for the size and push_back calls below.
    for (const char* list : {"diskGroups", "virtualDrives", "spares"}) {
        if (!base[list].is_array())
            base[list] = Json::array();
    }
    std::set<U64> used;
    for (const Json& vd : base["virtualDrives"])
        used.insert(num(vd, "targetId"));
    // Held target ids count as taken although no virtual drive uses them now.
    for (const Json& id :
         member(base, "heldTargetIds").is_array() ? base["heldTargetIds"] : Json::array())
        used.insert(id.get<U64>());
    for (size_t i : which) {
        const Json& f = foreignList(ctrl)[i];
        // Taken anew for each configuration, since the previous one has added its groups. With 2
        // own groups and a first foreign configuration of 1 group, group 0 of the second becomes
        // group 3.
        const U64 offset = base["diskGroups"].size();
        for (const Json& dg : member(f, "diskGroups").is_array() ? f["diskGroups"] : Json::array())
            base["diskGroups"].push_back(dg);
        for (Json vd : member(f, "virtualDrives").is_array() ? f["virtualDrives"] : Json::array()) {
            vd["diskGroup"] = num(vd, "diskGroup") + offset;
            if (renumber) {
                U64 id = 0;
                // Finds the lowest free id: with 0, 1 and 3 taken, the drive gets 2.
                while (used.count(id))
                    ++id;
                vd["targetId"] = id;
            }
            // Entered at once, so that the next virtual drive can't be given the same id.
            used.insert(num(vd, "targetId"));
            base["virtualDrives"].push_back(vd);
        }
        for (Json sp : member(f, "spares").is_array() ? f["spares"] : Json::array()) {
            // Dedicated spares refer to groups by number and have to move with them; a spare
            // without the member is copied unchanged.
            if (sp.contains("dedicatedTo")) {
                Json to = Json::array();
                for (const Json& g : sp["dedicatedTo"])
                    to.push_back(g.get<U64>() + offset);
                sp["dedicatedTo"] = to;
            }
            base["spares"].push_back(sp);
        }
        const std::set<U16> ids = drivesOf(f);
        for (Json& d : base["drives"]) {
            // A drive without an id is looked up as 65535, because a default of 0 would match a
            // real device id. Removing the stored state lets the drive's state follow from its new
            // membership.
            if (ids.count(static_cast<U16>(num(d, "deviceId", ~0ULL))))
                d.erase("state");
        }
    }
    // The result has no foreign list at all; foreignImport puts back the entries that were not
    // chosen.
    base.erase(kForeign);
    return base;
}

// The record of the chosen configurations: alone, or, after an import, with
// the array references and target ids they would take beside the
// controller's own configuration.
bool foreignRecord(Session& s, const Json& ctrl, U8 index, bool afterImport, std::vector<U8>& out) {
    // Builds the record from the foreign configurations alone. For the form after an import it
    // then rewrites the references in place, so both forms have the same size and the same
    // entries.
    const std::vector<size_t> which = chosen(ctrl, index);
    if (which.empty())
        return false;
    // Works on a copy with the controller's own groups, virtual drives, spares and held ids
    // removed, so the record describes foreign entries only.
    Json alone = ctrl;
    for (const char* list : {"diskGroups", "virtualDrives", "spares", "heldTargetIds"})
        alone.erase(list);
    // Apart from their own configuration the controller's drives are plain
    // unconfigured drives to the foreign one.
    std::set<U16> named;
    for (size_t i : which) {
        const std::set<U16> ids = drivesOf(foreignList(ctrl)[i]);
        named.insert(ids.begin(), ids.end());
    }
    // A state that belongs to the controller's own configuration would make no sense without it.
    // The states of the named drives are removed by withForeign.
    for (Json& d : alone["drives"]) {
        if (!named.count(static_cast<U16>(num(d, "deviceId", ~0ULL))))
            d.erase("state");
    }
    const KX_CTRL_INFO info = identity(s, ctrl);
    // The extended record needs both capability bits; the same choice decides below which array
    // layout is patched.
    const bool extended = info.adapterOperations4.ctrlInfoExtSupported &&
                          info.adapterOperationExt.adapterOperations5.kxConfigExt2Supported;
    // The derived configuration points into its document: keep it alive.
    const Json foreignDoc = withForeign(ctrl, alone, which, false);
    const Configuration foreign = deriveConfiguration(foreignDoc, "foreign configuration");
    out = configRecord(foreign, extended);
    if (!afterImport)
        return true;
    // The arrays number on after the controller's own; target ids as the
    // import would give them.
    const ConfigRef ownRef = liveConfig(ctrl);
    // ownRef has to stay in scope as long as `own` is used.
    const Configuration& own = *ownRef;
    const Json mergedDoc = withForeign(ctrl, ctrl, which, true);
    const Configuration merged = deriveConfiguration(mergedDoc, "imported configuration");
    // Foreign groups are appended, so their arrays follow the controller's own: with 2 own arrays,
    // reference 0 becomes 2.
    const U16 shift = static_cast<U16>(own.arrays.size());
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(out.data());
    for (U32 i = 0; i < cfg->arrayCount; ++i) {
        if (extended)
            kxConfigArrayExt(cfg, i)->arrayRef += shift;
        else
            kxConfigArray(cfg, i)->arrayRef += shift;
    }
    for (U32 i = 0; i < cfg->logDrvCount; ++i) {
        KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        // The merged document lists the own virtual drives first and then the foreign ones in the
        // record's order. With 3 own drives, entry 0 of the record is found at place 3.
        ld->properties.ldRef.targetId =
            static_cast<U8>(merged.virtualDrives[own.virtualDrives.size() + i].targetId);
        // Only the spans in use are shifted, and never more than 8, whatever depth the record
        // states.
        for (U8 k = 0; k < ld->params.spanDepth && k < 8; ++k)
            ld->span[k].arrayRef += shift;
    }
    for (U32 j = 0; j < cfg->sparesCount; ++j) {
        KX_SPARE* sp = kxConfigSpare(cfg, j);
        // The references of a dedicated spare move by the same shift as the arrays they point to.
        for (U8 k = 0; k < kxSpareArrayRefCount(*sp); ++k)
            sp->arrayRef[k] += shift;
    }
    return true;
}

bool validIndex(const Json& ctrl, U8 index) {
    // 255 is valid only when there is something to select; another index must be a place in the
    // list.
    return index == kAll ? foreignCount(ctrl) != 0 : index < foreignCount(ctrl);
}

// Only reports what the document lists; a scan changes nothing.
U32 scan(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    KX_FOREIGN_CFG_GUIDS guids;
    std::memset(&guids, 0, sizeof(guids));
    guids.count = static_cast<U32>(foreignCount(ctrl));
    const U32 index = static_cast<U32>(num(ctrl, "index"));
    for (U32 i = 0; i < guids.count; ++i) {
        // A GUID of the configuration's own: the controller and its place.
        const std::string text = "FOREIGN-" + std::to_string(index) + "-" + std::to_string(i);
        // The second configuration of controller 0 gets "FOREIGN-0-1". A longer text is cut at the
        // field's width, and the memset leaves the rest of the field zero. As the place is part of
        // the text, a configuration gets another GUID when one before it is removed.
        std::memcpy(guids.ddf[i].headerGuid, text.data(),
                    std::min(text.size(), sizeof(guids.ddf[i].headerGuid)));
    }
    return answer(c, in, data, reads, &guids, sizeof(guids));
}

// Shared by both read commands, which differ only in `afterImport`.
U32 read(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads,
         bool afterImport) {
    const U8 index = in.mbox.b[0];
    if (!validIndex(ctrl, index))
        return status::kFwInvalidParameter;
    std::vector<U8> rec;
    try {
        if (!foreignRecord(s, ctrl, index, afterImport, rec))
            return status::kFwInvalidParameter;
    } catch (const ScenarioError&) {
        // A configuration that can't be derived, for instance because its description contradicts
        // itself, is reported to the caller as incomplete instead of ending the simulation with an
        // exception.
        return OXU_STAT_FOREIGN_CONFIG_INCOMPLETE;
    }
    return answer(c, in, data, reads, rec.data(), rec.size());
}

U32 foreignRead(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                bool reads) {
    return read(s, c, ctrl, in, data, reads, false);
}

U32 foreignReadAfterImport(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in,
                           U8* data, bool reads) {
    return read(s, c, ctrl, in, data, reads, true);
}

// Builds a new list instead of erasing in place, since the places in `which` refer to the list as
// it was. The entries kept move up: after place 0 is removed, the former place 1 answers to index
// 0. The list must exist, which validIndex has ensured for the callers.
void removeForeign(Json& c, const std::vector<size_t>& which) {
    Json kept = Json::array();
    for (size_t i = 0; i < c[kForeign].size(); ++i) {
        if (std::find(which.begin(), which.end(), i) == which.end())
            kept.push_back(c[kForeign][i]);
    }
    // An empty list is removed altogether, so the document looks as if it had never held one.
    if (kept.empty())
        c.erase(kForeign);
    else
        c[kForeign] = kept;
}

U32 foreignImport(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const U8 index = in.mbox.b[0];
    if (!validIndex(ctrl, index))
        return status::kFwInvalidParameter;
    const std::vector<size_t> which = chosen(ctrl, index);
    // Drives secured by another controller's key stay locked until it is given.
    for (size_t i : which) {
        // One locked configuration among the chosen refuses the whole import, including those that
        // are not locked.
        if (flag(foreignList(ctrl)[i], "locked"))
            return OXU_STAT_LOCK_KEY_INVALID;
    }
    Json merged;
    try {
        // Works on a copy; a refusal from here on leaves the controller's document untouched.
        merged = withForeign(ctrl, ctrl, which, true);
        const Configuration own = deriveConfiguration(ctrl, "controller");
        // Deriving the merged document is also its check: whatever does not fit together throws
        // and ends as incomplete.
        const Configuration after = deriveConfiguration(merged, "imported configuration");
        // A limit of 0 means none is set. With a limit of 64, 60 own and 5 foreign virtual drives
        // make 65 and are refused.
        if (own.maxLds != 0 && after.virtualDrives.size() > own.maxLds)
            return OXU_STAT_LD_MAX_CONFIGURED;
    } catch (const ScenarioError&) {
        return OXU_STAT_FOREIGN_CONFIG_INCOMPLETE;
    }
    // What is left foreign stays on its drives.
    if (ctrl.contains(kForeign))
        merged[kForeign] = ctrl[kForeign];
    // The full list goes back in first, because the chosen places count in that list.
    removeForeign(merged, which);
    // The one write of the import, made after all tests, so configurations are taken over together
    // or not at all.
    controllerDoc(s, ctrl) = merged;
    s.dirty = true;
    return status::kOk;
}

U32 foreignClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    const U8 index = in.mbox.b[0];
    if (!validIndex(ctrl, index))
        return status::kFwInvalidParameter;
    Json& c = controllerDoc(s, ctrl);
    // Removes locked configurations too, as no key is asked for here, and leaves the rest of the
    // document alone.
    removeForeign(c, chosen(ctrl, index));
    s.dirty = true;
    return status::kOk;
}

DcmdRegistration registration{
    {KX_DCMD_SCAN_FOR_FOREIGN_CONFIGS, scan},
    {KX_DCMD_CFG_FOREIGN_READ, foreignRead},
    {KX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, foreignReadAfterImport},
    {KX_DCMD_CFG_FOREIGN_IMPORT, foreignImport},
    {KX_DCMD_CFG_FOREIGN_CLEAR, foreignClear},
};

}  // namespace

// Sets the foreign marks on a configuration that already has its drives; ids without a drive in it
// are passed over.
void markForeignDrives(const Json& ctrl, Configuration& cfg) {
    const Json& list = foreignList(ctrl);
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        for (U16 id : drivesOf(list[i])) {
            const CfgDrive* d = cfg.drive(id);
            if (!d)
                continue;
            // The lookup gives a const pointer, so its position in the vector is used to reach the
            // same drive for writing.
            CfgDrive& drive = cfg.drives[size_t(d - cfg.drives.data())];
            drive.foreign = true;
            // Once locked stays locked: if two configurations name the drive, one lock is enough,
            // in whichever order they come.
            drive.foreignLocked = drive.foreignLocked || flag(list[i], "locked");
        }
    }
}

// Changes only the document it is given; marking the session dirty is left to the caller.
void unlockForeign(Json& ctrl, const std::string& keyId) {
    if (!ctrl.contains(kForeign) || !ctrl[kForeign].is_array())
        return;
    for (Json& f : ctrl[kForeign]) {
        // A configuration without a keyId is unlocked by any key, one with a keyId only by the
        // same text. Erasing the member is what lets foreignImport pass its lock test afterwards.
        if (flag(f, "locked") && (!f.contains("keyId") || text(f, "keyId") == keyId))
            f.erase("locked");
    }
}

}  // namespace corbelixsim
