// What a refused command must never have sent: the requests of a state
// folder's transcripts that write, command or change.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"

namespace e2e {

// A RAID-library request that moves data out or none at all, or that the
// simulator records as a change (a request moving data both ways is a read
// unless it changed something); an MPI request moving data out, a
// configuration page written, or a RAID action other than the two queries
// every volume read makes.
inline std::vector<nlohmann::json> changingRequests(const std::string& simDir) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& line : transcript(simDir)) {
        const std::string dir = line.value("dir", "read");
        if (line.value("changed", false) || (dir != "read" && dir != "both"))
            out.push_back(line);
    }
    std::ifstream in(simDir + "/hvk-transcript.jsonl");
    for (std::string text; std::getline(in, text);) {
        const nlohmann::json line = nlohmann::json::parse(text);
        if (line.value("kind", "") != "mpi")
            continue;
        const std::string function = line.value("function", "");
        const int action = line.value("action", 0);
        const std::string raidAction = line.value("raidAction", "");
        if (line.value("dataOut", 0) > 0 ||
            (function == "0x04" && (action == 2 || action == 3 || action == 4)) ||
            (function == "0x15" && raidAction != "0x01" && raidAction != "0x23"))
            out.push_back(line);
    }
    return out;
}

}  // namespace e2e
