// The energy-pack show command against the simulated host: the summary row,
// the modes and learn reports, the object checks and the failures the
// firmware reports.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Every run sees the same day, so that learn schedules and cycles stand still.
const char* const kNow = "2024-03-20 12:00:00";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/bbu/" + name;
}

struct Host {
    std::string scenario;     // a fixture name, a path, or "" for the default host
    json faults = json();     // written to the state folder
    std::string tz = "UTC";
};

e2e::FreshHost onHost(const Host& host) {
    const std::string path = host.scenario.empty() || host.scenario[0] == '/'
                                 ? host.scenario
                                 : fixture(host.scenario);
    return {path, host.faults, host.tz, e2e::clockStartingAt(kNow)};
}

e2e::RunResult runOn(const std::vector<std::string>& args, const Host& host = {},
                     std::string* simDir = nullptr) {
    return e2e::runOnHost(args, onHost(host), simDir);
}

// A scenario file made from a fixture with one change.
std::string variant(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::scenarioVariant(fixture(name), change);
}

json blockOf(const e2e::RunResult& r, size_t index = 0) {
    json doc;
    EXPECT_ONE_JSON(r, doc);
    if (!doc.contains("Controllers") || doc["Controllers"].size() <= index)
        return json::object();
    return doc["Controllers"][index];
}

std::vector<json> dcmds(const std::string& simDir) {
    std::vector<json> out;
    for (const json& j : e2e::transcript(simDir)) {
        if (j.value("kind", "") == "dcmd")
            out.push_back(j);
    }
    return out;
}

// The energy-pack requests of a run, as "opcode/mailbox byte 0/length".
std::vector<std::string> packRequests(const std::string& simDir) {
    std::vector<std::string> out;
    for (const json& j : dcmds(simDir)) {
        const std::string op = j["opcode"];
        if (op.rfind("0x05", 0) == 0 || op == "0x010E0302")
            out.push_back(op + "/" + j["mbox"].get<std::string>().substr(0, 2) + "/" +
                          std::to_string(j["length"].get<int>()));
    }
    return out;
}

}  // namespace

// The reports of each host, in text and with J.
TEST(BbuShow, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        const char* scenario;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"default_hm_show", "", {"/c0/hm", "show"}, 0},
        {"default_hm_show_learn", "", {"/c0/hm", "show", "learn"}, 0},
        {"battery_show", "battery.json", {"/c0/bbu", "show"}, 0},
        {"battery_show_modes", "battery.json", {"/c0/bbu", "show", "modes"}, 0},
        {"battery_show_learn", "battery.json", {"/c0/bbu", "show", "learn"}, 0},
        {"cache_protection_show", "cache_protection.json", {"/c0/hm", "show"}, 0},
        {"cache_protection_show_learn", "cache_protection.json", {"/c0/hm", "show", "learn"}, 0},
        {"needs_attention_show", "needs_attention.json", {"/c0,1/bbu", "show"}, 0},
        {"needs_attention_hm_show", "needs_attention.json", {"/c2/hm", "show"}, 0},
        {"needs_attention_show_learn", "needs_attention.json", {"/c1/bbu", "show", "learn"}, 0},
        {"oem_codes_show", "oem_codes_2_and_6.json", {"/call/bbu", "show"}, 0},
        {"no_design_ext_show_learn", "no_design_ext.json", {"/c0/bbu", "show", "learn"}, 0},
        {"no_pack_show", "no_pack.json", {"/c0/bbu", "show"}, 34},
    };
    for (const Case& c : cases)
        e2e::expectGoldenRuns(std::string("bbu/") + c.golden, c.args, onHost({c.scenario}),
                              c.exitCode);
}

