// The integrated-RAID library's logical drives through its entry, on the
// stand-in's RAID engine: the records of each kind of volume, the list,
// progress, allowed operations, members, locate, properties, delete,
// consistency checks and expansion, and what each command refuses.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrLogicalDrive.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"
#include "tests/unit/irlib/ir_object_cmd.h"

using irctrl::Json;
using irctrl::kCtrl;

namespace {

// Starts one of the IR fixtures (its IR adapter changed by `change`).
void startFixture(const std::string& name, const std::function<void(Json& ir)>& change = nullptr) {
    // The clock moves only when a test moves it.
    hvksim::holdClock(true);
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/" + name + ".json");
    Json hvk = Json::parse(in).at(0).at("value");
    if (change)
        change(irctrl::irOf(hvk));
    irtest::startHost(Json{{"hvk", hvk}});
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(kCtrl, list.ctrlId[0]);
}

// A logical-drive command names the volume by ldRef.targetId, the third
// reference byte.
U32 ldCmd(U8 cmd, U8 target, void* data = nullptr, U32 size = 0) {
    return irtest::objectCmd(QJ_LD_CMD_TYPE, cmd, kCtrl, U64(target) << 16, data, size);
}

U32 pdCmd(U8 cmd, U16 deviceId, void* data, U32 size) {
    return irtest::objectCmd(QJ_PD_CMD_TYPE, cmd, kCtrl, deviceId, data, size);
}

KX_LD_LIST ldList() {
    KX_LD_LIST list;
    std::memset(&list, 0xEE, sizeof list);
    EXPECT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, kCtrl, &list, sizeof list));
    return list;
}

KX_LD_INFO ldInfo(U8 target) {
    KX_LD_INFO info;
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(0u, ldCmd(QJ_GET_LD_INFO, target, &info, sizeof info));
    return info;
}

U32 allowedOps(U8 target) {
    U32 ops = 0xEEEEEEEE;
    EXPECT_EQ(0u, ldCmd(QJ_GET_LD_ALLOWED_OPERATION, target, &ops, sizeof ops));
    return ops;
}
constexpr U32 kStartCC = 1u << 2, kStopCC = 1u << 3, kStartRecon = 1u << 4, kDeleteLD = 1u << 5;

// The RAID actions sent from transcript line `from` on, in order.
std::vector<std::string> raidActions(size_t from) {
    std::vector<std::string> out;
    for (const Json& l : irctrl::linesFrom(from, {{"kind", "mpi"}, {"function", "0x15"}}))
        out.push_back(l.value("raidAction", std::string("?")));
    return out;
}

Json stateIr() {
    Json hvk = Json::parse(hvksim::state());
    return irctrl::irOf(hvk);
}

std::string text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

}  // namespace

// ---- records of each kind of volume ----------------------------------------------------------

