// /cx set linkconfig, gf, autoconfig, autopdcache and jbodhostledmgmt, /cx
// set personality behavior, /cx show|set profile against the simulated host:
// each setting shown, set and shown again; every refusal leaves the host as
// it was and ends with a status that is not 0.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Every variant of the built-in host made in this file goes through here, so all of them are built
// with the same command, `/c0 show`. A variant supplies just its name and the edit to the host
// document; the names used below all differ.
std::string builtInHostWith(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(name, change, {"/c0", "show"});
}

// Gives the same text form as the hex words in the host documents: 0x100 becomes "0x00000100". The
// padding is a minimum, not a limit, so a 64-bit unsigned long may print 16 digits; with the
// prefix and the terminator that is 19 characters, which the 24-byte buffer holds.
std::string hexWord(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

// Lane groups configured one by one, behind connectors a user can name.
const std::string& heterogeneousHost() {
    // The static local makes the host on the first call and keeps its path for the rest of the
    // process. Later callers get the same string, and the returned reference stays valid. The
    // other host functions below work the same way.
    static const std::string path = builtInHostWith("hetero", [](json& doc) {
        json& c = doc["controllers"][0];
        c["pcieLinkConfig"]["support"] = 2;
        // This is what makes configuration 3 unusable on lane group 0. The refusal cases that send
        // conname=C0 with configid=3 depend on it; configuration 2 is left alone so that the C1
        // cases can succeed.
        c["pcieLinkConfig"]["configs"][3]["disabledOnCsw"] = 1;
        c["connectors"][0]["name"] = "C0";
        c["connectors"][1]["name"] = "C1";
    });
    return path;
}

// Both lane groups already run configuration 1, nothing pending.
const std::string& settledLinksHost() {
    static const std::string path = builtInHostWith("settled", [](json& doc) {
        json& lc = doc["controllers"][0]["pcieLinkConfig"];
        lc["current"] = json::array({1, 1});
        // The built-in host starts with a configuration waiting for a restart. Left in place, it
        // would make configid=1 a real change, and the case that expects nothing to change would
        // no longer test that.
        lc.erase("pending");
    });
    return path;
}

// With support at 0 even a valid configid must be refused, which separates this refusal from the
// one for an unknown configuration number.
const std::string& fixedLinksHost() {
    static const std::string path = builtInHostWith(
        "fixedlinks", [](json& doc) { doc["controllers"][0]["pcieLinkConfig"]["support"] = 0; });
    return path;
}

// Drive power states cannot be managed (pdOperations bit 8 clear).
const std::string& noPowerStateHost() {
    static const std::string path = builtInHostWith("nopowerstate", [](json& doc) {
        json& caps = doc["controllers"][0]["capabilities"];
        // Base 0 lets std::stoul take the base from the prefix, so the 0x text is read as
        // hexadecimal. A fixed base 10 would stop at the x and return 0, wiping every other
        // capability bit.
        const unsigned long word = std::stoul(caps["pdOperations"].get<std::string>(), nullptr, 0);
        // Bit 8 alone is cleared and the rest are written back as they were, so 0x00000300 would
        // become 0x00000200. A refusal on this host can then be put down to that one bit.
        caps["pdOperations"] = hexWord(word & ~0x100ul);
    });
    return path;
}

// Several behaviour modes (none, R0, EPD, JBOD) with the parameters each
// supports and starts from; the controller runs JBOD with multipath on.
json autoConfigModes(const std::string& flags) {
    // The mode numbers are bit positions in allowedOptions: 0x0065 has bits 0, 2, 5 and 6 set,
    // matching the four keys under modes. Keep the two in step when adding a mode. The tests also
    // count on mode 0 listing no epdParams, which is why parameters vanish on entering it, and on
    // mode 6 starting from 0x00000400 without the 0x00000100 the controller currently runs with.
    return {{"option", 6},
            {"allowedOptions", "0x0065"},
            {"seqNum", 7},
            {"flags", flags},
            {"epdParams", "0x00000100"},
            {"modes",
             {{"0", {{"supported", {{"flags", "0x0004"}}}}},
              {"2",
               {{"supported", {{"flags", "0x0006"}, {"epdParams", "0x00000003"}}},
                {"defaults", {{"flags", "0x0004"}}}}},
              {"5", {{"supported", {{"flags", "0x0006"}, {"epdParams", "0x00003D03"}}}}},
              {"6",
               {{"supported", {{"flags", "0x0006"}, {"epdParams", "0x00003D03"}}},
                {"defaults", {{"epdParams", "0x00000400"}}}}}}}};
}

const std::string& autoConfigHost() {
    static const std::string path = builtInHostWith("autocfg", [](json& doc) {
        // Replaces the whole autoConfig object, so nothing of the built-in host's automatic
        // configuration, such as its narrower set of allowed modes, carries over.
        doc["controllers"][0]["autoConfig"] = autoConfigModes("0x0008");
    });
    return path;
}

// The same controller, whose mode cannot run once (cannotExecuteOnce).
const std::string& noImmediateHost() {
    static const std::string path = builtInHostWith("noimmediate", [](json& doc) {
        // The flags differ from those of autoConfigHost in bit 0 alone, 0x0009 against 0x0008, so
        // a different answer to an immediate request comes from that bit.
        doc["controllers"][0]["autoConfig"] = autoConfigModes("0x0009");
    });
    return path;
}

// Automatic configuration may only be off or EPD here.
const std::string& noJbodModeHost() {
    static const std::string path = builtInHostWith("nojbodmode", [](json& doc) {
        // 0x0021 sets bits 0 and 5, the numbers of none and EPD. Bit 6 is clear, so a request for
        // JBOD reaches the controller and is refused there with status 3.
        doc["controllers"][0]["autoConfig"]["allowedOptions"] = "0x0021";
    });
    return path;
}

const std::string& oemCode2Host() {
    static const std::string path =
        builtInHostWith("oem2", [](json& doc) { doc["controllers"][0]["oem"] = 2; });
    return path;
}

// TOVRANE_FIXTURES has to be a string literal supplied by the build. It is wrapped in std::string
// first because two character pointers cannot be added.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/ctrlpower/" + name;
}

