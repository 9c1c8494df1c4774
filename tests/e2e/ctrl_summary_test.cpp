// /cx show without property words: the controller summary on the built-in
// host and on hosts that reach its branches (JBOD and EPD drives, missing
// drives, an empty controller, OEM code 3), in text and with J against golden
// files; failing sections, the run options, and the firmware requests the
// summary sends.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/Golden.h"

namespace {

// Ordered, so that tests can see the order of members.
using json = nlohmann::ordered_json;

// The system and controller clocks stand still at this moment (frozen, so
// that the seconds shown do not move on during a run).
const char* const kNow = "2024-06-15 03:04:05";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/summary/" + name + ".json";
}

e2e::RunResult runOn(const std::vector<std::string>& args, const std::string& scenario = "",
                     const json& faults = json(), std::string* simDir = nullptr) {
    return e2e::runOnHost(args,
                          {scenario.empty() ? "" : fixture(scenario), nlohmann::json(faults), "UTC",
                           e2e::clockStoppedAt(kNow)},
                          simDir);
}

// The one result block of a J run of one controller.
json block(const e2e::RunResult& r) {
    nlohmann::json checked;
    EXPECT_ONE_JSON(r, checked);
    json doc = json::parse(e2e::payload(r.out), nullptr, false);
    if (!doc.is_object() || !doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one controller block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0];
}

json responseOf(const json& b) {
    return b.value("Response Data", json::object());
}

std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

struct Host {
    const char* name;      // golden file stem
    const char* scenario;  // "" for the built-in host
    std::vector<std::string> args;
};

const Host kHosts[] = {
    {"default_c0", "", {"/c0", "show"}},
    {"default_c1", "", {"/c1", "show"}},
    {"default_call", "", {"/call", "show"}},
    {"jbod_missing_drives", "jbod_missing_drives", {"/c0", "show"}},
    {"epd_volumes", "epd_volumes", {"/c0", "show"}},
    {"only_epd_volume", "only_epd_volume", {"/c0", "show"}},
    {"empty_controller", "empty_controller", {"/c0", "show"}},
    {"oem3_configured", "oem3_configured", {"/c0", "show"}},
};

TEST(CtrlSummary, MatchesTheGoldenFilesOnEveryHost) {
    for (const Host& h : kHosts) {
        SCOPED_TRACE(h.name);
        auto text = runOn(h.args, h.scenario);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, 0) << text.out;
        EXPECT_GOLDEN(std::string("ctrl_summary/") + h.name + ".txt", e2e::payload(text.out));

        std::vector<std::string> args = h.args;
        args.push_back("J");
        auto j = runOn(args, h.scenario);
        nlohmann::json doc;
        EXPECT_ONE_JSON(j, doc);
        EXPECT_EQ(j.exitCode, 0) << j.out;
        EXPECT_GOLDEN(std::string("ctrl_summary/") + h.name + ".json", e2e::payload(j.out));
    }
}

// The golden files are compared on whatever machine the tests run on: every
// run reports the kernel release that the tests' preloaded uname gives, one
// no machine has, and the comparison masks the host's fields, so a golden
// file written on one kernel can neither hold nor fail by the machine's.
TEST(CtrlSummary, GoldenRunsReportAKernelNoMachineHas) {
    const json b = block(runOn({"/c0", "show", "J"}));
    EXPECT_EQ(b["Command Status"]["Operating system"], std::string("Linux ") + golden::kMaskedRelease);
    utsname id{};
    ASSERT_EQ(uname(&id), 0);
    EXPECT_STRNE(id.release, golden::kMaskedRelease);
    const std::string masked =
        golden::hostMasked(std::string("Operating system = Linux ") + id.release +
                           "\nHost Name = " + id.nodename + "\nkernel " + id.release + "\n");
    EXPECT_EQ(masked, "Operating system = <os>\nHost Name = <host>\nkernel <kernel>\n");
}

