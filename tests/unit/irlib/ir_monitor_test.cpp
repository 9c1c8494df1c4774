// The integrated-RAID library's always-on enclosure monitor on the
// stand-in's virtual clock: its first cycle about 300 s after the library
// starts and the next 303 s later, the events a cycle stores for a
// temperature past its warning limit, and the library's exit joining the
// waiting thread at once.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEnclosure.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrMonitor.h"
#include "irlib/src/IrPdInfo.h"
#include "tests/unit/irlib/ir_encl_fixture.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irencl::deviceOf;
using irencl::kCtrl;
using irencl::sepId;

void start() {
    irencl::start();
    // The library's own registration starts it; starting it again is a no-op.
    ASSERT_EQ(0u, qjir::setupEnclosureFaultMonitor());
    ASSERT_TRUE(qjir::EnclosureMonitorRunning());
}

// Waits in real time (bounded, for a hang only: a loaded machine may take
// long) for `n` cycles; the stand-in's clock moves on by itself while every
// thread waits.
bool waitCycles(U64 n) {
    for (int i = 0; i < 60000; ++i) {
        if (qjir::EnclosureMonitorCycles() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void cyclesAt300Then303() {
    const uint64_t t0 = hvksim::clockMs();
    start();
    // Both temperature sensors (31 and 28 degrees) past a warning of 20.
    QJ_ENCL_SET_ELEM_DATA_T limits{};
    limits.highWarning = 40;
    limits.lowWarning = 25;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_ENCL_CMD_TYPE;
    p.cmd = QJ_SET_ENCL_ELEMENT;
    p.ctrlId = kCtrl;
    p.pdRef.deviceId = sepId();
    p.cmdParam_1b[0] = QJ_SES_TEMP_SENSOR;
    p.pData = &limits;
    p.dataSize = sizeof limits;
    ASSERT_EQ(0u, qjir::ProcessLibCommandIR3(&p));
    EXPECT_EQ(0u, qjir::EnclosureMonitorCycles());

    ASSERT_TRUE(waitCycles(1));
    const uint64_t first = qjir::EnclosureMonitorLastCycleMs() - t0;
    EXPECT_GE(first, 300000u);
    EXPECT_LT(first, 303000u) << "the first cycle at about 300 s";
    const qjir::QjIrStoreSnapshot snap = qjir::EventStoreSnapshot(0);
    ASSERT_EQ(2u, snap.records.size());
    for (U32 i = 0; i < 2; ++i) {
        EXPECT_EQ(179u, snap.records[i].code);
        EXPECT_EQ(i, snap.records[i].args.pdIndex.index);
        EXPECT_EQ(4, snap.records[i].cl.kxEventClassLocale.locale);
    }

    ASSERT_TRUE(waitCycles(2));
    const uint64_t second = qjir::EnclosureMonitorLastCycleMs() - t0;
    EXPECT_GE(second, first + 303000u);
    EXPECT_LT(second, first + 306000u) << "then every 303 s";
    EXPECT_EQ(2u, qjir::EventStoreSnapshot(0).records.size())
        << "a cycle's store holds its own events";
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMonitor, FirstCycleAt300ThenEvery303) {
    IR_ISOLATED(cyclesAt300Then303);
}

// Exit stops the thread in its wait: with the clock held, nothing but the
// stop can end that wait.
void exitJoinsAtOnce() {
    start();
    hvksim::holdClock(true);
    const uint64_t t0 = hvksim::clockMs();
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    EXPECT_FALSE(qjir::EnclosureMonitorRunning());
    EXPECT_EQ(t0, hvksim::clockMs()) << "no virtual time passed";
    EXPECT_EQ(0u, qjir::EnclosureMonitorCycles());
    hvksim::holdClock(false);
}
TEST(IrMonitor, ExitJoinsTheWaitingThreadAtOnce) {
    IR_ISOLATED(exitJoinsAtOnce);
}

// An enclosure index without a record: refused, nothing read.
void noPreviousRecord() {
    start();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::getEnclosureFault(kCtrl, sepId(), 31));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::getEnclosureFault(kCtrl, sepId(), 32));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::getEnclosureFault(0x04000009, sepId(), 1));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMonitor, EnclosureWithoutRecordIsRefused) {
    IR_ISOLATED(noPreviousRecord);
}

// New revisions of an unconfigured disk (handle 0x000D) and of a RAID 1
// member (0x000A): the comparison raises event 300 for the first alone,
// and keeps both new revisions (a second comparison raises nothing).
void firmwareRevisions() {
    start();
    hvksim::timelineStep(1, R"({"do":"driveRevision","devHandle":"0x000D","revision":"K005"})");
    hvksim::timelineStep(1, R"({"do":"driveRevision","devHandle":"0x000A","revision":"K005"})");
    std::vector<U8> list(6152, 0);
    ASSERT_EQ(0u, qjir::GetPDListIR(kCtrl, list.data(), U32(list.size())));
    const auto* pds = reinterpret_cast<const KX_PD_LIST*>(list.data());
    qjir::EventStoreClear(0);
    ASSERT_EQ(0u, qjir::monitorPdFwRev(kCtrl, pds));
    const qjir::QjIrStoreSnapshot snap = qjir::EventStoreSnapshot(0);
    ASSERT_EQ(1u, snap.records.size());
    EXPECT_EQ(300u, snap.records[0].code);
    EXPECT_EQ(deviceOf(0x000D), snap.records[0].args.pd.deviceId);
    EXPECT_EQ(2, snap.records[0].cl.kxEventClassLocale.locale);
    EXPECT_NE(0, snap.records[0].description[0]);
    qjir::EventStoreClear(0);
    ASSERT_EQ(0u, qjir::monitorPdFwRev(kCtrl, pds));
    EXPECT_TRUE(qjir::EventStoreSnapshot(0).records.empty()) << "the new revisions were kept";
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}
TEST(IrMonitor, RevisionChangeRaises300ForNonMembersOnly) {
    IR_ISOLATED(firmwareRevisions);
}

}  // namespace
