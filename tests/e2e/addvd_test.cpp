// /cx add vd on the simulated host: virtual drives created with the
// controller's defaults and with properties, followed by the reports and the
// kept state, and the refusals, each with its text, a failing exit code and a
// state file left exactly as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

const char* const kCfgAdd = "0x04020000";  // the configuration-add request

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/addvd/" + name + ".json";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One simulated host kept across the runs of a test.
class Host {
  public:
    explicit Host(const std::string& scenario = "") : dir_(e2e::makeTempDir()) {
        if (!scenario.empty())
            scenario_ = fixture(scenario);
    }
    e2e::RunResult run(const std::vector<std::string>& args) const {
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = dir_;
        if (!scenario_.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario_;
        e2e::RunResult r = e2e::run(args, options);
        EXPECT_XML_OK(r);
        return r;
    }
    json runJ(std::vector<std::string> args) const {
        args.push_back("J");
        const e2e::RunResult r = run(args);
        json doc;
        EXPECT_ONE_JSON(r, doc);
        return doc;
    }
    std::string state() const { return readFile(dir_ + "/state.json"); }
    // How many requests of the opcode the host served.
    int requests(const std::string& opcode) const {
        int n = 0;
        for (const json& request : e2e::transcriptOf(dir_))
            n += request.value("opcode", "") == opcode ? 1 : 0;
        return n;
    }
    json controller(size_t position) const {
        return json::parse(state())["controllers"][position];
    }

  private:
    std::string dir_;
    std::string scenario_;
};

json commandStatus(const json& doc) {
    return doc["Controllers"][0]["Command Status"];
}

// --- creates ------------------------------------------------------------------

struct Create {
    const char* label;
    std::vector<std::string> args;  // the add command
    size_t controller;              // its position in the host's state
    const char* raid;               // the level of the new disk group
    std::vector<int> drives;        // its drives (device ids), spans in order
    json vd;                        // members the new virtual drive must carry
};

class Creates : public ::testing::TestWithParam<Create> {};

TEST_P(Creates, MadeAsAskedAndShown) {
    const Create& c = GetParam();
    Host host;
    const e2e::RunResult r = host.run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Status = Success"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Description = Add VD Succeeded."), std::string::npos) << r.out;

    const json ctrl = host.controller(c.controller);
    const json& group = ctrl["diskGroups"].back();
    EXPECT_EQ(group["raid"], c.raid);
    std::vector<int> members;
    for (const json& span : group["spans"])
        for (const json& d : span)
            members.push_back(d.get<int>());
    EXPECT_EQ(members, c.drives);
    const json& vd = ctrl["virtualDrives"].back();
    EXPECT_EQ(vd["diskGroup"].get<size_t>(), ctrl["diskGroups"].size() - 1);
    for (auto it = c.vd.begin(); it != c.vd.end(); ++it)
        EXPECT_EQ(vd[it.key()], it.value()) << it.key();

    // The reports show it: the summary counts it and the list holds its row.
    const std::string ctrlWord = c.args[0];
    const e2e::RunResult show = host.run({ctrlWord, "show"});
    EXPECT_EQ(show.exitCode, 0);
    const json list = host.runJ({ctrlWord + "/vall", "show"});
    const json& rows = list["Controllers"][0]["Response Data"]["Virtual Drives"];
    ASSERT_TRUE(rows.is_array()) << list.dump(1);
    EXPECT_EQ(rows.size(), ctrl["virtualDrives"].size());
    const std::string type = std::string("RAID") + c.raid;
    EXPECT_EQ(rows.back()["TYPE"], type);
    if (c.vd.contains("name")) {
        EXPECT_EQ(rows.back()["Name"], c.vd["name"]);
    }
    EXPECT_NE(show.out.find(type), std::string::npos) << show.out;
}

