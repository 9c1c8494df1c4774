#include "tests/sweep/SweepJudge.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "tests/e2e/harness.h"

using nlohmann::json;

namespace sweep {
namespace {

const char kBusyText[] = "At least one controller is busy, try after sometime";

// More askings than any command makes of one request.
constexpr int kEveryAsking = 1000000;

// The members of the stand-ins' state files that differ between two runs
// that make the same change: the clock's readings (event and log times,
// when an operation started, how far it got and the last tenth of it told,
// the monitor's times) and the salt drawn afresh for each digest of a secret.
const std::set<std::string> kVolatile = {
    "time",      "timeStamp",    "timestamp",        "startedAt", "workDone", "runningSince",
    "stoppedAt", "clearedAt",    "monitoredSeconds", "repairStartedAt",       "salt",
    "digest",    "reportedTenths"};
// The adapter's log page, which the stand-in renders from the log's entries
// (compared without their times) and so holds the times again.
const char kLogPage[] = "15/0x14/0";

bool withJ(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "J" || a == "j"; });
}

// The "Status" of every "Command Status" block of a document, and whether a
// block reports a busy controller.
void statusesOf(const json& doc, std::vector<std::string>& statuses, bool& busy) {
    if (doc.is_array()) {
        for (const json& item : doc)
            statusesOf(item, statuses, busy);
        return;
    }
    if (!doc.is_object())
        return;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "Command Status" && it.value().is_object()) {
            const json& block = it.value();
            statuses.push_back(block.value("Status", std::string("?")));
            if (block.value("Description", std::string()) == kBusyText)
                busy = true;
        }
        statusesOf(it.value(), statuses, busy);
    }
}

void statusesOfText(const std::string& text, std::vector<std::string>& statuses, bool& busy) {
    static const std::regex status("^Status = (Success|Failure)\\s*$");
    static const std::regex description(std::string("^Description = ") + kBusyText);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m, status))
            statuses.push_back(m[1]);
        if (std::regex_search(line, description))
            busy = true;
        start = end + 1;
    }
}

// The stand-in's page key of a CONFIG request: "T/N", or "15/0xEE/N" for an
// extended page.
std::string pageKeyOf(const json& line) {
    const unsigned type = line.value("pageType", 0u) & 0x0F;
    const unsigned number = line.value("pageNumber", 0u) & 0xFF;
    char key[32];
    if (type == 15)
        std::snprintf(key, sizeof key, "15/0x%02X/%u", line.value("extPageType", 0u) & 0xFF,
                      number);
    else
        std::snprintf(key, sizeof key, "%u/%u", type, number);
    return key;
}

unsigned numberOf(const json& v) {
    if (v.is_number_unsigned() || v.is_number_integer())
        return v.get<unsigned>();
    if (v.is_string())
        return static_cast<unsigned>(std::stoul(v.get<std::string>(), nullptr, 0));
    return 0;
}

// The control node's requests that hand a record back: the adapter
// information, the PCI configuration space, the event query and page.
const char* const kNodeReads[] = {"0xC05C4C11", "0xC1184C11", "0xC0204C15", "0xC0D44C17"};

// Every member named so, at any depth, is dropped.
void dropMembers(json& doc, const std::set<std::string>& names) {
    if (doc.is_array()) {
        for (json& item : doc)
            dropMembers(item, names);
        return;
    }
    if (!doc.is_object())
        return;
    for (auto it = doc.begin(); it != doc.end();) {
        if (names.count(it.key())) {
            it = doc.erase(it);
            continue;
        }
        dropMembers(it.value(), names);
        ++it;
    }
}

// Each difference with what it became, so that a member the stand-in wrote
// out at its default reads apart from one that changed.
std::string differences(const json& from, const json& to, size_t most = 4) {
    // A member written out where it had stood at its default is an "add":
    // the replaced and removed ones come first.
    json patch = json::array();
    for (const bool adds : {false, true}) {
        for (const json& op : json::diff(from, to)) {
            if ((op.value("op", std::string()) == "add") == adds)
                patch.push_back(op);
        }
    }
    std::string text;
    for (size_t i = 0; i < patch.size() && i < most; ++i) {
        text += (text.empty() ? "" : ", ") + patch[i].value("op", std::string()) + " " +
                patch[i].value("path", std::string());
        if (patch[i].contains("value")) {
            const std::string value = patch[i]["value"].dump();
            text += "=" + (value.size() > 40 ? value.substr(0, 37) + "..." : value);
        }
    }
    if (patch.size() > most)
        text += " and " + std::to_string(patch.size() - most) + " more";
    return text;
}

}  // namespace

const char* const kDriverErrnos[12] = {"EIO",    "ENODEV", "ENXIO",  "EBUSY",
                                       "EAGAIN", "EINTR",  "ENOMEM", "EFAULT",
                                       "EACCES", "EPERM",  "ENOTTY", "ETIMEDOUT"};

std::string requestOf(const json& line) {
    const std::string kind = line.value("kind", "");
    if (kind == "dcmd")
        return line.value("opcode", "");
    if (kind.empty() || kind == "unknown" || kind == "exit")
        return "";
    return kind + "(" + std::to_string(line.value("cmdType", 0)) + "," +
           std::to_string(line.value("cmd", 0)) + ")";
}

std::string hvkRequestOf(const json& line) {
    const std::string kind = line.value("kind", "");
    if (kind == "invoke")
        return "invoke(" + std::to_string(line.value("callback", 0)) + ")";
    if (kind == "storage")
        return "storage(" + line.value("call", std::string()) + ")";
    if (kind == "ioctl")
        return "ioctl(" + line.value("ioctl", std::string()) + ")";
    if (kind != "mpi")
        return "";
    const unsigned function = numberOf(line.value("function", json("0")));
    char name[64];
    if (function == 0x04)
        std::snprintf(name, sizeof name, "mpi(0x%02X %s a%u)", function, pageKeyOf(line).c_str(),
                      line.value("action", 0u));
    else
        std::snprintf(name, sizeof name, "mpi(0x%02X)", function);
    return name;
}