TEST(CtrlSummary, SectionsComeInTheirOrderAndOnlyTextWarnsOfTheWait) {
    auto j = runOn({"/c0", "show", "J"});
    const json b = block(j);
    EXPECT_EQ(b["Command Status"]["Status"], "Success");
    const std::vector<std::string> keys = keysOf(responseOf(b));
    const std::vector<std::string> order = {
        "Product Name", "Security Protocol", "Active Firmware", "Pending Firmware", "Drive Groups",
        "TOPOLOGY",     "Virtual Drives",    "VD LIST",         "Physical Drives",  "PD LIST",
        "Enclosures",   "Enclosure LIST",    "Hollowmere_Info"};
    size_t at = 0;
    for (const std::string& key : order) {
        auto found = std::find(keys.begin() + static_cast<long>(at), keys.end(), key);
        ASSERT_NE(found, keys.end()) << key << " missing or out of order";
        at = static_cast<size_t>(found - keys.begin());
    }
    EXPECT_EQ(responseOf(b)["Security Protocol"], "SPDM-1.02.00");

    const char* warning =
        "Generating detailed summary of the adapter, it may take a while to "
        "complete.\n\n";
    EXPECT_EQ(e2e::payload(j.out).find("Generating detailed summary"), std::string::npos);
    auto text = runOn({"/c0", "show"});
    EXPECT_EQ(e2e::payload(text.out).find(warning), 0u) << text.out;
}

TEST(CtrlSummary, TablesFollowTheConfiguration) {
    {
        SCOPED_TRACE("empty controller");
        const json r = responseOf(block(runOn({"/c0", "show", "J"}, "empty_controller")));
        for (const char* key :
             {"TOPOLOGY", "Drive Groups", "Missing Drives", "VD LIST", "Virtual Drives",
              "JBOD LIST", "EPD LIST", "PD LIST", "Physical Drives", "Enclosure LIST", "Enclosures",
              "BBU_Info", "Hollowmere_Info", "Active Firmware"})
            EXPECT_FALSE(r.contains(key)) << key;
        EXPECT_EQ(r["Security Protocol"], "None");
        EXPECT_EQ(r["FW Version"], "5.260.00-3812");
    }
    {
        SCOPED_TRACE("EPD volumes around two disk groups");
        const json r = responseOf(block(runOn({"/c0", "show", "J"}, "epd_volumes")));
        EXPECT_EQ(r["Drive Groups"], 2);
        std::set<int> groups;
        for (const json& row : r["TOPOLOGY"])
            groups.insert(row["DG"].get<int>());
        EXPECT_EQ(groups, (std::set<int>{0, 1}));
        EXPECT_EQ(r["Virtual Drives"], 2);
        EXPECT_EQ(r["Emulated Physical Drives"], 2);
        ASSERT_EQ(r["EPD LIST"].size(), 2u);
        EXPECT_EQ(r["EPD LIST"][0]["DID"], 0);
        EXPECT_EQ(r["EPD LIST"][1]["DID"], 4);
        EXPECT_FALSE(r.contains("JBOD LIST"));
    }
    {
        SCOPED_TRACE("only an EPD volume");
        const json r = responseOf(block(runOn({"/c0", "show", "J"}, "only_epd_volume")));
        EXPECT_FALSE(r.contains("TOPOLOGY"));
        EXPECT_FALSE(r.contains("VD LIST"));
        // Without the EPD option the EPD volumes are titled as JBODs.
        EXPECT_EQ(r["JBOD Drives"], 1);
        EXPECT_EQ(r["JBOD LIST"].size(), 1u);
    }
    {
        SCOPED_TRACE("JBOD drives, missing and failed drives");
        const json r = responseOf(block(runOn({"/c0", "show", "J"}, "jbod_missing_drives")));
        EXPECT_EQ(r["Missing Drives Count"], 1);
        ASSERT_EQ(r["Missing Drives"].size(), 1u);
        EXPECT_EQ(r["Missing Drives"][0]["Array"], 0);
        EXPECT_EQ(r["Missing Drives"][0]["Row"], 1);
        EXPECT_EQ(r["Missing Drives"][0]["Size"], "1.090 TB");
        // The JBOD table replaces the EPD table of the same titles in place.
        EXPECT_EQ(r["JBOD Drives"], 2);
        ASSERT_EQ(r["JBOD LIST"].size(), 2u);
        EXPECT_EQ(r["JBOD LIST"][0]["EID:Slt"], "8:1");
        std::vector<std::string> order;
        for (const json& row : r["PD LIST"])
            order.push_back(row["EID:Slt"]);
        EXPECT_EQ(order, (std::vector<std::string>{"8:0", "8:1", "8:2", "8:3", "252:1", "252:3",
                                                   "252:4", "252:5", "252:6"}));
        // Platform security whose protocol page names no protocol.
        EXPECT_EQ(r["Security Protocol"], "");
        EXPECT_FALSE(r.contains("BBU_Info"));
        EXPECT_FALSE(r.contains("Hollowmere_Info"));
    }
    {
        SCOPED_TRACE("OEM code 3");
        const json r = responseOf(block(runOn({"/c0", "show", "J"}, "oem3_configured")));
        EXPECT_EQ(r["Arrays"], 1);
        EXPECT_TRUE(r.contains("Drive LIST"));
        EXPECT_FALSE(r.contains("PD LIST"));
        EXPECT_FALSE(r.contains("BBU_Info")) << "the OEM summary has no energy-pack section";
    }
}

