// How the stand-ins count a fault rule's calls and tell when it acts, and the
// file in which each session adds up what its rules did, so that a run can
// tell a fault that never happened from one the tool withstood.
#pragma once

#include <string>

#include "sim/common/SimJson.h"

namespace simcommon {

// The calls of one rule: counted among the calls the rule matches alone (a
// rule that names an adapter or controller counts that one's calls only).
class RuleTally {
  public:
    // `call` (from 1, 0 for the first) and `times` (0 for none) as the rule
    // gives them: `times` calls from the `call`-th; `call` alone, only that
    // call; neither, every call.
    RuleTally() = default;
    RuleTally(U64 call, U64 times) : call_(call), times_(times) {}

    // Counts one call the rule matches; true when the rule is due to act on it.
    bool matches();
    // The rule acted on the call counted last (no earlier rule took it).
    void acted() { ++fired_; }

    U64 matched() const { return matched_; }
    U64 fired() const { return fired_; }

  private:
    U64 call_ = 0;
    U64 times_ = 0;
    U64 matched_ = 0;
    U64 fired_ = 0;
};

// The count a fault makes a list's answer say, its entries written as they
// are: a number; the entries written and k more ("+k") or fewer ("-k"); or
// "max", the most the list holds.
struct ListCount {
    enum Form { kNumber, kMore, kFewer, kMost };
    Form form = kNumber;
    U64 value = 0;
    // The count for a list of `written` entries that holds at most `most`
    // (never below 0; "+k" and a number may pass `most`, up to `field`, the
    // largest the count field takes).
    U64 of(U64 written, U64 most, U64 field) const;
    std::string describe() const;
};
// False when the value is none of those forms (a number above `field` included).
bool parseListCount(const Json& value, U64 field, ListCount* out);

// One entry of the counts file: {"rule": <the rule as given>, "matched": n, "fired": n}.
Json tallyEntry(const Json& rule, const RuleTally& tally);

// Adds a session's entries to the counts file at `path`: each to the entry
// of the same rule already there (the first not yet taken, so that a rule
// given twice keeps two entries), the others after them. The file is
// replaced atomically; a file that is not such a list is replaced whole.
// Call with the stand-in's folder lock held. Throws StoreError.
void addToTallyFile(const std::string& path, const Json& entries);

}  // namespace simcommon