// A controller claiming far more profiles than one list read can carry.
const std::string& oversizedCountHost() {
    static const std::string path = fixture("profile_count_oversized.json");
    return path;
}

// Its list laid out with 128 bytes per entry: only the entries that fit the
// list read are shown.
const std::string& wideEntriesHost() {
    static const std::string path =
        e2e::scenarioVariant(fixture("profile_count_oversized.json"), [](json& doc) {
            json& p = doc["controllers"][0]["profiles"];
            // The inflated count has to go, or the variant would be refused like the file it comes
            // from. What remains under test is the entry size alone, and the command is expected
            // to succeed.
            p.erase("reportedCount");
            p["entrySize"] = 128;
        });
    return path;
}

// One command and the answer expected from it. A nullptr in the table gives an empty
// std::function, which tests false, and expectGoldens then falls back to builtIn().
struct GoldenCase {
    const char* golden;
    std::vector<std::string> args;
    std::function<const std::string&()> host;  // null: the built-in host
    int exitCode;
};

// Has the same signature as the other host functions, so either branch of the conditional in
// expectGoldens yields the same type. The string is static because a reference to a plain local
// would dangle.
const std::string& builtIn() {
    static const std::string none;
    return none;
}

// Each case gets a FreshHost of its own, so the order of the table does not matter and no case
// sees what another one set. The trace puts the golden name into any failure, since all cases
// report from the same source line.
void expectGoldens(const std::vector<GoldenCase>& cases) {
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string host = c.host ? c.host() : builtIn();
        e2e::expectGoldenPair(std::string("ctrlpower/") + c.golden + ".txt", c.args,
                              e2e::FreshHost{host, json(), "", {}}, c.exitCode);
    }
}

// Where the answer has no Response Data the result is an empty object, so contains() can be asked
// of a failed command. The controller block itself must be an object: value() throws on any other
// kind of json.
json responseOf(const e2e::RunResult& r) {
    const json block = e2e::controllerBlock(r);
    return block.value("Response Data", json::object());
}

// Returns a copy of the controller's part of the state at the time of the call. A value taken
// before a command can therefore be compared with a second call after it; it does not follow later
// changes.
json controllerState(const e2e::SimHost& h, int n = 0) {
    return h.state()["controllers"][n];
}

// ---- PCIe link configuration ----

