// The device cache: the rebuild walk over the adapter's SAS device pages,
// second paths, enclosure identity, the INQUIRY rule, removed records, and
// the reader gate against a rebuild on another thread (each case in a
// process of its own: the library's exit is final).
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/QjLibStatus.h"

#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

void walkBuildsTheEntries() {
    startAndInit(baseDevices());
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x14, 0x1A}));
    const QJ_IT_PD_INFO_T sep = byHandle(0x12);
    EXPECT_EQ(sep.deviceId, 0);
    EXPECT_EQ(sep.enclDeviceId, 0) << "an enclosure's own entry holds its own id";
    EXPECT_EQ(sep.enclType, 1);
    EXPECT_EQ(sep.enclIndex, 2);
    EXPECT_EQ(sep.scsiDevType, 0x0D);
    EXPECT_EQ(sep.enclosureLogicalId, kEnclLogicalId);
    EXPECT_EQ(sep.enclSubtype, 5) << "management mode 1 without a chassis slot";

    const QJ_IT_PD_INFO_T dual = byHandle(0x13);
    EXPECT_EQ(dual.deviceId, 1);
    EXPECT_EQ(dual.pathCount, 2);
    EXPECT_EQ(dual.altDevHandle, 0x16);
    EXPECT_EQ(dual.partnerTargetId, 0x16);
    EXPECT_EQ(dual.sasAddr[0], 0x5000C500A1B2C301ULL);
    EXPECT_EQ(dual.sasAddr[1], 0x5000C500A1B2C302ULL);
    EXPECT_EQ(dual.enclDeviceId, 0) << "enclosure identity spread from the SEP";
    EXPECT_EQ(dual.enclType, 1);
    EXPECT_EQ(dual.slotNumber, 0);
    QJ_IT_PD_INFO_T viaAlt{};
    EXPECT_TRUE(qjit::GetPdInfoByAltDeviceHandle(kCtrl0, 0x16, &viaAlt));
    EXPECT_EQ(viaAlt.deviceId, 1);
    EXPECT_EQ(qjit::GetDeviceIdByTargetId(kCtrl0, 0x16), -1)
        << "a second path has no id of its own";

    EXPECT_EQ(byHandle(0x14).scsiDevType, 0) << "a host-managed zoned disk is a disk";
    QJ_IT_PD_INFO_T slot1{};
    EXPECT_TRUE(qjit::GetPdInfoByEnclIndexSlot(kCtrl0, 2, 1, &slot1));
    EXPECT_EQ(slot1.devHandle, 0x14);

    const QJ_IT_PD_INFO_T direct = byHandle(0x1A);
    EXPECT_EQ(direct.enclDeviceId, 0xFFFF) << "an unmanaged enclosure without its SEP";
    EXPECT_EQ(direct.enclIndex, 0);
    EXPECT_EQ(std::string(direct.connectorName, 2), "C1");

    EXPECT_FALSE(qjit::GetPdInfoByDeviceHandle(kCtrl0, 0x15, nullptr))
        << "blocked devices are left out";
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 4u);
    EXPECT_EQ(qjit::GetPdDiskPresentCount(kCtrl0), 3u);
    EXPECT_EQ(qjit::GetTargetIdByDeviceId(kCtrl0, 2), 0x14u);
    EXPECT_EQ(qjit::GetTargetIdByDeviceId(kCtrl0, 9), 0xFFFFFFFFu);
    EXPECT_EQ(qjit::GetPDEnclIndexByFWEnclIndex(kCtrl0, 2), 2);
    EXPECT_EQ(qjit::GetPDEnclIndexByFWEnclIndex(kCtrl0, 1), 0);
    endIsolatedCase();
}
TEST(CacheTest, WalkBuildsEntriesPathsAndEnclosureIdentity) {
    QJ_ISOLATED(walkBuildsTheEntries());
}

// Cases of the walk's stops and of the INQUIRY rule.
struct WalkCase {
    const char* name;
    U16 enclZeroHandle;  // a device whose EnclosureHandle is 0 (0: none)
    U16 inquiryFails;    // a device that does not answer INQUIRY (0: none)
    U8 supportUnknown;
    std::vector<U16> handles;
};

