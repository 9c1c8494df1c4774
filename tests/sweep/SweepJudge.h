// What the fault sweep asks of every run: the requests of a clean run it
// fails, the faults it fails them with, and the four checks of a faulted run.
#pragma once

#include <string>
#include <utility>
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
    bool writes = false;  // the request asks the firmware to change something
    nlohmann::json object; // the members naming what it asks about: a DCMD's first mailbox byte, a SCSI IO's device and opcode
    // The record of recordPairs() a RAID-side request reads or writes ("" for
    // none): one opcode may read several records by its mailbox, and a cut
    // of each is tried apart.
    std::string record;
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

// The refusal of a read of one object (a drive's information, one drive's
// INQUIRY) on every asking from its first: a status 3 on the RAID side,
// IOCStatus 0x0004 for an MPI request (none for other requests).
Fault persistentFaultFor(const Target& target);
// No reply to an MPI request on every asking of the target's object from
// its `call`-th (none for other requests).
Fault unansweredFaultFor(const Target& target, int call);

// An HBA-side page read refused as an invalid page (IOCStatus 0x0022) at
// its call, and from it on every asking; none for any other request.
std::vector<Fault> invalidPageFaultsFor(const Target& target);

// Counts of -1 and 0 for a page read that counts what a command goes over
// (volume page 0, configuration page 0, SAS IO unit pages 0 and 1).
std::vector<Fault> miscountFaultsFor(const Target& target);

// Whether a command acts on several targets or options: an object path
// with a list, a range or "all" (`/c0/e252/s3,5`, `s0-3`, `/c0/vall`),
// `each`, a value listing several (`size=100GB,200GB`), or two options or
// more on one target.
bool overSeveral(const std::vector<std::string>& args);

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

// Where the failed request stands in the clean run: a read or a write, and
// whether a write came before it.
struct FaultPlace {
    bool read = true;
    bool writeBefore = false;
};

// The place of `faulted` among the clean run's requests of its side.
FaultPlace placeOf(const std::vector<Target>& targets, const Target& faulted);

struct Finding {
    Finding(std::string check_, std::string detail_, std::string kind_ = std::string())
        : check(std::move(check_)), detail(std::move(detail_)), kind(std::move(kind_)) {}
    std::string check;  // "crash", "xml", "json", "status", "write-after-cut", "state"
    std::string detail;
    // For "state", what the end is, from the one a refusal may leave to the
    // lies: "partial" (a Failure leaving a part of the clean change, after a
    // refused write), "success" (a Success that is not the clean change),
    // "another" (another object changed than the clean run changes),
    // "after-read" (a change though the failed request was a read after a
    // write), "read" (a change though the failed read came before any
    // write), "unlike" (any other change unlike the clean one).
    std::string kind;
};

// The kinds of state finding; only a partial change may be excused.
extern const char* const kStateKinds[6];

// The adapter's own marks of an unfinished step, which a failed run may
// leave without having changed what the adapter runs: a firmware image
// waiting for the next reset, and a PSoC application that is not active,
// marked not valid, with the rows the bootloader took.
bool transientMark(const std::string& pointer, const nlohmann::json& end);

// The kind of a run's end that is neither the clean change with Success
// nor the start with Failure ("" when it is one of them).
std::string stateKind(const StateCheck& state, const nlohmann::json& end, bool success,
                      const FaultPlace& place);

// A record that a read hands back and a write carries whole, so that the
// write of one whose read came back cut sends bytes the firmware never gave:
// on the RAID side a DCMD read and write of the same record (a mailbox that
// starts with the digits given; the object it names, where there are
// several, in the mailbox's first `objectBytes` bytes of both); on the HBA
// side every CONFIG page read of the current, default or NVRAM copy (actions
// 1, 5, 6) and write of the current or NVRAM copy (2, 4) of one page at one
// address pair by themselves.
struct RecordPair {
    const char* record;
    const char* read;
    const char* readMbox;
    const char* write;
    std::vector<const char*> writeMbox;  // any of them; empty: any mailbox
    unsigned objectBytes = 0;
};
const std::vector<RecordPair>& recordPairs();

// The record a transcript line reads or writes whole ("" for none), named
// with its controller or adapter and object.
struct RecordUse {
    std::string record;
    std::string pair;  // the table's name of it (RAID side), whatever the controller or object
    bool write = false;
};
RecordUse recordUseOf(const nlohmann::json& line, bool hvk);

// Whether a transcript line's fault cut what came back: short data, a count
// that disagrees with its entries, and on the HBA side no reply or a hostile
// count too.
bool cutBy(const nlohmann::json& line, bool hvk);

// The "write-after-cut" findings of a run's transcript (one side's): each
// write of a record whose last read before it came back cut.
std::vector<Finding> writesAfterCut(const std::vector<nlohmann::json>& transcript, bool hvk);

// The checks of a run of `args` (crash, xml, json, status, and in both
// transcripts no write of a record after a cut read of it); with `state`
// the last: the host ends as `state` allows (the run's Outcome::state), its
// finding's kind told by where the failed request stands (`place`).
std::vector<Finding> judge(const std::vector<std::string>& args, const Outcome& run,
                           const StateCheck* state = nullptr, const FaultPlace& place = {});

// What the first result block of a run says: `Status "Description"`.
std::string saidBy(const std::vector<std::string>& args, const Outcome& run);

// A request of a clean run and the fault a run fails it with.
struct Planned {
    Target target;
    Fault fault;
};

// The short form's faulted runs of one command, from the requests of its
// clean run (`targets`, one side's) and those of the overview on its host
// (`discovery`): one fault of the table in turn from `turn` (the command's
// place in its table) on the first call of each request, and for a command
// that changes the host (`change`; a refused one is judged as one) on every
// call beyond the overview's, a change also refused; over several targets
// or options (`several`) each object's read also fails on every asking,
// and on the HBA side each object's read of its own also goes unanswered,
// each page it reads is refused as invalid and each counted page
// miscounted (the three above). With `full`, every call with every fault.
std::vector<Planned> plannedFaults(size_t turn, const std::vector<Target>& targets, bool full,
                                   bool change, bool several,
                                   const std::vector<Target>& discovery);

// The checks of a run of a command the tool must refuse (refusals.tsv):
// those of every run (crash, xml, json, status), then that it says Failure
// in every result block, or the parser's "syntax error" in place of one,
// with a non-zero exit (else a "state" finding of
// kind "refusal"), and that the host ends as `initial` (settled), the state a
// run of `show` leaves, whatever it says (else kind "refusal-changed"; no mark of
// an unfinished step is taken, as a refused command starts none). `shows`
// ("" for none) is a text the output must hold, a "refusal" finding else:
// the clean run's reason.
std::vector<Finding> judgeRefused(const std::vector<std::string>& args, const Outcome& run,
                                  const nlohmann::json& initial, const std::string& shows = "");

}  // namespace sweep
