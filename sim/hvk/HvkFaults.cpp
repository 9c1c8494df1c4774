// Fault rules of the HBA platform stand-in: which platform calls they match
// and what they make of them.
#include <errno.h>

#include <cstdio>
#include <string>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

namespace {

const char* const kKinds[] = {"mgmtInit", "begin", "invoke", "destroy", "ioctl", "poll",
                              "mpi",      "fs",    "proc",   "uname"};

bool knownKind(const std::string& k) {
    for (const char* each : kKinds) {
        if (k == each)
            return true;
    }
    return false;
}

int errnoOf(const Json& v) {
    if (v.is_string()) {
        const std::string n = v.get<std::string>();
        if (n == "EAGAIN")
            return EAGAIN;
        if (n == "EIO")
            return EIO;
        if (n == "EINTR")
            return EINTR;
        if (n == "ENOENT")
            return ENOENT;
        if (n == "EINVAL")
            return EINVAL;
        if (n == "EBUSY")
            return EBUSY;
        if (n == "ENOMEM")
            return ENOMEM;
    }
    uint64_t n = 0;
    if (parseUnsigned(v, n) && n > 0 && n < 4096)
        return static_cast<int>(n);
    return 0;
}

}  // namespace

// "T/N" for a standard page, "15/0xEE/N" for an extended one: the key of
// the page in an adapter's `pages`, in fault rules and in the transcript.
std::string pageKey(unsigned type, unsigned extType, unsigned number) {
    char buf[32];
    if ((type & 0x0F) == 0x0F)
        std::snprintf(buf, sizeof buf, "15/0x%02X/%u", extType & 0xFF, number & 0xFF);
    else
        std::snprintf(buf, sizeof buf, "%u/%u", type & 0x0F, number & 0xFF);
    return buf;
}

// The canonical form of a key as a scenario writes it (numbers in any form),
// or "" when it is not a page key.
std::string canonicalPageKey(const std::string& key) {
    std::vector<uint64_t> parts;
    size_t at = 0;
    while (at <= key.size()) {
        const size_t slash = key.find('/', at);
        const std::string part = key.substr(at, slash == std::string::npos ? std::string::npos
                                                                            : slash - at);
        uint64_t n = 0;
        if (!parseUnsigned(Json(part), n))
            return "";
        parts.push_back(n);
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    if (parts.size() == 2 && parts[0] < 15 && parts[1] < 256)
        return pageKey(static_cast<unsigned>(parts[0]), 0, static_cast<unsigned>(parts[1]));
    if (parts.size() == 3 && parts[0] == 15 && parts[1] < 256 && parts[2] < 256)
        return pageKey(15, static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]));
    return "";
}

void FaultRules::validate(const Json& rules, const std::string& where) {
    const Json list = rules.is_array() ? rules : Json::array({rules});
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& r = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!r.is_object())
            throw ScenarioError(at + ": a rule is an object");
        simcommon::checkKnownKeys(
            r,
            {"kind", "adapter", "minor", "callback", "ioctl", "function", "pageKey", "action",
             "opcode", "program", "call", "times", "iocStatus", "logInfo", "errno", "noReply",
             "shortData", "hostile", "beginFails", "inCOSFails", "output", "exitStatus"},
            at);
        if (r.contains("kind") && !knownKind(text(r, "kind")))
            throw ScenarioError(at + ".kind: not a kind of call");
        for (const char* k : {"adapter", "minor", "callback", "ioctl", "function", "action",
                              "opcode", "call", "times", "iocStatus", "logInfo", "shortData",
                              "exitStatus"})
            simcommon::checkUnsigned(r, k, k == std::string("iocStatus")   ? 0xFFFF
                                           : k == std::string("ioctl")     ? 0xFFFFFFFFULL
                                           : k == std::string("logInfo")   ? 0xFFFFFFFFULL
                                           : k == std::string("callback")  ? 0xFFFFFFFFULL
                                           : k == std::string("shortData") ? 0xFFFFFFFFULL
                                                                           : 0xFFFFFF,
                                     at);
        if (r.contains("pageKey") && canonicalPageKey(text(r, "pageKey")).empty())
            throw ScenarioError(at + ".pageKey: not a page key (\"1/0\", \"15/0x12/0\")");
        if (r.contains("errno") && errnoOf(r["errno"]) == 0)
            throw ScenarioError(at + ".errno: not an error number");
        for (const char* k : {"noReply", "hostile", "beginFails", "inCOSFails"})
            simcommon::checkBool(r, k, at);
        simcommon::checkText(r, "output", 1 << 20, at);
        simcommon::checkText(r, "program", 4096, at);
        int effects = 0;
        for (const char* k : {"iocStatus", "errno", "noReply", "shortData", "hostile", "beginFails",
                              "inCOSFails", "output", "exitStatus"})
            effects += r.contains(k) && !(k == std::string("exitStatus") && r.contains("output"));
        if (effects != 1)
            throw ScenarioError(at + ": a rule does exactly one thing");
        if (r.contains("logInfo") && !r.contains("iocStatus"))
            throw ScenarioError(at + ".logInfo: goes with an iocStatus");
    }
}

