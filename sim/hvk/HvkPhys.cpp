// The adapter firmware's PHY operations (IO UNIT CONTROL): link and hard
// resets, clearing a phy's error counters, the loop-back diagnostic whose
// per-phy results the scenario gives, and the two vendor operations; and
// phys disabled and enabled through SAS IO unit page 1. The counters live in
// SAS PHY page 1, the negotiated rates in SAS IO unit page 0.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "libmods/DataPro/KxMpiPages.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkSim.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint8_t kOpLinkReset = 0x06, kOpHardReset = 0x07, kOpClearErrorLog = 0x08,
                  kOpPhyLoopback = 0x83, kOpVendor85 = 0x85, kOpVendor86 = 0x86;
// Entries of SAS IO unit page 0 start at byte 16 and take 20 bytes each, so phy 2 has its entry at
// 56, its flags at 58 and its rate at 59.
constexpr size_t kUnitNumPhys = 12, kUnitEntries = 16, kUnitEntrySize = 20, kUnitPhyFlags = 2,
                 kUnitRate = 3;
constexpr uint8_t kPhyDisabled = 0x08;
constexpr size_t kCountersAt = 12, kCountersEnd = 28;  // SAS PHY page 1's four counters
// Serves both as the largest rate a scenario may give and as the mask for the low four bits of a
// rate byte.
constexpr uint32_t kMaxRate = 0x0F;

struct Counter {
    const char* name;
    size_t offset;
};
// The names are the keys a scenario uses: checkPhyLoopback accepts them and applyLoopback writes
// them. Each offset plus four must stay within kCountersEnd, the size applyLoopback checks before
// writing.
const Counter kCounters[] = {
    {"invalidDword", 12}, {"disparity", 16}, {"lossSync", 20}, {"resetProblem", 24}};

// Returns a pointer into the adapter's own JSON, or null when a level is absent. A negative
// instance asks for a page without instances; a page that has them then gives null, so the two
// kinds can't be confused.
Json* pageHolder(Json& adapter, const std::string& key, int instance) {
    auto pages = adapter.find("pages");
    if (pages == adapter.end())
        return nullptr;
    auto page = pages->find(key);
    if (page == pages->end())
        return nullptr;
    if (instance < 0)
        return page->contains("instances") ? nullptr : &*page;
    auto all = page->find("instances");
    if (all == page->end())
        return nullptr;
    auto one = all->find(hex32(static_cast<uint32_t>(instance)));
    return one == all->end() ? nullptr : &*one;
}

// Takes a null holder, so a pageHolder result can be passed straight in. True means that the
// holder exists and `out` has its bytes; callers still check the length.
bool currentOf(const Json* holder, std::vector<uint8_t>& out) {
    return holder && holder->contains("current") && imageBytes((*holder)["current"], out);
}

// Dereferences the holder without a test, so it must already be known to be non-null, usually
// through currentOf.
void store(Json* holder, const std::vector<uint8_t>& bytes) {
    (*holder)["current"] = simcommon::hex(bytes.data(), bytes.size());
}

// For changes made within a session: also marks it unsaved. phyStateFromIoUnit1 has no session, so
// it uses store and reports changes through its result.
void keep(Session& s, Json* holder, const std::vector<uint8_t>& bytes) {
    store(holder, bytes);
    s.unsaved = true;
}

