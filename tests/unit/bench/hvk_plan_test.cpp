// The replay plan of the HBA platform's transcript: which platform calls are
// sent again, what each keeps of its request, and what is left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/ReplayPlan.h"

namespace {

using nlohmann::json;

const char* kStart = R"({"kind":"session","event":"start","source":"x","pid":7})";
const char* kProbe =
    R"({"kind":"mgmtInit","size":80,"name":"msgptIoctlInterface3","version":"0xFC030000","status":-1,"errno":"ENOENT","pid":7,"thread":"command"})";
const char* kOpen =
    R"({"kind":"mgmtInit","adapter":0,"minor":0,"size":80,"name":"msgptIoctlInterface0","version":"0xFC000000","status":0,"pid":7,"thread":"command"})";
const char* kBegin = R"({"kind":"begin","adapter":0,"minor":0,"handle":"0x00000001","status":0,"pid":7})";
const char* kIocInfo =
    R"({"kind":"invoke","adapter":0,"minor":0,"callback":16,"size":92,"handle":"0x00000001","status":0,"pid":7})";
const char* kHardReset =
    R"({"kind":"invoke","adapter":0,"minor":0,"callback":22,"size":12,"handle":"0x00000001","status":0,"pid":7})";
const char* kPage =
    R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"size":96,"handle":"0x00000001","function":"0x04","msgSize":28,"dataOut":0,"dataIn":40,"timeout":180,"action":1,"pageType":15,"pageNumber":0,"pageAddress":"0x10000002","pageLength":0,"extPageLength":10,"extPageType":21,"iocStatus":"0x0000","logInfo":"0x00000000","transferCount":40,"status":0,"pid":7})";
const char* kPageWrite =
    R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"size":96,"handle":"0x00000001","function":"0x04","msgSize":28,"dataOut":36,"dataIn":0,"timeout":180,"action":2,"pageType":1,"pageNumber":8,"pageAddress":"0x00000000","pageLength":6,"extPageLength":0,"extPageType":0,"iocStatus":"0x0000","status":0,"pid":7})";
const char* kInquiry =
    R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"size":96,"handle":"0x00000001","function":"0x00","msgSize":96,"dataOut":0,"dataIn":96,"timeout":180,"devHandle":"0x0109","lun":2,"cdb":"120000006000","opcode":"0x12","dataLength":96,"iocStatus":"0x0045","transferCount":36,"status":0,"pid":7})";
const char* kPhyReset =
    R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"size":96,"handle":"0x00000001","function":"0x1B","msgSize":44,"dataOut":0,"dataIn":0,"timeout":180,"operation":"0x06","phy":3,"iocStatus":"0x0000","status":0,"pid":7})";
const char* kNodeRequest =
    R"({"kind":"mpi","adapter":0,"minor":0,"ioctl":"0xC0484C14","size":72,"fd":5,"function":"0x03","msgSize":12,"dataOut":0,"dataIn":0,"timeout":180,"status":0,"pid":7})";
const char* kProgram =
    R"({"kind":"proc","call":"run","program":"/usr/libexec/pci-info","argv":["pci-info"],"exitStatus":0,"status":0,"pid":7})";
const char* kOtherProcess =
    R"({"kind":"invoke","adapter":0,"minor":0,"callback":16,"size":92,"handle":"0x00000001","status":0,"pid":8})";
const char* kUpload =
    R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"size":96,"handle":"0x00000001","function":"0x12","msgSize":48,"dataOut":0,"dataIn":512,"timeout":180,"imageType":"0x02","offset":1536,"imageSize":512,"iocStatus":"0x0000","transferCount":512,"status":0,"pid":7})";
const char* kDeviceMap =
    R"({"kind":"invoke","adapter":0,"minor":0,"callback":23,"size":24,"handle":"0x00000001","devHandle":"0x0022","status":0,"pid":7})";
const char* kEnd = R"({"kind":"session","event":"end","undestroyed":[],"pid":7})";

struct Case {
    const char* name;
    std::vector<const char*> transcript;
    size_t requests, replayed, notReplayed, repeats;
};

