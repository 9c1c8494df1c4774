// /cx show of the IT adapter /c2 on the IT host (the built-in RAID host with
// an IT adapter): the basic block and the drive table against golden files,
// the single-property forms on the host and on a board left unprogrammed,
// /call show with /c2 in it, the steps that fail the command, and the
// drive tables of the topology fixtures. The host clock stands still under
// libfaketime, so that "System Time" holds in the golden files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::ordered_json;

const char* const kNow = "2026-03-14 15:09:26";

std::string hvkFixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/hvk/" + name + ".json";
}

struct ShowRun {
    e2e::RunResult result;
    std::string simDir;
};

// The command on a fresh state folder of the fixture `host` (or a scenario
// file by its path), with `faults` as the stand-in's fault rules; the
// library's debug log stays in the run's own folder.
ShowRun runShow(const std::vector<std::string>& args, const std::string& host = "default-host",
                const nlohmann::json& faults = nlohmann::json()) {
    ShowRun run;
    run.simDir = e2e::makeTempDir();
    if (!faults.is_null())
        std::ofstream(run.simDir + "/hvk-faults.json") << faults.dump();
    e2e::RunOptions options;
    options.env["TOVRANE_SIM_DIR"] = run.simDir;
    options.env["TOVRANE_SIM_SCENARIO"] =
        host.find('/') == std::string::npos ? hvkFixture(host) : host;
    options.env["TZ"] = "UTC";
    options.wrapper = e2e::clockStoppedAt(kNow);
    options.workDir = e2e::makeTempDir();
    options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
    run.result = e2e::run(args, options);
    return run;
}

// The result blocks of a J run, in order.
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

json oneBlock(const e2e::RunResult& r) {
    const std::vector<json> blocks = blocksOf(r);
    if (blocks.size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return blocks[0];
}

// The status a block prints agrees with the exit code.
void expectHonestExit(const e2e::RunResult& r, const json& block) {
    const std::string status = block["Command Status"].value("Status", "");
    if (status == "Success")
        EXPECT_EQ(r.exitCode, 0) << r.out;
    else
        EXPECT_NE(r.exitCode, 0) << r.out;
}

std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(HbaShow, ControllerShowMatchesItsGoldenFiles) {
    for (bool asJson : {false, true}) {
        std::vector<std::string> args = {"/c2", "show"};
        if (asJson)
            args.push_back("J");
        const std::string golden = asJson ? "hba/c2_show_J.txt" : "hba/c2_show.txt";
        SCOPED_TRACE(golden);
        const ShowRun run = runShow(args);
        EXPECT_XML_OK(run.result);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
        EXPECT_GOLDEN(golden, e2e::hostNeutral(run.result));
    }
}

// The basic block's members in their order, the drive table after them.
TEST(HbaShow, TheBasicBlockComesFirstInItsOrder) {
    const ShowRun run = runShow({"/c2", "show", "J"});
    const json block = oneBlock(run.result);
    expectHonestExit(run.result, block);
    const std::vector<std::string> keys = keysOf(block["Response Data"]);
    const std::vector<std::string> basic = {"Product Name", "Serial Number", "SAS Address",
                                            "PCI Address",  "System Time",   "FW Package Build"};
    ASSERT_GE(keys.size(), basic.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + basic.size()), basic);
    // (The legend is text only: the JSON writer leaves it out.)
    const std::vector<std::string> tail = {
        "Board Name",        "Board Assembly",         "Board Tracer Number",
        "Security Protocol", "Package Stamp Mismatch", "Physical Drives",
        "PD LIST",           "Requested Boot Drive"};
    ASSERT_GE(keys.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - tail.size(), keys.end()), tail);
    EXPECT_EQ(block["Response Data"]["System Time"], "03/14/2026 15:09:26");
}

// One single-property form on one host, with the stand-in's fault rules
// (JSON, or ""): its golden file, whether it succeeds and whether it prints
// rows.
struct PropertyCase {
    const char* host;
    const char* property;
    const char* faults;
    const char* golden;  // the file's stem under golden/hba
    bool succeeds;
    bool rows;
};

// Manufacturing page 0's NVRAM copy (discovery reads the current one), BIOS
// page 2 and PCIe IO unit page 1's header (discovery reads the page only).
const char* const kBoardPageFails =
    R"([{"kind": "mpi", "pageKey": "9/0", "action": 6, "iocStatus": "0x0022"}])";
