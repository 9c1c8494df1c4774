// Rebuilds of the device cache on one thread while drive information
// commands (with their write-backs), drive lists and lookups run on others:
// every answer comes from one whole cache, and the ThreadSanitizer build
// finds no race (in a process of its own).
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// Races one writer against three readers. The main thread rebuilds the cache of one controller
// over and over while three threads keep asking for a drive record, the drive list and a target
// lookup, and compare each answer with the fixed values the set-up devices give. A mismatch only
// raises a shared atomic counter, which is judged once the readers have been told to stop and are
// joined.
void commandsAgainstRebuilds() {
    extraTargets() = {{"0x0013", {{"kind", "sas"}, {"blocks", 2000}}},
                      {"0x0014", {{"kind", "sata"}, {"blocks", 3000}}}};
    startAndInit(baseDevices());
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    // This check must come before the threads start: its early return past a joinable std::thread
    // would terminate the process.
    ASSERT_NE(ctrl, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, records{0};

    std::thread info([&] {
        while (!done) {
            KX_PD_INFO rec{};
            QJ_LIB_CMD_PARAM_T p{};
            p.cmdType = QJ_PD_CMD_TYPE;
            p.cmd = QJ_GET_PD_INFO;
            p.ctrlId = kCtrl0;
            p.pdRef.deviceId = 1;
            p.pData = &rec;
            p.dataSize = sizeof rec;
            if (ProcessLibCommandIT(&p) != 0 || rec.rawSize != 2000 || rec.pathInfo.count != 2)
                ++wrong;
            ++records;
        }
    });
    std::thread list([&] {
        std::vector<U8> buf(32 + 24 * 8, 0);
        while (!done) {
            libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, buf.data(), U32(buf.size()));
            const auto* l = reinterpret_cast<const KX_PD_LIST*>(buf.data());
            if (l->count != 4 || l->addr[1].sasAddr[1] != 0x5000C500A1B2C302ULL)
                ++wrong;
        }
    });
    std::thread lookups([&] {
        while (!done) {
            if (qjit::GetDeviceIdByTargetId(kCtrl0, 0x14) != 2 || qjit::GetPdInfoCount(kCtrl0) != 4)
                ++wrong;
        }
    });
    // At least ten rebuilds, and more until the info thread has finished five reads, so a slow
    // start of that thread cannot leave the rebuilds unopposed.
    for (int i = 0; i < 10 || records < 5; ++i)
        qjit::UpdateCtrlCache(ctrl);
    done = true;
    info.join();
    list.join();
    lookups.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(qjit::GetPdInfoAccess(), 0u);
    endIsolatedCase();
}
TEST(CacheThreadsTest, DriveCommandsAgainstRebuildsOnAnotherThread) {
    QJ_ISOLATED(commandsAgainstRebuilds());
}

}  // namespace
