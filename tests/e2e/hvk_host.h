// Runs of the real binary against the HBA stand-in: one state folder kept
// run after run, as on one machine, with the stand-in's fault rules, its
// request transcript and its kept state at hand.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace e2e {

// A test name from a row's words: "node: IOC facts" is NodeIOCFacts.
inline std::string caseName(const char* words) {
    std::string name;
    bool upper = true;
    for (const char* c = words; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The scenario file of an HBA fixture by its name.
inline std::string hvkFixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/hvk/" + name + ".json";
}

struct HvkHost {
    // An empty scenario: the built-in host.
    explicit HvkHost(std::string scenarioPath) : scenario(std::move(scenarioPath)) {}

    std::string scenario;
    std::string simDir = makeTempDir();

    // The library's debug log stays in the run's own folder.
    RunResult run(const std::vector<std::string>& args) const {
        RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        if (!scenario.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = makeTempDir();
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    // A run with the host's clock stopped at `now` in UTC, in a fresh working
    // folder holding `files`, both libraries' debug logs kept there.
    RunResult runStoppedAt(const std::string& now, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& files = {}) const {
        RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.env["TZ"] = "UTC";
        options.wrapper = clockStoppedAt(now);
        options.workDir = makeTempDir();
        options.files = files;
        options.files["corbelixconf.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    // The stand-in's fault rules (JSON text) for the runs that follow.
    void faults(const std::string& rules) const {
        std::ofstream(simDir + "/hvk-faults.json") << rules;
    }
    // The stand-in's request lines, in order, from the `from`-th on (a
    // test of many runs on one folder reads only each run's own).
    std::vector<nlohmann::json> transcript(size_t from = 0) const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        size_t n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (n >= from)
                lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    size_t transcriptLines() const {
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    // The configuration pages written (current or NVRAM) to any adapter.
    int configPageWrites(size_t from = 0) const {
        int writes = 0;
        for (const nlohmann::json& line : transcript(from))
            if (line.value("function", "") == "0x04" &&
                (line.value("action", -1) == 2 || line.value("action", -1) == 4))
                ++writes;
        return writes;
    }
    // The kept record of the adapter at `minor`; empty before any change.
    nlohmann::json adapterState(int minor = 0) const {
        std::ifstream in(simDir + "/hvk-state.json");
        if (!in)
            return nlohmann::json::object();
        const nlohmann::json state = nlohmann::json::parse(in);
        if (!state.is_object())  // a host without adapters
            return nlohmann::json::object();
        for (const nlohmann::json& a : state.value("adapters", nlohmann::json::array()))
            if (a.value("minor", -1) == minor)
                return a;
        return nlohmann::json::object();
    }
};

// What tools/hvksimctl printed (its errors too) and its exit code.
struct CtlResult {
    int exitCode = -1;
    std::string out;
};
inline CtlResult hvksimctl(const std::string& args) {
    const std::string cmd = std::string(TOVRANE_FIXTURES) + "/../../tools/hvksimctl " + args + " 2>&1";
    CtlResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace e2e
