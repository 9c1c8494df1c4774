// The integrated-RAID drive commands on the stand-in: the drive record of
// each kind of drive (member, hot spare, foreign spare, unconfigured), the
// drive list, locate with and without a readable enclosure processor, and
// the driver version record.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/irlib/ir_cache_fixture.h"

namespace {

using namespace ircache;

U32 pdInfo(U32 ctrl, U16 deviceId, KX_PD_INFO* info, U32 size = sizeof(KX_PD_INFO)) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = QJ_GET_PD_INFO;
    p.ctrlId = ctrl;
    p.pdRef.deviceId = deviceId;
    p.pData = info;
    p.dataSize = size;
    return qjir::ProcessLibCommandIR3(&p);
}

U32 pdCmd(U32 ctrl, U8 cmd, U16 deviceId) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = ctrl;
    p.pdRef.deviceId = deviceId;
    return qjir::ProcessLibCommandIR3(&p);
}

void recordPerKind() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    struct Want {
        const char* kind;
        U16 deviceId;
        U16 fwState;
        bool inVD, spare, removeSpare;
        U8 intf, mediaType;
        bool coercedBelowRaw;
    };
    const Want want[] = {
        {"member", 0, KX_PD_STATE_ONLINE, true, false, false, 2, 0, true},
        {"hot spare", 2, KX_PD_STATE_HOT_SPARE, false, true, true, 2, 0, true},
        {"unconfigured SAS", 3, KX_PD_STATE_UNCONFIGURED_GOOD, false, false, false, 2, 0, true},
        {"unconfigured SATA", 4, KX_PD_STATE_UNCONFIGURED_GOOD, false, false, false, 3, 1, true},
    };
    for (const Want& w : want) {
        KX_PD_INFO info;
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(0u, pdInfo(ctrl, w.deviceId, &info)) << w.kind;
        EXPECT_EQ(w.deviceId, info.ref.deviceId) << w.kind;
        EXPECT_EQ(w.fwState, info.fwState) << w.kind;
        EXPECT_EQ(w.inVD, bool(info.state.inVD)) << w.kind;
        EXPECT_EQ(w.spare, bool(info.state.isGlobalSpare)) << w.kind;
        EXPECT_FALSE(info.state.isForeign) << w.kind;
        EXPECT_EQ(w.removeSpare, bool(info.allowedOps.removeSpare)) << w.kind;
        EXPECT_EQ(w.intf, info.state.intf) << w.kind;
        EXPECT_EQ(w.intf, info.interfaceType) << w.kind;
        EXPECT_EQ(w.mediaType, info.mediaType) << w.kind;
        EXPECT_EQ(0, info.scsiDevType) << w.kind;
        EXPECT_TRUE(info.allowedOps.locate) << w.kind;
        EXPECT_FALSE(info.allowedOps.foreignImportNotAllowed) << w.kind;
        // Sizes come from the RAID physical disk page: the usable size less
        // the firmware's metadata.
        EXPECT_NE(0u, info.rawSize) << w.kind;
        EXPECT_EQ(w.coercedBelowRaw, info.coercedSize < info.rawSize) << w.kind;
        EXPECT_EQ(info.coercedSize, info.nonCoercedSize) << w.kind;
        EXPECT_EQ(512, info.userDataBlockSize) << w.kind;
        EXPECT_EQ(2, info.enclIndex) << w.kind;
        EXPECT_EQ(5, info.enclDeviceId) << w.kind;
        EXPECT_EQ(1, info.pathInfo.count) << w.kind;
        EXPECT_NE(0u, info.pathInfo.sasAddr[0]) << w.kind;
        // Behind the backplane's expander on the adapter's wide port: phy 0.
        EXPECT_EQ(0x01, info.connectedPortBitmap) << w.kind;
        EXPECT_EQ(0, info.properties.piType) << w.kind;
        EXPECT_NE(0, info.inquiryData[8]) << w.kind;
    }
    // The SAS member's link runs at 12 Gb/s through the expander phy.
    KX_PD_INFO info;
    ASSERT_EQ(0u, pdInfo(ctrl, 0, &info));
    EXPECT_EQ(4, info.linkSpeed);
    EXPECT_EQ(info.linkSpeed, info.linkSpeedOther);
    EXPECT_EQ(3, info.emulatedBlockSize);
}
TEST(IrPdInfo, RecordOfEachKindOfDrive) { IR_ISOLATED(recordPerKind); }

