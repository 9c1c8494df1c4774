// /c2 show|delete events and /c2 show|delete eventcounters on the IT host:
// the event log printed (golden files), cleared and shown again; the logs of
// the event fixtures (wrapped, one entry, empty, read-only); times in a
// winter and a summer zone; the SAS and PCIe counters by type and their
// resets; and the commands that are refused. The stand-in's clock is virtual
// and each run names its zone, so that the times hold in the golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

// Central European time as a rule, so that no zone data is needed.
const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// One state folder, run after run, as on one machine, in zone `tz`.
struct EventHost : e2e::HvkHost {
    explicit EventHost(const std::string& fixture = "default-host",
                       std::string zone = kCentralEurope)
        : HvkHost(fixture.find('/') == std::string::npos ? e2e::hvkFixture(fixture) : fixture),
          tz(std::move(zone)) {}

    std::string tz;

    e2e::RunResult run(const std::vector<std::string>& args) const {
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.env["TZ"] = tz;
        options.workDir = e2e::makeTempDir();
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        return e2e::run(args, options);
    }
    size_t transcriptLines() const { return transcript().size(); }
    // Requests of the transcript from line `from` on that `match` picks.
    template <class Match>
    std::vector<json> requests(size_t from, Match match) const {
        std::vector<json> picked;
        const std::vector<json> lines = transcript();
        for (size_t i = from; i < lines.size(); ++i)
            if (match(lines[i]))
                picked.push_back(lines[i]);
        return picked;
    }
};

std::string statusOf(const e2e::RunResult& r) {
    const std::string text = e2e::payload(r.out);
    const size_t at = text.find("Status = ");
    return at == std::string::npos ? "" : text.substr(at + 9, text.find('\n', at) - at - 9);
}

// The sequence numbers the run printed, in order.
std::vector<unsigned> printedSeqNums(const e2e::RunResult& r) {
    std::vector<unsigned> numbers;
    const std::string text = e2e::payload(r.out);
    for (size_t at = text.find("seqNum: 0x"); at != std::string::npos;
         at = text.find("seqNum: 0x", at + 1))
        numbers.push_back(static_cast<unsigned>(std::stoul(text.substr(at + 10, 8), nullptr, 16)));
    return numbers;
}

json payloadJson(const e2e::RunResult& r) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    return doc.is_object() && doc.contains("Controllers") ? doc["Controllers"][0] : json::object();
}

