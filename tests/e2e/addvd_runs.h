// What the end-to-end tests of the per-drive and SSD-cache forms of add vd
// share: their scenarios, the status block of a J run and the requests a host
// was sent.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace addvdruns {

constexpr const char* kCfgAdd = "0x04020000";   // a new configuration
constexpr const char* kMakeEpd = "0x04070200";  // a drive made an EPD
constexpr const char* kSetPool = "0x03100100";  // an SSD cache's pool replaced

inline std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/addvd/" + name + ".json";
}

// The "Command Status" block of a J run.
inline nlohmann::json commandStatus(const e2e::RunResult& r) {
    nlohmann::json block;
    FIRST_JSON_BLOCK(r, block);
    return block["Command Status"];
}

// How many requests of the opcode the host was sent.
inline int requestsOf(const e2e::SimHost& host, const std::string& opcode) {
    int n = 0;
    for (const nlohmann::json& request : e2e::transcriptOf(host.dir()))
        n += request.value("opcode", "") == opcode ? 1 : 0;
    return n;
}

}  // namespace addvdruns
