// The integrated-RAID member-drive commands through the library entry on
// the stand-in: a member taken offline and online with the rebuild the
// adapter then runs to completion on the virtual clock (its progress, log
// entries and events reaching the library), make online of a member in sync
// sending nothing, drives in no volume, allowed operations, a pulled member
// replaced by the hot spare, and the progress value's arithmetic.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "irlib/src/IrMembers.h"
#include "irlib/src/IrRaidAction.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/irlib/ir_cache_fixture.h"
#include "tests/unit/irlib/ir_object_cmd.h"

namespace {

using namespace ircache;

U32 pdCmd(U32 ctrl, U8 cmd, U16 deviceId, void* data = nullptr, U32 size = 0) {
    return irtest::objectCmd(QJ_PD_CMD_TYPE, cmd, ctrl, deviceId, data, size);
}

KX_PD_INFO pdInfo(U32 ctrl, U16 deviceId) {
    KX_PD_INFO info;
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(0u, pdCmd(ctrl, QJ_GET_PD_INFO, deviceId, &info, sizeof info)) << deviceId;
    return info;
}

KX_PD_PROGRESS progress(U32 ctrl, U16 deviceId) {
    KX_PD_PROGRESS prog;
    std::memset(&prog, 0, sizeof prog);
    EXPECT_EQ(0u, pdCmd(ctrl, QJ_GET_PD_PROGRESS, deviceId, &prog, sizeof prog));
    return prog;
}

U16 deviceOf(U32 ctrl, U16 handle) {
    const auto cache = snapshot(ctrl);
    const auto* e = byHandle(cache, handle);
    EXPECT_NE(nullptr, e) << handle;
    return e ? e->deviceId : 0xFFFF;
}

// The RAID ACTIONs of the transcript from line `from` on, as "action/handle/number".
std::vector<std::string> actionsSince(size_t from) {
    std::vector<std::string> out;
    const auto all = irtest::lines({{"kind", "mpi"}, {"function", "0x15"}});
    for (size_t i = from; i < all.size(); ++i) {
        const std::string a = all[i]["raidAction"];
        if (a == "0x01" || a == "0x23")  // progress and compatibility reads
            continue;
        out.push_back(a + "/" + std::string(all[i]["volDevHandle"]) + "/" +
                      std::to_string(int(all[i]["physDiskNum"])));
    }
    return out;
}
size_t actionCount() { return irtest::lines({{"kind", "mpi"}, {"function", "0x15"}}).size(); }

std::string hex16(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", v);
    return s;
}

// The first volume's handle as the adapter reports it.
std::string firstVolume(U32 ctrl) { return hex16(qjir::GetCtrl(ctrl)->iocFacts.MaxDevHandle); }

irtest::AenRecords gReceived;

U32 collect(QJ_AEN_NOTIFY_T* n) {
    gReceived.add(*n);
    return 0;
}

// Waits until the library's event threads have handed every code of `want`
// to the callback; "" then, else the codes seen. Their new-event handler
// pauses on the stand-in's clock, which moves on by itself only while
// nothing happens: the wait tells the driver nothing.
std::string waitForEvents(const std::set<U32>& want) {
    if (gReceived.waitForCodes(want))
        return "";
    return "events seen: " + gReceived.codes();
}

constexpr U64 kDayMs = 24ull * 3600 * 1000;

// Offline degrades the RAID 1; online sends both actions and the adapter
// resyncs the member, which the clock takes to completion.
void offlineOnlineAndTheRebuild() {
    hvksim::holdClock(true);
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    const U16 member = deviceOf(ctrl, kMember1);
    const int number = byHandle(snapshot(ctrl), kMember1)->physDiskNum;
    const std::string volume = firstVolume(ctrl);
    U32 regId = 0;
    ASSERT_EQ(0u, irtest::registerAen(ctrl, collect, &regId));
    const std::string offline = "0x0A/" + volume + "/" + std::to_string(number);
    const std::string online = "0x0B/" + volume + "/" + std::to_string(number);

    size_t from = actionCount();
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_MAKE_OFFLINE, member));
    EXPECT_EQ(std::vector<std::string>{offline}, actionsSince(from));
    KX_PD_INFO info = pdInfo(ctrl, member);
    EXPECT_EQ(KX_PD_STATE_OFFLINE, info.fwState);
    EXPECT_TRUE(info.allowedOps.makeOnline && info.allowedOps.startRebuild);

    from = actionCount();
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_MAKE_ONLINE, member));
    EXPECT_EQ((std::vector<std::string>{offline, online}), actionsSince(from));
    KX_PD_PROGRESS prog = progress(ctrl, member);
    EXPECT_EQ(1u, prog.active.rbld);
    EXPECT_LT(prog.rbld.progress, 0xFFFF);
    info = pdInfo(ctrl, member);
    EXPECT_EQ(1u, info.progInfo.active.rbld) << "the drive record carries the rebuild";

    // A quarter of an hour on, the progress has moved and its event (103)
    // has reached the registered client.
    hvksim::advanceClockMs(15 * 60 * 1000);
    prog = progress(ctrl, member);
    EXPECT_EQ(1u, prog.active.rbld);
    EXPECT_GT(prog.rbld.progress, 0);
    hvksim::holdClock(false);
    EXPECT_EQ("", waitForEvents({103}));

    hvksim::advanceClockMs(2 * kDayMs);
    prog = progress(ctrl, member);
    EXPECT_EQ(0u, prog.active.rbld) << "done";
    EXPECT_EQ(0u, prog.rbld.progress);
    EXPECT_EQ(KX_PD_STATE_ONLINE, pdInfo(ctrl, member).fwState);
    EXPECT_EQ("", waitForEvents({100})) << "rebuild complete";
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMembers, OfflineOnlineAndTheRebuildToCompletion) { IR_ISOLATED(offlineOnlineAndTheRebuild); }