TEST(HbaEvents, TheLogIsShownDeletedAndShownAgain) {
    EventHost host;
    e2e::RunResult r = host.run({"/c2", "show", "events"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("hba/events_show.txt", e2e::hostNeutral(r));

    const size_t before = host.transcriptLines();
    r = host.run({"/c2", "delete", "events"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("hba/events_delete.txt", e2e::hostNeutral(r));
    // The log page was written empty: its current page, once.
    const std::vector<json> writes = host.requests(before, [](const json& l) {
        return l.value("kind", "") == "mpi" && l.value("action", -1) == 2 &&
               l.value("extPageType", -1) == 0x14;
    });
    EXPECT_EQ(writes.size(), 1u);

    r = host.run({"/c2", "show", "events"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("hba/events_show_empty.txt", e2e::hostNeutral(r));

    r = host.run({"/c2", "show", "events", "J"});
    const json block = payloadJson(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(block["Command Status"]["Description"], "No events logged");
}

TEST(HbaEvents, TheLogsOfTheEventFixtures) {
    struct Case {
        const char* fixture;
        std::vector<unsigned> seqNums;
        const char* description;
    };
    const Case cases[] = {
        {"default-host", {1, 2, 3, 4, 5}, "Show Events Succeeded."},
        {"events-wrapped-log", {65534, 65535, 0, 1}, "Show Events Succeeded."},
        {"events-one-log", {7}, "Show Events Succeeded."},
        {"events-empty-log", {}, "No events logged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        EventHost host(c.fixture);
        const e2e::RunResult r = host.run({"/c2", "show", "events"});
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r), "Success");
        EXPECT_EQ(printedSeqNums(r), c.seqNums) << r.out;
        EXPECT_NE(e2e::payload(r.out).find(std::string("Description = ") + c.description),
                  std::string::npos)
            << r.out;
    }
}

// An adapter always keeps an event log: on every host of the fixtures, the
// log of /c2 and of /c3, where they are, reads, empty or not, with Success.
TEST(HbaEvents, EveryFixtureAdapterKeepsALog) {
    std::vector<std::string> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(TOVRANE_FIXTURES "/hvk"))
        if (entry.path().extension() == ".json")
            fixtures.push_back(entry.path().string());
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GT(fixtures.size(), 50u);
    size_t read = 0;
    for (const std::string& fixture : fixtures) {
        for (const char* adapter : {"/c2", "/c3"}) {
            SCOPED_TRACE(fixture + " " + adapter);
            EventHost host(fixture);
            const e2e::RunResult r = host.run({adapter, "show", "events", "J"});
            const json status = payloadJson(r)["Command Status"];
            // No such adapter, or one whose discovery a fixture fails on
            // purpose: it has no log to read.
            const std::string description = status.value("Description", "");
            if (description.find(" not found") != std::string::npos ||
                description.rfind("Failed to get controller information", 0) == 0)
                continue;
            ++read;
            EXPECT_EQ(status.value("Status", ""), "Success") << r.out;
            EXPECT_EQ(r.exitCode, 0);
        }
    }
    EXPECT_GT(read, 80u);
}

// A log that the adapter keeps read-only is not cleared: the command
// succeeds and the entries stay.
TEST(HbaEvents, AReadOnlyLogKeepsItsEntries) {
    EventHost host("events-readonly-log");
    const std::vector<unsigned> before = printedSeqNums(host.run({"/c2", "show", "events"}));
    ASSERT_FALSE(before.empty());
    const e2e::RunResult r = host.run({"/c2", "delete", "events"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(printedSeqNums(host.run({"/c2", "show", "events"})), before);
}

// The default host's log with one entry at a given instant (milliseconds
// since 1970, UTC).
std::string hostWithEntryAt(long long ms) {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    adapter["events"]["log"]["entries"] = json::array(
                        {{{"sequence", 1}, {"timeStamp", ms}, {"qualifier", 1}, {"code", 4}}});
    const std::string path = e2e::makeTempDir() + "/events-at.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

TEST(HbaEvents, TimesAreTheWallClockOfTheZone) {
    struct Case {
        const char* name;
        long long ms;
        const char* zone;
        const char* line;
    };
    const long long january15 = 1768471200000LL;  // 2026-01-15 10:00:00 UTC
    const long long july1 = 1782900000000LL;      // 2026-07-01 10:00:00 UTC
    const Case cases[] = {
        {"winter, central Europe", january15, kCentralEurope, "Time: Thu Jan 15 11:00:00 2026\n"},
        {"summer, central Europe", july1, kCentralEurope, "Time: Wed Jul  1 12:00:00 2026\n"},
        {"winter, UTC", january15, "UTC0", "Time: Thu Jan 15 10:00:00 2026\n"},
        {"summer, UTC", july1, "UTC0", "Time: Wed Jul  1 10:00:00 2026\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventHost host(hostWithEntryAt(c.ms), c.zone);
        const e2e::RunResult r = host.run({"/c2", "show", "events"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(e2e::payload(r.out).find(c.line), std::string::npos) << r.out;
    }
}

TEST(HbaEvents, CountersByTypeAndTheirReset) {
    EventHost host;
    for (const char* type : {"sas", "pcie"}) {
        SCOPED_TRACE(type);
        const e2e::RunResult r =
            host.run({"/c2", "show", "eventcounters", std::string("type=") + type});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(std::string("hba/events_counters_") + type + ".txt", e2e::hostNeutral(r));
    }
    json block = payloadJson(host.run({"/c2", "show", "eventcounters", "J"}));
    const json& data = block["Response Data"];
    EXPECT_EQ(data["SAS Event Counters"].size(), 9u);
    EXPECT_EQ(data["PCIe Event Counters"].size(), 3u);

    // Without a type both units are reset, the SAS unit first.
    const size_t before = host.transcriptLines();
    e2e::RunResult r = host.run({"/c2", "delete", "eventcounters"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("hba/events_counters_delete.txt", e2e::hostNeutral(r));
    std::vector<std::string> operations;
    for (const json& l :
         host.requests(before, [](const json& l) { return l.contains("operation"); }))
        operations.push_back(l.value("operation", ""));
    EXPECT_EQ(operations, (std::vector<std::string>{"0x85", "0x86"}));

    r = host.run({"/c2", "show", "eventcounters", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    block = payloadJson(r);
    size_t rows = 0;
    for (const char* member : {"SAS Event Counters", "PCIe Event Counters"})
        for (const json& row : block["Response Data"][member]) {
            EXPECT_EQ(row["Value"], 0) << row.dump();
            ++rows;
        }
    EXPECT_EQ(rows, 12u);
}

TEST(HbaEvents, OneTypeIsResetAlone) {
    EventHost host;
    const size_t before = host.transcriptLines();
    const e2e::RunResult r = host.run({"/c2", "delete", "eventcounters", "type=pcie", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json block = payloadJson(r);
    EXPECT_EQ(block["Response Data"]["Controller Properties"][0]["Method"],
              "Delete Event Counters");
    const std::vector<json> resets =
        host.requests(before, [](const json& l) { return l.contains("operation"); });
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0]["operation"], "0x86");
    // The SAS counters are as they were.
    const json after = payloadJson(host.run({"/c2", "show", "eventcounters", "type=sas", "J"}));
    long total = 0;
    for (const json& row : after["Response Data"]["SAS Event Counters"])
        total += row["Value"].get<long>();
    EXPECT_GT(total, 0);
}

TEST(HbaEvents, OnlyTheCountersWhoseFlagsAreSet) {
    EventHost host("events-counters-flags5");
    const json block = payloadJson(host.run({"/c2", "show", "eventcounters", "type=sas", "J"}));
    const json& rows = block["Response Data"]["SAS Event Counters"];
    ASSERT_EQ(rows.size(), 2u) << block.dump();
    EXPECT_EQ(rows[0]["Ctrl_Prop"], "Power Performance Change Counter");
    EXPECT_EQ(rows[1]["Ctrl_Prop"], "SAS Discovery Event Counter");
}

// A cleared counter cannot be given back: the first failed reset fails the
// command and stops the rest, and a row per unit says which was cleared,
// which failed and which was not tried.
TEST(HbaEvents, AFailedResetStopsTheRestAndTheRowsSayWhatWasCleared) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int failingCall;
        std::vector<std::string> sent;  // reset operations in the transcript
        json rows;                      // Method, Status and text of each row
    };
    const char* const kSas = "Delete SAS Event Counters";
    const char* const kPcie = "Delete PCIe Event Counters";
    const Case cases[] = {
        {"the SAS reset fails", {"/c2", "delete", "eventcounters", "J"}, 1, {"0x85"},
         json::array({{kSas, "Failed", "Invalid data"}, {kPcie, "Failed", "Not tried"}})},
        {"the PCIe reset fails after the SAS one", {"/c2", "delete", "eventcounters", "J"}, 2,
         {"0x85", "0x86"},
         json::array({{kSas, "Success", "cleared"}, {kPcie, "Failed", "Invalid data"}})},
        {"the one type asked for fails", {"/c2", "delete", "eventcounters", "type=pcie", "J"}, 1,
         {"0x86"}, json::array({{kPcie, "Failed", "Invalid data"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventHost host;
        const json counters = payloadJson(host.run({"/c2", "show", "eventcounters", "J"}));
        host.faults(R"([{ "kind": "mpi", "function": "0x1B", "call": )" +
                    std::to_string(c.failingCall) + R"(, "iocStatus": "0x0004" }])");
        const size_t before = host.transcriptLines();
        const e2e::RunResult r = host.run(c.args);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json block = payloadJson(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], "Delete Event Counters Failed.");
        EXPECT_FALSE(block.contains("Response Data"));
        json rows = json::array();
        for (const json& row : block["Command Status"]["Detailed Status"])
            rows.push_back({row.value("Method", ""), row.value("Status", ""),
                            row.contains("Value") ? row["Value"] : row["ErrMsg"]});
        EXPECT_EQ(rows, c.rows) << block.dump();
        std::vector<std::string> sent;
        for (const json& l :
             host.requests(before, [](const json& l) { return l.contains("operation"); }))
            sent.push_back(l.value("operation", ""));
        EXPECT_EQ(sent, c.sent);
        // A unit that was not cleared keeps its counts.
        host.faults("[]");
        const json after = payloadJson(host.run({"/c2", "show", "eventcounters", "J"}));
        const bool sasCleared = c.rows[0][1] == "Success";
        EXPECT_EQ(after["Response Data"]["PCIe Event Counters"],
                  counters["Response Data"]["PCIe Event Counters"]);
        if (!sasCleared) {
            EXPECT_EQ(after["Response Data"]["SAS Event Counters"],
                      counters["Response Data"]["SAS Event Counters"]);
        }
    }
}

TEST(HbaEvents, RefusedCommandsChangeNothing) {
    const std::vector<std::vector<std::string>> commands = {
        {"/c2", "show", "events", "type=sincereboot"},
        {"/c2", "show", "events", "type=latest=5"},
        {"/c2", "show", "events", "filter=warning"},
        {"/c2", "show", "events", "file=events.txt"},
        {"/c2", "show", "eventloginfo"},
    };
    EventHost host;
    const std::vector<unsigned> log = printedSeqNums(host.run({"/c2", "show", "events"}));
    for (const auto& args : commands) {
        SCOPED_TRACE(args[2] + " " + (args.size() > 3 ? args[3] : ""));
        const size_t before = host.transcriptLines();
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(statusOf(r), "Failure");
        EXPECT_NE(e2e::payload(r.out).find("Description = Un-supported Command\n"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(printedSeqNums(r).empty());
        EXPECT_TRUE(r.files.find("events.txt") == r.files.end());
        // Neither the log page was written nor a counter reset. (The library
        // itself reads the log as it starts.)
        EXPECT_TRUE(host.requests(before,
                                  [](const json& l) {
                                      return (l.value("extPageType", -1) == 0x14 &&
                                              l.value("action", -1) == 2) ||
                                             l.contains("operation");
                                  })
                        .empty());
    }
    EXPECT_EQ(printedSeqNums(host.run({"/c2", "show", "events"})), log);
}

// The driver's event log, read as each library starts, tells no count of
// its own: a page that comes back empty or cut (twice) is a failed step of
// that adapter's discovery, named in every failure under its number and in
// the host report, never a log of fewer events; the other adapter answers
// as ever, and a page cut once is asked again and taken whole. The firmware
// log read at the same start is judged the same way, and so is the event
// query that the start sends first.
TEST(HbaEvents, ACutDriverEventPageFailsItsAdapterNamingThePage) {
    struct Case {
        const char* what;
        const char* faults;
        int failed;               // the number that fails, -1 none
        const char* description;  // its failure (null: the event page's)
    };
    const Case cases[] = {
        {"IT page empty", R"([{"kind":"invoke","adapter":0,"callback":21,"shortData":0}])", 2, nullptr},
        {"IT page cut after its first record", R"([{"kind":"invoke","adapter":0,"callback":21,"shortData":300}])", 2, nullptr},
        {"IR page cut at half", R"([{"kind":"invoke","adapter":1,"callback":21,"shortData":20000}])", 3, nullptr},
        {"IT page cut once", R"([{"kind":"invoke","adapter":0,"callback":21,"call":1,"shortData":0}])", -1, nullptr},
        {"IT event query refused", R"([{"kind":"invoke","adapter":0,"callback":19,"errno":"EIO"}])", 2,
         "Failed to get controller information (status 0x8017)."},
        {"IT firmware log cut", R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x14/0","shortData":8}])", 2,
         "Failed to get controller information (status 0x8111): configuration page 15/0x14/0 was not read whole: "
         "it arrived shorter than its header declares."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = c.description ? c.description
                                              : "Failed to get controller information (status 0x8017): the "
                                                "driver's event page record was not read whole.";
        EventHost host;
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const std::string before = e2e::fileText(host.simDir + "/hvk-state.json");
        for (const int n : {2, 3}) {
            host.faults(c.faults);
            const e2e::RunResult r = host.run({"/c" + std::to_string(n), "show", "J"});
            const std::vector<json> blocks = e2e::resultBlocks(r);
            ASSERT_EQ(blocks.size(), 1u) << r.out;
            const json& status = blocks[0]["Command Status"];
            EXPECT_EQ(status.value("Controller", -1), n) << r.out;
            if (n == c.failed) {
                EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
                EXPECT_EQ(status.value("Description", ""), cut) << r.out;
                EXPECT_NE(r.exitCode, 0);
            } else {
                EXPECT_EQ(status.value("Status", ""), "Success") << r.out;
                EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""),
                          n == 2 ? "HBA 9600-16i" : "RAID 9600-8i IR")
                    << r.out;
                EXPECT_EQ(r.exitCode, 0);
            }
        }
        host.faults(c.faults);
        const e2e::RunResult show = host.run({"show", "J"});
        const std::vector<json> blocks = e2e::resultBlocks(show);
        ASSERT_EQ(blocks.size(), 1u) << show.out;
        EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview"), (std::vector<long>{2, 3}))
            << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), c.failed < 0 ? "Success" : "Failure")
            << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""),
                  c.failed < 0 ? "None" : "Controller " + std::to_string(c.failed) + ": " + cut)
            << show.out;
        EXPECT_EQ(show.exitCode != 0, c.failed >= 0);
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
    }
}

// A controller past the last adapter is not found, for events as for the
// rest.
TEST(HbaEvents, NoSuchControllerAsBefore) {
    EventHost host;
    for (const char* what : {"events", "eventcounters"}) {
        const e2e::RunResult r = host.run({"/c4", "show", what});
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(e2e::payload(r.out).find("Controller 4 not found"), std::string::npos) << r.out;
    }
}

}  // namespace