// The lanes the controller's PCIe link has room for, from the link
// capability of its PCI record: the built-in host's x8 and a x16 board.
TEST(CtrlSummary, PcieLinkWidthIsTheLinksCapability) {
    const std::string x16 = e2e::builtInHostWith(
        "link_x16", [](nlohmann::json& doc) { doc["controllers"][0]["pci"]["maxLinkWidth"] = 16; },
        {"/c0", "show"});
    struct Case {
        std::string scenario;
        const char* width;
    };
    for (const Case& c : {Case{"", "X8 Lane(s)"}, Case{x16, "X16 Lane(s)"}}) {
        SCOPED_TRACE(c.width);
        const e2e::RunResult text = e2e::runOnHost({"/c0", "show"}, c.scenario);
        EXPECT_EQ(text.exitCode, 0) << text.out;
        EXPECT_NE(e2e::payload(text.out).find(std::string("PCIe Link Width = ") + c.width + "\n"),
                  std::string::npos)
            << text.out;
        const e2e::RunResult j = e2e::runOnHost({"/c0", "show", "J"}, c.scenario);
        EXPECT_EQ(j.exitCode, 0) << j.out;
        const std::string payload = e2e::payload(j.out);
        EXPECT_NE(payload.find(std::string("\"PCIe Link Width\" : \"") + c.width + "\""),
                  std::string::npos)
            << payload;
    }
}

TEST(CtrlSummary, RunOptionsAreNoPropertyWords) {
    auto logged = runOn({"/c0", "show", "logfile=x"});
    EXPECT_XML_OK(logged);
    EXPECT_EQ(logged.exitCode, 0);
    ASSERT_TRUE(logged.files.count("x")) << logged.out;
    EXPECT_NE(logged.files["x"].find("TOPOLOGY :"), std::string::npos) << logged.files["x"];
    EXPECT_EQ(e2e::payload(logged.out).find("TOPOLOGY"), std::string::npos);

    auto quiet = runOn({"/c0", "show", "nolog"});
    EXPECT_XML_OK(quiet);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_NE(e2e::payload(quiet.out).find("TOPOLOGY :"), std::string::npos) << quiet.out;
    EXPECT_EQ(e2e::payload(quiet.out).find("Controller Properties"), std::string::npos);
}

TEST(CtrlSummary, AFailingSectionFailsTheCommandAndTheOthersStillPrint) {
    struct Case {
        const char* what;
        json faults;
        int errCd;  // of the one detailed-status row
        std::string errMsg;
        int exitCode;        // the first failed section's status
        const char* absent;  // a member the failed section no longer adds, or null
    };
    const Case cases[] = {
        {"basic facts", json::array({{{"opcode", "0x010E0301"}, {"status", 3}}}), 3,
         "invalid arguments ", 3, "Product Name"},
        {"firmware images", json::array({{{"opcode", "0x010F0500"}, {"status", 3}}}), 255,
         "Failed to get Dual Images Information", 255, "Active Firmware"},
        {"foreign configurations", json::array({{{"opcode", "0x04060100"}, {"status", 3}}}), 3,
         "invalid arguments ", 3, nullptr},
        {"virtual drives", json::array({{{"opcode", "0x03020000"}, {"status", 3}}}), 3,
         "invalid arguments ", 3, nullptr},
        // A library status without a firmware text, whose low byte is 0.
        {"energy pack", json::array({{{"opcode", "0x05010000"}, {"status", "0x8100"}}}), 0x8100,
         "Failed to get BBU Information", 255, nullptr},
        // Only the last failure is detailed; the first one decides the exit.
        {"virtual drives and energy pack",
         json::array({{{"opcode", "0x03020000"}, {"status", 3}},
                      {{"opcode", "0x05010000"}, {"status", 4}}}),
         4, "check the configuration and retry", 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = runOn({"/c0", "show", "J"}, "", c.faults);
        const json b = block(r);
        const json status = b["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Description"], "None");
        ASSERT_EQ(status["Detailed Status"].size(), 1u) << status.dump();
        const json row = status["Detailed Status"][0];
        EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Ctrl", "Status", "ErrCd", "ErrMsg"}));
        EXPECT_EQ(row["Ctrl"], 0);
        EXPECT_EQ(row["Status"], "Failed");
        EXPECT_EQ(row["ErrCd"], c.errCd);
        EXPECT_EQ(row["ErrMsg"], c.errMsg);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const json data = responseOf(b);
        for (const char* key : {"Security Protocol", "PD LIST", "Enclosure LIST"})
            EXPECT_TRUE(data.contains(key)) << key;
        if (c.absent) {
            EXPECT_FALSE(data.contains(c.absent)) << c.absent;
        }

        auto text = runOn({"/c0", "show"}, "", c.faults);
        EXPECT_XML_OK(text);
        EXPECT_EQ(text.exitCode, c.exitCode);
        EXPECT_NE(e2e::payload(text.out).find("Status = Failure"), std::string::npos);
    }
}

