// Drive performance monitoring and the failed-drive event file against the
// simulated firmware. Monitoring: started, shown as the host clock moves on
// (statistics that grow while it runs and stand still while it is stopped),
// stopped, cleared kind by kind, and refused by a controller without the
// feature, by the firmware and for one drive of several. The failed-drive
// file: written, appended to by a later run (only what is new), read back as
// CSV with every row whole although a drive string holds a comma, a file
// that so far only says nothing was found, files of another controller, and
// a write that fails and leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/fifo_readers.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/DeviceNodes.h"

namespace {

using nlohmann::json;

const char kDpmCtrl[] = "0x0A030000";
const char kDpmGetCfg[] = "0x0A010000";
const char kDpmGetData[] = "0x0A020000";
constexpr unsigned long kSupportDpmExt = 1ul << 28;  // adapterOperations5
// 2025-01-10 08:00:00 in firmware seconds (since 2000-01-01, UTC).
constexpr unsigned long kEightOClock = 789811200;

std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}

json statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Command Status", json::object());
}

json responseOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Response Data", json::object());
}

// The built-in host whose first controller announces drive performance
// monitoring, as `change` leaves it.
std::string monitoringHost(
    const std::string& name, const std::function<void(json&)>& change = [](json&) {}) {
    return e2e::builtInHostWith(name,
                                [&](json& doc) {
                                    json& ctrl = doc["controllers"][0];
                                    e2e::addCapabilityBits(ctrl["capabilities"],
                                                           "adapterOperations5", kSupportDpmExt);
                                    change(ctrl);
                                },
                                {"/c0", "show"});
}

// Monitoring that started at 08:00 on 2025-01-10 (UTC).
const std::string& runningHost() {
    static const std::string path = monitoringHost("dpm_running", [](json& ctrl) {
        ctrl["dpm"]["started"] = true;
        ctrl["dpm"]["runningSince"] = kEightOClock;
    });
    return path;
}

const std::string& stoppedHost() {
    static const std::string path = monitoringHost("dpm_stopped");
    return path;
}

// The row of one drive ("EID:Slt") in the "Details" of a show.
json detailsRow(const e2e::RunResult& r, const std::string& drive) {
    for (const json& row : responseOf(r)["DPM"].value("Details", json::array()))
        if (row.value("EID:Slt", "") == drive)
            return row;
    ADD_FAILURE() << "no row for " << drive << "\n" << r.out;
    return json::object();
}

TEST(DpmE2e, StatisticsGrowWhileMonitoringRunsAndStandStillWhileStopped) {
    const e2e::SimHost host(stoppedHost());
    const std::vector<std::string> showExt =
        withJ({"/c0/e252/s0,4", "show", "dpmstat", "type=ext"});

    e2e::RunResult r = host.run({"/c0", "start", "dpm"}, "2025-01-10 08:00:00");
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("dpm/start.txt", e2e::hostNeutralPayload(r));

    // A hard disk reads 140 commands of 128 blocks a second.
    struct Reading {
        const char* when;
        const char* monitor;
        unsigned long long seconds;
    };
    const Reading readings[] = {
        {"2025-01-10 09:00:00", "ON", 3600},
        {"2025-01-10 10:00:00", "ON", 7200},
    };
    for (const Reading& at : readings) {
        SCOPED_TRACE(at.when);
        r = host.run(showExt, at.when);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(responseOf(r)["DPM"]["Performance Monitor"], at.monitor);
        const json disk = detailsRow(r, "252:0");
        EXPECT_EQ(disk["RC"], at.seconds * 140);
        EXPECT_EQ(disk["SR"], at.seconds * 140 * 128);
        EXPECT_EQ(disk["FC"], at.seconds / 60);
    }

    r = host.run(withJ({"/c0", "stop", "dpm"}), "2025-01-10 10:00:00");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(responseOf(r)["DPM"][0],
              json({{"Ctrl", 0}, {"Method", "Stop DPM"}, {"Status", "Success"}}));

    // Two hours later nothing has been added.
    r = host.run(showExt, "2025-01-10 12:00:00");
    EXPECT_EQ(responseOf(r)["DPM"]["Performance Monitor"], "OFF");
    EXPECT_EQ(detailsRow(r, "252:0")["RC"], 7200ull * 140);

    // A second run adds to the first.
    EXPECT_EQ(host.run({"/c0", "start", "dpm"}, "2025-01-10 13:00:00").exitCode, 0);
    r = host.run(showExt, "2025-01-10 14:00:00");
    EXPECT_EQ(detailsRow(r, "252:0")["RC"], 10800ull * 140);
    EXPECT_EQ(detailsRow(r, "252:4")["RC"], 10800ull * 5200);
}

