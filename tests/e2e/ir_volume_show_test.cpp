// The volumes of the integrated-RAID adapter /c3: /c3/vall show [all],
// /c3/vN show [all] and lists of volumes against golden files (text and J),
// on the default host and on each volume fixture; the refusals (operation
// shows, an adapter without volume support) and a rebuild's volume before
// and after the stand-in's clock moves on. The host clock stands still
// under libfaketime, so that times hold in the goldens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

const char* const kNow = "2026-03-14 15:09:26";

struct IrHost : e2e::HvkHost {
    explicit IrHost(const std::string& fixture = "default-host")
        : HvkHost(e2e::hvkFixture(fixture)) {}

    e2e::RunResult run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files = {}) const {
        return runStoppedAt(kNow, args, files);
    }
};

json statusBlock(const e2e::RunResult& r) {
    return e2e::blockOf(r).value("Command Status", json::object());
}

// The library commands a run's tool sent, from its debug log.
size_t libraryHelperCalls(const IrHost& host, const std::vector<std::string>& args) {
    const e2e::RunResult r = host.run(args, {{"tovraneconf.ini", "DEBUGLEVEL=3\n"}});
    const auto log = r.files.find("tovrane.log");
    if (log == r.files.end()) {
        ADD_FAILURE() << "no debug log";
        return 0;
    }
    size_t n = 0;
    for (size_t at = log->second.find("Entering ITUtils::"); at != std::string::npos;
         at = log->second.find("Entering ITUtils::", at + 1))
        ++n;
    return n;
}

struct GoldenCase {
    const char* fixture;
    std::vector<std::string> args;
    const char* golden;  // under golden/ir
    int exitCode;
};

void expectGolden(const GoldenCase& c) {
    SCOPED_TRACE(c.golden);
    const IrHost host(c.fixture);
    const e2e::RunResult r = host.run(c.args);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    if (c.args.back() == "J") {
        const std::string status = statusBlock(r).value("Status", "");
        EXPECT_EQ(status, c.exitCode == 0 ? "Success" : "Failure");
    }
    EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutralPayload(r));
}

TEST(IrVolumeShow, DefaultHostReportsMatchTheirGoldenFiles) {
    const GoldenCase cases[] = {
        {"default-host", {"/c3/vall", "show"}, "c3_vall_show", 0},
        {"default-host", {"/c3/vall", "show", "J"}, "c3_vall_show_J", 0},
        {"default-host", {"/c3/vall", "show", "all"}, "c3_vall_show_all", 0},
        {"default-host", {"/c3/vall", "show", "all", "J"}, "c3_vall_show_all_J", 0},
        {"default-host", {"/c3/v0", "show", "all"}, "c3_v0_show_all", 0},
        // A volume of the list that is not there: the others are shown, the
        // command fails with its "VD not found" row.
        {"default-host", {"/c3/v0,1", "show"}, "c3_v0_1_show", 255},
        {"default-host", {"/c3/v0,1", "show", "J"}, "c3_v0_1_show_J", 255},
        {"default-host", {"/c3/v4", "show"}, "c3_v4_show", 255},
        {"default-host", {"/c3/v0", "show", "cc"}, "c3_v0_show_cc", 255},
        {"default-host", {"/c3/v0", "show", "cc", "J"}, "c3_v0_show_cc_J", 255},
    };
    for (const GoldenCase& c : cases)
        expectGolden(c);
}

TEST(IrVolumeShow, EachVolumeFixtureMatchesItsGoldenFiles) {
    const char* const fixtures[] = {
        "ir-degraded-spare", "ir-rebuilding",  "ir-cc-running", "ir-raid1e-odd",
        "ir-raid1e-even",    "ir-two-volumes", "ir-raid0",      "ir-pi",
        "ir-4k",             "ir-missing-member", "ir-foreign",
    };
    for (const char* fixture : fixtures) {
        const std::string name = std::string("vd_") + fixture;
        expectGolden({fixture, {"/c3/vall", "show", "all"}, (name + "_show_all").c_str(), 0});
        expectGolden({fixture, {"/c3/vall", "show", "J"}, (name + "_show_J").c_str(), 0});
    }
}

TEST(IrVolumeShow, OperationShowsAreRefusedBeforeAnyVolumeIsRead) {
    const char* const forms[] = {"cc", "init", "bgi", "erase", "migrate", "autobgi", "unmap"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        const IrHost host;
        const e2e::RunResult r = host.run({"/c3/v0", "show", form, "J"});
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json status = statusBlock(r);
        EXPECT_EQ(status.value("Status", ""), "Failure");
        EXPECT_EQ(status.value("Description", ""), "Unsupported command") << r.out;
    }
    // A plain show reads the controller and its volumes; the refused form
    // sends nothing.
    const IrHost host;
    EXPECT_EQ(libraryHelperCalls(host, {"/c3/v0", "show", "cc"}), 0u);
    EXPECT_GT(libraryHelperCalls(host, {"/c3/v0", "show"}), 2u);
}