INSTANTIATE_TEST_SUITE_P(
    DefaultHost, Creates,
    ::testing::Values(
        // The first virtual drive of a new user: no option at all.
        Create{"r0_defaults", {"/c0", "add", "vd", "r0", "drives=252:11"}, 0, "0", {20},
               json{{"strip", 256}, {"writePolicy", "wb"}, {"readPolicy", "ra"}}},
        Create{"r1_second_board", {"/c1", "add", "vd", "r1", "drives=0,1"}, 1, "1", {4, 5},
               json{{"strip", 64}, {"writePolicy", "wb"}}},
        Create{"r1_properties",
               {"/c0", "add", "vd", "r1", "name=mirror", "drives=252:9-10", "wt", "nora", "cached",
                "strip=64"},
               0, "1", {18, 19},
               json{{"name", "mirror"}, {"strip", 64}, {"writePolicy", "wt"},
                    {"readPolicy", "nora"}, {"ioPolicy", "cached"}}},
        Create{"r00_two_spans", {"/c0", "add", "vd", "r00", "drives=252:9", "drives=252:10"}, 0,
               "00", {18, 19}, json::object()},
        Create{"r0_sized", {"/c0", "add", "vd", "r0", "size=100GB", "drives=252:7-8"}, 0, "0",
               {16, 17}, json{{"blocks", 209715200}}}),
    [](const ::testing::TestParamInfo<Create>& info) { return std::string(info.param.label); });

// Two sizes: the first on a new disk group, the second in its free space,
// each with its own result row.
TEST(AddVd, SeveralSizesMakeOneDiskGroup) {
    Host host;
    const json doc =
        host.runJ({"/c0", "add", "vd", "r1", "size=100GB,200GB", "name=a,b", "drives=252:9-10"});
    EXPECT_EQ(commandStatus(doc)["Status"], "Success") << doc.dump(1);
    const json ctrl = host.controller(0);
    ASSERT_EQ(ctrl["virtualDrives"].size(), 4u);
    EXPECT_EQ(ctrl["virtualDrives"][2]["diskGroup"], ctrl["virtualDrives"][3]["diskGroup"]);
    EXPECT_EQ(ctrl["virtualDrives"][2]["blocks"], 209715200);
    EXPECT_EQ(ctrl["virtualDrives"][3]["blocks"], 419430400);
    EXPECT_EQ(ctrl["virtualDrives"][2]["name"], "a");
    EXPECT_EQ(ctrl["virtualDrives"][3]["name"], "b");
}

// A later size that does not fit decides the status and refuses the command
// before its add: no virtual drive is made, both rows are shown and the
// description names the failed one.
TEST(AddVd, AFailedSecondSizeIsTheCommandsStatus) {
    Host host;
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "r1", "size=100GB,100TB", "drives=252:9-10"});
    EXPECT_EQ(r.exitCode, 13) << r.out;
    EXPECT_GOLDEN("addvd/second_size_fails.txt", e2e::hostIndependentPayload(r.out));
    EXPECT_EQ(host.controller(0)["virtualDrives"].size(), 2u);
}

// The smallest size counts the drives of the new virtual drive alone: one
// drive of 1 MiB strips takes 1.5 MiB, though with its spare counted two
// strips would be needed.
TEST(AddVd, SparesDoNotRaiseTheSmallestSize) {
    Host host;
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "r0", "size=1536KB", "drives=252:7", "spares=252:8"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json ctrl = host.controller(0);
    EXPECT_EQ(ctrl["virtualDrives"].back()["blocks"], 3072);
    const json& spare = ctrl["spares"].back();
    EXPECT_EQ(spare["drive"], 17);
    EXPECT_EQ(spare["dedicatedTo"], json::array({ctrl["diskGroups"].size() - 1}));
}

// --- refusals -----------------------------------------------------------------

