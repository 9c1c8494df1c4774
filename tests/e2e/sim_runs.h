// Helpers of the end-to-end tests that run one command against a simulated
// host: a fresh state folder per run, a scenario, faults, and the views of
// the output the tests compare.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// --- A fresh host set up in one go: scenario, faults, time zone and clock.

// The wrappers that run the tool at a host clock under libfaketime: stopped
// at `when` ("YYYY-MM-DD hh:mm:ss"), or starting at it and running on.
inline std::vector<std::string> clockStoppedAt(const std::string& when) {
    return {"faketime", "-f", when};
}
inline std::vector<std::string> clockStartingAt(const std::string& when) {
    return {"faketime", when};
}

struct FreshHost {
    std::string scenario;            // a scenario file, or "" for the built-in host
    nlohmann::json faults;           // fault rules written to the state folder first
    std::string tz;                  // the run's TZ; inherited when empty
    std::vector<std::string> clock;  // clockStoppedAt/clockStartingAt; the real clock when empty
};

// Runs the command on a fresh state folder set up as `host` says; the folder
// is handed back in *simDir when asked. (run() adds what a sanitizer build
// needs under a clock wrapper.)
inline RunResult runOnHost(const std::vector<std::string>& args, const FreshHost& host,
                           std::string* simDir = nullptr) {
    RunOptions options;
    const std::string dir = makeTempDir();
    options.env["TOVRANE_SIM_DIR"] = dir;
    if (!host.scenario.empty())
        options.env["TOVRANE_SIM_SCENARIO"] = host.scenario;
    if (!host.tz.empty())
        options.env["TZ"] = host.tz;
    if (!host.faults.is_null())
        std::ofstream(dir + "/faults.json") << host.faults.dump();
    options.wrapper = host.clock;
    if (simDir)
        *simDir = dir;
    return run(args, options);
}

// The built-in host as a scenario file <name>.json in a fresh folder, changed
// by `change`: the state that `firstRun` on a fresh built-in host set up as
// `setup` (its zone and clock) leaves behind.
inline std::string builtInHostWith(const std::string& name,
                                   const std::function<void(nlohmann::json&)>& change,
                                   const std::vector<std::string>& firstRun,
                                   const FreshHost& setup = {}) {
    std::string dir;
    const RunResult first = runOnHost(firstRun, setup, &dir);
    std::ifstream in(dir + "/state.json");
    // A host made from a run that failed, or that left no state, would stand
    // for the built-in host in every test that uses it.
    if (first.exitCode != 0 || !in) {
        const std::string why = "the run that makes host " + name + " ended with " +
                                std::to_string(first.exitCode) + (in ? "" : " and left no state") +
                                "; its standard error:\n" + first.err;
        ADD_FAILURE() << why;
        throw std::runtime_error(why);
    }
    nlohmann::json doc = nlohmann::json::parse(in);
    change(doc);
    const std::string path = makeTempDir() + "/" + name + ".json";
    std::ofstream(path) << doc.dump(2);
    return path;
}

// --- end of the fresh-host block

// A scenario's capability word `word` of `caps` (a "0x%08X" text, 0 when
// absent) with `bits` set as well.
inline void addCapabilityBits(nlohmann::json& caps, const char* word, unsigned long bits) {
    unsigned long value = 0;
    if (caps.contains(word))
        value = std::stoul(caps[word].get<std::string>(), nullptr, 0);
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lX", value | bits);
    caps[word] = text;
}

// Runs the command on a fresh state folder that starts from `scenarioPath`
// (the built-in host when empty), with `faults` written to the folder first;
// the folder is handed back in *simDir when asked.
inline RunResult runOnHost(const std::vector<std::string>& args, const std::string& scenarioPath,
                           const nlohmann::json& faults = nlohmann::json(),
                           std::string* simDir = nullptr) {
    return runOnHost(args, FreshHost{scenarioPath, faults, "", {}}, simDir);
}