// Lowest byte first: 0x01020304 at offset 12 gives 04 03 02 01 in bytes 12 to 15. The caller makes
// sure that four bytes are there.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The scenario's result for one phy after the loop-back: counters and the
// rate it negotiates again.
void applyLoopback(Session& s, Json& adapter, uint32_t phy, const Json& result,
                   std::vector<uint8_t>& unit) {
    const size_t entry = kUnitEntries + kUnitEntrySize * phy;
    if (unit[entry + kUnitPhyFlags] == kPhyDisabled)
        return;  // a disabled phy takes no part
    if (result.contains("rate")) {
        // Only the low four bits are replaced: a byte of 0x9A with a result of 0x0B becomes 0x9B.
        unit[entry + kUnitRate] =
            static_cast<uint8_t>((unit[entry + kUnitRate] & 0xF0) | (num(result, "rate") & kMaxRate));
        // `unit` is shared by all phys of one loop-back run, so each write of the whole page
        // includes the rates set for earlier phys.
        keep(s, pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0), -1), unit);
    }
    Json* counters = pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 1), int(phy));
    std::vector<uint8_t> p;
    if (!currentOf(counters, p) || p.size() < kCountersEnd)
        return;
    bool changed = false;
    for (const Counter& c : kCounters) {
        if (result.contains(c.name)) {
            // The result replaces the counter and isn't added to it; counters the scenario leaves
            // out keep their value.
            put32(p, c.offset, static_cast<uint32_t>(num(result, c.name)));
            changed = true;
        }
    }
    if (changed)
        keep(s, counters, p);
}

// ---- phys disabled through SAS IO unit page 1 ----

constexpr size_t kUnit1NumPhys = 16, kUnit1Entries = 20, kUnit1EntrySize = 12, kUnit1PhyFlags = 2;
constexpr uint8_t kUnit1PhyDisable = 0x08;
constexpr size_t kUnitAttached = 8, kPhy0Attached = 12, kPhy0AttachedInfo = 16, kPhy0Rate = 28;
constexpr size_t kDevParent = 20;
constexpr uint8_t kRatePhyDisabled = 0x01;  // negotiated link rate "phy disabled"
const char* const kDevicePage = "15/0x12/0";
const char* const kExpanderPages[] = {"15/0x11/0", "15/0x11/1"};

std::string hexOf(const std::vector<uint8_t>& b) { return simcommon::hex(b.data(), b.size()); }

// Reads two bytes, low byte first; the caller checks that at + 1 is inside the image.
uint16_t le16at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Moves the instances of `page` whose key's handle (low 16 bits) is `handle`
// from `from` to `to` (instance objects keyed by their canonical key).
void moveInstances(Json& fromPages, const char* page, uint16_t handle, Json& to) {
    auto p = fromPages.find(page);
    if (p == fromPages.end() || !p->contains("instances"))
        return;
    Json& all = (*p)["instances"];
    // Keys are gathered first because erasing members during the walk would invalidate its
    // iterator.
    std::vector<std::string> keys;
    for (auto it = all.begin(); it != all.end(); ++it) {
        uint64_t k = 0;
        // The bits above the handle are ignored, so a key worth 0x0002000B matches handle 0x000B,
        // and one handle may match several keys.
        if (parseUnsigned(Json(it.key()), k) && (k & 0xFFFF) == handle)
            keys.push_back(it.key());
    }
    for (const std::string& k : keys) {
        // Copied before it is erased. In `to` the instances sit directly under the page key, with
        // no "instances" level; restoreDevices relies on that shape.
        to[page][k] = all[k];
        all.erase(k);
    }
    if (!keys.empty())
        simcommon::forgetIndex(all);
}

