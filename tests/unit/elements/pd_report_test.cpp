// The drive rows, their legends and the detailed drive report, on the
// simulator's built-in host and on scenarios of SAS, SATA and NVMe drives in
// and out of enclosures, dual-path, failed and missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/Golden.h"
#include "tests/unit/elements/ElementsHarness.h"
#include "tests/unit/elements/ReportText.h"

namespace {

using elemtest::Json;

using elemtest::legacyText;

// Lines the row cases write, after the text of the result.
std::string gLines;

PhysicalDevice* managedDrive(Controller* ctrl, U16 deviceId) {
    RaidManager* manager = RaidManager::getInstance(ctrl);
    static bool built = false;
    if (manager && !built)
        built = manager->initialize() == 0;
    return manager ? manager->getPd(deviceId) : nullptr;
}

// One report of the drives named, built by `fill` into one result object.
template <typename Fill>
std::string report(const Json& scenario, std::initializer_list<U16> ids, Fill fill,
                   bool oem = false) {
    elemtest::SimHost host(scenario);
    std::vector<U16> drives(ids);
    return host.run([&] {
        isOEMzr = oem;
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        json::Object result;
        std::string statuses;
        for (U16 id : drives) {
            PhysicalDevice* pd = managedDrive(ctrl, id);
            if (!pd) {
                statuses += " " + std::to_string(id) + ":none";
                continue;
            }
            statuses += " " + std::to_string(id) + ":" + std::to_string(fill(*pd, result));
        }
        return "status" + statuses + "\n" + legacyText(result) + gLines;
    });
}

// The built-in host as the simulator saves it, changed by `change`.
Json builtInWith(const std::function<void(Json&)>& change) {
    elemtest::SimHost builtIn(Json{});
    builtIn.run([] { return std::string(elemtest::firstController() ? "" : "no controller"); });
    Json state = builtIn.state();
    state.erase("faults");
    change(state);
    return state;
}

Json& driveOf(Json& state, U16 deviceId) {
    for (Json& d : state["controllers"][0]["drives"])
        if (d["deviceId"] == deviceId)
            return d;
    static Json none;
    return none;
}

// One line per row: each member as name=value, texts quoted, so that a null
// or a number is told from a text.
std::string cellsOf(const json::Object& row) {
    std::string line;
    for (auto it = row.Begin(); it != row.End(); ++it) {
        json::UnknownElement::const_toStringVisitor text;
        (*it).element.Accept(text);
        const bool quoted = text.type != json::TYPE_NUMBER;
        line += (*it).name + "=" + (quoted ? "\"" + text.str + "\"" : text.str) + "|";
    }
    return line;
}

int rowOf(PhysicalDevice& pd, json::Object& result) {
    json::Object row;
    const int status = pd.PdInfo(row);
    (void)result;
    gLines += cellsOf(row) + "\n";
    return status;
}

int jbodRowOf(PhysicalDevice& pd, json::Object& result) {
    json::Object row;
    const int status = pd.pdJbodInfo(row);
    (void)result;
    gLines += cellsOf(row) + "\n";
    return status;
}

int detailOf(PhysicalDevice& pd, json::Object& r) {
    return pd.PdInfoDetail(r);
}

// Rows of every drive kind the built-in host has: SAS and SATA members of
// disk groups, a global spare, an unconfigured SSD and a directly attached
// NVMe drive.
TEST(DriveReport, RowsOfTheBuiltInHost) {
    EXPECT_FIXTURE_GOLDEN("drives/rows_builtin.txt", report(Json{}, {8, 9, 10, 15, 16, 11}, rowOf));
    EXPECT_FIXTURE_GOLDEN("drives/jbod_rows_builtin.txt",
                          report(Json{}, {8, 10, 16, 11}, jbodRowOf));
}

TEST(DriveReport, DetailOfTheBuiltInHost) {
    EXPECT_FIXTURE_GOLDEN("drives/detail_builtin.txt",
                          report(Json{}, {8, 10, 11, 12, 13, 15, 16}, detailOf));
}

// A failed member, counters and a predictive failure, and a drive whose
// record carries no temperature reading.
TEST(DriveReport, DetailOfFailedAndFlaggedDrives) {
    const Json scenario = builtInWith([](Json& s) {
        driveOf(s, 8)["state"] = "failed";
        driveOf(s, 9)["mediaErrors"] = 12;
        driveOf(s, 9)["otherErrors"] = 3;
        driveOf(s, 10)["predictiveFailures"] = 2;
        driveOf(s, 16)["temperature"] = 255;
    });
    const std::string out = report(scenario, {8, 9, 10, 16}, [](PhysicalDevice& pd, json::Object& r) {
        return pd.PdInfoDetail(r);
    });
    EXPECT_FIXTURE_GOLDEN("drives/detail_flagged.txt", out);
    // No reading is never shown as a temperature of 255 degrees.
    EXPECT_EQ(out.find("255C"), std::string::npos);
}

// Scenarios of drives in and out of enclosures, dual-path, failed, missing,
// rebuilding, JBOD and stopped.
TEST(DriveReport, ScenarioRowsAndDetails) {
    const Json direct = elemtest::fixture("drives/direct_and_failed.json");
    EXPECT_FIXTURE_GOLDEN("drives/rows_direct_and_failed.txt",
                          report(direct, {0, 1, 2, 3, 4, 20, 21}, rowOf));
    EXPECT_FIXTURE_GOLDEN("drives/jbod_rows_direct_and_failed.txt",
                          report(direct, {3, 20}, jbodRowOf));
    EXPECT_FIXTURE_GOLDEN("drives/detail_direct_and_failed.txt",
                          report(direct, {1, 2, 4, 20, 21}, detailOf));
    const Json dual = elemtest::fixture("config/dual_path_enclosures.json");
    EXPECT_FIXTURE_GOLDEN("drives/detail_dual_path.txt", report(dual, {0, 4}, detailOf));
    const Json missing = elemtest::fixture("config/missing_member_and_array.json");
    const std::string missingRows = report(missing, {0, 1, 2, 6, 7, 8}, rowOf);
    EXPECT_FIXTURE_GOLDEN("drives/rows_missing_and_rebuild.txt", missingRows);
    // The missing array of the second disk group does not hide the disk
    // group of the drives after it.
    EXPECT_NE(missingRows.find("DID=7|State=\"Rbld\"|DG=2|"), std::string::npos);
}

// What the drive members of a scenario may not say: a tape in a disk group,
// as a spare or on a SATA link, and ports beyond two paths or port 63.
TEST(DriveReport, DriveMembersThatDoNotLoad) {
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
        {"tape in a disk group", [](Json& c) { c["diskGroups"][0]["spans"][0][1] = 21; }},
        {"tape as a spare", [](Json& c) { c["spares"][0]["drive"] = 21; }},
        {"SATA tape", [](Json& c) { c["drives"][5]["tape"] = true; }},
        {"tape not a bool", [](Json& c) { c["drives"][6]["tape"] = 1; }},
        {"three ports", [](Json& c) { c["drives"][0]["ports"] = Json::array({1, 2, 3}); }},
        {"port 64", [](Json& c) { c["drives"][0]["ports"] = Json::array({64}); }},
        {"ports not a list", [](Json& c) { c["drives"][0]["ports"] = 1; }},
    };
    for (const auto& c : cases) {
        Json scenario = elemtest::fixture("drives/direct_and_failed.json");
        c.second(scenario["controllers"][0]);
        elemtest::SimHost host(scenario);
        const std::string out = host.run(
            [] { return std::string(elemtest::firstController() ? "loaded" : "refused"); });
        EXPECT_EQ(out, "refused") << c.first;
    }
    // The same host with good values loads.
    Json scenario = elemtest::fixture("drives/direct_and_failed.json");
    scenario["controllers"][0]["drives"][0]["ports"] = Json::array({"0x3F", 2});
    elemtest::SimHost host(scenario);
    EXPECT_EQ(host.run([] { return std::string(elemtest::firstController() ? "loaded" : "refused"); }),
              "loaded");
}

