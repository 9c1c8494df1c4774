// A controller whose configuration snapshot cannot be taken (its drive list
// unreadable) still gets a result block that says so, with the firmware's
// text for the status, whatever the command and its output form.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

const char kDriveList[] = "0x02010000";

struct Case {
    std::vector<std::string> args;
    json status;  // the drive-list read's answer
};

// The blocks of a run's payload, in text or in J.
std::vector<json> statusBlocks(const e2e::RunResult& r, bool j) {
    std::vector<json> out;
    if (j) {
        json doc;
        EXPECT_ONE_JSON(r, doc);
        for (const json& c : doc.value("Controllers", json::array()))
            out.push_back(c.value("Command Status", json::object()));
        return out;
    }
    const std::string text = e2e::payload(r.out);
    for (size_t at = text.find("Status = "); at != std::string::npos;
         at = text.find("Status = ", at + 1)) {
        if (at > 0 && text[at - 1] != '\n')
            continue;
        const size_t d = text.find("Description = ", at);
        json block;
        block["Status"] = text.substr(at + 9, text.find('\n', at) - at - 9);
        if (d != std::string::npos)
            block["Description"] = text.substr(d + 14, text.find('\n', d) - d - 14);
        out.push_back(block);
    }
    return out;
}

}  // namespace

// Without its drive objects the snapshot fails as an invalid parameter,
// whatever the read answered: a library status too, judged whole.
TEST(FailedSnapshot, AnUnreadableDriveListEndsInAFailureBlockWithTheFirmwareText) {
    const Case cases[] = {
        {{"/c0", "show"}, 3},
        {{"/c0/vall", "show", "all", "J"}, 3},
        {{"/c0/eall/sall", "show", "all", "J"}, 12},
        {{"/c0", "show", "all", "J"}, "0x8100"},
        {{"/c0/v0", "set", "wrcache=wt"}, "0x8017"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.status.dump());
        const bool j = c.args.back() == "J";
        json rule = {{"opcode", kDriveList}, {"call", 1}, {"status", c.status}};
        const e2e::RunResult r = e2e::runOnHost(c.args, "", json::array({rule}));
        EXPECT_XML_OK(r);
        const std::vector<json> blocks = statusBlocks(r, j);
        ASSERT_EQ(blocks.size(), 1u) << r.out;
        EXPECT_EQ(blocks[0]["Status"], "Failure");
        EXPECT_EQ(blocks[0]["Description"], "invalid arguments ");
        EXPECT_EQ(r.exitCode, 3);
    }
}

// The first RAID board fails its snapshot; the second board and the IT and
// IR adapters /c2 and /c3 still report in the same document.
TEST(FailedSnapshot, OneControllerFailingLeavesTheOtherReportInTheOneDocument) {
    json rule = {{"opcode", kDriveList}, {"ctrlId", 0}, {"call", 1}, {"status", 3}};
    const e2e::RunResult r = e2e::runOnHost({"/call", "show", "J"}, "", json::array({rule}));
    json doc;
    EXPECT_ONE_JSON(r, doc);
    ASSERT_EQ(doc["Controllers"].size(), 4u) << r.out;
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Status"], "Failure");
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Description"], "invalid arguments ");
    for (int i : {1, 2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc["Controllers"][i]["Command Status"]["Controller"], i);
        EXPECT_EQ(doc["Controllers"][i]["Command Status"]["Status"], "Success");
        EXPECT_TRUE(doc["Controllers"][i].contains("Response Data"));
    }
    EXPECT_EQ(r.exitCode, 3);
}