void walkCase(const WalkCase& c) {
    std::vector<Dev> devices = baseDevices();
    for (Dev& d : devices)
        if (d.handle == c.enclZeroHandle)
            d.encl = 0;
    if (c.inquiryFails)
        failing().insert(c.inquiryFails);
    startAndInit(devices, c.supportUnknown);
    EXPECT_EQ(cachedHandles(), c.handles) << c.name;
    if (c.inquiryFails && c.supportUnknown) {
        const QJ_IT_PD_INFO_T e = byHandle(c.inquiryFails);
        EXPECT_EQ(e.scsiDevType, 0x1F) << c.name;
        EXPECT_EQ(e.updateScsiDevType, 1) << c.name;
    }
    endIsolatedCase();
}

TEST(CacheTest, WalkStopsAndTheInquiryRule) {
    const WalkCase cases[] = {
        {"enclosure handle 0 ends the walk, earlier devices stay", 0x14, 0, 0, {0x12, 0x13}},
        {"a device that fails INQUIRY is left out", 0, 0x14, 0, {0x12, 0x13, 0x1A}},
        {"with the unknown-device setting it stays as type 0x1F",
         0,
         0x14,
         1,
         {0x12, 0x13, 0x14, 0x1A}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(walkCase(c));
    }
}

// The second SEP of a dual-SEP enclosure joins the first; the enclosure id
// found first goes to the SEP whose connector name sorts first ("C0").
void dualSep() {
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C1", 0},
                  {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C1", 0},
                  {0x20, 8, 3, 0x500062B20A5C48BEULL, kSep, "C0", 0},
                  {0x21, 0, 3, 0x5000C500A1B2C302ULL, kSsp, "C0", 0}},
                 0, 0x20);
    QJ_IT_PD_INFO_T first{}, second{}, drive{};
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 0, &first));
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 2, &second));
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 1, &drive));
    EXPECT_EQ(first.devHandle, 0x20);
    EXPECT_EQ(std::string(first.connectorName, 2), "C0");
    EXPECT_EQ(first.enclDeviceId, 0);
    EXPECT_EQ(first.partnerEnclDeviceId, 2);
    EXPECT_EQ(second.devHandle, 0x12);
    EXPECT_EQ(second.enclDeviceId, 2);
    EXPECT_EQ(second.partnerEnclDeviceId, 0);
    EXPECT_EQ(drive.devHandle, 0x13);
    EXPECT_EQ(drive.altDevHandle, 0x21);
    EXPECT_EQ(drive.pathCount, 2);
    EXPECT_EQ(drive.enclDeviceId, 0);
    EXPECT_EQ(drive.partnerEnclDeviceId, 2);
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 3u);
    endIsolatedCase();
}
TEST(CacheTest, DualSepEnclosureLinksBothSeps) {
    QJ_ISOLATED(dualSep());
}

// One SEP seen under a second enclosure handle (zoning): nothing is added
// for it, and drives seen under the second handle take the first's.
void zoned() {
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0},
                  {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0},
                  {0x20, 8, 3, 0x500062B20A5C487EULL, kSep, "C0", 0},
                  {0x22, 1, 3, 0x5000C500A1B2C405ULL, kSsp, "C0", 0}},
                 0, 0x20);
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x22}));
    const QJ_IT_PD_INFO_T sep = byHandle(0x12);
    EXPECT_EQ(sep.zonedEnclIndex, 3);
    EXPECT_EQ(sep.zonedSepDevHandle, 0x20);
    const QJ_IT_PD_INFO_T drive = byHandle(0x22);
    EXPECT_EQ(drive.enclIndex, 2);
    EXPECT_EQ(drive.enclDeviceId, 0);
    EXPECT_EQ(drive.zonedEnclIndex, 3);
    EXPECT_EQ(drive.sepDevHandle, 0x12);
    EXPECT_EQ(drive.zonedSepDevHandle, 0x20);
    endIsolatedCase();
}
TEST(CacheTest, ZonedEnclosureSeenUnderTwoHandles) {
    QJ_ISOLATED(zoned());
}

