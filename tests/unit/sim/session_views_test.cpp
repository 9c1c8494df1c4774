// What a session keeps between requests (the configuration and the
// controller information worked out from the host) never outlives a change:
// a change, a background operation that ends with the clock, or a fault that
// lets a change through shows in the very next read of the same session. The
// state reaches the folder once, as the session ends, also when the process
// leaves without QJ_EXIT_LIB.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/adapter/FakeClock.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

constexpr U32 kCtrlGetInfo = 0x01010000;     // mailbox byte 0 forced
constexpr U32 kMaintenanceSet = 0x011B0100;  // mode in byte 0
constexpr U32 kPdGetInfo = 0x02020000;
constexpr U32 kPdStateSet = 0x02030100;      // reference, then the state in byte 4
constexpr U32 kPdRebuildStart = 0x02040100;  // reference
constexpr U32 kPdGetProgress = 0x02060000;
constexpr U32 kPdPowerStateSet = 0x020D0200;  // 0 wakes, 1 stops the drives listed

// A RAID 1 of drives 0 and 1 (1 offline, so a rebuild may start on it) and
// an unconfigured drive 2; a rebuild takes a minute.
Json mirrorHost() {
    const Json drive = {{"interface", "SAS"}, {"blocks", 2344225968ull}};
    Json d0 = drive, d1 = drive, d2 = drive;
    d0["deviceId"] = 0;
    d1["deviceId"] = 1;
    d1["state"] = "offline";
    d2["deviceId"] = 2;
    return oneControllerHost({{"capabilities", {{"adapterOperations2", "0x20000000"}}},
                              {"bgOpSeconds", {{"rebuild", 60}}},
                              {"drives", {d0, d1, d2}},
                              {"diskGroups", {{{"raid", 1}, {"spans", {{0, 1}}}}}},
                              {"virtualDrives", {{{"targetId", 0}, {"diskGroup", 0}}}}});
}

std::vector<U8> mbox(U32 w0, U32 w1 = 0) {
    std::vector<U8> b(8);
    std::memcpy(b.data(), &w0, 4);
    std::memcpy(b.data() + 4, &w1, 4);
    return b;
}

U32 ref(U16 deviceId) {
    return deviceId | 1u << 16;  // sequence number 1
}

KX_PD_INFO pdInfo(U16 deviceId) {
    KX_PD_INFO info;
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(dcmd(0, kPdGetInfo, QJ_DIR_READ, &info, sizeof(info), mbox(deviceId)), 0u);
    return info;
}

KX_PD_PROGRESS pdProgress(U16 deviceId) {
    KX_PD_PROGRESS p;
    std::memset(&p, 0, sizeof(p));
    EXPECT_EQ(dcmd(0, kPdGetProgress, QJ_DIR_READ, &p, sizeof(p), mbox(deviceId)), 0u);
    return p;
}

U32 stopDrive(U16 deviceId) {
    std::vector<U8> list(32, 0);
    const U32 size = 32, count = 1;
    std::memcpy(list.data(), &size, 4);
    std::memcpy(list.data() + 4, &count, 4);
    std::memcpy(list.data() + 10, &deviceId, 2);
    return dcmd(0, kPdPowerStateSet, QJ_DIR_BOTH, list.data(), size, {1});
}

U16 maintenanceMode() {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(dcmd(0, kCtrlGetInfo, QJ_DIR_READ, &info, sizeof(info), {1}), 0u);
    return info.adapterStatus.maintenanceMode;
}

Json stateOnDisk(const std::string& dir) {
    return Json::parse(testsupport::readFile(dir + "/state.json"));
}

struct Change {
    const char* what;
    std::function<unsigned()> read;  // read before and after
    std::function<U32()> change;
    unsigned before, after;
};