namespace {

// Whether an HBA-side request asks for a change: a page written (current
// or NVRAM), a slot status written, a reset, a trigger set or cleared, a control-node request other
// than a record read, a host storage call other than a list or VPD read,
// and any other MPI request that hands the firmware data or asks for none
// back, but for the facts and the upload, which only read.
bool hvkWrites(const json& line, const Target& t) {
    const std::string kind = t.rule.value("kind", "");
    if (kind == "invoke") {
        // The diagnostic trigger callback both reads and changes: its
        // action tells a get (1) from a set or a clear.
        const int callback = line.value("callback", 0);
        return callback == 22 || (callback == 28 && line.value("triggerAction", 1) != 1);
    }
    if (kind == "ioctl")
        return !t.reads;
    if (kind == "storage") {
        const std::string call = t.rule.value("program", "");
        return !t.reads && call != "activeDeviceUIDs" && call != "channelsTargetsLuns";
    }
    const unsigned function = t.rule.value("function", 0u);
    if (function == 0x04) {
        const unsigned action = line.value("action", 0u);
        return action == 2 || action == 4;
    }
    if (function == 0x18)
        return numberOf(line.value("sepAction", json("0x01"))) == 0;
    if (function == 0x03 || function == 0x05 || function == 0x12)
        return false;
    return line.value("dataOut", 0u) > 0 || !t.reads;
}

}  // namespace

std::vector<Target> hvkTargetsOf(const std::vector<json>& transcript) {
    std::vector<Target> out;
    std::map<std::string, int> calls;
    for (const json& line : transcript) {
        const std::string request = hvkRequestOf(line);
        // A control-node request to an index where no adapter is fails by
        // itself, and no rule reaches it; nor the driver's own calls into
        // the library (its event notifications).
        if (request.empty() || (line.value("kind", "") == "ioctl" && !line.contains("adapter")) ||
            line.value("direction", "") == "toLibrary")
            continue;
        Target t;
        t.hvk = true;
        t.request = request;
        // A rule naming the adapter counts its calls there alone.
        if (line.contains("adapter")) {
            t.rule["adapter"] = line["adapter"];
            t.request = "a" + line["adapter"].dump() + " " + request;
        }
        t.call = ++calls[t.request];
        t.rule["kind"] = line.value("kind", "");
        if (t.rule["kind"] == "invoke") {
            t.rule["callback"] = line.value("callback", 0);
            t.reads = line.value("callback", 0) != 22;
            t.length = line.value("size", 0u);
        } else if (t.rule["kind"] == "storage") {
            // The host's storage library: named by its call.
            t.rule["program"] = line.value("call", std::string());
            t.reads = t.rule["program"] == "vpd83";
            t.length = t.reads ? line.value("count", 0u) : 0u;
        } else if (t.rule["kind"] == "ioctl") {
            // The control node's requests other than an MPI message: named
            // by their code, whose size field is the record's.
            const std::string code = line.value("ioctl", std::string());
            t.rule["ioctl"] = code;
            t.reads = std::find(std::begin(kNodeReads), std::end(kNodeReads), code) !=
                      std::end(kNodeReads);
            t.length = t.reads ? line.value("size", 0u) : 0u;
        } else {
            const unsigned function = numberOf(line.value("function", json("0")));
            t.rule["function"] = function;
            if (function == 0x04) {
                t.rule["pageKey"] = pageKeyOf(line);
                t.rule["action"] = line.value("action", 0u);
            }
            t.length = line.value("dataIn", 0u);
            t.reads = t.length > 0;
        }
        t.writes = hvkWrites(line, t);
        t.record = recordUseOf(line, true).record;
        for (const char* member : {"devHandle", "opcode"}) {
            if (t.rule["kind"] == "mpi" && line.contains(member))
                t.object[member] = line[member];
        }
        t.rule["call"] = t.call;
        out.push_back(t);
    }
    return out;
}

std::vector<Target> targetsOf(const std::vector<json>& transcript) {
    std::vector<Target> out;
    std::map<std::string, int> calls;
    for (const json& line : transcript) {
        const std::string request = requestOf(line);
        if (request.empty())
            continue;
        Target t;
        t.request = request;
        t.call = ++calls[request];
        if (line.value("kind", "") == "dcmd") {
            t.rule["opcode"] = request;
            t.reads = line.value("dir", "") == "read" || line.value("dir", "") == "both";
            t.length = line.value("length", 0u);
        } else {
            t.rule["cmdType"] = line.value("cmdType", 0);
            t.rule["cmd"] = line.value("cmd", 0);
            t.isList = line.value("cmdType", 0) == 0;
            t.reads = true;
            t.length = line.value("dataSize", 0u);
        }
        t.rule["call"] = t.call;
        t.changed = line.value("changed", false);
        // A read the clean run made is a read; a request that hands data or
        // none at all asks for a change even where it changed nothing seen.
        if (line.contains("mbox") && line["mbox"].is_string())
            t.object["mbox"] = line["mbox"].get<std::string>().substr(0, 2);
        t.writes = t.changed || (t.rule.contains("opcode") &&
                                 (line.value("dir", "") == "write" || line.value("dir", "") == "none"));
        t.record = recordUseOf(line, false).pair;
        out.push_back(t);
    }
    return out;
}

