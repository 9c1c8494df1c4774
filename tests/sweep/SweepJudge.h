// What the fault sweep asks of every run: the requests of a clean run it
// fails, the faults it fails them with, and the four checks of a faulted run.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/sweep/SweepRun.h"

namespace sweep {

// One request of a clean run, as a fault rule names it: a DCMD by its
// opcode, any other library command by its type and number, and the n-th
// call of it in the run.
struct Target {
    std::string request;  // "0x02010000", or "ctrlInfo(1,0)"
    int call = 1;
    nlohmann::json rule;  // the fault rule's matching members
    bool isList = false;  // QJ_INIT_LIB or QJ_GET_CTRL_LIST: a controller list comes back
    bool reads = false;   // data comes back from the controller
    unsigned length = 0;  // the data area's size
    bool changed = false; // the clean run's request changed the host
    bool hvk = false;     // a request of the HBA platform stand-in, failed by its own rules
    std::string name() const { return request + "#" + std::to_string(call); }
};

// The requests of a run's transcript, each call of each in order.
std::vector<Target> targetsOf(const std::vector<nlohmann::json>& transcript);
// The same of the HBA platform stand-in's transcript: its MPI requests
// ("mpi(0x04 9/5 a6)": function, CONFIG page and action) and its driver
// callbacks ("invoke(22)").
std::vector<Target> hvkTargetsOf(const std::vector<nlohmann::json>& transcript);

// The request name of a transcript line, "" for one the sweep leaves alone.
std::string requestOf(const nlohmann::json& line);
std::string hvkRequestOf(const nlohmann::json& line);

struct Fault {
    std::string name;     // as the table shows it
    nlohmann::json what;  // the rule's action members
};

// The faults that make sense for the target, in table order.
std::vector<Fault> faultsFor(const Target& target);

// The record faults of a request that reads data: its data delivered empty,
// cut at 8 bytes, and cut at half (each once, when the area is that long).
std::vector<Fault> recordFaultsFor(const Target& target);

// What the host holds, with the members that move by themselves between two
// runs of the same command (clocks, counters of requests) left out.
nlohmann::json settledState(const nlohmann::json& state);

// What a change command's host must end as when one of its reads is
// delivered empty or cut: the clean run's end with Success, or its start
// with Failure (both settled).
struct StateCheck {
    nlohmann::json initial;
    nlohmann::json clean;
};

struct Finding {
    std::string check;   // "crash", "xml", "json", "status", "change", "state"
    std::string detail;
};

// The four checks of a run of `args` whose `target` failed with `fault`,
// against the clean run's transcripts (the simulated RAID library's and the
// HBA platform stand-in's); with `state`, and a fault that cuts the data,
// the fifth: the host ends as `state` allows (the run's Outcome::state).
std::vector<Finding> judge(const std::vector<std::string>& args, const Outcome& run,
                           const Target* target, const Fault* fault,
                           const std::vector<nlohmann::json>& cleanTranscript,
                           const std::vector<nlohmann::json>& cleanHvkTranscript = {},
                           const StateCheck* state = nullptr);

}  // namespace sweep
