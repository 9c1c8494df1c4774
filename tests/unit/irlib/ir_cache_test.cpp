// The integrated-RAID device cache on the stand-in: what a rebuild records
// for members, spares and unconfigured drives, second paths, a device page
// without an enclosure, removed records, the reader gate and the
// out-of-sync check.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjCacheGate.h"
#include "hbalib/src/core/QjSystem.h"
#include "irlib/src/IrPdInfo.h"
#include "tests/unit/irlib/ir_cache_fixture.h"

namespace {

using namespace ircache;

void rebuildRecordsRaidIdentity() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    const auto v = snapshot(ctrl);
    ASSERT_EQ(6u, v.size());
    struct Want {
        U16 handle, deviceId;
        U8 slot;
        U16 volTargetId;
        U8 physDiskNum, scsiDevType, physDiskState;
    };
    const Want want[] = {
        {kMember0, 0, 0, 0, 0, 0, 7},         {kMember1, 1, 1, 0, 1, 0, 7},
        {kSpare, 2, 2, 0xFFFF, 2, 0, 4},      {kFreeSas, 3, 3, 0xFFFF, 0xFF, 0, 0},
        {kFreeSata, 4, 4, 0xFFFF, 0xFF, 0, 0}, {kSep, 5, 8, 0xFFFF, 0xFF, 0x0D, 0},
    };
    for (const Want& w : want) {
        const QJ_IR_PD_INFO_T* e = byHandle(v, w.handle);
        ASSERT_NE(nullptr, e) << w.handle;
        EXPECT_EQ(w.deviceId, e->deviceId) << w.handle;
        EXPECT_EQ(w.handle, e->targetId) << w.handle;
        EXPECT_EQ(w.slot, e->slotNumber) << w.handle;
        EXPECT_EQ(w.volTargetId, e->volTargetId) << w.handle;
        EXPECT_EQ(w.physDiskNum, e->physDiskNum) << w.handle;
        EXPECT_EQ(w.scsiDevType, e->scsiDevType) << w.handle;
        EXPECT_EQ(w.physDiskState, e->physDiskState) << w.handle;
        // Every device sits in the backplane the enclosure processor manages.
        EXPECT_EQ(2, e->enclIndex) << w.handle;
        EXPECT_EQ(5, e->enclDeviceId) << w.handle;
        EXPECT_EQ(1, e->enclType) << w.handle;
        EXPECT_EQ(1, e->pathCount) << w.handle;
    }
    // Members and the spare are asked by physical disk number (RAID SCSI IO),
    // the others by plain SCSI IO.
    std::set<std::string> raidIo, plainIo;
    for (const auto& l : irtest::lines({{"kind", "mpi"}, {"function", "0x16"}}))
        raidIo.insert(l["devHandle"].get<std::string>());
    for (const auto& l : irtest::lines({{"kind", "mpi"}, {"function", "0x00"}}))
        plainIo.insert(l["devHandle"].get<std::string>());
    EXPECT_EQ((std::set<std::string>{"0x000A", "0x000B", "0x000C"}), raidIo);
    EXPECT_EQ((std::set<std::string>{"0x000D", "0x000E", "0x000F"}), plainIo);
    EXPECT_EQ(5u, qjir::GetPdDiskPresentCount(ctrl));
    QJ_IR_PD_INFO_T e;
    ASSERT_TRUE(qjir::GetPdInfoByPhysDiskNum(ctrl, 1, 0, &e));
    EXPECT_EQ(kMember1, e.devHandle);
    EXPECT_FALSE(qjir::GetPdInfoByPhysDiskNum(ctrl, 2, 0, &e));  // the spare is in no volume
    ASSERT_TRUE(qjir::GetPdInfoByOnlyPhysDiskNum(ctrl, 2, &e));
    EXPECT_EQ(kSpare, e.devHandle);
    EXPECT_EQ(S32(kFreeSas), qjir::GetTargetIdByDeviceId(ctrl, 3));
    EXPECT_EQ(-1, qjir::GetTargetIdByDeviceId(ctrl, 6));
    EXPECT_EQ(-1, qjir::GetPhysDiskNumByDeviceId(ctrl, 6));
    EXPECT_EQ(4, qjir::GetDeviceIdByTargetId(ctrl, kFreeSata));
    EXPECT_EQ(2u, qjir::GetPDEnclIndexByFWEnclIndex(ctrl, 2));
    EXPECT_EQ(0u, qjir::GetPDEnclIndexByFWEnclIndex(ctrl, 1));
}
TEST(IrCache, RebuildRecordsEachDriveWithItsRaidIdentity) { IR_ISOLATED(rebuildRecordsRaidIdentity); }

