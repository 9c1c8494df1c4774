// The controller's event log from the command line: the events shown with
// each selection and filter, on the screen and appended to a file, on a log
// that has wrapped; the log's sequence numbers; clearing it; and the
// failures of the controller and of the output file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Every run sees the same frozen moment and zone, so that the event times
// and the events the controller logs itself stand still.
const char* const kNow = "2024-03-20 12:00:00";
// A zone with summer time, while the frozen date lies before the change at the end of March.
const char* const kZone = "Europe/Berlin";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/events/" + name + ".json";
}

const std::string kWrapped = fixture("wrapped_log");

// The wrapped log: 6000 events from 70001, the newest 4090 of them held
// behind 6 listed ones; marks as the fixture sets them.
constexpr unsigned kOldest = 71911;
// 70001 + 6000 + 6 - 1 = 76006. With the oldest at 71911 the log holds 76006 - 71911 + 1 = 4096
// events.
constexpr unsigned kNewest = 76006;
// Up to this number the class follows from the pattern; the six numbers above it index
// kListedClass.
constexpr unsigned kSyntheticLast = 76000;
// The three marks are themselves part of their selection: a listing that starts at a mark shows
// the event with that number first.
constexpr unsigned kClear = 73000;
constexpr unsigned kShutdown = 75990;
constexpr unsigned kBoot = 76001;

// Classes of the synthetic events, by (seq - 70001) mod 10, as the default
// pattern cycles through them; the listed events' classes follow.
const int kPatternClass[10] = {-1, 0, 1, 2, 3, -2, 4, 0, 0, 1};
// Entry 0 belongs to 76001 and entry 5 to 76006. The table must stay in step with the events
// listed in the fixture.
const int kListedClass[6] = {0, 1, 1, 1, 0, 1};

// Holds for 70001 to 76006 only: a higher number reads past kListedClass, a lower one wraps around
// in the unsigned subtraction. For example 75995 gives 5994 mod 10 = 4, so class 3, and 76005
// gives listed entry 4, so class 0.
int classOf(unsigned seq) {
    return seq > kSyntheticLast ? kListedClass[seq - kSyntheticLast - 1]
                                : kPatternClass[(seq - 70001) % 10];
}

// Builds the description of a simulated controller for one run. Null faults mean that no call is
// made to fail; a test that needs another zone or wrapper changes the returned copy.
e2e::FreshHost host(const std::string& scenario = kWrapped, const json& faults = json()) {
    return {scenario, faults, kZone, e2e::clockStoppedAt(kNow)};
}

// The default host is built anew at each call, so runs do not share a log. A caller that wants to
// go on with the same controller passes simDir and gets back the directory that holds its state.
e2e::RunResult runOn(const std::vector<std::string>& args, const e2e::FreshHost& h = host(),
                     std::string* simDir = nullptr) {
    return e2e::runOnHost(args, h, simDir);
}

// Both values are read from the printed text, so eventClass can be checked against the class that
// classOf predicts for seq.
struct Block {
    unsigned seq;
    int eventClass;
};

// The event blocks of a text, in the order printed: each one's sequence
// number and class.
std::vector<Block> blocksOf(const std::string& text) {
    std::vector<Block> out;
    // The blank line is part of the mark: a block that does not follow one is not counted, so a
    // lost separator shows up as a missing event.
    const std::string seqMark = "\n\nseqNum: 0x";
    const std::string classMark = "\nClass: ";
    for (size_t at = text.find(seqMark); at != std::string::npos;
         at = text.find(seqMark, at + seqMark.size())) {
        // The class is looked for from the block's own number onwards. Text that ends before a
        // class line ends the scan, and the blocks found so far are returned.
        const size_t cls = text.find(classMark, at);
        if (cls == std::string::npos)
            break;
        // The number is eight hex digits: 000128e6 gives 76006. Three characters are enough for
        // the class, sign included, as stoi stops at the line break after a shorter one.
        out.push_back(
            {static_cast<unsigned>(std::stoul(text.substr(at + seqMark.size(), 8), nullptr, 16)),
             std::stoi(text.substr(cls + classMark.size(), 3))});
    }
    return out;
}