namespace {
struct KindCase {
    const char* fixture;
    U8 PRL, RLQ, drives, state, piType, noBGI, cache;
    const char* name;
};
// cache: the disk cache policy, 1 enable, 2 disable.
const KindCase kKinds[] = {
    {"ir-adapter", 1, 0, 2, 3, 0, 0, 2, "v0"},
    {"ir-raid1e-odd", 0x11, 1, 3, 3, 0, 0, 1, "r1e3"},
    {"ir-raid1e-even", 0x11, 1, 4, 3, 0, 0, 2, "r1e4"},
    {"ir-raid0", 0, 0, 3, 3, 0, 1, 2, "r0"},
    {"ir-pi", 1, 0, 2, 3, 2, 0, 2, "v0"},
    {"ir-4k", 1, 0, 2, 3, 0, 0, 2, "v0"},
    {"ir-missing-member", 1, 0, 2, 2, 0, 0, 2, "v0"},
};

void recordsOfOneKind(const KindCase& c) {
    startFixture(c.fixture);
    const KX_LD_LIST list = ldList();
    ASSERT_EQ(1u, list.ldCount);
    EXPECT_EQ(0, list.ldList[0].ref.targetId);
    EXPECT_EQ(c.state, list.ldList[0].state);
    const KX_LD_INFO info = ldInfo(0);
    const KX_LD_CONFIG& ld = info.ldConfig;
    EXPECT_EQ(0, ld.properties.ldRef.targetId);
    EXPECT_EQ(c.name, text(ld.properties.name, 16));
    EXPECT_EQ(c.cache, ld.properties.diskCachePolicy);
    EXPECT_EQ(c.noBGI, ld.properties.noBGI);
    EXPECT_EQ(c.PRL, ld.params.PRL);
    EXPECT_EQ(c.RLQ, ld.params.RLQ);
    EXPECT_EQ(7, ld.params.stripeSize);
    EXPECT_EQ(c.drives, ld.params.numDrives);
    EXPECT_EQ(1, ld.params.spanDepth);
    EXPECT_EQ(c.state, ld.params.state);
    EXPECT_EQ(c.piType, ld.params.piType);
    // The size is the list's; span 0 is one member's share of it.
    ASSERT_NE(0u, info.size);
    EXPECT_EQ(list.ldList[0].size, info.size);
    EXPECT_EQ(0u, ld.span[0].startBlock);
    EXPECT_EQ(c.PRL == 0 ? info.size / c.drives : 2 * info.size / c.drives, ld.span[0].numBlocks);
    EXPECT_EQ(0, ld.span[0].arrayRef);
    // The WWID as 16 hex digits, lowest byte first.
    const std::string vpd = text(reinterpret_cast<const char*>(info.logicalVPDPage83), 64);
    EXPECT_EQ(16u, vpd.size()) << vpd;
    EXPECT_EQ(std::string::npos, vpd.find_first_not_of("0123456789abcdef")) << vpd;
    EXPECT_EQ(1u, info.allowedOps.deleteLD);
    EXPECT_EQ(c.PRL != 0 && c.state == 3 ? 1u : 0u, info.allowedOps.startCC);
}

void twoVolumes() {
    startFixture("ir-two-volumes");
    const KX_LD_LIST list = ldList();
    ASSERT_EQ(2u, list.ldCount);
    // Target ids follow the volumes' handles: the first volume holds the
    // highest.
    EXPECT_EQ(0, list.ldList[0].ref.targetId);
    EXPECT_EQ(1, list.ldList[1].ref.targetId);
    const KX_LD_INFO second = ldInfo(1);
    EXPECT_EQ(0, second.ldConfig.params.PRL);
    EXPECT_EQ(1, second.ldConfig.span[0].arrayRef);  // its place in the configuration
    EXPECT_EQ("v1", text(second.ldConfig.properties.name, 16));
    EXPECT_EQ(1, second.ldConfig.properties.diskCachePolicy);
    // No volume of that target.
    KX_LD_INFO none;
    EXPECT_NE(0u, ldCmd(QJ_GET_LD_INFO, 7, &none, sizeof none));
    // A volume whose name page cannot be read is not reported as read.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"8/1","iocStatus":"0x0022"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_EQ(0x4022u, ldCmd(QJ_GET_LD_INFO, 1, &none, sizeof none));
    EXPECT_EQ(0u, none.size);
}

void volumeOfNoBlocks() {
    // Members too small to give the volume any block.
    startFixture("ir-adapter", [](Json& ir) {
        for (const char* t : {"0x000A", "0x000B"})
            ir["targets"][t]["blocks"] = 4096;
    });
    const KX_LD_INFO info = ldInfo(0);
    EXPECT_EQ(0u, info.size);
    EXPECT_EQ(0, info.ldConfig.params.PRL + info.ldConfig.params.numDrives + info.ldConfig.params.stripeSize);
    EXPECT_EQ(0u, info.ldConfig.span[0].numBlocks);
    EXPECT_EQ(0, info.logicalVPDPage83[0]);
    // Only the properties, the allowed bits and the progress.
    EXPECT_EQ("v0", text(info.ldConfig.properties.name, 16));
    EXPECT_EQ(1u, info.allowedOps.deleteLD);
    EXPECT_EQ(1u, info.progInfo.active.bgi);
}
}  // namespace
TEST(IrLogicalDrive, RecordsOfEachKindOfVolume) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.fixture);
        auto one = [&c] { recordsOfOneKind(c); };
        IR_ISOLATED(one);
    }
}
TEST(IrLogicalDrive, TwoVolumesAndTheirArrayReferences) { IR_ISOLATED(twoVolumes); }
TEST(IrLogicalDrive, VolumeOfNoBlocksHasAnEmptyRecord) { IR_ISOLATED(volumeOfNoBlocks); }