// Adapters without volume support: the IT adapter, and an IR adapter whose
// firmware allows no volume.
TEST(IrVolumeShow, AdaptersWithoutVolumeSupportRefuseEveryForm) {
    struct Case {
        const char* fixture;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"default-host", {"/c2/vall", "show", "J"}},
        {"default-host", {"/c2/v0", "show", "all", "J"}},
        {"ir-maxvolumes0", {"/c3/vall", "show", "J"}},
        {"ir-maxvolumes0", {"/c3/v0", "show", "all", "J"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture + (" " + c.args[0]));
        const IrHost host(c.fixture);
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(statusBlock(r).value("Description", ""), "Unsupported command") << r.out;
    }
}

// An adapter that supports volumes but holds none: a success that says so.
TEST(IrVolumeShow, AnAdapterWithoutVolumesSaysNoneIsConfigured) {
    json scenario = json::parse(std::ifstream(e2e::hvkFixture("ir-adapter")));
    bool emptied = false;
    std::function<void(json&)> empty = [&](json& node) {
        if (node.is_object()) {
            if (node.value("family", "") == "ir") {
                node["volumes"] = json::array();
                node["hotSpares"] = json::array();
                emptied = true;
            }
            for (auto& [key, value] : node.items())
                empty(value);
        } else if (node.is_array()) {
            for (json& value : node)
                empty(value);
        }
    };
    empty(scenario);
    ASSERT_TRUE(emptied);
    const std::string path = e2e::makeTempDir() + "/ir-no-volumes.json";
    std::ofstream(path) << scenario.dump();
    IrHost host;
    host.scenario = path;
    for (const char* form : {"show", "all"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> args = {"/c3/vall", "show", "J"};
        if (std::string(form) == "all")
            args.insert(args.begin() + 2, "all");
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"].value("Status", ""), "Success");
        EXPECT_EQ(block["Command Status"].value("Description", ""), "No VD is configured!");
        EXPECT_FALSE(block.contains("Response Data")) << r.out;
    }
    // The controller reports then hold no volume table.
    for (const char* report : {"show", "all"}) {
        std::vector<std::string> args = {"/c3", "show", "J"};
        if (std::string(report) == "all")
            args.insert(args.begin() + 2, "all");
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_FALSE(e2e::blockOf(r).value("Response Data", json::object()).contains("VD LIST"));
    }
}

// The controller reports carry the volume table of an IR adapter only.
TEST(IrVolumeShow, ControllerReportsListTheVolumes) {
    const IrHost host("ir-two-volumes");
    for (const char* report : {"show", "all"}) {
        SCOPED_TRACE(report);
        std::vector<std::string> args = {"/c3", "show", "J"};
        if (std::string(report) == "all")
            args.insert(args.begin() + 2, "all");
        const e2e::RunResult r = host.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json response = e2e::blockOf(r).value("Response Data", json::object());
        EXPECT_EQ(response.value("Virtual Drives", -1), 2) << r.out;
        ASSERT_TRUE(response.contains("VD LIST"));
        ASSERT_EQ(response["VD LIST"].size(), 2u);
        EXPECT_EQ(response["VD LIST"][0].value("VD", ""), "0");
        EXPECT_EQ(response["VD LIST"][1].value("VD", ""), "1");

        args[0] = "/c2";
        const e2e::RunResult it = host.run(args);
        EXPECT_FALSE(e2e::blockOf(it).value("Response Data", json::object()).contains("VD LIST"));
    }
}

// Runs tools/hvksimctl with the arguments; its exit code.
int hvksimctl(const std::string& args) {
    const std::string cmd =
        std::string(TOVRANE_FIXTURES) + "/../../tools/hvksimctl " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IrVolumeShow, ARebuildingVolumeIsOptimalOnceTheClockMovesOn) {
    const IrHost host("ir-rebuilding");
    const e2e::RunResult before = host.run({"/c3/v0", "show", "all"});
    EXPECT_EQ(before.exitCode, 0) << before.out;
    EXPECT_GOLDEN("ir/vd_rebuild_before_advance.txt", e2e::hostNeutralPayload(before));

    ASSERT_EQ(hvksimctl("--dir " + host.simDir + " advance 1800"), 0);
    const e2e::RunResult after = host.run({"/c3/v0", "show", "all"});
    EXPECT_EQ(after.exitCode, 0) << after.out;
    EXPECT_GOLDEN("ir/vd_rebuild_after_advance.txt", e2e::hostNeutralPayload(after));
}

}  // namespace
