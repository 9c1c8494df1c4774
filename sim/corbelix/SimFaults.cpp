#include "sim/corbelix/SimFaults.h"

#include <cctype>

#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

bool isListCommand(const Json& rule) {
    return num(rule, "cmdType", 99) == 0 &&
           (num(rule, "cmd", 99) == 0 || num(rule, "cmd", 99) == 3);
}

}  // namespace

std::string FaultAction::describe() const {
    switch (kind) {
        case kBusy:
            return "busy";
        case kShortData:
            return "shortData:" + std::to_string(bytes);
        case kListCount:
            return "listCount:" + listCount.describe();
        case kStatus:
            break;
    }
    return "status";
}

void validateFaults(const Json& list, const std::string& where) {
    if (list.is_null())
        return;
    if (!list.is_array())
        throw ScenarioError(where + ": not an array of fault rules");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& r = list[i];
        if (!r.is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(r,
                       {"cmdType", "cmd", "opcode", "mbox", "ctrlId", "call", "times", "status",
                        "busy", "shortData", "listCount"},
                       at);
        checkUnsigned(r, "cmdType", 0xFF, at);
        checkUnsigned(r, "cmd", 0xFF, at);
        checkUnsigned(r, "opcode", 0xFFFFFFFF, at);
        checkUnsigned(r, "ctrlId", 0xFFFFFFFF, at);
        checkUnsigned(r, "call", ~0ULL, at);
        checkUnsigned(r, "times", ~0ULL, at);
        checkUnsigned(r, "status", 0xFFFFFFFF, at);
        checkBool(r, "busy", at);
        checkUnsigned(r, "shortData", 0xFFFFFFFF, at);
        simcommon::ListCount count;
        if (!member(r, "listCount").is_null() &&
            !simcommon::parseListCount(r["listCount"], 0xFFFF, &count))
            throw ScenarioError(at + ".listCount: a count up to 65535, \"+k\", \"-k\" or \"max\"");

        const bool byOpcode = !member(r, "opcode").is_null();
        const bool byType = !member(r, "cmdType").is_null();
        if (byOpcode == byType)
            throw ScenarioError(at + ": name either an opcode or a cmdType");
        if (!member(r, "cmd").is_null() && !byType)
            throw ScenarioError(at + ".cmd: needs a cmdType");
        if (const Json& m = member(r, "mbox"); !m.is_null()) {
            if (!byOpcode)
                throw ScenarioError(at + ".mbox: needs an opcode");
            const bool hexDigits =
                m.is_string() && m.get<std::string>().find_first_not_of("0123456789abcdefABCDEF") ==
                                     std::string::npos;
            if (!hexDigits || m.get<std::string>().empty() || m.get<std::string>().size() > 24)
                throw ScenarioError(at + ".mbox: the start of a mailbox, 1 to 24 hex digits");
        }
        if (!member(r, "times").is_null() && num(r, "times") == 0)
            throw ScenarioError(at + ".times: at least one call");

        const bool busy = flag(r, "busy");
        if (!member(r, "busy").is_null() && !busy)
            throw ScenarioError(at + ".busy: only true is meaningful");
        const bool shortData = !member(r, "shortData").is_null();
        const bool listCount = !member(r, "listCount").is_null();
        const bool status = !member(r, "status").is_null();
        const int actions = int(busy) + int(shortData) + int(listCount);
        if (actions > 1 || (actions == 0 && !status) || (status && (busy || listCount)))
            throw ScenarioError(at +
                                ": give one of status, busy, shortData (with an optional "
                                "status) or listCount");
        if (listCount && !isListCommand(r))
            throw ScenarioError(at +
                                ".listCount: only QJ_INIT_LIB and QJ_GET_CTRL_LIST "
                                "(cmdType 0, cmd 0 or 3) return a list");
    }
}

void Faults::add(const Json& list) {
    if (!list.is_array())
        return;
    for (const Json& r : list) {
        Rule rule;
        if (!member(r, "cmdType").is_null())
            rule.cmdType = static_cast<U8>(num(r, "cmdType"));
        if (!member(r, "cmd").is_null())
            rule.cmd = static_cast<U8>(num(r, "cmd"));
        if (!member(r, "opcode").is_null())
            rule.opcode = static_cast<U32>(num(r, "opcode"));
        if (const Json& m = member(r, "mbox"); m.is_string()) {
            rule.mbox = m.get<std::string>();
            for (char& ch : rule.mbox)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (!member(r, "ctrlId").is_null())
            rule.ctrlId = static_cast<U32>(num(r, "ctrlId"));
        rule.given = r;
        rule.tally = simcommon::RuleTally(num(r, "call"), num(r, "times"));
        if (flag(r, "busy")) {
            rule.action.kind = FaultAction::kBusy;
            rule.action.status = status::kLibBusy;
        } else if (!member(r, "listCount").is_null()) {
            rule.action.kind = FaultAction::kListCount;
            simcommon::parseListCount(r["listCount"], 0xFFFF, &rule.action.listCount);
        } else if (!member(r, "shortData").is_null()) {
            rule.action.kind = FaultAction::kShortData;
            rule.action.bytes = static_cast<U32>(num(r, "shortData"));
        } else {
            rule.action.kind = FaultAction::kStatus;
        }
        if (!member(r, "status").is_null())
            rule.action.status = static_cast<U32>(num(r, "status"));
        rules_.push_back(rule);
    }
}

std::optional<FaultAction> Faults::match(const RequestKey& key) {
    std::optional<FaultAction> fired;
    for (Rule& rule : rules_) {
        if (rule.opcode && (!key.isDcmd || *rule.opcode != key.opcode))
            continue;
        if (!rule.mbox.empty() && key.mbox.compare(0, rule.mbox.size(), rule.mbox) != 0)
            continue;
        if (rule.cmdType && *rule.cmdType != key.cmdType)
            continue;
        if (rule.cmd && *rule.cmd != key.cmd)
            continue;
        if (rule.ctrlId && *rule.ctrlId != key.ctrlId)
            continue;
        if (rule.tally.matches() && !fired) {
            fired = rule.action;
            rule.tally.acted();
        }
    }
    return fired;
}

Json Faults::tally() const {
    Json list = Json::array();
    for (const Rule& rule : rules_)
        list.push_back(simcommon::tallyEntry(rule.given, rule.tally));
    return list;
}

}  // namespace corbelixsim