// ---- members of a volume, volumes of a member, locate ----------------------------------------

namespace {
void membersAndLocate() {
    startFixture("ir-missing-member");
    QJ_PD_IN_LD_T members;
    std::memset(&members, 0xEE, sizeof members);
    ASSERT_EQ(0u, ldCmd(QJ_GET_PD_IN_LD, 0, &members, sizeof members));
    ASSERT_EQ(2u, members.count);
    EXPECT_NE(0xFFFF, members.deviceId[0]);
    EXPECT_EQ(0xFFFF, members.deviceId[1]);  // the missing member
    // The present member belongs to volume 0, once.
    QJ_LD_OF_PD_T ofPd;
    std::memset(&ofPd, 0xEE, sizeof ofPd);
    ASSERT_EQ(0u, pdCmd(QJ_GET_LD_OF_PD, members.deviceId[0], &ofPd, sizeof ofPd));
    ASSERT_EQ(1u, ofPd.count);
    EXPECT_EQ(0, ofPd.targetId[0]);
    // An unknown volume has no members.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), ldCmd(QJ_GET_PD_IN_LD, 5, &members, sizeof members));

    // Locate: the missing member is skipped on start.
    size_t m = irctrl::mark();
    EXPECT_EQ(0u, ldCmd(QJ_START_LOCATE_LD, 0));
    // One member's slot, read and written.
    EXPECT_EQ(2u, irctrl::linesFrom(m, {{"kind", "mpi"}, {"function", "0x18"}}).size());
    // Stop: a present member that cannot stop is said, not hidden; the
    // missing member (not in the cache) does not count.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x18","iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_NE(0u, ldCmd(QJ_STOP_LOCATE_LD, 0));
    hvksim::clearFaults();
    EXPECT_EQ(0u, ldCmd(QJ_STOP_LOCATE_LD, 0));
}

void volumeWithNoMemberToLocate() {
    startFixture("ir-missing-member", [](Json& ir) { ir["volumes"][0]["memberStates"] = {"missing", "missing"}; });
    EXPECT_EQ(U32(QJ_STATUS_PD_NOT_IN_LD), ldCmd(QJ_START_LOCATE_LD, 0));
}
}  // namespace
TEST(IrLogicalDrive, MembersOfAVolumeAndLocate) { IR_ISOLATED(membersAndLocate); }
TEST(IrLogicalDrive, LocateOfAVolumeWithNoMemberPresent) { IR_ISOLATED(volumeWithNoMemberToLocate); }

// ---- progress and consistency checks ---------------------------------------------------------