// Which commands send which actions: make online of a member in sync sends
// nothing (it would degrade a healthy volume), a drive in no volume is
// refused before anything is sent, a rebuild asked for is both actions.
void whatEachCommandSends() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    const std::string volume = firstVolume(ctrl);
    const std::string number = std::to_string(byHandle(snapshot(ctrl), kMember0)->physDiskNum);
    struct Case {
        const char* name;
        U8 cmd;
        U16 handle;
        U32 status;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"online of a member in sync", QJ_MAKE_ONLINE, kMember0, 0, {}},
        {"online of an unconfigured drive", QJ_MAKE_ONLINE, kFreeSas, 0x8108, {}},
        {"offline of an unconfigured drive", QJ_MAKE_OFFLINE, kFreeSas, 0x8108, {}},
        {"rebuild of an unconfigured drive", QJ_START_REBUILD, kFreeSata, 0x8108, {}},
        {"offline of the hot spare", QJ_MAKE_OFFLINE, kSpare, 0x8108, {}},
        {"rebuild of a member", QJ_START_REBUILD, kMember0, 0,
         {"0x0A/" + volume + "/" + number, "0x0B/" + volume + "/" + number}},
    };
    for (const Case& c : cases) {
        const size_t from = actionCount();
        EXPECT_EQ(c.status, pdCmd(ctrl, c.cmd, deviceOf(ctrl, c.handle))) << c.name;
        EXPECT_EQ(c.sent, actionsSince(from)) << c.name;
    }
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMembers, WhatEachCommandSends) { IR_ISOLATED(whatEachCommandSends); }

