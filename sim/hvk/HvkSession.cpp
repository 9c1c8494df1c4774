// The stand-in's session: opened by the first platform call of a process,
// ended once, as the process ends (or when a test ends it). It holds the
// folder's hvk-lock from start to end, so that runs sharing a folder take
// turns as they do with the RAID stand-in's lock (which the tool takes
// first, at the RAID library's init).
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <utility>

#include "sim/corbelix/SimSha256.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkPsoc.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkSimFds.h"
#include "sim/hvk/HvkSimTest.h"

namespace hvksim {

namespace {

// Never destroyed: the session ends from a destructor function that runs
// after the process's static objects are gone.
struct Global {
    std::recursive_mutex mu;
    Session session;
    // Set by a test: the folder and scenario of the next session.
    bool testFolderSet = false;
    std::string testFolder;
    std::string testScenario;
    bool exited = false;  // the process is past the end of its session
};

Global& global() {
    static Global* g = new Global;
    return *g;
}

thread_local bool tNotifier = false;

// The operations of a JSON Patch that concern the `hvk` member, applied to
// a host that has nothing else: the rest of the host is the RAID stand-in's.
Json hvkFromPatch(const Json& patch) {
    Json ops = Json::array();
    for (const Json& op : patch) {
        const std::string path = text(op, "path");
        const std::string from = text(op, "from");
        auto ours = [](const std::string& p) { return p == "/hvk" || p.rfind("/hvk/", 0) == 0; };
        if (ours(path) && (from.empty() || ours(from)))
            ops.push_back(op);
    }
    Json host = Json::object();
    try {
        host = host.patch(ops);
    } catch (const Json::exception& e) {
        throw ScenarioError(std::string("the patch: ") + e.what());
    }
    return member(host, "hvk");
}

Json hvkOfScenario(const Json& doc) {
    if (doc.is_array())
        return hvkFromPatch(doc);
    if (!doc.is_object())
        throw ScenarioError("the host is not a JSON object or patch");
    return member(doc, "hvk");
}

// A scenario a test gives as text rather than as a file's path.
bool isJsonText(const std::string& scenario) {
    const size_t first = scenario.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (scenario[first] == '{' || scenario[first] == '[');
}

// A scenario: JSON text (from a test), or the path of a file.
Json readScenario(const std::string& scenario) {
    if (isJsonText(scenario)) {
        try {
            return Json::parse(scenario);
        } catch (const Json::exception& e) {
            throw ScenarioError(std::string("the scenario text: ") + e.what());
        }
    }
    Json doc;
    if (!simcommon::readJsonFile(scenario, doc))
        throw ScenarioError(scenario + ": no such scenario");
    return doc;
}

void clockFromHost(const Session& s) {
    const Json& clock = member(platformFacts(s), "clock");
    const bool isReal = text(clock, "mode", "virtual") == "real";
    // 2026-01-05 09:00:00 UTC unless the host says otherwise.
    setClock(!isReal, static_cast<int64_t>(num(clock, "start", 1767603600)));
}

void openSession(Global& g) {
    Session& s = g.session;
    simcommon::forgetAllIndexes();
    s.owner = simcommon::processId();
    s.dir = g.testFolderSet ? g.testFolder : simcommon::stateDirFromEnvironment();
    s.open = true;
    std::random_device random;
    for (uint8_t& b : s.digestSalt)
        b = static_cast<uint8_t>(random());
    bool fromState = false;
    std::string source = "the built-in host";
    if (!s.dir.empty()) {
        simcommon::makeStateDir(s.dir);
        s.lock.acquire(s.dir, kLockFile);
        s.transcript.setFolder(s.dir, kTranscriptFile);
        s.transcript.rotateIfLarge();
        s.transcript.hold();
        Json kept;
        if (simcommon::readJsonFile(s.dir + "/" + kStateFile, kept)) {
            fromState = true;
            source = s.dir + "/" + kStateFile;
            s.hvk = std::move(kept);
        }
    }
    if (!fromState) {
        const char* env = std::getenv("TOVRANE_SIM_SCENARIO");
        const std::string scenario = g.testFolderSet ? g.testScenario
                                     : env          ? std::string(env)
                                                    : std::string();
        if (!scenario.empty()) {
            source = isJsonText(scenario) ? "the test's scenario" : scenario;
            s.hvk = hvkOfScenario(readScenario(scenario));
        } else {
            s.hvk = Json::parse(builtinHvkText());
        }
    }
    try {
        if (!s.hvk.is_null())
            validateHvk(s.hvk);
    } catch (const ScenarioError& e) {
        throw ScenarioError(source + ": " + e.what());
    }
    // A session started from a scenario or the built-in host keeps what it
    // started from, a host without the `hvk` member too (a null state), so
    // that the folder's later runs neither gain the built-in adapters nor
    // read the scenario again.
    s.unsaved = !fromState;
    s.psocReserved.clear();
    s.faults.clear();
    if (s.hvk.is_object() && s.hvk.contains("faults"))
        s.faults.add(s.hvk["faults"]);
    if (!s.dir.empty()) {
        Json extra;
        const std::string path = s.dir + "/" + kFaultFile;
        if (simcommon::readJsonFile(path, extra)) {
            try {
                FaultRules::validate(extra, "faults");
            } catch (const ScenarioError& e) {
                throw ScenarioError(path + ": " + e.what());
            }
            s.faults.add(extra);
        }
    }
    clockFromHost(s);
    TranscriptLine line = startLine("session");
    line["event"] = "start";
    line["source"] = source;
    line["pid"] = simcommon::processId();
    s.transcript.append(line);
    // The start line is written at once, so a run waiting on the lock sees who holds it.
    s.transcript.flush();
    // The timeline counts from now; the folder's hvk-timeline.json joins it.
    timelineSessionStarted(s);
}

// Ends the session; called with the session lock held, which it gives up
// while it joins the platform's own threads.
void closeSession(Global& g, std::unique_lock<std::recursive_mutex>& held) {
    Session& s = g.session;
    if (!s.open)
        return;
    std::vector<std::thread> threads = std::move(s.notifiers);
    s.notifiers.clear();
    held.unlock();
    notifierStop();  // the driver's thread that calls the library (HvkTimeline.cpp)
    for (std::thread& t : threads) {
        if (t.joinable())
            t.join();
    }
    held.lock();
    if (!s.open)
        return;
    TranscriptLine line = startLine("session");
    line["event"] = "end";
    Json open = Json::array();
    for (const auto& entry : s.channels) {
        if (entry.second.destroyed)
            continue;
        Json h = Json::object();
        h["handle"] = hex32(static_cast<uint32_t>(entry.first));
        h["minor"] = entry.second.minor;
        h["begun"] = entry.second.begun;
        open.push_back(std::move(h));
    }
    line["undestroyed"] = open;
    line["pid"] = simcommon::processId();
    s.transcript.append(line);
    endPsocReservations(s);
    if (s.unsaved && !s.dir.empty()) {
        try {
            simcommon::writeJsonFileAtomically(s.dir + "/" + kStateFile, s.hvk);
            s.unsaved = false;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hvk stand-in: %s\n", e.what());
        }
    }
    // What the rules matched and did joins what the folder's earlier
    // sessions counted, while the folder is still held.
    if (!s.faults.empty() && !s.dir.empty() && s.lock.held()) {
        try {
            simcommon::addToTallyFile(s.dir + "/" + kFaultTallyFile, s.faults.tally());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hvk stand-in: %s\n", e.what());
        }
    }
    s.transcript.release();
    s.lock.release();
    s.channels.clear();
    simFdsDropAll();
    s.faults.clear();
    s.hvk = Json();
    simcommon::forgetAllIndexes();
    s.open = false;
}

// Runs as the process ends normally, after its static objects and exit
// handlers (the libraries' own exit hooks among them), so the handles they
// destroy on the way out are not listed as left open.
__attribute__((destructor(101))) void endAtExit() {
    Global& g = global();
    std::unique_lock<std::recursive_mutex> held(g.mu);
    // A forked child leaves its parent's session alone.
    if (!g.session.open || g.session.owner != simcommon::processId())
        return;
    closeSession(g, held);
    g.exited = true;
}

}  // namespace

std::recursive_mutex& sessionMutex() {
    return global().mu;
}

Session& session() {
    Global& g = global();
    Session& s = g.session;
    if (s.open && s.owner != simcommon::processId()) {
        // A forked child starts afresh without its parent's lock or lines.
        s.open = false;
        s.channels.clear();
        s.notifiers.clear();
    }
    if (!s.open && !g.exited) {
        try {
            openSession(g);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hvk stand-in: %s\n", e.what());
            s.hvk = Json();
            s.unsaved = false;
            s.open = true;
        }
    }
    // Steps of the timeline that are due happen before anything looks at the host.
    advanceTimeline(s);
    return s;
}

std::string threadRole() {
    if (tNotifier)
        return "notifier";
    char name[32] = {0};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 ||
        static_cast<long>(::getpid()) == static_cast<long>(::gettid()))
        return "command";
    const std::string n(name);
    if (n.find("poll") != std::string::npos)
        return "poll";
    if (n.find("monitor") != std::string::npos || n.find("encl") != std::string::npos)
        return "monitor";
    if (n.find("deliver") != std::string::npos || n.find("event") != std::string::npos)
        return "delivery";
    return "command";
}