namespace {
void checkOnePerAdapter() {
    // Two RAID 1 volumes and a RAID 0.
    startFixture("ir-two-volumes", [](Json& ir) {
        ir["volumes"][1]["raidLevel"] = "raid1";
        ir["volumes"][1].erase("stripeKiB");
    });
    EXPECT_EQ(kDeleteLD | kStartCC, allowedOps(0));
    EXPECT_EQ(kDeleteLD | kStartCC, allowedOps(1));
    size_t m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_START_CHECK_CONSISTENCY, 0));
    EXPECT_EQ(std::vector<std::string>{"0x21"}, raidActions(m));
    // Only the volume that runs it may stop; no other may start one.
    EXPECT_EQ(kDeleteLD | kStopCC, allowedOps(0));
    EXPECT_EQ(kDeleteLD, allowedOps(1));
    QJ_LD_ALLOWED_OPS_LIST_T all;
    std::memset(&all, 0xEE, sizeof all);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_ALL_LDS_ALLOWED_OPERATION, kCtrl, &all, sizeof all));
    ASSERT_EQ(2u, all.count);
    EXPECT_EQ(0u, all.entries[0].targetId);
    EXPECT_EQ(kDeleteLD | kStopCC, all.entries[0].allowedOps);
    EXPECT_EQ(1u, all.entries[1].targetId);
    EXPECT_EQ(kDeleteLD, all.entries[1].allowedOps);
    // The check's progress.
    KX_LD_PROGRESS prog;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    EXPECT_EQ(1u, prog.active.cc);
    EXPECT_EQ(0u, prog.active.bgi);
    // The adapter refuses a second check (the allowed bits are not asked).
    EXPECT_EQ(0x4008u, ldCmd(QJ_START_CHECK_CONSISTENCY, 1));
    m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_CANCEL_CHECK_CONSISTENCY, 0));
    EXPECT_EQ(std::vector<std::string>{"0x22"}, raidActions(m));
    EXPECT_EQ(kDeleteLD | kStartCC, allowedOps(1));
}

void progressOverTime() {
    // A check of 7200 seconds that started 1800 seconds before the fixture's
    // clock.
    startFixture("ir-cc-running");
    KX_LD_PROGRESS prog;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    ASSERT_EQ(1u, prog.active.cc);
    // A quarter done: 0.25 x 65535, truncated.
    EXPECT_EQ(16383, prog.cc.progress);
    hvksim::advanceClockMs(3600ull * 1000);
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    ASSERT_EQ(1u, prog.active.cc);
    // Three quarters: 49151.25 in single precision, truncated.
    EXPECT_EQ(49151, prog.cc.progress);
    // The record of the volume carries the same.
    KX_LD_INFO info = ldInfo(0);
    EXPECT_EQ(1u, info.progInfo.active.cc);
    EXPECT_EQ(1u, info.allowedOps.stopCC);
    // Done: an idle volume's indicator (no blocks, operation 0) reads as a
    // background initialisation at 0.
    hvksim::advanceClockMs(3600ull * 1000);
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    EXPECT_EQ(0u, prog.active.cc);
    EXPECT_EQ(1u, prog.active.bgi);
    EXPECT_EQ(0, prog.bgi.progress);
    info = ldInfo(0);
    EXPECT_EQ(0u, info.allowedOps.stopCC);
    EXPECT_EQ(1u, info.allowedOps.startCC);
}

// Reads of RAID volume page 0 (not of its header) from transcript line `from` on.
size_t volumePageReads(size_t from) {
    size_t n = 0;
    for (const Json& l : irctrl::configs(from))
        n += l.value("action", -1) == 1 && l.value("pageType", -1) == 8 && l.value("pageNumber", -1) == 0;
    return n;
}

