// The VPD dump against a simulated host: both regions laid out keyword by
// keyword, records that do not follow the layout written raw, the MPB
// checksum statuses, and the refusals, which never touch the output file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

constexpr const char* kT0 = "2026-12-27 08:00:00";
// Opcode of the VPD read, used to make that read fail and to tell refusals decided before sending
// from those the controller gives.
constexpr const char* kVpdRead = "0x010E0384";

// The built-in host with controller 0's VPD changed.
std::string hostWithVpd(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(
        name, [&](json& doc) { change(doc["controllers"][0]["vpd"]); }, {"/c0", "show"});
}

// Keeps exists apart from file, because an unprogrammed region leaves a file that is there but
// empty, and the text alone could not tell that from no file.
struct Dump {
    e2e::RunResult run;
    std::string file;
    bool exists;
};

// Each call writes into a new temporary directory, so a file found afterwards was made by this run
// and not left by an earlier one.
Dump dump(const SimHost& host, const std::vector<std::string>& options,
          const std::string& ctrl = "/c0") {
    const std::string path = e2e::makeTempDir() + "/vpd.txt";
    std::vector<std::string> args = {ctrl, "get", "vpd"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("file=" + path);
    // Braced initialisers are evaluated from left to right, so the command has finished before its
    // file is read and tested. Reordering the fields of Dump would break this.
    Dump d{host.run(args, kT0), e2e::fileText(path), std::ifstream(path).good()};
    EXPECT_XML_OK(d.run);
    return d;
}

TEST(VpdDump, BothRegionsAreLaidOutKeywordByKeyword) {
    SimHost host;
    // No region option is given, so comparing this file with the region 0 golden text also fixes
    // region 0 as the default.
    const Dump r0 = dump(host, {});
    EXPECT_EQ(r0.run.exitCode, 0) << r0.run.out;
    const Dump r1 = dump(host, {"region=1"});
    EXPECT_EQ(r1.run.exitCode, 0) << r1.run.out;
    EXPECT_GOLDEN("ctrllogs/vpd_region0.txt", r0.file);
    EXPECT_GOLDEN("ctrllogs/vpd_region1.txt", r1.file);
    const e2e::RunResult j = host.run({"/c0", "get", "vpd", "file=" + e2e::makeTempDir() + "/v", "J"}, kT0);
    json doc;
    // Checks that the output is a single JSON document and fills doc for the check below.
    EXPECT_ONE_JSON(j, doc);
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Description"], "Get VPD Succeeded.");
    // region=256 is judged whole, not taken as region 0 by its low byte.
    const Dump wide = dump(host, {"region=256"});
    EXPECT_EQ(wide.run.exitCode, 255) << wide.run.out;
    EXPECT_NE(wide.run.out.find("Invalid VPD region"), std::string::npos) << wide.run.out;
    EXPECT_FALSE(wide.exists);
}

TEST(VpdDump, RecordsOffTheLayoutAreWrittenRaw) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* region;
    };
    // Every case departs from the layout in one region and then asks for that same region.
    const std::vector<Case> cases = {
        {"region 0 with PN/SN keywords",
         [](json& v) { v["region0"]["readOnly"][0][0] = "PN"; }, "region=0"},
        {"region 0 ending in another tag", [](json& v) { v["region0"]["endTag"] = 0x78; },
         "region=0"},
        {"region 0 with a two-byte RV",
         [](json& v) {
             // Identifier "AB", the eight V keywords of one byte, RV of 2.
             std::string hex = "820200" "4142" "902800";
             // Each round adds four bytes: for k = 3 they are 56 33 01 41, that is the keyword V3,
             // a length of one and the value "A". The digit 3 put before k forms the ASCII code of
             // the digit.
             for (int k = 0; k < 8; ++k)
                 hex += "56" + std::string("3") + std::to_string(k) + "0141";
             hex += "525602" "0000" "79";
             // Replaces the whole region0 object, so none of its structured fields remain beside
             // the hex bytes.
             v["region0"] = {{"hex", hex}};
         },
         "region=0"},
        {"region 1 ending in a small tag other than 0x78",
         [](json& v) { v["region1"]["endTag"] = 0x79; }, "region=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(hostWithVpd("raw_vpd", c.change));
        const Dump d = dump(host, {c.region});
        EXPECT_EQ(d.run.exitCode, 0) << d.run.out;
        EXPECT_NE(d.run.out.find("Get VPD Succeeded."), std::string::npos) << d.run.out;
        // Raw output is the full 256 bytes of the region, starting with the identifier tag 0x82,
        // and the command still reports success.
        EXPECT_EQ(d.file.size(), 256u);
        // The cast is needed where char is signed: 0x82 would otherwise be -126 and not equal 130.
        EXPECT_EQ(static_cast<unsigned char>(d.file[0]), 0x82);
    }
}