// Takes the device at `handle` and every device behind it out of the
// adapter into `kept`, so that enabling the phy again brings them back.
void dropDevices(Json& adapter, uint16_t handle, Json& kept) {
    // This reference stays valid through the loop, since members are added or removed only inside
    // the pages and targets, not in the adapter itself.
    Json& pages = adapter["pages"];
    // Handles still to be taken out. If 0x0009 is the parent of 0x000A and 0x000B, both are queued
    // while 0x0009 is handled, and their own children follow in later rounds.
    std::vector<uint16_t> todo{handle};
    while (!todo.empty()) {
        const uint16_t h = todo.back();
        todo.pop_back();
        // The devices whose parent it is go with it.
        if (pages.contains(kDevicePage) && pages[kDevicePage].contains("instances")) {
            for (auto it = pages[kDevicePage]["instances"].begin(); it != pages[kDevicePage]["instances"].end();
                 ++it) {
                std::vector<uint8_t> d;
                uint64_t k = 0;
                // The size test covers both bytes of the parent handle. The last test keeps a
                // device that names itself as parent from being queued again.
                if (imageBytes(member(*it, "current"), d) && d.size() > kDevParent + 1 &&
                    le16at(d, kDevParent) == h && parseUnsigned(Json(it.key()), k) && k != h)
                    todo.push_back(static_cast<uint16_t>(k));
            }
        }
        // Done after the scan, as it erases from the object being walked. Once moved, a device
        // can't be found by later scans, so parents that form a circle still come to an end.
        moveInstances(pages, kDevicePage, h, kept["pages"]);
        for (const char* page : kExpanderPages)
            moveInstances(pages, page, h, kept["pages"]);
        if (adapter.contains("targets") && adapter["targets"].contains(hex16(h))) {
            kept["targets"][hex16(h)] = adapter["targets"][hex16(h)];
            adapter["targets"].erase(hex16(h));
            simcommon::forgetIndex(adapter["targets"]);
        }
    }
}

// The reverse of dropDevices. `kept` must have "pages", which phyStateFromIoUnit1 puts in even
// when empty; "targets" is present only if a target was taken out. An instance now under the same
// key is overwritten.
void restoreDevices(Json& adapter, const Json& kept) {
    for (auto page = kept["pages"].begin(); page != kept["pages"].end(); ++page) {
        Json& all = adapter["pages"][page.key()]["instances"];
        for (auto it = page->begin(); it != page->end(); ++it)
            all[it.key()] = *it;
        simcommon::forgetIndex(all);
    }
    if (kept.contains("targets")) {
        for (auto it = kept["targets"].begin(); it != kept["targets"].end(); ++it)
            adapter["targets"][it.key()] = *it;
        simcommon::forgetIndex(adapter["targets"]);
    }
}

}  // namespace