// The adapter ends a check by its own clock, and the event that tells of it
// may still be on its way: the library keeps the volume's page while the
// check runs, and reads it again once a progress read has shown it ended.
void endSeenInTheProgress() {
    // The end's events never reach the library: the driver's news of them
    // waits (it drops every answer the library keeps, at a moment of the
    // machine's choosing), and their reads fail.
    hvksim::holdNotifications(true);
    // The check's last three seconds, ended in fewer than any library
    // thread's cycle (whose wait would drop what the library keeps).
    startFixture("ir-cc-running", [](Json& ir) { ir["volumes"][0]["operations"]["cc"]["duration"] = 1803; });
    hvksim::injectFault(R"({"kind":"invoke","callback":21,"errno":"EIO"})");
    KX_LD_PROGRESS prog;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    ASSERT_EQ(1u, prog.active.cc);
    EXPECT_EQ(1u, ldInfo(0).allowedOps.stopCC);
    // A second on, the check has moved but not ended.
    const U16 before = prog.cc.progress;
    hvksim::advanceClockMs(1000);
    size_t from = hvksim::transcript().size();
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    ASSERT_EQ(1u, prog.active.cc);
    EXPECT_GT(prog.cc.progress, before);
    EXPECT_EQ(1u, ldInfo(0).allowedOps.stopCC);
    EXPECT_EQ(0u, volumePageReads(from)) << "kept while the check moves on";
    hvksim::advanceClockMs(5 * 1000);
    from = hvksim::transcript().size();
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    EXPECT_EQ(0u, prog.active.cc);
    const KX_LD_INFO info = ldInfo(0);
    EXPECT_EQ(0u, info.allowedOps.stopCC);
    EXPECT_EQ(1u, info.allowedOps.startCC);
    EXPECT_EQ(1u, volumePageReads(from)) << "read again after the end";
    EXPECT_TRUE(irctrl::linesFrom(0, {{"kind", "invoke"}, {"callback", 24}}).empty())
        << "the news still on its way";
    hvksim::holdNotifications(false);
}
}  // namespace
TEST(IrLogicalDrive, OneConsistencyCheckPerAdapter) { IR_ISOLATED(checkOnePerAdapter); }
TEST(IrLogicalDrive, ProgressFollowsTheClock) { IR_ISOLATED(progressOverTime); }
TEST(IrLogicalDrive, AnEndSeenInTheProgressIsSeenInTheVolumesRecord) { IR_ISOLATED(endSeenInTheProgress); }

// ---- properties ------------------------------------------------------------------------------

namespace {
void nameAndWriteCache() {
    startFixture("ir-adapter");
    KX_LD_PROPERTIES props;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROPERTIES, 0, &props, sizeof props));
    EXPECT_EQ(KX_PD_CACHE_DISABLE, props.diskCachePolicy);
    // A full 16-byte name has no terminating zero in the record.
    std::memcpy(props.name, "sixteen-bytes-nm", 16);
    props.diskCachePolicy = KX_PD_CACHE_ENABLE;
    size_t m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_SET_LD_PROPERTIES, 0, &props, sizeof props));
    EXPECT_EQ((std::vector<std::string>{"0x17", "0x18"}), raidActions(m));
    KX_LD_PROPERTIES back;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROPERTIES, 0, &back, sizeof back));
    EXPECT_EQ("sixteen-bytes-nm", text(back.name, 16));
    EXPECT_EQ(KX_PD_CACHE_ENABLE, back.diskCachePolicy);
    // Unchanged cache, empty name: only the name is sent, and taken.
    std::memset(&props, 0, sizeof props);
    m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_SET_LD_PROPERTIES, 0, &props, sizeof props));
    EXPECT_EQ(std::vector<std::string>{"0x18"}, raidActions(m));
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROPERTIES, 0, &back, sizeof back));
    EXPECT_EQ("", text(back.name, 16));
    EXPECT_EQ(KX_PD_CACHE_ENABLE, back.diskCachePolicy);
    // A refused cache change sends no name.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x15","times":1,"iocStatus":"0x0008"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    props.diskCachePolicy = KX_PD_CACHE_DISABLE;
    m = irctrl::mark();
    EXPECT_EQ(0x4008u, ldCmd(QJ_SET_LD_PROPERTIES, 0, &props, sizeof props));
    EXPECT_EQ(std::vector<std::string>{"0x17"}, raidActions(m));
}
}  // namespace
TEST(IrLogicalDrive, NameAndWriteCache) { IR_ISOLATED(nameAndWriteCache); }

