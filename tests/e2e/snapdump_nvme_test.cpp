// Snapdumps and failed NVMe devices against the simulated firmware: the
// snapdump settings shown and changed (every refusal writing nothing), a
// snapdump taken on demand, downloads in all three forms compared byte for
// byte with what the controller holds, files that are complete or absent,
// and the delete; the failed-NVMe table, repairs started, followed over the
// host clock and stopped, refusals that send nothing, and a list whose count
// claims more devices than it carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Drives the tool as a separate process against simulated controllers and judges a run by its exit
// code, its printed payload, the files it leaves, and what the simulator stored or was asked. A
// test that needs several runs on one host uses SimHost, whose folder carries the state from run
// to run; a test that needs one run on a changed host makes a scenario file and starts a fresh
// folder from it. The order of runs within a SimHost test therefore matters, while scenario runs
// don't affect one another. Refusals are checked twice over: by their message and by the absence
// of a request or a state change.
const char kSnapdumpSetProps[] = "0x01200200";
// These opcodes are text because SimHost::mailboxes compares them as strings with the transcript's
// opcode field. Eight upper-case hex digits after 0x are part of the match: a value written in
// another case would find no request, and a check that nothing was sent would then pass without
// testing anything.
const char kSnapdumpGet[] = "0x01200300";
const char kSnapdumpClear[] = "0x01200400";
const char kSnapdumpOnDemand[] = "0x01200600";
const char kNvmeList[] = "0x0C050000";
const char kNvmeRepair[] = "0x0C060000";

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/diag/" + name + ".json";
}

using e2e::withJ;

// Parses state.json anew on every call, so it shows the host as the latest run left it, and a copy
// kept from before a run goes stale. It needs at least one earlier run on the host: before that
// the state text is empty and the parse throws.
json snapdumpOf(const e2e::SimHost& host) {
    return host.state()["controllers"][0]["snapdump"];
}

// The bytes the simulated controller holds for a dump given by its size.
std::string dumpBytes(unsigned id, size_t size) {
    std::string bytes(size, '\0');
    // For id 2 the bytes run 2, 33, 64 and so on, modulo 256, so two dumps with different low id
    // bytes differ at every position. The pattern repeats every 256 bytes, but a full chunk of
    // 32756 bytes is 127 * 256 + 244, so chunks written in the wrong order or one chunk dropped
    // still show up in the comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + id) & 0xFF);
    return bytes;
}

// Files a run left besides the tool's own log.
std::vector<std::string> leftFiles(const e2e::RunResult& r) {
    std::vector<std::string> names;
    // rfind with position 0 can match only at the start of the name, so this is a prefix test: a
    // log with a suffix, such as tovrane.log.1, is skipped too. The names keep the order of
    // r.files, which the expected lists in the tests rely on.
    for (const auto& entry : r.files) {
        if (entry.first.rfind("tovrane.log", 0) != 0)
            names.push_back(entry.first);
    }
    return names;
}

// A scenario's capability word with bit `bit` cleared.
void withoutCapability(json& caps, const char* word, int bit) {
    // Base 0 lets stoul accept the 0x prefix. The word must already be in the scenario as text: a
    // missing one makes get throw, unlike addCapabilityBits, which takes a missing word as 0.
    // Clearing bit 13 of 0x0000E000, for example, masks out 0x2000 and writes back 0x0000C000.
    const unsigned long value = std::stoul(caps[word].get<std::string>(), nullptr, 0);
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lX", value & ~(1UL << bit));
    caps[word] = text;
}