std::vector<Fault> faultsFor(const Target& target) {
    if (target.hvk) {
        std::vector<Fault> out;
        if (target.rule.value("kind", "") == "mpi") {
            out = {
                {"ioc 0x0004", {{"iocStatus", "0x0004"}}},
                {"ioc 0x0022", {{"iocStatus", "0x0022"}}},
                {"ioc 0x0020+log", {{"iocStatus", "0x0020"}, {"logInfo", "0x000F0001"}}},
                {"no reply", {{"noReply", true}}},
            };
        }
        // A storage library that answers more than it was asked for, or
        // texts longer than any the host makes.
        if (target.rule.value("kind", "") == "storage")
            out.push_back({"hostile", {{"hostile", true}}});
        // Every call of the request busy, so the library's retries run out.
        out.push_back({"EAGAIN always", {{"errno", "EAGAIN"}, {"call", 0}}});
        for (const char* name : kDriverErrnos)
            out.push_back({name, {{"errno", name}}});
        const std::vector<Fault> counts = listCountFaultsFor(target);
        out.insert(out.end(), counts.begin(), counts.end());
        if (target.reads && target.length > 1)
            out.push_back({"short " + std::to_string(target.length / 2),
                           everyAsking({{"shortData", target.length / 2}})});
        return out;
    }
    std::vector<Fault> out = {
        {"status 1", {{"status", 1}}},
        {"status 3", {{"status", 3}}},
        {"status 12", {{"status", 12}}},
        {"busy", {{"busy", true}}},
        {"status 0x8017", {{"status", "0x8017"}}},
    };
    if (target.reads && target.length > 1)
        out.push_back({"short " + std::to_string(target.length / 2),
                       everyAsking({{"shortData", target.length / 2}})});
    if (target.isList)
        out.push_back({"count 70", {{"listCount", 70}}});
    const std::vector<Fault> counts = listCountFaultsFor(target);
    out.insert(out.end(), counts.begin(), counts.end());
    return out;
}

// The HBA side's reads that count their entries: the pages with a count
// (phys of manufacturing pages 5 and 7 and of the SAS and PCIe IO unit
// pages 0 and 1, a volume's members, a drive's paths, the configuration's
// elements, the log's entries), the driver's event query, and the host
// storage library's lists.
bool countsEntries(const Target& t) {
    static const std::set<std::string> kPages = {
        "9/5",       "9/7",       "15/0x10/0", "15/0x10/1", "15/0x1B/0",
        "15/0x1B/1", "8/0",       "10/1",      "15/0x16/0", "15/0x14/0"};
    const std::string kind = t.rule.value("kind", "");
    if (kind == "mpi")
        return t.rule.contains("pageKey") && t.reads &&
               kPages.count(t.rule.value("pageKey", "")) != 0;
    if (kind == "invoke")
        return t.rule.value("callback", 0) == 19;
    if (kind == "ioctl")
        return t.rule.value("ioctl", "") == "0xC0204C15";
    if (kind == "storage")
        return t.rule.value("program", "") == "activeDeviceUIDs" ||
               t.rule.value("program", "") == "channelsTargetsLuns";
    return false;
}

std::vector<Fault> listCountFaultsFor(const Target& target) {
    if (target.hvk ? !countsEntries(target) : !target.isList)
        return {};
    return {{"count 0", {{"listCount", 0}}},
            {"count -1", {{"listCount", "-1"}}},
            {"count +1", {{"listCount", "+1"}}},
            {"count max", {{"listCount", "max"}}}};
}

namespace {

// `what` on every asking of the target's object from its `call`-th call:
// its calls are counted among those of the same object.
Fault onEveryAsking(const Target& target, const std::string& name, json what, int call = 1) {
    what["call"] = call;
    std::string of;
    for (auto it = target.object.begin(); it != target.object.end(); ++it) {
        what[it.key()] = it.value();
        of += (of.empty() ? "" : " ") + it.key() + " " + it.value().get<std::string>();
    }
    return {of.empty() ? name : name + " (" + of + ")", everyAsking(what)};
}

bool hvkPageRead(const Target& target) {
    return target.hvk && !target.writes && target.rule.value("kind", "") == "mpi" &&
           target.rule.value("function", 0u) == 0x04;
}

}  // namespace

Fault persistentFaultFor(const Target& target) {
    if (!target.hvk)
        return onEveryAsking(target, "status 3 always", {{"status", 3}});
    if (target.rule.value("kind", "") == "mpi")
        return onEveryAsking(target, "ioc 0x0004 always", {{"iocStatus", "0x0004"}});
    return {"", json()};
}

Fault unansweredFaultFor(const Target& target, int call) {
    if (!target.hvk || target.rule.value("kind", "") != "mpi")
        return {"", json()};
    return onEveryAsking(target, "no reply always", {{"noReply", true}}, call);
}

std::vector<Fault> invalidPageFaultsFor(const Target& target) {
    if (!hvkPageRead(target))
        return {};
    return {{"ioc 0x0022", {{"iocStatus", "0x0022"}}},
            {"ioc 0x0022 always", everyAsking({{"iocStatus", "0x0022"}})}};
}

std::vector<Fault> miscountFaultsFor(const Target& target) {
    // The pages whose count tells how many volumes, elements or phys a
    // command goes over.
    static const std::set<std::string> kCounted = {"8/0", "15/0x16/0", "15/0x10/0", "15/0x10/1"};
    if (!hvkPageRead(target) || !target.reads ||
        kCounted.count(target.rule.value("pageKey", "")) == 0)
        return {};
    return {{"count -1", {{"listCount", "-1"}}}, {"count 0", {{"listCount", 0}}}};
}

