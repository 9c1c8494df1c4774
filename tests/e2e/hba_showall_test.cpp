// /cx show all of the IT adapter /c2 on the IT host: the whole report of
// /c2 and of /call against golden files (text and J), a host of 520-byte
// sector drives, and a failing early step that fails the command although
// every later step succeeds. The host clock stands still under libfaketime,
// so that "Current System Date/time" holds in the golden files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::ordered_json;

const char* const kNow = "2026-03-14 15:09:26";

e2e::RunResult runShowAll(const std::vector<std::string>& args,
                          const std::string& host = "default-host",
                          const nlohmann::json& faults = nlohmann::json()) {
    const std::string simDir = e2e::makeTempDir();
    if (!faults.is_null())
        std::ofstream(simDir + "/hvk-faults.json") << faults.dump();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = simDir;
    options.env["TOVRANE_SIM_SCENARIO"] = std::string(TOVRANE_FIXTURES) + "/hvk/" + host + ".json";
    options.env["TZ"] = "UTC";
    options.wrapper = e2e::clockStoppedAt(kNow);
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
    return e2e::run(args, options);
}

std::vector<json> blocksOf(const e2e::RunResult& r) {
    nlohmann::json checked;
    EXPECT_ONE_JSON(r, checked);
    const json doc = json::parse(e2e::payload(r.out), nullptr, false);
    std::vector<json> blocks;
    if (doc.is_object() && doc.contains("Controllers"))
        for (const json& b : doc["Controllers"])
            blocks.push_back(b);
    return blocks;
}

std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(HbaShowAll, ReportsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
        const char* host;
    };
    const Case cases[] = {
        {"showall_c2", {"/c2", "show", "all"}, "default-host"},
        {"showall_call", {"/call", "show", "all"}, "default-host"},
        {"showall_blocksize520", {"/c2", "show", "all"}, "blocksize520"},
    };
    for (const Case& c : cases) {
        for (bool asJson : {false, true}) {
            std::vector<std::string> args = c.args;
            if (asJson)
                args.push_back("J");
            const std::string golden =
                std::string("hba/") + c.golden + (asJson ? "_J.txt" : ".txt");
            SCOPED_TRACE(golden);
            const e2e::RunResult r = runShowAll(args, c.host);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            if (asJson) {
                for (const json& block : blocksOf(r))
                    EXPECT_EQ(block["Command Status"]["Status"], "Success");
            }
            EXPECT_GOLDEN(golden, e2e::hostNeutral(r));
        }
    }
}

TEST(HbaShowAll, SectionsOfTheDefaultHostInOrder) {
    const std::vector<json> blocks = blocksOf(runShowAll({"/c2", "show", "all", "J"}));
    ASSERT_EQ(blocks.size(), 1u);
    const json& data = blocks[0]["Response Data"];
    EXPECT_EQ(keysOf(data),
              (std::vector<std::string>{
                  "Basics", "Version", "PCI Version", "Pending Images in Flash", "Status",
                  "Supported Adapter Operations", "Supported PD Operations", "HwCfg", "Boot",
                  "Capabilities", "Secure Boot", "Security Protocol properties",
                  "Enclosure Information", "Physical Device Information"}));
    // Every drive of the host has its row and its detail; the enclosure
    // device has none.
    size_t details = 0;
    for (auto it = data["Physical Device Information"].begin();
         it != data["Physical Device Information"].end(); ++it)
        details += it.key().find(" - Detailed Information") != std::string::npos;
    EXPECT_GT(details, 0u);
    EXPECT_EQ(keysOf(data["Physical Device Information"]).size(), 2 * details);
}

// Manufacturing page 5 unreadable in NVRAM (discovery reads the current one): "Basics" holds only the controller, the
// later sections all come, and the command fails with the step's status,
// the one its detailed status holds.
TEST(HbaShowAll, AFailedEarlyStepFailsTheCommand) {
    const nlohmann::json faults =
        nlohmann::json::parse(R"([{"kind": "mpi", "pageKey": "9/5", "action": 6, "iocStatus": "0x0022"}])");
    const e2e::RunResult r = runShowAll({"/c2", "show", "all", "J"}, "default-host", faults);
    const std::vector<json> blocks = blocksOf(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    const json& status = blocks[0]["Command Status"];
    EXPECT_EQ(status["Status"], "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
    ASSERT_TRUE(status.contains("Detailed Status")) << r.out;
    ASSERT_EQ(status["Detailed Status"].size(), 1u);
    EXPECT_EQ(status["Detailed Status"][0]["Ctrl"], 2);
    EXPECT_EQ(status["Detailed Status"][0]["Status"], "Failed");
    EXPECT_NE(status["Detailed Status"][0]["ErrCd"], 0);
    const json& data = blocks[0]["Response Data"];
    EXPECT_EQ(data["Basics"], json::parse(R"({"Controller": 2})"));
    EXPECT_TRUE(data.contains("Physical Device Information"));
    EXPECT_TRUE(data.contains("Enclosure Information"));
}

}  // namespace