// The enclosure position: chassis slot, enclosure level, OEM value, and
// the level that is still pending, read again after a pause that runs on
// the platform's clock (moved on here by another thread).
struct PositionCase {
    U16 flags;
    U8 position, subtype;
};
void enclosurePosition(const PositionCase& c) {
    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done) {
            hvksim::advanceClockMs(1000);
            std::this_thread::yield();
        }
    });
    const uint64_t before = hvksim::clockMs();
    startAndInit({{0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0}}, 0, 0, c.flags);
    done = true;
    clock.join();
    const QJ_IT_PD_INFO_T sep = byHandle(0x12);
    EXPECT_EQ(sep.enclPosition, c.position);
    EXPECT_EQ(sep.enclSubtype, c.subtype);
    EXPECT_EQ(sep.enclFlags, c.flags);
    if ((c.flags & 0x00C0) == 0x00C0) {
        EXPECT_GE(hvksim::clockMs() - before, 5000u) << "the pending level is read again after 5 s";
    }
    endIsolatedCase();
}
TEST(CacheTest, EnclosurePositionFromTheEnclosurePage) {
    // The page holds chassis slot 0, level 3, OEM value 9.
    const PositionCase cases[] = {
        {0x0021, 0, 2},  // chassis slot valid
        {0x0001, 3, 5},  // the enclosure level
        {0x0081, 9, 5},  // the OEM value
        {0x00C1, 3, 5},  // level pending: read again, still valid
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.flags);
        QJ_ISOLATED(enclosurePosition(c));
    }
}

// PCIe devices follow the SAS ones; NVMe and SCSI-on-PCIe devices only,
// each an entry of its own.
void pcieWalk() {
    std::vector<Dev> devices = baseDevices();
    devices.push_back({0x30, 3, 2, 0x0025385A1B2C3D01ULL, 0x10003, "C2", 0});  // NVMe
    devices.push_back({0x31, 4, 2, 0x0025385A1B2C3D02ULL, 0x10001, "C2", 0});  // a switch port
    devices.push_back({0x32, 5, 2, 0x0025385A1B2C3D03ULL, 0x10004, "C2", 7});  // blocked
    startAndInit(devices);
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x13, 0x14, 0x1A, 0x30}));
    const QJ_IT_PD_INFO_T nvme = byHandle(0x30);
    EXPECT_EQ(nvme.deviceId, 4);
    EXPECT_EQ(nvme.sasAddr[0], 0x0025385A1B2C3D01ULL) << "the WWID";
    EXPECT_EQ(nvme.deviceInfo, 3u);
    EXPECT_EQ(nvme.enclDeviceId, 0);
    EXPECT_EQ(nvme.slotNumber, 3);
    EXPECT_EQ(std::string(nvme.connectorName, 2), "C2");
    endIsolatedCase();
}
TEST(CacheTest, PcieDevicesFollowTheSasDevices) {
    QJ_ISOLATED(pcieWalk());
}

// Ids are positions renumbered at each rebuild; a vanished device is found
// by its old target id among the removed records until it comes back.
void removedRecords() {
    startAndInit(baseDevices());
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    ASSERT_NE(ctrl, nullptr);
    failing().insert({0x13, 0x16});  // the drive is pulled, both its paths
    qjit::UpdateCtrlCache(ctrl);
    EXPECT_EQ(cachedHandles(), (std::vector<U16>{0x12, 0x14, 0x1A}));
    EXPECT_EQ(byHandle(0x14).deviceId, 1) << "drives after a pulled one shift";
    QJ_IT_PD_INFO_T gone{};
    ASSERT_TRUE(qjit::GetPdInfoForEventByTargetId(kCtrl0, 0x13, &gone));
    EXPECT_EQ(gone.deviceId, 1) << "the removed record keeps its old id";
    QJ_IT_PD_INFO_T viaPartner{};
    EXPECT_TRUE(qjit::GetPdInfoForEventByPartnerTargetId(kCtrl0, 0x16, &viaPartner));
    EXPECT_EQ(viaPartner.devHandle, 0x13);

    failing().clear();  // and put back
    qjit::UpdateCtrlCache(ctrl);
    EXPECT_EQ(byHandle(0x13).deviceId, 1);
    EXPECT_EQ(qjit::GetCtrlCache(kCtrl0)->removedCount, 0u)
        << "a device present again drops its record";
    endIsolatedCase();
}
TEST(CacheTest, PulledDriveShiftsIdsAndKeepsARemovedRecord) {
    QJ_ISOLATED(removedRecords());
}

// The rebuilding thread's own lookups pass its exclusive hold of the gate.
std::atomic<U32> gCountSeenInside{0xFFFFFFFF};
U32 inquiryThatLooksUp(U32 ctrlId, U16 targetId, U8* buffer, U32 length) {
    gCountSeenInside = qjit::GetPDCount(ctrlId);
    return answerInquiry(ctrlId, targetId, buffer, length);
}