std::vector<unsigned> seqsOf(const std::vector<Block>& blocks) {
    std::vector<unsigned> out;
    for (const Block& b : blocks)
        out.push_back(b.seq);
    return out;
}

// The model the printed listings are compared with: both ends are included, the order is
// ascending, and keep decides on the class alone. Tests that expect the newest first reverse the
// result.
std::vector<unsigned> expectedSeqs(unsigned from, unsigned to,
                                   const std::function<bool(int)>& keep) {
    std::vector<unsigned> out;
    for (unsigned s = from; s <= to; ++s)
        if (keep(classOf(s)))
            out.push_back(s);
    return out;
}

// The firmware's class floor of show events: progress and above.
bool shown(int cls) {
    // Of the classes in the tables this drops only -2, which is one event in each turn of ten,
    // such as 75996.
    return cls >= -1;
}

// Gives the empty string when there is no status line, so a comparison with Success or Failure
// then fails. The search for the line's end starts one past the mark, because the mark itself
// begins with a newline: with the mark at 10 and the next newline at 27, the length is 27 - 10 -
// 10 = 7, as in Success.
std::string statusOf(const e2e::RunResult& r) {
    // The result block's status line ("Status = Success" or "Failure").
    const std::string text = e2e::payload(r.out);
    const std::string mark = "\nStatus = ";
    const size_t at = text.find(mark);
    return at == std::string::npos
               ? ""
               : text.substr(at + mark.size(), text.find('\n', at + 1) - at - mark.size());
}

// Looks one level deep and returns files and folders alike, in whatever order the directory yields
// them. The tests compare it with a single name, which also catches temporary files left behind.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(EventLogInfo, SequenceNumbersInTextAndJson) {
    e2e::expectGoldenRuns("events/eventloginfo", {"/c0", "show", "eventloginfo"}, host());
}

TEST(EventLogInfo, OemWordingPrintsDecimals) {
    // Only the first controller's oem value differs from the wrapped log, so the wording is the
    // one thing that can change: the numbers appear as decimals padded to eight digits.
    const std::string oem =
        e2e::scenarioVariant(kWrapped, [](json& doc) { doc["controllers"][0]["oem"] = 3; });
    const e2e::RunResult r = runOn({"/c0", "show", "eventloginfo"}, host(oem));
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    EXPECT_NE(text.find("Newest Sequence Number = 00076006"), std::string::npos) << text;
    EXPECT_NE(text.find("Oldest Sequence Number = 00071911"), std::string::npos) << text;
}

TEST(EventLogInfo, FailedReadIsAFailedRow) {
    const json faults = json::parse(R"([{ "opcode": "0x01040100", "status": 3 }])");
    // The text run checks the envelope and the exit code; only the JSON run can look into the row
    // and its fields.
    for (bool j : {false, true}) {
        std::vector<std::string> args = {"/c0", "show", "eventloginfo"};
        if (j)
            args.push_back("J");
        const e2e::RunResult r = runOn(args, host(kWrapped, faults));
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        if (j) {
            json block;
            // Fills block from the output; the lookups below depend on it.
            FIRST_JSON_BLOCK(r, block);
            EXPECT_EQ(block["Command Status"]["Status"], "Failure");
            const json row = block["Command Status"]["Detailed Status"][0];
            EXPECT_EQ(row["Method"], "EventLogInfo");
            EXPECT_EQ(row["ErrMsg"], "GetEventLog failed");
            EXPECT_EQ(row["ErrCd"], 255);  // the writer shows a negative code as 255
            EXPECT_EQ(block["Response Data"]["Controller Properties"], json::array());
        }
    }
}