TEST(VpdDump, LongValuesAreCutToTheirField) {
    SimHost host(hostWithVpd("long_name", [](json& v) {
        v["region0"]["identifier"] = std::string(120, 'n');
    }));
    const Dump d = dump(host, {});
    EXPECT_EQ(d.run.exitCode, 0);
    // The leading colon and the trailing newline make the match exact: of the 120 letters 99 must
    // remain, and 98 or 100 would both fail.
    EXPECT_NE(d.file.find(": " + std::string(99, 'n') + "\n"), std::string::npos) << d.file;
}

TEST(VpdDump, UnprogrammedAndBadChecksumRegions) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* description;
        bool empty;
    };
    // An unprogrammed region and a bad checksum are reported in the description, not as errors, so
    // all three cases expect exit code 0.
    const std::vector<Case> cases = {
        {"not programmed", [](json& v) { v["region1"] = {{"hex", "00"}}; },
         "VPD information is not programmed on this controller", true},
        {"not programmed, bad checksum",
         [](json& v) {
             v["region1"] = {{"hex", "00"}};
             v["mpbChecksumInvalid"] = true;
         },
         "The checksum for MPB is invalid, VPD information is not programmed on this controller",
         true},
        {"programmed, bad checksum", [](json& v) { v["mpbChecksumInvalid"] = true; },
         "Get VPD is success. The checksum for MPB is invalid.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(hostWithVpd("mpb_vpd", c.change));
        const Dump d = dump(host, {"region=1"});
        EXPECT_EQ(d.run.exitCode, 0) << d.run.out;
        // The prefix ties the match to the start of the description. Without it the first case
        // would also accept the second one's text, which ends with the same words.
        EXPECT_NE(d.run.out.find(std::string("Description = ") + c.description), std::string::npos)
            << d.run.out;
        // The file is made even when there is nothing to put in it.
        EXPECT_TRUE(d.exists);
        EXPECT_EQ(d.file.empty(), c.empty);
    }
}

TEST(VpdDump, RefusalsLeaveTheFileAlone) {
    struct Case {
        const char* name;
        std::string ctrl;
        std::vector<std::string> options;
        json faults;
        int exitCode;
        const char* description;
        bool sent;
    };
    // The first two cases are turned down before anything is sent and end with 255; in the third
    // the controller refuses the read and its status 12 becomes the exit code.
    const std::vector<Case> cases = {
        {"region 2", "/c0", {"region=2"}, json(), 255, "Invalid VPD region", false},
        {"no MPB VPD", "/c1", {"region=1"}, json(), 255,
         "Controller does not support flashing VPD in MPB", false},
        {"read refused", "/c0", {}, json::array({{{"opcode", kVpdRead}, {"call", 1}, {"status", 12}}}),
         12, "Get VPD Failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host;
        if (!c.faults.is_null())
            host.faults(c.faults);
        const std::string dir = e2e::makeTempDir();
        std::ofstream(dir + "/old.txt") << "kept";
        // Two runs per case: one where the file does not exist yet and one where it already holds
        // text.
        for (const char* name : {"new.txt", "old.txt"}) {
            std::vector<std::string> args = {c.ctrl, "get", "vpd"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back("file=" + dir + "/" + name);
            const e2e::RunResult r = host.run(args, kT0);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            EXPECT_NE(r.out.find(std::string("Description = ") + c.description), std::string::npos)
                << r.out;
            // Set again because the first run used up the fault on call 1; otherwise the run on
            // old.txt could succeed and overwrite it.
            if (!c.faults.is_null())
                host.faults(c.faults);
        }
        EXPECT_FALSE(std::ifstream(dir + "/new.txt").good());
        EXPECT_EQ(e2e::fileText(dir + "/old.txt"), "kept");
        // Covers both runs of the case: no read at all may have gone out when sent is false, and
        // at least one must have when it is true.
        EXPECT_EQ(host.mailboxes(kVpdRead).empty(), !c.sent);
    }
}

}  // namespace
