// /cx add vd laid out on the simulated host: every RAID level on new drives
// (spanned levels included), virtual drives in a disk group's free space,
// dedicated spares, waking spun-down drives first, and the result rows of a
// command that makes several virtual drives. Each refusal leaves the state
// file exactly as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Opcodes are matched as text against the transcript and in fault rules, so the spelling,
// upper-case hex digits included, has to be the one the simulator writes.
const char* const kCfgAdd = "0x04020000";
const char* const kPowerStateSet = "0x020D0200";

// A bare scenario name becomes a path in the sim/addvd fixtures; a fixture kept elsewhere, such as
// sim/raid_only.json, needs its path built by hand.
std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/addvd/" + name + ".json";
}

// A host kept across the runs of one test, started from a fixture.
class Host {
  public:
    // Starts no tool: it makes the directory and notes the scenario's path, and both reach the
    // tool through the environment of each run. A test that wants the state before its command
    // therefore does a run first, usually a plain show.
    explicit Host(const std::string& scenario = "every_level")
        : dir_(e2e::makeTempDir()), scenario_(fixture(scenario)) {}

    // Each call replaces the earlier rules. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes the file before a later run can read it.
    void faults(const json& rules) const { std::ofstream(dir_ + "/faults.json") << rules.dump(); }

    // Sleeps of the tool (five seconds after each spin-up request) pass a
    // hundred times faster under libfaketime.
    e2e::RunResult run(const std::vector<std::string>& args, bool fastSleeps = false) const {
        // Every run gets the same directory and scenario, so what one command changes is there for
        // the next one on this host.
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = dir_;
        options.env["TOVRANE_SIM_SCENARIO"] = scenario_;
        if (fastSleeps) {
            // libfaketime is preloaded ahead of a sanitizer build's runtime.
            std::string asan = "verify_asan_link_order=0";
            // Options already set in the environment are kept, with this one added after a colon:
            // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
            if (const char* old = std::getenv("ASAN_OPTIONS"))
                asan = std::string(old) + ":" + asan;
            options.env["ASAN_OPTIONS"] = asan;
            // No shift of the clock, but a rate of 100: a five-second sleep takes about 0.05
            // seconds, and a wait of 180 seconds under two.
            options.wrapper = {"faketime", "-f", "+0 x100"};
        }
        // The output check sits here so that each run through this class gets it, those of runJ
        // included, without the tests repeating it.
        e2e::RunResult r = e2e::run(args, options);
        EXPECT_XML_OK(r);
        return r;
    }
    // Takes the arguments by value because it appends the J itself; callers pass the command
    // without it.
    json runJ(std::vector<std::string> args) const {
        args.push_back("J");
        const e2e::RunResult r = run(args);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        return doc;
    }
    // Gives the raw text, so comparing two results shows any change in the file, even one of order
    // or spacing. A file that cannot be opened gives an empty string, on which controller() would
    // throw while parsing.
    std::string state() const {
        std::ifstream in(dir_ + "/state.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads and parses the file anew on each call. The result is a snapshot that later runs do not
    // alter, so a test can hold one from before its command beside one from after.
    json controller() const { return json::parse(state())["controllers"][0]; }
    // Counts over the whole transcript of the directory, not over one run. A line with no opcode
    // reads as an empty string and does not count.
    int requests(const std::string& opcode) const {
        int n = 0;
        for (const json& request : e2e::transcriptOf(dir_))
            n += request.value("opcode", "") == opcode ? 1 : 0;
        return n;
    }

  private:
    std::string dir_;
    std::string scenario_;
};

// Keeps the spans apart and in order, so two mirrors {{0, 1}, {2, 3}} do not compare equal to one
// span {{0, 1, 2, 3}}.
std::vector<std::vector<int>> spansOf(const json& group) {
    std::vector<std::vector<int>> spans;
    for (const json& span : group["spans"])
        spans.push_back(span.get<std::vector<int>>());
    return spans;
}

// Puts the common words in front: {"r5", "drives=0-2"} becomes /c0 add vd r5 drives=0-2.
std::vector<std::string> cmd(std::initializer_list<const char*> words) {
    std::vector<std::string> args{"/c0", "add", "vd"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

// --- every level on new drives -----------------------------------------------

struct NewLayout {
    // Also the test's name in GoogleTest, so it must be unique in its suite and hold nothing but
    // letters, digits and underscores.
    const char* label;
    std::vector<std::string> args;
    const char* raid;  // the new disk group's level in the state
    std::vector<std::vector<int>> spans;
    const char* type;  // the TYPE the virtual-drive list shows
};

class NewDrives : public ::testing::TestWithParam<NewLayout> {};

// Checks one layout three ways: in the state file, in the summary of the controller and in the
// list of virtual drives.
TEST_P(NewDrives, MadeOfTheSpansAskedAndShown) {
    const NewLayout& c = GetParam();
    Host host;
    host.run({"/c0", "show"});
    // The count before the add is also the index the new group will have: with two groups, 0 and
    // 1, the new one is group 2. The checks below use it both ways.
    const size_t groupsBefore = host.controller()["diskGroups"].size();
    const e2e::RunResult r = host.run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Description = Add VD Succeeded."), std::string::npos) << r.out;

    const json ctrl = host.controller();
    ASSERT_EQ(ctrl["diskGroups"].size(), groupsBefore + 1);
    const json& group = ctrl["diskGroups"].back();
    EXPECT_EQ(group["raid"], c.raid);
    EXPECT_EQ(spansOf(group), c.spans);
    const json& vd = ctrl["virtualDrives"].back();
    EXPECT_EQ(vd["diskGroup"].get<size_t>(), groupsBefore);
    // A missing block count reads as 0 and so fails here as well.
    EXPECT_GT(vd.value("blocks", 0ULL), 0ULL);

    const e2e::RunResult summary = host.run({"/c0", "show"});
    EXPECT_EQ(summary.exitCode, 0);
    // The spaces around the type make it match as a whole column. An older virtual drive of the
    // same level could satisfy this search too, so the last row of the list below ties the type to
    // the new one.
    EXPECT_NE(summary.out.find(std::string(" ") + c.type + " Optl"), std::string::npos)
        << summary.out;
    const json list = host.runJ({"/c0/vall", "show"});
    const json& rows = list["Controllers"][0]["Response Data"]["Virtual Drives"];
    ASSERT_TRUE(rows.is_array()) << list.dump(1);
    EXPECT_EQ(rows.size(), ctrl["virtualDrives"].size());
    // Relies on the list following the order of the state, with the newest virtual drive last.
    EXPECT_EQ(rows.back()["TYPE"], c.type);
}

// The two r10 cases reach the same spans by different ways: each drives= list is a span of its
// own, while pdperarray=2 cuts the single list 0-3 into 0,1 and 2,3. Likewise pdperarray=4 cuts
// 0-7 into two spans of four.
INSTANTIATE_TEST_SUITE_P(
    Levels, NewDrives,
    ::testing::Values(NewLayout{"r5", cmd({"r5", "drives=0-2"}), "5", {{0, 1, 2}}, "RAID5"},
                      NewLayout{"r6", cmd({"r6", "drives=0-3"}), "6", {{0, 1, 2, 3}}, "RAID6"},
                      NewLayout{"r10_two_lists",
                                cmd({"r10", "drives=0,1", "drives=2,3"}),
                                "10",
                                {{0, 1}, {2, 3}},
                                "RAID10"},
                      NewLayout{"r10_per_array",
                                cmd({"r10", "drives=0-3", "pdperarray=2"}),
                                "10",
                                {{0, 1}, {2, 3}},
                                "RAID10"},
                      NewLayout{"r50",
                                cmd({"r50", "drives=0-5", "pdperarray=3"}),
                                "50",
                                {{0, 1, 2}, {3, 4, 5}},
                                "RAID50"},
                      NewLayout{"r60",
                                cmd({"r60", "drives=0-7", "pdperarray=4"}),
                                "60",
                                {{0, 1, 2, 3}, {4, 5, 6, 7}},
                                "RAID60"}),
    [](const ::testing::TestParamInfo<NewLayout>& info) { return std::string(info.param.label); });

// --- free space of a disk group ----------------------------------------------

struct FreeLayout {
    const char* label;
    std::vector<std::string> args;
    size_t group;  // the disk group the new virtual drive joins
    // The size in blocks of 512 bytes, with GB counted as 1024 cubed: 100GB is 100 * 2097152 =
    // 209715200.
    unsigned long long blocks;
    // Empty when the command gives no name; a state entry without a name compares as empty too.
    const char* name;
};

class FreeSpace : public ::testing::TestWithParam<FreeLayout> {};

TEST_P(FreeSpace, JoinsTheGroupOfItsDrives) {
    const FreeLayout& c = GetParam();
    Host host;
    host.run({"/c0", "show"});
    const json before = host.controller();
    const e2e::RunResult r = host.run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Description = Add VD Succeeded."), std::string::npos) << r.out;

    const json ctrl = host.controller();
    // The groups must stay equal as a whole: using free space adds a virtual drive but neither a
    // group nor a change to the drives of one.
    EXPECT_EQ(ctrl["diskGroups"], before["diskGroups"]);
    ASSERT_EQ(ctrl["virtualDrives"].size(), before["virtualDrives"].size() + 1);
    const json& vd = ctrl["virtualDrives"].back();
    EXPECT_EQ(vd["diskGroup"].get<size_t>(), c.group);
    EXPECT_EQ(vd["blocks"].get<unsigned long long>(), c.blocks);
    EXPECT_EQ(vd.value("name", ""), c.name);
    EXPECT_EQ(host.run({"/c0", "show"}).exitCode, 0);
}

// Drives 16-18 are group 0 and drives 13,14 group 1. In group 1 the new drive can follow virtual
// drive 2, the last one there; following 1 is among the refusals below.
INSTANTIATE_TEST_SUITE_P(
    Groups, FreeSpace,
    ::testing::Values(FreeLayout{"r5_sized", cmd({"r5", "size=100GB", "name=more", "drives=16-18"}),
                                 0, 209715200ULL, "more"},
                      FreeLayout{"r5_after_its_vd",
                                 cmd({"r5", "size=10GB", "drives=16-18", "aftervd=0"}), 0,
                                 20971520ULL, ""},
                      FreeLayout{"r1_after_the_last",
                                 cmd({"r1", "size=1GB", "drives=13,14", "aftervd=2"}), 1,
                                 2097152ULL, ""}),
    [](const ::testing::TestParamInfo<FreeLayout>& info) { return std::string(info.param.label); });

// --- several virtual drives from one command --------------------------------

// Runs the command on a fresh host in text and with J, compares each payload
// with its golden file and hands each host to `check`.
template <typename Check>
void goldenOnFreshHosts(const std::string& scenario, const std::vector<std::string>& args,
                        const std::string& golden, int exitCode, Check check) {
    // Each form gets its own host because a command that succeeds would leave its drives in use
    // for the second round.
    for (bool j : {false, true}) {
        SCOPED_TRACE(j ? "J" : "text");
        Host host(scenario);
        std::vector<std::string> command = args;
        if (j)
            command.push_back("J");
        const e2e::RunResult r = host.run(command);
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        if (j) {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        // The text form is compared with <golden>.txt and the J form with <golden>_J.txt, so a new
        // case needs both files.
        EXPECT_GOLDEN("addvd_layout/" + golden + (j ? "_J.txt" : ".txt"),
                      e2e::hostNeutralPayload(r));
        // Called after the run in both rounds, so it sees the state as the command left it.
        check(host);
    }
}

TEST(AddVdLayout, EachSizeHasItsRowAndAFailureIsTheStatus) {
    goldenOnFreshHosts(
        "every_level", cmd({"r5", "size=100GB,200GB,10TB", "name=a,b,c", "drives=0-2"}),
        "three_sizes_last_too_large", 13, [](const Host& host) {
            // Every size is laid out before the add: the one
            // that does not fit refuses them all, and nothing
            // is made.
            const json ctrl = host.controller();
            // Three is the number the fixture starts with, so the two sizes that would fit have
            // not been made either. The loop after it makes sure no group of drives 0-2 was left
            // behind without a virtual drive.
            EXPECT_EQ(ctrl["virtualDrives"].size(), 3u);
            for (const json& group : ctrl["diskGroups"])
                EXPECT_NE(spansOf(group), (std::vector<std::vector<int>>{{0, 1, 2}}));
        });
}

// The pool the new drives would join is read before the add: without a
// cache drive there is none, and nothing is made.
TEST(AddVdLayout, ACacheVdWithoutACacheDriveMakesNothing) {
    goldenOnFreshHosts(
        "ssd_cache", {"/c0", "add", "vd", "r0", "size=100GB,200GB", "drives=252:2", "cachevd"},
        "cachevd_without_a_cache_drive", 255,
        [](const Host& host) { EXPECT_EQ(host.controller()["virtualDrives"].size(), 2u); });
}

// --- dedicated spares ---------------------------------------------------------

TEST(AddVdLayout, SparesAreDedicatedToTheNewGroup) {
    Host host;
    const e2e::RunResult r = host.run(cmd({"r1", "drives=0,1", "spares=2,3"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json ctrl = host.controller();
    // The new group is the last one, so its index is the count less one. This holds because the
    // add is expected to succeed and to append its group.
    const size_t group = ctrl["diskGroups"].size() - 1;
    ASSERT_TRUE(ctrl["spares"].is_array()) << ctrl.dump(1);
    std::vector<int> spares;
    for (const json& s : ctrl["spares"]) {
        spares.push_back(s["drive"].get<int>());
        // An array of exactly one index: the spare serves the new group and no other.
        EXPECT_EQ(s["dedicatedTo"], json::array({group})) << s.dump();
    }
    EXPECT_EQ(spares, (std::vector<int>{2, 3}));
    const e2e::RunResult summary = host.run({"/c0", "show"});
    // The search includes the padding between the columns, so a change of the table's widths shows
    // up here. The drive is listed as :2, with nothing before the colon.
    EXPECT_NE(summary.out.find(" :2       2 DHS "), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find(" :3       3 DHS "), std::string::npos) << summary.out;
}

TEST(AddVdLayout, ASpareOnFreeSpaceServesThatGroup) {
    Host host;
    const e2e::RunResult r = host.run(cmd({"r5", "size=10GB", "drives=16-18", "spares=4"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json ctrl = host.controller();
    ASSERT_EQ(ctrl["spares"].size(), 1u) << ctrl.dump(1);
    EXPECT_EQ(ctrl["spares"][0]["drive"], 4);
    // No new group is made here; the spare goes to group 0, the one drives 16-18 already belong
    // to.
    EXPECT_EQ(ctrl["spares"][0]["dedicatedTo"], json::array({0}));
    EXPECT_EQ(ctrl["virtualDrives"].back()["diskGroup"], 0);
}

// --- refusals ------------------------------------------------------------------

struct Refusal {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    // Must be the complete rest of the line, since the test looks for it with a line break
    // straight after. Trailing spaces count, and an apostrophe is written as &apos; because the
    // raw output is searched.
    const char* description;
};

class LayoutRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(LayoutRefusals, TextExitAndNothingChanges) {
    const Refusal& c = GetParam();
    Host host;
    // Run first so that the text taken next is that of a state file already in place.
    host.run({"/c0", "show"});
    const std::string before = host.state();
    const e2e::RunResult r = host.run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find("Status = Failure"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("Description = ") + c.description + "\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(host.state(), before);
    // An unchanged state alone could also come from an add the firmware turned down; the count
    // shows that none was sent.
    EXPECT_EQ(host.requests(kCfgAdd), 0);
}

// The two forced-emulation texts differ by one space before "on": a single one for new drives, two
// for free space. Keep both as they are, because the match is exact.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutRefusals,
    ::testing::Values(
        Refusal{"spare_of_other_block_size", cmd({"r1", "drives=5,6", "spares=15"}), 255,
                "Cannot set a Drive with different block size as Hot Spare."},
        Refusal{"spare_in_use", cmd({"r1", "drives=5,6", "spares=16"}), 255,
                "Some of the specified PD&apos;s cannot be used for configuration in their "
                "current state."},
        Refusal{"after_vd_followed_by_another",
                cmd({"r1", "size=1GB", "drives=13,14", "aftervd=1"}), 3,
                "invalid arguments , Insufficient space after specified ld"},
        Refusal{"after_vd_of_another_group", cmd({"r1", "size=1GB", "drives=13,14", "aftervd=0"}),
                3, "invalid arguments "},
        Refusal{"level_other_than_the_groups", cmd({"r1", "size=1GB", "drives=16-18"}), 11,
                "resources already in use, some of the CFG resources conflict with each other "
                "or the current config."},
        Refusal{"sed_on_plain_group", cmd({"r5", "size=1GB", "drives=16-18", "sed"}), 255,
                "Encryption type mismatch"},
        Refusal{"free_space_too_small", cmd({"r5", "size=2TB", "drives=16-18"}), 13,
                "disk doesn&apos;t have enough capacity, Insufficient space."},
        Refusal{"protection_info_unsupported", cmd({"r1", "drives=0,1", "pi"}), 255,
                "Controller does not support Data Protection."},
        Refusal{"forced_emulation_new_drives", cmd({"r1", "drives=0,1", "emulationtype=2"}), 255,
                "Controller does not support ForceEmulation on Drives "},
        Refusal{"forced_emulation_free_space",
                cmd({"r5", "size=1GB", "drives=16-18", "emulationtype=2"}), 255,
                "Controller does not support ForceEmulation  on Drives "},
        Refusal{"target_id_reuse_unsupported", cmd({"r1", "drives=0,1", "reusetargetid"}), 255,
                "Reuse Target Id feature is not supported"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

// --- spin-up --------------------------------------------------------------------

TEST(AddVdLayout, SpunDownDrivesAreWokenFirst) {
    Host host;
    const e2e::RunResult r = host.run(cmd({"r1", "drives=10,11"}), true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Both drives go into one power request, so the count is one and not two.
    EXPECT_EQ(host.requests(kPowerStateSet), 1);
    EXPECT_EQ(host.requests(kCfgAdd), 1);
    const json ctrl = host.controller();
    // Drives are picked by their position in the state's array, which the test takes to equal the
    // numbers 10 and 11 of the command.
    EXPECT_EQ(ctrl["drives"][10]["powerState"], "active");
    EXPECT_EQ(ctrl["drives"][11]["powerState"], "active");
}

TEST(AddVdLayout, DrivesThatSpinAlreadyAreNotAskedTo) {
    Host host;
    EXPECT_EQ(host.run(cmd({"r1", "drives=0,1"})).exitCode, 0);
    EXPECT_EQ(host.requests(kPowerStateSet), 0);
}

TEST(AddVdLayout, ABusyControllerIsAskedAgain) {
    Host host;
    // Statuses 86 and 85 both lead to another try. The first two requests fail and the third meets
    // no rule, which makes three requests and then one add.
    host.faults(json::array({{{"opcode", kPowerStateSet}, {"call", 1}, {"status", 86}},
                             {{"opcode", kPowerStateSet}, {"call", 2}, {"status", 85}}}));
    const e2e::RunResult r = host.run(cmd({"r1", "drives=10,11"}), true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.requests(kPowerStateSet), 3);
    EXPECT_EQ(host.requests(kCfgAdd), 1);
}

TEST(AddVdLayout, ControllerBusyForeverEndsInATimeout) {
    Host host;
    host.run({"/c0", "show"});
    // With no call number the rule meets each request, not a single one, so the controller never
    // stops being busy.
    host.faults(json::array({{{"opcode", kPowerStateSet}, {"status", 86}}}));
    const std::string before = host.state();
    const e2e::RunResult r = host.run(cmd({"r1", "drives=10,11"}), true);
    // The exit code is the status the firmware kept returning, not a separate code for the
    // timeout.
    EXPECT_EQ(r.exitCode, 86) << r.out;
    EXPECT_NE(r.out.find("Description = another power state update operation is in progress, "
                         "Timed out after 180 seconds waiting for the drives to spin up\n"),
              std::string::npos)
        << r.out;
    // One request every five seconds for 180 seconds: 180 / 5 = 36. A change to either the
    // interval or the limit changes this number.
    EXPECT_EQ(host.requests(kPowerStateSet), 36);
    EXPECT_EQ(host.requests(kCfgAdd), 0);
    EXPECT_EQ(host.state(), before);
}

}  // namespace

// Several sizes on new drives are placed from the configuration read before
// the add and go out in that one add: a read that fails makes nothing, and
// no read follows the add, so a fault on a later asking never meets one.
TEST(AddVdLayout, SeveralSizesAreReadOnceAndAddedOnce) {
    const std::string scenario = std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json";
    struct Case {
        int call;
        size_t vdsAdded;
        // Empty in each case: a read that fails refuses the command as a whole, and a success
        // shows no rows.
        std::vector<std::string> rows;  // "<size> <description>"
    };
    // Calls 1 and 2 are the two reads made before the add, so failing either makes nothing. A
    // third read is never asked for, so its fault is not met and all three sizes are made.
    const std::vector<Case> cases = {
        {1, 0, {}},
        {2, 0, {}},
        {3, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("configuration read failing at call " + std::to_string(c.call));
        e2e::SimHost host(scenario);
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const size_t vdsBefore = host.state()["controllers"][0]["virtualDrives"].size();
        // Set after the show, so that the reads of that run are not the ones that fail.
        host.faults(json::array({{{"opcode", "0x04010000"}, {"call", c.call}, {"status", 3}}}));
        const e2e::RunResult r =
            host.run({"/c0", "add", "vd", "r0", "size=100GB,200GB,300GB", "drives=252:7-8", "J"});
        EXPECT_XML_OK(r);
        const bool made = c.vdsAdded != 0;
        EXPECT_EQ(r.exitCode == 0, made) << r.out;
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), made ? "Success" : "Failure") << r.out;
        std::vector<std::string> rows;
        // The default empty array lets a status without rows compare equal to an empty list
        // instead of throwing.
        for (const json& row : status.value("Detailed Status", json::array()))
            rows.push_back(row.value("VD", "") + " " + row.value("Description", ""));
        EXPECT_EQ(rows, c.rows) << r.out;
        EXPECT_EQ(host.state()["controllers"][0]["virtualDrives"].size(), vdsBefore + c.vdsAdded)
            << r.out;
        // One add at most, and no read of the configuration after it.
        size_t adds = 0;
        for (const json& line : e2e::transcript(host.dir())) {
            const std::string opcode = line.value("opcode", "");
            // The add is counted before the check, so reads ahead of it, those of the show
            // included, pass, and any read after it fails the test.
            adds += opcode == "0x04020000";
            if (adds > 0) {
                EXPECT_NE(opcode, "0x04010000") << line.dump();
            }
        }
        EXPECT_EQ(adds, made ? 1u : 0u);
    }
}