TEST(ShowEvents, SinceShutdownWithEveryArgumentKind) {
    // The shutdown mark lies in the last turn of the pattern, so the blocks
    // hold every argument kind it carries, then the events since the boot.
    const e2e::RunResult r = runOn({"/c0", "show", "events", "type=sinceshutdown"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    // The range 75990 to 76006 has 17 events. 75996 has class -2 and is left out, so 16 blocks are
    // expected.
    EXPECT_EQ(seqsOf(blocksOf(e2e::payload(r.out))), expectedSeqs(kShutdown, kNewest, shown));
    EXPECT_GOLDEN("events/sinceshutdown.txt", e2e::hostIndependentPayload(r.out));
}

TEST(ShowEvents, EachSelectionStartsWhereItsMarkSays) {
    struct Case {
        std::vector<std::string> type;
        unsigned first;
        const char* eventsText;
    };
    // Without a type the listing starts at the clear mark, not at the oldest event held;
    // includedeleted is what reaches back to 71911. The last column is the word the result block
    // repeats for the selection.
    const std::vector<Case> cases = {
        {{}, kClear, "GETEVENTS"},
        {{"type=includedeleted"}, kOldest, "INCLUDEDELETED"},
        {{"type=sincereboot"}, kBoot, "SINCEREBOOT"},
        {{"type=sinceshutdown"}, kShutdown, "SINCESHUTDOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventsText);
        std::vector<std::string> args = {"/c0", "show", "events"};
        args.insert(args.end(), c.type.begin(), c.type.end());
        const e2e::RunResult r = runOn(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0);
        const std::string text = e2e::payload(r.out);
        EXPECT_EQ(seqsOf(blocksOf(text)), expectedSeqs(c.first, kNewest, shown));
        // The result block follows the events.
        const size_t result = text.find("Status = Success");
        ASSERT_NE(result, std::string::npos);
        // rfind gives the last event printed, so the status has to come after all of them and not
        // just after the first.
        EXPECT_GT(result, text.rfind("seqNum: "));
        EXPECT_NE(text.find(std::string("Events = ") + c.eventsText), std::string::npos);
    }
}

// A boot mark of 100 names an event the wrapped log no longer holds. The listing then begins at
// 71911, whose class is -1 and so passes the class floor; with a class -2 event in that place the
// first block would be a later one.
TEST(ShowEvents, MarkBelowTheOldestHeldStartsAtTheOldest) {
    const std::string early = e2e::scenarioVariant(
        kWrapped, [](json& doc) { doc["controllers"][0]["eventLog"]["bootSeqNum"] = 100; });
    const e2e::RunResult r = runOn({"/c0", "show", "events", "type=sincereboot"}, host(early));
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<Block> blocks = blocksOf(e2e::payload(r.out));
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().seq, kOldest);
    EXPECT_EQ(blocks.back().seq, kNewest);
}

TEST(ShowEvents, TimesReadAsTheControllerSetThemInEveryZone) {
    // 2024-07-01 12:00 in firmware seconds: summer time in Berlin, shown as
    // set, neither an hour late there nor shifted in a zone without summer time.
    const std::string july = e2e::scenarioVariant(kWrapped, [](json& doc) {
        json& log = doc["controllers"][0]["eventLog"];
        // 773150400 seconds are 8948 days and 12 hours, counted from the start of 2000. The single
        // event and the emptied list below leave just one time to look for.
        log["synthetic"] = {{"count", 1},
                            {"firstTime", 773150400},
                            {"pattern", json::array({{{"code", 1}, {"description", "Summer"}}})}};
        log["events"] = json::array();
        // The default selection starts at the clear mark; the fixture's 73000 would no longer suit
        // a log of one event.
        log["clearSeqNum"] = 0;
    });
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        e2e::FreshHost h = host(july);
        // Only the program's zone changes between the runs. The expected text stays the same, so
        // any conversion to local time would show.
        h.tz = zone;
        const e2e::RunResult r = runOn({"/c0", "show", "events"}, h);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(e2e::payload(r.out).find("Time: Mon Jul  1 12:00:00 2024\n\nCode: 0x00000001"),
                  std::string::npos)
            << r.out;
    }
}

TEST(ShowEvents, JStaysText) {
    const e2e::RunResult r = runOn({"/c0", "show", "events", "type=sincereboot", "J"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    // The six events since the boot have classes 0 and 1, so none falls under the class floor.
    EXPECT_EQ(seqsOf(blocksOf(e2e::payload(r.out))), expectedSeqs(kBoot, kNewest, shown));
    EXPECT_NE(e2e::payload(r.out).find("Status = Success"), std::string::npos);
}

TEST(ShowEvents, FiltersKeepTheirClassesOnly) {
    struct Case {
        const char* filter;
        std::set<int> classes;
    };
    // Each case names the exact classes that may appear. The last one shows that a comma list
    // gives the union, in sequence order and not grouped by class.
    const std::vector<Case> cases = {
        {"filter=info", {0}},
        {"filter=warning", {1}},
        {"filter=critical", {2}},
        {"filter=fatal", {3}},
        {"filter=warning,critical,fatal", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // includedeleted makes each filter run over the whole log held, across the point where it
        // has wrapped.
        const e2e::RunResult r = runOn({"/c0", "show", "events", "type=includedeleted", c.filter});
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0);
        const std::vector<Block> blocks = blocksOf(e2e::payload(r.out));
        EXPECT_EQ(seqsOf(blocks), expectedSeqs(kOldest, kNewest,
                                               [&](int cls) { return c.classes.count(cls) != 0; }));
        // The sequence numbers alone would pass if a block carried the wrong class line, so the
        // printed class is checked as well.
        for (const Block& b : blocks)
            EXPECT_TRUE(c.classes.count(b.eventClass)) << b.seq;
    }
}

// Unlike the other selections, latest without a filter has no class floor: class -2 events are
// expected too. With a filter the count applies to the events that pass it, so 20 fatal ones reach
// from 75995 back to 75805.
TEST(ShowEvents, LatestNewestFirstAcrossWindows) {
    struct Case {
        std::vector<std::string> args;
        size_t count;
        std::function<bool(int)> keep;
    };
    const std::vector<Case> cases = {
        {{"type=latest=5"}, 5, [](int) { return true; }},
        {{"type=latest=300"}, 300, [](int) { return true; }},
        {{"type=latest=0"}, 0, [](int) { return true; }},
        {{"type=latest=20", "filter=fatal"}, 20, [](int cls) { return cls == 3; }},
        // More than the log holds: every event once, down to the oldest.
        {{"type=latest=9000"}, kNewest - kOldest + 1, [](int) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"/c0", "show", "events"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::RunResult r = runOn(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0);
        std::vector<unsigned> expected = expectedSeqs(kOldest, kNewest, c.keep);
        std::reverse(expected.begin(), expected.end());
        // Cut after reversing, so that the newest events stay. The smaller of the two sizes
        // matters for 9000, where only 4096 exist: resize would otherwise fill up with zeros.
        expected.resize(std::min(expected.size(), c.count));
        EXPECT_EQ(seqsOf(blocksOf(e2e::payload(r.out))), expected);
        // type=latest= is 12 characters long, so type=latest=300 leaves 300. The latest argument
        // therefore has to stand first in each case.
        EXPECT_NE(e2e::payload(r.out).find("Latest Event = " + c.args.front().substr(12)),
                  std::string::npos);
    }
}

TEST(ShowEvents, ConsistencyCheckErrorsDriveByDrive) {
    const e2e::RunResult all = runOn({"/c0", "show", "events", "type=ccincon", "vd=0-2"});
    EXPECT_XML_OK(all);
    EXPECT_EQ(all.exitCode, 0);
    // VD 0's logging stop, VD 1's two parity errors, VD 2's one; each once.
    EXPECT_EQ(seqsOf(blocksOf(e2e::payload(all.out))),
              (std::vector<unsigned>{76003, 76002, 76006, 76004}));
    EXPECT_GOLDEN("events/ccincon_all.txt", e2e::hostIndependentPayload(all.out));

    // Drive by drive in the order named; a drive the controller lacks is passed over.
    const e2e::RunResult two = runOn({"/c0", "show", "events", "type=ccincon", "vd=2,7,0"});
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_EQ(seqsOf(blocksOf(e2e::payload(two.out))), (std::vector<unsigned>{76004, 76003}));

    // Events of other kinds since the boot only: nothing to show.
    const std::string quiet = e2e::scenarioVariant(kWrapped, [](json& doc) {
        json& events = doc["controllers"][0]["eventLog"]["events"];
        // Leaves only the first listed event. It is copied into the new array before the
        // assignment replaces the old one, so reading from events here is valid.
        events = json::array({events[0]});
    });
    const e2e::RunResult none =
        runOn({"/c0", "show", "events", "type=ccincon", "vd=0-2"}, host(quiet));
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(e2e::payload(none.out).find("Adapter 0: No VD related event logged."),
              std::string::npos)
        << none.out;
    const std::string noCc = e2e::scenarioVariant(kWrapped, [](json& doc) {
        // The state change of VD 1 is left, and no consistency-check event.
        json& events = doc["controllers"][0]["eventLog"]["events"];
        events = json::array({events[0], events[4]});
    });
    // A drive event without a consistency-check error gives another message than no drive event at
    // all; both runs still succeed.
    const e2e::RunResult clean =
        runOn({"/c0", "show", "events", "type=ccincon", "vd=0-2"}, host(noCc));
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_NE(e2e::payload(clean.out).find("Adapter #0\n\nThere are no CC errors logged. \n\n"),
              std::string::npos)
        << clean.out;
}

TEST(ShowEvents, FileTakesTheEventsAndIsAppendedTo) {
    const std::string dir = e2e::makeTempDir();
    const std::string path = dir + "/events.txt";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // program opens the file.
    std::ofstream(path) << "kept line\n";
    const std::vector<std::string> args = {
        "/c0", "show", "events", "type=includedeleted", "filter=critical", "file=" + path};
    const e2e::RunResult r = runOn(args);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    // The screen shows the result only; the file the count line and the blocks.
    EXPECT_TRUE(blocksOf(e2e::payload(r.out)).empty());
    EXPECT_EQ(statusOf(r), "Success");
    const std::string once = e2e::fileText(path);
    // The count line holds what the controller counted from the first event
    // on, whatever the filter keeps.
    const std::string head = "kept line\n\nAdapter: 0 - Number of Events : " +
                             std::to_string(expectedSeqs(kOldest, kNewest, shown).size()) + "\n\n";
    // The filter keeps critical events, yet the count covers every class from -1 up: 4096 events
    // less 409 of class -2 gives 3687. A mismatch stops the test, as the checks below build on
    // this text.
    ASSERT_EQ(once.compare(0, head.size(), head), 0) << once.substr(0, 200);
    const std::vector<unsigned> critical =
        expectedSeqs(kOldest, kNewest, [](int cls) { return cls == 2; });
    // One critical event in each turn, from 71914 to 75994, makes 409 blocks; the listed events
    // have none.
    EXPECT_EQ(seqsOf(blocksOf(once)), critical);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"events.txt"});

    // A second run appends a second whole copy.
    EXPECT_EQ(runOn(args).exitCode, 0);
    const std::string twice = e2e::fileText(path);
    // Only the text after the kept line is repeated, so the second copy brings its own count line.
    EXPECT_EQ(twice, once + once.substr(std::string("kept line\n").size()));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"events.txt"});
}