void FaultRules::add(const Json& rules) {
    const Json list = rules.is_array() ? rules : Json::array({rules});
    for (const Json& r : list) {
        Rule rule;
        rule.match = Json::object();
        for (const char* k : {"kind", "program"}) {
            if (r.contains(k))
                rule.match[k] = text(r, k);
        }
        for (const char* k : {"adapter", "minor", "callback", "ioctl", "function", "action",
                              "opcode"}) {
            if (r.contains(k))
                rule.match[k] = num(r, k);
        }
        if (r.contains("pageKey"))
            rule.match["pageKey"] = canonicalPageKey(text(r, "pageKey"));
        rule.call = num(r, "call");
        rule.times = num(r, "times");
        FaultEffect& e = rule.effect;
        if (r.contains("iocStatus")) {
            e.iocStatus = static_cast<uint16_t>(num(r, "iocStatus"));
            e.logInfo = static_cast<uint32_t>(num(r, "logInfo"));
            e.name = "iocStatus " + hex16(*e.iocStatus) + " logInfo " + hex32(e.logInfo);
        } else if (r.contains("errno")) {
            e.err = errnoOf(r["errno"]);
            e.name = "errno " + std::to_string(e.err);
        } else if (flag(r, "noReply")) {
            e.noReply = true;
            e.name = "noReply";
        } else if (r.contains("shortData")) {
            e.shortData = static_cast<uint32_t>(num(r, "shortData"));
            e.name = "shortData " + std::to_string(*e.shortData);
        } else if (flag(r, "hostile")) {
            e.hostile = true;
            e.name = "hostile";
        } else if (flag(r, "beginFails")) {
            e.beginFails = true;
            e.name = "beginFails";
        } else if (flag(r, "inCOSFails")) {
            e.inCOSFails = true;
            e.name = "inCOSFails";
        } else if (r.contains("output") || r.contains("exitStatus")) {
            if (r.contains("output"))
                e.output = text(r, "output");
            if (r.contains("exitStatus"))
                e.exitStatus = static_cast<int>(num(r, "exitStatus"));
            e.name = "programOutput";
        }
        rules_.push_back(std::move(rule));
    }
}

std::optional<FaultEffect> FaultRules::match(const CallKey& key) {
    std::optional<FaultEffect> fired;
    for (Rule& r : rules_) {
        const Json& m = r.match;
        auto differs = [&](const char* k, int64_t v) {
            return m.contains(k) && static_cast<int64_t>(m[k].get<uint64_t>()) != v;
        };
        if (m.contains("kind") && m["kind"].get<std::string>() != key.kind)
            continue;
        if (m.contains("program") && m["program"].get<std::string>() != key.program)
            continue;
        if (m.contains("pageKey") && m["pageKey"].get<std::string>() != key.pageKey)
            continue;
        if (differs("adapter", key.adapter) || differs("callback", key.callback) ||
            differs("ioctl", key.ioctl) || differs("function", key.function) ||
            differs("action", key.action) || differs("opcode", key.opcode))
            continue;
        if (m.contains("minor")) {
            Session& s = session();
            const Json* a = adapterAt(s, key.adapter);
            if (!a || num(*a, "minor") != m["minor"].get<uint64_t>())
                continue;
        }
        const uint64_t n = ++r.seen;
        bool fires;
        if (r.times != 0) {
            const uint64_t first = r.call != 0 ? r.call : 1;
            fires = n >= first && n < first + r.times;
        } else {
            fires = r.call == 0 || n == r.call;
        }
        if (fires && !fired)
            fired = r.effect;
    }
    return fired;
}

}  // namespace hvksim