// Each object keyword needs its own kind of pack, and each form its object.
TEST(BbuShow, RefusedFormsFailWithTheirMessage) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        const char* errMsg;  // null: no error row
        const char* description;
        int errCd;
        int exitCode;
    };
    const Case cases[] = {
        {"", {"/c0/bbu", "show", "J"}, "use /cx/hm", "None", -1, 255},
        {"battery.json", {"/c0/hm", "show", "J"}, "Hollowmere doesn't exist", "None", -1, 255},
        {"no_pack.json", {"/c0/hm", "show", "learn", "J"}, "Hollowmere is absent!", "None", 34, 34},
        {"no_pack.json", {"/c0/bbu", "show", "modes", "J"}, "Battery is absent!", "None", 34, 34},
        {"", {"/c0/hm", "show", "properties", "J"}, "Invalid command", "None", -1, 255},
        {"", {"/c0/hm", "show", "modes", "J"}, "Invalid command", "None", -1, 255},
        {"", {"/c0/hm", "show", "gasgauge", "Offset=0x10", "Numbytes=4", "J"}, "Invalid command",
         "None", -1, 255},
        {"oem_code_3.json", {"/c0/bbu", "show", "J"}, nullptr, "Unsupported Command", 0, 255},
        {"no_design_ext.json", {"/c0/bbu", "show", "modes", "J"}, nullptr, "Undefined BBU Modes.",
         0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2] + " " + c.scenario);
        auto r = runOn(c.args, {c.scenario});
        json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Description"], c.description);
        if (c.errMsg) {
            ASSERT_EQ(status["Detailed Status"].size(), 1u) << r.out;
            const json& row = status["Detailed Status"][0];
            EXPECT_EQ(row["ErrMsg"], c.errMsg);
            EXPECT_EQ(row["Status"], "Failed");
            // JSON shows negative codes as 255.
            EXPECT_EQ(row["ErrCd"], c.errCd < 0 ? 255 : c.errCd);
        } else {
            EXPECT_FALSE(status.contains("Detailed Status")) << r.out;
        }
        EXPECT_FALSE(blockOf(r).contains("Response Data")) << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

// The status, capacity, design and properties reports, alone and in show all.
TEST(BbuShow, DetailedReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        std::string scenario;
        std::vector<std::string> args;
    };
    const std::string flagsShown = e2e::scenarioVariant(fixture("battery.json"), [](json& doc) {
        // Subtype 0: the gauge flags are shown one by one, and a learn runs.
        json& pack = doc["controllers"][0]["energyPacks"][0];
        pack["subType"] = 0;
        pack["current"] = -250;
        pack["conditions"] = {"voltageLow", "replacePack", "predictiveFailure"};
    });
    const Case cases[] = {
        {"battery_show_all", "battery.json", {"/c0/bbu", "show", "all"}},
        {"battery_show_status", flagsShown, {"/c0/bbu", "show", "status"}},
        {"battery_show_properties", "battery.json", {"/c0/bbu", "show", "properties"}},
        {"default_hm_show_all", "", {"/c0/hm", "show", "all"}},
        {"default_hm_show_status", "", {"/c1/hm", "show", "status"}},
        {"cache_protection_show_all", "cache_protection.json", {"/c0/hm", "show", "all"}},
        {"oem_codes_show_all", "oem_codes_2_and_6.json", {"/call/bbu", "show", "all"}},
        {"needs_attention_show_all", "needs_attention.json", {"/c0,1/bbu", "show", "all"}},
    };
    for (const Case& c : cases)
        e2e::expectGoldenRuns(std::string("bbu/") + c.golden, c.args, onHost({c.scenario}), 0);
}

// One word of the battery's gas-gauge EEPROM, and what stops the read.
TEST(BbuShow, GasGaugeReadsOneWord) {
    const std::string eeprom = e2e::scenarioVariant(fixture("battery.json"), [](json& doc) {
        std::string hex(512, '0');
        hex.replace(2 * 0x10, 4, "3412");
        doc["controllers"][0]["energyPacks"][0]["gasGaugeEeprom"] = hex;
    });
    const std::vector<std::string> args = {"/c0/bbu", "show", "gasgauge", "Offset=0x10",
                                           "Numbytes=2"};
    e2e::expectGoldenRuns("bbu/battery_show_gasgauge", args, onHost({eeprom}), 0);

    // The controller refuses a read past the EEPROM's end.
    auto r = runOn({"/c0/bbu", "show", "gasgauge", "Offset=0xFFFF", "Numbytes=2", "J"}, {eeprom});
    json status = blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "BBU GasGuage not supported.");
    EXPECT_FALSE(blockOf(r).contains("Response Data")) << r.out;
    EXPECT_EQ(r.exitCode, 3);
}