// The payload with the host's own system name left out: it is not part of
// what the command reports.
inline std::string hostNeutralPayload(const RunResult& r) {
    return hostIndependentPayload(r.out);
}

// Runs the command in text and with J on fresh hosts set up as `host` and
// compares each payload with the golden file <golden>.txt or <golden>_J.txt;
// both runs must end with exitCode.
inline void expectGoldenRuns(const std::string& golden, const std::vector<std::string>& args,
                             const FreshHost& host, int exitCode = 0) {
    for (bool j : {false, true}) {
        SCOPED_TRACE(golden + (j ? " J" : ""));
        std::vector<std::string> command = args;
        if (j)
            command.push_back("J");
        const RunResult r = runOnHost(command, host);
        EXPECT_XML_OK(r);
        if (j) {
            nlohmann::json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        EXPECT_GOLDEN(golden + (j ? "_J.txt" : ".txt"), hostNeutralPayload(r));
    }
}

// The same on fresh hosts made from scenarioPath (the built-in host when empty).
inline void expectGoldenRuns(const std::string& golden, const std::vector<std::string>& args,
                             const std::string& scenarioPath, int exitCode = 0) {
    expectGoldenRuns(golden, args, FreshHost{scenarioPath, nlohmann::json(), "", {}}, exitCode);
}

// Runs the command in text and with J on fresh hosts set up as `host`; both
// runs must end with exitCode, and the one golden file `golden` holds both
// payloads, the text first, then a "==== J ====" line and the J payload.
inline void expectGoldenPair(const std::string& golden, std::vector<std::string> args,
                             const FreshHost& host, int exitCode) {
    const RunResult text = runOnHost(args, host);
    EXPECT_XML_OK(text);
    EXPECT_EQ(text.exitCode, exitCode);
    args.push_back("J");
    const RunResult js = runOnHost(args, host);
    nlohmann::json doc;
    EXPECT_ONE_JSON(js, doc);
    EXPECT_EQ(js.exitCode, exitCode);
    EXPECT_GOLDEN(golden, hostIndependentPayload(text.out) + "\n==== J ====\n" +
                              hostIndependentPayload(js.out));
}

// The simulator's transcript of a state folder: one JSON object per request.
inline std::vector<nlohmann::json> transcriptOf(const std::string& simDir) {
    return transcript(simDir);
}

// The position (from 1) among a run's drive-record reads (KX_DCMD_PD_GET_INFO)
// of the last read of device `deviceId`; 0 when there is none. A fault on
// that call fails the table row's own read of the device.
inline int lastRecordReadOf(const std::string& simDir, int deviceId) {
    int calls = 0, last = 0;
    for (const nlohmann::json& j : transcriptOf(simDir)) {
        if (j.value("opcode", "") != "0x02020000")
            continue;
        ++calls;
        const std::string mbox = j.value("mbox", "");
        if (std::stoi(mbox.substr(2, 2) + mbox.substr(0, 2), nullptr, 16) == deviceId)
            last = calls;
    }
    return last;
}

// A file's whole text (empty when it cannot be read).
inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scenario file in a fresh folder, made from the one at `path` with one
// change; its path.
inline std::string scenarioVariant(const std::string& path,
                                   const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json doc = nlohmann::json::parse(fileText(path));
    change(doc);
    const std::string out = makeTempDir() + "/" + path.substr(path.find_last_of('/') + 1);
    std::ofstream(out) << doc.dump(2);
    return out;
}

// The words of a command as it is typed, split at single spaces.
inline std::vector<std::string> commandWords(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

}  // namespace e2e

// The first result block of a J run (empty when there is none).
#define FIRST_JSON_BLOCK(result, block)                                            \
    do {                                                                           \
        nlohmann::json doc_;                                                       \
        EXPECT_ONE_JSON(result, doc_);                                             \
        block = doc_.contains("Controllers") && !doc_["Controllers"].empty()       \
                    ? doc_["Controllers"][0]                                       \
                    : nlohmann::json::object();                                    \
    } while (0)