void secondPathJoinsFirst() {
    const U32 ctrl = startIr(fixture("ir-second-path.json"));
    const auto v = snapshot(ctrl);
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(nullptr, byHandle(v, 0x0021));
    const QJ_IR_PD_INFO_T* e = byHandle(v, kFreeSas);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2, e->pathCount);
    EXPECT_EQ(0x5000C500A1B2D30DULL, e->sasAddr[0]);
    EXPECT_EQ(0x5000C500A1B2D30EULL, e->sasAddr[1]);
    EXPECT_EQ(0x0021, e->partnerTargetId);
    QJ_IR_PD_INFO_T found;
    ASSERT_TRUE(qjir::GetPdInfoByPartnerTargetId(ctrl, 0x0021, &found));
    EXPECT_EQ(3, found.deviceId);
    ASSERT_TRUE(qjir::GetPdInfoBySasAddress(ctrl, 0x5000C500A1B2D30EULL, &found));
    EXPECT_EQ(3, found.deviceId);
    // The enclosure processor after it keeps the next id.
    ASSERT_NE(nullptr, byHandle(v, kSep));
    EXPECT_EQ(5, byHandle(v, kSep)->deviceId);
}
TEST(IrCache, SecondPathJoinsTheFirstPathsEntry) { IR_ISOLATED(secondPathJoinsFirst); }

void enclosureHandleZero() {
    const U32 ctrl = startIr(fixture("ir-enclosure-handle0.json"));
    // The walk ends at the spare's page: only the members before it.
    auto v = snapshot(ctrl);
    ASSERT_EQ(2u, v.size());
    EXPECT_NE(nullptr, byHandle(v, kMember0));
    EXPECT_NE(nullptr, byHandle(v, kMember1));
    EXPECT_EQ(0u, qjir::GetPdInfoAccess());
    EXPECT_TRUE(qjir::IsUpdateCtrlCacheCompleted());
    // A second rebuild, with a reader beside it: both end, the gate open.
    std::atomic<bool> done{false};
    std::atomic<U32> seen{0};
    std::thread reader([&] {
        do
            seen.store(qjir::GetPDCount(ctrl));
        while (!done.load());
    });
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjir::UpdateCtrlCache(ctrl));
    done.store(true);
    reader.join();
    EXPECT_EQ(2u, seen.load());
    EXPECT_EQ(0u, qjir::GetPdInfoAccess());
    EXPECT_EQ(2u, qjir::GetPDCount(ctrl));
}
TEST(IrCache, EnclosureHandleZeroEndsTheWalkWithTheGateOpen) { IR_ISOLATED(enclosureHandleZero); }

// The adapter ends the device list with its invalid-page status; any other
// refusal of a device page, even one that shares its low byte, ends the
// rebuild with that status. A list the adapter ends while its phys name
// attached devices past the walk's last (here: at its first page) is not
// whole: 0x8111.
struct PageRefusal {
    const char* iocStatus;
    U32 status;
};
void devicePageRefusal(const PageRefusal& k) {
    const U32 ctrl = startIr(fixture("ir-adapter.json"),
                             std::string(R"({"kind":"mpi","function":"0x04","pageKey":"15/0x12/0","iocStatus":")") +
                                 k.iocStatus + "\"}");
    ASSERT_NE(0u, ctrl);
    EXPECT_EQ(k.status, qjir::UpdateCtrlCache(ctrl));
    EXPECT_EQ(0u, qjir::GetPDCount(ctrl));
    EXPECT_TRUE(qjir::IsUpdateCtrlCacheCompleted());
}
TEST(IrCache, OnlyTheInvalidPageStatusEndsTheDeviceList) {
    for (const PageRefusal& k : {PageRefusal{"0x0022", 0x8111}, PageRefusal{"0x0122", 0x4122}}) {
        SCOPED_TRACE(k.iocStatus);
        auto run = [&] { devicePageRefusal(k); };
        IR_ISOLATED(run);
    }
}

void removedRecords() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_TRUE(hvksim::pullDevice(kIrMinor, kFreeSas));
    EXPECT_EQ(0u, qjir::UpdateCtrlCache(ctrl));
    const auto v = snapshot(ctrl);
    ASSERT_EQ(5u, v.size());
    ASSERT_NE(nullptr, byHandle(v, kFreeSata));
    EXPECT_EQ(3, byHandle(v, kFreeSata)->deviceId);  // later ids move down
    QJ_IR_PD_INFO_T gone;
    ASSERT_TRUE(qjir::GetPdInfoForEventByTargetId(ctrl, kFreeSas, &gone));
    EXPECT_EQ(3, gone.deviceId);  // its old id
    // Devices still present are not in the removed records.
    EXPECT_FALSE(qjir::GetPdInfoForEventByTargetId(ctrl, kFreeSata, &gone));
    EXPECT_FALSE(qjir::GetPdInfoByTargetId(ctrl, kFreeSas, &gone));
}
TEST(IrCache, APulledDriveLeavesARemovedRecordWithItsOldId) { IR_ISOLATED(removedRecords); }