bool overSeveral(const std::vector<std::string>& args) {
    if (args.empty())
        return false;
    static const std::regex several("(^|/)[a-z]+(all|[0-9]+[,-][0-9]+)");
    if (std::regex_search(args[0], several))
        return true;
    size_t options = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        const size_t eq = word.find('=');
        if (word == "each" || (eq != std::string::npos && word.find(',', eq) != std::string::npos &&
                               word.rfind("drives=", 0) != 0))
            return true;
        if (eq != std::string::npos && word.rfind("drives=", 0) != 0)
            ++options;
    }
    return options >= 2;
}

json everyAsking(json what) {
    what["times"] = kEveryAsking;
    return what;
}

std::vector<json> unfired(const Outcome& run, bool hvk, const json& rules) {
    std::vector<json> out;
    const json& fired = hvk ? run.hvkFired : run.fired;
    if (fired.is_array()) {
        for (size_t i = 0; i < rules.size(); ++i) {
            if (i >= fired.size() || !fired[i].is_object() || fired[i].value("fired", 0) == 0)
                out.push_back(rules[i]);
        }
        return out;
    }
    // A stand-in that keeps no count: its transcript marks what fired.
    const std::vector<json>& lines = hvk ? run.hvkTranscript : run.transcript;
    if (!std::any_of(lines.begin(), lines.end(), [](const json& l) { return l.contains("fault"); }))
        out.insert(out.end(), rules.begin(), rules.end());
    return out;
}

std::vector<Fault> recordFaultsFor(const Target& target) {
    std::vector<Fault> out;
    if (!target.reads || target.length == 0)
        return out;
    out.push_back({"empty", everyAsking({{"shortData", 0}})});
    if (target.length > 8)
        out.push_back({"short 8", everyAsking({{"shortData", 8}})});
    const unsigned half = target.length / 2;
    if (half != 0 && half != 8)
        out.push_back({"short " + std::to_string(half), everyAsking({{"shortData", half}})});
    return out;
}

void dropDriverEvents(json& adapter) {
    if (!adapter.is_object() || !adapter.contains("events") || !adapter["events"].is_object())
        return;
    json& events = adapter["events"];
    events.erase("driver");
    if (events.empty())
        adapter.erase("events");
}

json settledState(const json& state) {
    json out = state;
    dropMembers(out, kVolatile);
    if (out.contains("hvk") && out["hvk"].is_object() && out["hvk"].contains("adapters") &&
        out["hvk"]["adapters"].is_array()) {
        for (json& adapter : out["hvk"]["adapters"]) {
            if (!adapter.is_object())
                continue;
            if (adapter.contains("pages") && adapter["pages"].is_object())
                adapter["pages"].erase(kLogPage);
            // The driver's event ring is the sessions' own: its mask is what
            // a library enabled as it started, its records what that mask
            // let through, and a run that stops before it enables leaves
            // both as they were. What the adapter keeps is its log.
            dropDriverEvents(adapter);
            // The bus reservation ends with the session that took it; its
            // member is written only once a session has reserved it.
            const json::json_pointer reserved("/images/psoc/reserved");
            if (adapter.contains(reserved) && adapter[reserved] == false)
                adapter["images"]["psoc"].erase("reserved");
            // The numbers an integrated-RAID adapter gives its volumes and
            // their disks follow from their places until the stand-in writes
            // them down at the first change, so that a removal renumbers
            // nothing after it: written or not, they are the same numbers.
            for (const char* list : {"volumes", "hotSpares"}) {
                if (!adapter.contains(list) || !adapter[list].is_array())
                    continue;
                for (json& member : adapter[list]) {
                    if (!member.is_object())
                        continue;
                    for (const char* number : {"handle", "physDiskNums", "physDiskNum"}) {
                        if (std::string(list) == "hotSpares" && std::string(number) == "handle")
                            continue;
                        member.erase(number);
                    }
                }
            }
        }
    }
    return out;
}

std::string saidBy(const std::vector<std::string>& args, const Outcome& run) {
    const std::string text = e2e::payload(run.out);
    if (withJ(args)) {
        std::function<const json*(const json&)> block = [&](const json& doc) -> const json* {
            if (doc.is_object() && doc.contains("Command Status") &&
                doc["Command Status"].is_object())
                return &doc["Command Status"];
            if (doc.is_object() || doc.is_array()) {
                for (const json& item : doc) {
                    if (const json* found = block(item))
                        return found;
                }
            }
            return nullptr;
        };
        const json doc = json::parse(text, nullptr, false);
        const json* b = block(doc);
        if (!b)
            return "no result block";
        return b->value("Status", std::string("?")) + " \"" +
               b->value("Description", std::string()) + "\"";
    }
    // The text report: its "Status = " and "Description = " lines.
    const std::string lines = "\n" + text;
    auto valueOf = [&](const std::string& key) {
        const size_t at = lines.find("\n" + key + " = ");
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + key.size() + 4;
        return lines.substr(from, lines.find('\n', from) - from);
    };
    const std::string status = valueOf("Status");
    if (status.empty())
        return "no result block";
    return status + " \"" + valueOf("Description") + "\"";
}

const char* const kStateKinds[6] = {"partial",    "success", "another",
                                    "after-read", "read",    "unlike"};

FaultPlace placeOf(const std::vector<Target>& targets, const Target& faulted) {
    FaultPlace place;
    for (const Target& t : targets) {
        if (t.hvk == faulted.hvk && t.name() == faulted.name()) {
            place.read = !t.writes;
            return place;
        }
        place.writeBefore = place.writeBefore || t.writes;
    }
    place.read = !faulted.writes;
    return place;
}