const char* const kBiosPageFails = R"([{"kind": "mpi", "pageKey": "2/2", "iocStatus": "0x0022"}])";
const char* const kPcieUnitPageFails =
    R"([{"kind": "mpi", "pageKey": "15/0x1B/1", "action": 0, "iocStatus": "0x0022"}])";

const PropertyCase kPropertyCases[] = {
    {"default-host", "sasadd", "", "default-host_sasadd", true, true},
    {"default-host", "tracernumber", "", "default-host_tracernumber", true, true},
    {"default-host", "boardname", "", "default-host_boardname", true, true},
    {"default-host", "assemblynumber", "", "default-host_assemblynumber", true, true},
    {"default-host", "bootdrive", "", "default-host_bootdrive", true, true},
    {"default-host", "htbparams", "", "default-host_htbparams", true, true},
    {"default-host", "temperature", "", "default-host_temperature", true, true},
    {"default-host", "refClk", "", "default-host_refClk", true, true},
    {"default-host", "perst", "", "default-host_perst", true, true},
    // A board left unprogrammed: no address, no tracer number, no sensors,
    // a manufacturing page 11 too short for the trace buffer sizes.
    {"unprogrammed", "sasadd", "", "unprogrammed_sasadd", true, true},
    {"unprogrammed", "tracernumber", "", "unprogrammed_tracernumber", true, true},
    {"unprogrammed", "temperature", "", "unprogrammed_temperature", false, true},
    {"unprogrammed", "htbparams", "", "unprogrammed_htbparams", false, true},
    // BIOS page 2 requests no drive.
    {"sgpio", "bootdrive", "", "sgpio_bootdrive", true, true},
    // Pages that cannot be read.
    {"default-host", "tracernumber", kBoardPageFails, "board_page_fails_tracernumber", false,
     false},
    {"default-host", "bootdrive", kBiosPageFails, "bios_page_fails_bootdrive", false, false},
    {"default-host", "refClk", kPcieUnitPageFails, "pcie_page_fails_refClk", false, true},
    {"default-host", "perst", kPcieUnitPageFails, "pcie_page_fails_perst", false, true},
};

TEST(HbaShow, SinglePropertyFormsMatchTheirGoldenFiles) {
    for (const PropertyCase& c : kPropertyCases) {
        const std::string stem = std::string("hba/") + c.golden;
        SCOPED_TRACE(stem);
        const nlohmann::json faults =
            *c.faults ? nlohmann::json::parse(c.faults) : nlohmann::json();
        const ShowRun text = runShow({"/c2", "show", c.property}, c.host, faults);
        EXPECT_XML_OK(text.result);
        EXPECT_EQ(text.result.exitCode == 0, c.succeeds) << text.result.out;
        EXPECT_GOLDEN(stem + ".txt", e2e::hostNeutral(text.result));

        const ShowRun asJson = runShow({"/c2", "show", c.property, "J"}, c.host, faults);
        const json block = oneBlock(asJson.result);
        EXPECT_EQ(block["Command Status"]["Status"], c.succeeds ? "Success" : "Failure");
        expectHonestExit(asJson.result, block);
        EXPECT_EQ(block.value("Response Data", json::object()).contains("Controller Properties"),
                  c.rows)
            << asJson.result.out;
    }
}

// The IT host with PCIe IO unit page 1's ControlFlags (page bytes 8-9) set
// to `flags`, as a scenario file of its own.
std::string hostWithPcieControlFlags(unsigned flags) {
    std::ifstream in(hvkFixture("default-host"));
    nlohmann::json patch = nlohmann::json::parse(in);
    for (nlohmann::json& op : patch) {
        if (op.value("path", "") != "/hvk")
            continue;
        for (nlohmann::json& adapter : op["value"]["adapters"]) {
            if (adapter.value("minor", -1) != 0)
                continue;
            nlohmann::json& current = adapter["pages"]["15/0x1B/1"]["current"];
            std::string page = current;
            char word[5];
            std::snprintf(word, sizeof(word), "%02x%02x", flags & 0xFF, (flags >> 8) & 0xFF);
            page.replace(16, 4, word);
            current = page;
        }
    }
    const std::string path = e2e::makeTempDir() + "/pcie-flags.json";
    std::ofstream(path) << patch.dump();
    return path;
}