// Each kind of statistics as the text and J reports show it, two hours into
// monitoring: running averages and extended data of a hard disk and an SSD,
// the histogram of the directly attached drive, the slowest commands.
TEST(DpmE2e, ReportsOfEachKind) {
    const e2e::FreshHost at10{runningHost(), json(), "UTC",
                              e2e::clockStoppedAt("2025-01-10 10:00:00")};
    e2e::expectGoldenRuns("dpm/show_ra", {"/c0/e252/s0,4", "show", "dpmstat", "type=ra"}, at10);
    e2e::expectGoldenRuns("dpm/show_ext", {"/c0/e252/s0,4", "show", "dpmstat", "type=ext"}, at10);
    e2e::expectGoldenRuns("dpm/show_hist", {"/c0/sall", "show", "dpmstat", "type=hist"}, at10);
    e2e::expectGoldenRuns("dpm/show_lct", {"/c0/e252/s4", "show", "dpmstat", "type=lct"}, at10);
}

TEST(DpmE2e, DeleteClearsTheNamedKindOnly) {
    struct Case {
        const char* type;
        const char* method;
        const char* mask;  // bytes 4-7 of the mailbox
    };
    const Case cases[] = {
        {"lct", "Delete Long Time Commands", "02000000"},
        {"hist", "Delete Histogram", "04000000"},
        {"ra", "Delete Running Average", "08000000"},
        {"ext", "Delete Extended DPM Information", "10000000"},
        {"all", "Delete All DPM Information", "1e000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const e2e::SimHost host(runningHost());
        const std::string type = std::string("type=") + c.type;
        const e2e::RunResult r =
            host.run(withJ({"/c0", "delete", "dpmstat", type}), "2025-01-10 10:00:00");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(responseOf(r)["DPM"][0],
                  json({{"Ctrl", 0}, {"Method", c.method}, {"Status", "Success"}}));
        const std::vector<std::string> sent = host.mailboxes(kDpmCtrl);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], std::string("02000000") + c.mask + "01000000");

        // Right after the clear the cleared kinds are empty, the others not.
        const bool ext = c.type == std::string("ext") || c.type == std::string("all");
        const bool ra = c.type == std::string("ra") || c.type == std::string("all");
        const bool lct = c.type == std::string("lct") || c.type == std::string("all");
        const bool hist = c.type == std::string("hist") || c.type == std::string("all");
        e2e::RunResult show =
            host.run(withJ({"/c0/e252/s0", "show", "dpmstat", "type=ext"}), "2025-01-10 10:00:00");
        EXPECT_EQ(detailsRow(show, "252:0")["RC"], ext ? 0ull : 7200ull * 140);
        show =
            host.run(withJ({"/c0/e252/s0", "show", "dpmstat", "type=ra"}), "2025-01-10 10:00:00");
        EXPECT_EQ(detailsRow(show, "252:0")["IOPs"], ra ? 0 : 200);
        show =
            host.run(withJ({"/c0/e252/s0", "show", "dpmstat", "type=lct"}), "2025-01-10 10:00:00");
        EXPECT_EQ(responseOf(show)["DPM"].contains("Drive /c0/e252/s0"), !lct) << show.out;
        show =
            host.run(withJ({"/c0/e252/s0", "show", "dpmstat", "type=hist"}), "2025-01-10 10:00:00");
        EXPECT_EQ(responseOf(show)["DPM"].contains("Drive /c0/e252/s0"), !hist) << show.out;

        // The cleared kinds count again from the clear on.
        show =
            host.run(withJ({"/c0/e252/s0", "show", "dpmstat", "type=ext"}), "2025-01-10 11:00:00");
        EXPECT_EQ(detailsRow(show, "252:0")["RC"], (ext ? 3600ull : 10800ull) * 140);
    }
}

