// A rebuild that completes while the library is busy: the stand-in completes
// it before a request of a command that reads the device cache, and its log
// entries and RAID operation event reach the library's event threads (which
// rebuild the cache for the drive's state change) while that command and
// others keep reading it. Run under ThreadSanitizer with the other library
// tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irtest::Json;

std::mutex gMutex;
std::vector<QJ_AEN_NOTIFY_T> gReceived;

U32 collect(QJ_AEN_NOTIFY_T* n) {
    std::lock_guard<std::mutex> lock(gMutex);
    gReceived.push_back(*n);
    return 0;
}

std::string receivedCodes() {
    std::lock_guard<std::mutex> lock(gMutex);
    std::string out;
    for (const QJ_AEN_NOTIFY_T& n : gReceived)
        out += std::to_string(n.evtDetail.code) + " ";
    return out;
}

bool receivedCode(U32 code) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const QJ_AEN_NOTIFY_T& n : gReceived)
        if (n.evtDetail.code == code)
            return true;
    return false;
}

void completionWhileACommandReadsTheCache() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-rebuilding.json");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
    const U32 ctrl = list.ctrlId[0];
    U32 regId = 0;
    ASSERT_EQ(0u, irtest::registerAen(ctrl, collect, &regId));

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
    // the callback; the driver is told to look again until they have.
    bool done = false;
    for (int i = 0; i < 5000 && !done; ++i) {
        done = receivedCode(100) && receivedCode(114);
        if (!done) {
            hvksim::raiseNewEvents(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_TRUE(done) << "records: " << receivedCodes() << "; mpi requests: "
                      << irtest::lines({{"kind", "mpi"}}).size() << ", events: "
                      << irtest::lines({{"kind", "event"}}).size();
    if (!done && std::getenv("IRTEST_DUMP")) {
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