void markNotifierThread() {
    tNotifier = true;
}

TranscriptLine startLine(const char* kind, int adapter) {
    TranscriptLine line;
    line["kind"] = kind;
    if (adapter >= 0) {
        line["adapter"] = adapter;
        Session& s = global().session;
        if (const Json* a = adapterAt(s, adapter))
            line["minor"] = num(*a, "minor");
    }
    return line;
}

void finishLine(Session& s, TranscriptLine& line, int status, int err,
                const std::optional<FaultEffect>& fault) {
    if (fault)
        line["fault"] = fault->name;
    line["status"] = status;
    if (err != 0)
        line["errno"] = errnoName(err);
    line["pid"] = simcommon::processId();
    line["thread"] = threadRole();
    s.transcript.append(line);
}

std::string dataDigest(const Session& s, const void* data, size_t n) {
    corbelixsim::Sha256 h;
    h.update(s.digestSalt.data(), s.digestSalt.size());
    h.update(data, n);
    const corbelixsim::Sha256::Digest d = h.finish();
    return simcommon::hex(d.data(), 8);
}

std::string hex16(uint32_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
    return buf;
}

bool imageBytes(const Json& v, std::vector<uint8_t>& out) {
    if (!v.is_string())
        return false;
    std::string digits;
    for (char ch : v.get<std::string>()) {
        if (ch != ' ' && ch != '\n' && ch != '\t')
            digits.push_back(ch);
    }
    return simcommon::unhex(digits, out);
}