// Readers on other threads see whole entries of one rebuild or the next,
// never a half-built cache, while rebuilds run; the write-back is one of
// the gate's writers.
void readersAgainstRebuilds() {
    startAndInit(baseDevices());
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    ASSERT_NE(ctrl, nullptr);
    qjit::SetCacheInquiry(inquiryThatLooksUp);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                QJ_IT_PD_INFO_T e{};
                if (qjit::GetPdInfoByDeviceId(kCtrl0, 1, &e)) {
                    if (e.devHandle != 0x13 || e.altDevHandle != 0x16 || e.pathCount != 2)
                        ++torn;
                    ++reads;
                }
                if (qjit::GetPDCount(kCtrl0) != 4)
                    ++torn;
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        qjit::UpdateCtrlCache(ctrl);
        qjit::QJ_PD_WRITE_BACK change;
        change.readCap = true;
        change.rawSize = 1000 + i;
        EXPECT_TRUE(qjit::SetPdInfoWriteBack(kCtrl0, 1, 0x13, change));
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_LT(gCountSeenInside.load(), 5u)
        << "the rebuild's own lookup was answered inside the gate";
    EXPECT_EQ(qjit::GetPdInfoAccess(), 0u);
    EXPECT_TRUE(qjit::IsUpdateCtrlCacheCompleted());
    EXPECT_FALSE(qjit::IsUpdateCtrlCacheInProgress());
    QJ_IT_PD_INFO_T e{};
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 1, &e));
    EXPECT_EQ(e.readCapDone, 1);
    EXPECT_EQ(e.rawSize, 1019u);
    EXPECT_FALSE(qjit::SetPdInfoWriteBack(kCtrl0, 1, 0x14, qjit::QJ_PD_WRITE_BACK{}))
        << "a write-back for another device than the entry's changes nothing";
    endIsolatedCase();
}
TEST(CacheTest, ReadersAgainstRebuildsOnOtherThreads) {
    QJ_ISOLATED(readersAgainstRebuilds());
}

}  // namespace

namespace {

// Enclosure page 0 instances of the cases below, by enclosure handle.
Json enclosures(const std::vector<std::vector<U8>>& pages) {
    Json instances = Json::object();
    for (const std::vector<U8>& p : pages)
        instances[std::to_string(p[22] | p[23] << 8)] = {{"current", hex(p)}};
    return {{"instances", instances}};
}

// 300 drives in two enclosures: the cache keeps the first 256 in walk
// order, and the drive list counts them.
void manyDevices() {
    extraPages() = {{"15/0x15/0", enclosures({enclosure0(0x5000000000000A00ULL, 0x0001, 2, 0),
                                              enclosure0(0x5000000000000B00ULL, 0x0001, 3, 0)})}};
    std::vector<Dev> devices;
    for (U16 i = 0; i < 300; ++i)
        devices.push_back({U16(0x20 + i), U16(i % 150), U16(i < 150 ? 2 : 3),
                           0x5000C50000000000ULL + i, kSsp, "C0", 0});
    startAndInit(devices);
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 256u);
    QJ_IT_PD_INFO_T last{};
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 255, &last));
    EXPECT_EQ(last.devHandle, 0x20 + 255);
    EXPECT_EQ(last.enclIndex, 3);
    EXPECT_EQ(last.slotNumber, 105);
    EXPECT_FALSE(qjit::GetPdInfoByDeviceHandle(kCtrl0, 0x20 + 256, nullptr))
        << "devices past 256 are not cached";
    EXPECT_FALSE(qjit::GetNextPD(kCtrl0, 255, nullptr)) << "nothing after the last";
    EXPECT_FALSE(qjit::GetNextPD(kCtrl0, 300, nullptr)) << "an id not in the cache has no next";
    std::vector<U8> list(32 + 24 * 256, 0);
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, list.data(), U32(list.size())),
              0x4022u)
        << "no manufacturing page 7 here";
    U32 count = 0;
    std::memcpy(&count, list.data() + 4, 4);
    EXPECT_EQ(count, 256u);
    endIsolatedCase();
}
TEST(CacheTest, ThreeHundredDevicesKeepTheFirst256) {
    QJ_ISOLATED(manyDevices());
}