TEST(DriveReport, OemWording) {
    EXPECT_FIXTURE_GOLDEN("drives/rows_oem.txt",
                          report(Json{}, {8, 11}, rowOf, /*oem=*/true));
    // The drive without a path address loses its path row, not its key.
    const std::string detail = report(Json{}, {11}, detailOf, /*oem=*/true);
    EXPECT_FIXTURE_GOLDEN("drives/detail_oem.txt", detail);
    EXPECT_NE(detail.find("Data Integrity Eligible = No"), std::string::npos);
    EXPECT_NE(detail.find("Port Information :"), std::string::npos);
    EXPECT_EQ(detail.find("WWID"), std::string::npos);
}

TEST(DriveReport, UnknownDriveAddsNothing) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        PdDataOxu data(ctrl, new PdIdOxu(255, 255, 99, 0xFFFF));
        json::Object row, jbod, detail;
        const int s1 = data.PdInfo(row);
        const int s2 = data.pdJbodInfo(jbod);
        const int s3 = data.PdInfoDetail(detail);
        return std::to_string(s1) + " " + std::to_string(s2) + " " + std::to_string(s3) + " " +
               std::to_string(row.Empty() && jbod.Empty() && detail.Empty());
    });
    EXPECT_EQ(out, "12 12 12 1");
}

TEST(DriveReport, Legends) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        PdDataOxu data(nullptr, new PdIdOxu(255, 255, 8, 0xFFFF));
        isOEMzr = false;
        std::string text = data.getLegends() + "--\n" + data.getJBODLegends() + "--\n";
        isOEMzr = true;
        text += data.getLegends() + "--\n" + data.getJBODLegends();
        return text;
    });
    EXPECT_FIXTURE_GOLDEN("drives/legends.txt", out);
}

}  // namespace