const Json& platformFacts(const Session& s) {
    static const Json* empty = new Json(Json::object());
    const Json& p = member(s.hvk, "platform");
    return p.is_object() ? p : *empty;
}

Json* adapterAt(Session& s, int position) {
    if (!s.hvk.is_object() || position < 0)
        return nullptr;
    auto it = s.hvk.find("adapters");
    if (it == s.hvk.end() || !it->is_array() || static_cast<size_t>(position) >= it->size())
        return nullptr;
    return &(*it)[static_cast<size_t>(position)];
}

int adapterCount(const Session& s) {
    const Json& a = member(s.hvk, "adapters");
    return a.is_array() ? static_cast<int>(a.size()) : 0;
}

int adapterByMinor(const Session& s, int minor) {
    const Json& list = member(s.hvk, "adapters");
    if (!list.is_array())
        return -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (static_cast<int>(num(list[i], "minor", ~0ULL)) == minor)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Test control

std::string freshFolder(const std::string& prefix, const std::string& name) {
    std::string leaf = prefix + "-" + std::to_string(::getpid()) + "-" + name;
    for (char& c : leaf) {
        if (c == '/')
            c = '_';
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / leaf;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return dir.string();
}

void startSession(const std::string& folder, const std::string& scenario) {
    Global& g = global();
    std::unique_lock<std::recursive_mutex> held(g.mu);
    closeSession(g, held);
    g.exited = false;
    if (folder.empty())
        throw std::runtime_error("hvk stand-in: a test session needs a folder");
    simcommon::makeStateDir(folder);
    for (const char* f : {kStateFile, kTranscriptFile, kFaultFile, kFaultTallyFile})
        ::unlink((folder + "/" + f).c_str());
    g.testFolderSet = true;
    g.testFolder = folder;
    g.testScenario = scenario;
    try {
        openSession(g);
    } catch (const std::exception& e) {
        closeSession(g, held);
        throw std::runtime_error(std::string("hvk stand-in: ") + e.what());
    }
}

void injectFault(const std::string& rulesJson) {
    Json rules;
    try {
        rules = Json::parse(rulesJson);
        FaultRules::validate(rules, "fault");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("hvk stand-in: ") + e.what());
    }
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    session().faults.add(rules);
}

void clearFaults() {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    session().faults.clear();
}

void advanceClockMs(uint64_t ms) {
    advanceMs(ms);
    // What the timeline holds for the new time happens now, unless a thread
    // is inside the stand-in (it may be waiting on this very clock): then
    // it happens at the next platform call, and moving the clock never waits.
    Global& g = global();
    std::unique_lock<std::recursive_mutex> held(g.mu, std::try_to_lock);
    if (held.owns_lock() && g.session.open && g.session.owner == simcommon::processId())
        advanceTimeline(g.session);
}

uint64_t clockMs() {
    return monotonicMs();
}

std::vector<std::string> transcript(size_t from) {
    std::string dir;
    {
        std::lock_guard<std::recursive_mutex> held(sessionMutex());
        Global& g = global();
        if (g.session.open)
            g.session.transcript.flush();
        dir = g.session.open ? g.session.dir : g.testFolder;
    }
    std::vector<std::string> lines;
    if (dir.empty())
        return lines;
    FILE* f = std::fopen((dir + "/" + kTranscriptFile).c_str(), "r");
    if (!f)
        return lines;
    std::string line;
    size_t index = 0;
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
        if (ch != '\n') {
            line.push_back(static_cast<char>(ch));
            continue;
        }
        if (index++ >= from)
            lines.push_back(line);
        line.clear();
    }
    std::fclose(f);
    return lines;
}

bool pullDevice(int minor, uint16_t handle) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    Json* a = adapterAt(s, adapterByMinor(s, minor));
    if (!a || !removeDevice(*a, handle))
        return false;
    s.unsaved = true;
    return true;
}

std::string state() {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    return session().hvk.dump();
}

void endSession() {
    Global& g = global();
    std::unique_lock<std::recursive_mutex> held(g.mu);
    closeSession(g, held);
}

}  // namespace hvksim