namespace {

// The leaves of a document by JSON Pointer; an empty object or array is a
// leaf of its own.
void leavesOf(const json& doc, const std::string& at, std::map<std::string, json>& out) {
    if ((doc.is_object() || doc.is_array()) && !doc.empty()) {
        if (doc.is_object()) {
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                std::string key = it.key();
                std::string escaped;
                for (char ch : key)
                    escaped += ch == '~' ? std::string("~0") : ch == '/' ? std::string("~1")
                                                                         : std::string(1, ch);
                leavesOf(it.value(), at + "/" + escaped, out);
            }
        } else {
            for (size_t i = 0; i < doc.size(); ++i)
                leavesOf(doc[i], at + "/" + std::to_string(i), out);
        }
        return;
    }
    out[at] = doc;
}

// The object a leaf belongs to: its path up to the last array element or
// handle (a drive, a volume, a slot, an adapter), else its parent.
std::string objectOf(const std::string& pointer) {
    size_t end = pointer.size();
    for (size_t at = pointer.rfind('/'); at != std::string::npos && at > 0;
         at = pointer.rfind('/', at - 1)) {
        // An array's index, or a key that is a handle ("0x0013", a slot's
        // "0x0002/3").
        const std::string segment = pointer.substr(at + 1, end - at - 1);
        const bool index = !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (index || segment.rfind("0x", 0) == 0)
            return pointer.substr(0, end);
        end = at;
    }
    return pointer.substr(0, pointer.rfind('/'));
}

// The leaves whose value differs between two documents, with the second's
// (null for one it lacks).
std::map<std::string, json> changedLeaves(const json& from, const json& to) {
    std::map<std::string, json> a, b, out;
    leavesOf(from, "", a);
    leavesOf(to, "", b);
    for (const auto& [path, value] : b) {
        const auto it = a.find(path);
        if (it == a.end() || it->second != value)
            out[path] = value;
    }
    for (const auto& [path, value] : a) {
        if (!b.count(path))
            out[path] = nullptr;
    }
    return out;
}

// Whether a list holds, as a bag of members, a part of the clean run's
// change of it: every member both ends keep, and none that neither holds.
// A list whose members were removed or added in part is compared by
// position otherwise, and a refusal in its middle would move every member
// after it.
bool listBetween(const json& initial, const json& clean, const json& end) {
    if (!initial.is_array() || !clean.is_array() || !end.is_array() || initial == clean)
        return false;
    auto count = [](const json& list, const json& member) {
        return std::count(list.begin(), list.end(), member);
    };
    for (const json& member : end) {
        const auto i = count(initial, member), c = count(clean, member), e = count(end, member);
        if (e > std::max(i, c))
            return false;
    }
    for (const json* side : {&initial, &clean}) {
        for (const json& member : *side) {
            if (count(end, member) < std::min(count(initial, member), count(clean, member)))
                return false;
        }
    }
    return true;
}

// A leaf inside a list that holds a part of the clean change of it.
bool insidePartOfList(const std::string& pointer, const StateCheck& state, const json& end) {
    for (size_t at = pointer.rfind('/'); at != std::string::npos && at > 0;
         at = pointer.rfind('/', at - 1)) {
        // Any list around the leaf may hold it: a member moved whole to
        // another place reads, inside it, as changes of the lists it holds.
        // A list one side lacks is an empty one there (the first member
        // added makes it).
        const json::json_pointer list(pointer.substr(0, at));
        auto side = [&](const json& doc) {
            return doc.contains(list) ? doc[list] : json::array();
        };
        if (end.contains(list) && listBetween(side(state.initial), side(state.clean), end[list]))
            return true;
    }
    return false;
}

}  // namespace

bool transientMark(const std::string& pointer, const json& end) {
    // An image waiting for the next reset or activation, a download buffer
    // a device holds in part, a controller prepared for a download that no
    // piece completed: none is run until a later step takes it, and the
    // failure's rows name each (a Success that leaves one is still judged).
    static const std::regex waiting(
        "^(/hvk/adapters/[0-9]+/images/firmwareUpdate"
        "|/hvk/adapters/[0-9]+/targets/[^/]+/firmwareDownload"
        "|/raid/controllers/[0-9]+/fwDownloadState/prepared"
        "|/raid/controllers/[0-9]+/drives/[0-9]+/firmwareDeferred)(/.*)?$");
    static const std::regex application(
        "^(/hvk/adapters/[0-9]+/images/psoc/bootloader/applications/[0-9]+)/(valid|rows(/.*)?)$");
    if (std::regex_match(pointer, waiting))
        return true;
    std::smatch m;
    if (!std::regex_match(pointer, m, application))
        return false;
    // Only an application that does not run and is marked not valid: its
    // rows are nothing the adapter uses until a download verifies them.
    const json::json_pointer app(m[1].str());
    return end.contains(app) && end[app].is_object() && end[app].value("active", true) == false &&
           end[app].value("valid", true) == false;
}

