// A read of the integrated-RAID adapter /c3's configuration that fails (its
// RAID configuration page refused or lost in the driver, a volume page or a
// physical disk page refused) is a failure, never an empty configuration:
// every command that reads the configuration fails, exits non-zero and
// changes nothing (the default host's v0 and its spare stay, no RAID ACTION
// and no page write is sent), and no drive or enclosure is numbered from the
// part that was read (taken for free drives, the members and the spare,
// which the host does not see, were left out and the enclosure numbered one
// lower).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ir_delete_foreign_host.h"
#include "tests/e2e/sim_host.h"

namespace {

using json = nlohmann::json;
using e2e::IrCmdHost;

constexpr const char* kConfigPageFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","iocStatus":"0x0004"}])";
// Only the request for its header.
constexpr const char* kConfigHeaderFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","action":0,"iocStatus":"0x0004"}])";
constexpr const char* kConfigPageLost =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","errno":"EIO"}])";
constexpr const char* kVolumePageFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"8/0","iocStatus":"0x0004"}])";
constexpr const char* kDiskPageFails =
    R"([{"kind":"mpi","adapter":1,"pageKey":"10/0","iocStatus":"0x0004"}])";
// Pages that arrive cut: the configuration page empty and within its
// header, the volume page at 12 bytes, the physical disk page at half.
constexpr const char* kConfigPageEmpty =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","shortData":0}])";
constexpr const char* kConfigPageCut =
    R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x16/0","shortData":4}])";
constexpr const char* kVolumePageCut =
    R"([{"kind":"mpi","adapter":1,"pageKey":"8/0","shortData":12}])";
constexpr const char* kDiskPageCut =
    R"([{"kind":"mpi","adapter":1,"pageKey":"10/0","shortData":60}])";

// The faults that leave the volumes unread, and those that leave the
// drives' places in them unread as well.
const std::vector<const char*> kVolumesUnread = {kConfigPageFails, kConfigHeaderFails, kConfigPageLost,
                                                 kVolumePageFails, kConfigPageEmpty,   kConfigPageCut,
                                                 kVolumePageCut};
const std::vector<const char*> kDrivesUnread = {kConfigPageFails, kConfigHeaderFails, kConfigPageLost,
                                                kVolumePageFails, kDiskPageFails,     kConfigPageEmpty,
                                                kConfigPageCut,   kVolumePageCut,     kDiskPageCut};

struct Case {
    std::vector<std::string> args;
    std::vector<const char*> faults;
};

const Case kCases[] = {
    {{"/c3", "show"}, kDrivesUnread},
    {{"/c3", "show", "all"}, kDrivesUnread},
    {{"/c3/vall", "show"}, kVolumesUnread},
    {{"/c3/v0", "show", "all"}, kDrivesUnread},
    {{"/c3/eall/sall", "show"}, kDrivesUnread},
    {{"/c3/e5/s2", "show"}, kDrivesUnread},
    {{"/c3/eall", "show"}, kDrivesUnread},
    {{"/c3/v0", "del"}, kVolumesUnread},
    {{"/c3/v0", "del", "force"}, kVolumesUnread},
    {{"/c3/vall", "del", "force"}, kVolumesUnread},
    {{"/c3", "delete", "config", "force"}, kVolumesUnread},
    {{"/c3/v0", "start", "cc"}, kVolumesUnread},
    {{"/c3/v0", "stop", "cc"}, kVolumesUnread},
    {{"/c3/v0", "set", "bootdrive=on"}, kVolumesUnread},
    {{"/c3", "add", "vd", "r1", "drives=5:3,4"}, kDrivesUnread},
    {{"/c3/e5/s3", "add", "hotsparedrive"}, kDrivesUnread},
    {{"/c3/e5/s2", "delete", "hotsparedrive"}, kDrivesUnread},
    // A walk of the volumes that fails is not one that found no foreign
    // configuration.
    {{"/c3/fall", "show"}, {kVolumePageFails}},
    {{"/c3/fall", "import"}, {kVolumePageFails}},
};

// The drive rows of the document ("EID:Slt" and "State" of each).
void driveRows(const json& doc, std::vector<std::string>* rows) {
    if (doc.is_object() && doc.contains("EID:Slt"))
        rows->push_back(doc["EID:Slt"].get<std::string>() + " " + doc.value("State", ""));
    if (doc.is_structured())
        for (const json& member : doc)
            driveRows(member, rows);
}

