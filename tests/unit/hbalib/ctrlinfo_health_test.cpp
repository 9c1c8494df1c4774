// Controller and system health through the library's entry (each case in a
// process of its own).
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

// Drives the health commands against simulated adapters in two ways. The first run checks the
// exact buffer sizes the library accepts and how far it writes, using buffers prefilled with a
// marker. The second lets system health and controller info run at once on one controller and
// counts the commands that fail. Both start the simulated host and then initialise the library
// before they send any other command.
constexpr U32 kCtrl0 = 0x05000000;

void health() {
    startLibraryHost("health", host(Json::array({itAdapter(0), itAdapter(1)})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 2u);

    // The 0xCC fill tells the two outcomes apart: the refused call must leave the first byte as it
    // was, the accepted one must turn every byte to zero.
    std::vector<U8> one(sizeof(qjit::QJ_CTRL_HEALTH_T), 0xCC);
    // 2069 is one byte short of the record and 2070 just enough, so the two calls pin the limit.
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl0, one.data(), 2069),
              U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(one[0], 0xCC);
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl0, one.data(), 2070), 0u);
    EXPECT_EQ(std::vector<U8>(one.size(), 0), one)
        << "an adapter without volumes or drives is all zero";

    // The extra byte is a guard: with 132484 bytes passed, index 132483 is the last the library
    // may write, and index 132484 must keep its marker.
    std::vector<U8> all(qjit::QJ_SYSTEM_HEALTH_SIZE + 1, 0xCC);
    EXPECT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, all.data(), 132483),
              U32(QJ_STATUS_INVALID_DATA_SIZE));
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, all.data(), 132484), 0u);
    U32 count = 0;
    std::memcpy(&count, all.data(), sizeof count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(all[132483], 0) << "the whole record is cleared";
    EXPECT_EQ(all[132484], 0xCC) << "and nothing past it";
    endIsolatedCase();
}
TEST(CtrlInfoHealth, ControllerAndSystemHealth) {
    QJ_ISOLATED(health());
}

// System health takes no controller's lock at the entry; it reads each
// controller under that controller's own, so a command running on the same
// controller (which fills the controller's cached boot-image versions) is
// never raced. The ThreadSanitizer build judges the interleaving.
void healthBesideACommand() {
    Json a = itAdapter(0);
    a["images"] = {{"firmware", {{"version", "24.00.01.00"}}},
                   {"bootRom", {{"efi", "20.00.01.00"}}}};
    startLibraryHost("health", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    constexpr int kRounds = 8;
    // Plain integers are enough here: each is changed by one thread only and read after both
    // joins.
    U32 healthFailures = 0, infoFailures = 0;
    std::thread health([&] {
        std::vector<U8> all(qjit::QJ_SYSTEM_HEALTH_SIZE, 0);
        for (int i = 0; i < kRounds; ++i)
            healthFailures += libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, all.data(),
                                     U32(all.size())) != 0;
    });
    std::thread info([&] {
        auto record = std::make_unique<KX_CTRL_INFO>();
        for (int i = 0; i < kRounds; ++i)
            infoFailures += libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, record.get(),
                                   sizeof *record) != 0;
    });
    health.join();
    info.join();
    EXPECT_EQ(healthFailures, 0u);
    EXPECT_EQ(infoFailures, 0u);
    endIsolatedCase();
}
TEST(CtrlInfoHealth, SystemHealthBesideACommandOnTheSameController) {
    QJ_ISOLATED(healthBesideACommand());
}

}  // namespace