std::string stateKind(const StateCheck& state, const json& end, bool success,
                      const FaultPlace& place) {
    if (success)
        return end == state.clean ? "" : "success";
    std::map<std::string, json> made = changedLeaves(state.initial, end);
    for (auto it = made.begin(); it != made.end();)
        it = transientMark(it->first, end) ? made.erase(it) : std::next(it);
    if (made.empty())
        return "";
    // The event logs tell what was done, in the order it was done: a part
    // of the change logs a part of the clean run's events and the failure's
    // own, so they judge no kind while anything else changed.
    static const std::regex logged("^(/raid/controllers/[0-9]+/eventLog|/hvk/adapters/[0-9]+/events/log)(/.*)?$");
    std::map<std::string, json> kept;
    for (const auto& change : made) {
        if (!std::regex_match(change.first, logged))
            kept.insert(change);
    }
    if (!kept.empty())
        made.swap(kept);
    // What the host's rescan keeps of an adapter's volumes (one not yet
    // presented, a disk left stale) is the host's view, not the adapter's
    // change: a volume made or deleted whose rescan then failed is judged by
    // the adapter's change alone.
    static const std::regex hostView(
        "^(/hvk/host/stale(/.*)?|/hvk/adapters/[0-9]+/volumes/[0-9]+/hostPresented)$");
    kept.clear();
    for (const auto& change : made) {
        if (!std::regex_match(change.first, hostView))
            kept.insert(change);
    }
    if (!kept.empty())
        made.swap(kept);
    const std::map<std::string, json> clean = changedLeaves(state.initial, state.clean);
    // An object the clean run changes, or one inside or around what it
    // replaced whole (a list it emptied, a volume it removed).
    auto cleanChanges = [&](const std::string& object) {
        for (const auto& change : clean) {
            const std::string& path = change.first;
            const std::string own = objectOf(path);
            if (own == object || object.rfind(path + "/", 0) == 0 ||
                own.rfind(object + "/", 0) == 0)
                return true;
        }
        return false;
    };
    for (const auto& change : made) {
        if (!cleanChanges(objectOf(change.first)))
            return "another";
    }
    if (place.read)
        return place.writeBefore ? "after-read" : "read";
    // A part of the clean change: each leaf changed as the clean run changed it.
    // What the host's rescan keeps of an adapter's volumes (one not yet
    // presented, a disk left stale) is the host's view, not the adapter's
    // change: a volume made or deleted whose rescan then failed is still a
    // part of the clean change.
    for (const auto& [path, value] : made) {
        const auto it = clean.find(path);
        if ((it == clean.end() || it->second != value) && !insidePartOfList(path, state, end))
            return "unlike";
    }
    return "partial";
}

const std::vector<RecordPair>& recordPairs() {
    // The records the tool reads, changes and writes back whole.
    static const std::vector<RecordPair> kPairs = {
        // Mailbox byte 0: 0 the basic record, 1 the extended one; each is
        // read and written apart.
        {"controller properties", "0x01020100", "00", "0x01020200", {"00"}},
        {"extended controller properties", "0x01020100", "01", "0x01020200", {"01"}},
        // Word 0: 0 reads the parameters (3 the supported ones, which are
        // not written), 1 and 2 write them.
        {"automatic configuration parameters",
         "0x04070100",
         "00000000",
         "0x04070100",
         {"01000000", "02000000"}},
        {"energy pack properties", "0x05050100", "", "0x05050200", {}},
        {"patrol read properties", "0x01070200", "", "0x01070300", {}},
        {"consistency check schedule", "0x01140200", "", "0x01140300", {}},
        {"BIOS data", "0x010C0100", "", "0x010C0200", {}},
        {"manufacturing defaults", "0x010E0201", "", "0x010E0202", {}},
        {"snapdump properties", "0x01200100", "", "0x01200200", {}},
        {"SAS multiplexer modes", "0x07020100", "", "0x07020200", {}},
        // The volume's target id in bytes 0 and 1 of both.
        {"virtual drive properties", "0x03030000", "", "0x03040000", {}, 2},
    };
    return kPairs;
}

RecordUse recordUseOf(const json& line, bool hvk) {
    RecordUse use;
    if (hvk) {
        if (line.value("kind", "") != "mpi" || numberOf(line.value("function", json("0"))) != 0x04)
            return use;
        const unsigned action = line.value("action", 0u);
        const bool reads = action == 1 || action == 5 || action == 6;
        use.write = action == 2 || action == 4;
        if (!reads && !use.write)
            return use;
        // The log page is cleared by a page of no entries, built from no
        // read: its write is no write-back.
        if (pageKeyOf(line) == kLogPage)
            return RecordUse{};
        const json address = line.value("pageAddress", json("0x00000000"));
        use.record = "page " + pageKeyOf(line) + " at " +
                     (address.is_string() ? address.get<std::string>() : address.dump());
        if (line.contains("adapter"))
            use.record = "a" + line["adapter"].dump() + " " + use.record;
        return use;
    }
    if (line.value("kind", "") != "dcmd")
        return use;
    const std::string opcode = line.value("opcode", "");
    const std::string mbox = line.value("mbox", "");
    auto starts = [&](const char* prefix) { return mbox.rfind(prefix, 0) == 0; };
    for (const RecordPair& pair : recordPairs()) {
        bool write = false;
        if (opcode == pair.read && starts(pair.readMbox)) {
            write = false;
        } else if (opcode == pair.write &&
                   (pair.writeMbox.empty() ||
                    std::any_of(pair.writeMbox.begin(), pair.writeMbox.end(), starts))) {
            write = true;
        } else {
            continue;
        }
        use.write = write;
        use.pair = pair.record;
        use.record = std::string(pair.record) + " of c" + std::to_string(line.value("ctrlId", -1));
        if (pair.objectBytes != 0)
            use.record += " at " + mbox.substr(0, 2 * pair.objectBytes);
        return use;
    }
    return use;
}

bool cutBy(const json& line, bool hvk) {
    if (!line.contains("fault") || !line["fault"].is_string())
        return false;
    const std::string fault = line["fault"].get<std::string>();
    for (const char* cut : {"shortData", "listCount"}) {
        if (fault.rfind(cut, 0) == 0)
            return true;
    }
    return hvk && (fault == "noReply" || fault == "hostile");
}