// Whether any row of the document names a drive or an enclosure.
bool namesADevice(const json& doc) {
    if (doc.is_object()) {
        for (const char* key : {"EID:Slt", "EID", "DID"})
            if (doc.contains(key))
                return true;
    }
    if (doc.is_structured()) {
        for (const json& member : doc)
            if (namesADevice(member))
                return true;
    }
    return false;
}

class IrConfigReadFault : public ::testing::TestWithParam<const char*> {};

TEST_P(IrConfigReadFault, IsAFailureAndChangesNothing) {
    const char* fault = GetParam();
    const IrCmdHost host;
    ASSERT_EQ(host.run({"/c3", "show"}).exitCode, 0);
    const std::string state = e2e::fileText(host.simDir + "/hvk-state.json");
    host.faults(fault);
    for (const Case& c : kCases) {
        if (std::find(c.faults.begin(), c.faults.end(), fault) == c.faults.end())
            continue;
        SCOPED_TRACE(e2e::joinedArgs(c.args));
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const size_t mark = host.transcriptLines();
        const e2e::RunResult r = host.run(args);
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_NE(status.value("Description", ""), "No VD is configured!");
        if (std::string(fault).find("shortData") != std::string::npos) {
            EXPECT_NE(status.value("Description", "").find(" was not read whole"), std::string::npos) << status;
        }
        EXPECT_FALSE(namesADevice(e2e::blockOf(r))) << r.out;
        EXPECT_TRUE(host.raidActions(mark).empty());
        EXPECT_EQ(host.configPageWrites(mark), 0);
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), state);
    }
    host.faults("[]");
    EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
}

std::string faultName(const ::testing::TestParamInfo<const char*>& info) {
    const char* fault = info.param;
    return fault == kConfigPageFails     ? "ConfigPageRefused"
           : fault == kConfigHeaderFails ? "ConfigPageHeaderRefused"
           : fault == kConfigPageLost    ? "ConfigPageLost"
           : fault == kVolumePageFails   ? "VolumePageRefused"
           : fault == kDiskPageFails     ? "DiskPageRefused"
           : fault == kConfigPageEmpty   ? "ConfigPageEmpty"
           : fault == kConfigPageCut     ? "ConfigPageCut"
           : fault == kVolumePageCut     ? "VolumePageCut"
                                         : "DiskPageCut";
}

INSTANTIATE_TEST_SUITE_P(Pages, IrConfigReadFault, ::testing::ValuesIn(kDrivesUnread), faultName);

// A setting of the integrated-RAID adapter whose page comes back cut writes
// nothing back from it.
TEST(IrConfigRead, ASettingWhosePageIsCutWritesNothing) {
    const IrCmdHost host;
    ASSERT_EQ(host.run({"/c3", "show"}).exitCode, 0);
    const std::string state = e2e::fileText(host.simDir + "/hvk-state.json");
    for (const int cut : {0, 8, 38}) {
        SCOPED_TRACE(cut);
        host.faults(R"([{"kind":"mpi","adapter":1,"pageKey":"9/0","action":6,"shortData":)" + std::to_string(cut) +
                    "}]");
        const size_t mark = host.transcriptLines();
        const e2e::RunResult r = host.run({"/c3", "set", "tracernumber=T2", "J"});
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(status.value("Description", "").find("page 9/0 was not read whole"),
                  std::string::npos)
            << status;
        EXPECT_EQ(host.configPageWrites(mark), 0);
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), state);
    }
}

// Read whole, the same host lists what it has under the usual numbers, and
// a host with nothing configured reads as such: the ends of the walks over
// configurations and volumes are no failures.
TEST(IrConfigRead, TheEndOfTheWalksIsNoFailure) {
    const IrCmdHost host;
    e2e::RunResult r = host.run({"/c3/fall", "show", "J"});
    EXPECT_EQ(e2e::statusOf(r).value("Status", ""), "Success") << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "Couldn't find any foreign Configuration");
    EXPECT_EQ(r.exitCode, 0);
    r = host.run({"/c3/eall/sall", "show", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> rows;
    driveRows(e2e::blockOf(r), &rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"5:0 Online", "5:1 Online", "5:2 Hotspare",
                                              "5:3 UGood", "5:4 UGood"}));

    const IrCmdHost empty("ir-unconfigured");
    r = empty.run({"/c3/vall", "show", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Status", ""), "Success") << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "No VD is configured!");
    r = empty.run({"/c3", "show", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Status", ""), "Success") << r.out;
    rows.clear();
    driveRows(e2e::blockOf(r), &rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"5:0 UGood", "5:1 UGood", "5:2 UGood", "5:3 UGood",
                                              "5:4 UGood"}));
}

}  // namespace