// Brings the adapter in line with the disable bits of page 1 and returns whether anything changed.
// An entry in "disabledPhys" records that a phy is already disabled, so a second call with the
// same bits does nothing.
bool phyStateFromIoUnit1(Json& adapter) {
    // Members are kept in order, so a member added or taken away moves the
    // others: holders are looked up again after every such change.
    if (!adapter.contains("disabledPhys"))
        adapter["disabledPhys"] = Json::object();
    Json* unit1Holder = pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1), -1);
    Json* unit0Holder = pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0), -1);
    std::vector<uint8_t> unit1, unit0;
    if (!currentOf(unit1Holder, unit1) || !currentOf(unit0Holder, unit0) || unit1.size() <= kUnit1NumPhys ||
        unit0.size() <= kUnitNumPhys) {
        // Takes away the empty member added above; one that still holds disabled phys is left for
        // a later call.
        if (adapter["disabledPhys"].empty())
            adapter.erase("disabledPhys");
        return false;
    }
    // Counts whole entries only: 68 bytes hold (68 - 20) / 12 = 4. The size test keeps the
    // unsigned subtraction from wrapping on a short page.
    const size_t held1 = unit1.size() > kUnit1Entries ? (unit1.size() - kUnit1Entries) / kUnit1EntrySize : 0;
    const size_t held0 = unit0.size() > kUnitEntries ? (unit0.size() - kUnitEntries) / kUnitEntrySize : 0;
    // The smallest of the stated and held counts, so no entry is read past either page: 8 stated
    // phys with room for 4 gives 4.
    const size_t phys = std::min({size_t(unit1[kUnit1NumPhys]), held1, size_t(unit0[kUnitNumPhys]), held0});
    Json& stash = adapter["disabledPhys"];
    const std::string phy0Key = pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 0);
    bool changed = false;
    for (size_t i = 0; i < phys; ++i) {
        const bool disable = unit1[kUnit1Entries + kUnit1EntrySize * i + kUnit1PhyFlags] & kUnit1PhyDisable;
        const std::string key = std::to_string(i);
        const size_t entry = kUnitEntries + kUnitEntrySize * i;
        Json* phy0 = pageHolder(adapter, phy0Key, int(i));
        std::vector<uint8_t> p0;
        if (disable && !stash.contains(key)) {
            // The entry is saved before the lines below overwrite it; enabling the phy copies
            // these bytes back.
            Json kept = {{"unit0", hexOf(std::vector<uint8_t>(unit0.begin() + entry,
                                                              unit0.begin() + entry + kUnitEntrySize))},
                         {"pages", Json::object()}};
            // Read before the handle is zeroed, because the search for other phys and dropDevices
            // need it.
            const uint16_t attached = le16at(unit0, entry + kUnitAttached);
            unit0[entry + kUnitPhyFlags] = kPhyDisabled;
            // Both halves of the byte get the disabled rate, giving 0x11.
            unit0[entry + kUnitRate] = kRatePhyDisabled << 4 | kRatePhyDisabled;
            unit0[entry + kUnitAttached] = unit0[entry + kUnitAttached + 1] = 0;
            // kPhy0Rate is the highest offset touched, so this one test covers the other fields
            // too.
            if (currentOf(phy0, p0) && p0.size() > kPhy0Rate) {
                kept["phy0"] = hexOf(p0);
                std::fill(p0.begin() + kPhy0Attached, p0.begin() + kPhy0Attached + 2, 0);
                std::fill(p0.begin() + kPhy0AttachedInfo, p0.begin() + kPhy0AttachedInfo + 4, 0);
                p0[kPhy0Rate] = kRatePhyDisabled;
                store(phy0, p0);
            }
            // A device stays while another phy still reaches it (a wide port).
            bool reached = false;
            // Looks at every entry page 0 holds, also those beyond `phys`. With phys 0 and 1 both
            // on 0x0009, disabling phy 0 leaves the device; disabling phy 1 as well drops it,
            // since phy 0's handle is zero by then.
            for (size_t j = 0; j < held0 && attached; ++j)
                reached |= j != i && le16at(unit0, kUnitEntries + kUnitEntrySize * j + kUnitAttached) == attached;
            if (attached && !reached)
                dropDevices(adapter, attached, kept);
            // Stored last, after dropDevices has filled `kept`.
            stash[key] = kept;
            changed = true;
        } else if (!disable && stash.contains(key)) {
            const Json kept = stash[key];
            std::vector<uint8_t> saved;
            // The length must be exactly one entry, or the copy would run into the next phy's
            // bytes.
            if (imageBytes(kept["unit0"], saved) && saved.size() == kUnitEntrySize)
                std::copy(saved.begin(), saved.end(), unit0.begin() + entry);
            restoreDevices(adapter, kept);
            // restoreDevices may have added members and moved the page, so the earlier pointer
            // can't be used.
            phy0 = pageHolder(adapter, phy0Key, int(i));
            if (kept.contains("phy0") && phy0 && imageBytes(kept["phy0"], saved))
                store(phy0, saved);
            stash.erase(key);
            changed = true;
        }
    }
    if (stash.empty())
        adapter.erase("disabledPhys");
    // All phys were changed in the local `unit0`, which is written once here through a fresh
    // lookup, since the member may have been erased just above.
    if (changed)
        store(pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0), -1), unit0);
    return changed;
}