TEST(ShowEvents, FileOfTheLatestAndOfConsistencyChecks) {
    const std::string dir = e2e::makeTempDir();
    const e2e::RunResult latest =
        runOn({"/c0", "show", "events", "type=latest=3", "file=" + dir + "/latest.txt"});
    EXPECT_EQ(latest.exitCode, 0);
    EXPECT_EQ(seqsOf(blocksOf(e2e::fileText(dir + "/latest.txt"))),
              (std::vector<unsigned>{76006, 76005, 76004}));
    const e2e::RunResult cc =
        runOn({"/c0", "show", "events", "type=ccincon", "vd=1", "file=" + dir + "/cc.txt"});
    EXPECT_EQ(cc.exitCode, 0);
    const std::string text = e2e::fileText(dir + "/cc.txt");
    // The 12 characters are the heading and its blank line, which must open the file with nothing
    // before them.
    EXPECT_EQ(text.compare(0, 12, "Adapter #0\n\n"), 0);
    EXPECT_EQ(seqsOf(blocksOf(text)), (std::vector<unsigned>{76002, 76006}));
    EXPECT_TRUE(blocksOf(e2e::payload(cc.out)).empty());
}

// A failed append must leave the old content byte for byte, not a partial listing. Both selections
// run against the same file, so the second also needs the first to have left it unchanged.
TEST(ShowEvents, FileThatCannotBeWrittenFailsAndStaysAsItWas) {
    const std::string dir = e2e::makeTempDir();
    const std::string path = dir + "/events.txt";
    const std::string before(100, 'k');
    std::ofstream(path) << before;
    // The file may grow to 32 KiB only: the events do not fit.
    e2e::FreshHost limited = host();
    // Put in front of the clock command, so the limit covers everything started after it. Ignoring
    // the signal is inherited through exec: the write then returns an error the program can
    // report, where the default action would kill it. The word limited only fills $0, so that $@
    // starts with the real command.
    limited.clock.insert(limited.clock.begin(),
                         {"bash", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$@\"", "limited"});
    for (const char* type : {"type=includedeleted", "type=latest=4000"}) {
        SCOPED_TRACE(type);
        const e2e::RunResult r = runOn({"/c0", "show", "events", type, "file=" + path}, limited);
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(statusOf(r), "Failure");
        EXPECT_NE(e2e::payload(r.out).find("failed"), std::string::npos) << r.out;
        EXPECT_EQ(e2e::fileText(path), before);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"events.txt"});
    }
    // A file in a folder that does not exist cannot be made at all.
    const e2e::RunResult r =
        runOn({"/c0", "show", "events", "file=" + dir + "/no/such/events.txt"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(statusOf(r), "Failure");
    // The folder is not made on the way either: an entry named no would show up here.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"events.txt"});
}

// The consistency-check listing keeps its output on the console when its
// file cannot be opened; a FIFO that nothing reads is such a file, and the
// run does not wait on it.
TEST(ShowEvents, ConsistencyCheckListingLeavesAnUnreadFifoAtOnce) {
    const std::string dir = e2e::makeTempDir();
    const std::string fifo = dir + "/fifo";
    // Opening a FIFO for writing normally blocks until a reader opens it, and this test never
    // provides one.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> args = {"/c0", "show", "events", "type=ccincon", "vd=0-2"};
    // The same command without a file gives the listing that the second run must match.
    const e2e::RunResult console = runOn(args);
    // The host is set up by hand because runOn offers no timeout. Scenario, zone and clock are
    // those of host(), so that both runs see the same log.
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = e2e::makeTempDir();
    options.env["TOVRANE_SIM_SCENARIO"] = kWrapped;
    options.env["TZ"] = kZone;
    options.wrapper = e2e::clockStoppedAt(kNow);
    options.timeoutSeconds = 120;  // a run that waits fails rather than hangs
    std::vector<std::string> withFile = args;
    withFile.push_back("file=" + fifo);
    const e2e::RunResult r = e2e::run(withFile, options);
    EXPECT_FALSE(r.timedOut) << "the run waited";
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(seqsOf(blocksOf(e2e::payload(r.out))), seqsOf(blocksOf(e2e::payload(console.out))));
    // Without this, two empty listings would count as equal.
    EXPECT_FALSE(seqsOf(blocksOf(e2e::payload(r.out))).empty());
}

TEST(ShowEvents, ControllerFailuresAreFailures) {
    struct Case {
        const char* name;
        json faults;
        std::vector<std::string> args;
        std::string errMsg;
        int exitCode;
    };
    // The same status 3 ends as exit code 3 or 255 depending on the selection: a refused count
    // gives 255 for latest and 3 for ccincon. The second case lets the first read through and
    // fails call 2, so an error after events have already arrived must still fail the run.
    const std::vector<Case> cases = {
        // A library status is a failure whatever its low byte says.
        {"event read refused",
         json::parse(R"([{ "opcode": "0x01040300", "status": "0x8100" }])"),
         {"type=sincereboot"},
         "handleSuboption failed",
         255},
        {"read refused after the first batch",
         json::parse(R"([{ "opcode": "0x01040300", "call": 2, "status": 3 }])"),
         {"type=includedeleted"},
         "handleSuboption failed",
         3},
        {"count refused",
         json::parse(R"([{ "opcode": "0x01040400", "status": 3 }])"),
         {"type=latest=3"},
         "Latest failed",
         255},
        {"count refused for ccincon",
         json::parse(R"([{ "opcode": "0x01040400", "status": 3 }])"),
         {"type=ccincon", "vd=0-2"},
         "handleGetCCInconSuboption failed",
         3},
        {"log info refused",
         json::parse(R"([{ "opcode": "0x01040100", "status": 3 }])"),
         {},
         "handleSuboption failed",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"/c0", "show", "events"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::RunResult r = runOn(args, host(kWrapped, c.faults));
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(statusOf(r), "Failure");
        EXPECT_NE(e2e::payload(r.out).find(c.errMsg), std::string::npos) << r.out;
    }
}

// The controller claims 500 events in a reply whose buffer has no room for them. All three ways of
// reading the log have to refuse the batch before printing anything from it, hence the check for
// no blocks at all.
TEST(ShowEvents, BatchClaimingMoreThanItsBufferIsRefused) {
    const std::string lying = e2e::scenarioVariant(
        kWrapped, [](json& doc) { doc["controllers"][0]["eventLog"]["reportedCount"] = 500; });
    for (const char* type : {"type=sincereboot", "type=latest=10", "type=ccincon"}) {
        SCOPED_TRACE(type);
        std::vector<std::string> args = {"/c0", "show", "events", type};
        // Compared as std::string, since two const char pointers would compare addresses. The
        // ccincon selection is given its drives as in the other tests.
        if (std::string(type) == "type=ccincon")
            args.push_back("vd=0-2");
        const e2e::RunResult r = runOn(args, host(lying));
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(statusOf(r), "Failure");
        EXPECT_TRUE(blocksOf(e2e::payload(r.out)).empty()) << r.out;
    }
}

TEST(DeleteEvents, ClearsAndTheNextShowStartsAfterIt) {
    std::string simDir;
    // simDir receives the state directory of this run, which the runs below continue from.
    const e2e::RunResult del = runOn({"/c0", "delete", "events"}, host(), &simDir);
    EXPECT_XML_OK(del);
    EXPECT_EQ(del.exitCode, 0);
    EXPECT_GOLDEN("events/delete.txt", e2e::hostIndependentPayload(del.out));

    // No scenario is named here: the controller comes from the state directory, with its log as
    // the delete left it.
    e2e::RunOptions again;
    again.env["TOVRANE_SIM_DIR"] = simDir;
    again.env["TZ"] = kZone;
    again.wrapper = e2e::clockStoppedAt(kNow);
    const e2e::RunResult info = e2e::run({"/c0", "show", "eventloginfo", "J"}, again);
    json block;
    FIRST_JSON_BLOCK(info, block);
    // 0x128e7 is 76007, one after the newest event of the fixture. Clear mark and newest number
    // agree because the clear is the last event logged, and the default listing then starts with
    // it.
    EXPECT_EQ(block["Response Data"]["Clear Sequence Number"], "0x000128e7");
    EXPECT_EQ(block["Response Data"]["Newest Sequence Number"], "0x000128e7");
    // The clear is its own event, stamped with the controller's clock.
    const e2e::RunResult shown = e2e::run({"/c0", "show", "events"}, again);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_GOLDEN("events/after_delete.txt", e2e::hostIndependentPayload(shown.out));
}

TEST(DeleteEvents, RefusedClearIsReportedWithItsStatus) {
    const json faults = json::parse(R"([{ "opcode": "0x01040200", "status": 50 }])");
    const e2e::RunResult r = runOn({"/c0", "delete", "events", "J"}, host(kWrapped, faults));
    // Here the controller's status itself becomes the exit code and the row's ErrCd, where a
    // failed eventloginfo read shows 255 in its row.
    EXPECT_EQ(r.exitCode, 50);
    json block;
    FIRST_JSON_BLOCK(r, block);
    EXPECT_EQ(block["Command Status"]["Status"], "Failure");
    const json row = block["Command Status"]["Detailed Status"][0];
    EXPECT_EQ(row["Method"], "DeleteEvents");
    EXPECT_EQ(row["ErrMsg"], "Delete Events failed");
    EXPECT_EQ(row["ErrCd"], 50);
}

// The command is refused with a message and exit code 255 while the output remains a complete XML
// document.
TEST(EventCounters, AreNotSupported) {
    const e2e::RunResult r = runOn({"/c0", "show", "eventcounters"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(e2e::payload(r.out).find("Un-supported Command"), std::string::npos) << r.out;
}

}  // namespace
