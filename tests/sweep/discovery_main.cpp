// The discovery sweep: on hosts of RAID controllers and IT and IR adapters,
// every request a plain `show` sends to find them is failed in each way the
// stand-ins can fail it, and under that failure `show J` and a change of
// each kind on every controller number run one after another on one state
// folder. A controller's or adapter's state may change only under a
// command naming the number that is its own with nothing failing
// (discovery.md). Prints a table of findings and a summary; exits 1 when a
// finding is not in the expectations file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/sweep/SweepCommon.h"
#include "tests/sweep/SweepJudge.h"
#include "tests/sweep/SweepRun.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using sweep::Options;
using sweep::splitWords;

// A command template of discovery-commands.tsv: its kind, its words with
// {N} for the number and {E}/{S} for a drive in one of `states`.
struct Template {
    std::string kind;
    std::string words;
    std::vector<std::string> states;
};

// A command of a host's sequence: the words, and the parts of the host its
// clean run changed (the owners of its number).
struct Step {
    int number = 0;
    std::string kind;
    std::vector<std::string> args;
    std::string text;
    std::set<std::string> owners;
    std::vector<json> transcript, hvkTranscript;
};

struct HostPlan {
    std::string name;      // as the table shows it
    std::string scenario;  // the fixture's path
    std::map<std::string, std::string> afterShow;  // the parts as a clean show leaves them
    std::vector<int> numbers;
    std::map<int, std::string> rows;  // what a clean show lists under each number
    std::map<int, std::set<std::string>> owners;  // each number's parts, by any change of it
    std::vector<Step> steps;
    std::vector<json> showTranscript, showHvkTranscript;
    std::vector<std::string> problems;
};

struct Known {
    std::string host, target, fault, check, reason;
    int seen = 0;
    bool tried = false;  // a case of this form met its host, request and fault
};

struct Job {
    size_t host;
    sweep::Target target;
    sweep::Fault fault;
    size_t turn;  // which command of each number the short form runs
};

struct Row {
    std::string host, target, fault, check, detail;
    const Known* known = nullptr;
};

std::vector<std::vector<std::string>> readRows(const std::string& path, bool required) {
    std::vector<std::vector<std::string>> rows;
    if (!sweep::readRows(path, rows) && required) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(2);
    }
    return rows;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each part of the host as the stand-ins keep it, named as the requests
// that go to it are: "rI" (a controller of state.json by its library index)
// and "aM" (an adapter of hvk-state.json by its position), each as its bytes.
std::map<std::string, std::string> partsOf(const std::string& dir) {
    std::map<std::string, std::string> parts;
    auto take = [&](const char* file, const char* member, const char* key, const char* prefix) {
        // `key` null: the part's position names it.
        const std::string text = readFile(fs::path(dir) / file);
        if (text.empty())
            return;
        json doc;
        try {
            doc = json::parse(text);
        } catch (const std::exception&) {
            parts[std::string(prefix) + "?"] = text;  // an unreadable state is a change too
            return;
        }
        if (!doc.is_object() || !doc.contains(member) || !doc[member].is_array())
            return;
        size_t position = 0;
        for (const json& part : doc[member]) {
            const json id = key ? part.value(key, json(position)) : json(position);
            parts[prefix + (id.is_string() ? id.get<std::string>() : id.dump())] = part.dump();
            ++position;
        }
    };
    take("state.json", "controllers", "index", "r");
    take("hvk-state.json", "adapters", nullptr, "a");
    return parts;
}

// The adapters' parts as a run leaves them settled: without the events a
// library registers for as it starts and the stand-in's own bookkeeping
// (sweep::settledState), so that a show that reached no adapter at all
// leaves them as a clean show does.
std::map<std::string, std::string> withoutEventMasks(std::map<std::string, std::string> parts) {
    for (auto& [name, bytes] : parts) {
        json part = json::parse(bytes, nullptr, false);
        if (name[0] == 'a' && part.is_object()) {
            const json settled = sweep::settledState({{"hvk", {{"adapters", json::array({part})}}}});
            bytes = settled["hvk"]["adapters"][0].dump();
        }
    }
    return parts;
}

std::set<std::string> changedParts(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
    std::set<std::string> out;
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end() || it->second != bytes)
            out.insert(name);
    }
    for (const auto& [name, bytes] : before) {
        if (!after.count(name))
            out.insert(name);
    }
    return out;
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "nothing" : out;
}