void allowedOperations() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    U32 ops = 0xFFFFFFFF;
    const U16 member = deviceOf(ctrl, kMember0);
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_GET_PD_ALLOWED_OPERATION, member, &ops, sizeof ops));
    const KX_PD_INFO info = pdInfo(ctrl, member);
    EXPECT_EQ(0, std::memcmp(&ops, &info.allowedOps, sizeof ops));
    EXPECT_TRUE(info.allowedOps.makeOffline) << "a member of an optimal volume";
    EXPECT_FALSE(info.allowedOps.makeSpare);
    // Until the host's drive map is read every drive counts as a boot disk.
    EXPECT_FALSE(pdInfo(ctrl, deviceOf(ctrl, kFreeSas)).allowedOps.makeSpare);

    EXPECT_EQ(0x8019u, pdCmd(ctrl, QJ_GET_PD_ALLOWED_OPERATION, deviceOf(ctrl, kSep), &ops, sizeof ops))
        << "an enclosure";
    EXPECT_EQ(0x800Cu, pdCmd(ctrl, QJ_GET_PD_ALLOWED_OPERATION, member, &ops, 3));
    EXPECT_EQ(0x800Bu, pdCmd(ctrl, QJ_GET_PD_ALLOWED_OPERATION, member, nullptr, 4));
    KX_PD_PROGRESS prog;
    EXPECT_EQ(0x800Cu, pdCmd(ctrl, QJ_GET_PD_PROGRESS, member, &prog, sizeof prog - 1));
    EXPECT_EQ(0x800Bu, pdCmd(ctrl, QJ_GET_PD_PROGRESS, member, nullptr, sizeof prog));
    // A member in sync reports no rebuild and leaves the caller's bytes.
    std::memset(&prog, 0x5A, sizeof prog);
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_GET_PD_PROGRESS, member, &prog, sizeof prog));
    const std::vector<U8> untouched(sizeof prog, 0x5A);
    EXPECT_EQ(0, std::memcmp(untouched.data(), &prog, sizeof prog));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMembers, AllowedOperationsAndProgressRecords) { IR_ISOLATED(allowedOperations); }

// A rebuild the fixture has running: the drive record and the progress
// command agree.
void rebuildingFixture() {
    hvksim::holdClock(true);
    const U32 ctrl = startIr(fixture("ir-rebuilding.json"));
    ASSERT_NE(0u, ctrl);
    const U16 member = deviceOf(ctrl, kMember1);
    hvksim::advanceClockMs(600 * 1000);
    const KX_PD_PROGRESS prog = progress(ctrl, member);
    EXPECT_EQ(1u, prog.active.rbld);
    EXPECT_GT(prog.rbld.progress, 0);
    EXPECT_LT(prog.rbld.progress, 0xFFFF);
    const KX_PD_INFO info = pdInfo(ctrl, member);
    EXPECT_EQ(KX_PD_STATE_REBUILD, info.fwState);
    EXPECT_EQ(1u, info.progInfo.active.rbld);
    EXPECT_EQ(prog.rbld.progress, info.progInfo.rbld.progress);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    hvksim::holdClock(false);
}
TEST(IrMembers, RebuildingFixtureReportsItsProgress) { IR_ISOLATED(rebuildingFixture); }

// A member pulled from the RAID 1: the global hot spare takes its place and
// rebuilds.
void pulledMemberReplacedBySpare() {
    hvksim::holdClock(true);
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    U32 regId = 0;
    ASSERT_EQ(0u, irtest::registerAen(ctrl, collect, &regId));
    hvksim::timelineStep(kIrMinor, R"({"do":"drivePulled","devHandle":"0x000B"})");
    qjir::RefreshCtrlCache(ctrl);
    // Drive ids are given afresh by the rebuild of the cache.
    const U16 spare = deviceOf(ctrl, kSpare);
    const KX_PD_INFO info = pdInfo(ctrl, spare);
    EXPECT_EQ(KX_PD_STATE_REBUILD, info.fwState);
    EXPECT_TRUE(info.state.inVD);
    EXPECT_EQ(1u, progress(ctrl, spare).active.rbld);
    // Two days on the adapter has finished; the library, which keeps what it
    // read until the adapter says otherwise, learns it from the rebuild's
    // events, as it would on a host.
    hvksim::advanceClockMs(2 * kDayMs);
    EXPECT_EQ(0u, progress(ctrl, spare).active.rbld) << "done";
    // The completion's records may wait behind a settle pause of the
    // handler that began after the clock was moved: a held clock would
    // never end it.
    hvksim::holdClock(false);
    EXPECT_EQ("", waitForEvents({100})) << "rebuild complete";
    EXPECT_EQ(KX_PD_STATE_ONLINE, pdInfo(ctrl, spare).fwState);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMembers, PulledMemberIsReplacedByTheSpare) { IR_ISOLATED(pulledMemberReplacedBySpare); }