// ---- delete ----------------------------------------------------------------------------------

namespace {
void deleteKeepsSparesUntilTheLast() {
    startFixture("ir-two-volumes", [](Json& ir) { ir["hotSpares"] = Json::array({{{"handle", "0x000E"}}}); });
    size_t m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_DELETE_LD, 1));
    EXPECT_EQ(std::vector<std::string>{"0x03"}, raidActions(m));
    EXPECT_EQ(1u, stateIr()["volumes"].size());
    EXPECT_EQ(1u, stateIr()["hotSpares"].size());
    EXPECT_EQ(1u, ldList().ldCount);
    // The last volume takes the global hot spares with it.
    m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_DELETE_LD, 0));
    EXPECT_EQ((std::vector<std::string>{"0x03", "0x1E"}), raidActions(m));
    const Json ir = stateIr();
    EXPECT_TRUE(!ir.contains("volumes") || ir["volumes"].empty()) << ir["volumes"].dump();
    EXPECT_TRUE(!ir.contains("hotSpares") || ir["hotSpares"].empty()) << ir["hotSpares"].dump();
    EXPECT_EQ(0u, ldList().ldCount);
    // Nothing left to delete: the mapping or the adapter refuses.
    m = irctrl::mark();
    EXPECT_NE(0u, ldCmd(QJ_DELETE_LD, 0));
}

void failedSpareDeleteIsReported() {
    startFixture("ir-adapter", [](Json& ir) {
        ir["hotSpares"] = Json::array({{{"handle", "0x000C"}}, {{"handle", "0x000D"}}});
    });
    // The first spare's delete fails, the second goes: the failure stands.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x15","call":2,"times":1,"iocStatus":"0x0007"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    const size_t m = irctrl::mark();
    EXPECT_EQ(0x4007u, ldCmd(QJ_DELETE_LD, 0));
    EXPECT_EQ((std::vector<std::string>{"0x03", "0x1E", "0x1E"}), raidActions(m));
    EXPECT_EQ(1u, stateIr()["hotSpares"].size());
}
}  // namespace
TEST(IrLogicalDrive, DeleteKeepsSparesUntilTheLastVolume) { IR_ISOLATED(deleteKeepsSparesUntilTheLast); }
TEST(IrLogicalDrive, FailedSpareDeleteIsReported) { IR_ISOLATED(failedSpareDeleteIsReported); }

// ---- expansion -------------------------------------------------------------------------------

namespace {
KX_RECON reconOf(U8 target, U8 operation) {
    KX_RECON recon;
    std::memset(&recon, 0, sizeof recon);
    recon.ldRef.targetId = target;
    recon.operation = operation;
    return recon;
}

void expansion() {
    // The volume leaves room on its members.
    startFixture("ir-adapter", [](Json& ir) { ir["volumes"][0]["blocks"] = 4000000000ull; });
    KX_RECON info;
    EXPECT_EQ(0x32u, ldCmd(QJ_GET_RECONSTRUCTION_INFO, 0, &info, sizeof info));
    EXPECT_EQ(kDeleteLD | kStartCC | kStartRecon, allowedOps(0));
    // Only expansion onto the volume's own drives is taken.
    KX_RECON recon = reconOf(0, KX_RECON_OP_INSERT);
    size_t m = irctrl::mark();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), ldCmd(QJ_START_RECONSTRUCTION, 0, &recon, sizeof recon));
    EXPECT_TRUE(raidActions(m).empty());
    // A new level and drives in the record are not used.
    recon = reconOf(0, KX_RECON_OP_NONE);
    recon.newRaidLevel = 0;
    recon.newPdCount = 1;
    m = irctrl::mark();
    ASSERT_EQ(0u, ldCmd(QJ_START_RECONSTRUCTION, 0, &recon, sizeof recon));
    EXPECT_EQ(std::vector<std::string>{"0x21"}, raidActions(m));
    ASSERT_EQ(0u, ldCmd(QJ_GET_RECONSTRUCTION_INFO, 0, &info, sizeof info));
    EXPECT_EQ(0, info.ldRef.targetId);
    EXPECT_EQ(0, info.operation);
    EXPECT_EQ(1, info.newRaidLevel);
    KX_LD_PROGRESS prog;
    ASSERT_EQ(0u, ldCmd(QJ_GET_LD_PROGRESS, 0, &prog, sizeof prog));
    EXPECT_EQ(1u, prog.active.recon);
    // Neither a check nor another expansion while it runs.
    EXPECT_EQ(kDeleteLD, allowedOps(0));
}

