// A rebuild that completes while the library is busy: the stand-in completes
// it before a request of a command that reads the device cache, and its log
// entries and RAID operation event reach the library's event threads (which
// rebuild the cache for the drive's state change) while that command and
// others keep reading it. Run under ThreadSanitizer with the other library
// tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irtest::Json;

irtest::AenRecords gReceived;

U32 collect(QJ_AEN_NOTIFY_T* n) {
    gReceived.add(*n);
    return 0;
}

void completionWhileACommandReadsTheCache() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-rebuilding.json");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
    const U32 ctrl = list.ctrlId[0];
    U32 regId = 0;
    ASSERT_EQ(0u, irtest::registerAen(ctrl, collect, &regId));
    // The registration hands on the three entries the log holds on a thread
    // of its own; once they are in, the completion's records can come only
    // through the driver's notification and the library's new-event handler.
    ASSERT_TRUE(gReceived.waitForCount(3)) << "records: " << gReceived.codes();

    // The rest of the resync's hour passes; two callers then read the drives
    // (the cache) and the controller: the first request completes the
    // resync, and its events reach the library while the commands go on.
    hvksim::advanceClockMs(1800 * 1000);
    std::atomic<int> failures{0};
    auto reader = [&] {
        std::vector<U8> drives(8 + 24 * 16), info(65536);
        for (int round = 0; round < 40; ++round) {
            if (irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, ctrl, drives.data(), U32(drives.size())) != 0)
                ++failures;
            if (irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, ctrl, info.data(), U32(info.size())) != 0)
                ++failures;
        }
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    // The rebuild's end (100) and the member's state change (114) come to
    // the callback. The completion has told the driver, and the handler's
    // settle pause runs on the stand-in's clock, which moves on by itself
    // while nothing else happens: telling the driver again would only hold
    // it back.
    const bool arrived = gReceived.waitForCodes({100, 114});
    EXPECT_TRUE(arrived) << "records: " << gReceived.codes() << "; mpi requests: "
                         << irtest::lines({{"kind", "mpi"}}).size() << ", events: "
                         << irtest::lines({{"kind", "event"}}).size();
    if (!arrived && std::getenv("IRTEST_DUMP")) {
        for (const std::string& t : hvksim::transcript())
            if (t.find("\"mpi\"") == std::string::npos || t.find("0x14") != std::string::npos)
                std::fprintf(stderr, "%s\n", t.c_str());
    }
    EXPECT_EQ(0, failures.load());
    const Json state = Json::parse(hvksim::state());
    EXPECT_EQ("optimal", state["adapters"][1]["volumes"][0]["state"]);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

}  // namespace

TEST(IrCompletion, EventsOfACompletionReachTheLibraryWhileACommandReadsTheCache) {
    IR_ISOLATED(completionWhileACommandReadsTheCache);
}