TEST_F(SimTest, AChangeShowsInTheNextReadOfTheSameSession) {
    const std::vector<Change> cases = {
        {"a drive made bad", [] { return unsigned(pdInfo(2).fwState); },
         [] { return dcmd(0, kPdStateSet, QJ_DIR_NONE, nullptr, 0, mbox(ref(2), 1)); },
         KX_PD_STATE_UNCONFIGURED_GOOD, KX_PD_STATE_UNCONFIGURED_BAD},
        {"a drive spun down", [] { return unsigned(pdInfo(2).powerState); },
         [] { return stopDrive(2); }, KX_PD_POWER_STATE_ACTIVE, KX_PD_POWER_STATE_STOP},
        {"a rebuild started", [] { return unsigned(pdInfo(1).fwState); },
         [] { return dcmd(0, kPdRebuildStart, QJ_DIR_NONE, nullptr, 0, mbox(ref(1))); },
         KX_PD_STATE_OFFLINE, KX_PD_STATE_REBUILD},
        {"the rebuild's progress", [] { return unsigned(pdProgress(1).active.rbld); },
         [] { return dcmd(0, kPdRebuildStart, QJ_DIR_NONE, nullptr, 0, mbox(ref(1))); }, 0, 1},
        {"the controller's mode", [] { return unsigned(maintenanceMode()); },
         [] { return dcmd(0, kMaintenanceSet, QJ_DIR_NONE, nullptr, 0, {1}); }, 0, 1},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(restartFrom(mirrorHost()), 0u);
        // Read twice, so the second answer comes from what the session kept.
        EXPECT_EQ(c.read(), c.before);
        EXPECT_EQ(c.read(), c.before);
        ASSERT_EQ(c.change(), 0u);
        EXPECT_EQ(c.read(), c.after);
    }
}

// No request changes anything between the two reads: the clock alone ends
// the rebuild, and the next read sees the drive online.
TEST_F(SimTest, ABackgroundOperationThatEndsWithTheClockShowsInTheNextRead) {
    UNDER_FAKETIME("2025-06-01 10:00:00", "UTC");
    ASSERT_EQ(restartFrom(mirrorHost()), 0u);
    ASSERT_EQ(dcmd(0, kPdRebuildStart, QJ_DIR_NONE, nullptr, 0, mbox(ref(1))), 0u);
    fakeclock::set("2025-06-01 10:00:30");
    EXPECT_EQ(pdInfo(1).fwState, KX_PD_STATE_REBUILD);
    EXPECT_EQ(pdProgress(1).rbld.progress, 0x7FFF);
    fakeclock::set("2025-06-01 10:02:00");
    EXPECT_EQ(pdInfo(1).fwState, KX_PD_STATE_ONLINE);
    EXPECT_EQ(pdProgress(1).active.rbld, 0u);
}

// Two rebuilds end together: the first completion's event gives the
// controller its event log (a member it grows by), and the second drive is
// still completed, found again rather than through what the growth moved.
TEST_F(SimTest, OperationsThatEndTogetherAllCompleteAndLog) {
    UNDER_FAKETIME("2025-06-01 10:02:00", "UTC");
    const Json run = {{"state", "running"}, {"startedAt", "2025-06-01 10:00:00"}, {"workDone", 0}};
    Json drives = Json::array();
    for (int id = 0; id < 4; ++id) {
        Json d = {{"deviceId", id}, {"interface", "SAS"}, {"blocks", 2344225968ull}};
        if (id % 2 == 1) {
            d["state"] = "rebuild";
            d["operations"] = {{"rebuild", {{"duration", 60}, {"run", run}}}};
        }
        drives.push_back(d);
    }
    ASSERT_EQ(restartFrom(oneControllerHost(
                  {{"drives", drives},
                   {"diskGroups", {{{"raid", 1}, {"spans", {{0, 1}}}}, {{"raid", 1}, {"spans", {{2, 3}}}}}},
                   {"virtualDrives", {{{"targetId", 0}, {"diskGroup", 0}}, {{"targetId", 1}, {"diskGroup", 1}}}}})),
              0u);
    EXPECT_EQ(pdInfo(1).fwState, KX_PD_STATE_ONLINE);
    EXPECT_EQ(pdInfo(3).fwState, KX_PD_STATE_ONLINE);
    ASSERT_EQ(exitLib(), 0u);
    const Json state = stateOnDisk(dir_);
    size_t completions = 0;
    for (const Json& e : state["controllers"][0]["eventLog"]["events"])
        completions += e.value("description", "").rfind("Rebuild complete on ", 0) == 0;
    EXPECT_EQ(completions, 2u);
}

