// Faults the simulated library is told to show: a given request (by command
// type and command, or by DCMD opcode and the start of its mailbox, optionally
// on one controller and only on some of its calls) answers a status, busy,
// short data, or a controller-list count other than its entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/common/SimFaultTally.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// What a rule can match of one request.
struct RequestKey {
    U8 cmdType = 0;
    U8 cmd = 0;
    U32 ctrlId = 0;
    bool isDcmd = false;
    U32 opcode = 0;
    std::string mbox;  // a DCMD's mailbox in hex, as the transcript writes it
};

struct FaultAction {
    enum Kind { kStatus, kBusy, kShortData, kListCount };
    Kind kind = kStatus;
    std::optional<U32> status;  // kStatus, and kShortData when given
    U32 bytes = 0;              // kShortData: at most this many data bytes are delivered
    simcommon::ListCount listCount;  // kListCount: the count the list reports
    // How the transcript names it.
    std::string describe() const;
};

// Throws ScenarioError for a malformed list (an absent list is empty).
void validateFaults(const Json& list, const std::string& where);

class Faults {
  public:
    // Adds the rules of a checked list; calls are counted from zero.
    void add(const Json& list);
    void clear() { rules_.clear(); }
    bool empty() const { return rules_.empty(); }

    // Counts the request for every rule it matches and returns the action of
    // the first rule that fires on this call.
    std::optional<FaultAction> match(const RequestKey& key);
    // What each rule matched and did, in the order the rules were added.
    Json tally() const;

  private:
    struct Rule {
        std::optional<U8> cmdType;
        std::optional<U8> cmd;
        std::optional<U32> opcode;
        std::string mbox;  // a prefix of the request's mailbox in hex, lower case
        std::optional<U32> ctrlId;
        FaultAction action;
        Json given;  // the rule as its list wrote it
        simcommon::RuleTally tally;
    };
    std::vector<Rule> rules_;
};

}  // namespace corbelixsim