// Rejects malformed loop-back results with the path of the faulty member, such as
// ".phyLoopback.3.rate" after `at`. An adapter without results passes.
void checkPhyLoopback(const Json& adapter, const std::string& at) {
    if (!adapter.contains("phyLoopback"))
        return;
    const Json& all = adapter["phyLoopback"];
    const std::string where = at + ".phyLoopback";
    if (!all.is_object())
        throw ScenarioError(where + ": an object of phy numbers");
    for (auto it = all.begin(); it != all.end(); ++it) {
        uint64_t phy = 0;
        // Only the general limit is tested here; a number beyond the adapter's phy count is
        // accepted and later skipped by phyControl.
        if (!parseUnsigned(Json(it.key()), phy) || phy > 255)
            throw ScenarioError(where + "." + it.key() + ": a phy number");
        if (!it->is_object())
            throw ScenarioError(where + "." + it.key() + ": an object");
        for (auto f = it->begin(); f != it->end(); ++f) {
            const bool known = f.key() == "rate" ||
                               std::any_of(std::begin(kCounters), std::end(kCounters),
                                           [&](const Counter& c) { return f.key() == c.name; });
            uint64_t v = 0;
            if (!known)
                throw ScenarioError(where + "." + it.key() + "." + f.key() + ": not a loop-back result");
            // A rate may be at most 15, a counter any 32-bit value, so the casts in applyLoopback
            // lose nothing.
            if (!parseUnsigned(*f, v) || v > (f.key() == "rate" ? kMaxRate : 0xFFFFFFFFu))
                throw ScenarioError(where + "." + it.key() + "." + f.key() + ": out of range");
        }
    }
}

// Returns 0 on success. An unknown operation is refused before any page is read, and every known
// one needs a readable SAS IO unit page 0.
uint16_t phyControl(Session& s, Json& adapter, uint8_t operation, uint8_t phy) {
    switch (operation) {
        case kOpLinkReset:
        case kOpHardReset:
        case kOpClearErrorLog:
        case kOpPhyLoopback:
        case kOpVendor85:
        case kOpVendor86:
            break;
        default:
            return kStatusInvalidField;
    }
    Json* unitHolder = pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0), -1);
    std::vector<uint8_t> unit;
    if (!currentOf(unitHolder, unit) || unit.size() <= kUnitNumPhys)
        return kStatusInvalidField;
    const uint32_t phys = std::min<uint32_t>(
        unit[kUnitNumPhys],
        static_cast<uint32_t>(unit.size() > kUnitEntries ? (unit.size() - kUnitEntries) / kUnitEntrySize : 0));
    if (operation == kOpPhyLoopback) {
        // The diagnostic runs over every phy; the request names none.
        const Json& results = member(adapter, "phyLoopback");
        // Without results in the scenario the diagnostic still succeeds and changes nothing.
        if (results.is_object()) {
            for (auto it = results.begin(); it != results.end(); ++it) {
                uint64_t n = 0;
                if (parseUnsigned(Json(it.key()), n) && n < phys)
                    applyLoopback(s, adapter, static_cast<uint32_t>(n), *it, unit);
            }
        }
        return 0;
    }
    // Checked only after the loop-back has returned, since that operation ignores `phy`.
    if (phy >= phys)
        return kStatusInvalidField;
    // The vendor operations reset the event counters of the SAS and the PCIe
    // IO unit (HvkEvents.cpp).
    if (operation == kOpVendor85 || operation == kOpVendor86)
        return resetEventCounters(s, adapter, operation);
    if (operation == kOpClearErrorLog) {
        Json* counters = pageHolder(adapter, pageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 1), phy);
        std::vector<uint8_t> p;
        // Writes only if some counter byte is non-zero, so clearing counters that are already zero
        // doesn't mark the session unsaved. A missing or short page still ends in success.
        if (currentOf(counters, p) && p.size() >= kCountersEnd &&
            std::any_of(p.begin() + kCountersAt, p.begin() + kCountersEnd, [](uint8_t b) { return b; })) {
            std::fill(p.begin() + kCountersAt, p.begin() + kCountersEnd, 0);
            keep(s, counters, p);
        }
    }
    // Link and hard resets come here with no page changed; for them only the phy number was
    // checked.
    return 0;
}

}  // namespace hvksim
