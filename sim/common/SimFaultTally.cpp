/*
 * Decides on which calls a fault rule acts, works out the count a faulted list reports, and adds
 * up what the rules did in a JSON file. A rule's count setting passes through parseListCount into
 * a ListCount, whose of() later applies it to a concrete list. RuleTally's counters pass through
 * tallyEntry into entries that addToTallyFile merges by rule.
 */
#include "sim/common/SimFaultTally.h"

#include <vector>

#include "sim/common/SimStore.h"

namespace simcommon {

bool RuleTally::matches() {
    const U64 n = ++matched_;
    if (times_ != 0) {
        const U64 first = call_ != 0 ? call_ : 1;
        // Subtracting, rather than comparing with first + times_, cannot overflow, and n >= first
        // keeps the difference from wrapping. With call 3 and times 2, calls 3 and 4 match; at
        // call 5 the difference is 2.
        return n >= first && n - first < times_;
    }
    return call_ == 0 || n == call_;
}

U64 ListCount::of(U64 written, U64 most, U64 field) const {
    U64 n = value;
    switch (form) {
        case kNumber:
            break;
        case kMore:
            n = written + value;
            break;
        case kFewer:
            // Unsigned subtraction would wrap: "-5" on 2 written entries gives 0.
            n = written > value ? written - value : 0;
            break;
        case kMost:
            n = most;
            break;
    }
    return n < field ? n : field;
}

std::string ListCount::describe() const {
    switch (form) {
        case kMore:
            return "+" + std::to_string(value);
        case kFewer:
            return "-" + std::to_string(value);
        case kMost:
            return "max";
        case kNumber:
            break;
    }
    return std::to_string(value);
}

bool parseListCount(const Json& v, U64 field, ListCount* out) {
    ListCount c;
    if (v.is_string() && v.get<std::string>() == "max") {
        c.form = ListCount::kMost;
    } else if (v.is_string() && !v.get<std::string>().empty() &&
               (v.get<std::string>()[0] == '+' || v.get<std::string>()[0] == '-')) {
        const std::string t = v.get<std::string>();
        c.form = t[0] == '+' ? ListCount::kMore : ListCount::kFewer;
        // A sign and at most six digits, so stoull below always has digits and cannot overflow.
        if (t.size() < 2 || t.find_first_not_of("0123456789", 1) != std::string::npos ||
            t.size() > 7)
            return false;
        c.value = std::stoull(t.substr(1));
        if (c.value == 0)
            return false;
    } else if (!parseUnsigned(v, c.value) || c.value > field) {
        return false;
    }
    *out = c;
    return true;
}

Json tallyEntry(const Json& rule, const RuleTally& tally) {
    Json e = Json::object();
    e["rule"] = rule;
    e["matched"] = tally.matched();
    e["fired"] = tally.fired();
    return e;
}

namespace {

bool isEntry(const Json& e) {
    // The contains checks come first because indexing a const object needs the key to exist.
    return e.is_object() && e.contains("rule") && e.contains("matched") &&
           e["matched"].is_number_unsigned() && e.contains("fired") &&
           e["fired"].is_number_unsigned();
}

}  // namespace

void addToTallyFile(const std::string& path, const Json& entries) {
    Json kept;
    bool readable = false;
    try {
        readable = readJsonFile(path, kept);
    } catch (const ScenarioError&) {
        readable = false;  // half a file from elsewhere: ours replaces it
    }
    if (!readable || !kept.is_array())
        kept = Json::array();
    // One malformed entry discards the whole list, so the merge below can read its fields
    // unchecked.
    for (const Json& e : kept) {
        if (!isEntry(e)) {
            kept = Json::array();
            break;
        }
    }
    std::vector<bool> taken(kept.size(), false);
    for (const Json& e : entries) {
        size_t i = 0;
        while (i < kept.size() && (taken[i] || kept[i]["rule"] != e["rule"]))
            ++i;
        if (i == kept.size()) {
            kept.push_back(e);
            // Keeps taken parallel to kept; true makes a later duplicate in this batch get its own
            // entry.
            taken.push_back(true);
            continue;
        }
        taken[i] = true;
        Json& k = kept[i];
        k["matched"] = k["matched"].get<U64>() + e["matched"].get<U64>();
        k["fired"] = k["fired"].get<U64>() + e["fired"].get<U64>();
    }
    // Counts of a test run need not outlive a crash of the machine: the
    // rename alone keeps a reader from half a file, without a flush per run.
    writeJsonFileAtomically(path, kept, false);
}

}  // namespace simcommon
