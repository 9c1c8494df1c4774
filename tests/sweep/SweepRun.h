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
    std::vector<nlohmann::json> hvkTranscript;  // the HBA platform stand-in's lines
    nlohmann::json state;  // what the host holds as the run ends (Host::state), else null
    // What each stand-in says of its fault rules, in rule order: {"rule",
    // "matched", "fired"} (faults-fired.json, hvk-faults-fired.json); null
    // when the stand-in wrote none.
    nlohmann::json fired, hvkFired;
};

struct Host {
    std::string scenario;   // a scenario file, or "" for the built-in host
    nlohmann::json faults;  // fault rules, or null
    std::string seed;       // a folder whose files the fresh folder starts with, or ""
    nlohmann::json hvkFaults;  // fault rules of the HBA platform stand-in, or null
    bool state = false;        // read what the host holds as the run ends into Outcome::state
};

// What the state folder `dir` says the host holds: {"raid": state.json,
// "hvk": hvk-state.json}, each null when the file is not there or does not
// read.
nlohmann::json stateOf(const std::string& dir);

// Runs `tool args` on a fresh state folder set up as `host` says (the folder
// is also the working directory, whose corbelixconfit.ini keeps the HBA
// library's debug log there), then removes the folder unless `keep` names
// where it is left; the process is killed after `seconds`.
Outcome runTool(const std::string& tool, const std::vector<std::string>& args, const Host& host,
                int seconds, std::string* keep = nullptr);

// Runs `tool args` in `dir`, a state folder already set up (its fault files
// and its corbelixconfit.ini are the caller's), which it leaves in place for
// the next run; the run's transcripts are taken out of the folder.
Outcome runIn(const std::string& tool, const std::vector<std::string>& args,
              const std::string& dir, const std::string& scenario, int seconds);

// A fresh, empty folder of the sweep's own under the temporary folder.
std::string freshDir();

// Empty when the text is one well-formed XML document, else the checker's complaint.
std::string xmlComplaint(const std::string& text);

}  // namespace sweep
