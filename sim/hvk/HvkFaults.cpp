// Fault rules of the HBA platform stand-in: which platform calls they match
// and what they make of them.
#include <errno.h>

#include <cstdio>
#include <string>

#include "libmods/DataPro/KxMpiPages.h"
#include "sim/hvk/HvkSim.h"

namespace hvksim {

namespace {
// A rule that logs entries logs at most this many on one call.
constexpr uint64_t kMaxLogEntriesAtOnce = 256;

// The kinds a rule's `kind` may name. validate refuses any other, while match only compares
// strings, so a call made under a new kind needs its name here before a rule can single it out.
const char* const kKinds[] = {"mgmtInit", "begin", "invoke", "destroy", "ioctl", "poll",
                              "mpi",      "fs",    "proc",   "uname", "storage"};

// Every error a driver answers a call with, and those of the system calls
// the stand-in makes on the platform's behalf.
struct NamedErrno {
    const char* name;
    int err;
};
// Searched in both directions: errnoOf turns a scenario's name into its number, errnoName turns a
// number back into the first name that has it. An error left out of the table can still be given
// as a number.
const NamedErrno kErrnos[] = {
    {"EIO", EIO},       {"ENODEV", ENODEV},         {"ENXIO", ENXIO},
    {"EBUSY", EBUSY},   {"EAGAIN", EAGAIN},         {"EINTR", EINTR},
    {"ENOMEM", ENOMEM}, {"EFAULT", EFAULT},         {"EACCES", EACCES},
    {"EPERM", EPERM},   {"ENOTTY", ENOTTY},         {"ETIMEDOUT", ETIMEDOUT},
    {"ENOENT", ENOENT}, {"EINVAL", EINVAL},         {"EBADF", EBADF},
    {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EALREADY", EALREADY},
    {"ECHILD", ECHILD}, {"ELOOP", ELOOP},           {"ENOTDIR", ENOTDIR},
};

bool knownFsOperation(const std::string& op) {
    for (const char* each : {"stat", "lstat", "open", "readlink", "scandir"}) {
        if (op == each)
            return true;
    }
    return false;
}

// Compares whole strings, case included: "fs" is a kind, "FS" is not.
bool knownKind(const std::string& k) {
    for (const char* each : kKinds) {
        if (k == each)
            return true;
    }
    return false;
}

// "02/04/01": sense key, ASC and ASCQ in hex; empty when it is not that.
std::vector<uint8_t> senseTriple(const Json& v) {
    // The empty vector stands for "not a triple", here and below; validate turns it into an error.
    if (!v.is_string())
        return {};
    unsigned k = 0, a = 0, q = 0;
    char end = 0;
    const std::string t = v.get<std::string>();
    // The fourth conversion is there to fail. "02/04/01" converts three values and passes;
    // "02/04/01x" also fills `end`, giving four, and is refused. A sense key has four bits, so
    // "1F/00/00" is refused too.
    if (std::sscanf(t.c_str(), "%2x/%2x/%2x%c", &k, &a, &q, &end) != 3 || k > 0x0F)
        return {};
    return {static_cast<uint8_t>(k), static_cast<uint8_t>(a), static_cast<uint8_t>(q)};
}

// A list-count rule names a list that counts its entries: a page that
// does, the driver's event query (the size of its ring, against the records
// an event page read gives), or a storage list; its number fits the count.
void checkListCount(const Json& r, const std::string& at) {
    // The largest number the count's field can hold, and at the same time the verdict: it stays 0
    // when the rule names nothing that counts its entries.
    uint64_t field = 0;
    if (r.contains("pageKey")) {
        // A page key decides before kind and callback are looked at. validate has already refused
        // a malformed key, so the canonical form handed on here is a real one.
        const EntryCountField f =
            entryCountField(PageId::fromKey(canonicalPageKey(text(r, "pageKey"))));
        // The width is in bytes: one allows a count up to 255, two up to 65535 (the log page).
        // Width 0 means that the page has no entry count, and the rule is refused below.
        field = f.width == 1 ? 0xFF : f.width == 2 ? 0xFFFF : 0;
    } else if ((text(r, "kind") == "invoke" && r.contains("callback") &&
                num(r, "callback") == KX_DRV_CB_EVENT_QUERY) ||
               (text(r, "kind") == "ioctl" && r.contains("ioctl") &&
                num(r, "ioctl") == KX_DRV_IOCTL_EVENT_QUERY)) {
        field = 0xFFFF;
    } else if (text(r, "kind") == "storage" && (text(r, "program") == "activeDeviceUIDs" ||
                                                text(r, "program") == "channelsTargetsLuns")) {
        field = 0xFFFFFFFF;
    }
    if (field == 0)
        throw ScenarioError(at +
                            ".listCount: only on a page that counts its entries, the driver's "
                            "event query (callback 19 or ioctl 0xC0204C15) or the storage lists "
                            "activeDeviceUIDs and channelsTargetsLuns");
    // Parsed only to judge it against the field; the result is dropped, and add parses the text
    // again for the effect.
    ListCount c;
    if (!simcommon::parseListCount(r["listCount"], field, &c))
        throw ScenarioError(at + ".listCount: a count up to " + std::to_string(field) +
                            ", \"+k\", \"-k\" or \"max\"");
}

}  // namespace

// A number without a name in the table comes back in decimal, so the result is never empty.
std::string errnoName(int err) {
    for (const NamedErrno& e : kErrnos) {
        if (e.err == err)
            return e.name;
    }
    return std::to_string(err);
}

// Gives the error number for a name or a number, and 0 for what is neither. 0 can serve as the
// refusal because it is no error; validate relies on that.
int errnoOf(const Json& v) {
    if (v.is_string()) {
        for (const NamedErrno& e : kErrnos) {
            if (v.get<std::string>() == e.name)
                return e.err;
        }
    }
    uint64_t n = 0;
    // Reached by numbers and also by strings that are not in the table. Only 1 to 4095 is taken: 0
    // and 4096 both end as 0.
    if (parseUnsigned(v, n) && n > 0 && n < 4096)
        return static_cast<int>(n);
    return 0;
}

// "T/N" for a standard page, "15/0xEE/N" for an extended one: the key of
// the page in an adapter's `pages`, in fault rules and in the transcript.
std::string pageKey(unsigned type, unsigned extType, unsigned number) {
    char buf[32];
    // The low four bits of the type decide the form, so attribute bits above them do no harm. Type
    // 15 with extended type 0x14 and number 0 gives "15/0x14/0"; type 0x21 with number 0 gives
    // "1/0".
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
    // `<=` lets the loop run once more after a trailing slash: for "1/" the second part is the
    // empty text, which goes to parseUnsigned like any other part instead of being dropped unseen.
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
    // The ranges are checked before pageKey is called because pageKey masks its arguments: "1/256"
    // would otherwise quietly become "1/0". Type 15 is refused with two parts, since an extended
    // page also needs its extended type.
    if (parts.size() == 2 && parts[0] < 15 && parts[1] < 256)
        return pageKey(static_cast<unsigned>(parts[0]), 0, static_cast<unsigned>(parts[1]));
    if (parts.size() == 3 && parts[0] == 15 && parts[1] < 256 && parts[2] < 256)
        return pageKey(15, static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]));
    return "";
}