// How many candidates the hot-spare rule has let through to its last test,
// the host's boot disk (a drive the host does not boot from passes it).
size_t reachedBootTest() {
    std::ifstream in("corbelixdebugir-3.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    size_t n = 0;
    for (size_t at = s.find("IsDiskBootable:"); at != std::string::npos; at = s.find("IsDiskBootable:", at + 1))
        ++n;
    return n;
}

// ir-adapter.json with IOC page 6's MaxGlobalHotSpares set (it has one spare).
std::string withMaxSpares(unsigned maxSpares) {
    Json hvk = fixtureHvk("ir-adapter.json");
    for (Json& a : hvk["adapters"])
        if (a.value("family", "") == "ir") {
            std::string page = a["pages"]["1/6"]["current"];
            char byte[9];
            std::snprintf(byte, sizeof byte, "%02x", maxSpares & 0xFFu);
            page.replace(2 * 0x14, 2, byte);
            a["pages"]["1/6"]["current"] = page;
        }
    return Json{{"hvk", hvk}}.dump();
}

struct SpareCase {
    const char* name;
    const char* scenario;  // ir-adapter.json when null
    unsigned maxSpares;    // with this MaxGlobalHotSpares when not 0
    S64 sizeOffset;        // candidate blocks against the RAID 1's size
    U16 blockSize;
    bool reaches;
};

void spareCase(const SpareCase& c) {
    const std::string scenario = c.scenario    ? fixture(c.scenario)
                                 : c.maxSpares ? withMaxSpares(c.maxSpares)
                                               : fixture("ir-adapter.json");
    const U32 ctrl = startIr(scenario);
    ASSERT_NE(0u, ctrl) << c.name;
    U64 volumeBlocks = 0;
    if (!c.scenario) {
        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof ld);
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = QJ_LD_CMD_TYPE;
        p.cmd = QJ_GET_LD_INFO;
        p.ctrlId = ctrl;
        p.pData = &ld;
        p.dataSize = sizeof ld;
        ASSERT_EQ(0u, qjir::ProcessLibCommandIR3(&p)) << c.name;
        volumeBlocks = ld.size;  // a RAID 1 member's share: 2 x size / 2
    }
    KX_PD_INFO candidate;
    std::memset(&candidate, 0, sizeof candidate);
    candidate.ref.deviceId = 3;
    candidate.coercedSize = U64(S64(volumeBlocks) + c.sizeOffset);
    candidate.userDataBlockSize = c.blockSize;
    const size_t before = reachedBootTest();
    EXPECT_EQ(c.reaches ? 1 : 0, qjir::IsSpareAllowed(ctrl, &candidate, 0x400)) << c.name;
    EXPECT_EQ(c.reaches, reachedBootTest() > before) << c.name;
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

TEST(IrMembers, HotSpareRule) {
    const SpareCase cases[] = {
        {"fits the RAID 1", nullptr, 0, 0, 512, true},
        {"one block short", nullptr, 0, -1, 512, false},
        {"4K drive for a 512-byte volume", nullptr, 0, 0, 4096, false},
        {"no room for another spare", nullptr, 1, 0, 512, false},
        {"only a RAID 0", "ir-raid0.json", 0, 1 << 30, 512, false},
    };
    for (const SpareCase& c : cases)
        IR_ISOLATED([&] { spareCase(c); });
}

TEST(IrMembers, ProgressValue) {
    struct Case {
        U64 total, remaining;
        U16 want;
    } const cases[] = {
        {1000, 250, 49151},  // single precision: 49151.248
        {1000, 1000, 0},
        {1000, 0, 65535},
        {0, 0, 0},
        {0x10000000000ull, 0x8000000000ull, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, qjir::RaidProgressValue(c.total, c.remaining)) << c.total << "/" << c.remaining;
    KX_MPI2_RAID_VOL_INDICATOR ind{};
    ind.ElapsedSeconds = 70000;
    EXPECT_EQ(0, qjir::RaidElapsedSeconds(ind)) << "not valid";
    ind.Flags = KX_MPI2_RAID_VOL_FLAGS_ELAPSED_SECONDS_VALID;
    EXPECT_EQ(0xFFFF, qjir::RaidElapsedSeconds(ind));
    ind.ElapsedSeconds = 12;
    EXPECT_EQ(12, qjir::RaidElapsedSeconds(ind));
}

}  // namespace
