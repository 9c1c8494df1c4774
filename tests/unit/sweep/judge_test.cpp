// The fault sweep's judging: a faulted run is held to the host's state, a
// rule that never fired is told, and calls are counted as the stand-ins
// count a rule's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/sweep/SweepCommon.h"
#include "tests/sweep/SweepJudge.h"
#include "tests/sweep/SweepRun.h"

using nlohmann::json;

namespace {

// Feeds hand-written host states, transcripts and command output to the sweep functions, without
// running a command. States pass through settledState into a StateCheck of the initial and clean
// ends, which judge and stateKind compare with a faulted run's end. Transcripts become targets
// through targetsOf or hvkTargetsOf, and plannedFaults, placeOf and writesAfterCut work from those
// calls. Separate tests hold refusalOf to which expectation rows may excuse a finding. A call's
// number within its request ties these together, since it appears in target names, rules and
// findings alike.
const char kSuccess[] =
    "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
    "Controller = 0\nStatus = Success\nDescription = None\n</string></list></output>\n";
// The description matters as well as the status: judgeRefused quotes "Failed" from here when a run
// does not show the reason asked for.
const char kFailure[] =
    "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
    "Controller = 0\nStatus = Failure\nDescription = Failed\n</string></list></output>\n";

// The brace depth decides the shape. A list made up of name and value pairs becomes an object, and
// one more pair of braces around it makes an array of one. Dropping a level would turn controllers
// or virtualDrives into an object, and the [0] lookups in the tests would no longer fit.
json host(const std::string& writePolicy) {
    return {{"raid", {{"controllers", {{{"virtualDrives", {{{"writePolicy", writePolicy}}}}}}}}},
            {"hvk", nullptr}};
}

// The transcripts and the fired counts stay at their defaults, so judge has no calls to look at
// unless a test adds them to the outcome afterwards.
sweep::Outcome ran(const char* out, int exitCode, const json& state) {
    sweep::Outcome o;
    o.out = out;
    o.exitCode = exitCode;
    o.state = state;
    return o;
}

// Cuts each detail at its first colon, so "partial: ..." under the check "state" becomes "state:
// partial". A detail without a colon is kept whole, because find then returns npos and substr
// takes the rest; "status: Failure with exit 0" comes out that way.
std::vector<std::string> checksOf(const std::vector<sweep::Finding>& found) {
    std::vector<std::string> out;
    for (const sweep::Finding& f : found)
        out.push_back(f.check + ": " + f.detail.substr(0, f.detail.find(':')));
    return out;
}

// Success must end at the clean state and Failure at the initial one; other pairings give a
// finding. No fault place is passed here, and a failed run that changed something is then told as
// "read". The output and the exit code must also agree, which is why Failure with exit 0 is found
// although the host is unchanged.
TEST(SweepJudge, HoldsEveryRunToTheCleanChangeWithSuccessOrNoChangeWithFailure) {
    const sweep::StateCheck change{sweep::settledState(host("wb")), sweep::settledState(host("wt"))};
    // Both ends are equal for a command that only reports, so a changed host is a finding even
    // with Success.
    const sweep::StateCheck report{sweep::settledState(host("wb")), sweep::settledState(host("wb"))};
    struct Case {
        const char* name;
        const sweep::StateCheck* state;
        const char* out;
        int exitCode;
        std::string endsAs;
        std::vector<std::string> found;
    } cases[] = {
        {"the clean change, Success", &change, kSuccess, 0, "wt", {}},
        {"nothing changed, Failure", &change, kFailure, 255, "wb", {}},
        {"nothing changed, Success", &change, kSuccess, 0, "wb", {"state: success"}},
        {"the change made, Failure after a failed read", &change, kFailure, 255, "wt",
         {"state: read"}},
        {"another change, Failure", &change, kFailure, 255, "awb", {"state: read"}},
        {"another change, Success", &change, kSuccess, 0, "awb", {"state: success"}},
        {"a report that fails", &report, kFailure, 255, "wb", {}},
        {"a report that changes the host", &report, kSuccess, 0, "wt", {"state: success"}},
        {"Failure with exit 0", &change, kFailure, 0, "wb", {"status: Failure with exit 0"}},
    };
    for (const Case& c : cases) {
        const sweep::Outcome run = ran(c.out, c.exitCode, host(c.endsAs));
        EXPECT_EQ(checksOf(sweep::judge({"/c0/v0", "set", "wrcache=wt"}, run, c.state)), c.found)
            << c.name;
    }
}

// A controller of two virtual drives and a drive, as a state file holds it.
json twoVolumes(const std::string& v0, const std::string& v1, const std::string& drive = "online") {
    return {{"raid",
             {{"controllers",
               {{{"virtualDrives", {{{"writePolicy", v0}}, {{"writePolicy", v1}}}},
                 {"physicalDrives", {{{"state", drive}}}}}}}}},
            {"hvk", nullptr}};
}

TEST(SweepJudge, TellsEachKindOfStateFindingByWhatChangedAndWhereTheFaultStood) {
    // The clean run writes both virtual drives' policy.
    const sweep::StateCheck state{sweep::settledState(twoVolumes("wb", "wb")),
                                  sweep::settledState(twoVolumes("wt", "wt"))};
    // The first member says the faulted call is a read, the second that a write came before it.
    // The place alone can decide the kind: with one of two drives changed and a Failure, a faulted
    // write gives "partial", a first read "read" and a later read "after-read".
    const sweep::FaultPlace firstRead{true, false}, laterRead{true, true}, write{false, true};
    struct Case {
        const char* name;
        json end;
        bool success;
        sweep::FaultPlace place;
        std::string kind;
    } cases[] = {
        {"the clean change with Success", twoVolumes("wt", "wt"), true, write, ""},
        {"nothing changed with Failure", twoVolumes("wb", "wb"), false, firstRead, ""},
        {"one done, the second refused", twoVolumes("wt", "wb"), false, write, "partial"},
        {"one done with Success", twoVolumes("wt", "wb"), true, write, "success"},
        {"nothing done with Success", twoVolumes("wb", "wb"), true, firstRead, "success"},
        {"one done though the first read failed", twoVolumes("wt", "wb"), false, firstRead, "read"},
        {"one done, then a read failed", twoVolumes("wt", "wb"), false, laterRead, "after-read"},
        {"a drive changed that the command leaves", twoVolumes("wt", "wb", "offline"), false, write,
         "another"},
        {"a value the clean run does not write", twoVolumes("awb", "wb"), false, write, "unlike"},
    };
    // The kinds have an order. The offline drive row also holds half of the clean change, yet it
    // is "another", because a field the clean run leaves alone was touched. "awb" is "unlike": the
    // clean run writes that field, but with a different value.
    for (const Case& c : cases)
        EXPECT_EQ(sweep::stateKind(state, sweep::settledState(c.end), c.success, c.place), c.kind)
            << c.name;
    // A clean run that removes every virtual drive changes each of them: a
    // run that removes the first alone leaves the second in its place.
    json none = twoVolumes("wb", "wb");
    none["raid"]["controllers"][0]["virtualDrives"] = json::array();
    json second = twoVolumes("wb", "wb");
    second["raid"]["controllers"][0]["virtualDrives"] = {{{"writePolicy", "wt"}}};
    const sweep::StateCheck removal{state.initial, sweep::settledState(none)};
    // The event log tells what was done, the failure's own events among it.
    json logged = twoVolumes("wt", "wb");
    // The event is in neither end of the check, yet the expected kind is the same "partial" that
    // this state gives without it.
    logged["raid"]["controllers"][0]["eventLog"]["events"] = {{{"code", 99}}};
    EXPECT_EQ(sweep::stateKind(state, sweep::settledState(logged), false, write), "partial");
    EXPECT_EQ(sweep::stateKind(removal, sweep::settledState(second), false, laterRead),
              "after-read");
    // The kind leads the finding's text.
    const sweep::Outcome run = ran(kFailure, 255, twoVolumes("wt", "wb"));
    const std::vector<sweep::Finding> found =
        sweep::judge({"/c0/vall", "set", "wrcache=wt"}, run, &state, write);
    // Stops the test here if the count is wrong, since found[0] is read next.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, "partial");
    // rfind with position 0 matches at the start or not at all, so this is a prefix test. checksOf
    // depends on the same form, as it keeps the text before the first colon.
    EXPECT_EQ(found[0].detail.rfind("partial: ", 0), 0u) << found[0].detail;
}

TEST(SweepJudge, PlacesAFaultAsAReadOrAWriteAfterTheWritesBeforeIt) {
    const std::vector<json> transcript = {
        {{"kind", "dcmd"}, {"opcode", "0x02010000"}, {"dir", "read"}, {"length", 512}},
        {{"kind", "dcmd"}, {"opcode", "0x02010100"}, {"dir", "none"}, {"changed", true}},
        {{"kind", "dcmd"}, {"opcode", "0x02010000"}, {"dir", "read"}, {"length", 512}},
    };
    // The first and third lines hold the same request, so they become calls #1 and #2 of it. The
    // line with direction "none" is the write between them.
    const std::vector<sweep::Target> targets = sweep::targetsOf(transcript);
    ASSERT_EQ(targets.size(), 3u);
    // placeOf needs the full list as well as the target, because whether a write came before
    // depends on the targets ahead of it. A write does not count itself: the change at index 1 has
    // writeBefore false, while the read after it has it true.
    const sweep::FaultPlace first = sweep::placeOf(targets, targets[0]);
    const sweep::FaultPlace change = sweep::placeOf(targets, targets[1]);
    const sweep::FaultPlace later = sweep::placeOf(targets, targets[2]);
    EXPECT_TRUE(first.read && !first.writeBefore);
    EXPECT_TRUE(!change.read && !change.writeBefore);
    EXPECT_TRUE(later.read && later.writeBefore);
    // On the HBA side a page written and a slot status written are writes,
    // a page read and a slot status read are not.
    const std::vector<json> hvk = {
        {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x18"}, {"sepAction", "0x01"}},
        {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x18"}, {"sepAction", "0x00"}},
        {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x04"}, {"action", 1}, {"pageType", 1},
         {"dataIn", 40}},
        {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x04"}, {"action", 4}, {"pageType", 1},
         {"dataOut", 40}},
        // A trigger got, set and cleared through the driver's callback.
        {{"kind", "invoke"}, {"adapter", 0}, {"callback", 28}, {"triggerAction", 1}},
        {{"kind", "invoke"}, {"adapter", 0}, {"callback", 28}, {"triggerAction", 0}},
        {{"kind", "invoke"}, {"adapter", 0}, {"callback", 28}, {"triggerAction", 2}},
    };
    std::vector<bool> writes;
    for (const sweep::Target& t : sweep::hvkTargetsOf(hvk))
        writes.push_back(t.writes);
    // In order: slot action 0x01 reads and 0x00 writes; page action 1 reads and 4 writes; trigger
    // action 1 reads, while 0 and 2 write. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(writes, (std::vector<bool>{false, true, false, true, false, true, true}));
}

// Three marks are forgiven after a Failure: a firmware image waiting, rows written to the inactive
// application, and bytes buffered for a download. Each end is built from the initial state plus
// one mark, so an empty kind shows that the mark itself was let pass. The same marks beside a real
// change, or with Success, are not forgiven.
TEST(SweepJudge, TakesTheAdaptersMarksOfAnUnfinishedStepForNoChangeOfAFailedRun) {
    json adapter;
    adapter["images"]["firmware"] = {{"version", "1"}};
    adapter["images"]["psoc"]["bootloader"]["applications"] = {
        {{"active", true}, {"valid", true}}, {{"active", false}, {"valid", true}}};
    json before = {{"raid", nullptr}, {"hvk", {{"adapters", {adapter}}}}};
    json clean = before;
    clean["hvk"]["adapters"][0]["images"]["firmware"]["version"] = "2";
    const sweep::StateCheck state{sweep::settledState(before), sweep::settledState(clean)};
    const sweep::FaultPlace write{false, true};
    json waiting = before;
    waiting["hvk"]["adapters"][0]["images"]["firmwareUpdate"] = {{"version", "2"}};
    EXPECT_EQ(sweep::stateKind(state, waiting, false, write), "");
    json rows = before;
    // This is a reference into rows, so the two assignments below change the state that is judged.
    // A copy would leave it equal to the initial one, and the check would pass without testing the
    // mark.
    json& inactive = rows["hvk"]["adapters"][0]["images"]["psoc"]["bootloader"]["applications"][1];
    inactive["valid"] = false;
    inactive["rows"] = {{"40", 17}};
    EXPECT_EQ(sweep::stateKind(state, rows, false, write), "");
    json buffered = before;
    buffered["hvk"]["adapters"][0]["targets"]["0x0019"]["firmwareDownload"] = {{"bytes", 3020}};
    EXPECT_EQ(sweep::stateKind(state, buffered, false, write), "");
    // A drive that took the image is a change, a buffer beside it or not.
    json taken = buffered;
    taken["hvk"]["adapters"][0]["targets"]["0x0019"]["revision"] = "Q104";
    // Asks for some finding without fixing its kind; the new revision must not be hidden by the
    // download buffer kept next to it.
    EXPECT_NE(sweep::stateKind(state, taken, false, write), "");
    // The running application's rows are no mark; nor is a Success that
    // leaves an image waiting.
    json running = before;
    // This is the same loss of validity as above, but on application 0, which is active. Whether
    // it is forgiven thus hangs on which application it happened to.
    json& active = running["hvk"]["adapters"][0]["images"]["psoc"]["bootloader"]["applications"][0];
    active["valid"] = false;
    EXPECT_NE(sweep::stateKind(state, running, false, write), "");
    // The waiting image has version 2, the version the clean run installs, but the firmware itself
    // still says 1. A run that claims Success in that state is told as "success".
    EXPECT_EQ(sweep::stateKind(state, waiting, true, write), "success");
}

TEST(SweepJudge, TakesAVolumeTheHostWasNotToldOfForAPartOfTheChange) {
    // The clean run makes a volume and the host's rescan presents it.
    json before = {{"raid", nullptr},
                   {"hvk", {{"adapters", {{{"volumes", json::array()}}}},
                            {"host", {{"stale", json::array()}}}}}};
    json clean = before;
    clean["hvk"]["adapters"][0]["volumes"] = {{{"handle", "0x0451"}, {"raid", 1}}};
    // The initial end has no volume and the clean end has one at RAID level 1. The removal check
    // further down swaps the two ends to judge a delete with the same data.
    const sweep::StateCheck state{sweep::settledState(before), sweep::settledState(clean)};
    const sweep::FaultPlace write{false, true}, laterRead{true, true};
    json unpresented = clean;
    // The clean end has no hostPresented member, so this field is in neither end. It must still
    // count as an unfinished part of the change and not as a value the clean run would not write.
    unpresented["hvk"]["adapters"][0]["volumes"][0]["hostPresented"] = false;
    // Level 0 differs from the clean run's 1. That makes the volume itself "unlike", and the
    // missing presentation no longer explains the difference.
    json otherLevel = unpresented;
    otherLevel["hvk"]["adapters"][0]["volumes"][0]["raid"] = 0;
    struct Case {
        const char* name;
        const json& end;
        bool success;
        sweep::FaultPlace place;
        std::string kind;
    } cases[] = {
        {"made, not presented, Failure", unpresented, false, write, "partial"},
        {"made, not presented, Success", unpresented, true, write, "success"},
        {"made, not presented, after a failed read", unpresented, false, laterRead, "after-read"},
        {"made unlike the clean run, not presented", otherLevel, false, write, "unlike"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweep::stateKind(state, sweep::settledState(c.end), c.success, c.place), c.kind)
            << c.name;
    // Deleted, and the host keeps the volume's disk stale; the host's view
    // alone changed is no part of any change.
    const sweep::StateCheck removal{state.clean, state.initial};
    json staleDisk = before;
    // The volume list already equals the clean end of the removal, which is empty, and the stale
    // entry is all that remains. The run is therefore a part of the delete. Further below the
    // volume is still there, and the same entry must not make it one.
    staleDisk["hvk"]["host"]["stale"] = {{{"handle", "0x0451"}, {"minor", 1}}};
    EXPECT_EQ(sweep::stateKind(removal, sweep::settledState(staleDisk), false, write), "partial");
    json viewOnly = clean;
    viewOnly["hvk"]["host"]["stale"] = {{{"handle", "0x0451"}, {"minor", 1}}};
    EXPECT_NE(sweep::stateKind(removal, sweep::settledState(viewOnly), false, write), "partial");
}

// A row that excuses a state finding must name a request, a fault and a kind. A wildcard for the
// call number or inside a fault name is allowed, as in "a0 mpi(0x18)#*" with "ioc *", but a bare
// "*" is not. A reason starting with "left:" lets a "state:success" row through when its request
// and fault are named. The json row at the end may be wide, as it excuses no state finding.
TEST(SweepJudge, RefusesAnExpectationRowThatWouldExcuseALie) {
    struct Case {
        const char* request;
        const char* fault;
        const char* check;
        std::vector<std::string> forms;
        const char* reason;
        bool refused;
    } cases[] = {
        {"0x02010000#2", "status 3", "state:partial", {"short"}, "the second is refused", false},
        {"a0 mpi(0x18)#*", "ioc *", "state:partial", {}, "a slot refused after another", false},
        {"*", "*", "state:partial", {}, "too wide", true},
        {"a0 mpi(*)#*", "status 3", "state:partial", {}, "no request named", true},
        {"0x02010000#2", "*", "state:partial", {}, "no fault named", true},
        {"0x02010000#2", "status 3", "state", {}, "no kind named", true},
        {"0x02010000#2", "status 3", "state:success", {}, "a Success that lies", true},
        {"0x02010000#2", "status 3", "state:after-read", {}, "a change after a read", true},
        {"0x02010000#2", "status 3", "state:*", {}, "every kind", true},
        {"0x02010000#2", "status 3", "state:success", {}, "left: the Success lies", false},
        {"0x02010000#*", "*", "state:read", {}, "left: the read comes late", true},
        {"0x02010000#2", "status 3", "state:partial", {"weekly"}, "no such form", true},
        {"-", "-", "clean", {}, "nothing to change", false},
        {"*", "*", "json", {"full"}, "text whatever J says", false},
    };
    // refusalOf returns the text of its objection and an empty string when the row may stand, so
    // the test compares whether there is a text at all.
    for (const Case& c : cases)
        EXPECT_EQ(!sweep::refusalOf(c.request, c.fault, c.check, c.forms, c.reason).empty(),
                  c.refused)
            << c.request << " " << c.fault << " " << c.check << " (" << c.reason << ")";
}

// Ranges, comma lists and "all" in the path count as several, and so do two options after set, or
// several sizes. A range in drives= does not count by itself: "r1 drives=252:7-8" makes one volume
// of two drives, while "each" makes a volume of each drive and is several.
TEST(SweepJudge, TellsACommandOverSeveralTargetsOrOptions) {
    struct Case {
        std::vector<std::string> args;
        bool several;
    } cases[] = {
        {{"/c0/e252/sall", "start", "locate"}, true},
        {{"/c0/eall/sall", "start", "locate"}, true},
        {{"/c2/e0/s0-3", "start", "locate"}, true},
        {{"/c0/v0,1", "start", "cc"}, true},
        {{"/call", "set", "rebuildrate=40"}, true},
        {{"/c0", "add", "vd", "r0", "size=100GB,200GB", "drives=252:7-8"}, true},
        {{"/c0", "add", "vd", "each", "r0", "drives=252:9-10"}, true},
        {{"/c0", "set", "alarm=off", "rebuildrate=35"}, true},
        {{"/c0/e252/s2", "start", "locate"}, false},
        {{"/c0", "add", "vd", "r1", "drives=252:7-8"}, false},
        {{"/c0/v0", "set", "wrcache=wt"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sweep::overSeveral(c.args), c.several) << c.args[0] << " " << c.args.back();
}

TEST(SweepJudge, LeavesOutWhatEverySessionSetsAnew) {
    json adapter = json::object();
    adapter["events"]["driver"]["mask"] = {"0x1", "0x0"};
    adapter["images"]["psoc"]["reserved"] = false;
    json before = json::object();
    before["raid"] = nullptr;
    // json::array keeps the one adapter inside an array, which the [0] lookups below need.
    before["hvk"]["adapters"] = json::array({adapter});
    json after = before;
    // Removes the whole events object, although just the driver mask is set anew. The two states
    // can be equal only if settledState leaves no trace of an events object that held nothing
    // else.
    after["hvk"]["adapters"][0].erase("events");
    after["hvk"]["adapters"][0]["images"]["psoc"].erase("reserved");
    EXPECT_EQ(sweep::settledState(before), sweep::settledState(after));
    // A reserved value of false settles like an absent one, while true is a real difference and
    // must survive. Dropping the field whatever its value would hide it.
    after["hvk"]["adapters"][0]["images"]["psoc"]["reserved"] = true;
    EXPECT_NE(sweep::settledState(before), sweep::settledState(after));
}

TEST(SweepJudge, TellsARuleThatNeverFired) {
    // The rule waits for the second call of the request. The count below says that one call
    // matched and none fired, so the run ended before the fault was due.
    const json rules = json::array({{{"opcode", "0x01010000"}, {"call", 2}, {"status", 3}}});
    sweep::Outcome run;
    run.fired = json::array({{{"rule", rules[0]}, {"matched", 1}, {"fired", 0}}});
    EXPECT_EQ(sweep::unfired(run, false, rules), std::vector<json>{rules[0]});
    run.fired[0]["fired"] = 1;
    EXPECT_TRUE(sweep::unfired(run, false, rules).empty());
    // Each stand-in answers for its own rules.
    EXPECT_EQ(sweep::unfired(run, true, rules).size(), 1u);
    // Without a count, the transcript's fault marks say it.
    run.hvkTranscript = {{{"kind", "mpi"}, {"fault", "errno"}}};
    EXPECT_TRUE(sweep::unfired(run, true, rules).empty());
}

TEST(SweepJudge, CountsAnAdaptersCallsApartAsARuleNamingItDoes) {
    const std::vector<json> transcript = {
        {{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
        {{"kind", "ioctl"}, {"adapter", 1}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
        {{"kind", "ioctl"}, {"ioctl", "0xC05C4C11"}, {"size", 104}},  // no adapter there
        {{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"}, {"size", 104}},
    };
    const std::vector<sweep::Target> targets = sweep::hvkTargetsOf(transcript);
    // Four calls give three targets, because the line without an adapter is dropped. Adapter 0
    // counts 1 and then 2, with adapter 1's call not counted in between; one shared count would
    // plan the fault at a call the rule never reaches.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].name(), "a0 ioctl(0xC05C4C11)#1");
    EXPECT_EQ(targets[1].name(), "a1 ioctl(0xC05C4C11)#1");
    EXPECT_EQ(targets[2].name(), "a0 ioctl(0xC05C4C11)#2");
    // The rule holds what is matched plus the call number. The size from the transcript is left
    // out of it.
    EXPECT_EQ(targets[2].rule, json({{"kind", "ioctl"}, {"adapter", 0}, {"ioctl", "0xC05C4C11"},
                                     {"call", 2}}));
}

TEST(SweepJudge, CutsAReadOnEveryAskingAndCountsListsBothWays) {
    sweep::Target read;
    read.reads = true;
    read.length = 64;
    std::vector<std::string> names;
    // For 64 bytes the cuts are nothing, a fixed 8 and the half, 32. For 6 bytes a cut at 8 would
    // cut nothing, which leaves the empty delivery and the half.
    for (const sweep::Fault& f : sweep::recordFaultsFor(read)) {
        names.push_back(f.name);
        EXPECT_TRUE(f.what.contains("shortData")) << f.name;
        // value returns 0 when the key is missing, so a fault without a repeat count fails here
        // too. The large count keeps the fault in force when the command asks again.
        EXPECT_GT(f.what.value("times", 0), 1000) << f.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "short 8", "short 32"}));
    // An area of 8 bytes or less is delivered empty and cut at half.
    read.length = 6;
    EXPECT_EQ(sweep::recordFaultsFor(read).size(), 2u);
    sweep::Target list;
    list.isList = true;
    std::vector<json> counts;
    for (const sweep::Fault& f : sweep::listCountFaultsFor(list))
        counts.push_back(f.what["listCount"]);
    // The fixed count 0 is a number, while the changes relative to the true count and the largest
    // count are strings. The comparison holds the type as well as the value.
    EXPECT_EQ(counts, (std::vector<json>{0, "-1", "+1", "max"}));
    sweep::Target page;
    page.hvk = true;
    page.reads = true;
    page.rule = {{"kind", "mpi"}, {"pageKey", "8/0"}, {"action", 1}};
    EXPECT_EQ(sweep::listCountFaultsFor(page).size(), 4u);
    page.rule["pageKey"] = "8/1";  // counts nothing
    EXPECT_TRUE(sweep::listCountFaultsFor(page).empty());
}

}  // namespace

// Lists are compared by their members and not by position, since removing or skipping one moves
// those behind it. For the discard, the end {4} is a subset of the initial {0, 4, 9}, so 0 and 9
// went and 4 stayed: a part of the change, though 4 now stands at index 0.
TEST(SweepJudge, TakesAListHoldingAPartOfItsCleanChangeForAPartWhateverMovedInIt) {
    // The clean run discards three pinned caches and makes two spares.
    json before = {{"raid", {{"controllers", {{{"pinnedCache", {0, 4, 9}},
                                               {"spares", {{{"id", 15}}}}}}}}},
                   {"hvk", nullptr}};
    json clean = before;
    clean["raid"]["controllers"][0]["pinnedCache"] = json::array();
    clean["raid"]["controllers"][0]["spares"] = {
        {{"id", 15}}, {{"id", 16}, {"paths", {1}}}, {{"id", 17}, {"paths", {2}}}};
    // This list is absent from the initial state, so it tests a list the clean run creates. Ending
    // with {6} is a part of {5, 6}; 7 is in neither end.
    clean["raid"]["controllers"][0]["off"] = {5, 6};
    const sweep::StateCheck state{sweep::settledState(before), sweep::settledState(clean)};
    const sweep::FaultPlace write{false, true};
    auto with = [&](json cache, json spares) {
        // Each end starts from the initial state and not from the clean one, so the "off" list
        // stays absent and cannot add a difference of its own.
        json end = before;
        end["raid"]["controllers"][0]["pinnedCache"] = std::move(cache);
        end["raid"]["controllers"][0]["spares"] = std::move(spares);
        return sweep::settledState(end);
    };
    const json keptOne = {{{"id", 15}}};
    // A list the clean run makes: drives powered off.
    auto withOff = [&](json off) {
        json end = before;
        end["raid"]["controllers"][0]["off"] = std::move(off);
        return sweep::settledState(end);
    };
    struct Case {
        const char* name;
        json end;
        std::string kind;
    } cases[] = {
        {"the middle discard refused", with({4}, keptOne), "partial"},
        // The second spare's own list reads as changed where it moved.
        {"the first spare refused, the second made",
         with({0, 4, 9}, {{{"id", 15}}, {{"id", 17}, {"paths", {2}}}}), "partial"},
        {"a member whose own list is unlike both ends",
         with({0, 4, 9}, {{{"id", 15}}, {{"id", 17}, {"paths", {3}}}}), "unlike"},
        {"a member neither end holds", with({4, 5}, keptOne), "unlike"},
        {"a list made with a part of the clean run's members", withOff({6}), "partial"},
        {"a list made with a member the clean run's lacks", withOff({7}), "unlike"},
        // The spare both ends keep is an object the clean run leaves alone.
        {"a member both ends hold is gone", with({4}, json::array()), "another"},
        {"a member held twice", with({4, 4}, keptOne), "unlike"},
    };
    // Membership alone is not enough: {4, 4} holds nothing but an initial member, yet it is
    // "unlike" because 4 is there twice. Where the shared spare is gone, "another" wins over the
    // "partial" that the cache list {4} would give.
    for (const Case& c : cases)
        EXPECT_EQ(sweep::stateKind(state, c.end, false, write), c.kind) << c.name;
}

// A refused command is held to failing with nothing changed, under any
// fault and whatever marks a failed step could leave elsewhere.
TEST(SweepJudge, HoldsARefusedCommandToFailureWithNothingChanged) {
    // judgeRefused takes the initial state alone and no clean end, as a refused command must end
    // where it began.
    const json initial = sweep::settledState(host("wb"));
    json marked = host("wb");
    // A prepared download is the kind of mark a failed step may leave. A refused command gets no
    // allowance for it, and the row using this state expects "refusal-changed".
    marked["raid"]["controllers"][0]["fwDownloadState"]["prepared"] = true;
    const char kShown[] =
        "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
        "Controller = 0\nStatus = Failure\nDescription = hardware component not present\n"
        "</string></list></output>\n";
    // There is no Controller or Status line here, so no result block can be read. A syntax error
    // is accepted without one as long as the exit code is not 0; with exit 0 both the status and
    // the state check report it.
    const char kSyntaxError[] =
        "<?xml version=\"1.0\"?><output><list type=\"string\"><string>\n"
        "syntax error, unexpected TOKEN_UNKNOWN, expecting $end\n</string></list></output>\n";
    struct Case {
        const char* name;
        const char* out;
        int exitCode;
        json endsAs;
        const char* shows;
        std::vector<std::string> found;
    } cases[] = {
        {"refused, nothing changed", kShown, 255, host("wb"), "component not present", {}},
        {"a faulted run failing otherwise", kFailure, 255, host("wb"), "", {}},
        {"refused, and a write made", kShown, 255, host("wt"), "",
         {"state: refusal-changed"}},
        {"refused, leaving a download prepared", kShown, 255, marked, "",
         {"state: refusal-changed"}},
        {"Success, nothing changed", kSuccess, 0, host("wb"), "", {"state: refusal"}},
        {"Success, and the change made", kSuccess, 0, host("wt"), "",
         {"state: refusal-changed"}},
        {"Failure with exit 0", kFailure, 0, host("wb"), "",
         {"status: Failure with exit 0", "state: refusal"}},
        {"no result block", "<?xml version=\"1.0\"?><output>refused</output>\n", 255,
         host("wb"), "", {"status: no result block, exit 255", "state: refusal"}},
        // The parser's refusal prints the help in place of a block.
        {"a syntax error", kSyntaxError, 255, host("wb"), "syntax error", {}},
        {"a syntax error with exit 0", kSyntaxError, 0, host("wb"), "",
         {"status: no result block, exit 0", "state: refusal"}},
        {"another reason than the table's", kFailure, 255, host("wb"), "component not present",
         {"refusal: the clean run does not show \"component not present\" (Failure \"Failed\")"}},
    };
    // A command that did not parse has no J: its help is text.
    EXPECT_TRUE(sweep::judgeRefused({"/c0/v1", "set", "name=nl\n", "J"},
                                    ran(kSyntaxError, 255, host("wb")), initial, "syntax error")
                    .empty());
    // The findings are compared in order, status before state. A run that claims Success and also
    // changed the host gives one state finding, "refusal-changed", and not a second one for the
    // Success. In the last row the status is right and only the reason differs, so the finding
    // names both the text asked for and the one shown.
    for (const Case& c : cases) {
        const std::vector<sweep::Finding> found = sweep::judgeRefused(
            {"/c0", "set", "alarm=off", "rebuildrate=35"}, ran(c.out, c.exitCode, c.endsAs),
            initial, c.shows);
        EXPECT_EQ(checksOf(found), c.found) << c.name;
        for (const sweep::Finding& f : found) {
            if (f.check == "state") {
                EXPECT_EQ(f.detail.rfind(f.kind + ": ", 0), 0u) << c.name << ": " << f.detail;
            }
        }
    }
}

// The request and the fault are named precisely, so it is the check that gets the row refused.
// Patterns count as much as full names: "re*" would cover the check "refusal", and "*" would cover
// them all. A reason starting with "left:" does not help here, unlike for "state:success".
TEST(SweepJudge, RefusesEveryRowThatWouldExcuseARefusedCommandsFinding) {
    for (const char* check : {"state:refusal", "state:refusal-changed", "refusal", "*",
                              "state:refusal*", "re*"}) {
        for (const char* reason : {"the firmware refuses it", "left: not mended yet"}) {
            EXPECT_FALSE(sweep::refusalOf("0x01030200#1", "status 3", check, {}, reason).empty())
                << check << " (" << reason << ")";
        }
    }
    // The kinds of a command that may change stay as they were.
    EXPECT_TRUE(
        sweep::refusalOf("0x01030200#1", "status 3", "state:partial", {}, "a part").empty());
    // The request and the fault are both wildcards, yet the row stands, because it excuses a rule
    // that did not fire and no state finding.
    EXPECT_TRUE(sweep::refusalOf("*", "*", "fired", {}, "the reads vary").empty());
}

// Every request a refused command's clean run makes of its own is failed,
// at every call: a read failing at any may be the one that lets it go on.
TEST(SweepJudge, PlansAFaultForEveryCallARefusedCommandMakesOfItsOwn) {
    // These are the calls the overview makes before a command's own. The command's transcript
    // begins with the same read, and a command that may change must still get a fault planned
    // there.
    const std::vector<json> overview = {
        {{"kind", "dcmd"}, {"opcode", "0x01010000"}, {"dir", "read"}, {"length", 1024}},
    };
    const std::vector<json> transcript = {
        {{"kind", "dcmd"}, {"opcode", "0x01010000"}, {"dir", "read"}, {"length", 1024}},
        {{"kind", "dcmd"}, {"opcode", "0x01010000"}, {"dir", "read"}, {"length", 1024}},
        {{"kind", "dcmd"}, {"opcode", "0x01020000"}, {"dir", "read"}, {"length", 256}},
    };
    const std::vector<sweep::Target> targets = sweep::targetsOf(transcript);
    const std::vector<sweep::Target> discovery = sweep::targetsOf(overview);
    ASSERT_EQ(targets.size(), 3u);
    std::vector<std::string> named;
    // The first argument is the turn in the rotation of faults. The three flags after the targets
    // ask for the full form, a command that may change, and one over several targets or options.
    for (const sweep::Planned& p :
         sweep::plannedFaults(0, targets, false, true, false, discovery)) {
        named.push_back(p.target.name());
        EXPECT_FALSE(p.fault.name.empty()) << p.target.name();
        EXPECT_FALSE(p.fault.what.empty()) << p.target.name();
    }
    // There is one fault for each call, in transcript order, including the second call of the same
    // request. A report with the same calls gets two, one for the first call of each request.
    EXPECT_EQ(named, (std::vector<std::string>{"0x01010000#1", "0x01010000#2", "0x01020000#1"}));
    // Over several options, each object's read is also refused on every asking.
    const std::vector<sweep::Planned> several =
        sweep::plannedFaults(0, targets, false, true, true, discovery);
    EXPECT_GT(several.size(), named.size());
    // A report's calls beyond the first of each request are left alone.
    EXPECT_EQ(sweep::plannedFaults(0, targets, false, false, false, discovery).size(), 2u);
    // The full form fails every call with every fault.
    EXPECT_EQ(sweep::plannedFaults(0, targets, true, true, false, discovery).size(),
              sweep::faultsFor(targets[0]).size() * 2 + sweep::faultsFor(targets[2]).size());
}

// Over several targets, one fault in turn meets a call once in many rows:
// a change command's own HBA-side reads also go unanswered on every asking
// of each object, each page it reads is refused as invalid at its first
// call and from it on, and every call of a counted page counts none and -1.
// The overview's reads and the change get none of them, nor does a command
// over one target.
// A page the command writes back is cut and miscounted at its read though
// the overview made that read and the library answers it again; a page it
// only reads is not.
TEST(SweepJudge, PlansCutsOfTheReadAWriteBackComesFrom) {
    // Action 1 reads the page and delivers 64 bytes; action 2 writes it and delivers none. The
    // length has to follow the action, because a cut is planned against the bytes a read delivers.
    const auto page = [](unsigned number, unsigned action) {
        return json{{"kind", "mpi"},       {"adapter", 0},      {"function", "0x04"},
                    {"action", action},    {"pageType", 15},    {"extPageType", 0x10},
                    {"pageNumber", number}, {"dataIn", action == 1 ? 64 : 0}};
    };
    const std::vector<json> overview = {page(1, 1), page(0, 1)};
    // Both pages are also read by the overview, but page 1 alone is written afterwards. That write
    // is the one difference that earns its read the extra faults.
    const std::vector<json> transcript = {page(1, 1), page(0, 1), page(1, 2)};
    const std::vector<sweep::Target> targets = sweep::hvkTargetsOf(transcript);
    ASSERT_EQ(targets.size(), 3u);
    // Grouping by target name into sets drops duplicates, so the checks below ask whether a fault
    // is planned and not how often.
    std::map<std::string, std::set<std::string>> planned;
    for (const sweep::Planned& p :
         sweep::plannedFaults(0, targets, false, true, false, sweep::hvkTargetsOf(overview)))
        planned[p.target.name()].insert(p.fault.name);
    const std::set<std::string>& unit1 = planned[targets[0].name()];
    for (const char* f : {"count -1", "count 0"})
        EXPECT_EQ(unit1.count(f), 1u) << f;
    EXPECT_TRUE(std::any_of(unit1.begin(), unit1.end(),
                            [](const std::string& f) { return f.rfind("short", 0) == 0; }))
        << ::testing::PrintToString(unit1);
    // Page 0 keeps the single fault that its turn gives it. Cuts or wrong counts here would mean
    // that the later write was credited to the wrong page.
    EXPECT_EQ(planned[targets[1].name()].size(), 1u) << ::testing::PrintToString(planned[targets[1].name()]);
}

TEST(SweepJudge, PlansTheReadsOfACommandOverSeveralTargetsUnansweredInvalidAndMiscounted) {
    const auto page = [](const char* handle, unsigned type, unsigned ext, unsigned dataIn) {
        return json{{"kind", "mpi"},   {"adapter", 0},       {"function", "0x04"},
                    {"action", 1},     {"pageType", type},   {"extPageType", ext},
                    {"pageNumber", 0}, {"devHandle", handle}, {"dataIn", dataIn}};
    };
    const std::vector<json> overview = {page("0x0001", 1, 0, 40)};
    const std::vector<json> transcript = {
        page("0x0001", 1, 0, 40),        // the overview's IOC page
        page("0x0009", 15, 0x12, 48),    // each device's page
        page("0x000A", 15, 0x12, 48),
        page("0x0100", 8, 0, 72),        // a volume's page 0, which counts its members
        page("0x0100", 8, 0, 72),
        {{"kind", "mpi"}, {"adapter", 0}, {"function", "0x18"}, {"sepAction", "0x00"},
         {"devHandle", "0x0009"}},       // the change: a slot status written
    };
    const std::vector<sweep::Target> targets = sweep::hvkTargetsOf(transcript);
    const std::vector<sweep::Target> discovery = sweep::hvkTargetsOf(overview);
    ASSERT_EQ(targets.size(), 6u);
    using Pair = std::pair<std::string, std::string>;
    // The pairs go into a vector and not a set, so that std::count can show a fault planned twice
    // for the same call. The "once" lists rely on that.
    const auto planned = [&](bool several) {
        std::vector<Pair> out;
        for (const sweep::Planned& p :
             sweep::plannedFaults(0, targets, false, true, several, discovery))
            out.push_back({p.target.name(), p.fault.name});
        return out;
    };
    const std::vector<Pair> several = planned(true);
    struct Case {
        size_t target;
        std::vector<std::string> once;
        std::vector<std::string> none;
    };
    // The handle in a fault's name limits it to one object, while "ioc 0x0022 always" covers the
    // request for all of them. Targets 1 and 2 read the same page of two devices: each gets its
    // own refused and unanswered faults, but the 0x0022 one that lasts is planned at the first
    // alone. Target 4 asks again for target 3's object and gets new counts but no second lasting
    // fault.
    const Case cases[] = {
        {0, {"ioc 0x0004 always (devHandle 0x0001)"},
         {"no reply always (devHandle 0x0001)", "ioc 0x0022 always"}},
        {1,
         {"ioc 0x0004 always (devHandle 0x0009)", "no reply always (devHandle 0x0009)",
          "ioc 0x0022", "ioc 0x0022 always"},
         {"count -1", "count 0"}},
        // The same page of another device: its own object, the same request.
        {2, {"ioc 0x0004 always (devHandle 0x000A)", "no reply always (devHandle 0x000A)"},
         {"ioc 0x0022 always"}},
        {3,
         {"no reply always (devHandle 0x0100)", "ioc 0x0022", "ioc 0x0022 always", "count -1",
          "count 0"},
         {}},
        // A second asking of the same object: counted again, nothing more.
        {4, {"count -1", "count 0"},
         {"no reply always (devHandle 0x0100)", "ioc 0x0004 always (devHandle 0x0100)",
          "ioc 0x0022 always"}},
        {5, {}, {"no reply always (devHandle 0x0009)", "ioc 0x0022", "ioc 0x0022 always"}},
    };
    for (const Case& c : cases) {
        const std::string name = targets[c.target].name();
        for (const std::string& f : c.once)
            EXPECT_EQ(std::count(several.begin(), several.end(), Pair{name, f}), 1) << name << ": " << f;
        for (const std::string& f : c.none)
            EXPECT_EQ(std::count(several.begin(), several.end(), Pair{name, f}), 0) << name << ": " << f;
    }
    // The unanswered rule counts its object's calls, from the asking it was planned at.
    const sweep::Fault silent = sweep::unansweredFaultFor(targets[4], 2);
    // The repeat count is copied from the result, so this line fixes the other members and the
    // next one sets a lower bound for the count. The page's number and type are not in the rule;
    // the handle alone picks the object.
    EXPECT_EQ(silent.what, json({{"noReply", true}, {"call", 2}, {"devHandle", "0x0100"},
                                 {"times", silent.what.value("times", 0)}}));
    EXPECT_GT(silent.what.value("times", 0), 1000);
    // A target without an object to name gets a fault with an empty name, meaning there is nothing
    // to plan.
    EXPECT_EQ(sweep::unansweredFaultFor(sweep::Target{}, 1).name, "");
    // Over one target: one fault a call, the change also unanswered.
    const std::vector<Pair> one = planned(false);
    // Six targets give seven faults, one for each call and a second, unanswered one for the
    // change.
    EXPECT_EQ(one.size(), targets.size() + 1) << ::testing::PrintToString(one);
    for (const Pair& p : one)
        EXPECT_EQ(p.second.find(" always ("), std::string::npos) << p.first << ": " << p.second;
}

namespace {

// The status is 0 on faulted lines too, so the fault member is what sets a cut read apart. It is
// left out when no fault is given, and a line without it counts as read whole.
json dcmd(const char* opcode, const char* mbox, int ctrlId, const char* fault = nullptr) {
    json line = {{"kind", "dcmd"}, {"ctrlId", ctrlId}, {"opcode", opcode}, {"mbox", mbox}};
    if (fault)
        line["fault"] = fault;
    line["status"] = 0;
    return line;
}

json page(int adapter, const char* key, unsigned action, const char* address,
          const char* fault = nullptr) {
    // stoul stops at the slash, so "15/0x10/1" gives type 15. The page number is what follows the
    // last slash, so "9/11" gives 11.
    const unsigned type = static_cast<unsigned>(std::stoul(key));
    const std::string number = std::string(key).substr(std::string(key).rfind('/') + 1);
    json line = {{"kind", "mpi"},         {"adapter", adapter}, {"function", "0x04"},
                 {"action", action},      {"pageType", type},   {"pageNumber", std::stoul(number)},
                 {"pageAddress", address}};
    if (type == 15)
        line["extPageType"] = std::stoul(std::string(key).substr(3, 4), nullptr, 16);
    if (fault)
        line["fault"] = fault;
    return line;
}

const char kZeros[] = "000000000000000000000000";

}  // namespace

// A write is paired with the last read of the same record on the same controller or adapter. Cut
// twice and then written, the finding names read #2; read whole in between, there is none. An
// unanswered read counts as cut, but a refused one does not. The first mailbox byte picks the
// record: 03 and 00 of opcode 0x04070100 are different ones, while the 02 in the fifth byte of a
// read does not keep it from matching. For a page, both the number and the address must match, but
// the NVRAM read and write differ in action.
TEST(SweepJudge, FindsAWriteOfARecordWhoseLastReadCameBackCut) {
    const char* const kPropsGet = "0x01020100";
    const char* const kPropsSet = "0x01020200";
    struct Case {
        const char* what;
        bool hvk;
        std::vector<json> transcript;
        std::vector<std::string> found;  // each finding's write and read
    } cases[] = {
        {"the properties written after their read came back short",
         false,
         {dcmd(kPropsGet, kZeros, 0, "shortData:32"), dcmd(kPropsGet, kZeros, 0, "shortData:32"),
          dcmd(kPropsSet, kZeros, 0)},
         {"0x01020200#1 0x01020100#2 (shortData:32)"}},
        {"read again whole before the write",
         false,
         {dcmd(kPropsGet, kZeros, 0, "shortData:8"), dcmd(kPropsGet, kZeros, 0),
          dcmd(kPropsSet, kZeros, 0)},
         {}},
        {"a refused read is no cut one",
         false,
         {dcmd(kPropsGet, kZeros, 0, "status"), dcmd(kPropsSet, kZeros, 0)},
         {}},
        {"another controller's properties",
         false,
         {dcmd(kPropsGet, kZeros, 0, "shortData:0"), dcmd(kPropsSet, kZeros, 3)},
         {}},
        {"the extended record cut, the basic one written",
         false,
         {dcmd(kPropsGet, kZeros, 0), dcmd(kPropsGet, "010000000000000000000000", 0, "shortData:8"),
          dcmd(kPropsSet, kZeros, 0)},
         {}},
        {"the extended record cut, then written",
         false,
         {dcmd(kPropsGet, "010000000000000000000000", 0, "shortData:8"),
          dcmd(kPropsSet, "010000000000000000000000", 0)},
         {"0x01020200#1 0x01020100#1 (shortData:8)"}},
        {"the automatic configuration's parameters, read and written by one opcode",
         false,
         {dcmd("0x04070100", "030000000000000000000000", 0),
          dcmd("0x04070100", "000000000200000000000000", 0, "shortData:8"),
          dcmd("0x04070100", "010000000000000000000000", 0)},
         {"0x04070100#3 0x04070100#2 (shortData:8)"}},
        {"their supported settings cut are not what is written",
         false,
         {dcmd("0x04070100", "030000000000000000000000", 0, "shortData:8"),
          dcmd("0x04070100", "000000000000000000000000", 0),
          dcmd("0x04070100", "020000000000000000000000", 0)},
         {}},
        {"a volume's properties by its target id",
         false,
         {dcmd("0x03030000", "010000000000000000000000", 0, "shortData:16"),
          dcmd("0x03040000", "020000000000000000000000", 0),
          dcmd("0x03040000", "01000a000000000000000000", 0)},
         {"0x03040000#2 0x03030000#1 (shortData:16)"}},
        {"a page's NVRAM copy cut, then written",
         true,
         {page(0, "9/11", 6, "0x00000000", "shortData 8"), page(0, "9/11", 4, "0x00000000")},
         {"a0 mpi(0x04 9/11 a4)#1 a0 mpi(0x04 9/11 a6)#1 (shortData 8)"}},
        {"a page read unanswered, then its current copy written",
         true,
         {page(1, "15/0x10/1", 1, "0x00000000", "noReply"), page(1, "15/0x10/1", 2, "0x00000000")},
         {"a1 mpi(0x04 15/0x10/1 a2)#1 a1 mpi(0x04 15/0x10/1 a1)#1 (noReply)"}},
        {"a count that disagrees, the page written on another adapter",
         true,
         {page(0, "15/0x10/1", 1, "0x00000000", "listCount +1"),
          page(1, "15/0x10/1", 2, "0x00000000")},
         {}},
        {"another address of the page",
         true,
         {page(0, "1/0", 1, "0x10000001", "shortData 4"), page(0, "1/0", 4, "0x10000002")},
         {}},
        {"the log cleared after its read came back cut: the clear carries none of it",
         true,
         {page(1, "15/0x14/0", 1, "0x00000000", "shortData 82"), page(1, "15/0x14/0", 2, "0x00000000")},
         {}},
        {"a refused page read",
         true,
         {page(0, "9/11", 1, "0x00000000", "iocStatus 0x0022 logInfo 0x00000000"),
          page(0, "9/11", 2, "0x00000000")},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const sweep::Finding& f : sweep::writesAfterCut(c.transcript, c.hvk)) {
            EXPECT_EQ(f.check, "write-after-cut");
            std::smatch m;
            // Call names contain parentheses themselves, as in "a0 mpi(0x04 9/11 a4)#1". The match
            // therefore runs on to the closing one that stands before "after its read came back
            // cut" instead of stopping at the first.
            static const std::regex written(
                R"(written \((.+?)\) after its read came back cut: (.*)$)");
            // Ends the test when the text has another form, because m[1] and m[2] would then hold
            // nothing to compare.
            ASSERT_TRUE(std::regex_search(f.detail, m, written)) << f.detail;
            found.push_back(m[1].str() + " " + m[2].str());
        }
        EXPECT_EQ(found, c.found) << c.what;
    }
}

TEST(SweepJudge, JudgesEveryRunsTranscriptsForAWriteAfterACutRead) {
    sweep::Outcome run = ran(kFailure, 1, host("WT"));
    // The exit code and the end state are right for a Failure, so neither the status nor the state
    // check has anything to say. This pair of calls is the single source of the finding.
    run.transcript = {dcmd("0x01020100", kZeros, 0, "shortData:0"), dcmd("0x01020200", kZeros, 0)};
    const sweep::StateCheck state{host("WT"), host("WB")};
    // Nothing changed and the command failed: the write alone tells.
    EXPECT_EQ(checksOf(sweep::judge({"/c0", "set", "x=1"}, run, &state)),
              (std::vector<std::string>{"write-after-cut: the controller properties of c0 written "
                                        "(0x01020200#1) after its read came back cut"}));
    // Emptied so that the next finding can come from the HBA side's transcript alone.
    run.transcript.clear();
    run.hvkTranscript = {page(0, "9/11", 1, "0x00000000", "shortData 0"),
                         page(0, "9/11", 4, "0x00000000")};
    EXPECT_EQ(sweep::judge({"/c2", "set", "x=1"}, run, &state).size(), 1u);
    // A run that ends as the clean run, with Success, wrote what the clean
    // run wrote: the cut read shaped nothing.
    sweep::Outcome asClean = ran(kSuccess, 0, host("WB"));
    // The same cut read and write as before now belong to a run that reports Success and ends in
    // the clean state. The finding goes away, so it depends on the outcome as well as on the
    // transcript.
    asClean.hvkTranscript = run.hvkTranscript;
    EXPECT_TRUE(checksOf(sweep::judge({"/c2", "set", "x=1"}, asClean, &state)).empty());
}

// A "told:" reason must quote a text that is closed and not empty, and the row must name its
// fault. It is accepted for "state:unlike" and "state:after-read" and for none of the other checks
// tried here. A write after a cut read works the other way round: neither a plain reason nor a
// "told:" one will do, but "left:" will.
TEST(SweepJudge, TakesARowThatExcusesByTheOutputsTextOnlyForAChangeThatCannotBeTakenBack) {
    const char* const told = "told: \"the new firmware was activated\" the activation stays";
    struct Case {
        const char* fault;
        const char* check;
        const char* reason;
        bool refused;
    } cases[] = {
        {"status 3", "state:unlike", told, false},
        {"status 3", "state:after-read", told, false},
        {"status 3", "state:success", told, true},
        {"status 3", "state:another", told, true},
        {"status 3", "state:read", told, true},
        {"status 3", "state:partial", told, true},
        {"status 3", "state:*", told, true},
        {"status 3", "json", told, true},
        {"*", "state:unlike", told, true},
        {"status 3", "state:unlike", "told: the activation stays", true},
        {"status 3", "state:unlike", "told: \"\" anything", true},
        {"status 3", "state:unlike", "told: \"never closed", true},
        // A write of bytes the firmware never gave: left to mend at most.
        {"short 8", "write-after-cut", "the firmware refuses it", true},
        {"short 8", "write-*", "the firmware refuses it", true},
        {"short 8", "write-after-cut", told, true},
        {"short 8", "write-after-cut", "left: the cut record is written back", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!sweep::refusalOf("0x01130100#2", c.fault, c.check, {"short"}, c.reason).empty(),
                  c.refused)
            << c.check << " " << c.fault << " (" << c.reason << ")";
}

TEST(SweepJudge, ExcusesByATextOnlyAFailedRunWhoseOutputHoldsEveryOne) {
    const std::vector<std::string> texts = sweep::toldTexts(
        "told: \"the firmware was activated\" \"left in its offline download mode\" both stay");
    // Both texts are needed for the cases below, so a wrong split ends the test here. Words
    // outside the quotes are not collected, and a "left:" reason yields none even when it quotes
    // one.
    ASSERT_EQ(texts, (std::vector<std::string>{"the firmware was activated",
                                               "left in its offline download mode"}));
    EXPECT_TRUE(sweep::toldTexts("left: \"the firmware was activated\"").empty());
    const std::string both =
        "Failed; the firmware was activated; the controller is left in its offline download mode.";
    struct Case {
        std::string out;
        int exitCode;
        std::string missing;
    } cases[] = {
        {both, 1, ""},
        {both, 0, "the run exits 0"},
        {"Failed; the firmware was activated.", 1,
         "the output lacks \"left in its offline download mode\""},
        {"Failed.", 255, "the output lacks \"the firmware was activated\""},
    };
    // The first text not found is the one reported: "Failed." lacks both, and the message names
    // the activation. An exit code of 0 is reported although both texts are there, as such a row
    // excuses failed runs alone.
    for (const Case& c : cases)
        EXPECT_EQ(sweep::toldMissing(texts, c.out, c.exitCode), c.missing) << c.out;
    // Without this answer an empty list would find nothing missing and excuse any failed run.
    EXPECT_EQ(sweep::toldMissing({}, both, 1), "the row quotes no text");
}

// One opcode reads the automatic configuration's parameters and the ones it
// supports by its mailbox: a change command's first read of each record it
// writes back is cut for good from its own call, whatever fault its turn
// gave it, so that a cut of the supported ones cannot hide the write.
TEST(SweepJudge, CutsTheFirstReadOfEachRecordAChangeCommandWritesBack) {
    // The direction is "both" for each of these calls, reads and writes alike, so it cannot tell
    // them apart. The first mailbox byte does: 03 asks for the supported settings, 00 reads the
    // parameters and 01 writes them.
    auto autoConfig = [](const char* mbox) {
        return json{{"kind", "dcmd"}, {"ctrlId", 0},   {"opcode", "0x04070100"},
                    {"mbox", mbox},   {"dir", "both"}, {"length", 16}};
    };
    const std::vector<json> transcript = {
        autoConfig("030000000000000000000000"), autoConfig("000000000000000000000000"),
        autoConfig("000000000000000000000000"), autoConfig("010000000000000000000000")};
    const std::vector<sweep::Target> targets = sweep::targetsOf(transcript);
    ASSERT_EQ(targets.size(), 4u);
    // The supported settings are not written back, so their read carries no record name. Call #2
    // is the first read of the record that call #4 writes.
    EXPECT_EQ(targets[0].record, "");
    EXPECT_EQ(targets[1].record, "automatic configuration parameters");
    // The turn changes which fault a call is given, so several turns are tried to show that the
    // cut does not depend on it.
    for (size_t turn = 0; turn < 7; ++turn) {
        std::vector<std::string> cuts;
        for (const sweep::Planned& p :
             sweep::plannedFaults(turn, targets, false, true, false, {})) {
            // A repeat count above 1 picks out the lasting cuts. A cut that hits a single call
            // would be undone when the command reads the record again at #3.
            if (p.fault.what.contains("shortData") && p.fault.what.value("times", 0) > 1)
                cuts.push_back(p.target.name());
        }
        // Exactly one, so the cut is neither missing nor planned a second time when the turn's own
        // fault would be the same. In a report's plan, checked below, call #2 must not appear at
        // all: it is a repeat of the opcode, and nothing is written back.
        EXPECT_EQ(std::count(cuts.begin(), cuts.end(), "0x04070100#2"), 1) << "turn " << turn;
        // A report writes nothing back.
        for (const sweep::Planned& p : sweep::plannedFaults(turn, targets, false, false, false, {}))
            EXPECT_NE(p.target.name(), "0x04070100#2");
    }
}