TEST(CtrlSetPower, LinkConfigAnswersAsItsGoldenFiles) {
    // Exit status 3 marks the refusal that comes from the firmware; the other refusals in this
    // table end with 255. Cases that name a connector need heterogeneousHost, because that is
    // where C0 and C1 get their names.
    expectGoldens({
        // Homogeneous groups: one request for every group; pending until restart.
        {"link_set_pending", {"/c0", "set", "linkconfig", "configid=3"}, nullptr, 0},
        // The firmware has nothing to change: no row.
        {"link_set_unchanged", {"/c0", "set", "linkconfig", "configid=1"}, settledLinksHost, 0},
        {"link_conname",
         {"/c0", "set", "linkconfig", "conname=C1", "configid=2"},
         heterogeneousHost,
         0},
        {"link_conname_two_groups",
         {"/c0", "set", "linkconfig", "conname=C0,C1", "configid=2"},
         heterogeneousHost,
         255},
        {"link_unknown_connector",
         {"/c0", "set", "linkconfig", "conname=C9", "configid=2"},
         heterogeneousHost,
         255},
        {"link_invalid_id", {"/c0", "set", "linkconfig", "configid=7"}, nullptr, 255},
        // Configuration 3 may not run on lane group 0: the firmware refuses.
        {"link_refused_on_group",
         {"/c0", "set", "linkconfig", "conname=C0", "configid=3"},
         heterogeneousHost,
         3},
        {"link_no_pcie", {"/c1", "set", "linkconfig", "configid=0"}, nullptr, 255},
        {"link_changes_not_supported",
         {"/c0", "set", "linkconfig", "configid=0"},
         fixedLinksHost,
         255},
    });
}

TEST(CtrlSetPower, LinkConfigIsShownPendingAndRunsAfterARestart) {
    // One host serves the whole test, so each command sees what the earlier ones left. The
    // sequence is the point: set, show as pending, restart, show as current.
    e2e::SimHost h;
    json before = responseOf(h.run({"/c0", "show", "linkconfig", "J"}));
    ASSERT_EQ(before["Pending Config"].size(), 1u);
    EXPECT_EQ(before["Pending Config"][0]["ConfigID"], 2);

    const auto set = h.run({"/c0", "set", "linkconfig", "configid=3", "J"});
    EXPECT_XML_OK(set);
    EXPECT_EQ(set.exitCode, 0);
    // Every lane group at once (255), configuration 3.
    EXPECT_EQ(h.mailboxes("0x0C030000"), std::vector<std::string>{"ff0300000000000000000000"});

    json pending = responseOf(h.run({"/c0", "show", "linkconfig", "J"}))["Pending Config"];
    // Before the set one lane group had a pending row, now both have. That is the visible effect
    // of addressing all groups in a single request.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["ConfigID"], 3);
    EXPECT_EQ(pending[1]["ConfigID"], 3);

    EXPECT_EQ(h.run({"/c0", "restart"}).exitCode, 0);
    const json after = responseOf(h.run({"/c0", "show", "linkconfig", "J"}));
    // The whole table must be gone, not merely empty, once nothing waits for a restart.
    EXPECT_FALSE(after.contains("Pending Config"));
    // Must be an ASSERT: indexing a const json array past its end is undefined behaviour, so the
    // test has to stop here if the rows are missing.
    ASSERT_EQ(after["Current Config"].size(), 2u);
    EXPECT_EQ(after["Current Config"][0]["ConfigID"], 3);
}

TEST(CtrlSetPower, ANamedConnectorChoosesItsLaneGroup) {
    e2e::SimHost h(heterogeneousHost());
    EXPECT_EQ(h.run({"/c0", "set", "linkconfig", "conname=C1", "configid=2"}).exitCode, 0);
    // Byte 0 is the lane group and byte 1 the configuration: 01 02 here, against ff 03 when no
    // connector is named. The name C1 was turned into group 1.
    EXPECT_EQ(h.mailboxes("0x0C030000"), std::vector<std::string>{"010200000000000000000000"});
    EXPECT_EQ(controllerState(h)["pcieLinkConfig"]["pending"], json::array({nullptr, 2}));
}

// ---- Glowfade power saving ----