TEST(DpmE2e, Refusals) {
    struct Case {
        const char* name;
        std::string scenario;
        json faults;
        std::vector<std::string> args;
        int exitCode;
        const char* description;
    };
    const std::string running = runningHost();
    const Case cases[] = {
        // The second built-in controller is monitored by nothing.
        {"not announced", "", json(), {"/c0", "start", "dpm"}, 255, "DPM Feature is not supported"},
        {"start refused",
         running,
         json::array({{{"opcode", kDpmCtrl}, {"status", 3}}}),
         {"/c0", "start", "dpm"},
         1,
         "invalid arguments "},
        {"delete refused",
         running,
         json::array({{{"opcode", kDpmCtrl}, {"status", 50}}}),
         {"/c0", "delete", "dpmstat", "type=all"},
         1,
         nullptr},
        // A library status is a failure whatever its low byte says.
        {"configuration unreadable",
         running,
         json::array({{{"opcode", kDpmGetCfg}, {"status", "0x8100"}}}),
         {"/c0/eall/sall", "show", "dpmstat", "type=ra"},
         255,
         nullptr},
        {"no such drive",
         running,
         json(),
         {"/c0/e252/s40", "show", "dpmstat", "type=ra"},
         255,
         "No drive found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host(c.scenario);
        if (!c.faults.is_null())
            host.faults(c.faults);
        const e2e::RunResult r = host.run(withJ(c.args), "2025-01-10 10:00:00");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json status = statusOf(r);
        EXPECT_EQ(status["Status"], "Failure");
        if (c.description) {
            EXPECT_EQ(status["Description"], c.description);
        }
    }

    // The refused start's row.
    const e2e::SimHost host(running);
    host.faults(json::array({{{"opcode", kDpmCtrl}, {"status", 3}}}));
    const e2e::RunResult r = host.run(withJ({"/c0", "start", "dpm"}), "2025-01-10 10:00:00");
    EXPECT_EQ(responseOf(r)["Detailed Status"][0], json({{"Ctrl", 0},
                                                         {"Status", "Failed"},
                                                         {"Method", "Start DPM"},
                                                         {"ErrCd", 3},
                                                         {"ErrMsg", "invalid arguments "}}));
}

// A drive whose statistics cannot be read is a row of its own; the others are
// still shown and the command ends partly failed.
TEST(DpmE2e, OneDriveUnreadable) {
    const e2e::SimHost host(runningHost());
    host.faults(json::array({{{"opcode", kDpmGetData}, {"call", 2}, {"status", 12}}}));
    const e2e::RunResult r =
        host.run(withJ({"/c0/e252/s0-2", "show", "dpmstat", "type=ra"}), "2025-01-10 10:00:00");
    EXPECT_EQ(r.exitCode, 1);
    const json status = statusOf(r);
    EXPECT_EQ(status["Status"], "Failure");
    ASSERT_EQ(status["Detailed Status"].size(), 1u) << r.out;
    EXPECT_EQ(status["Detailed Status"][0]["Drive"], "Drive /c0/e252/s1");
    EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Running Average");
    EXPECT_EQ(status["Detailed Status"][0]["ErrCd"], 12);
    const json details = responseOf(r)["DPM"]["Details"];
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0]["EID:Slt"], "252:0");
    EXPECT_EQ(details[1]["EID:Slt"], "252:2");
}

}  // namespace