// Judges rules without storing them and throws ScenarioError at the first one that fails. add
// converts values without checking them again, so rules have to pass here first.
void FaultRules::validate(const Json& rules, const std::string& where) {
    // A single rule may stand without a list; it is wrapped, so its messages carry index 0.
    const Json list = rules.is_array() ? rules : Json::array({rules});
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& r = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!r.is_object())
            throw ScenarioError(at + ": a rule is an object");
        // A new rule key has to be entered here as well as in the checks below, and in add if it
        // is to have an effect.
        simcommon::checkKnownKeys(
            r, {"kind",    "adapter",    "minor",      "callback",    "ioctl",      "function",
                "pageKey", "action",     "opcode",     "devHandle",   "program",    "call",
                "times",   "iocStatus",  "logInfo",    "errno",       "noReply",    "shortData",
                "hostile", "beginFails", "inCOSFails", "output",      "exitStatus", "transferCount",
                "sense",   "senseCode",  "scsiStatus", "noAutosense", "sasStatus",  "listCount",
                "operation", "logEntries", "otherReply", "lostReply"},
            at);
        if (r.contains("kind") && !knownKind(text(r, "kind")))
            throw ScenarioError(at + ".kind: not a kind of call");
        if (r.contains("operation") &&
            (text(r, "kind") != "fs" || !r["operation"].is_string() ||
             !knownFsOperation(r["operation"].get<std::string>())))
            throw ScenarioError(at + ".operation: with kind fs, one of stat, lstat, open, readlink, scandir");
        // The limits fit the casts in add: iocStatus goes into 16 bits, logInfo, shortData and
        // transferCount into 32, and exitStatus, held to 24 bits, into an int. A larger value
        // would lose its upper bits there.
        for (const char* k : {"adapter", "minor", "callback", "ioctl", "function", "action",
                              "opcode", "call", "times", "iocStatus", "logInfo", "shortData",
                              "exitStatus", "devHandle", "transferCount"})
            simcommon::checkUnsigned(r, k, k == std::string("iocStatus")   ? 0xFFFF
                                           : k == std::string("devHandle") ? 0xFFFF
                                           : k == std::string("ioctl")     ? 0xFFFFFFFFULL
                                           : k == std::string("logInfo")   ? 0xFFFFFFFFULL
                                           : k == std::string("callback")  ? 0xFFFFFFFFULL
                                           : k == std::string("shortData") ? 0xFFFFFFFFULL
                                           : k == std::string("transferCount") ? 0xFFFFFFFFULL
                                                                           : 0xFFFFFF,
                                     at);
        for (const char* k : {"senseCode", "scsiStatus", "sasStatus"})
            simcommon::checkUnsigned(r, k, 0xFF, at);
        simcommon::checkUnsigned(r, "logEntries", kMaxLogEntriesAtOnce, at);
        // answerMpi takes a count of 0 as no logEntries fault at all, so a rule with 0 would fire
        // and do nothing.
        if (r.contains("logEntries") && (num(r, "logEntries") == 0 || text(r, "kind") != "mpi"))
            throw ScenarioError(at + ".logEntries: 1-" + std::to_string(kMaxLogEntriesAtOnce) +
                                " entries, on an mpi rule");
        // The same parser fills the effect in add, so a sense that passes has exactly three bytes;
        // answerScsiIo indexes all three without looking at the size.
        if (r.contains("sense") && senseTriple(r["sense"]).empty())
            throw ScenarioError(at + ".sense: \"KK/AA/QQ\" (sense key, ASC, ASCQ in hex)");
        // CHECK CONDITION comes from `sense` or `noAutosense` instead, which also settle what
        // happens to the sense data.
        if (r.contains("scsiStatus") && (num(r, "scsiStatus") == 0 || num(r, "scsiStatus") == 2))
            throw ScenarioError(at + ".scsiStatus: a status other than GOOD and CHECK CONDITION");
        // Has to come before checkListCount, which builds a PageId from this key.
        if (r.contains("pageKey") && canonicalPageKey(text(r, "pageKey")).empty())
            throw ScenarioError(at + ".pageKey: not a page key (\"1/0\", \"15/0x12/0\")");
        if (r.contains("errno") && errnoOf(r["errno"]) == 0)
            throw ScenarioError(at + ".errno: not an error number");
        for (const char* k : {"noReply", "otherReply", "hostile", "beginFails", "inCOSFails",
                              "noAutosense", "lostReply"})
            simcommon::checkBool(r, k, at);
        simcommon::checkText(r, "output", 1 << 20, at);
        simcommon::checkText(r, "program", 4096, at);
        int effects = 0;
        if (r.contains("times") && num(r, "times") == 0)
            throw ScenarioError(at + ".times: at least one call");
        if (r.contains("listCount"))
            checkListCount(r, at);
        // Counts effects by the presence of their keys. `output` with `exitStatus` counts as one,
        // because together they describe one program result; `exitStatus` alone counts as one too.
        // `iocStatus` with `errno` makes two and is refused, as is a rule with none. logInfo,
        // transferCount and senseCode only refine an effect and are left out.
        for (const char* k : {"iocStatus", "errno", "noReply", "otherReply", "shortData", "hostile",
                              "beginFails", "inCOSFails", "output", "exitStatus", "sense",
                              "scsiStatus", "noAutosense", "sasStatus", "listCount", "logEntries",
                              "lostReply"})
            effects += r.contains(k) && !(k == std::string("exitStatus") && r.contains("output"));
        if (effects != 1)
            throw ScenarioError(at + ": a rule does exactly one thing");
        if (r.contains("otherReply") && text(r, "kind") != "mpi")
            throw ScenarioError(at + ".otherReply: with kind mpi");
        // add reads logInfo only beside an iocStatus; alone it would be dropped without a word.
        // The same holds for transferCount, and for senseCode beside sense.
        if (r.contains("logInfo") && !r.contains("iocStatus"))
            throw ScenarioError(at + ".logInfo: goes with an iocStatus");
        if (r.contains("transferCount") && !r.contains("iocStatus"))
            throw ScenarioError(at + ".transferCount: goes with an iocStatus");
        if (r.contains("senseCode") && !r.contains("sense"))
            throw ScenarioError(at + ".senseCode: goes with a sense");
    }
}