std::vector<Finding> writesAfterCut(const std::vector<json>& transcript, bool hvk) {
    std::vector<Finding> found;
    std::map<std::string, int> calls;
    std::map<std::string, std::string> cut;  // a record's last read, when it came back cut
    for (const json& line : transcript) {
        std::string request = hvk ? hvkRequestOf(line) : requestOf(line);
        if (request.empty())
            continue;
        if (hvk && line.contains("adapter"))
            request = "a" + line["adapter"].dump() + " " + request;
        const std::string name = request + "#" + std::to_string(++calls[request]);
        const RecordUse use = recordUseOf(line, hvk);
        if (use.record.empty())
            continue;
        if (!use.write) {
            if (cutBy(line, hvk))
                cut[use.record] = name + " (" + line["fault"].get<std::string>() + ")";
            else
                cut.erase(use.record);
            continue;
        }
        const auto it = cut.find(use.record);
        if (it != cut.end())
            found.push_back(
                {"write-after-cut", "the " + use.record + " written (" + name +
                                        ") after its read came back cut: " + it->second});
    }
    return found;
}

std::vector<Finding> judge(const std::vector<std::string>& args, const Outcome& run,
                           const StateCheck* state, const FaultPlace& place) {
    std::vector<Finding> found;
    // 1. It ended by itself, in time, without a sanitizer's report.
    if (run.timedOut)
        found.push_back({"crash", "no end within the time allowed"});
    else if (run.signal)
        found.push_back({"crash", "ended by signal " + std::to_string(run.signal)});
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        if (run.err.find(mark) != std::string::npos) {
            const size_t at = run.err.find(mark);
            found.push_back({"crash", run.err.substr(at, run.err.find('\n', at) - at)});
            break;
        }
    }
    if (run.timedOut || run.signal)
        return found;

    // 2. One XML document, and with J one JSON document.
    const std::string xml = xmlComplaint(run.out);
    if (!xml.empty())
        found.push_back({"xml", xml.substr(0, xml.find('\n'))});
    const std::string text = e2e::payload(run.out);
    std::vector<std::string> statuses;
    bool busy = false;
    if (withJ(args)) {
        try {
            statusesOf(json::parse(text), statuses, busy);
        } catch (const std::exception& ex) {
            found.push_back({"json", text.empty() ? "empty payload" : ex.what()});
        }
    } else {
        statusesOfText(text, statuses, busy);
    }

    // 3. The exit code agrees with the status blocks.
    const bool allSuccess =
        !statuses.empty() && std::all_of(statuses.begin(), statuses.end(),
                                         [](const std::string& s) { return s == "Success"; });
    if (statuses.empty())
        found.push_back({"status", "no result block, exit " + std::to_string(run.exitCode)});
    else if (allSuccess != (run.exitCode == 0))
        found.push_back({"status", std::string(allSuccess ? "Success" : "Failure") + " with exit " +
                                       std::to_string(run.exitCode)});
    else if (busy && run.exitCode != 250)
        found.push_back({"status", "busy with exit " + std::to_string(run.exitCode)});

    // 4. No record is written whose read came back cut: a command that
    // fails either way with the host unchanged (the firmware refused the
    // bytes it never gave) has still sent them. A run that ends as the
    // clean run, with Success, wrote what the clean run wrote (the library
    // reads a page again before it lays the caller's whole page over it):
    // the cut read shaped nothing, and the state check below stands.
    std::vector<Finding> writtenAfterCut;
    for (const bool hvk : {false, true}) {
        const std::vector<Finding> written =
            writesAfterCut(hvk ? run.hvkTranscript : run.transcript, hvk);
        writtenAfterCut.insert(writtenAfterCut.end(), written.begin(), written.end());
    }
    const bool endedClean = state && !statuses.empty() && allSuccess && run.exitCode == 0 &&
                            settledState(run.state) == state->clean;
    if (!endedClean)
        found.insert(found.end(), writtenAfterCut.begin(), writtenAfterCut.end());

    // 5. The host ends as the clean run left it, with Success, or as it
    // was before the command, with Failure: a change is told by the state,
    // whatever the requests were.
    if (state && !statuses.empty()) {
        const json end = settledState(run.state);
        const bool success = allSuccess && run.exitCode == 0;
        const bool asClean = end == state->clean;
        const bool asBefore = end == state->initial;
        const std::string kind = stateKind(*state, end, success, place);
        if (kind == "success")
            found.push_back({"state", kind + ": " +
                                          (asBefore ? "Success, and nothing changed"
                                                    : "Success with another change: " +
                                                          differences(state->clean, end)),
                             kind});
        else if (!kind.empty())
            found.push_back({"state", kind + ": " +
                                          (asClean ? "Failure, and the change was made: " +
                                                         differences(state->initial, end)
                                                   : "Failure with a change: " +
                                                         differences(state->initial, end) +
                                                         "; unlike the clean run's: " +
                                                         differences(state->clean, end)),
                             kind});
    }
    return found;
}