// ---- The failed-drive event file ----

namespace {

const char kNoErrors[] = "There are no Drive Media errors logged. \n\n";
const char kHeader[] =
    "SeqNum,EventTime,Vendor,Model,SerialNo,Capacity,GB/TB,NumBadMedia,Region0,Err0,Region1,Err1,"
    "Region2,Err2,Region3,Err3,Region4,Err4,Region5,Err5,Region6,Err6,Region7,Err7,Region8,Err8,"
    "Region9,Err9,Region10,Err10,Region11,Err11,Region12,Err12,Region13,Err13,Region14,Err14,"
    "Region15,Err15,Device ID,Enclosure ID,Slot Number\n";

// A degraded-media event of a 3 TB drive in slot `slot` of enclosure 252.
json degradedMedia(unsigned seq, unsigned long time, unsigned deviceId, unsigned slot,
                   const std::string& model, const std::string& serial) {
    json locality = json::array();
    for (unsigned i = 0; i < 16; ++i)
        locality.push_back(i == slot % 16 ? 3 : (i == 15 ? 1 : 0));
    return {{"seqNum", seq},
            {"time", time},
            {"code", 543},
            {"class", "warning"},
            {"locale", json::array({"pd"})},
            {"argType", 51},
            {"degradedMedia",
             {{"deviceId", deviceId},
              {"enclosure", 252},
              {"slot", slot},
              {"vendor", "SEAG"},
              {"model", model},
              {"serial", serial},
              {"capacity", 3},
              {"unitsTB", true},
              {"badMedia", 4},
              {"locality", locality}}},
            {"description", "Degraded media on PD " + std::to_string(deviceId)}};
}

// A drive event of the same locale that is no degraded-media event.
json stateChange(unsigned seq, unsigned long time) {
    return {
        {"seqNum", seq},
        {"time", time},
        {"code", 114},
        {"class", "info"},
        {"locale", json::array({"pd"})},
        {"argType", 15},
        {"args", "0800fc00000000001800000001"},
        {"description", "State change on PD 08(e0xfc/s0) from UNCONFIGURED_GOOD(0) to ONLINE(18)"}};
}

// The built-in host with these events after the five it logged at boot.
std::string hostWithEvents(const std::string& name, const std::vector<json>& events) {
    return e2e::builtInHostWith(name,
                                [&](json& doc) {
                                    json& log = doc["controllers"][0]["eventLog"]["events"];
                                    for (const json& e : events)
                                        log.push_back(e);
                                },
                                {"/c0", "show"});
}

// Events the controller logs between runs.
void logMore(const e2e::SimHost& host, const std::vector<json>& events) {
    json state = host.state();
    json& log = state["controllers"][0]["eventLog"]["events"];
    for (const json& e : events)
        log.push_back(e);
    std::ofstream(host.dir() + "/state.json") << state.dump();
}

std::string fileText(const std::string& path) {
    return e2e::fileText(path);
}

// The file as Python's csv module reads it: one line per row, the number of
// fields, then the first field.
std::string readByPython(const std::string& path) {
    const std::string command =
        "python3 -c 'import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\")): print(len(row), row[0] if row "
        "else \"\")' " +
        path;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), p))
            out += buffer;
        pclose(p);
    }
    return out;
}

std::vector<std::string> pdFail(const std::string& file, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"/c0", "show", "pdfailevents"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("file=" + file);
    return args;
}

// 2025-01-10 08:00 and an hour later, in firmware seconds.
constexpr unsigned long kEight = kEightOClock, kNine = kEightOClock + 3600;