TEST(CtrlSummary, ReadsBeforeTheSectionsEndTheCommandAtOnce) {
    struct Case {
        json faults;
        std::string description;
        int exitCode;
    };
    // The summary's own reads of the controller record and the OEM record ask
    // again what the controller checks of the dispatch read, and are answered
    // from those answers: a read failing on its every sending ends the command
    // in the checks, before any section.
    const Case cases[] = {
        {json::array({{{"opcode", "0x01010000"}, {"status", 3}}}),
         "Failed to get controller information (status 0x3).", 3},
        {json::array({{{"opcode", "0x010E8481"}, {"status", 3}}}),
         "Failed to get controller information (status 0x3).", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto r = runOn({"/c0", "show", "J"}, "", c.faults);
        const json b = block(r);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        EXPECT_EQ(b["Command Status"]["Description"], c.description);
        EXPECT_FALSE(b.contains("Response Data"));
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

// The frame the property words run in: successes become "Controller
// Properties", failures the detailed status, and an earlier failure is not
// hidden by a later success.
TEST(CtrlSummary, FailedPropertyWordsGoToTheDetailedStatusAndFailTheRun) {
    const json alarmFails = json::array({{{"opcode", "0x01030100"}, {"status", 3}}});
    struct Case {
        std::vector<std::string> args;
        bool properties;  // a "Controller Properties" member
    };
    const Case cases[] = {
        {{"/c0", "show", "alarm", "J"}, false},
        {{"/c0", "show", "alarm", "rebuildrate", "J"}, true},
        {{"/c0", "show", "rebuildrate", "alarm", "J"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        auto r = runOn(c.args, "", alarmFails);
        const json b = block(r);
        EXPECT_EQ(b["Command Status"]["Status"], "Failure");
        ASSERT_EQ(b["Command Status"]["Detailed Status"].size(), 1u) << r.out;
        EXPECT_EQ(b["Command Status"]["Detailed Status"][0]["Ctrl_Prop"], "Alarm");
        EXPECT_EQ(b["Command Status"]["Detailed Status"][0]["ErrCd"], 3);
        EXPECT_EQ(responseOf(b).contains("Controller Properties"), c.properties);
        EXPECT_EQ(r.exitCode, 3);
    }
}

TEST(CtrlSummary, SendsTheRequestsOfItsSectionsOnly) {
    std::string simDir;
    auto r = runOn({"/c0", "show"}, "", json(), &simDir);
    EXPECT_XML_OK(r);
    std::ostringstream requests;
    std::map<std::string, int> byOpcode;
    for (const nlohmann::json& line : e2e::transcript(simDir)) {
        requests << line.value("kind", "") << ' ' << line.value("opcode", "-") << ' '
                 << line.value("mbox", "-") << ' ' << line.value("length", -1) << ' '
                 << line.value("status", -1) << '\n';
        if (line.contains("opcode"))
            ++byOpcode[line["opcode"].get<std::string>() + "/" + line["mbox"].get<std::string>()];
    }
    EXPECT_GOLDEN("ctrl_summary/default_c0_requests.txt", requests.str());

    // The controller information the dispatch's check, the snapshots, the
    // summary and the energy-pack row all ask for crosses once: nothing but
    // reads comes between them.
    EXPECT_EQ(byOpcode["0x01010000/010000000000000000000000"], 1);
    // Held and read by no one else: once.
    EXPECT_EQ(byOpcode["0x010E0201/000000000000000000000000"], 1);  // manufacturing defaults
    EXPECT_EQ(byOpcode["0x07010000/000000000000000000000000"], 1);  // PHY connections
    EXPECT_EQ(byOpcode["0x07030000/000000000000000000000000"], 1);  // connectors
    // The summary reads no controller properties.
    EXPECT_EQ(byOpcode.count("0x01020100/000000000000000000000000"), 0u);
}

}  // namespace