// The short form: each with one fault of the table in turn, so that every
// fault meets every command, the first call of each request, and of a
// command that changes the host every call of each beyond those of the
// overview (`discovery`, which every command of the host makes alike and
// the discovery sweep fails call by call): a change need not come at the
// first call, and a read judged at the first may be used at the next.
std::vector<Planned> plannedFaults(size_t row, const std::vector<Target>& targets, bool full,
                                   bool change, bool several,
                                   const std::vector<Target>& discovery) {
    std::map<std::pair<bool, std::string>, int> before;
    for (const Target& t : discovery)
        ++before[{t.hvk, t.request}];
    std::vector<Planned> out;
    std::vector<std::string> seen;
    std::set<std::string> persistent, unanswered, invalid, cutRecords;
    std::map<std::string, int> asking;  // each object's calls so far
    // The records the command writes back: the read each write comes from
    // may be one the discovery made, which the library answers again.
    std::set<std::string> written;
    for (const Target& t : targets)
        if (change && t.writes && !t.record.empty())
            written.insert(t.record);
    // The table's place, not the run's: a sample or --only meets each
    // command with the faults the whole sweep gives it.
    size_t turn = row;
    for (const Target& t : targets) {
        const std::vector<Fault> faults = faultsFor(t);
        if (full) {
            for (const Fault& f : faults)
                out.push_back({t, f});
            continue;
        }
        const size_t from = out.size();
        const bool own = change && t.call > before[{t.hvk, t.request}];
        // A command over several targets or options reads them all before
        // its first change: the read of each object (a drive, a device)
        // failing on every asking from its first, so that no target is read
        // after a change or left out. On the HBA side, since one fault in
        // turn meets a call once in many rows, its own reads also go
        // unanswered for good from each object's first, each page it reads
        // is refused as invalid at its first call and from it on, and
        // every call of a counted page counts none and -1. The overview's
        // reads are left to the discovery sweep.
        std::vector<Fault> extra;
        if (several && change && !t.writes) {
            const std::string object = t.request + " " + t.object.dump();
            const int asked = ++asking[object];
            if (persistent.insert(object).second) {
                const Fault always = persistentFaultFor(t);
                if (!always.name.empty())
                    out.push_back({t, always});
            }
            if (own && unanswered.insert(object).second) {
                const Fault silent = unansweredFaultFor(t, asked);
                if (!silent.name.empty())
                    extra.push_back(silent);
            }
            if (own && invalid.insert(t.request).second) {
                const std::vector<Fault> refused = invalidPageFaultsFor(t);
                extra.insert(extra.end(), refused.begin(), refused.end());
            }
            if (own) {
                const std::vector<Fault> counts = miscountFaultsFor(t);
                extra.insert(extra.end(), counts.begin(), counts.end());
            }
        }
        const auto planExtra = [&] {
            for (const Fault& f : extra) {
                const bool planned = std::any_of(out.begin() + from, out.end(),
                                                 [&](const Planned& p) { return p.fault.what == f.what; });
                if (!planned)
                    out.push_back({t, f});
            }
        };
        if (!own && std::find(seen.begin(), seen.end(), t.request) != seen.end()) {
            planExtra();
            continue;
        }
        seen.push_back(t.request);
        out.push_back({t, faults[turn++ % faults.size()]});
        // The first read of each record the command writes back is also
        // cut for good, so that a write of what never came back whole shows.
        // (Every page of the adapter is a record: there only those written.)
        if (((own && !t.hvk) || written.count(t.record) != 0) && !t.writes && !t.record.empty() &&
            cutRecords.insert(t.request + " " + t.record).second) {
            for (const Fault& f : faults) {
                if (f.what.contains("shortData") && !(out.back().fault.what == f.what))
                    out.push_back({t, f});
            }
            // A counted page is also cut by a count that disagrees with it.
            if (written.count(t.record) != 0)
                for (const Fault& f : miscountFaultsFor(t))
                    if (std::none_of(out.begin() + from, out.end(),
                                     [&](const Planned& p) { return p.fault.what == f.what; }))
                        out.push_back({t, f});
        }
        // A change is always tried refused as well.
        if (t.changed && out.back().fault.what.contains("shortData"))
            out.push_back({t, faults[1]});
        // An adapter request of a change command's own that is not a page
        // read may be the change: it is also tried unanswered, whose reply
        // area the firmware leaves as the caller filled it.
        const bool pageRead = t.rule.contains("pageKey") && t.rule.value("action", 0u) != 2 &&
                              t.rule.value("action", 0u) != 4;
        if (own && t.rule.value("kind", "") == "mpi" && !pageRead &&
            !out.back().fault.what.contains("noReply")) {
            for (const Fault& f : faults) {
                if (f.what.contains("noReply"))
                    out.push_back({t, f});
            }
        }
        planExtra();
    }
    return out;
}


std::vector<Finding> judgeRefused(const std::vector<std::string>& args, const Outcome& run,
                                  const json& initial, const std::string& shows) {
    std::vector<Finding> found = judge(args, run);
    if (run.timedOut || run.signal)
        return found;
    std::vector<std::string> statuses;
    bool busy = false;
    const std::string text = e2e::payload(run.out);
    // The parser's refusal prints the help after "syntax error" in place of
    // a result block, as text: a command that did not parse has no J.
    const bool unparsed = run.exitCode != 0 && text.find("syntax error") != std::string::npos;
    if (unparsed) {
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const Finding& f) {
                                       return f.check == "json" ||
                                              (f.check == "status" &&
                                               f.detail.rfind("no result block", 0) == 0);
                                   }),
                    found.end());
    }
    if (withJ(args) && !unparsed) {
        try {
            statusesOf(json::parse(text), statuses, busy);
        } catch (const std::exception&) {
        }
    } else {
        statusesOfText(text, statuses, busy);
    }
    // A refusal says Failure in every block it prints and exits non-zero; a
    // Success anywhere is a part of the command that went on.
    const bool failure =
        run.exitCode != 0 && (!statuses.empty() || unparsed) &&
        std::none_of(statuses.begin(), statuses.end(),
                     [](const std::string& s) { return s == "Success"; });
    // Nothing of the host changes, not even a mark of an unfinished step:
    // a refused command starts none.
    const json end = settledState(run.state);
    if (end != initial)
        found.push_back({"state",
                         "refusal-changed: " + std::string(failure ? "Failure" : "no Failure") +
                             " with a change: " + differences(initial, end),
                         "refusal-changed"});
    else if (!failure)
        found.push_back({"state",
                         "refusal: the refused command says " +
                             (statuses.empty() ? std::string("no status")
                                               : saidBy(args, run)) +
                             " with exit " + std::to_string(run.exitCode),
                         "refusal"});
    if (!shows.empty() && run.out.find(shows) == std::string::npos)
        found.push_back({"refusal", "the clean run does not show \"" + shows + "\" (" +
                                        saidBy(args, run) + ")"});
    return found;
}

}  // namespace sweep