// A status record that could not be read is no report of an absent pack: the
// reports built on the zeroed record run, and the command fails with the
// read's status. (The state read asks the same record again, so it cannot
// fail on its own within one run.)
TEST(BbuShow, StatusReportOverAnUnreadStatusRecordFails) {
    for (const char* option : {"status", "all"}) {
        SCOPED_TRACE(option);
        Host host{"battery.json"};
        host.faults = json::array({{{"opcode", "0x05010000"}, {"status", 12}}});
        auto r = runOn({"/c0/bbu", "show", option, "J"}, host);
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure") << r.out;
        if (block.contains("Response Data")) {
            EXPECT_FALSE(block["Response Data"].contains("BBU_Info")) << r.out;
            EXPECT_FALSE(block["Response Data"].contains("GasGaugeStatus")) << r.out;
        }
        EXPECT_EQ(r.exitCode, 12);
    }
}

// What plain show reads: the records of the show command (with the module's
// VPD), then the design-mode sentence's mode list. The summary row's own
// reads, the status the state comes from and the sentence's properties ask
// again for records the command read: those are answered without a request.
TEST(BbuShow, PlainShowSendsTheReadsOfItsRecords) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"battery.json",
         {"/c0/bbu", "show"},
         {"0x05010000/00/64", "0x05030000/00/64", "0x05030000/01/128", "0x05020000/00/48",
          "0x010E0302/00/32", "0x05050100/00/32",  // the show command's records
          // three modes: the count and first entry, then 4 + 3 x 8 bytes
          "0x05070100/00/12", "0x05070100/00/28"}},
        {"no_design_ext.json",
         {"/c0/bbu", "show"},
         {"0x05010000/00/64", "0x05030000/00/64", "0x05020000/00/48", "0x010E0302/00/32",
          "0x05050100/00/32",
          // no modes: the list ends after its count
          "0x05070100/00/12"}},
        {"cache_protection.json",
         {"/c0/hm", "show"},
         {"0x05010000/00/64", "0x05030000/00/64", "0x05020000/00/48", "0x010E0302/00/32",
          "0x05050100/00/32", "0x05070200/01/64", "0x05070200/02/64",
          // a module has no learn schedule in its row; its mode list's count
          // is read once for both asks
          "0x05070100/00/12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::string dir;
        auto r = runOn(c.args, {c.scenario}, &dir);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(packRequests(dir), c.requests);
    }
}

// The mode list is as long as its count says, past what 8 bits could hold,
// and an empty one gives an empty report.
TEST(BbuShow, ModeListsOfEveryLength) {
    struct Case {
        int count;
        int listLength;  // of the second read
    };
    for (const Case& c : {Case{0, 4}, Case{1, 12}, Case{31, 252}, Case{33, 268}, Case{64, 516}}) {
        SCOPED_TRACE(c.count);
        const std::string scenario = variant("battery.json", [&](json& doc) {
            json modes = json::array();
            for (int i = 0; i < c.count; ++i)
                modes.push_back({{"id", i + 1}, {"retentionHours", i % 2 ? 48 : 24},
                                 {"serviceLife", 3}});
            doc["controllers"][0]["energyPacks"][0]["modes"] = modes;
        });
        std::string dir;
        auto r = runOn({"/c0/bbu", "show", "modes", "J"}, {scenario}, &dir);
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Success");
        EXPECT_EQ(block["Command Status"]["Description"], "Get BBU Modes Succeeded.");
        const json& modes = block["Response Data"]["Available BBU Modes"];
        ASSERT_TRUE(modes.is_object()) << r.out;
        EXPECT_EQ(modes.size(), static_cast<size_t>(c.count));
        if (c.count > 0) {
            EXPECT_EQ(modes["Mode-" + std::to_string(c.count)],
                      (c.count % 2 == 0 ? "48+" : "24+") +
                          std::string(" Hrs retention with a non-transparent learn cycle and "
                                      "balanced service life."));
        }
        const std::vector<std::string> reads = packRequests(dir);
        ASSERT_GE(reads.size(), 2u);
        // A list of one mode is the first read again, answered from it.
        if (c.listLength != 12)
            EXPECT_EQ(reads[reads.size() - 2], "0x05070100/00/12");
        else
            EXPECT_NE(reads[reads.size() - 2].substr(0, 10), "0x05070100");
        EXPECT_EQ(reads.back(), "0x05070100/00/" + std::to_string(c.listLength));
        EXPECT_EQ(r.exitCode, 0);
    }
}