// Each override field of the control flags read on its own: the reference
// clock from bits 9-11, PERST from bits 12-14.
TEST(HbaShow, ReferenceClockAndPerstFollowTheControlFlags) {
    struct Case {
        unsigned flags;
        const char* refClk;
        const char* perst;
    };
    const Case cases[] = {
        {0x1200, "Enable", "Deasserted"},
        {0x2400, "Disable", "Asserted"},
        {0x3600, "Unknown", "Unknown"},
        {0x81FF, "Default", "Default (No Override)"},  // only bits outside both fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::string host = hostWithPcieControlFlags(c.flags);
        for (const char* property : {"refClk", "perst"}) {
            const e2e::RunResult r = runShow({"/c2", "show", property, "J"}, host).result;
            const json block = oneBlock(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            const json& rows = block["Response Data"]["Controller Properties"];
            ASSERT_EQ(rows.size(), 1u) << r.out;
            EXPECT_EQ(rows[0]["Value"], std::string(property) == "refClk" ? c.refClk : c.perst);
        }
    }
}

// A property word the HBA show does not serve is refused whole.
TEST(HbaShow, APropertyWithoutAnHbaFormIsUnsupported) {
    const ShowRun run = runShow({"/c2", "show", "sasaddhi", "J"});
    const json block = oneBlock(run.result);
    EXPECT_EQ(run.result.exitCode, 255) << run.result.out;
    EXPECT_EQ(block["Command Status"]["Status"], "Failure");
    EXPECT_EQ(block["Command Status"]["Description"], "Un-supported Command");
    EXPECT_FALSE(block.contains("Response Data")) << run.result.out;
}

// The output options do not turn the plain show into a property form.
TEST(HbaShow, NologStillShowsTheWholeController) {
    const ShowRun run = runShow({"/c2", "show", "nolog", "J"});
    const json block = oneBlock(run.result);
    EXPECT_EQ(block["Command Status"]["Status"], "Success") << run.result.out;
    EXPECT_TRUE(block["Response Data"].contains("Product Name"));
    EXPECT_FALSE(block["Response Data"].contains("Controller Properties"));
}

TEST(HbaShow, CallShowShowsC2InFull) {
    const ShowRun text = runShow({"/call", "show"});
    EXPECT_XML_OK(text.result);
    EXPECT_EQ(text.result.exitCode, 0) << text.result.out;
    EXPECT_GOLDEN("hba/call_show.txt", e2e::hostNeutral(text.result));

    const ShowRun all = runShow({"/call", "show", "J"});
    const std::vector<json> blocks = blocksOf(all.result);
    ASSERT_EQ(blocks.size(), 4u) << all.result.out;
    EXPECT_EQ(blocks[2]["Command Status"]["Controller"], 2);
    const ShowRun one = runShow({"/c2", "show", "J"});
    EXPECT_EQ(blocks[2]["Response Data"], oneBlock(one.result)["Response Data"]);
    EXPECT_EQ(blocks[3]["Command Status"]["Controller"], 3);
}

// A step that fails fails the command, whichever step it is; the other
// steps still report.
TEST(HbaShow, AFailingStepFailsTheCommand) {
    struct Case {
        const char* name;
        const char* faults;
        const char* description;
        const char* errMsg;  // "" when the block has no detailed status
        bool boardTexts;
        bool driveTable;
    };
    const Case cases[] = {
        // Manufacturing page 0's NVRAM copy unreadable (discovery reads the
        // current one): the block stops before the board texts, the drive
        // table still follows.
        {"board page", R"([{"kind": "mpi", "pageKey": "9/0", "action": 6, "iocStatus": "0x0022"}])",
         "Configuration page 9/0, which every adapter holds, answered invalid page.", "Failed to get Ctrl info",
         false, true},
        // BIOS page 2 unreadable: the result is printed at once, without
        // the table.
        {"bios page", R"([{"kind": "mpi", "pageKey": "2/2", "iocStatus": "0x0022"}])",
         "Failed to retreive Config Page BIOS 2.", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShowRun run =
            runShow({"/c2", "show", "J"}, "default-host", nlohmann::json::parse(c.faults));
        const json block = oneBlock(run.result);
        const json& status = block["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << run.result.out;
        EXPECT_NE(run.result.exitCode, 0);
        EXPECT_EQ(status["Description"], c.description);
        if (*c.errMsg) {
            ASSERT_TRUE(status.contains("Detailed Status")) << run.result.out;
            EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], c.errMsg);
            EXPECT_EQ(status["Detailed Status"][0]["Ctrl"], 2);
        }
        const json response = block.value("Response Data", json::object());
        EXPECT_TRUE(response.contains("Product Name"));
        EXPECT_EQ(response.contains("Board Name"), c.boardTexts);
        EXPECT_EQ(response.contains("PD LIST"), c.driveTable);
    }
}

// The drive table of a J run as text: the two counts, then one line a row,
// its values in column order.
std::string driveTableView(const json& response) {
    std::string view = "Physical Drives = " + response.value("Physical Drives", json()).dump() +
                       "\nRequested Boot Drive = " +
                       response.value("Requested Boot Drive", std::string("<none>")) + "\n";
    for (const json& row : response.value("PD LIST", json::array())) {
        std::string line;
        for (auto it = row.begin(); it != row.end(); ++it)
            line += (line.empty() ? "" : " | ") +
                    (it->is_string() ? "'" + it->get<std::string>() + "'" : it->dump());
        view += line + "\n";
    }
    return view;
}

// Each topology fixture's drive table against its golden file, with the line
// that shows what the fixture is for.
TEST(HbaShow, DriveTablesOfTheTopologyFixtures) {
    struct Case {
        const char* fixture;
        const char* shows;  // a part of the view that must be there
    };
    const Case cases[] = {
        // NVMe drives on PCIe lanes, after the enclosure, models from Identify.
        {"trimode", "' :8' | 8 | 'JBOD' | '-' | '2.910 TB' | 'NVMe' | 'SSD'"},
        // The drive seen on both ports is one row.
        {"dualpath", "Physical Drives = 1\n"},
        // Both zones of the enclosure are one enclosure's slots 0-6.
        {"zoned", "'0:6' | 7 |"},
        // A backplane without an enclosure device: no enclosure, no boot drive.
        {"sgpio", "Requested Boot Drive = Not Set\n' :0' | 0 |"},
        // 520-byte blocks count as blocks of 520 bytes.
        {"blocksize520", "'3.554 TB' | 'SAS' | 'HDD' | 'N' | '-' | '520B'"},
        // The device that refuses INQUIRY is left out of the list.
        {"unknown-device", "Physical Drives = 8\n"},
        // The drive whose INQUIRY stays busy is left out, the ids after it shift.
        {"inquiry-fails", "'0:0' | 1 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const ShowRun run = runShow({"/c2", "show", "J"}, c.fixture);
        const json block = oneBlock(run.result);
        EXPECT_EQ(block["Command Status"]["Status"], "Success") << run.result.out;
        EXPECT_EQ(run.result.exitCode, 0);
        const std::string view = driveTableView(block.value("Response Data", json::object()));
        EXPECT_NE(view.find(c.shows), std::string::npos) << view;
        EXPECT_GOLDEN(std::string("hba/drives_") + c.fixture + ".txt", view);
    }
}

// 300 drives and 4 SEPs: the 256 devices the cache keeps, each drive a row
// of its own, in enclosure and slot order.
TEST(HbaShow, ManyDevicesListTheDrivesKept) {
    const ShowRun run = runShow({"/c2", "show", "J"}, "many-devices");
    const json block = oneBlock(run.result);
    EXPECT_EQ(block["Command Status"]["Status"], "Success") << run.result.out;
    const json& response = block["Response Data"];
    const json& rows = response["PD LIST"];
    EXPECT_EQ(rows.size(), 252u);
    EXPECT_EQ(response["Physical Drives"], rows.size());
    std::set<long> ids;
    std::pair<long, long> last{-1, -1};
    for (const json& row : rows) {
        ids.insert(row["DID"].get<long>());
        const std::string place = row["EID:Slt"];
        const std::pair<long, long> at{std::stol(place.substr(0, place.find(':'))),
                                       std::stol(place.substr(place.find(':') + 1))};
        EXPECT_LT(last, at) << place;
        last = at;
    }
    EXPECT_EQ(ids.size(), rows.size());
}

}  // namespace