TEST(PdFailE2e, FileAfterOneAndTwoRunsReadsBackAsCsv) {
    const e2e::SimHost host(hostWithEvents(
        "pdfail_two_runs",
        {degradedMedia(6, kEight, 8, 0, "ST3000NM,0025", "Z1Z2Q5AB"), stateChange(7, kEight + 60),
         degradedMedia(8, kNine, 9, 1, "ST3000NM0025", "Z1\"Q6")}));
    const std::string file = e2e::makeTempDir() + "/pdfail.csv";

    e2e::RunResult r = host.run(withJ(pdFail(file)), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r)["Status"], "Success");
    EXPECT_GOLDEN("dpm/pdfail_first_run.csv", fileText(file));
    EXPECT_EQ(readByPython(file), "1 500062b2001a4c80\n43 SeqNum\n43 0x00000006\n43 0x00000008\n");

    // The second run appends what was logged since, the last of it a model
    // with a line end in it.
    logMore(host, {degradedMedia(9, kNine + 60, 12, 2, "MG04ACA3", "Y5P0A00G"),
                   degradedMedia(10, kNine + 120, 13, 3, "MX\nQ2", "K7\r\n,1")});
    r = host.run(pdFail(file), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("dpm/pdfail_second_run.csv", fileText(file));
    EXPECT_EQ(readByPython(file),
              "1 500062b2001a4c80\n43 SeqNum\n43 0x00000006\n43 0x00000008\n43 0x00000009\n"
              "43 0x0000000a\n");

    // Nothing new: nothing appended, the last row found behind its line ends.
    const std::string before = fileText(file);
    r = host.run(pdFail(file), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(fileText(file), before);
    logMore(host, {degradedMedia(11, kNine + 180, 14, 5, "ST3000NM0025", "Z1Z2Q5AC")});
    r = host.run(pdFail(file), "2025-01-10 12:00:00");
    EXPECT_EQ(fileText(file).substr(0, before.size()), before);
    EXPECT_EQ(readByPython(file).substr(readByPython(file).rfind("43 ")), "43 0x0000000b\n");

    // lastseqnum starts where it says, rows already there or not.
    r = host.run(pdFail(file, {"lastseqnum=10"}), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0);
    const std::string read = readByPython(file);
    EXPECT_EQ(read.substr(read.find("43 0x0000000b\n") + 14), "43 0x0000000a\n43 0x0000000b\n");
}

// A file that so far only says that a run found nothing is a new file to
// the next run, which adds the address line, the header and its rows.
TEST(PdFailE2e, NoErrorsOnlyFileIsReadByTheNextRun) {
    const e2e::SimHost host(hostWithEvents("pdfail_no_errors", {stateChange(6, kEight)}));
    const std::string file = e2e::makeTempDir() + "/pdfail.csv";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const e2e::RunResult r = host.run(pdFail(file), "2025-01-10 12:00:00");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(fileText(file), kNoErrors);  // said once
    }
    logMore(host, {degradedMedia(7, kNine, 9, 1, "ST3000NM0025", "Z1Z2Q5AB")});
    const e2e::RunResult r = host.run(pdFail(file), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string text = fileText(file);
    EXPECT_EQ(text.substr(0, sizeof(kNoErrors) - 1), kNoErrors);
    EXPECT_EQ(text.substr(sizeof(kNoErrors) - 1, 17), "500062b2001a4c80\n");
    EXPECT_NE(text.find(kHeader), std::string::npos);
    const std::string read = readByPython(file);
    EXPECT_EQ(read.substr(read.find("43 SeqNum")), "43 SeqNum\n43 0x00000007\n");
}

TEST(PdFailE2e, FilesThatCannotBeContinued) {
    std::string seven;
    for (int i = 0; i < 6; ++i)
        seven += "note " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string content;  // the file before the run
        std::vector<std::string> more;
        const char* text;
    };
    const Case cases[] = {
        {"another controller",
         std::string("5000000000000001\n") + kHeader,
         {},
         "SasAddress present in the file is different"},
        {"header too far down", "500062b2001a4c80\n" + seven + kHeader, {}, "File read Error"},
        {"no header", "500062b2001a4c80\nnote\n", {}, "GetEventLog failed"},
        {"start past the newest event", "", {"lastseqnum=99"}, "Error in the SeqNum input"},
    };
    const std::string path = hostWithEvents(
        "pdfail_refusals", {degradedMedia(6, kEight, 8, 0, "ST3000NM0025", "Z1Z2Q5AB")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::SimHost host(path);
        const std::string dir = e2e::makeTempDir();
        const std::string file = dir + "/pdfail.csv";
        if (!c.content.empty())
            std::ofstream(file) << c.content;
        const e2e::RunResult r = host.run(withJ(pdFail(file, c.more)), "2025-01-10 12:00:00");
        EXPECT_EQ(r.exitCode, 25) << r.out;
        const json status = statusOf(r);
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], c.text) << r.out;
        EXPECT_EQ(fileText(file), c.content);
    }
}