// An INQUIRY the adapter fails (an IOC status) tells nothing of the device:
// the list without it would number the others wrongly, so the rebuild fails
// with that status and no lookup reads its entries.
void inquiryTheAdapterFailedFailsTheList() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"),
                             R"({"kind":"mpi","function":"0x00","devHandle":"0x000D","iocStatus":"0x0004"})");
    EXPECT_EQ(0x4004u, qjir::GetPdCacheFailure(ctrl));
    EXPECT_TRUE(snapshot(ctrl).empty());
    std::vector<U8> list(1024, 0);
    EXPECT_EQ(0x4004u, qjir::GetPDListIR(ctrl, list.data(), U32(list.size())));
    EXPECT_FALSE(irtest::lines({{"kind", "mpi"}, {"function", "0x00"}, {"devHandle", "0x000D"}}).empty());
}
TEST(IrCache, AnInquiryTheAdapterFailedFailsTheList) { IR_ISOLATED(inquiryTheAdapterFailedFailsTheList); }

// A configuration, volume or physical disk page that cannot be read leaves a
// drive's RAID identity unknown: the rebuild fails with that status and no
// lookup reads its entries, until a rebuild succeeds. (Taken for a free
// drive, the spare was left out, as the host does not see it, and the
// enclosure numbered one lower.) The adapter was read whole at start: a
// page failing while it is discovered fails the adapter itself (below).
void unreadRaidIdentity(const std::string& pageKey) {
    const std::string rule =
        R"({"kind":"mpi","function":"0x04","pageKey":")" + pageKey + R"(","iocStatus":"0x0004"})";
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    ASSERT_NE(0u, ctrl);
    hvksim::injectFault(rule);
    const U32 failed = qjir::UpdateCtrlCache(ctrl);
    EXPECT_EQ(0x4004u, failed);
    EXPECT_EQ(failed, qjir::GetPdCacheFailure(ctrl));
    EXPECT_TRUE(snapshot(ctrl).empty());
    EXPECT_EQ(0u, qjir::GetPDCount(ctrl));
    QJ_IR_PD_INFO_T e;
    EXPECT_FALSE(qjir::GetPdInfoByDeviceId(ctrl, 3, &e));
    EXPECT_EQ(-1, qjir::GetDeviceIdByTargetId(ctrl, kFreeSas));
    EXPECT_EQ(failed, qjir::PdNotFoundStatus(ctrl));
    std::vector<U8> list(1024, 0xEE);
    EXPECT_EQ(failed, qjir::GetPDListIR(ctrl, list.data(), U32(list.size())));
    KX_PD_INFO info;
    EXPECT_EQ(failed, qjir::GetPDInfoFunc(ctrl, 3, &info));
    // The page read again: the next rebuild puts the whole list in place.
    hvksim::clearFaults();
    EXPECT_EQ(0u, qjir::UpdateCtrlCache(ctrl));
    EXPECT_EQ(0u, qjir::GetPdCacheFailure(ctrl));
    const auto v = snapshot(ctrl);
    ASSERT_EQ(6u, v.size());
    ASSERT_NE(nullptr, byHandle(v, kSpare));
    EXPECT_EQ(2, byHandle(v, kSpare)->physDiskNum);
    EXPECT_EQ(5, byHandle(v, kSep)->deviceId);
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), qjir::PdNotFoundStatus(ctrl));
}
TEST(IrCache, AnUnreadConfigurationPageFailsTheRebuildAndEveryLookup) {
    for (const char* pageKey : {"15/0x16/0"}) {
        SCOPED_TRACE(pageKey);
        auto run = [&] { unreadRaidIdentity(pageKey); };
        IR_ISOLATED(run);
    }
}

// Failing while the adapter is discovered, the same pages leave the adapter
// marked with that failure: every command to it is refused with it.
void unreadAtDiscovery(const std::string& pageKey) {
    const std::string rule =
        R"({"kind":"mpi","function":"0x04","pageKey":")" + pageKey + R"(","iocStatus":"0x0004"})";
    const U32 ctrl = startIr(fixture("ir-adapter.json"), rule);
    ASSERT_NE(0u, ctrl);
    EXPECT_NE(0u, qjcore::QJDiscoveryFailure(qjir::GetCtrl(ctrl)));
}
TEST(IrCache, AConfigurationPageUnreadAtDiscoveryFailsTheAdapter) {
    for (const char* pageKey : {"15/0x16/0", "8/0", "10/0"}) {
        SCOPED_TRACE(pageKey);
        auto run = [&] { unreadAtDiscovery(pageKey); };
        IR_ISOLATED(run);
    }
}

