// The replay plan taken from a transcript: which requests are sent again,
// which are counted as repeats, and that a plan reads back as it was written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/ReplayPlan.h"

namespace {

using nlohmann::json;

std::vector<json> lines(std::initializer_list<const char*> texts) {
    std::vector<json> out;
    for (const char* t : texts)
        out.push_back(json::parse(t));
    return out;
}

const char* kInit =
    R"({"kind":"init","cmdType":0,"cmd":0,"ctrlId":0,"dataSize":260,"appsSupportEXTConfig":1,"count":2,"status":0,"pid":7})";
const char* kPdInfo0 =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x02020000","mbox":"000000000000000000000000","dir":"read","length":512,"status":0,"pid":7})";
const char* kPdInfo1 =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x02020000","mbox":"010000000000000000000000","dir":"read","length":512,"status":0,"pid":7})";
const char* kPdInfo0OtherCtrl =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":3,"dataSize":36,"opcode":"0x02020000","mbox":"000000000000000000000000","dir":"read","length":512,"status":0,"pid":7})";
const char* kSetProps =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x01030000","mbox":"000000000000000000000000","dir":"write","length":64,"changed":true,"status":0,"pid":7})";
const char* kSameValueWrite =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x01030000","mbox":"000000000000000000000000","dir":"write","length":64,"status":0,"pid":7})";
const char* kReadWithInput =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x01400100","mbox":"000000000000000000000000","dir":"both","length":47,"status":0,"pid":7})";
const char* kPdInfo0Failed =
    R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x02020000","mbox":"000000000000000000000000","dir":"read","length":512,"status":12,"pid":7})";
const char* kExit = R"({"kind":"exit","cmdType":0,"cmd":9,"ctrlId":0,"dataSize":0,"status":0,"pid":7})";

struct Case {
    const char* name;
    std::vector<const char*> transcript;
    size_t requests, replayed, notReplayed, repeats, withoutData;
};

TEST(ReplayPlan, CountsRequestsRepeatsAndWhatIsNotSentAgain) {
    const std::vector<Case> cases = {
        {"distinct reads", {kInit, kPdInfo0, kPdInfo1, kExit}, 4, 4, 0, 0, 0},
        {"same record twice", {kInit, kPdInfo0, kPdInfo1, kPdInfo0, kExit}, 5, 5, 0, 1, 0},
        // The same opcode and mailbox of another controller is another record.
        {"other controller", {kInit, kPdInfo0, kPdInfo0OtherCtrl, kExit}, 4, 4, 0, 0, 0},
        // What was read before a change may be read again after it.
        {"read again after a change", {kInit, kPdInfo0, kSetProps, kPdInfo0, kExit}, 5, 4, 1, 0, 0},
        // A write that changed nothing is still not sent again, nor does it
        // excuse a repeat.
        // Input to the firmware is not in the transcript: sent again without it.
        {"read with input data", {kInit, kReadWithInput, kExit}, 3, 3, 0, 0, 1},
        {"write that changed nothing", {kInit, kPdInfo0, kSameValueWrite, kPdInfo0, kExit}, 5, 4, 1, 1, 0},
        // A read that failed read nothing: the next one is no repeat; one
        // that fails after an answer is.
        {"read again after a failure", {kInit, kPdInfo0Failed, kPdInfo0, kExit}, 4, 4, 0, 0, 0},
        {"failure after an answer", {kInit, kPdInfo0, kPdInfo0Failed, kExit}, 4, 4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<json> t;
        for (const char* l : c.transcript)
            t.push_back(json::parse(l));
        std::vector<bench::PlannedRequest> plan;
        bench::PlanSummary s;
        std::string error;
        ASSERT_TRUE(bench::planFromTranscript(t, plan, s, error)) << c.name << ": " << error;
        EXPECT_EQ(s.requests, c.requests) << c.name;
        EXPECT_EQ(s.replayed, c.replayed) << c.name;
        EXPECT_EQ(plan.size(), c.replayed) << c.name;
        EXPECT_EQ(s.notReplayed, c.notReplayed) << c.name;
        EXPECT_EQ(s.repeats, c.repeats) << c.name;
        EXPECT_EQ(s.withoutData, c.withoutData) << c.name;
    }
}

TEST(ReplayPlan, NamesTheRepeatedRecord) {
    std::vector<bench::PlannedRequest> plan;
    bench::PlanSummary s;
    std::string error;
    ASSERT_TRUE(bench::planFromTranscript(
        lines({kInit, kPdInfo0, kPdInfo0, kPdInfo1, kPdInfo1, kPdInfo1}), plan, s, error));
    const json j = bench::summaryJson(s);
    // The most repeated first.
    ASSERT_EQ(j["repeated"].size(), 2u);
    EXPECT_EQ(j["repeated"][0]["again"], 2);
    EXPECT_EQ(j["repeated"][0]["request"]["mbox"], "010000000000000000000000");
    EXPECT_EQ(j["repeated"][1]["again"], 1);
    EXPECT_FALSE(j["repeated"][0]["request"].contains("status"));
}

TEST(ReplayPlan, KeepsToTheFirstSessionOfASharedFolder) {
    const char* other =
        R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x02020000","mbox":"000000000000000000000000","dir":"read","length":512,"status":0,"pid":8})";
    std::vector<bench::PlannedRequest> plan;
    bench::PlanSummary s;
    std::string error;
    ASSERT_TRUE(bench::planFromTranscript(lines({kInit, kPdInfo0, other, kExit}), plan, s, error));
    EXPECT_EQ(s.requests, 3u);
    EXPECT_EQ(s.repeats, 0u);
}

TEST(ReplayPlan, TakesOverEveryFieldOfEachKindOfRequest) {
    const auto t = lines({
        kInit, kPdInfo1,
        R"({"kind":"scsi","cmdType":6,"cmd":0,"ctrlId":0,"dataSize":576,"target":47,"device":"pd","lun":0,"cdb":"a1080b000000000000ec0000","dir":"read","length":512,"scsiStatus":0,"status":0,"pid":7})",
        R"({"kind":"stp","cmdType":6,"cmd":2,"ctrlId":0,"dataSize":1064,"target":5,"fisCommand":236,"fis":"2780ec00000000000000000001000000000000000","stpFlags":0,"dir":"read","length":512,"fisResponseLen":20,"status":0,"pid":7})",
        R"({"kind":"nvme","cmdType":6,"cmd":4,"ctrlId":0,"dataSize":4324,"target":11,"nvmeOpcode":6,"cdw10":"01000000","nvmeFlags":0,"dir":"read","length":4096,"status":0,"pid":7})",
        R"({"kind":"smp","cmdType":6,"cmd":5,"ctrlId":0,"dataSize":1052,"sasAddress":"0x500062B2001A4CBF","port":255,"dir":"read","length":1024,"requestLen":4,"smpFunction":1,"status":0,"pid":7})",
    });
    std::vector<bench::PlannedRequest> plan;
    bench::PlanSummary s;
    std::string error;
    // The FIS above has an odd number of digits: the whole plan is refused.
    EXPECT_FALSE(bench::planFromTranscript(t, plan, s, error));
    EXPECT_NE(error.find("stp"), std::string::npos);

    auto fixed = t;
    fixed[3]["fis"] = "2780ec0000000000000000000100000000000000";
    ASSERT_TRUE(bench::planFromTranscript(fixed, plan, s, error)) << error;
    ASSERT_EQ(plan.size(), 6u);
    EXPECT_EQ(plan[0].extConfig, 1);
    EXPECT_EQ(plan[0].dataSize, 260u);
    EXPECT_EQ(plan[1].opcode, 0x02020000u);
    EXPECT_EQ(plan[1].head[0], 1);
    EXPECT_EQ(plan[1].dir, 2);
    EXPECT_EQ(plan[2].kind, bench::Kind::Scsi);
    EXPECT_EQ(plan[2].headLength, 12);
    EXPECT_EQ(plan[2].head[0], 0xA1);
    EXPECT_EQ(plan[2].device, 1);
    EXPECT_EQ(plan[3].head[2], 0xEC);
    EXPECT_EQ(plan[3].responseLength, 20u);
    EXPECT_EQ(plan[4].head[0], 6);
    EXPECT_EQ(plan[4].head[1], 1);
    EXPECT_EQ(plan[5].sasAddress, 0x500062B2001A4CBFull);
    EXPECT_EQ(plan[5].lun, 255);
    EXPECT_EQ(plan[5].responseLength, 4u);
    EXPECT_EQ(plan[5].head[0], 1);

    // Written and read back, the plan is the same request for request.
    char path[] = "/tmp/replay_plan_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(bench::writePlan(path, plan, error)) << error;
    std::vector<bench::PlannedRequest> back;
    ASSERT_TRUE(bench::readPlan(path, back, error)) << error;
    std::remove(path);
    ASSERT_EQ(back.size(), plan.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(std::memcmp(back[i].head, plan[i].head, sizeof(plan[i].head)), 0) << i;
        EXPECT_EQ(back[i].kind, plan[i].kind) << i;
        EXPECT_EQ(back[i].length, plan[i].length) << i;
        EXPECT_EQ(back[i].dataSize, plan[i].dataSize) << i;
        EXPECT_EQ(back[i].sasAddress, plan[i].sasAddress) << i;
        EXPECT_EQ(back[i].target, plan[i].target) << i;
    }
}

TEST(ReplayPlan, RefusesALineItCannotSendAgain) {
    for (const char* bad : {
             R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"mbox":"00","dir":"read","length":4,"pid":7})",
             R"({"kind":"dcmd","cmdType":6,"cmd":3,"ctrlId":0,"dataSize":36,"opcode":"0x0101","mbox":"zz","dir":"read","length":4,"pid":7})",
             R"({"kind":"scsi","cmdType":6,"cmd":0,"ctrlId":0,"dataSize":64,"target":1,"device":"pd","lun":300,"cdb":"00","dir":"read","length":0,"pid":7})",
             R"({"kind":"init","cmdType":0,"cmd":0,"ctrlId":-1,"dataSize":260,"pid":7})",
         }) {
        std::vector<bench::PlannedRequest> plan;
        bench::PlanSummary s;
        std::string error;
        EXPECT_FALSE(bench::planFromTranscript(lines({bad}), plan, s, error)) << bad;
        EXPECT_NE(error.find("does not say what it asked for"), std::string::npos) << bad;
    }
}

TEST(ReplayPlan, RefusesAFileThatIsNoPlan) {
    char path[] = "/tmp/replay_plan_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "1 2 3\n", 6), 6);
    close(fd);
    std::vector<bench::PlannedRequest> plan;
    std::string error;
    EXPECT_FALSE(bench::readPlan(path, plan, error));
    std::remove(path);
    EXPECT_NE(error.find("not a request plan"), std::string::npos);
}

}  // namespace