// The file takes a run's rows whole or not at all: a write that fails on the
// way leaves the file as it was, and the run fails.
TEST(PdFailE2e, FailedWriteLeavesTheFileAsItWas) {
    std::vector<json> events;
    for (unsigned i = 0; i < 4; ++i)
        events.push_back(
            degradedMedia(6 + i, kEight + i * 60, 8 + i, i, "ST3000NM0025", "Z1Z2Q5AB"));
    const e2e::SimHost host(hostWithEvents("pdfail_full_disk", events));
    const std::string dir = e2e::makeTempDir();
    const std::string file = dir + "/pdfail.csv";
    ASSERT_EQ(host.run(pdFail(file, {}), "2025-01-10 12:00:00").exitCode, 0);
    const std::string before = fileText(file);

    std::vector<json> more;
    for (unsigned i = 0; i < 20; ++i)
        more.push_back(degradedMedia(10 + i, kNine + i * 60, 12, 2, "MG04ACA3", "Y5P0A00G"));
    logMore(host, more);
    // Files may not grow past a few rows more than the file holds; the signal
    // of a write past the limit is ignored, so the write itself fails.
    e2e::RunOptions options;
    options.wrapper = {
        "sh", "-c",
        "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(before.size() + 600) + " \"$@\"",
        "sh"};
    std::vector<std::string> args = pdFail(file);
    args.push_back("nolog");
    const e2e::RunResult r = host.runWith(withJ(args), options);
    EXPECT_EQ(r.exitCode, 25) << r.out << r.err;
    EXPECT_EQ(statusOf(r)["Status"], "Failure");
    EXPECT_EQ(fileText(file), before);
    // No piece of the new file is left beside it.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // Without the limit the same run appends all twenty.
    EXPECT_EQ(host.run(pdFail(file), "2025-01-10 12:00:00").exitCode, 0);
    EXPECT_EQ(fileText(file).substr(0, before.size()), before);
    const std::string read = readByPython(file);
    EXPECT_EQ(read.substr(read.rfind("43 ")), "43 0x0000001d\n");
}