// Splits each rule into its conditions, its tally and one ready effect. Rules are appended and
// match takes the first that fits, so rules added earlier win over later ones.
void FaultRules::add(const Json& rules) {
    const Json list = rules.is_array() ? rules : Json::array({rules});
    for (const Json& r : list) {
        Rule rule;
        // Only conditions the rule names are stored. One that is missing here restricts nothing,
        // so a rule with just an effect fits every call.
        rule.match = Json::object();
        for (const char* k : {"kind", "program", "operation"}) {
            if (r.contains(k))
                rule.match[k] = text(r, k);
        }
        for (const char* k : {"adapter", "minor", "callback", "ioctl", "function", "action",
                              "opcode", "devHandle"}) {
            if (r.contains(k))
                rule.match[k] = num(r, k);
        }
        // Stored in canonical form because match compares text: "15/18/0" and "15/0x12/0" must
        // both find the same page.
        if (r.contains("pageKey"))
            rule.match["pageKey"] = canonicalPageKey(text(r, "pageKey"));
        rule.given = r;
        // `call` and `times` are no conditions of a single call; they go to the tally, which match
        // asks once the conditions fit.
        rule.tally = simcommon::RuleTally(num(r, "call"), num(r, "times"));
        FaultEffect& e = rule.effect;
        // validate admits one effect per rule, so the order of these branches decides nothing. The
        // name is what the transcript shows as the call's fault.
        if (r.contains("iocStatus")) {
            e.iocStatus = static_cast<uint16_t>(num(r, "iocStatus"));
            e.logInfo = static_cast<uint32_t>(num(r, "logInfo"));
            e.name = "iocStatus " + hex16(*e.iocStatus) + " logInfo " + hex32(e.logInfo);
            // Changes when a SCSI IO fails. Without it answerScsiIo refuses before the device is
            // asked; with it the command runs, at most this many bytes are delivered, and then the
            // IOCStatus is reported.
            if (r.contains("transferCount")) {
                e.transferCount = static_cast<uint32_t>(num(r, "transferCount"));
                e.name += " transferCount " + std::to_string(*e.transferCount);
            }
        } else if (r.contains("errno")) {
            e.err = errnoOf(r["errno"]);
            e.name = "errno " + std::to_string(e.err);
        } else if (flag(r, "noReply")) {
            // answerMpi returns before the request is carried out, so the adapter's state stays as
            // it was; compare lostReply.
            e.noReply = true;
            e.name = "noReply";
        } else if (flag(r, "otherReply")) {
            e.otherReply = true;
            e.name = "otherReply";
        } else if (flag(r, "lostReply")) {
            // Here answerMpi does carry the request out, with its changes and data, and only
            // leaves the reply buffer untouched.
            e.lostReply = true;
            e.name = "lostReply";
        } else if (r.contains("shortData")) {
            // A limit on the bytes delivered, not an exact length: with 100, a page of 40 bytes
            // still arrives whole. A limit of 0 is a valid effect and delivers nothing.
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
        } else if (r.contains("sense")) {
            e.sense = senseTriple(r["sense"]);
            // Replaces the first byte of the sense data that answerScsiIo builds from the triple.
            if (r.contains("senseCode"))
                e.senseCode = static_cast<uint8_t>(num(r, "senseCode"));
            e.name = "sense " + text(r, "sense");
        } else if (r.contains("scsiStatus")) {
            e.scsiStatus = static_cast<uint8_t>(num(r, "scsiStatus"));
            e.name = "scsiStatus " + std::to_string(*e.scsiStatus);
        } else if (flag(r, "noAutosense")) {
            e.noAutosense = true;
            e.name = "noAutosense";
        } else if (r.contains("sasStatus")) {
            e.sasStatus = static_cast<uint8_t>(num(r, "sasStatus"));
            e.name = "sasStatus " + std::to_string(*e.sasStatus);
        } else if (r.contains("listCount")) {
            ListCount c;
            // The widest limit is used since the field is not worked out again here; validate has
            // held the count to it, and applyListCount passes the page's own limit when it works
            // out the number.
            simcommon::parseListCount(r["listCount"], 0xFFFFFFFF, &c);
            e.listCount = c;
            e.name = "listCount " + c.describe();
        } else if (r.contains("logEntries")) {
            e.logEntries = static_cast<uint32_t>(num(r, "logEntries"));
            e.name = "logEntries " + std::to_string(e.logEntries);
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

// Returns the effect of the first rule that fits the call and is due, or nothing. It also moves
// the tallies on, so it should be asked once for each platform call.
std::optional<FaultEffect> FaultRules::match(const CallKey& key) {
    std::optional<FaultEffect> fired;
    for (Rule& r : rules_) {
        const Json& m = r.match;
        // A condition the rule does not name never differs.
        auto differs = [&](const char* k, int64_t v) {
            return m.contains(k) && static_cast<int64_t>(m[k].get<uint64_t>()) != v;
        };
        if (m.contains("kind") && m["kind"].get<std::string>() != key.kind)
            continue;
        if (m.contains("program") && m["program"].get<std::string>() != key.program)
            continue;
        if (m.contains("operation") && m["operation"].get<std::string>() != key.operation)
            continue;
        if (m.contains("pageKey") && m["pageKey"].get<std::string>() != key.pageKey)
            continue;
        if (differs("adapter", key.adapter) || differs("callback", key.callback) ||
            differs("ioctl", key.ioctl) || differs("function", key.function) ||
            differs("action", key.action) || differs("opcode", key.opcode) ||
            differs("devHandle", key.devHandle))
            continue;
        // The call's key has no minor, so it is looked up on the adapter as it is now. A call
        // whose adapter is not found does not fit a rule that names a minor.
        if (m.contains("minor")) {
            Session& s = session();
            const Json* a = adapterAt(s, key.adapter);
            if (!a || num(*a, "minor") != m["minor"].get<uint64_t>())
                continue;
        }
        // The order of the two tests matters. matches() is asked of every rule whose conditions
        // fit, even after an earlier one has fired; with `!fired` first, later rules' tallies
        // would not be asked about this call. Only the rule that fires is marked as having acted.
        if (r.tally.matches() && !fired) {
            fired = r.effect;
            r.tally.acted();
        }
    }
    return fired;
}

// Lists the rules in the order they were added, each as the scenario wrote it rather than in the
// converted form.
Json FaultRules::tally() const {
    Json list = Json::array();
    for (const Rule& r : rules_)
        list.push_back(simcommon::tallyEntry(r.given, r.tally));
    return list;
}

}  // namespace hvksim