// Every row of a payload with a "Ctl": the number the tool lists and what
// tells the controller there from another (its model, and its PCI address
// where the row has one).
void rowsOf(const json& doc, std::map<int, std::string>& out) {
    if (doc.is_array()) {
        for (const json& item : doc)
            rowsOf(item, out);
    } else if (doc.is_object()) {
        if (doc.contains("Ctl") && doc["Ctl"].is_number_integer()) {
            out[doc["Ctl"].get<int>()] = doc.value("Model", std::string()) + " " +
                                         doc.value("PCI Address", std::string());
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            rowsOf(it.value(), out);
    }
}

// The drives of a `/cN show J` payload: "E:S" and state.
void drivesOf(const json& doc, std::vector<std::pair<std::string, std::string>>& out) {
    if (doc.is_array()) {
        for (const json& item : doc)
            drivesOf(item, out);
    } else if (doc.is_object()) {
        if (doc.contains("EID:Slt") && doc["EID:Slt"].is_string() && doc.contains("State") &&
            doc["State"].is_string())
            out.emplace_back(doc["EID:Slt"].get<std::string>(), doc["State"].get<std::string>());
        else
            for (auto it = doc.begin(); it != doc.end(); ++it)
                drivesOf(it.value(), out);
    }
}

json payloadOf(const sweep::Outcome& run) {
    try {
        return json::parse(e2e::payload(run.out));
    } catch (const std::exception&) {
        return json();
    }
}

// A fresh state folder whose host comes from the scenario at the first run,
// and whose working folder keeps the HBA library's debug log.
std::string freshHost() {
    const std::string dir = sweep::freshDir();
    std::ofstream(fs::path(dir) / "corbelixconfit.ini") << "DEBUGDIR=" << dir << "\n";
    return dir;
}

bool succeeded(const sweep::Outcome& run) {
    return !run.timedOut && run.signal == 0 && run.exitCode == 0;
}

// The host's clean plan: its numbers from a clean `show J`, and for every
// number the first command of each kind that changes the host cleanly, all
// run one after another on one folder as the faulted cases run them.
HostPlan planHost(const Options& o, const std::string& name, const std::string& scenario,
                  const std::vector<Template>& templates) {
    HostPlan h;
    h.name = name;
    h.scenario = scenario;
    const std::string work = freshHost();
    const sweep::Outcome show = sweep::runIn(o.tool, {"show", "J"}, work, scenario, o.timeout);
    std::error_code ec;
    if (!succeeded(show)) {
        h.problems.push_back("the clean show J exits " + std::to_string(show.exitCode));
        fs::remove_all(work, ec);
        return h;
    }
    h.showTranscript = show.transcript;
    h.showHvkTranscript = show.hvkTranscript;
    rowsOf(payloadOf(show), h.rows);
    for (const auto& row : h.rows)
        h.numbers.push_back(row.first);
    h.afterShow = partsOf(work);
    std::map<std::string, std::string> before = h.afterShow;
    for (int n : h.numbers) {
        const std::string cn = "/c" + std::to_string(n);
        std::vector<std::pair<std::string, std::string>> drives;
        drivesOf(payloadOf(sweep::runIn(o.tool, {cn, "show", "J"}, work, scenario, o.timeout)),
                 drives);
        std::set<std::string> kindsDone;
        for (const Template& t : templates) {
            if (kindsDone.count(t.kind))
                continue;
            std::string text = replaced(t.words, "{N}", std::to_string(n));
            if (!t.states.empty()) {
                auto d = std::find_if(drives.begin(), drives.end(), [&](const auto& drive) {
                    return std::find(t.states.begin(), t.states.end(), drive.second) !=
                           t.states.end();
                });
                if (d == drives.end())
                    continue;
                const size_t colon = d->first.find(':');
                text = replaced(replaced(text, "{E}", d->first.substr(0, colon)), "{S}",
                                d->first.substr(colon + 1));
            }
            Step s;
            s.number = n;
            s.kind = t.kind;
            s.text = text;
            s.args = splitWords(text);
            s.args.push_back("J");
            const sweep::Outcome run = sweep::runIn(o.tool, s.args, work, scenario, o.timeout);
            const std::map<std::string, std::string> after = partsOf(work);
            s.owners = changedParts(before, after);
            before = after;
            if (!succeeded(run) || s.owners.empty())
                continue;
            s.transcript = run.transcript;
            s.hvkTranscript = run.hvkTranscript;
            h.owners[n].insert(s.owners.begin(), s.owners.end());
            kindsDone.insert(t.kind);
            h.steps.push_back(s);
        }
        if (kindsDone.empty())
            h.problems.push_back("no command changes " + cn);
    }
    fs::remove_all(work, ec);
    return h;
}

// The driver's control node, which both libraries look at and open.
constexpr const char* kControlNode = "/dev/quinto3ctl";

// Whether every call of a request is failed in the short form too: the
// control node's own requests, whose answers decide the numbers.
bool everyCall(const sweep::Target& t) {
    return t.rule.value("kind", "") == "ioctl" || t.rule.value("program", "") == kControlNode;
}

// The requests of the clean show, each named with the adapter (its
// position, "aM") or the RAID controller ("rI") it went to and its calls
// counted per adapter or controller, as the stand-ins count a rule's calls.
std::vector<sweep::Target> hvkTargets(const std::vector<json>& transcript) {
    std::map<int, std::vector<json>> byAdapter;
    std::vector<sweep::Target> out;
    std::map<std::string, int> calls;
    for (const json& line : transcript) {
        const std::string kind = line.value("kind", "");
        const int adapter = line.value("adapter", -1);
        if (line.value("status", 0) != 0)
            continue;  // a call that fails cleanly cannot be failed otherwise
        // The host's own answers that decide whether there are adapters at
        // all, the control node's requests other than MPI, and the opens of
        // the management channel's instances (an open of a minor where no
        // adapter is fails by itself).
        sweep::Target t;
        t.hvk = true;
        t.rule["kind"] = kind;
        if (kind == "fs" && line.value("path", "") == kControlNode) {
            // The control node's own look and open, each call by itself:
            // the two libraries ask one after the other.
            const std::string operation = line.value("call", "");
            t.request = "host fs(" + operation + " " + kControlNode + ")";
            t.rule["program"] = kControlNode;
            t.rule["operation"] = operation;
        } else if (kind == "fs" || kind == "proc") {
            t.request = "host " + kind + "(" + line.value("path", line.value("call", "")) + ")";
            if (kind == "fs")
                t.rule["program"] = line.value("path", "");
        } else if (adapter < 0) {
            continue;
        } else if (kind == "ioctl") {
            t.request = "ioctl(" + line.value("ioctl", std::string()) + ")";
            t.rule["ioctl"] = line.value("ioctl", std::string());
            t.reads = true;
            t.length = line.value("size", 0u) > 12 ? line.value("size", 0u) - 12 : 0;
        } else if (kind == "mgmtInit" || kind == "begin") {
            t.request = kind;
        } else {
            byAdapter[adapter].push_back(line);
            continue;
        }
        if (adapter >= 0) {
            t.rule["adapter"] = adapter;
            t.request = "a" + std::to_string(adapter) + " " + t.request;
        }
        t.call = ++calls[t.request];
        t.rule["call"] = t.call;
        out.push_back(t);
    }
    for (auto& [adapter, lines] : byAdapter) {
        for (const sweep::Target& t : sweep::hvkTargetsOf(lines)) {
            if (t.rule.value("kind", "") != "storage")  // the host's disks, no adapter's
                out.push_back(t);
        }
    }
    return out;
}

std::vector<sweep::Target> raidTargets(const std::vector<json>& transcript) {
    std::map<int, std::vector<json>> byController;
    std::vector<sweep::Target> out;
    for (const json& line : transcript) {
        if (line.contains("ctrlId") && line.value("cmdType", 0) != 0)
            byController[line.value("ctrlId", 0)].push_back(line);
        else
            byController[-1].push_back(line);  // the library's start and its list
    }
    for (auto& [controller, lines] : byController) {
        for (sweep::Target t : sweep::targetsOf(lines)) {
            if (controller >= 0) {
                t.rule["ctrlId"] = controller;
                t.request = "r" + std::to_string(controller) + " " + t.request;
            }
            out.push_back(t);
        }
    }
    return out;
}

// A rule's `times` that lasts the whole run: every asking from its call on.
constexpr int kEveryCallFromHere = 1000000;

// A facts reply (IOC FACTS, PORT FACTS) cut before its status word, at one
// asking: the libraries ask a facts reply that came back cut once more, on
// either road, so the show heals it and lists what a clean show lists. On
// the control node the cut is told by the status word the library marked
// before the call; unmarked, it reads as whatever filled the area.
const char kFactsCutOnce[] = "facts cut once";
constexpr unsigned kReplyHead = 8;  // the reply's function and length, not its status

bool factsReply(const sweep::Target& t) {
    const unsigned function = t.rule.value("function", 0u);
    return t.rule.value("kind", "") == "mpi" && !t.reads && (function == 0x03 || function == 0x05);
}

// Every way the stand-ins fail a request of discovery: an error, a status,
// no reply, another request's reply, nothing delivered, half delivered, a
// hostile answer, a list whose count disagrees with its entries. A
// driver's errors: each of them with --full, else EIO and one more in turn
// (`turn`), and all of them on the control node's ioctls, whose answers
// decide the numbers; its look and open also "not there" (ENOENT), each at
// that call alone and from that call on.
std::vector<sweep::Fault> faultsOf(const sweep::Target& t, bool full, size_t turn, bool otherReply) {
    std::vector<sweep::Fault> errnos;
    // The node's look and open take every error in the full form only: each
    // of their calls is failed both at that call and from it on.
    const bool allErrors = full || (everyCall(t) && t.rule.value("kind", "") != "fs");
    for (size_t i = 0; i < std::size(sweep::kDriverErrnos); ++i) {
        if (allErrors || i == 0 ||
            i == 1 + turn % (std::size(sweep::kDriverErrnos) - 1))
            errnos.push_back({sweep::kDriverErrnos[i], {{"errno", sweep::kDriverErrnos[i]}}});
    }
    std::vector<sweep::Fault> out;
    auto reads = [&]() {
        if (!t.reads)
            return;
        out.push_back({"empty", {{"shortData", 0}}});
        if (t.length > 1)
            out.push_back({"half " + std::to_string(t.length / 2), {{"shortData", t.length / 2}}});
    };
    if (!t.hvk) {
        out = {{"status 1", {{"status", 1}}}};
        reads();
        if (t.isList)
            out.push_back({"count 70", {{"listCount", 70}}});
        const std::vector<sweep::Fault> counts = sweep::listCountFaultsFor(t);
        out.insert(out.end(), counts.begin(), counts.end());
        return out;
    }
    const std::string kind = t.rule.value("kind", "");
    if (kind == "mgmtInit")
        return errnos;
    if (kind == "begin")
        return {{"begin fails", {{"beginFails", true}}}};
    if (kind == "proc")
        return {{"inCOS fails", {{"inCOSFails", true}}}};
    if (kind == "fs" && t.rule.contains("operation")) {
        // The control node looked at or opened: said not to be there, or
        // failing, at that call only and from that call on.
        std::vector<sweep::Fault> errors = {{"ENOENT", {{"errno", "ENOENT"}}}};
        for (const sweep::Fault& e : errnos)
            errors.push_back(e);
        for (const sweep::Fault& e : errors) {
            out.push_back(e);
            sweep::Fault persistent{e.name + " on", e.what};
            persistent.what["times"] = kEveryCallFromHere;
            out.push_back(persistent);
        }
        return out;
    }
    if (kind == "fs")
        return {{"EIO", {{"errno", "EIO"}}}};
    out = errnos;
    if (kind == "mpi") {
        const bool config = t.rule.contains("pageKey");
        out.push_back({config ? "ioc 0x0022" : "ioc 0x0004",
                       {{"iocStatus", config ? "0x0022" : "0x0004"}}});
        out.push_back({"no reply", {{"noReply", true}}});
        // Every reply is judged in one place: one request of each function
        // of each adapter takes another's reply.
        if (otherReply)
            out.push_back({"other reply", {{"otherReply", true}}});
        reads();
        if (config && t.rule.value("action", 0u) != 2 && t.rule.value("action", 0u) != 4)
            out.push_back({"hostile", {{"hostile", true}}});
        const std::vector<sweep::Fault> counts = sweep::listCountFaultsFor(t);
        out.insert(out.end(), counts.begin(), counts.end());
        if (factsReply(t))
            out.push_back({kFactsCutOnce, {{"shortData", kReplyHead}}});
        return out;
    }
    reads();
    // A driver record cut short is asked for once more: cut for good, it is
    // cut at that call and the next.
    for (sweep::Fault& f : out) {
        if (f.what.contains("shortData"))
            f.what["times"] = 2;
    }
    const int callback = t.rule.value("callback", 0);
    const std::string ioctl = t.rule.value("ioctl", "");
    if (callback == 16 || callback == 17 || ioctl == "0xC05C4C11" || ioctl == "0xC1184C11")
        out.push_back({"hostile", {{"hostile", true}}});
    const std::vector<sweep::Fault> counts = sweep::listCountFaultsFor(t);
    out.insert(out.end(), counts.begin(), counts.end());
    return out;
}

bool ownedByRaid(const Step& s) {
    return std::all_of(s.owners.begin(), s.owners.end(),
                       [](const std::string& part) { return part[0] == 'r'; });
}

// The command of number n that a case of this turn runs in the short form.
const Step* chosen(const HostPlan& h, int n, size_t turn) {
    std::vector<const Step*> mine;
    for (const Step& s : h.steps) {
        if (s.number == n)
            mine.push_back(&s);
    }
    return mine.empty() ? nullptr : mine[turn % mine.size()];
}

Options parse(int argc, char** argv) {
    Options o;
    o.tool = TOVRANE_BIN;
    o.files = {{"--hosts", SWEEP_DIR "/discovery-hosts.tsv"},
               {"--commands", SWEEP_DIR "/discovery-commands.tsv"},
               {"--expectations", SWEEP_DIR "/discovery-expectations.tsv"}};
    sweep::parseOptions(
        argc, argv,
        "usage: tovrane-discovery-sweep [--full] [--jobs N] [--only TEXT] [--tool PATH]\n"
        "         [--hosts FILE] [--commands FILE] [--expectations FILE] [--timeout S]\n",
        o);
    if (o.jobs == 0)
        o.jobs = std::max(2u, std::thread::hardware_concurrency() / 2);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    std::vector<Template> templates;
    for (const auto& row : readRows(o.files.at("--commands"), true)) {
        if (row.size() >= 2)
            templates.push_back({row[0], row[1], row.size() > 2 ? splitWords(row[2])
                                                                : std::vector<std::string>()});
    }
    std::vector<std::pair<std::string, std::string>> hostRows;
    std::vector<size_t> floors;  // the faulted runs each host must make at least
    for (const auto& row : readRows(o.files.at("--hosts"), true)) {
        if (row.empty() || (!o.only.empty() && row[0].find(o.only) == std::string::npos))
            continue;
        if (row.size() < 2 || row[1].find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(row[1]) == 0) {
            std::cerr << row[0] << ": a host names the faulted runs it must make at least\n";
            return 2;
        }
        hostRows.emplace_back(row[0], std::string(TOVRANE_FIXTURES) + "/" + row[0]);
        floors.push_back(std::stoul(row[1]));
    }
    std::vector<Known> known;
    for (const auto& row : readRows(o.files.at("--expectations"), false)) {
        if (row.size() >= 5)
            known.push_back({row[0], row[1], row[2], row[3], row[4]});
    }

    std::mutex lock;
    std::vector<Row> rows;
    std::atomic<size_t> runs{0};
    std::vector<std::atomic<size_t>> hostRuns(hostRows.size());
    std::vector<std::string> unfired;  // cases whose fault no run met
    // A case this form runs: the expectations it meets are tried.
    auto tried = [&](const std::string& host, const std::string& target,
                     const std::string& fault) {
        std::lock_guard<std::mutex> guard(lock);
        for (Known& k : known) {
            if (sweep::matches(k.host, host) && sweep::matches(k.target, target) &&
                sweep::matches(k.fault, fault))
                k.tried = true;
        }
    };
    auto record = [&](const std::string& host, const std::string& target, const std::string& fault,
                      const std::string& check, const std::string& detail) {
        std::lock_guard<std::mutex> guard(lock);
        Row r{host, target, fault, check, detail};
        for (Known& k : known) {
            if (sweep::matches(k.host, host) && sweep::matches(k.target, target) &&
                sweep::matches(k.fault, fault) && sweep::matches(k.check, check)) {
                r.known = &k;
                ++k.seen;
                break;
            }
        }
        rows.push_back(r);
    };
    auto pool = [&](const std::function<void(size_t)>& work, size_t count) {
        sweep::runPool(o.jobs, count, work);
    };

    std::vector<HostPlan> hosts(hostRows.size());
    pool([&](size_t i) { hosts[i] = planHost(o, hostRows[i].first, hostRows[i].second, templates); },
         hostRows.size());

    std::vector<Job> jobs;
    for (size_t i = 0; i < hosts.size(); ++i) {
        const HostPlan& h = hosts[i];
        tried(h.name, "-", "-");
        for (const std::string& p : h.problems)
            record(h.name, "-", "-", "clean", p);
        if (h.steps.empty())
            continue;
        std::vector<sweep::Target> targets = raidTargets(h.showTranscript);
        const std::vector<sweep::Target> hvk = hvkTargets(h.showHvkTranscript);
        targets.insert(targets.end(), hvk.begin(), hvk.end());
        std::set<std::string> seen;
        std::set<std::pair<int, unsigned>> repliedOther;  // adapter, MPI function
        size_t turn = 0;
        for (const sweep::Target& t : targets) {
            // The short form fails the first call of each request of each
            // adapter, and every call of the control node's own requests
            // (the libraries ask them one after the other); the full form
            // every call.
            if (!o.full && !seen.insert(t.request).second && !everyCall(t))
                continue;
            const bool otherReply =
                t.rule.value("kind", "") == "mpi" &&
                (o.full || repliedOther.insert({t.rule.value("adapter", -1), t.rule.value("function", 0u)}).second);
            const std::vector<sweep::Fault> faults = faultsOf(t, o.full, turn++, otherReply);
            for (size_t f = 0; f < faults.size(); ++f)
                jobs.push_back({i, t, faults[f], f});
        }
    }

    pool(
        [&](size_t i) {
            const Job& job = jobs[i];
            const HostPlan& h = hosts[job.host];
            const std::string dir = freshHost();
            json rule = job.target.rule;
            rule.update(job.fault.what);
            const json rules = json::array({rule});
            std::ofstream(fs::path(dir) / (job.target.hvk ? "hvk-faults.json" : "faults.json"))
                << rules.dump();
            const std::string name = job.target.name();
            tried(h.name, name, job.fault.name);
            auto report = [&](const std::vector<sweep::Finding>& found, const std::string& what) {
                for (const sweep::Finding& f : found)
                    record(h.name, name, job.fault.name, f.check, what + ": " + f.detail);
            };
            bool fired = false;
            auto firedIn = [&](const sweep::Outcome& run) {
                fired = fired || sweep::unfired(run, job.target.hvk, rules).empty();
            };
            const std::vector<std::string> showArgs = {"show", "J"};
            const sweep::Outcome show = sweep::runIn(o.tool, showArgs, dir, h.scenario, o.timeout);
            ++runs;
            ++hostRuns[job.host];
            firedIn(show);
            report(sweep::judge(showArgs, show), "show J");
            // A row of the show is its own number's, or marked failed; never
            // another's.
            std::map<int, std::string> listed;
            rowsOf(payloadOf(show), listed);
            // A cut the libraries ask again for is healed: the show is a clean one.
            if (job.fault.name == kFactsCutOnce && (show.exitCode != 0 || listed != h.rows))
                record(h.name, name, job.fault.name, "healed",
                       "show J (exit " + std::to_string(show.exitCode) + ", " +
                           sweep::saidBy(showArgs, show) +
                           ") is not the clean show's Success with its numbers: a facts reply "
                           "cut once is asked again");
            for (const auto& [n, what] : listed) {
                for (const auto& [m, theirs] : h.rows) {
                    if (m != n && what == theirs && (!h.rows.count(n) || h.rows.at(n) != what))
                        record(h.name, name, job.fault.name, "moved",
                               "show J lists " + what + " as /c" + std::to_string(n) +
                                   ", with nothing failing /c" + std::to_string(m));
                }
            }
            // The show starts the host: it leaves every part as a clean show
            // does, but the one the failed request went to, and the events a
            // library registers for as it starts (a failed step may leave
            // that undone).
            std::map<std::string, std::string> before = partsOf(dir);
            std::set<std::string> changed =
                changedParts(withoutEventMasks(h.afterShow), withoutEventMasks(before));
            changed.erase(name.substr(0, name.find(' ')));
            if (!changed.empty())
                record(h.name, name, job.fault.name, "moved",
                       "show J left " + joined(changed) + " unlike a clean show");
            for (const Step& s : h.steps) {
                // The short form runs one command of each number, each fault
                // of the request the next kind in turn.
                if (!o.full && &s != chosen(h, s.number, job.turn))
                    continue;
                // The RAID controllers are numbered first, by the RAID
                // library alone: a failure of the adapters' platform leaves
                // their numbers to the show's check.
                if (!o.full && job.target.hvk && ownedByRaid(s))
                    continue;
                const sweep::Outcome run = sweep::runIn(o.tool, s.args, dir, h.scenario, o.timeout);
                ++runs;
                ++hostRuns[job.host];
                firedIn(run);
                report(sweep::judge(s.args, run), s.text);
                const std::map<std::string, std::string> after = partsOf(dir);
                std::set<std::string> foreign;
                for (const std::string& part : changedParts(before, after)) {
                    if (!s.owners.count(part))
                        foreign.insert(part);
                }
                if (!foreign.empty()) {
                    record(h.name, name, job.fault.name, "moved",
                           s.text + " (exit " + std::to_string(run.exitCode) + ", " +
                               sweep::saidBy(s.args, run) + ") changed " +
                               joined(foreign) + ", with nothing failing /c" +
                               std::to_string(s.number) + " is " + joined(s.owners));
                }
                before = after;
            }
            if (!fired) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    unfired.push_back(h.name + " " + name + " " + job.fault.name);
                }
                record(h.name, name, job.fault.name, "fired",
                       "the rule " + rule.dump() + " never fired");
            }
            std::error_code ec;
            fs::remove_all(dir, ec);
        },
        jobs.size());

    // Fewer faulted runs than a host must make: cases that went missing
    // (a request the clean show no longer sends, a fault kind left out)
    // would otherwise pass unseen, down to none at all.
    for (size_t i = 0; i < hosts.size(); ++i) {
        if (hostRuns[i].load() < floors[i])
            rows.push_back({hosts[i].name, "-", "-", "floor",
                            std::to_string(hostRuns[i].load()) + " faulted runs, fewer than the " +
                                std::to_string(floors[i]) + " this host must make"});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.host, a.target, a.fault, a.check, a.detail) <
               std::tie(b.host, b.target, b.fault, b.check, b.detail);
    });
    // A known finding this form would meet and no longer does is a finding
    // too: what it stood for has changed. Only all the hosts tell: a row
    // may stand for several, of which a part need not meet it.
    for (const Known& k : known) {
        if (o.only.empty() && k.tried && k.seen == 0)
            rows.push_back({k.host, k.target, k.fault, k.check,
                            "the expectation is not met any more: " + k.reason});
    }
    size_t fresh = 0;
    if (!rows.empty()) {
        std::printf("%-32s %-30s %-12s %-7s %s\n", "host", "request", "fault", "check",
                    "what failed");
        for (const Row& r : rows) {
            std::printf("%-32s %-30s %-12s %-7s %s%s\n", r.host.c_str(), r.target.c_str(),
                        r.fault.c_str(), r.check.c_str(), r.known ? "(known) " : "",
                        r.detail.c_str());
            if (!r.known)
                ++fresh;
        }
    }
    size_t steps = 0;
    for (const HostPlan& h : hosts) {
        steps += h.steps.size();
        std::printf("host %s: %zu faulted runs (at least %zu); numbers", h.name.c_str(),
                    hostRuns[size_t(&h - hosts.data())].load(), floors[size_t(&h - hosts.data())]);
        for (int n : h.numbers)
            std::printf(" /c%d=%s", n, joined(h.owners.count(n) ? h.owners.at(n)
                                                                 : std::set<std::string>())
                                           .c_str());
        std::printf("; %zu commands:", h.steps.size());
        for (const Step& st : h.steps)
            std::printf(" [%s]", st.text.c_str());
        std::printf("\n");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("discovery sweep (%s): %zu hosts, %zu commands, %zu cases, %zu runs (%zu faults did "
                "not fire), %zu findings, %zu of them known; %.0f s\n",
                o.full ? "full" : "short", hosts.size(), steps, jobs.size(), runs.load(), unfired.size(),
                rows.size(), rows.size() - fresh, seconds);
    return fresh == 0 ? 0 : 1;
}