// Another user's link at the file's name, to a file of root's alone that
// reads as this controller's file: the link is replaced and never read, so
// the new file (mode 0600) holds this run's rows and nothing of the secret,
// which stays as it was.
TEST(PdFailE2e, ALinkAtTheFilesNameIsReplacedNeverRead) {
    const e2e::SimHost host(hostWithEvents(
        "pdfail_link", {degradedMedia(6, kEight, 8, 0, "ST3000NM0025", "Z1Z2Q5AB")}));
    const std::string secret = e2e::makeTempDir() + "/secret";
    const std::string secretText = std::string("500062b2001a4c80\n") + kHeader + "0x00000003," +
                                   std::string(120, 's') + ",root's secret\n";
    std::ofstream(secret) << secretText;
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string dir = e2e::makeTempDir();
    ASSERT_EQ(mkdir((dir + "/pub").c_str(), 0777), 0);
    const std::string planted = dir + "/pub/pdfail.csv";
    ASSERT_EQ(symlink(secret.c_str(), planted.c_str()), 0);

    const e2e::RunResult r = host.run(withJ(pdFail(planted)), "2025-01-10 12:00:00");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(fileText(planted).find("secret"), std::string::npos) << fileText(planted);
    EXPECT_EQ(readByPython(planted), "1 500062b2001a4c80\n43 SeqNum\n43 0x00000006\n");
    EXPECT_EQ(fileText(secret), secretText);
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Rows that cannot be written fail the run with the reason: a full device,
// and a FIFO whose reader goes away once the run has opened it (a write
// error, not a death by SIGPIPE).
TEST(PdFailE2e, RowsThatCannotBeWrittenFailWithTheReason) {
    const e2e::SimHost host(hostWithEvents(
        "pdfail_unwritable", {degradedMedia(6, kEight, 8, 0, "ST3000NM0025", "Z1Z2Q5AB")}));
    const std::string dir = e2e::makeTempDir();
    struct Case {
        std::string path;
        std::string reason;
        bool leavingReader;
    };
    std::vector<Case> cases = {
        {dir + "/fifo", "cannot write " + dir + "/fifo: Broken pipe", true},
    };
    const std::string full = testsupport::deviceLike("/dev/full", dir);
    if (!full.empty())
        cases.push_back({full, "cannot write " + full + ": No space left on device", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        e2e::RunOptions options;
        options.env["TZ"] = "UTC";
        options.wrapper = e2e::clockStoppedAt("2025-01-10 12:00:00");
        options.timeoutSeconds = 120;  // a run that waits fails rather than hangs
        e2e::RunResult r;
        {
            std::unique_ptr<e2e::ReaderThatLeaves> reader;
            if (c.leavingReader)
                reader = std::make_unique<e2e::ReaderThatLeaves>(c.path);
            r = host.runWith(withJ(pdFail(c.path)), options);
        }
        EXPECT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.signal, 0) << "the run died of a signal";
        EXPECT_EQ(r.exitCode, 25) << r.out << r.err;
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure");
        EXPECT_EQ(status.value("Description", ""), c.reason);
        EXPECT_EQ(
            status.value("Detailed Status", json::array({json::object()}))[0].value("ErrMsg", ""),
            "GetEventLog failed: " + c.reason);
    }
}

// Without a file the events are printed as event blocks; lastoneday keeps
// those of the last 24 hours and those stamped since power-on.
TEST(PdFailE2e, ConsoleAndLastOneDay) {
    const e2e::SimHost host(hostWithEvents(
        "pdfail_console",
        {degradedMedia(6, kEight, 8, 0, "ST3000NM0025", "OLDEVENT"), stateChange(7, kEight + 86400),
         degradedMedia(8, kEight + 86400 + 3600, 9, 1, "ST3000NM0025", "NEWEVENT"),
         degradedMedia(9, 0xFF00012C, 12, 2, "ST3000NM0025", "BOOTEVNT")}));
    e2e::RunResult r = host.run({"/c0", "show", "pdfailevents"}, "2025-01-11 20:00:00");
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* seq : {"0x00000006", "0x00000008", "0x00000009"})
        EXPECT_NE(r.out.find(std::string("seqNum: ") + seq), std::string::npos) << seq;
    EXPECT_EQ(r.out.find("seqNum: 0x00000007"), std::string::npos);

    r = host.run({"/c0", "show", "pdfailevents", "lastoneday"}, "2025-01-11 20:00:00");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("OLDEVENT"), std::string::npos);
    EXPECT_NE(r.out.find("NEWEVENT"), std::string::npos);
    EXPECT_NE(r.out.find("BOOTEVNT"), std::string::npos);

    const std::string file = e2e::makeTempDir() + "/pdfail.csv";
    r = host.run(pdFail(file, {"lastoneday"}), "2025-01-11 20:00:00");
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = fileText(file);
    EXPECT_EQ(text.find("OLDEVENT"), std::string::npos);
    EXPECT_NE(text.find("0x00000008,Sat Jan 11 09:00:00 2025,SEAG"), std::string::npos) << text;
    EXPECT_NE(text.find("0x00000009,300,SEAG"), std::string::npos) << text;
}

}  // namespace
