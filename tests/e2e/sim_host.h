// One simulated host kept across the runs of an end-to-end test: a state
// folder started from a scenario (or the built-in host), fault rules for the
// later runs, runs at a stopped host clock under libfaketime, and views of
// what the simulator kept and was asked.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace e2e {

// The first controller's block of a J run (empty when there is none); the
// payload must be one JSON document.
inline nlohmann::json controllerBlock(const RunResult& r) {
    nlohmann::json doc;
    EXPECT_ONE_JSON(r, doc);
    if (doc.is_object() && doc.contains("Controllers") && !doc["Controllers"].empty())
        return doc["Controllers"][0];
    return nlohmann::json::object();
}

// The command with J appended; the status block and the response data of
// a J run (empty objects when there are none).
inline std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}
inline nlohmann::json cmdStatusOf(const RunResult& r) {
    return controllerBlock(r).value("Command Status", nlohmann::json::object());
}
inline nlohmann::json responseDataOf(const RunResult& r) {
    return controllerBlock(r).value("Response Data", nlohmann::json::object());
}

class SimHost {
  public:
    // scenarioPath: a scenario file, or empty for the built-in host.
    explicit SimHost(const std::string& scenarioPath = "")
        : dir_(makeTempDir()), scenario_(scenarioPath) {}

    const std::string& dir() const { return dir_; }

    void faults(const nlohmann::json& rules) const {
        std::ofstream(dir_ + "/faults.json") << rules.dump();
    }

    // A run at the host's clock `when` ("YYYY-MM-DD hh:mm:ss", stopped, UTC),
    // or at the real clock when empty.
    RunResult run(const std::vector<std::string>& args, const std::string& when = "") const {
        RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = dir_;
        if (!scenario_.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario_;
        if (!when.empty()) {
            options.env["TZ"] = "UTC";
            options.env["FAKETIME_NO_CACHE"] = "1";
            options.wrapper = clockStoppedAt(when);
        }
        return e2e::run(args, options);
    }

    // A run at the real clock with options of its own (files in the working
    // directory, more environment); the host's folder and scenario are added.
    RunResult runWith(const std::vector<std::string>& args, RunOptions options) const {
        options.env["TOVRANE_SIM_DIR"] = dir_;
        if (!scenario_.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario_;
        return e2e::run(args, options);
    }

    // The host as the simulator keeps it (empty before the first run).
    std::string stateText() const { return fileText(dir_ + "/state.json"); }
    nlohmann::json state() const { return nlohmann::json::parse(stateText()); }

    // The mailboxes of the DCMD requests of `opcode` the host served.
    std::vector<std::string> mailboxes(const std::string& opcode) const {
        std::vector<std::string> out;
        for (const nlohmann::json& request : transcript(dir_)) {
            if (request.value("opcode", "") == opcode)
                out.push_back(request.value("mbox", ""));
        }
        return out;
    }

  private:
    std::string dir_;
    std::string scenario_;
};

// A command as it was typed, for headings and traces.
inline std::string joinedArgs(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// One command of a sequence on one host and the exit code it must end with.
using Step = std::pair<std::vector<std::string>, int>;

// Runs the steps on the host at the stopped clock `when`; their payloads,
// each headed by "== " and its command. A step ending in J must print one
// JSON document.
inline std::string followSteps(const SimHost& host, const std::vector<Step>& steps,
                               const std::string& when) {
    std::string text;
    for (const auto& [args, exitCode] : steps) {
        SCOPED_TRACE(joinedArgs(args));
        const RunResult r = host.run(args, when);
        EXPECT_XML_OK(r);
        if (!args.empty() && args.back() == "J") {
            nlohmann::json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        text += "== " + joinedArgs(args) + "\n" + hostIndependentPayload(r.out);
    }
    return text;
}

}  // namespace e2e