// The built-in host with snapdumps switched on.
e2e::SimHost snapdumpsOn(const std::string& scenario = "") {
    e2e::SimHost host(scenario);
    // The switch is stored in the host's folder, so later runs on the returned host find snapdumps
    // enabled. The check below doesn't stop the test: if this run fails, the host is returned all
    // the same and the caller's own checks fail after it.
    const e2e::RunResult r = host.run({"/c0", "set", "snapdump", "state=on"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return host;
}

}  // namespace

// ---- Show and set ----

TEST(SnapdumpShow, OffShowsOnlyTheStateThenOnShowsSettingsAndStoredDumps) {
    e2e::SimHost host;
    e2e::RunResult r = host.run({"/c0", "show", "snapdump"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/show_off.txt", e2e::hostIndependentPayload(r.out));

    // The value is typed in capitals here and in small letters in other tests; both must be taken.
    // The show runs that follow depend on this run having changed the same host.
    r = host.run({"/c0", "set", "snapdump", "state=ON"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/set_state_on.txt", e2e::hostIndependentPayload(r.out));

    r = host.run({"/c0", "show", "snapdump"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/show_on.txt", e2e::hostIndependentPayload(r.out));
    r = host.run(withJ({"/c0", "show", "snapdump"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/show_on_J.txt", e2e::hostIndependentPayload(r.out));
}

TEST(SnapdumpShow, EmptyStoreShowsCountZeroWithoutDetails) {
    const std::string scenario =
        e2e::builtInHostWith("no_dumps",
                             [](json& doc) {
                                 // The first run has to switch snapdumps on, because a host with
                                 // them off shows only the state and would have no count to check.
                                 // The change is then made to the state that run left, so the
                                 // scenario is an enabled controller with an empty store.
                                 doc["controllers"][0]["snapdump"]["dumps"] = json::array();
                                 // This flag is what turns the save count into "N/A" in the
                                 // output, instead of the stored number.
                                 doc["controllers"][0]["snapdump"]["saveCountFixed"] = true;
                             },
                             {"/c0", "set", "snapdump", "state=on"});
    const e2e::RunResult r = e2e::runOnHost(withJ({"/c0", "show", "snapdump"}), scenario);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json data = e2e::responseDataOf(r);
    EXPECT_FALSE(data.contains("SnapDump Details"));
    // The rows are gathered by property name, so the checks below don't depend on the order in
    // which the tool prints them.
    json values = json::object();
    for (const json& row : data["SnapDump Properties"])
        values[row["Ctrl_Prop"].get<std::string>()] = row["Value"];
    EXPECT_EQ(values["Snapdump Current Count"], 0);
    EXPECT_EQ(values["Snapdump Save Count"], "N/A");
}

TEST(SnapdumpShow, FailedEnableReadIsAFailure) {
    e2e::SimHost host;
    // The low byte of 0x8100 is 0, so a tool that handed the status on as its exit code would
    // report success. The test demands exit code 1, a Failure status and no settings table.
    host.faults(json::array({{{"opcode", "0x01020100"}, {"status", "0x8100"}}}));
    const e2e::RunResult r = host.run(withJ({"/c0", "show", "snapdump"}));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Status"], "Failure");
    EXPECT_FALSE(e2e::responseDataOf(r).contains("SnapDump Properties"));
}

// One command and all that must hold after it. A refused case repeats the starting settings in
// kept, so it also proves that nothing moved; a null rows leaves the success table unchecked.
struct SetCase {
    const char* name;
    std::vector<std::string> options;
    int exitCode;
    json kept;                          // the controller's settings afterwards (merged over)
    std::vector<std::string> messages;  // the failure rows' texts, in order
    json rows;                          // the "Controller Properties" rows on success
};

TEST(SnapdumpSet, SettingsAreCheckedBeforeAnythingIsWritten) {
    const json unchanged = {{"saveCount", 2}, {"delayOcr", 30}};
    // The limits are tried from both sides: a delay of 15 and 60 is written, 14 and 61 is refused.
    // A save count of 9 lies inside the tool's own range of 0 to 255, so it reaches the firmware
    // and comes back with exit code 1, whereas 256 is stopped by the tool with 255. The trailing
    // space in "invalid arguments " is part of the expected text. Two bad options in one command
    // must give two messages in the order typed, not just the first.
    const std::vector<SetCase> cases = {
        {"save count written",
         {"savecount=3"},
         0,
         {{"saveCount", 3}},
         {},
         json::array({{{"Ctrl_Prop", "SaveCount"}, {"Value", 3}}})},
        {"save count past 255",
         {"savecount=256"},
         255,
         unchanged,
         {"Valid range for savecount is from 0 to 255"},
         nullptr},
        {"save count the firmware refuses",
         {"savecount=9"},
         1,
         unchanged,
         {"invalid arguments "},
         nullptr},
        {"lowest delay",
         {"delayocr=15"},
         0,
         {{"delayOcr", 15}},
         {},
         json::array({{{"Ctrl_Prop", "DelayOCR"}, {"Value", 15}}})},
        {"highest delay",
         {"delayocr=60"},
         0,
         {{"delayOcr", 60}},
         {},
         json::array({{{"Ctrl_Prop", "DelayOCR"}, {"Value", 60}}})},
        {"delay below",
         {"delayocr=14"},
         255,
         unchanged,
         {"Valid range for delayocr is from 15 to 60"},
         nullptr},
        {"delay above",
         {"delayocr=61"},
         255,
         unchanged,
         {"Valid range for delayocr is from 15 to 60"},
         nullptr},
        {"two refusals",
         {"savecount=300", "delayocr=5"},
         255,
         unchanged,
         {"Valid range for savecount is from 0 to 255",
          "Valid range for delayocr is from 15 to 60"},
         nullptr},
        {"trace off",
         {"preboottrace=Off"},
         0,
         {{"prebootTraceOff", true}},
         {},
         json::array({{{"Ctrl_Prop", "Preboot trace Buffer"}, {"Value", "Off"}}})},
        {"all three",
         {"savecount=4", "delayocr=20", "preboottrace=On"},
         0,
         {{"saveCount", 4}, {"delayOcr", 20}, {"prebootTraceOff", false}},
         {},
         json::array({{{"Ctrl_Prop", "SaveCount"}, {"Value", 4}},
                      {{"Ctrl_Prop", "DelayOCR"}, {"Value", 20}},
                      {{"Ctrl_Prop", "Preboot trace Buffer"}, {"Value", "On"}}})},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps an accepted setting from leaking into the next one, whose
        // expected values start from 2 and 30 again.
        e2e::SimHost host;
        std::vector<std::string> args = {"/c0", "set", "snapdump"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult r = host.run(withJ(args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        json expected = {{"saveCount", 2}, {"delayOcr", 30}};
        // The patch replaces only the settings the case names. With a kept of saveCount 3, the
        // expectation becomes saveCount 3 and delayOcr 30, so a write that also disturbs the other
        // setting fails.
        expected.merge_patch(c.kept);
        const json sd = snapdumpOf(host);
        // A setting missing from the state is compared as null, which fails with the setting's
        // name instead of throwing out of the test.
        for (const auto& item : expected.items())
            EXPECT_EQ(sd.value(item.key(), json()), item.value()) << item.key();
        std::vector<std::string> messages;
        // A successful run has no detailed rows, so the empty default gives an empty message list,
        // which is just what the accepted cases expect.
        for (const json& row : e2e::cmdStatusOf(r).value("Detailed Status", json::array()))
            messages.push_back(row["ErrMsg"]);
        EXPECT_EQ(messages, c.messages);
        if (!c.rows.is_null()) {
            EXPECT_EQ(e2e::responseDataOf(r)["Controller Properties"], c.rows);
        }
        // A refusal of the tool's own never reaches the firmware.
        if (c.exitCode != 0 && std::string(c.name) != "save count the firmware refuses") {
            // The firmware's own refusal is exempt because its request has to be sent before it
            // can be refused. The exemption goes by the case's name, so renaming that row in the
            // table means changing the condition above as well.
            EXPECT_TRUE(host.mailboxes(kSnapdumpSetProps).empty());
        }
    }
}

TEST(SnapdumpSet, ReportedDelayRangeReplacesTheBuiltInOne) {
    const std::string scenario = e2e::builtInHostWith(
        "delay_range",
        [](json& doc) {
            json& ctrl = doc["controllers"][0];
            // Bit 24 of this word makes the tool go by the controller's own limits. The limits of
            // 10 and 90 set below are wider than the built-in 15 to 60, so each of the two can be
            // told apart from the built-in one.
            e2e::addCapabilityBits(ctrl["capabilities"], "adapterOperations6", 1UL << 24);
            ctrl["snapdump"]["delayOcrMin"] = 10;
            ctrl["snapdump"]["delayOcrMax"] = 90;
        },
        {"/c0", "show", "snapdump"});
    // 10 and 90 would both be refused under the built-in range, so their success proves that the
    // reported one is in use; 9 and 91 are one step outside it and must be refused with a message
    // that names the new limits.
    for (const auto& [delay, exitCode] :
         std::vector<std::pair<std::string, int>>{{"10", 0}, {"90", 0}, {"9", 255}, {"91", 255}}) {
        SCOPED_TRACE(delay);
        const e2e::RunResult r =
            e2e::runOnHost(withJ({"/c0", "set", "snapdump", "delayocr=" + delay}), scenario);
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        if (exitCode != 0) {
            EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
                      "Valid range for delayocr is from 10 to 90");
        }
    }
}

TEST(SnapdumpSet, RebootRequiredIsSuccessWithItsText) {
    e2e::SimHost host;
    // Status 116 is not zero and still counts as success: the exit code is 0, the description
    // carries the reboot text, and the row with the new value is printed as for a plain success.
    host.faults(json::array({{{"opcode", kSnapdumpSetProps}, {"status", 116}}}));
    const e2e::RunResult r = host.run(withJ({"/c0", "set", "snapdump", "savecount=3"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Status"], "Success");
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"],
              "Status ok and reboot is required to take effect");
    EXPECT_EQ(e2e::responseDataOf(r)["Controller Properties"],
              json::array({{{"Ctrl_Prop", "SaveCount"}, {"Value", 3}}}));
}

TEST(SnapdumpSet, StateSwitchesSnapdumpsOnAndOff) {
    e2e::SimHost host;
    EXPECT_EQ(host.run({"/c0", "set", "snapdump", "state=on"}).exitCode, 0);
    // The switch is kept among the controller's on/off properties and not in its snapdump block,
    // so snapdumpOf would not show it.
    EXPECT_EQ(host.state()["controllers"][0]["properties"]["OnOffProperties2"]["enableSnapDump"],
              true);
    const e2e::RunResult r = host.run(withJ({"/c0", "set", "snapdump", "state=off"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(e2e::responseDataOf(r)["Controller Properties"][0]["Value"], "off");
    EXPECT_EQ(host.state()["controllers"][0]["properties"]["OnOffProperties2"]["enableSnapDump"],
              false);
}

TEST(SnapdumpSet, UnsupportedOptionsAndOemEditionAreRefused) {
    // Without the toggle capability the preboot trace is refused at once.
    const std::string noToggle = e2e::builtInHostWith(
        "no_toggle",
        [](json& doc) {
            // Zeroing the whole word takes away every capability it holds, not just the trace
            // toggle, so this scenario suits only checks that need nothing else from that word.
            doc["controllers"][0]["capabilities"]["adapterOperations6"] = "0x00000000";
        },
        {"/c0", "show", "snapdump"});
    e2e::RunResult r =
        e2e::runOnHost(withJ({"/c0", "set", "snapdump", "preboottrace=off"}), noToggle);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "Snapdump Preboot trace buffer is not supported");

    const std::string oem = std::string(TOVRANE_FIXTURES) + "/sim/oem_code_3.json";
    // Each of the four verbs has to refuse by itself. The text is expected in the status block's
    // Description, while the refusal of a single option above is found in a Detailed Status row.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/c0", "show", "snapdump"},
          std::vector<std::string>{"/c0", "set", "snapdump", "state=on"},
          std::vector<std::string>{"/c0", "delete", "snapdump", "force"},
          std::vector<std::string>{"/c0", "get", "snapdump", "norttdump"}}) {
        r = e2e::runOnHost(withJ(args), oem);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "Unsupported Command");
    }
}

// ---- Take and download ----

TEST(SnapdumpGet, PlainFormTakesOneAndDownloadsEveryStoredDump) {
    e2e::SimHost host = snapdumpsOn();
    e2e::RunOptions options;
    // The options are built by hand because SimHost::run sets TZ to UTC whenever it is given a
    // clock, and this test needs a zone with summer time. Naming the host's folder is enough to
    // carry on from the state in which snapdumps were switched on.
    options.env["TOVRANE_SIM_DIR"] = host.dir();
    options.env["TZ"] = "America/New_York";
    options.wrapper = e2e::clockStoppedAt("2024-07-04 09:15:30");
    const e2e::RunResult r = e2e::run({"/c0", "get", "snapdump"}, options);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_GOLDEN("snapdump/get_on_demand.txt", e2e::hostIndependentPayload(r.out));
    // Exactly one capture may be requested, even though the run downloads three dumps.
    EXPECT_EQ(host.mailboxes(kSnapdumpOnDemand).size(), 1u);
    // The capture, stamped with the controller's clock (local standard time,
    // an hour behind New York's summer time), is downloaded with the two stored.
    EXPECT_EQ(leftFiles(r), (std::vector<std::string>{"snapdump_c0_id1_2024_03_11_02_14_09.zip",
                                                      "snapdump_c0_id2_2024_03_17_18_40_51.zip",
                                                      "snapdump_c0_id3_2024_07_04_08_15_30.zip"}));
    // In July New York is at UTC-4, so 09:15:30 there is 13:15:30 UTC; at the standard offset of
    // UTC-5 that is 08:15:30, the time in the third file's name. The two older names carry the
    // times of their own dumps, untouched by the run's clock.
    EXPECT_EQ(r.files.at("snapdump_c0_id1_2024_03_11_02_14_09.zip"), dumpBytes(1, 98304));
    EXPECT_EQ(r.files.at("snapdump_c0_id2_2024_03_17_18_40_51.zip"), dumpBytes(2, 40960));
    EXPECT_EQ(r.files.at("snapdump_c0_id3_2024_07_04_08_15_30.zip"), dumpBytes(3, 40000));
    const json taken = snapdumpOf(host)["dumps"][2];
    EXPECT_EQ(taken["trigger"], "onDemand");
    EXPECT_EQ(taken["time"], "2024-07-04 08:15:30");

    // The new capture is listed as taken on demand.
    const e2e::RunResult shown = host.run(withJ({"/c0", "show", "snapdump"}));
    // This run uses the real clock, so the time in the row can come only from the stored dump. It
    // is printed month first, unlike the year-first form in the state and in the file name.
    EXPECT_EQ(e2e::responseDataOf(shown)["SnapDump Details"][2],
              json({{"ID", 3},
                    {"Snapdump Size", 40000},
                    {"Snapdump time", "07-04-2024 08:15:30"},
                    {"OnDemand", "Yes"}}));
}

TEST(SnapdumpGet, OnDemandRefusalsTakeNothing) {
    // Snapdumps switched off: the firmware refuses the capture.
    e2e::SimHost off;
    e2e::RunResult r = off.run(withJ({"/c0", "get", "snapdump"}));
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "Snapdump feature is not enabled");
    EXPECT_TRUE(leftFiles(r).empty());
    // Both dumps the host started with are still there, and no third one was added.
    EXPECT_EQ(snapdumpOf(off)["dumps"].size(), 2u);

    // A full store must be cleared first.
    const std::string full = e2e::builtInHostWith(
        "full_store", [](json& doc) { doc["controllers"][0]["snapdump"]["currentCount"] = 2; },
        {"/c0", "set", "snapdump", "state=on"});
    std::string dir;
    // What makes the store full is the currentCount of 2, not the two dumps in it: the plain form
    // above takes a third dump while two are already stored.
    r = e2e::runOnHost(withJ({"/c0", "get", "snapdump"}), full, json(), &dir);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "Clear snapdump is required before proceeding");
    EXPECT_TRUE(leftFiles(r).empty());

    // Without on-demand support an id or all must be given.
    const std::string noOnDemand = e2e::builtInHostWith(
        "no_on_demand",
        [](json& doc) {
            // Bit 13, mask 0x2000, is the on-demand capability. Snapdumps are still switched on by
            // the first run, so the refusal can't be put down to the feature being disabled.
            withoutCapability(doc["controllers"][0]["capabilities"], "adapterOperations5", 13);
        },
        {"/c0", "set", "snapdump", "state=on"});
    r = e2e::runOnHost(withJ({"/c0", "get", "snapdump", "norttdump"}), noOnDemand);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "On demand snapdump not supported, please provide a valid snapdump Id or All.");
}

TEST(SnapdumpGet, AllFormWritesEachStoredDumpUnderItsOwnName) {
    e2e::SimHost host;
    // Snapdumps are never switched on for this host: a capture would be refused, but the dumps
    // already stored can still be downloaded. The clock is set to September to show that the file
    // names take each dump's own time and not the time of the run.
    const e2e::RunResult r =
        host.run(withJ({"/c0", "get", "snapdump", "id=all", "norttdump"}), "2024-09-01 00:00:00");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "None");
    EXPECT_EQ(e2e::responseDataOf(r)["Snapdump"], json::array({{{"Ctrl", 0},
                                                                {"Status", "Success"},
                                                                {"Ctrl_Prop", "Get Snapdump"},
                                                                {"ErrCd", 0},
                                                                {"ErrMsg", "-"}}}));
    EXPECT_EQ(leftFiles(r), (std::vector<std::string>{"snapdump_c0_id1_2024_03_11_02_14_09.zip",
                                                      "snapdump_c0_id2_2024_03_17_18_40_51.zip"}));
    EXPECT_EQ(r.files.at("snapdump_c0_id2_2024_03_17_18_40_51.zip"), dumpBytes(2, 40960));
    EXPECT_TRUE(host.mailboxes(kSnapdumpOnDemand).empty());
    // 98304 bytes take four chunks, 40960 two; the headers two reads.
    EXPECT_EQ(host.mailboxes(kSnapdumpGet).size(), 2u + 4u + 2u);
}

TEST(SnapdumpGet, TextCapturesAreTxtAndAnEmptyOneIsAnEmptyFile) {
    const std::string scenario = e2e::builtInHostWith(
        "text_dumps",
        [](json& doc) {
            // The first dump is exactly one chunk long, which catches a loop that asks for a
            // further, empty chunk at the boundary. The second names neither format nor trigger
            // and must come out as a .zip that was not taken on demand.
            doc["controllers"][0]["snapdump"]["dumps"] =
                json::array({{{"id", 5},
                              {"time", "2024-01-02 03:04:05"},
                              {"trigger", "unspecified"},
                              {"format", "text"},
                              {"size", 32756}},
                             {{"id", 6}, {"time", "2024-01-02 03:04:06"}, {"size", 0}}});
        },
        {"/c0", "set", "snapdump", "state=on"});
    std::string dir;
    e2e::RunResult r =
        e2e::runOnHost(withJ({"/c0", "get", "snapdump", "id=all"}), scenario, json(), &dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(leftFiles(r), (std::vector<std::string>{"snapdump_c0_id5_2024_01_02_03_04_05.txt",
                                                      "snapdump_c0_id6_2024_01_02_03_04_06.zip"}));
    EXPECT_EQ(r.files.at("snapdump_c0_id5_2024_01_02_03_04_05.txt"), dumpBytes(5, 32756));
    EXPECT_EQ(r.files.at("snapdump_c0_id6_2024_01_02_03_04_06.zip"), "");
    // Two header reads and one full chunk: the empty capture is never read.
    size_t reads = 0;
    // The host was made by runOnHost, so the requests are read from the folder it handed back.
    // Each comparison adds 0 or 1 to the count.
    for (const json& request : e2e::transcript(dir))
        reads += request.value("opcode", "") == kSnapdumpGet;
    EXPECT_EQ(reads, 3u);

    r = e2e::runOnHost(withJ({"/c0", "show", "snapdump"}), scenario);
    const json details = e2e::responseDataOf(r)["SnapDump Details"];
    // The rows are indexed next, and indexing a constant JSON array past its end is undefined, so
    // a short table has to end the test here.
    ASSERT_EQ(details.size(), 2u) << r.out;
    // An "unspecified" trigger leaves the OnDemand field out of the row altogether, while a dump
    // with no trigger given shows "No".
    EXPECT_FALSE(details[0].contains("OnDemand"));
    EXPECT_EQ(details[1]["OnDemand"], "No");
}

TEST(SnapdumpGet, SingleIdGoesToTheNamedFileOnly) {
    e2e::SimHost host;
    const e2e::RunResult r = host.run(withJ({"/c0", "get", "snapdump", "id=2", "file=two.bin"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(leftFiles(r), std::vector<std::string>{"two.bin"});
    EXPECT_EQ(r.files.at("two.bin"), dumpBytes(2, 40960));

    struct Refusal {
        std::vector<std::string> options;
        const char* message;
    };
    // The last message shows that a download is first written to a temporary file in the target's
    // own folder, so a folder that doesn't exist is reported before any content has a place to go.
    for (const Refusal& c : std::vector<Refusal>{
             {{"id=7", "file=x.bin"}, "User given ID is not found in the snapdump database."},
             // 258 names no snapdump; its low byte would name snapdump 2.
             {{"id=258", "file=x.bin"}, "User given ID is not found in the snapdump database."},
             {{"id=2", "file=no/such/dir/x.bin"},
              "cannot create a temporary file in no/such/dir: No such file or directory"}}) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args = {"/c0", "get", "snapdump"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const e2e::RunResult refused = host.run(withJ(args));
        EXPECT_EQ(refused.exitCode, 255) << refused.out;
        EXPECT_EQ(e2e::cmdStatusOf(refused)["Status"], "Failure");
        EXPECT_EQ(e2e::cmdStatusOf(refused)["Detailed Status"][0]["ErrMsg"], c.message);
        // The earlier two.bin doesn't appear here although the host is the same, because r.files
        // holds what this one run left. A refusal must leave neither the named file nor a
        // temporary one.
        EXPECT_TRUE(leftFiles(refused).empty());
    }
}

TEST(SnapdumpGet, NothingStoredIsSuccessWithoutAFile) {
    const std::string scenario = e2e::builtInHostWith(
        "no_dumps", [](json& doc) { doc["controllers"][0]["snapdump"]["dumps"] = json::array(); },
        {"/c0", "show", "snapdump"});
    const e2e::RunResult r = e2e::runOnHost(withJ({"/c0", "get", "snapdump", "id=all"}), scenario);
    // Asking for all dumps of an empty store is a success with nothing to do. Asking for one id in
    // an empty store is a failure with 255, as the delete test below shows.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "No snapdumps present");
    EXPECT_TRUE(leftFiles(r).empty());
}

TEST(SnapdumpGet, FailedChunkLeavesNoFileAndTheOthersComplete) {
    e2e::SimHost host;
    // Read 1 is the header list (one 40-byte read, then the full one); the
    // first dump's second chunk is read 4.
    host.faults(json::array({{{"opcode", kSnapdumpGet}, {"call", 4}, {"status", 149}}}));
    const e2e::RunResult r = host.run(withJ({"/c0", "get", "snapdump", "id=all"}));
    EXPECT_EQ(r.exitCode, 255) << r.out;
    // The controller gets a single row for the whole command, and the firmware's status appears as
    // its ErrCd of 149 while the exit code is the general 255.
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"],
              json::array({{{"Ctrl", 0},
                            {"Status", "Failed"},
                            {"Ctrl_Prop", "Get Snapdump"},
                            {"ErrCd", 149},
                            {"ErrMsg", "There is no valid snap dump available"}}}));
    // The first dump already had one good chunk when its second failed, yet no file of it may
    // remain. The tool has to go on to the second dump after that failure and finish it.
    EXPECT_EQ(leftFiles(r), std::vector<std::string>{"snapdump_c0_id2_2024_03_17_18_40_51.zip"});
    EXPECT_EQ(r.files.at("snapdump_c0_id2_2024_03_17_18_40_51.zip"), dumpBytes(2, 40960));
}

TEST(SnapdumpGet, WriteFailureLeavesNoPartialFileAndTheOldOneStands) {
    // A dump larger than the files this run may write.
    const std::string scenario = e2e::builtInHostWith(
        "large_dump",
        [](json& doc) { doc["controllers"][0]["snapdump"]["dumps"][0]["size"] = 4194304; },
        {"/c0", "show", "snapdump"});
    e2e::SimHost host(scenario);
    // This run starts the folder from the scenario. The limited run below is given only the
    // folder, not the scenario, so without this step it would not meet the large dump.
    ASSERT_EQ(host.run({"/c0", "show", "snapdump"}).exitCode, 0);
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = host.dir();
    options.files["big.bin"] = "earlier download";
    // bash counts ulimit -f in units of 1024 bytes, so 2048 allows files of 2 MiB, half of the
    // 4194304-byte dump. Passing the limit normally kills the process with SIGXFSZ; the empty trap
    // makes it ignored, which survives exec, so the write fails with "File too large" and the tool
    // can handle it. The word "limited" fills $0, which leaves "$@" as exactly the tool's command
    // line.
    options.wrapper = {"bash", "-c", "trap '' XFSZ; ulimit -f 2048; exec \"$@\"", "limited"};
    const e2e::RunResult r =
        e2e::run(withJ({"/c0", "get", "snapdump", "id=1", "file=big.bin"}), options);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Status"], "Failure");
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "File write failed: cannot write big.bin: File too large");
    // One name with its old content means that the temporary file was removed and the target was
    // never opened for writing in place. Writing straight into big.bin would have lost the earlier
    // download.
    EXPECT_EQ(leftFiles(r), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(r.files.at("big.bin"), "earlier download");
}

// ---- Delete ----

TEST(SnapdumpDelete, ForceClearsEveryStoredDump) {
    e2e::SimHost host = snapdumpsOn();
    e2e::RunResult r = host.run(withJ({"/c0", "delete", "snapdump"}));
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"],
              "This command deletes snapdumps on controller, use 'force' option to confirm.");
    // Without force the command must stop before the firmware is asked, so both the transcript and
    // the stored dumps are checked.
    EXPECT_TRUE(host.mailboxes(kSnapdumpClear).empty());
    EXPECT_EQ(snapdumpOf(host)["dumps"].size(), 2u);

    r = host.run({"/c0", "delete", "snapdump", "force"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/delete_force.txt", e2e::hostIndependentPayload(r.out));
    EXPECT_TRUE(snapdumpOf(host)["dumps"].empty());

    // Id 1 was among the host's dumps before the delete, so its refusal now shows that the store
    // is empty for the download as well, and no empty one.bin may be left behind.
    r = host.run(withJ({"/c0", "get", "snapdump", "id=1", "file=one.bin"}));
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(leftFiles(r).empty());
}

TEST(SnapdumpDelete, ControllerThatCannotClearIsAskedNothing) {
    const std::string scenario = e2e::builtInHostWith(
        "no_clear",
        [](json& doc) {
            withoutCapability(doc["controllers"][0]["capabilities"], "adapterOperations5", 14);
        },
        {"/c0", "show", "snapdump"});
    // Both forms must give the same message. Without force this shows that the capability is
    // checked before the confirmation, so the user isn't told to add an option that couldn't help.
    for (const char* extra : {"", "force"}) {
        std::vector<std::string> args = {"/c0", "delete", "snapdump"};
        if (*extra)
            args.push_back(extra);
        std::string dir;
        const e2e::RunResult r = e2e::runOnHost(withJ(args), scenario, json(), &dir);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
                  "Delete Snapdump is not supported.");
        for (const json& request : e2e::transcript(dir))
            EXPECT_NE(request.value("opcode", ""), kSnapdumpClear);
    }
}

TEST(SnapdumpDelete, FailedClearKeepsItsStatus) {
    e2e::SimHost host;
    host.faults(json::array({{{"opcode", kSnapdumpClear}, {"status", 150}}}));
    const e2e::RunResult r = host.run(withJ({"/c0", "delete", "snapdump", "force"}));
    // Here the firmware's status becomes the exit code itself. That differs from the failed
    // download, which ends with 255 whatever the status, and from the refused setting, which ends
    // with 1.
    EXPECT_EQ(r.exitCode, 150) << r.out;
    EXPECT_EQ(e2e::cmdStatusOf(r)["Status"], "Failure");
    EXPECT_EQ(e2e::cmdStatusOf(r)["Detailed Status"][0]["ErrMsg"],
              "Snapdump feature is not enabled");
    EXPECT_EQ(snapdumpOf(host)["dumps"].size(), 2u);
}

// ---- Failed NVMe devices ----

TEST(FailedNvme, TableListsDevicesByEnclosureAndSlot) {
    // Runs the command twice on fresh hosts, as text and with J, and compares the two payloads
    // with the golden files nvme_failed_devices.txt and nvme_failed_devices_J.txt.
    e2e::expectGoldenRuns("snapdump/nvme_failed_devices", {"/c0", "show", "failedNvmeDevices"},
                          fixture("nvme_failed_devices"));
}

TEST(FailedNvme, OemEditionShowsThePortOfEachDevice) {
    // The built-in board carries connector indexes: its device is behind the second connector.
    const std::string withPorts = e2e::builtInHostWith(
        "oem_ports", [](json& doc) { doc["controllers"][0]["oem"] = 3; }, {"/c0", "show"});
    // The changed oem value adds the Port Number column. In the EID:Slt column 65535 stands where
    // an enclosure's number would be, for a device attached directly.
    e2e::RunResult r = e2e::runOnHost(withJ({"/c0", "show", "failedNvmeDevices"}), withPorts);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["Failed NVMe Devices"],
              json::array({{{"EID:Slt", "65535:4"},
                            {"Port Number", "C2 & C3"},
                            {"Correctable", "Yes"},
                            {"RepInProg", "No"},
                            {"Error", "INIT retries exhausted"}}}));

    // Without connector indexes every port is "N/A".
    const std::string noPorts = e2e::scenarioVariant(
        fixture("nvme_failed_devices"), [](json& doc) { doc["controllers"][0]["oem"] = 3; });
    r = e2e::runOnHost(withJ({"/c0", "show", "failedNvmeDevices"}), noPorts);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json rows = e2e::responseDataOf(r)["Failed NVMe Devices"];
    // Without this count the loop would pass on an empty table, having checked no row at all.
    ASSERT_EQ(rows.size(), 4u) << r.out;
    for (const json& row : rows)
        EXPECT_EQ(row["Port Number"], "N/A");
}

TEST(FailedNvme, CountPastTheListIsHeldToTheDevicesItCarries) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/c0", "show", "failedNvmeDevices"},
          std::vector<std::string>{"/c0/eall/sall", "show", "repair"}}) {
        const e2e::RunResult r = e2e::runOnHost(withJ(args), fixture("nvme_count_past_list"));
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json data = e2e::responseDataOf(r);
        // The two commands put their rows under different names. The result is constant, so the
        // name has to be looked up with contains first: indexing it by a missing key is undefined.
        const json rows = data.contains("Failed NVMe Devices")
                              ? data["Failed NVMe Devices"]
                              : data["NVMe Drive Repair Operation Status"];
        EXPECT_EQ(rows.size(), 2u) << r.out;
    }
}

TEST(FailedNvme, EmptyOrUnsupportedList) {
    const std::string single = std::string(TOVRANE_FIXTURES) + "/sim/single_controller.json";
    e2e::RunResult r = e2e::runOnHost(withJ({"/c0", "show", "failedNvmeDevices"}), single);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"],
              "Failed NVMe device handling feature is not supported");

    const std::string empty = e2e::scenarioVariant(fixture("nvme_failed_devices"), [](json& doc) {
        doc["controllers"][0]["nvmeInitErrors"] = json::array();
    });
    // The same empty list is judged by what was asked: the table command succeeds with a note and
    // no response data, while a repair query for a named drive fails with 255 and the same text.
    r = e2e::runOnHost(withJ({"/c0", "show", "failedNvmeDevices"}), empty);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "Failed NVMe device list is empty");
    EXPECT_FALSE(e2e::controllerBlock(r).contains("Response Data"));
    r = e2e::runOnHost(withJ({"/c0/e64/s0", "show", "repair"}), empty);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "Failed NVMe device list is empty");

    // A library failure of the list read is a failure whatever its low byte.
    r = e2e::runOnHost(withJ({"/c0", "show", "failedNvmeDevices"}), fixture("nvme_failed_devices"),
                       json::array({{{"opcode", kNvmeList}, {"status", "0x8100"}}}));
    // The low byte of 0x8100 is 0, so an exit code taken from the status would look like success;
    // 255 is required.
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Status"], "Failure");
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"], "Get Failed NVMe device List Failed");
}

TEST(FailedNvme, RepairRunsWithTheHostClockUntilTheDeviceComesUp) {
    // The repair goes on between runs only through the state in the host's folder and the clock
    // given to each run. It starts at 10:00:00, is still in progress 599 seconds later at
    // 10:09:59, and is over at 600 seconds, so the two queries sit on either side of the end. The
    // clock is stopped during a run, so a slow machine can't push the first query past it.
    e2e::SimHost host(fixture("nvme_failed_devices"));
    e2e::RunResult r = host.run(withJ({"/c0/e252/s3", "start", "repair"}), "2024-05-01 10:00:00");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(e2e::cmdStatusOf(r)["Description"],
              "This is a destructive command and might cause data loss or corruption, Please use "
              "'force' option.");
    // The refusal must come before any request. A repair started here by mistake would also make
    // the forced start below meet one already running.
    EXPECT_TRUE(host.mailboxes(kNvmeRepair).empty());

    r = host.run({"/c0/e252/s3", "start", "repair", "force"}, "2024-05-01 10:00:00");
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GOLDEN("snapdump/nvme_repair_start.txt", e2e::hostIndependentPayload(r.out));

    r = host.run(withJ({"/c0/e252/s3", "show", "repair"}), "2024-05-01 10:09:59");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"],
              json::array({{{"Drive", "/c0/e252/s3"},
                            {"Status", "Success"},
                            {"Description", "NVMe repair is in progress"}}}));

    // Ten minutes on, the repaired device has left the list.
    r = host.run(withJ({"/c0/e252/s3", "show", "repair"}), "2024-05-01 10:10:00");
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"][0]["Description"],
              "Drive not found");
    r = host.run(withJ({"/c0", "show", "failedNvmeDevices"}), "2024-05-01 10:10:00");
    std::vector<std::string> listed;
    // The table is copied into a named value because responseDataOf returns a temporary. Looping
    // over an element of it directly would, before C++23, leave the loop reading an object that is
    // already destroyed.
    const json table = e2e::responseDataOf(r)["Failed NVMe Devices"];
    for (const json& row : table)
        listed.push_back(row["EID:Slt"]);
    EXPECT_EQ(listed, (std::vector<std::string>{"64:0", "64:1", "65535:4"}));
}

TEST(FailedNvme, StopEndsARunningRepair) {
    e2e::SimHost host(fixture("nvme_failed_devices"));
    // In this scenario the device in slot 0 of enclosure 64 is under repair from the start, so
    // there is a repair to stop without starting one first.
    e2e::RunResult r = host.run(withJ({"/c0/e64/s0", "stop", "repair"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"][0]["Description"],
              "Status ok");
    r = host.run(withJ({"/c0/e64/s0", "show", "repair"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"][0],
              json({{"Drive", "/c0/e64/s0"},
                    {"Status", "Success"},
                    {"Description", "NVMe repair is not in progress"}}));
    // Stopping again is the firmware's refusal.
    r = host.run(withJ({"/c0/e64/s0", "stop", "repair"}));
    // The description is the same as in the query before it, but there it answers the question and
    // counts as success, while here it is the reason the stop failed. Only the status and the exit
    // code tell the two apart.
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"][0],
              json({{"Drive", "/c0/e64/s0"},
                    {"Status", "Failed"},
                    {"Description", "NVMe repair is not in progress"}}));
}

TEST(FailedNvme, RefusedRepairsSendNothingAndChangeNothing) {
    // A null rows means that the response must hold no repair table at all, not an empty one.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        json rows;
    };
    const std::vector<Case> cases = {
        {{"/c0/e64/s1", "start", "repair", "force"},
         255,
         json::array(
             {{{"Drive", "/c0/e64/s1"}, {"Status", "Failed"}, {"Description", "Not repairable"}}})},
        {{"/c0/e64/s0", "start", "repair", "force"},
         255,
         json::array({{{"Drive", "/c0/e64/s0"},
                       {"Status", "Failed"},
                       {"Description", "Repair in progress"}}})},
        {{"/c0/e64/s5", "stop", "repair"},
         255,
         json::array({{{"Drive", "/c0/e64/s5"},
                       {"Status", "Failed"},
                       {"Description", "Drive not found"}}})},
        // An enclosure with no failed device adds no row.
        {{"/c0/e99/sall", "stop", "repair"}, 0, nullptr},
        // A path without an enclosure names the devices attached directly.
        {{"/c0/s9", "show", "repair"},
         255,
         json::array({{{"Drive", "/c0/e65535/s9"},
                       {"Status", "Failed"},
                       {"Description", "Drive not found"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        e2e::SimHost host(fixture("nvme_failed_devices"));
        // state.json exists only after a first run. Without this read-only command the text before
        // would be empty and the comparison at the end would fail for every case.
        ASSERT_EQ(host.run({"/c0", "show", "failedNvmeDevices"}).exitCode, 0);
        const std::string before = host.stateText();
        const e2e::RunResult r = host.run(withJ(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        // A missing table is read as null, which equals the null rows of the case with no matching
        // device.
        EXPECT_EQ(e2e::responseDataOf(r).value("NVMe Drive Repair Operation Status", json()),
                  c.rows);
        EXPECT_TRUE(host.mailboxes(kNvmeRepair).empty());
        // The whole state is compared as text, so a refused command may not alter any field of it,
        // not only those of the device it named.
        EXPECT_EQ(host.stateText(), before);
    }
}

TEST(FailedNvme, EveryDeviceOfAnAllPathHasItsRowInListOrder) {
    const e2e::RunResult r =
        e2e::runOnHost(withJ({"/c0/eall/sall", "show", "repair"}), fixture("nvme_failed_devices"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> rows;
    const json table = e2e::responseDataOf(r)["NVMe Drive Repair Operation Status"];
    for (const json& row : table)
        rows.push_back(row["Drive"].get<std::string>() + " " +
                       row["Description"].get<std::string>());
    // Each row joins the drive and its description in one string, so the comparison covers the
    // order, the number of rows and the state of each device at once. The path says eall, yet the
    // directly attached device under e65535 has to be included.
    EXPECT_EQ(rows, (std::vector<std::string>{"/c0/e64/s0 NVMe repair is in progress",
                                              "/c0/e64/s1 NVMe repair is not in progress",
                                              "/c0/e252/s3 NVMe repair is not in progress",
                                              "/c0/e65535/s4 NVMe repair is not in progress"}));
}