void foreignSpare() {
    const U32 ctrl = startIr(fixture("ir-foreign-spare.json"));
    KX_PD_INFO info;
    ASSERT_EQ(0u, pdInfo(ctrl, 2, &info));
    EXPECT_EQ(KX_PD_STATE_UNCONFIGURED_GOOD, info.fwState);
    EXPECT_TRUE(info.state.isForeign);
    EXPECT_TRUE(info.state.isGlobalSpare);
    EXPECT_FALSE(info.state.inVD);
    // The record ends with the allowed operations: no locate, media type,
    // protection information, emulated block size or enclosure position.
    EXPECT_FALSE(info.allowedOps.locate);
    EXPECT_FALSE(info.allowedOps.removeSpare);
    EXPECT_EQ(0, info.emulatedBlockSize);
    EXPECT_NE(0u, info.rawSize);
}
TEST(IrPdInfo, ForeignHotSpareEndsAfterItsAllowedOperations) { IR_ISOLATED(foreignSpare); }

void itRulesRecord() {
    // MaxVolumes 0: the adapter runs IT rules; no drive is a member or spare.
    const U32 ctrl = startIr(fixture("ir-maxvolumes0.json"));
    ASSERT_NE(0u, ctrl);
    ASSERT_EQ(1, qjir::IsCtrlIT(ctrl));
    KX_PD_INFO info;
    ASSERT_EQ(0u, pdInfo(ctrl, 0, &info));
    EXPECT_EQ(KX_PD_STATE_UNCONFIGURED_GOOD, info.fwState);
    EXPECT_FALSE(info.state.inVD);
    EXPECT_TRUE(info.allowedOps.foreignImportNotAllowed);
    EXPECT_FALSE(info.allowedOps.removeSpare);
    // Sizes from READ CAPACITY: the last block's address, all three alike.
    EXPECT_EQ(7814037167ULL, info.rawSize);
    EXPECT_EQ(info.rawSize, info.coercedSize);
    EXPECT_EQ(info.rawSize, info.nonCoercedSize);
    EXPECT_TRUE(irtest::lines({{"kind", "mpi"}, {"function", "0x16"}}).empty());
}
TEST(IrPdInfo, RecordUnderItRules) { IR_ISOLATED(itRulesRecord); }

void compatibilityDecides() {
    // IOC page 6 says 4K sectors are supported; manufacturing page 10 turns
    // protection information on; drive 0x000D has 4K sectors and PI.
    Json hvk = fixtureHvk("ir-adapter.json");
    Json& a = hvk["adapters"][1];
    std::string page6 = a["pages"]["1/6"]["current"];
    page6.replace(8, 8, "2f000000");
    a["pages"]["1/6"]["current"] = page6;
    std::string page10 = a["pages"]["9/10"]["current"];
    page10.replace(26, 2, "01");
    a["pages"]["9/10"]["current"] = page10;
    a["targets"]["0x000D"]["blockSize"] = 4096;
    a["piDrives"] = Json::array({"0x000D"});
    const U32 ctrl = startIr(Json({{"hvk", hvk}}).dump());
    struct Want {
        U16 deviceId, blockSize;
        U8 piType;
    };
    for (const Want w : {Want{3, 4096, 2}, Want{4, 512, 0}}) {
        KX_PD_INFO info;
        ASSERT_EQ(0u, pdInfo(ctrl, w.deviceId, &info)) << w.deviceId;
        EXPECT_EQ(w.blockSize, info.userDataBlockSize) << w.deviceId;
        EXPECT_EQ(w.piType, info.properties.piType) << w.deviceId;
        EXPECT_EQ(w.piType != 0, bool(info.properties.piFormatted)) << w.deviceId;
        EXPECT_EQ(w.piType != 0, bool(info.properties.piEligible)) << w.deviceId;
    }
    EXPECT_FALSE(irtest::lines({{"kind", "mpi"}, {"function", "0x15"}, {"raidAction", "0x23"}}).empty());
    // The check failing ends the record with its status.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x15","iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    KX_PD_INFO info;
    EXPECT_EQ(0x4004u, pdInfo(ctrl, 3, &info));
}
TEST(IrPdInfo, CompatibilityCheckGivesBlockSizeAndProtection) { IR_ISOLATED(compatibilityDecides); }

void recordErrors() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    KX_PD_INFO info;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), pdInfo(ctrl, 0, &info, sizeof info - 1));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), pdInfo(ctrl, 0, nullptr));
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), pdInfo(ctrl, 6, &info));
    // A member whose INQUIRY fails: the command fails with it.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x16","iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_EQ(0x4004u, pdInfo(ctrl, 0, &info));
}
TEST(IrPdInfo, RecordRefusesShortBuffersUnknownDrivesAndFailedInquiry) { IR_ISOLATED(recordErrors); }

