// Enclosure and slot numbers that the fields of a drive address cannot hold,
// on the RAID controller /c0 and on the integrated-RAID adapter /c3 of one
// host: each command is refused whole and sends nothing that changes
// anything. Cut down to 16 and 8 bits, every number below would name a free
// drive (252:265 and 65788:9 are 252:9; 5:65536 and 65541:0 are 5:0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/changing_requests.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_host.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

const char* const kInvalidPds = "Invalid PDs specified";
const char* const kParserRefusal = "Invalid object range or count";

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

struct Case {
    std::vector<std::string> args;
    // The description of the refusal, or null where the parser refuses the
    // path (the path forms are held to the fields there).
    const char* description;
};

TEST(DriveNumbers, AboveTheirFieldsAreRefusedAndNothingIsSent) {
    const Case cases[] = {
        // The RAID path.
        {{"/c0", "add", "vd", "r1", "drives=252:265,266"}, kInvalidPds},
        {{"/c0", "add", "vd", "r1", "drives=65788:9,65788:10"}, kInvalidPds},
        // 499 typed is a slot number, not the "all" that drives=all stands for.
        {{"/c0", "add", "vd", "r0", "drives=252:499"}, kInvalidPds},
        {{"/c0", "add", "vd", "r0", "drives=252:11", "spares=252:265"}, kInvalidPds},
        {{"/c0", "add", "vd", "each", "r0", "drives=252:265"}, kInvalidPds},
        {{"/c0", "add", "jbod", "drives=252:265"}, kInvalidPds},
        {{"/c0", "set", "drivepowerstate=off", "drives=252:265"}, kInvalidPds},
        {{"/c0/v0", "start", "migrate", "type=r6", "option=add", "drives=252:265"}, kInvalidPds},
        {{"/c0/e252/s6", "start", "copyback", "target=252:265"}, kInvalidPds},
        {{"/c0/e252/s6", "start", "copyback", "target=65788:9"}, kInvalidPds},
        {{"/c0/e252/s265", "add", "hotsparedrive"}, nullptr},
        {{"/c0/e65788/s9", "show"}, nullptr},
        // The integrated-RAID path.
        {{"/c3", "add", "vd", "r1", "drives=5:65536,65537"}, kInvalidPds},
        {{"/c3", "add", "vd", "r1", "drives=65541:0,65541:1"}, kInvalidPds},
        {{"/c3", "add", "vd", "r1", "drives=5:131072,131073"}, kInvalidPds},
        {{"/c3", "add", "vd", "r1", "drives=5:256,257"}, kInvalidPds},
        {{"/c3/e5/s256", "add", "hotsparedrive"}, nullptr},
        {{"/c3/e65541/s0", "set", "bootdrive=on"}, nullptr},
    };
    for (const Case& c : cases) {
        for (const bool j : {false, true}) {
            std::vector<std::string> args = c.args;
            if (j)
                args.push_back("J");
            SCOPED_TRACE(joined(args));
            const e2e::SimHost host(e2e::hvkFixture("ir-unconfigured"));
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 255) << r.out;
            if (!c.description) {
                EXPECT_NE(r.out.find(kParserRefusal), std::string::npos) << r.out;
            } else if (j) {
                const json status = e2e::cmdStatusOf(r);
                EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
                EXPECT_EQ(status.value("Description", ""), c.description) << r.out;
            } else {
                EXPECT_NE(r.out.find("\nStatus = Failure\n"), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(std::string("\nDescription = ") + c.description + "\n"),
                          std::string::npos)
                    << r.out;
            }
            const std::vector<json> changing = e2e::changingRequests(host.dir());
            EXPECT_TRUE(changing.empty()) << changing.front().dump();
        }
    }
}

// The enclosure list of a download is not held to the field by the parser:
// a number above every device id names no enclosure, and gets the row of
// one that is not there under the number as typed.
TEST(DriveNumbers, AnEnclosureDownloadAboveTheDeviceIdsNamesNoEnclosure) {
    const struct {
        const char* path;
        const char* errMsg;
    } cases[] = {
        {"/c0/e65788", "Enclosure Device not present."},
        {"/c2/e65536", "Invalid expander Device ID."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const e2e::SimHost host(e2e::hvkFixture("ir-unconfigured"));
        e2e::RunOptions options;
        options.files["fw.bin"] = testfw::image("0400");
        const e2e::RunResult r = host.runWith({c.path, "download", "src=fw.bin", "J"}, options);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        const json rows = status.value("Detailed Status", json::array());
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0].value("Drive", ""), c.path);
        EXPECT_EQ(rows[0].value("ErrMsg", ""), c.errMsg);
        const std::vector<json> changing = e2e::changingRequests(host.dir());
        EXPECT_TRUE(changing.empty()) << changing.front().dump();
    }
}

}  // namespace
