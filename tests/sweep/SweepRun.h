// One run of the tool for the fault sweep: the binary on a fresh state folder
// of its own, with a deadline, safe to call from several threads at once.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sweep {

struct Outcome {
    std::string out;
    std::string err;
    int exitCode = -1;     // 0-255 when the process ended by itself
    int signal = 0;        // the signal that ended it, else 0
    bool timedOut = false;  // killed at the deadline
    std::vector<nlohmann::json> transcript;  // the simulator's lines of the run
};

struct Host {
    std::string scenario;   // a scenario file, or "" for the built-in host
    nlohmann::json faults;  // fault rules, or null
};

// Runs `tool args` on a fresh state folder set up as `host` says, then
// removes the folder; the process is killed after `seconds`.
Outcome runTool(const std::string& tool, const std::vector<std::string>& args, const Host& host,
                int seconds);

// Empty when the text is one well-formed XML document, else the checker's complaint.
std::string xmlComplaint(const std::string& text);

}  // namespace sweep
