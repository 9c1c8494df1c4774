// The PHY loop-back diagnostic: its waits run on the platform's clock (the
// stand-in's, which moves on to the next deadline when nothing else
// happens), every phy's error log is cleared first, and the results come
// from SAS IO unit page 0 and SAS PHY page 1 after the test.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPhy.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"
#include "tests/unit/hbalib/phy_fixture.h"

using namespace phy_test;

namespace {

constexpr U32 kLoopback = 0x01120600;

// Five phys: clean at 12 Gb/s, disabled, at 6 Gb/s, at 12 Gb/s with errors
// after the test (the scenario's), and one whose error log cannot be cleared.
std::vector<Phy> fivePhys() {
    std::vector<Phy> phys(5);
    phys[1].phyFlags = 0x08;
    phys[2].rate = 0x0A;
    phys[3].counters[2] = 9;  // cleared before the test
    return phys;
}
const Json kResults = {{"phyLoopback", {{"3", {{"invalidDword", 5}, {"lossSync", 2}, {"resetProblem", 1}}},
                                        {"2", {{"disparity", 4}}}}}};

struct Run {
    std::vector<U8> buf;
    U32 status = 0;
    uint64_t elapsedMs = 0;
    size_t from = 0;
    const KX_DIAG_PHY_LOOPBACK* record() const {
        return reinterpret_cast<const KX_DIAG_PHY_LOOPBACK*>(buf.data());
    }
};

Run loopback(U8 seconds, U32 phys, int lengthDelta = 0) {
    Run r;
    r.buf.assign(kxDiagPhyLoopbackSize(phys) + 24, 0xCC);
    r.from = transcriptSize();
    const uint64_t before = hvksim::clockMs();
    r.status = dcmd(kLoopback, r.buf.data(), U32(kxDiagPhyLoopbackSize(phys) + lengthDelta), seconds);
    r.elapsedMs = hvksim::clockMs() - before;
    return r;
}

std::vector<std::pair<int, int>> expectedRequests(U32 phys, int loopbacks) {
    std::vector<std::pair<int, int>> out;
    for (U32 i = 0; i < phys; ++i)
        out.emplace_back(0x08, int(i));
    for (int i = 0; i < loopbacks; ++i)
        out.emplace_back(0x83, 0);
    return out;
}

// How long the test runs and what it sends, on the platform's clock.
struct DurationCase {
    const char* name;
    U8 seconds;
    bool busyOnce;  // the first loop-back request finds the adapter busy
    uint64_t elapsedMs;
};
class LoopbackDuration : public ::testing::TestWithParam<DurationCase> {};
void duration(const DurationCase& c) {
    startAdapter(sasPages(std::vector<Phy>(2), {}, {{1}, {1}}));
    if (c.busyOnce)
        hvksim::injectFault(R"({"kind":"mpi","function":"0x1B","call":3,"iocStatus":"0x0008"})");
    Run r = loopback(c.seconds, 2);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.elapsedMs, c.elapsedMs);
    EXPECT_EQ(ioUnitControls(r.from), expectedRequests(2, c.busyOnce ? 2 : 1));
    EXPECT_EQ(r.record()->status, 0) << "a busy adapter that then runs the test is no failure";
    EXPECT_EQ(r.record()->phyCount, 2);
    endIsolatedCase();
}
TEST_P(LoopbackDuration, OnThePlatformClock) { QJ_ISOLATED(duration(GetParam())); }
INSTANTIATE_TEST_SUITE_P(
    Durations, LoopbackDuration,
    ::testing::Values(DurationCase{"zeroRunsTwoSeconds", 0, false, 2000},
                      DurationCase{"oneRunsTwoSeconds", 1, false, 2000},
                      DurationCase{"thirty", 30, false, 30000},
                      DurationCase{"longestWithBusyAdapter", 180, true, 190000}),
    [](const ::testing::TestParamInfo<DurationCase>& i) { return std::string(i.param.name); });

