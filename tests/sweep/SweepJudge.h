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

// The errors a driver answers an open, an ioctl or a callback with.
extern const char* const kDriverErrnos[12];

// The requests of a run's transcript, each call of each in order, counted
// as the stand-ins count a rule's calls: per rule, so per adapter when the
// rule names one (the HBA side's requests are named "aM request" then).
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
// cut at 8 bytes, and cut at half (each when the area is that long), at
// its call and every asking after it, so that no second asking heals it.
std::vector<Fault> recordFaultsFor(const Target& target);

// The faults of a list whose count disagrees with its entries: none, one
// less and one more than the entries written, and the most it holds.
std::vector<Fault> listCountFaultsFor(const Target& target);

// A rule that fires from its call on, every time the request is asked again.
nlohmann::json everyAsking(nlohmann::json what);

// The rules of `rules` that the run's stand-in says never fired (its
// fired file, else the transcript's fault marks), as the rules read.
std::vector<nlohmann::json> unfired(const Outcome& run, bool hvk, const nlohmann::json& rules);

// What the host holds, with the members that move by themselves between two
// runs of the same command (clocks, counters of requests, what a session
// registers with the driver) left out.
nlohmann::json settledState(const nlohmann::json& state);

// An adapter of hvk-state.json without what its driver delivers to the
// session that registered (the event mask), which each session sets anew.
void dropDriverEvents(nlohmann::json& adapter);

// What a command's host must end as under any fault: the clean run's end
// with Success, or its start with Failure (both settled; the same for a
// command that changes nothing).
struct StateCheck {
    nlohmann::json initial;
    nlohmann::json clean;
};

struct Finding {
    std::string check;   // "crash", "xml", "json", "status", "change", "state"
    std::string detail;
};

// The checks of a run of `args` (crash, xml, json, status); with `state`
// the last: the host ends as `state` allows (the run's Outcome::state).
std::vector<Finding> judge(const std::vector<std::string>& args, const Outcome& run,
                           const StateCheck* state = nullptr);

// What the first result block of a run says: `Status "Description"`.
std::string saidBy(const std::vector<std::string>& args, const Outcome& run);

}  // namespace sweep