void driveList() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    std::vector<U8> buf(8 + 24 * 8, 0xEE);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, ctrl, buf.data(), U32(buf.size())));
    KX_PD_LIST head;
    std::memcpy(&head, buf.data(), 8);
    EXPECT_EQ(6u, head.count);
    EXPECT_EQ(24u * 6 + 32, head.size);
    for (U32 i = 0; i < 6; ++i) {
        KX_PD_ADDRESS a;
        std::memcpy(&a, buf.data() + 8 + 24 * i, sizeof a);
        EXPECT_EQ(i, a.deviceId);
        EXPECT_EQ(5, a.enclDeviceId);
        EXPECT_EQ(2, a.enclIndex);
        EXPECT_EQ(i < 5 ? i : 8u, a.slotNumber);
        EXPECT_EQ(i < 5 ? 0 : 0x0D, a.scsiDevType);
        EXPECT_EQ(0, a.connectedPortBitmap);
    }
    // A short buffer takes the list's first bytes; the header tells the whole.
    std::vector<U8> small(20, 0xEE);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, ctrl, small.data(), 20));
    std::memcpy(&head, small.data(), 8);
    EXPECT_EQ(6u, head.count);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, ctrl, small.data(), 3));
}
TEST(IrPdInfo, DriveListFromTheCache) { IR_ISOLATED(driveList); }

void emptyDriveList() {
    irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0)})));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    std::vector<U8> buf(64, 0xEE);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, 0x04000000u, buf.data(), U32(buf.size())));
    KX_PD_LIST head;
    std::memcpy(&head, buf.data(), 8);
    EXPECT_EQ(32u, head.size);
    EXPECT_EQ(0u, head.count);
}
TEST(IrPdInfo, EmptyDriveListStillWritesItsHeader) { IR_ISOLATED(emptyDriveList); }

std::string keptSlotStatus(const char* slot) {
    const Json st = Json::parse(hvksim::state());
    const Json& kept = st["adapters"][1]["slotStatus"];
    return kept.contains(slot) ? kept[slot].get<std::string>() : "";
}

void locate() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    const size_t before = irtest::lines({{"kind", "mpi"}, {"function", "0x18"}}).size();
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_START_LOCATE_PD, 1));
    const auto sep = irtest::lines({{"kind", "mpi"}, {"function", "0x18"}});
    ASSERT_EQ(before + 2, sep.size());
    EXPECT_EQ("0x01", sep[before]["sepAction"]);  // read first
    EXPECT_EQ("0x00", sep[before + 1]["sepAction"]);
    EXPECT_EQ("0x0002", sep[before + 1]["enclosureHandle"]);
    EXPECT_EQ(1, sep[before + 1]["slot"]);
    EXPECT_EQ("0x00020000", keptSlotStatus("0x0002/1"));
    ASSERT_EQ(0u, pdCmd(ctrl, QJ_STOP_LOCATE_PD, 1));
    EXPECT_EQ("0x00000000", keptSlotStatus("0x0002/1"));
    // The enclosure processor cannot be read: the locate fails with the
    // refusal and writes nothing, so the slot keeps no status at all.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x18","call":1,"iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    const size_t refused = irtest::lines({{"kind", "mpi"}, {"function", "0x18"}}).size();
    EXPECT_EQ(0x4004u, pdCmd(ctrl, QJ_START_LOCATE_PD, 0));
    EXPECT_EQ(refused + 1, irtest::lines({{"kind", "mpi"}, {"function", "0x18"}}).size());
    EXPECT_EQ("", keptSlotStatus("0x0002/0"));
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND), pdCmd(ctrl, QJ_START_LOCATE_PD, 9));
}
TEST(IrPdInfo, LocateWithAndWithoutAReadableEnclosureProcessor) { IR_ISOLATED(locate); }

void slotStatusFromPage() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    U32 status = 0;
    ASSERT_EQ(0u, qjir::GetSlotStatus(ctrl, 2, kSpare, &status));
    EXPECT_EQ(0x100u, status);  // hot-spare pool
    ASSERT_EQ(0u, qjir::GetSlotStatus(ctrl, 0, kMember0, &status));
    EXPECT_EQ(0x001u, status);
}
TEST(IrPdInfo, SlotStatusFromThePhysicalDiskPage) { IR_ISOLATED(slotStatusFromPage); }

void driverVersion() {
    const U32 ctrl = startIr(fixture("ir-adapter.json"));
    KX_DRV_DRIVER_VERSION v;
    std::memset(&v, 0xEE, sizeof v);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, ctrl, &v, sizeof v));
    auto text = [](const U8* field, size_t size) {
        const char* c = reinterpret_cast<const char*>(field);
        return std::string(c, strnlen(c, size));
    };
    EXPECT_EQ("quinto3", text(v.driverName, sizeof v.driverName));
    EXPECT_EQ("43.100.00.00", text(v.driverVersion, sizeof v.driverVersion));
    EXPECT_EQ("HvKernel", text(v.osName, sizeof v.osName));
    EXPECT_EQ("8.0", text(v.osVersion, sizeof v.osVersion));
    EXPECT_EQ(0, v.driverSignature[0]);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, ctrl, &v, sizeof v - 1));
}
TEST(IrPdInfo, DriverVersionSplitsTheDriversText) { IR_ISOLATED(driverVersion); }

