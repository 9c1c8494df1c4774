// /cx/lnx show on an IT adapter: the lane table of the tri-mode host against
// golden files, and a table of selections and refusals with the status each
// prints and the exit code that goes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::ordered_json;

e2e::RunResult runLanes(const std::vector<std::string>& args, const std::string& host,
                        const std::string& faults = "") {
    const e2e::HvkHost h(e2e::hvkFixture(host));
    if (!faults.empty())
        h.faults(faults);
    return h.run(args);
}

json laneBlock(const e2e::RunResult& r) {
    nlohmann::json checked;
    EXPECT_ONE_JSON(r, checked);
    const json doc = json::parse(e2e::payload(r.out), nullptr, false);
    if (!doc.is_object() || !doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0];
}

TEST(HbaLanes, TheTriModeLaneTableMatchesItsGoldenFiles) {
    for (bool asJson : {false, true}) {
        std::vector<std::string> args = {"/c2/lnall", "show"};
        if (asJson)
            args.push_back("J");
        const std::string golden = asJson ? "hba/lanes_trimode_J.txt" : "hba/lanes_trimode.txt";
        SCOPED_TRACE(golden);
        const e2e::RunResult r = runLanes(args, "trimode");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(golden, e2e::hostNeutral(r));
    }
}

struct LaneCase {
    const char* name;
    std::vector<std::string> args;
    const char* faults;
    const char* status;       // "Success" or "Failure"
    const char* description;  // the status block's description
    std::vector<int> shown;   // LaneNo of each row under "LaneInformation"
    std::vector<int> refused; // "Lane No" of each row under "Detailed Status"
};

// PCIe device page 0 (extended type 0x1D) cannot be read by the command:
// the library reads the pages without asking their header, the command asks
// it first (after the library's one walk from handle 0xFFFF).
const char* const kDevicePageFails =
    R"([{"kind": "mpi", "pageKey": "15/0x1D/0", "action": 0, "call": 2, "times": 10,
         "iocStatus": "0x0022"}])";
// The lane table the library builds cannot be had.
const char* const kPcieUnitPage0Fails =
    R"([{"kind": "mpi", "pageKey": "15/0x1B/0", "iocStatus": "0x0022"}])";

const std::vector<LaneCase>& laneCases() {
    static const std::vector<LaneCase> cases = {
        {"one lane", {"/c2/ln8", "show", "J"}, "", "Success", "None", {8}, {}},
        {"two lanes", {"/c2/ln0,12", "show", "J"}, "", "Success", "None", {0, 12}, {}},
        {"a lane past the table", {"/c2/ln30", "show", "J"}, "", "Failure", "None", {}, {30}},
        {"one valid, one past", {"/c2/ln3,16", "show", "J"}, "", "Failure", "None", {3}, {16}},
        {"set", {"/c2/ln0", "set", "lanespeed=8", "J"}, "", "Failure", "Un-supported command",
         {}, {}},
        {"unreadable device pages", {"/c2/ln8", "show", "J"}, kDevicePageFails, "Success", "None",
         {8}, {}},
        {"unreadable IO unit page 0", {"/c2/lnall", "show", "J"}, kPcieUnitPage0Fails, "Failure",
         "Unable to retrieve PcieIoUnitPage0 information", {}, {}},
    };
    return cases;
}

TEST(HbaLanes, SelectionsAndRefusalsPrintTheirRowsAndStatus) {
    for (const LaneCase& c : laneCases()) {
        SCOPED_TRACE(c.name);
        const e2e::RunResult r = runLanes(c.args, "trimode", c.faults);
        EXPECT_XML_OK(r);
        const json block = laneBlock(r);
        const json& status = block["Command Status"];
        EXPECT_EQ(status.value("Status", ""), c.status) << r.out;
        EXPECT_EQ(status.value("Description", ""), c.description) << r.out;
        if (std::string(c.status) == "Success")
            EXPECT_EQ(r.exitCode, 0) << r.out;
        else
            EXPECT_NE(r.exitCode, 0) << r.out;

        std::vector<int> shown;
        const json data = block.value("Response Data", json::object());
        for (const json& row : data.value("LaneInformation", json::array()))
            shown.push_back(row.value("LaneNo", -1));
        EXPECT_EQ(shown, c.shown) << r.out;
        EXPECT_EQ(data.contains("Legacy Message"), false) << "the legend is text only";

        std::vector<int> refused;
        for (const json& row : status.value("Detailed Status", json::array())) {
            refused.push_back(row.value("Lane No", -1));
            EXPECT_EQ(row.value("ErrMsg", ""),
                      "Either LaneNo is Invalid or Exceeded Max lanes per controller");
            EXPECT_EQ(row.value("ErrCd", 0), 255);  // -1 as the detailed rows show it
        }
        EXPECT_EQ(refused, c.refused) << r.out;
    }
}

// A lane whose attached device's page cannot be read still shows its
// connection; only the device columns say "-".
TEST(HbaLanes, AnUnreadDevicePageLeavesTheDeviceColumnsBlank) {
    const e2e::RunResult r = runLanes({"/c2/ln8", "show", "J"}, "trimode", kDevicePageFails);
    const json block = laneBlock(r);
    const json row = block["Response Data"]["LaneInformation"][0];
    EXPECT_EQ(row.value("Device_Type", ""), "NVMe End Device");
    for (const char* key :
         {"Attach_PhyID", "Attach_DevHndl", "Port", "DIRAD", "DTYPE", "ABS", "Access"})
        EXPECT_EQ(row.value(key, ""), "-") << key;

    const e2e::RunResult fine = runLanes({"/c2/ln8", "show", "J"}, "trimode");
    const json fineRow = laneBlock(fine)["Response Data"]["LaneInformation"][0];
    EXPECT_EQ(fineRow.value("Attach_DevHndl", ""), "001a");
    EXPECT_EQ(fineRow.value("ABS", ""), "N");
}

}  // namespace