void expansionRefused() {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
    };
    const Case cases[] = {
        {"no room on the members", nullptr},
        {"the adapter takes no expansion without drives",
         [](Json& ir) {
             ir["volumes"][0]["blocks"] = 4000000000ull;
             std::string page = ir["pages"]["9/10"]["current"];
             page.replace(24, 2, "01");  // byte 12 bit 0
             ir["pages"]["9/10"]["current"] = page;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto one = [&c] {
            startFixture("ir-adapter", c.change);
            KX_RECON recon = reconOf(0, KX_RECON_OP_NONE);
            const size_t m = irctrl::mark();
            EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), ldCmd(QJ_START_RECONSTRUCTION, 0, &recon, sizeof recon));
            EXPECT_TRUE(raidActions(m).empty());
        };
        IR_ISOLATED(one);
    }
}
}  // namespace
TEST(IrLogicalDrive, ExpansionRefusedBeforeAnyAction) { expansionRefused(); }
TEST(IrLogicalDrive, ExpansionOntoItsOwnDrives) { IR_ISOLATED(expansion); }

// ---- what each command refuses ---------------------------------------------------------------

namespace {
void refusals() {
    startFixture("ir-adapter");
    struct Case {
        U8 type, cmd;
        U32 size;
        bool withData;
        U32 want;
    };
    const U32 P = QJ_STATUS_INVALID_DATA_PTR, S = QJ_STATUS_INVALID_DATA_SIZE;
    const Case cases[] = {
        {1, QJ_LD_DISTRIBUTION, 10804, false, P},
        {1, QJ_LD_DISTRIBUTION, 8, true, S},
        {1, QJ_GET_LD_LIST, 4103, true, S},
        {1, QJ_GET_LD_LIST, 4104, false, P},
        {1, QJ_GET_ALL_LDS_ALLOWED_OPERATION, 2052, false, P},
        {1, QJ_GET_ALL_LDS_ALLOWED_OPERATION, 2051, true, S},
        {2, QJ_GET_LD_OF_PD, 259, true, S},
        {2, QJ_GET_LD_OF_PD, 260, false, P},
        {3, QJ_GET_LD_INFO, 384, false, P},
        {3, QJ_GET_LD_INFO, 383, true, S},
        {3, QJ_GET_LD_PROPERTIES, 31, true, S},
        {3, QJ_GET_LD_PROPERTIES, 32, false, P},
        {3, QJ_SET_LD_PROPERTIES, 31, true, S},
        {3, QJ_SET_LD_PROPERTIES, 32, false, P},
        {3, QJ_GET_LD_PROGRESS, 35, true, S},
        {3, QJ_GET_LD_PROGRESS, 36, false, P},
        {3, QJ_GET_PD_IN_LD, 515, true, S},
        {3, QJ_GET_PD_IN_LD, 516, false, P},
        {3, QJ_START_RECONSTRUCTION, 136, false, P},
        {3, QJ_START_RECONSTRUCTION, 8, true, S},
        {3, QJ_GET_RECONSTRUCTION_INFO, 136, false, P},
        {3, QJ_GET_RECONSTRUCTION_INFO, 135, true, S},
        {3, QJ_GET_LD_ALLOWED_OPERATION, 3, true, S},
        {3, QJ_GET_LD_ALLOWED_OPERATION, 4, false, P},
    };
    std::vector<U8> buffer(16384, 0);
    const size_t m = irctrl::mark();
    for (const Case& c : cases) {
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = c.type;
        p.cmd = c.cmd;
        p.ctrlId = kCtrl;
        p.pData = c.withData ? buffer.data() : nullptr;
        p.dataSize = c.size;
        EXPECT_EQ(c.want, qjir::ProcessLibCommandIR3(&p)) << int(c.type) << "." << int(c.cmd) << " " << c.size;
    }
    // Nothing was asked of the adapter.
    EXPECT_TRUE(irctrl::linesFrom(m, {{"kind", "mpi"}}).empty());

    // The volume map over a record that held other bytes: the record is
    // rewritten whole (the host map itself is tested with the host disks).
    QJ_DRIVE_DISTRIBUTION_T map;
    std::memset(&map, 0xEE, sizeof map);
    const U32 rc = irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_LD_DISTRIBUTION, kCtrl, &map, sizeof map);
    // The fixture presents its one volume (target 0) to the host.
    EXPECT_EQ(0u, rc) << std::hex << rc;
    ASSERT_EQ(1, map.mappedDevicesCount);
    EXPECT_EQ(0u, map.entries[0].ldNumber);
    EXPECT_NE(0, map.entries[0].osDiskName[0]);
    EXPECT_EQ(0u, map.entries[0].reserved);
    // No byte the record held before is left, past the entry either.
    const U8* bytes = reinterpret_cast<const U8*>(&map);
    EXPECT_EQ(std::count(bytes, bytes + sizeof map, U8(0xEE)), 0);
    const U8* past = reinterpret_cast<const U8*>(&map.entries[1]);
    EXPECT_TRUE(std::all_of(past, bytes + sizeof map, [](U8 b) { return b == 0; }));
}