// An enclosure managed through SGPIO has no SEP: its drives keep
// enclIndex 0 with the enclosure's handle as sgpioEnclHandle, and locate
// addresses that handle.
void sgpioEnclosure() {
    extraPages() = {{"15/0x15/0", enclosures({enclosure0(kEnclLogicalId, 0x0002, 2, 0)})}};
    startAndInit({{0x13, 4, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0},
                  {0x14, 5, 2, 0x5000C500A1B2C401ULL, kSsp, "C0", 0}});
    const QJ_IT_PD_INFO_T d = byHandle(0x13);
    EXPECT_EQ(d.enclIndex, 0);
    EXPECT_EQ(d.enclType, 2);
    EXPECT_EQ(d.sgpioEnclHandle, 2);
    EXPECT_EQ(d.enclDeviceId, 0xFFFF);
    EXPECT_EQ(d.slotNumber, 4);
    hvksim::injectFault(R"({"kind":"mpi","function":"0x18","iocStatus":"0x0022"})");
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(pdCmd(QJ_START_LOCATE_PD, d.deviceId), 0x4022u);
    const std::vector<Json> sep = lines({{"kind", "mpi"}, {"function", "0x18"}}, from);
    ASSERT_EQ(sep.size(), 1u);
    EXPECT_EQ(sep[0]["enclosureHandle"], "0x0002");
    EXPECT_EQ(sep[0]["slot"], 4);
    endIsolatedCase();
}
TEST(CacheTest, SgpioEnclosureDrives) {
    QJ_ISOLATED(sgpioEnclosure());
}

}  // namespace

namespace {

// The controller-level wrappers and the handle maps: target ids are device
// handles; an unknown controller or key is told apart.
void wrappersAndMaps() {
    startAndInit(baseDevices());
    QJ_IT_PD_INFO_T e{};
    ASSERT_TRUE(qjit::GetDeviceByTargetId(kCtrl0, 0x14, &e));
    EXPECT_EQ(e.deviceId, 2);
    EXPECT_FALSE(qjit::GetDeviceByTargetId(kCtrl0, 0x77, &e));
    EXPECT_FALSE(qjit::GetDeviceByTargetId(0x05000009, 0x14, &e));
    EXPECT_EQ(qjit::GetDeviceIdByTargetId(0x05000009, 0x14), -1);
    EXPECT_EQ(qjit::GetPhysDiskNumByDeviceId(kCtrl0, 2), 0xFFu);
    EXPECT_EQ(qjit::GetPhysDiskNumByDeviceId(0x05000009, 2), 0xFFFFFFFFu);
    S32 bus = 7, target = 7, handle = 7;
    EXPECT_EQ(qjit::mapDevHandleToBusTarget(kCtrl0, &bus, &target, 0x14, 0), 0u);
    EXPECT_EQ(bus, 0);
    EXPECT_EQ(target, 0x14);
    EXPECT_EQ(qjit::mapBusTargetToDevHandle(0x05000009, 0, 0x14, &handle, 0),
              U32(QJ_STATUS_INVALID_CTRL));
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(qjit::mapDevHandleToTarget(&target, 0x1A), 0u);
    EXPECT_EQ(target, 0x1A);
    EXPECT_EQ(qjit::mapTargetToDevHandle(0x13, &handle), 0u);
    EXPECT_EQ(handle, 0x13);
    endIsolatedCase();
}
TEST(CacheTest, WrappersAndHandleMaps) {
    QJ_ISOLATED(wrappersAndMaps());
}

}  // namespace

namespace {

// An adapter whose devices are all gone: both walks end at their first
// read, the cache is empty, and the removed records keep every device.
void emptiedAdapter() {
    startAndInit(baseDevices());
    hvksim::injectFault(R"([{"kind":"mpi","pageKey":"15/0x12/0","iocStatus":"0x0022"},
                            {"kind":"mpi","pageKey":"15/0x1D/0","iocStatus":"0x0022"}])");
    EXPECT_EQ(qjit::UpdateCtrlCache(qjit::GetCtrl(kCtrl0)), 0u);
    EXPECT_EQ(qjit::GetPDCount(kCtrl0), 0u);
    EXPECT_EQ(qjit::GetCtrlCache(kCtrl0)->removedCount, 4u);
    QJ_IT_PD_INFO_T gone{};
    ASSERT_TRUE(qjit::GetPdInfoForEventByTargetId(kCtrl0, 0x1A, &gone));
    EXPECT_EQ(gone.deviceId, 3);
    EXPECT_FALSE(qjit::GetFirstPD(kCtrl0, nullptr));
    endIsolatedCase();
}
TEST(CacheTest, EmptiedAdapterKeepsRemovedRecords) {
    QJ_ISOLATED(emptiedAdapter());
}

}  // namespace