TEST(HvkReplayPlan, CountsWhatIsSentAgainAndWhatIsLeftOut) {
    const std::vector<Case> cases = {
        // Probes of minors without an adapter are discovery's, sent again;
        // begin, destroy and the session's own lines are no requests.
        {"probe and open", {kStart, kProbe, kOpen, kBegin, kIocInfo, kEnd}, 3, 3, 0, 0},
        {"page read twice", {kStart, kOpen, kBegin, kPage, kPage}, 3, 3, 0, 1},
        // A write changes the adapter: not sent, and what was read before it
        // may be read again after it.
        {"read again after a write", {kStart, kOpen, kPage, kPageWrite, kPage}, 4, 3, 1, 0},
        {"hard reset and phy reset", {kStart, kOpen, kHardReset, kPhyReset, kInquiry}, 4, 2, 2, 0},
        // The host's programs and the control node are not replayed.
        {"host calls", {kStart, kOpen, kProgram, kNodeRequest}, 3, 1, 2, 0},
        // Only the process that opened the first session.
        {"another process", {kStart, kOpen, kOtherProcess, kIocInfo}, 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<json> t;
        for (const char* l : c.transcript)
            t.push_back(json::parse(l));
        std::vector<bench::PlannedRequest> plan;
        bench::PlanSummary s;
        std::string error;
        ASSERT_TRUE(bench::planFromHvkTranscript(t, plan, s, error)) << c.name << ": " << error;
        EXPECT_EQ(s.requests, c.requests) << c.name;
        EXPECT_EQ(s.replayed, c.replayed) << c.name;
        EXPECT_EQ(plan.size(), c.replayed) << c.name;
        EXPECT_EQ(s.notReplayed, c.notReplayed) << c.name;
        EXPECT_EQ(s.repeats, c.repeats) << c.name;
    }
}

TEST(HvkReplayPlan, KeepsWhatEachCallAskedFor) {
    std::vector<json> t;
    for (const char* l : {kStart, kProbe, kIocInfo, kPage, kInquiry, kUpload, kDeviceMap})
        t.push_back(json::parse(l));
    // After the library's requests of the same run.
    std::vector<bench::PlannedRequest> plan(1);
    bench::PlanSummary s;
    s.requests = s.replayed = 1;
    std::string error;
    ASSERT_TRUE(bench::planFromHvkTranscript(t, plan, s, error)) << error;
    ASSERT_EQ(plan.size(), 7u);
    EXPECT_EQ(s.requests, 7u);
    EXPECT_EQ(s.replayed, 7u);

    const bench::PlannedRequest& probe = plan[1];
    EXPECT_EQ(probe.kind, bench::Kind::HvkOpen);
    EXPECT_EQ(probe.ctrlId, 3u);  // from the interface name: the probe found no adapter
    EXPECT_EQ(probe.opcode, 0xFC030000u);

    const bench::PlannedRequest& info = plan[2];
    EXPECT_EQ(info.kind, bench::Kind::HvkInvoke);
    EXPECT_EQ(info.opcode, 16u);
    EXPECT_EQ(info.dataSize, 92u);

    const bench::PlannedRequest& page = plan[3];
    EXPECT_EQ(page.kind, bench::Kind::HvkMpi);
    EXPECT_EQ(page.cmd, 0x04);
    EXPECT_EQ(page.dataSize, 28u);
    EXPECT_EQ(page.length, 40u);
    EXPECT_EQ(page.flags, 180u);
    const U8 config[11] = {1, 15, 0, 21, 0x02, 0x00, 0x00, 0x10, 0, 10, 0};
    EXPECT_EQ(std::memcmp(page.head, config, sizeof config), 0);

    const bench::PlannedRequest& inquiry = plan[4];
    EXPECT_EQ(inquiry.cmd, 0x00);
    EXPECT_EQ(inquiry.target, 0x0109u);
    EXPECT_EQ(inquiry.lun, 2);
    EXPECT_EQ(inquiry.headLength, 6);
    EXPECT_EQ(inquiry.head[0], 0x12);
    EXPECT_EQ(inquiry.head[4], 0x60);
    EXPECT_EQ(inquiry.length, 96u);

    // A piece of the BIOS region at its offset.
    const bench::PlannedRequest& upload = plan[5];
    EXPECT_EQ(upload.cmd, 0x12);
    EXPECT_EQ(upload.head[0], 0x02);
    U32 offset = 0;
    std::memcpy(&offset, upload.head + 4, 4);
    EXPECT_EQ(offset, 1536u);
    EXPECT_EQ(upload.opcode, 512u);

    const bench::PlannedRequest& map = plan[6];
    EXPECT_EQ(map.kind, bench::Kind::HvkInvoke);
    EXPECT_EQ(map.opcode, 23u);
    EXPECT_EQ(map.target, 0x0022u);
}

TEST(HvkReplayPlan, RefusesALineItCannotSendAgain) {
    for (const char* bad : {
             // No interface name to take the minor from.
             R"({"kind":"mgmtInit","size":80,"version":"0xFC000000","status":-1,"pid":7})",
             R"({"kind":"invoke","adapter":0,"callback":16,"size":92,"status":0,"pid":7})",
             R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"function":"0x04","msgSize":28,"dataIn":40,"action":1,"pageNumber":0,"pid":7})",
             R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"function":"0x00","msgSize":96,"dataIn":96,"cdb":"120000006","lun":2,"pid":7})",
             R"({"kind":"mpi","adapter":0,"minor":0,"callback":27,"function":"0x00","msgSize":96,"dataIn":96,"cdb":"120000006000","lun":300,"pid":7})",
         }) {
        std::vector<bench::PlannedRequest> plan;
        bench::PlanSummary s;
        std::string error;
        EXPECT_FALSE(bench::planFromHvkTranscript({json::parse(bad)}, plan, s, error)) << bad;
        EXPECT_NE(error.find("does not say what it asked for"), std::string::npos) << bad;
    }
}

}  // namespace
