// Helpers of the end-to-end tests that run one command against a simulated
// host: a fresh state folder per run, a scenario, faults, and the views of
// the output the tests compare.
#pragma once

#include <fstream>

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// Runs the command on a fresh state folder that starts from `scenarioPath`
// (the built-in host when empty), with `faults` written to the folder first;
// the folder is handed back in *simDir when asked.
inline RunResult runOnHost(const std::vector<std::string>& args, const std::string& scenarioPath,
                           const nlohmann::json& faults = nlohmann::json(),
                           std::string* simDir = nullptr) {
    RunOptions options;
    const std::string dir = makeTempDir();
    options.env["TOVRANE_SIM_DIR"] = dir;
    if (!scenarioPath.empty())
        options.env["TOVRANE_SIM_SCENARIO"] = scenarioPath;
    if (!faults.is_null())
        std::ofstream(dir + "/faults.json") << faults.dump();
    if (simDir)
        *simDir = dir;
    return run(args, options);
}

// The payload with the host's own system name left out: it is not part of
// what the command reports.
inline std::string hostNeutralPayload(const RunResult& r) {
    static const std::regex text("Operating system = [^\n]*");
    static const std::regex js("\"Operating system\" : \"[^\"]*\"");
    return std::regex_replace(std::regex_replace(payload(r.out), text, "Operating system = <os>"),
                              js, "\"Operating system\" : \"<os>\"");
}

// Runs the command in text and with J on fresh hosts made from
// scenarioPath and compares each payload with the golden file <golden>.txt
// or <golden>_J.txt; both runs must end with exitCode.
inline void expectGoldenRuns(const std::string& golden, const std::vector<std::string>& args,
                             const std::string& scenarioPath, int exitCode = 0) {
    for (bool j : {false, true}) {
        SCOPED_TRACE(golden + (j ? " J" : ""));
        std::vector<std::string> command = args;
        if (j)
            command.push_back("J");
        const RunResult r = runOnHost(command, scenarioPath);
        EXPECT_XML_OK(r);
        if (j) {
            nlohmann::json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        EXPECT_GOLDEN(golden + (j ? "_J.txt" : ".txt"), hostNeutralPayload(r));
    }
}

// The simulator's transcript of a state folder: one JSON object per request.
inline std::vector<nlohmann::json> transcriptOf(const std::string& simDir) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(simDir + "/transcript.jsonl");
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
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