void outOfSync() {
    Json hvk = fixtureHvk("ir-adapter.json");
    Json& vol = hvk["adapters"][1]["volumes"][0];
    vol["state"] = "degraded";
    vol["memberStates"] = Json::array({"optimal", "rebuilding"});
    const U32 ctrl = startIr(Json({{"hvk", hvk}}).dump());
    U8 out = 9;
    EXPECT_EQ(0u, qjir::IsPdOutOfSync(ctrl, 0, kMember1, &out));
    EXPECT_EQ(1, out);
    EXPECT_EQ(0u, qjir::IsPdOutOfSync(ctrl, 0, kMember0, &out));
    EXPECT_EQ(0, out);
    QJ_IR_PD_INFO_T e;
    ASSERT_TRUE(qjir::GetRebuildPdInfoByVolTargetId(ctrl, 0, &e));
    EXPECT_EQ(kMember1, e.devHandle);
}
TEST(IrCache, OutOfSyncMemberIsTold) { IR_ISOLATED(outOfSync); }

void volumeHandleMaps() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    S32 bus = 7, target = 7, handle = 7;
    EXPECT_EQ(0u, qjir::mapDevHandleToBusTarget(ctrl, &bus, &target, 1106, 1));
    EXPECT_EQ(0, bus);
    EXPECT_EQ(0, target);
    EXPECT_EQ(0u, qjir::mapBusTargetToDevHandle(ctrl, 0, 1, &handle, 1));
    EXPECT_EQ(1105, handle);
    EXPECT_EQ(0u, qjir::mapDevHandleToBusTarget(ctrl, &bus, &target, kMember0, 0));
    EXPECT_EQ(S32(kMember0), target);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjir::mapDevHandleToBusTarget(0x04000009u, &bus, &target, 1, 1));
    EXPECT_EQ(-1, bus);
    EXPECT_EQ(-1, target);
}
TEST(IrCache, VolumeHandlesMapThroughMaxDevHandle) { IR_ISOLATED(volumeHandleMaps); }

// --- the gate itself ------------------------------------------------------------------------

struct Signal {
    std::mutex m;
    std::condition_variable cv;
    bool raised = false;
    void raise() {
        std::lock_guard<std::mutex> l(m);
        raised = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return raised; });
    }
};
Signal* gReaderWaits = nullptr;
Signal* gWriterWaits = nullptr;

TEST(IrCacheGate, ReadersWaitForTheWriterAndTheWriterForReaders) {
    Signal readerWaits, writerWaits;
    gReaderWaits = &readerWaits;
    gWriterWaits = &writerWaits;
    qjcore::QJCacheGate g({[] { gReaderWaits->raise(); }, [](U32) { gWriterWaits->raise(); }, nullptr, nullptr});
    ASSERT_TRUE(g.holdAlone());
    EXPECT_EQ(0xFFFFu, g.access());
    EXPECT_TRUE(g.enterRead());  // the holder reads its own cache
    g.leaveRead();
    std::atomic<int> reader{-1};
    std::thread r([&] {
        reader.store(g.enterRead() ? 1 : 0);
        g.leaveRead();
    });
    readerWaits.wait();
    EXPECT_EQ(-1, reader.load());
    g.releaseAlone();
    r.join();
    EXPECT_EQ(1, reader.load());

    ASSERT_TRUE(g.enterRead());
    std::atomic<int> writer{-1};
    std::thread w([&] {
        writer.store(g.holdAlone() ? 1 : 0);
        g.releaseAlone();
    });
    writerWaits.wait();
    EXPECT_EQ(-1, writer.load());
    g.leaveRead();
    w.join();
    EXPECT_EQ(1, writer.load());
    EXPECT_EQ(0u, g.access());
}

TEST(IrCacheGate, StopTurnsAWaitingReaderAway) {
    Signal readerWaits;
    gReaderWaits = &readerWaits;
    qjcore::QJCacheGate g({[] { gReaderWaits->raise(); }, nullptr, nullptr, nullptr});
    ASSERT_TRUE(g.holdAlone());
    std::atomic<int> reader{-1};
    std::thread r([&] { reader.store(g.enterRead() ? 1 : 0); });
    readerWaits.wait();
    g.stop();
    r.join();
    EXPECT_EQ(0, reader.load());
    g.releaseAlone();
    EXPECT_FALSE(g.holdAlone());
    g.restart();
    EXPECT_TRUE(g.enterRead());
    g.leaveRead();
}

}  // namespace