void perPhyResults() {
    startAdapter(sasPages(fivePhys(), {}, std::vector<Connector>(5, Connector{1})), kResults);
    // The fifth clear (phy 4) is refused by the adapter.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1B","call":5,"iocStatus":"0x0004"})");
    Run r = loopback(10, 5);
    ASSERT_EQ(r.status, 0u);
    const KX_DIAG_PHY_LOOPBACK* rec = r.record();
    EXPECT_EQ(rec->status, 5) << "a phy failed";
    EXPECT_EQ(rec->phyCount, 5);
    const KX_DIAG_PHY_LOOPBACK_DETAILS* d = rec->diagPhyLoopbackDetails;
    EXPECT_EQ(d[0].status, 0);
    EXPECT_EQ(d[0].flags.disabled, 0);
    EXPECT_EQ(d[0].negotiatedLinkRate, 0x0B);
    EXPECT_EQ(d[1].status, 1);
    EXPECT_EQ(d[1].flags.disabled, 1);
    EXPECT_EQ(d[2].status, 2) << "not at 12 Gb/s";
    EXPECT_EQ(d[2].negotiatedLinkRate, 0x0A);
    EXPECT_EQ(d[2].runningDisparityErrorCount, 4u);
    EXPECT_EQ(d[3].status, 4) << "errors at 12 Gb/s";
    EXPECT_EQ(d[3].invalidDwordCount, 5u);
    EXPECT_EQ(d[3].lossDwordSyncCount, 2u);
    EXPECT_EQ(d[3].phyResetProblemCount, 1u);
    EXPECT_EQ(d[3].runningDisparityErrorCount, 0u);
    EXPECT_EQ(d[4].status, 6) << "its error log could not be cleared";
    EXPECT_EQ(r.buf[kxDiagPhyLoopbackSize(5)], 0xCC) << "nothing past the phys";
    endIsolatedCase();
}
TEST(Loopback, EachPhysResult) { QJ_ISOLATED(perPhyResults()); }

// Refusals before anything is sent, and the failures of the requests.
void refusals() {
    startAdapter(sasPages(std::vector<Phy>(2), {}, {{1}, {1}}));
    Run tooLong = loopback(181, 2);
    EXPECT_EQ(tooLong.status, U32(QJ_STATUS_INVALID_OPCODE));
    EXPECT_EQ(tooLong.elapsedMs, 0u);
    EXPECT_TRUE(ioUnitControls(tooLong.from).empty());
    Run tooShort = loopback(2, 2, -1);
    EXPECT_EQ(tooShort.status, U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_TRUE(ioUnitControls(tooShort.from).empty());
    EXPECT_EQ(tooShort.buf, std::vector<U8>(tooShort.buf.size(), 0xCC));
    EXPECT_EQ(dcmd(kLoopback, nullptr, 200, 2), U32(QJ_STATUS_INVALID_DATA_PTR));

    // The loop-back request refused: the record carries the low byte of
    // 0x4000 | IOCStatus, the command succeeds.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1B","call":3,"iocStatus":"0x0004"})");
    Run refused = loopback(2, 2);
    EXPECT_EQ(refused.status, 0u);
    EXPECT_EQ(refused.record()->status, 0x04);
    hvksim::clearFaults();
    // A second busy answer is the test's failure.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1B","call":3,"times":2,"iocStatus":"0x0008"})");
    Run busy = loopback(2, 2);
    EXPECT_EQ(busy.status, 0u);
    EXPECT_EQ(busy.record()->status, 0x08);
    EXPECT_EQ(busy.elapsedMs, 12000u);
    hvksim::clearFaults();
    // Transport failures are the answer.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1B","call":2,"errno":"EIO"})");
    EXPECT_EQ(loopback(2, 2).status, U32(QJ_STATUS_OS_CMD_FAILED));
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"15/0x13/1","iocStatus":"0x0022"})");
    EXPECT_EQ(loopback(2, 2).status, 0x4022u);
    endIsolatedCase();
}
TEST(Loopback, RefusalsAndFailures) { QJ_ISOLATED(refusals()); }

// The library's stop ends the test's wait at once: the clock has not moved,
// the adapter's results are not read, and the controller is free again.
void stopDuringTheWait() {
    startAdapter(sasPages(std::vector<Phy>(2), {}, {{1}, {1}}));
    const size_t from = transcriptSize();
    const uint64_t before = hvksim::clockMs();
    // The stand-in's clock stays where it is until the stop has ended the
    // wait, however long a busy machine takes to get there.
    hvksim::holdClock(true);
    std::atomic<U32> status{0};
    std::thread test([&] {
        std::vector<U8> buf(kxDiagPhyLoopbackSize(2), 0);
        status = dcmd(kLoopback, buf.data(), U32(buf.size()), 180);
    });
    while (ioUnitControls(from).size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qjit::PhyWaitStop();
    test.join();
    hvksim::holdClock(false);
    EXPECT_EQ(status.load(), U32(QJ_STATUS_LIB_NOT_INITIALIZED));
    EXPECT_LT(hvksim::clockMs() - before, 180000u) << "the wait ended before its time";
    EXPECT_TRUE(lines({{"function", "0x04"}, {"pageType", 15}, {"extPageType", 0x10}}, from).empty())
        << "nothing read after the stop";
    qjit::PhyWaitRestart();
    std::vector<U8> buf(kxDiagPhyLoopbackSize(2), 0);
    EXPECT_EQ(dcmd(kLoopback, buf.data(), U32(buf.size()), 2), 0u) << "the controller's lock was released";
    endIsolatedCase();
}
TEST(Loopback, LibraryStopEndsTheWait) { QJ_ISOLATED(stopDuringTheWait()); }

}  // namespace