TEST(CtrlSetPower, PowerSavingAnswersAsItsGoldenFiles) {
    // The accepted and refused values mark the limits: 255 passes for both the drive count and the
    // delay while 256 is refused for the count, and a spin-down time of 1440 passes while 20 is
    // refused.
    expectGoldens({
        {"gf_on_all", {"/c0", "set", "gf=on", "type=4"}, nullptr, 0},
        // No power savings for virtual drives here: the refusal leaves the
        // other two changes unmade, and no success row claims them.
        {"gf_off_all_c1", {"/c1", "set", "gf=off", "type=4"}, nullptr, 255},
        {"gf_properties",
         {"/c0", "set", "gf", "spindowntime=1440", "spinupencdrvcnt=255", "spinupencdelay=255"},
         nullptr,
         0},
        {"gf_bad_type", {"/c0", "set", "gf=on", "type=5"}, nullptr, 255},
        {"gf_ranges", {"/c0", "set", "gf", "spindowntime=20", "spinupencdrvcnt=256"}, nullptr, 255},
        {"gf_no_power_state", {"/c0", "set", "gf=on", "type=1"}, noPowerStateHost, 255},
    });
}

TEST(CtrlSetPower, PowerSavingChangesAreShownByTheGfReport) {
    e2e::SimHost h;
    // Each call runs the show command afresh and turns its rows into a map from property name to
    // value, so the checks do not depend on row order.
    const auto rows = [&]() {
        json out = json::object();
        // The rows are copied into a named value before the loop. Ranging directly over an element
        // of the temporary that responseOf returns would, before C++23, leave the loop reading
        // destroyed data.
        const json shownRows =
            responseOf(h.run({"/c0", "show", "gf", "J"}))["Controller Properties"];
        for (const json& row : shownRows)
            out[row["Ctrl_Prop"].get<std::string>()] = row["Value"];
        return out;
    };
    const json before = rows();
    EXPECT_EQ(before["SpnDwnUncDrv"], "Enabled");
    EXPECT_EQ(before["SpnDwnTm"], "30 minute(s)");

    auto set = h.run({"/c0", "set", "gf=off", "type=2", "J"});
    EXPECT_XML_OK(set);
    EXPECT_EQ(set.exitCode, 0);
    set = h.run({"/c0", "set", "gf", "spindowntime=90", "J"});
    EXPECT_XML_OK(set);
    EXPECT_EQ(set.exitCode, 0);
    const json after = rows();
    EXPECT_EQ(after["SpnDwnHS"], "Disabled");
    // Type 2 must touch hot spares alone. Unconfigured drives were enabled at the start and have
    // to stay so, which would fail if the command switched off more than it was asked to.
    EXPECT_EQ(after["SpnDwnUncDrv"], "Enabled");
    EXPECT_EQ(after["SpnDwnTm"], "90 minute(s)");

    // 300 does not fit the byte: refused whole, the controller keeps what
    // it had, never the low eight bits.
    const json kept = controllerState(h)["properties"]["spinupEnclDelay"];
    EXPECT_EQ(h.run({"/c0", "set", "gf", "spinupencdelay=300"}).exitCode, 255);
    EXPECT_EQ(controllerState(h)["properties"]["spinupEnclDelay"], kept);
    // The largest value a byte can hold is accepted, so the refusal of 300 is about range and not
    // about the option.
    EXPECT_EQ(h.run({"/c0", "set", "gf", "spinupencdelay=255"}).exitCode, 0);
    EXPECT_EQ(controllerState(h)["properties"]["spinupEnclDelay"], 255);
}

// ---- Auto-configuration ----

TEST(CtrlSetPower, AutoConfigurationAnswersAsItsGoldenFiles) {
    // The two host LED cases send the same command to different hosts: the built-in one refuses it
    // with 255, while autoConfigHost accepts it. R0 likewise succeeds or is refused with 3
    // depending on the modes the host allows.
    expectGoldens({
        // The mode in force: no parameter reads beyond the first.
        {"auto_jbod_current", {"/c0", "set", "autoconfig=jbod"}, autoConfigHost, 0},
        {"auto_r0_immediate", {"/c0", "set", "autoconfig=R0", "immediate"}, autoConfigHost, 0},
        {"auto_none_usecurrent",
         {"/c0", "set", "autoconfig=none", "usecurrent"},
         autoConfigHost,
         1},
        {"auto_sub_options",
         {"/c0", "set", "autoconfig", "sesmgmt=off", "multipath=on", "lowlatency=low",
          "discardpinnedcache=3"},
         autoConfigHost,
         0},
        // R0 is no mode this controller allows.
        {"auto_r0_refused", {"/c0", "set", "autoconfig=R0"}, nullptr, 3},
        {"autopdcache_jbod", {"/c0", "set", "autopdcache=jbod"}, nullptr, 0},
        {"jbodled_unsupported", {"/c0", "set", "jbodhostledmgmt=on"}, nullptr, 255},
        {"jbodled_on", {"/c0", "set", "jbodhostledmgmt=on"}, autoConfigHost, 0},
    });
}

