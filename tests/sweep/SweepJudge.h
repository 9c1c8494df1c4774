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

struct Finding {
    std::string check;   // "crash", "xml", "json", "status", "change"
    std::string detail;
};

// The four checks of a run of `args` whose `target` failed with `fault`,
// against the clean run's transcripts (the simulated RAID library's and the
// HBA platform stand-in's).
std::vector<Finding> judge(const std::vector<std::string>& args, const Outcome& run,
                           const Target* target, const Fault* fault,
                           const std::vector<nlohmann::json>& cleanTranscript,
                           const std::vector<nlohmann::json>& cleanHvkTranscript = {});

}  // namespace sweep