// A failed mode-list read is judged by its whole status.
TEST(BbuShow, ModeListFailuresFailTheReport) {
    struct Case {
        json fault;
        const char* description;
        int exitCode;
    };
    const Case cases[] = {
        {{{"opcode", "0x05070100"}, {"status", 2}}, "BBU Mode Information not available.", 2},
        {{{"opcode", "0x05070100"}, {"call", 2}, {"status", 4}}, "Get BBU Mode Failed.", 4},
        // Library statuses whose low byte reads as success or as "not available".
        {{{"opcode", "0x05070100"}, {"call", 2}, {"status", "0x8100"}}, "Get BBU Mode Failed.", 255},
        {{{"opcode", "0x05070100"}, {"status", "0x8102"}}, "Get BBU Mode Failed.", 2},
        {{{"opcode", "0x05070100"}, {"busy", true}}, "Get BBU Mode Failed.", 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        auto r = runOn({"/c0/bbu", "show", "modes", "J"}, {"battery.json", json::array({c.fault})});
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        EXPECT_FALSE(block.contains("Response Data")) << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

// Each read of the summary row failing once: the row leaves out what the
// read would have given, and the command fails with the first failure.
TEST(BbuShow, SummaryReadFailures) {
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        json fault;
        std::vector<std::string> members;  // of the row
        bool legacyMessage;
        const char* status;
        int exitCode;
    };
    const std::vector<std::string> all = {"Model", "State",   "RetentionTime", "Temp",
                                          "Mode",  "MfgDate", "Next Learn"};
    // The summary asks again for records the command read, answered from the
    // first answer: a read that fails on its every sending fails both.
    const Case cases[] = {
        {"battery.json", {"/c0/bbu", "show", "J"},
         {{"opcode", "0x05030000"}, {"status", 3}},
         {"Model", "State", "RetentionTime", "Temp", "Next Learn"}, true, "Failure", 3},
        {"battery.json", {"/c0/bbu", "show", "J"},
         {{"opcode", "0x05050100"}, {"status", "0x8100"}},
         // the design-mode sentence reads the properties too
         {"Model", "State", "RetentionTime", "Temp", "Mode", "MfgDate"}, false, "Failure", 255},
        {"battery.json", {"/c0/bbu", "show", "J"},
         {{"opcode", "0x05070100"}, {"status", 4}}, all, false, "Success", 0},
        // the status record, which the state also comes from
        {"battery.json", {"/c0/bbu", "show", "J"},
         {{"opcode", "0x05010000"}, {"status", 4}},
         {"Model", "RetentionTime", "Temp", "Mode", "MfgDate", "Next Learn"}, true, "Failure", 4},
        {"cache_protection.json", {"/c0/hm", "show", "J"},
         {{"opcode", "0x05030000"}, {"status", 3}}, {"State", "Temp"}, true,
         "Failure", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        auto r = runOn(c.args, {c.scenario, json::array({c.fault})});
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], c.status);
        const json& data = block["Response Data"];
        const json& rows = data.contains("BBU_Info") ? data["BBU_Info"] : data["Hollowmere_Info"];
        ASSERT_EQ(rows.size(), 1u) << r.out;
        std::set<std::string> members;
        for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
            members.insert(it.key());
        EXPECT_EQ(members, std::set<std::string>(c.members.begin(), c.members.end()));
        EXPECT_EQ(r.exitCode, c.exitCode);
        // The design-mode sentence is a legend of the text form only.
        std::vector<std::string> text = c.args;
        text.pop_back();
        auto t = runOn(text, {c.scenario, json::array({c.fault})});
        EXPECT_XML_OK(t);
        EXPECT_EQ(t.out.find("\nMode ") != std::string::npos, c.legacyMessage) << t.out;
    }
}

// The status read failing: the pack reads as absent when the firmware says
// so, else as a zeroed record, and the command fails.
TEST(BbuShow, SummaryStatusReadFailures) {
    {
        auto r = runOn({"/c0/bbu", "show", "J"},
                       {"battery.json",
                        json::array({{{"opcode", "0x05010000"}, {"status", "0x8100"}}})});
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        const json& row = block["Response Data"]["BBU_Info"][0];
        EXPECT_EQ(row["Model"], "NO_BATT");
        EXPECT_EQ(row["Temp"], "0C");
        EXPECT_EQ(r.exitCode, 255);
    }
    {
        auto r = runOn({"/c0/bbu", "show", "J"},
                       {"battery.json",
                        json::array({{{"opcode", "0x05010000"}, {"status", 34}}})});
        json block = blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure");
        EXPECT_FALSE(block.contains("Response Data")) << r.out;
        EXPECT_EQ(r.exitCode, 34);
    }
    {
        auto r = runOn({"/c0/bbu", "show", "J"},
                       {"battery.json", json::array({{{"opcode", "0x05010000"}, {"status", 1}}})});
        json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Battery is absent!");
        EXPECT_EQ(status["Detailed Status"][0]["ErrCd"], 1);
        EXPECT_EQ(r.exitCode, 1);
    }
    {
        // A status record that did not come is no module.
        auto r = runOn({"/c0/hm", "show", "J"},
                       {"", json::array({{{"opcode", "0x05010000"}, {"status", "0x8100"}}})});
        json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Hollowmere doesn't exist");
        EXPECT_EQ(r.exitCode, 255);
    }
}

// A learn schedule that could not be read is no schedule of zeros.
TEST(BbuShow, LearnReportNeedsTheProperties) {
    auto r = runOn({"/c0/bbu", "show", "learn", "J"},
                   {"battery.json",
                    json::array({{{"opcode", "0x05050100"}, {"call", 1}, {"status", 3}}})});
    json block = blockOf(r);
    EXPECT_EQ(block["Command Status"]["Status"], "Failure");
    EXPECT_EQ(block["Command Status"]["Description"], "Get BBU Learn Failed.");
    EXPECT_FALSE(block.contains("Response Data")) << r.out;
    EXPECT_EQ(r.exitCode, 3);
}

// A schedule set for a wall-clock hour shows that hour in every zone, in
// summer as in winter.
TEST(BbuShow, LearnTimesKeepTheirWallClockHourAcrossZones) {
    for (const char* when : {"2024-07-01 10:00:00", "2024-12-02 10:00:00"}) {
        const std::string scenario = variant("battery.json", [&](json& doc) {
            doc["controllers"][0]["energyPacks"][0]["learn"]["nextStart"] = when;
        });
        std::string first;
        for (const char* tz : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
            SCOPED_TRACE(std::string(when) + " " + tz);
            auto r = runOn({"/c0/bbu", "show", "learn", "J"}, {scenario, json(), tz});
            json rows = blockOf(r)["Response Data"]["BBU Learn"];
            ASSERT_TRUE(rows.is_array()) << r.out;
            EXPECT_EQ(rows[1]["Property"], "Schedule Time");
            EXPECT_EQ(rows[1]["Value"], std::string(when)[5] == '0'
                                            ? "MON, July 1, 2024 at 10:00:00"
                                            : "MON, December 2, 2024 at 10:00:00");
        }
    }
}