// --- the connected-port search over hostile maps ------------------------------------------

// A map under construction: the head node, then nodes placed at the end.
struct MapBuilder {
    std::vector<U8> b = std::vector<U8>(200, 0);
    MapBuilder() { b[0] = QJ_IOC_DEVICE; }
    void head(U8 phy, U8 type, U16 offset) {
        b[7] = std::max<U8>(b[7], U8(phy + 1));
        b[8 + 8 * phy + 1] = type;
        std::memcpy(&b[8 + 8 * phy + 2], &offset, 2);
    }
    U16 expander(U64 address, U8 numPhy) {
        const U16 at = U16(b.size());
        b.resize(b.size() + 16 + 8 * numPhy, 0);
        b[at] = QJ_EDGE_EXPANDER_DEVICE;
        b[at + 1] = numPhy;
        std::memcpy(&b[at + 8], &address, 8);
        return at;
    }
    void link(U16 expander, U8 phy, U8 type, U16 offset) {
        b[expander + 16 + 8 * phy] = type;
        std::memcpy(&b[expander + 16 + 8 * phy + 4], &offset, 2);
    }
    U16 device(U16 deviceId) {
        const U16 at = U16(b.size());
        b.resize(b.size() + sizeof(QJ_TOPOLOGY_END_DEVICE_NODE_T), 0);
        b[at] = QJ_END_DEVICE;
        b[at + 1] = 1;
        std::memcpy(&b[at + 2], &deviceId, 2);
        return at;
    }
};

TEST(IrPortMap, SearchFindsTheHeadPhyAndReadsNothingPastTheMap) {
    struct Case {
        const char* what;
        std::vector<U8> map;
        U32 size;  // 0: the whole map
        U16 deviceId;
        U32 rc;
        U8 bitmap;
    };
    std::vector<Case> cases;
    {
        MapBuilder m;
        m.head(2, QJ_END_DEVICE, m.device(7));
        cases.push_back({"end device on head phy 2", m.b, 0, 7, 0, 0x04});
    }
    {
        MapBuilder m;
        const U16 a = m.expander(0x5001, 4), b = m.expander(0x5002, 2);
        m.head(0, QJ_EDGE_EXPANDER_DEVICE, a);
        m.link(a, 3, QJ_EDGE_EXPANDER_DEVICE, b);
        m.link(b, 1, QJ_END_DEVICE, m.device(7));
        cases.push_back({"behind two expanders", m.b, 0, 7, 0, 0x01});
        cases.push_back({"another device id", m.b, 0, 8, 0x820C, 0});
        // The second expander's phy list is cut off by the map's end.
        cases.push_back({"map cut inside a phy list", m.b, U32(b + 16 + 4), 7, 0x820C, 0});
    }
    {
        MapBuilder m;
        m.head(0, QJ_END_DEVICE, 0xFFF0);
        cases.push_back({"head offset past the map", m.b, 0, 7, 0x820C, 0});
    }
    {
        MapBuilder m;
        const U16 a = m.expander(0x5001, 2), b = m.expander(0x5002, 2);
        m.head(0, QJ_EDGE_EXPANDER_DEVICE, a);
        m.link(a, 0, QJ_EDGE_EXPANDER_DEVICE, b);
        m.link(b, 0, QJ_EDGE_EXPANDER_DEVICE, a);  // back to the first: a loop
        m.head(1, QJ_END_DEVICE, m.device(7));
        cases.push_back({"expander loop, device on the next head phy", m.b, 0, 7, 0, 0x02});
    }
    cases.push_back({"shorter than the head node", std::vector<U8>(4, 0), 0, 7, 0x820C, 0});
    for (const Case& c : cases) {
        // Exactly the bytes the map holds, so that a read past it is caught.
        const U32 size = c.size ? c.size : U32(c.map.size());
        std::unique_ptr<U8[]> exact(new U8[size]);
        std::memcpy(exact.get(), c.map.data(), size);
        U8 bitmap = 0xEE;
        EXPECT_EQ(c.rc, qjir::SearchPortMap(exact.get(), size, c.deviceId, &bitmap)) << c.what;
        EXPECT_EQ(c.bitmap, bitmap) << c.what;
    }
}

}  // namespace