TEST(CtrlSetPower, AnAutomaticConfigurationReadThatFailsWritesNothing) {
    // A setting is written back in the record the controller answered: the
    // host LED setting had written back the parameters of a read that was
    // refused or came back cut, and a change of mode the target mode's.
    const char* const kAutoConfig = "0x04070100";
    const std::string currentRead = "000000000000000000000000";
    // Byte 4 holds 02, the number of mode R0. That singles out the read of the target mode's
    // parameters, so the fault does not hit the read of the current ones, whose mailbox is all
    // zeros.
    const std::string r0Read = "000000000200000000000000";
    // The mailbox selects which of the reads goes wrong and the effect says how: shortData cuts
    // the answer, status refuses it.
    struct Case {
        const char* what;
        std::vector<std::string> command;
        std::string mbox;
        json effect;
    };
    const Case cases[] = {
        {"host LED, the parameters cut", {"/c0", "set", "jbodhostledmgmt=on"}, currentRead, {{"shortData", 8}}},
        {"host LED, the parameters refused", {"/c0", "set", "jbodhostledmgmt=on"}, currentRead, {{"status", 3}}},
        {"mode, the target mode's parameters cut", {"/c0", "set", "autoconfig=R0"}, r0Read, {{"shortData", 8}}},
        {"mode, the target mode's parameters refused", {"/c0", "set", "autoconfig=R0"}, r0Read, {{"status", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::SimHost h(autoConfigHost());
        // A first command runs before the snapshot, so anything it leaves in the state is already
        // included and cannot be mistaken for a change made by the command under test.
        ASSERT_EQ(h.run({"/c0", "show"}).exitCode, 0);
        const std::string before = h.stateText();
        json rule = {{"opcode", kAutoConfig}, {"ctrlId", 0}, {"mbox", c.mbox}};
        // Merges the effect into the matching rule. For the first case the result holds opcode,
        // ctrlId, mbox and shortData 8.
        rule.update(c.effect);
        // Installed after the snapshot, so the opening show command runs without the fault and its
        // exit status can be required to be 0.
        h.faults(json::array({rule}));
        // Opening with trunc and dropping the stream at once empties the transcript. What is
        // recorded from here on belongs to the command under test, not to the show command before
        // it.
        std::ofstream(h.dir() + "/transcript.jsonl", std::ios::trunc);
        std::vector<std::string> args = c.command;
        args.push_back("J");
        const e2e::RunResult r = h.run(args);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::controllerBlock(r)["Command Status"].value("Status", ""), "Failure") << r.out;
        // A mailbox that starts with 00 or 03 counts as a read. Writes start with 01, or with 02
        // for one-time execution, so a single one of those fails the test even if the host state
        // came out unchanged.
        for (const std::string& mbox : h.mailboxes(kAutoConfig))
            EXPECT_TRUE(mbox.rfind("00", 0) == 0 || mbox.rfind("03", 0) == 0) << "written: " << mbox;
        // Compared inside EXPECT_TRUE, so a failure prints the short message instead of two
        // complete host states.
        EXPECT_TRUE(h.stateText() == before) << "the controller changed";
    }
}

TEST(CtrlSetPower, AutoConfigurationModesAreShownAfterTheyAreSet) {
    e2e::SimHost h(autoConfigHost());
    const auto shown = [&]() {
        json out = json::object();
        const json shownRows =
            responseOf(h.run({"/c0", "show", "autoconfig", "J"}))["Controller Properties"];
        for (const json& row : shownRows)
            out[row["Ctrl_Prop"].get<std::string>()] = row["Value"];
        return out;
    };
    json s = shown();
    EXPECT_EQ(s["AutoConfig"], "JBOD");
    EXPECT_EQ(s["Multipath"], "ON");

    // None keeps no parameters on this controller.
    EXPECT_EQ(h.run({"/c0", "set", "autoconfig=none"}).exitCode, 0);
    s = shown();
    EXPECT_EQ(s["AutoConfig"], "NONE");
    // The report shows the mode, but the record itself has to be read to see that the old
    // 0x00000100 was dropped: mode 0 lists no supported epdParams.
    json a = controllerState(h)["autoConfig"];
    EXPECT_EQ(a["option"], 0);
    EXPECT_EQ(a["epdParams"], "0x00000000");

    // Into JBOD from its defaults (multi-initiator on), with multipath on.
    EXPECT_EQ(h.run({"/c0", "set", "autoconfig=jbod", "multipath=on"}).exitCode, 0);
    s = shown();
    EXPECT_EQ(s["AutoConfig"], "JBOD");
    EXPECT_EQ(s["Multipath"], "ON");
    // The command did not name multi-initiator, and mode none had left the parameters at zero, so
    // ON can only have come from JBOD's defaults. Multipath is the reverse: it is missing from
    // those defaults and comes from the command.
    EXPECT_EQ(s["Multi Init"], "ON");

    // Immediate: the write for one-time execution, from R0's defaults.
    EXPECT_EQ(h.run({"/c0", "set", "autoconfig=R0", "immediate"}).exitCode, 0);
    a = controllerState(h)["autoConfig"];
    EXPECT_EQ(a["option"], 2);
    // 0x000C is the 0x0008 the host started with together with the 0x0004 from R0's defaults.
    EXPECT_EQ(a["flags"], 0x000C);
    // The last request on this opcode must be the write. Its first four bytes are compared, and
    // the leading 02 is what tells one-time execution from an ordinary write, which starts with
    // 01.
    EXPECT_EQ(h.mailboxes("0x04070100").back().substr(0, 8), "02000000");
}

TEST(CtrlSetPower, HostLedManagementHandsSesToTheHost) {
    e2e::SimHost h(autoConfigHost());
    EXPECT_EQ(h.run({"/c0", "set", "jbodhostledmgmt=on"}).exitCode, 0);
    const json rows = responseOf(h.run({"/c0", "show", "jbodhostledmgmt", "J"}));
    EXPECT_EQ(rows["Controller Properties"][0]["Value"], "ON");
    // The command makes two changes: the flag in the automatic-configuration record, which the
    // report shows, and this controller property, which is read from the host state.
    EXPECT_EQ(controllerState(h)["properties"]["exposeEnclosureDevices"], 1);
}

TEST(CtrlSetPower, HostLedManagementRefusedHalfWayNamesWhatWasSet) {
    // The automatic-configuration record is written before the controller
    // properties: a refusal of the second leaves the first made, and the
    // failure says so; a refusal of anything before it changes nothing.
    struct Case {
        const char* what;
        json fault;
        bool flagSet;        // the automatic-configuration record changed
        const char* errMsg;  // of the option's row; nullptr: no such row
    };
    // The second case guards against a shortened status: cut to eight bits, 0x8017 would be
    // reported as 0x17. The last two cases fail before anything is written, so they expect no
    // changed flag and no message about a partial change.
    const Case cases[] = {
        {"properties write refused",
         {{"opcode", "0x01020200"}, {"status", 1}},
         true,
         "Automatic-configuration SES management flag set; the controller properties write "
         "failed (status 0x1)"},
        {"properties write refused, a status past eight bits",
         {{"opcode", "0x01020200"}, {"status", 0x8017}},
         true,
         "Automatic-configuration SES management flag set; the controller properties write "
         "failed (status 0x8017)"},
        {"automatic-configuration write refused",
         {{"opcode", "0x04070100"}, {"mbox", "010000000000000000000000"}, {"status", 3}},
         false,
         nullptr},
        {"properties read refused", {{"opcode", "0x01020100"}, {"status", 3}}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::SimHost h(autoConfigHost());
        ASSERT_EQ(h.run({"/c0", "show"}).exitCode, 0);
        const json before = controllerState(h);
        h.faults(json::array({c.fault}));
        const e2e::RunResult r = h.run({"/c0", "set", "jbodhostledmgmt=on", "J"});
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = e2e::controllerBlock(r)["Command Status"];
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        // No success row may appear, not even where the first of the two writes went through. That
        // part is reported in the failure's own row instead.
        EXPECT_FALSE(responseOf(r).contains("Controller Properties")) << r.out;
        const json after = controllerState(h);
        // Holds for all four cases: the properties write is either refused or not reached, so the
        // property cannot have changed.
        EXPECT_EQ(after["properties"]["exposeEnclosureDevices"],
                  before["properties"]["exposeEnclosureDevices"]);
        if (c.flagSet)
            EXPECT_NE(after["autoConfig"], before["autoConfig"]);
        else
            EXPECT_EQ(after["autoConfig"], before["autoConfig"]);
        if (c.errMsg) {
            bool named = false;
            // The row may stand anywhere in the detailed status, so one match is enough. value()
            // with a default keeps rows that lack either key from raising an error.
            for (const json& row : status["Detailed Status"])
                named = named || (row.value("Ctrl_Prop", "") == "Host LED Management for JBOD" &&
                                  row.value("ErrMsg", "") == c.errMsg);
            EXPECT_TRUE(named) << r.out;
        }
    }
}

// ---- Auto-configuration behaviour ----

TEST(CtrlSetPower, BehaviourSettingsAnswerAsTheirGoldenFiles) {
    // A behavior without a value changes options and keeps the mode in force. An immediate request
    // on a mode that cannot run once ends with 255, while a mode that is not allowed ends with 3,
    // the status of the refused write.
    expectGoldens({
        {"behavior_jbod",
         {"/c0", "set", "personality", "behavior=jbod", "multipath=on", "securesed=on",
          "discardpinnedcache=3"},
         nullptr,
         0},
        {"behavior_options_only",
         {"/c0", "set", "personality", "behavior", "sesmgmt=on"},
         autoConfigHost,
         0},
        {"behavior_immediate_refused",
         {"/c0", "set", "personality", "behavior=none", "multipath=off", "immediate"},
         noImmediateHost,
         255},
        // JBOD is no mode this controller allows: the write is refused.
        {"behavior_mode_refused",
         {"/c0", "set", "personality", "behavior=jbod"},
         noJbodModeHost,
         3},
    });
}

TEST(CtrlSetPower, BehaviourIsShownWithThePersonality) {
    e2e::SimHost h(autoConfigHost());
    EXPECT_EQ(h.run({"/c0", "set", "personality", "behavior=none", "sesmgmt=off"}).exitCode, 0);
    const json a = controllerState(h)["autoConfig"];
    EXPECT_EQ(a["option"], 0);
    // Mode none supports SES management only: multipath is not kept.
    EXPECT_EQ(a["flags"], 0x000C);
    // The host started with 0x00000100 here. Entering mode none clears it although the command did
    // not mention multipath.
    EXPECT_EQ(a["epdParams"], "0x00000000");
}

// ---- Profiles ----

TEST(CtrlSetPower, ProfilesAnswerAsTheirGoldenFiles) {
    // 256 and 9 fail in different places: 256 does not fit a byte and ends with 255, while 9 does
    // fit but names no profile, so the answer is the controller's status 3. Asking for profile 1,
    // already current, succeeds.
    expectGoldens({
        {"profile_show", {"/c0", "show", "profile"}, nullptr, 0},
        {"profile_set", {"/c0", "set", "profile", "profileid=2"}, nullptr, 0},
        {"profile_no_change", {"/c0", "set", "profile", "profileid=1"}, nullptr, 0},
        {"profile_invalid_id", {"/c0", "set", "profile", "profileid=256"}, nullptr, 255},
        {"profile_unknown_id", {"/c0", "set", "profile", "profileid=9"}, nullptr, 3},
        {"profile_unsupported", {"/c1", "show", "profile"}, nullptr, 255},
        {"profile_oversized_count", {"/c0", "show", "profile"}, oversizedCountHost, 255},
        {"profile_wide_entries", {"/c0", "show", "profile"}, wideEntriesHost, 0},
    });
}

TEST(CtrlSetPower, AProfileIsPendingUntilTheRestart) {
    e2e::SimHost h;
    // Joins the IDs of the rows that say Yes in the given column. An empty string means no row
    // does, and two marked rows would give something like "13", so comparing with a single ID also
    // proves that it is the only one.
    const auto flags = [&](const char* key) {
        std::string out;
        const json shownRows =
            responseOf(h.run({"/c0", "show", "profile", "J"}))["Controller Properties"];
        for (const json& row : shownRows)
            out += row[key].get<std::string>() == "Yes" ? row["ProfID"].get<std::string>() : "";
        return out;
    };
    EXPECT_EQ(flags("Curr"), "1");
    EXPECT_EQ(flags("Pend"), "");

    EXPECT_EQ(h.run({"/c0", "set", "profile", "profileid=3"}).exitCode, 0);
    EXPECT_EQ(flags("Curr"), "1");
    EXPECT_EQ(flags("Pend"), "3");
    // The current profile while another waits is sent, and takes the wait back.
    EXPECT_EQ(h.run({"/c0", "set", "profile", "profileid=1"}).exitCode, 0);
    EXPECT_EQ(flags("Pend"), "");
    // The third byte is the profile ID: 03 first, then 01. The second request shows that asking
    // for the current profile is not skipped while another one waits. The outer parentheses keep
    // the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(h.mailboxes("0x011C0200"),
              (std::vector<std::string>{"010003000000000000000000", "010001000000000000000000"}));

    EXPECT_EQ(h.run({"/c0", "set", "profile", "profileid=2"}).exitCode, 0);
    EXPECT_EQ(h.run({"/c0", "restart"}).exitCode, 0);
    // The restart moves the waiting profile into place and empties the Pend column; both halves
    // are checked because either could fail alone.
    EXPECT_EQ(flags("Curr"), "2");
    EXPECT_EQ(flags("Pend"), "");
}

TEST(CtrlSetPower, AJbodProfileReadsEhbaOnTheOemCode2Variant) {
    const json rows = responseOf(
        e2e::runOnHost({"/c0", "show", "profile", "J"}, oemCode2Host()))["Controller Properties"];
    // Stops the test if the list is shorter than expected, since rows is const and reading index 2
    // beyond its end would be undefined.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2]["Mode"], "eHBA");
}

// ---- Refusals change nothing ----

TEST(CtrlSetPower, EveryRefusalLeavesTheHostAsItWas) {
    struct Case {
        std::vector<std::string> args;
        std::function<const std::string&()> host;
    };
    // The spin-down time and the drive count are sent separately here, where the golden case sends
    // both in one command. Each bad value must therefore be refused by itself.
    const std::vector<Case> cases = {
        {{"/c0", "set", "linkconfig", "configid=7"}, nullptr},
        {{"/c0", "set", "linkconfig", "conname=C0", "configid=3"}, heterogeneousHost},
        {{"/c0", "set", "linkconfig", "conname=C0,C1", "configid=2"}, heterogeneousHost},
        {{"/c0", "set", "gf", "spindowntime=20"}, nullptr},
        {{"/c0", "set", "gf", "spinupencdrvcnt=256"}, nullptr},
        {{"/c0", "set", "gf=on", "type=1"}, noPowerStateHost},
        {{"/c0", "set", "autoconfig=R0"}, nullptr},
        {{"/c0", "set", "autoconfig=none", "usecurrent"}, autoConfigHost},
        {{"/c0", "set", "jbodhostledmgmt=on"}, nullptr},
        {{"/c0", "set", "personality", "behavior=none", "immediate"}, noImmediateHost},
        {{"/c0", "set", "personality", "behavior=jbod"}, noJbodModeHost},
        {{"/c0", "set", "profile", "profileid=256"}, nullptr},
        {{"/c0", "set", "profile", "profileid=9"}, nullptr},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        // A new host for each case keeps a change that one refusal wrongly made from spoiling the
        // comparison for the next.
        e2e::SimHost h(c.host ? c.host() : builtIn());
        EXPECT_EQ(h.run({"/c0", "show"}).exitCode, 0);
        const std::string before = h.stateText();
        const auto r = h.run(c.args);
        EXPECT_XML_OK(r);
        // Any status but 0 will do here; the exact codes are fixed by the golden tables above.
        // What this test adds is the comparison of the whole state, taken as text, before and
        // after the refused command.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(h.stateText(), before);
    }
}

}  // namespace