struct Refusal {
    const char* label;
    const char* scenario;  // fixture, or "" for the built-in host
    std::vector<std::string> args;
    int exitCode;
    const char* description;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, NothingChanges) {
    const Refusal& c = GetParam();
    Host host(c.scenario);
    host.run({"/c0", "show"});  // the state as the controller holds it
    const std::string before = host.state();
    ASSERT_FALSE(before.empty());

    for (bool j : {false, true}) {
        SCOPED_TRACE(j ? "J" : "text");
        std::vector<std::string> args = c.args;
        e2e::RunResult r;
        if (j) {
            args.push_back("J");
            r = host.run(args);
            json doc;
            EXPECT_ONE_JSON(r, doc);
            EXPECT_EQ(commandStatus(doc)["Status"], "Failure");
            EXPECT_EQ(commandStatus(doc)["Description"], c.description) << doc.dump(1);
        } else {
            r = host.run(args);
            EXPECT_NE(r.out.find("Status = Failure"), std::string::npos) << r.out;
        }
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(host.state(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, Refusals,
    ::testing::Values(
        Refusal{"drive_in_use", "", {"/c0", "add", "vd", "r1", "drives=252:0,11"}, 11,
                "resources already in use"},
        Refusal{"too_few_drives", "", {"/c0", "add", "vd", "r5", "drives=252:9-10"}, 255,
                "Operation not possible for the RAID level/Drives specified."},
        Refusal{"too_many_drives", "three_free_drives", {"/c0", "add", "vd", "r1", "drives=0-2"},
                255, "Cannot create configuration with 3 drive(s)"},
        Refusal{"unknown_drive", "", {"/c0", "add", "vd", "r1", "drives=252:11,20"}, 255,
                "Invalid PDs specified"},
        Refusal{"unknown_spare", "", {"/c0", "add", "vd", "r0", "drives=252:11", "spares=252:30"},
                255, "Invalid PDs specified"},
        Refusal{"mixed_media_spans", "",
                {"/c0", "add", "vd", "r10", "drives=252:7,8", "drives=252:9,10"}, 255,
                "Invalid PDs specified"},
        Refusal{"size_too_large", "", {"/c0", "add", "vd", "r0", "size=100TB", "drives=252:11"}, 13,
                "disk doesn't have enough capacity, Insufficient space."},
        Refusal{"size_too_small", "", {"/c0", "add", "vd", "r0", "size=512KB", "drives=252:11"},
                255, "Operation add VD failed due to invalid VD size"},
        Refusal{"strip_not_offered", "", {"/c0", "add", "vd", "r0", "drives=252:11", "strip=32"},
                255, "Controller Doesn't support the given Strip size\n"},
        Refusal{"strip_not_power_of_two", "",
                {"/c0", "add", "vd", "r0", "drives=252:11", "strip=48"}, 255,
                "Controller Doesn't support the given Strip size\n"},
        Refusal{"name_too_long", "",
                {"/c0", "add", "vd", "r0", "name=abcdefghijklmnop", "drives=252:11"}, 255,
                "VD name cannot be exceeded more than 15 characters"},
        // The field shows printable ASCII alone: another byte would be shown
        // as something else, whatever the name's length.
        Refusal{"name_not_ascii", "", {"/c0", "add", "vd", "r1", "name=Gr\xC3\xB6\xC3\x9F" "e", "drives=252:9-10"},
                255, "VD name can hold only printable ASCII characters"},
        Refusal{"name_with_a_control_byte", "", {"/c0", "add", "vd", "r0", "name=ab\x7F", "drives=252:11"},
                255, "VD name can hold only printable ASCII characters"},
        Refusal{"too_many_vds", "vd_limit_reached", {"/c0", "add", "vd", "r1", "drives=2-3"}, 26,
                "reached maximum supported virtual disks"},
        Refusal{"level_unknown", "", {"/c0", "add", "vd", "r000", "drives=252:11"}, 255,
                "Unsupported RAID level"},
        Refusal{"cache_words_clash", "", {"/c0", "add", "vd", "r0", "drives=252:11", "wb", "wt"},
                255, "Invalid combination of caching option"},
        Refusal{"write_back_word_of_another_oem", "",
                {"/c0", "add", "vd", "r0", "drives=252:11", "fwb"}, 255,
                "Unsupported writecache option"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.label); });

// Every drive that is not there gets its own row, and nothing is sent to
// create anything.
TEST(AddVd, UnknownDrivesAreNamed) {
    Host host;
    const e2e::RunResult r = host.run({"/c0", "add", "vd", "r1", "drives=252:11,20,21"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_GOLDEN("addvd/unknown_drives.txt", e2e::hostIndependentPayload(r.out));
    const json doc = host.runJ({"/c0", "add", "vd", "r1", "drives=252:11,20,21"});
    const json rows = commandStatus(doc)["Detailed Status"];
    ASSERT_EQ(rows.size(), 2u) << doc.dump(1);
    EXPECT_EQ(rows[0]["Drive"], "252:20");
    EXPECT_EQ(rows[1]["Drive"], "252:21");
    EXPECT_EQ(host.requests(kCfgAdd), 0);
}

// A RAID 1 of more than two drives on a board with uneven spans is divided
// by the firmware; a set it cannot divide is refused with its status.
TEST(AddVd, UnevenSpanDivisionRefusedByTheFirmware) {
    Host host;
    const std::string before = (host.run({"/c0", "show"}), host.state());
    const e2e::RunResult r = host.run({"/c0", "add", "vd", "r1", "drives=252:9-11"});
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("Description = invalid arguments"), std::string::npos) << r.out;
    EXPECT_EQ(host.state(), before);
}

}  // namespace