struct Faulted {
    const char* rule;
    U32 status;           // what the change answers
    unsigned powerState;  // what drive 2 reads afterwards
};

TEST_F(SimTest, AFaultShowsInTheNextReadOnlyWhenItLetTheChangeThrough) {
    const std::vector<Faulted> cases = {
        {R"([{"opcode": "0x020D0200", "status": "0x8135"}])", 0x8135, KX_PD_POWER_STATE_ACTIVE},
        {R"([{"opcode": "0x020D0200", "busy": true}])", 0x8046, KX_PD_POWER_STATE_ACTIVE},
        {R"([{"opcode": "0x020D0200", "shortData": 4}])", 0, KX_PD_POWER_STATE_STOP},
        {R"([{"opcode": "0x020D0200", "shortData": 4, "status": 3}])", 3, KX_PD_POWER_STATE_STOP},
    };
    for (const Faulted& c : cases) {
        SCOPED_TRACE(c.rule);
        exitLib();
        dir_ = scratch_.path().string() + "/faulted" + std::to_string(++restarts_);
        ::setenv("TOVRANE_SIM_DIR", dir_.c_str(), 1);
        writeState("scenario.json", mirrorHost().dump());
        writeState("faults.json", c.rule);
        useScenario(dir_ + "/scenario.json");
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(initLib(&list), 0u);
        EXPECT_EQ(pdInfo(2).powerState, KX_PD_POWER_STATE_ACTIVE);
        EXPECT_EQ(stopDrive(2), c.status);
        EXPECT_EQ(pdInfo(2).powerState, c.powerState);
        ASSERT_EQ(exitLib(), 0u);
        EXPECT_EQ(stateOnDisk(dir_)["controllers"][0]["drives"][2].value("powerState", "active"),
                  c.powerState == KX_PD_POWER_STATE_STOP ? "stopped" : "active");
    }
}

TEST_F(SimTest, TheStateIsWrittenOnceAsTheSessionEnds) {
    ASSERT_EQ(restartFrom(mirrorHost()), 0u);
    const Json atStart = stateOnDisk(dir_);
    ASSERT_EQ(stopDrive(2), 0u);
    ASSERT_EQ(stopDrive(0), 0u);
    EXPECT_EQ(stateOnDisk(dir_), atStart) << "nothing is written while the session runs";
    const std::vector<Json> lines = readTranscript(dir_);
    ASSERT_EQ(lines.size(), 3u) << "each request's line is there as it ends";
    EXPECT_EQ(lines[2]["changed"], true);
    ASSERT_EQ(exitLib(), 0u);
    const Json drives = stateOnDisk(dir_)["controllers"][0]["drives"];
    EXPECT_EQ(drives[0]["powerState"], "stopped");
    EXPECT_EQ(drives[2]["powerState"], "stopped");
}

// The process holding the session leaves through exit() without ending it:
// its changes are in the state and its lines in the transcript. A forked
// child of that process that leaves the same way writes nothing of it.
TEST_F(SimTest, ALeavingProcessWritesItsSessionAndAForkedChildDoesNot) {
    writeState("scenario.json", mirrorHost().dump());
    useScenario(dir_ + "/scenario.json");
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        QJ_CTRL_LIST_T list;
        if (initLib(&list) != 0 || stopDrive(2) != 0)
            ::_exit(1);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(owner, &status, 0), owner);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(stateOnDisk(dir_)["controllers"][0]["drives"][2]["powerState"], "stopped");
    std::vector<std::string> kinds;
    for (const Json& line : readTranscript(dir_))
        kinds.push_back(line["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"init", "dcmd"}));

    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    ASSERT_EQ(stopDrive(0), 0u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::exit(0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(stateOnDisk(dir_)["controllers"][0]["drives"][0].contains("powerState"));
    ASSERT_EQ(exitLib(), 0u);
    EXPECT_EQ(stateOnDisk(dir_)["controllers"][0]["drives"][0]["powerState"], "stopped");
}

}  // namespace
}  // namespace simtest