void itRules() {
    // IR firmware whose IOC page 6 allows no volume runs by IT rules.
    irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0, 6, 0)})));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    std::vector<U8> buffer(16384, 0);
    for (U8 cmd : {U8(QJ_LD_DISTRIBUTION), U8(QJ_GET_LD_LIST), U8(QJ_GET_ALL_LDS_ALLOWED_OPERATION)})
        EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), irtest::libCmd(QJ_CTRL_CMD_TYPE, cmd, kCtrl, buffer.data(), 16384))
            << int(cmd);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), pdCmd(QJ_GET_LD_OF_PD, 0, buffer.data(), 260));
    EXPECT_EQ(U32(QJ_STATUS_CMD_NOT_SUPPORTED), ldCmd(QJ_GET_LD_INFO, 0, buffer.data(), 384));
}

void emptyAdapter() {
    startFixture("ir-adapter", [](Json& ir) {
        ir.erase("volumes");
        ir.erase("hotSpares");
    });
    EXPECT_EQ(0u, ldList().ldCount);
    QJ_LD_ALLOWED_OPS_LIST_T all;
    EXPECT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_ALL_LDS_ALLOWED_OPERATION, kCtrl, &all, sizeof all));
    EXPECT_EQ(0u, all.count);
    KX_LD_INFO info;
    EXPECT_NE(0u, ldCmd(QJ_GET_LD_INFO, 0, &info, sizeof info));
    QJ_PD_IN_LD_T members;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), ldCmd(QJ_GET_PD_IN_LD, 0, &members, sizeof members));
}
}  // namespace
TEST(IrLogicalDrive, RefusalsBeforeAnyRequest) { IR_ISOLATED(refusals); }
TEST(IrLogicalDrive, ControllerCommandsOnItRules) { IR_ISOLATED(itRules); }
TEST(IrLogicalDrive, AdapterWithoutVolumes) { IR_ISOLATED(emptyAdapter); }
