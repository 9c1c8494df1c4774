// The PHY, connector and lane records built from an adapter's pages, and
// the PHY resets of command (1, 48).
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPhy.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "tests/unit/hbalib/phy_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace phy_test;

namespace {

constexpr U32 kPhyConnections = 0x07010000, kConnectors = 0x07030000, kLanes = 0x0C010000;

// Four phys: an expander on phy 0 (port 2), an SSP drive on phy 1 (no port),
// a device of an unknown kind on phy 2 (taken for the kind before it) and
// nothing on phy 3.
std::vector<Phy> fourPhys() {
    std::vector<Phy> phys(4);
    phys[0].attached = 0x11;
    phys[0].port = 0x42;
    phys[0].attachedPhy = 5;
    phys[1].attached = 0x13;
    phys[1].portFlags = 0x09;
    phys[1].attachedPhy = 1;
    phys[2].attached = 0x14;
    return phys;
}
const std::vector<Device> kDevices = {
    {0x11, 0x500062B20A5C487F, 0x0102},  // expander
    {0x13, 0x5000C500A1B2C301, 0x04D1},  // SSP target, SATA bit, SMP and SSP initiator
    {0x14, 0x5000C500A1B2C405, 0x0205},  // kind 5, STP target
};
const std::vector<Connector> kTwoConnectors = {{1}, {1}, {2}, {2}};

void phyConnectionsFromThePages() {
    startAdapter(sasPages(fourPhys(), kDevices, kTwoConnectors));
    std::vector<U8> buf(sizeof(KX_SAS_PHY_CONNECTIONS), 0xCC);
    ASSERT_EQ(dcmd(kPhyConnections, buf.data(), U32(buf.size())), 0u);
    const auto* r = reinterpret_cast<const KX_SAS_PHY_CONNECTIONS*>(buf.data());
    EXPECT_EQ(r->count, 4u);
    const KX_SAS_PHY_CONNECTION& e0 = r->phy[0];
    EXPECT_EQ(e0.sasAddr, 0x500062B20A5C487FULL);
    EXPECT_EQ(e0.phyIdentifier, 5);
    EXPECT_EQ(e0.connectorIndex, 0);
    EXPECT_EQ(e0.attached.deviceType, 2u);
    EXPECT_EQ(e0.attached.sasPortNumber, 0x02u) << "the port's low six bits";
    EXPECT_EQ(e0.attached.sasPortNumberValid, 1u);
    const KX_SAS_PHY_CONNECTION& e1 = r->phy[1];
    EXPECT_EQ(e1.attached.deviceType, 1u);
    EXPECT_EQ(e1.attached.deviceIsSata, 1u);
    EXPECT_EQ(e1.attached.smpInitiator, 1u);
    EXPECT_EQ(e1.attached.stpInitiator, 0u);
    EXPECT_EQ(e1.attached.sspInitiator, 1u);
    EXPECT_EQ(e1.attached.sspTarget, 1u);
    EXPECT_EQ(e1.attached.stpTarget, 0u);
    EXPECT_EQ(e1.attached.sasPortNumberValid, 0u);
    EXPECT_EQ(e1.connectorIndex, 0);
    const KX_SAS_PHY_CONNECTION& e2 = r->phy[2];
    EXPECT_EQ(e2.attached.deviceType, 1u) << "an unknown kind takes the kind of the phy before";
    EXPECT_EQ(e2.attached.stpTarget, 1u);
    EXPECT_EQ(e2.connectorIndex, 1);
    // Nothing attached: the entry stays as the caller had it.
    for (size_t i = 8 + 16 * 3; i < 8 + 16 * 4; ++i)
        ASSERT_EQ(buf[i], 0xCC) << i;
    endIsolatedCase();
}
TEST(PhyConnections, EntriesFromTheDevicePages) { QJ_ISOLATED(phyConnectionsFromThePages()); }

// The phy count is bound by every page that describes the phys and by the
// record's 24 entries.
struct CountCase {
    const char* name;
    U8 man5Phys;
    size_t unitHeld;  // entries SAS IO unit page 0 holds
    int unitNumPhys;  // what it claims (-1: the entries it holds)
    size_t connectors;
    U32 count;
};
class PhyCount : public ::testing::TestWithParam<CountCase> {};
void phyCount(const CountCase& c) {
    std::vector<Phy> phys(30);
    std::vector<Connector> connectors(c.connectors, Connector{1});
    Json pages = sasPages(phys, {}, connectors);
    pages["9/5"] = {{"current", hex(man5(c.man5Phys))}};
    pages["15/0x10/0"] = {{"current", hex(sasIoUnit0(std::vector<Phy>(c.unitHeld), c.unitNumPhys))}};
    startAdapter(pages);
    std::vector<U8> buf(sizeof(KX_SAS_PHY_CONNECTIONS) + 16, 0xCC);
    ASSERT_EQ(dcmd(kPhyConnections, buf.data(), U32(buf.size())), 0u);
    EXPECT_EQ(reinterpret_cast<const KX_SAS_PHY_CONNECTIONS*>(buf.data())->count, c.count) << c.name;
    EXPECT_EQ(buf[sizeof(KX_SAS_PHY_CONNECTIONS)], 0xCC) << "nothing past the record";
    endIsolatedCase();
}
TEST_P(PhyCount, BoundByEveryPage) { QJ_ISOLATED(phyCount(GetParam())); }
INSTANTIATE_TEST_SUITE_P(
    Counts, PhyCount,
    ::testing::Values(CountCase{"man5Fewest", 2, 30, -1, 30, 2}, CountCase{"man7Fewest", 30, 30, -1, 3, 3},
                      CountCase{"ioUnitEntriesFewest", 30, 4, 30, 30, 4},
                      CountCase{"recordHolds24", 30, 30, -1, 30, 24}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

void phyConnectionsRefusals() {
    startAdapter(sasPages(fourPhys(), kDevices, kTwoConnectors));
    std::vector<U8> buf(sizeof(KX_SAS_PHY_CONNECTIONS), 0xCC);
    EXPECT_EQ(dcmd(kPhyConnections, buf.data(), 391), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(dcmd(kPhyConnections, nullptr, 392), U32(QJ_STATUS_INVALID_DATA_PTR));
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0xCC));
    // A failed manufacturing page 7 leaves the record alone.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"9/7","iocStatus":"0x0022"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    EXPECT_EQ(dcmd(kPhyConnections, buf.data(), 392), 0x4022u);
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0xCC));
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"15/0x10/0","iocStatus":"0x0004"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    EXPECT_EQ(dcmd(kPhyConnections, buf.data(), 392), 0x4004u);
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0xCC));
    endIsolatedCase();
}
TEST(PhyConnections, RefusalsLeaveTheRecord) { QJ_ISOLATED(phyConnectionsRefusals()); }

// The topology's form counts the phys of SAS IO unit page 0.
void countFromTheIoUnit() {
    Json pages = sasPages(fourPhys(), kDevices, kTwoConnectors);
    pages["9/5"] = {{"current", hex(man5(1))}};
    startAdapter(pages);
    KX_SAS_PHY_CONNECTIONS r{};
    EXPECT_EQ(qjit::GetSASPhyConnection(kCtrl, &r, true), 0u);
    EXPECT_EQ(r.count, 4u);
    EXPECT_EQ(qjit::GetSASPhyConnection(kCtrl, &r, false), 0u);
    EXPECT_EQ(r.count, 1u);
    endIsolatedCase();
}
TEST(PhyConnections, TopologyCountsTheIoUnitPhys) { QJ_ISOLATED(countFromTheIoUnit()); }

// ---- connectors --------------------------------------------------------------------------------

void connectorsPacked() {
    std::vector<Connector> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back({2, 0x04, "C1"});
    for (int i = 0; i < 4; ++i)
        entries.push_back({1, 0x02, "C0"});
    entries.push_back({9, 0x02, "BAD"});  // outside 1-8: ignored
    entries.push_back({8, 0x01, "EIGHTEEN-CHARS-XY"});  // phy 9: bit 1 of the second map
    startAdapter(sasPages(std::vector<Phy>(10), {}, entries));
    std::vector<U8> buf(sizeof(KX_SAS_CONNECTORS), 0xCC);
    ASSERT_EQ(dcmd(kConnectors, buf.data(), U32(buf.size())), 0u);
    const auto* r = reinterpret_cast<const KX_SAS_CONNECTORS*>(buf.data());
    ASSERT_EQ(r->count, 3u);
    EXPECT_EQ(r->connectors[0].quadPhyMap[0], 0xF0);
    EXPECT_EQ(r->connectors[0].location, 2);
    EXPECT_EQ(std::string(r->connectors[0].name, 2), "C0");
    EXPECT_EQ(r->connectors[1].quadPhyMap[0], 0x0F);
    EXPECT_EQ(r->connectors[1].location, 3);
    EXPECT_EQ(std::string(r->connectors[1].name, 2), "C1");
    EXPECT_EQ(r->connectors[2].quadPhyMap[0], 0);
    EXPECT_EQ(r->connectors[2].quadPhyMap[1], 0x02);
    EXPECT_EQ(r->connectors[2].location, 0);
    EXPECT_EQ(std::string(r->connectors[2].name, 16), "EIGHTEEN-CHARS-X") << "16 characters kept";
    for (size_t i = 8 + 20 * 3; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0) << "slots left behind are cleared: " << i;
    endIsolatedCase();
}
TEST(Connectors, UsedConnectorsFirstInReceptacleOrder) { QJ_ISOLATED(connectorsPacked()); }

void connectorRefusals() {
    startAdapter(sasPages(std::vector<Phy>(2), {}, {{1}, {1}}));
    std::vector<U8> buf(sizeof(KX_SAS_CONNECTORS), 0xCC);
    EXPECT_EQ(dcmd(kConnectors, buf.data(), 167), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(dcmd(kConnectors, nullptr, 168), U32(QJ_STATUS_INVALID_DATA_PTR));
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0xCC));
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"9/7","iocStatus":"0x0022"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    EXPECT_EQ(dcmd(kConnectors, buf.data(), 168), 0x4022u);
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0)) << "zeroed before the page is read";
    endIsolatedCase();
}
TEST(Connectors, Refusals) { QJ_ISOLATED(connectorRefusals()); }

// ---- PCIe lanes --------------------------------------------------------------------------------

struct Lane {
    U16 attached;
    U8 rate;       // page 0's negotiated rate
    U8 link;
    U8 phyFlags;   // bit 3: no link
    U8 linkFlags;  // page 1: clock mode in the low 2 bits
    U8 maxMin;     // page 1's max/min link rate byte
};

Json lanePages(const std::vector<Lane>& lanes, size_t unit1Lanes, size_t connectors,
               const std::vector<Device>& devices) {
    std::vector<U8> p0(16 + 20 * lanes.size(), 0);
    p0[12] = U8(lanes.size());
    std::vector<U8> p1(20 + 12 * unit1Lanes, 0);
    p1[16] = U8(lanes.size());  // claims every lane, holds unit1Lanes
    for (size_t i = 0; i < lanes.size(); ++i) {
        U8* e = p0.data() + 16 + 20 * i;
        e[0] = lanes[i].link;
        e[2] = lanes[i].phyFlags;
        e[3] = lanes[i].rate;
        std::memcpy(e + 8, &lanes[i].attached, 2);
        if (i < unit1Lanes) {
            p1[20 + 12 * i + 1] = lanes[i].linkFlags;
            p1[20 + 12 * i + 3] = lanes[i].maxMin;
        }
    }
    Json dev = Json::object();
    for (const Device& d : devices)
        dev[key(d.handle)] = {{"current", hex(devicePage(d))}};
    Json pages = {
        {"9/7", {{"current", hex(man7(std::vector<Connector>(connectors, Connector{3})))}}},
        {"15/0x1B/0", {{"current", hex(p0)}}},
        {"15/0x1B/1", {{"current", hex(p1)}}},
    };
    if (!devices.empty())
        pages["15/0x1D/0"] = {{"instances", dev}};
    return pages;
}

const std::vector<Lane> kLanesOfTheTest = {
    {0x1A, 0x34, 0x41, 0x00, 0x01, 0x40},  // NVMe drive, 8 GT/s, link 1
    {0x1B, 0x02, 0x02, 0x08, 0x02, 0x45},  // switch; no link; rate byte 0x45
    {0x00, 0x05, 0x03, 0x00, 0x03, 0x20},  // no device
};
const std::vector<Device> kPcieDevices = {{0x1A, 0x00A0750124B3C5D1, 0x0003},
                                          {0x1B, 0x00A0750124B3C5D2, 0x0001}};

void lanesFromThePages() {
    startAdapter(lanePages(kLanesOfTheTest, 3, 3, kPcieDevices));
    std::vector<U8> buf(sizeof(KX_PCIE_LANE_CONNECTIONS), 0xCC);
    ASSERT_EQ(dcmd(kLanes, buf.data(), U32(buf.size())), 0u);
    const auto* r = reinterpret_cast<const KX_PCIE_LANE_CONNECTIONS*>(buf.data());
    ASSERT_EQ(r->count, 3u);
    const KX_PCIE_LANE_CONNECTION& a = r->lane[0];
    EXPECT_EQ(a.wwid, 0x00A0750124B3C5D1ULL);
    EXPECT_EQ(a.deviceType, 3);
    EXPECT_EQ(a.currentSpeed, KX_PCIE_LANE_SPEED_8GT);
    EXPECT_EQ(a.currentClkMode, 2);
    EXPECT_EQ(a.pcieLinkNumber, 1);
    EXPECT_EQ(a.linkNumberValid, 1);
    EXPECT_EQ(a.laneSpeedControl, KX_PCIE_LANE_SPEED_8GT);
    EXPECT_EQ(a.supportedLaneSpeed, 0x0F);
    EXPECT_EQ(a.connectorIndex, 2);
    EXPECT_EQ(a.laneIdentifier, 0xFFFF);
    EXPECT_EQ(a.disabled, 0);
    const KX_PCIE_LANE_CONNECTION& b = r->lane[1];
    EXPECT_EQ(b.deviceType, 1);
    EXPECT_EQ(b.linkNumberValid, 0);
    EXPECT_EQ(b.laneSpeedControl, 0) << "0x45 is no rate";
    EXPECT_EQ(b.currentClkMode, 3);
    EXPECT_EQ(b.currentSpeed, KX_PCIE_LANE_SPEED_2_5GT);
    const KX_PCIE_LANE_CONNECTION& c = r->lane[2];
    EXPECT_EQ(c.wwid, 0u);
    EXPECT_EQ(c.deviceType, 0);
    EXPECT_EQ(c.currentSpeed, KX_PCIE_LANE_SPEED_16GT);
    EXPECT_EQ(c.currentClkMode, 0);
    EXPECT_EQ(c.laneSpeedControl, KX_PCIE_LANE_SPEED_2_5GT);
    endIsolatedCase();
}
TEST(Lanes, EntriesFromThePages) { QJ_ISOLATED(lanesFromThePages()); }

// Lanes are bound by the entries of every page read and by the record.
struct LaneCountCase {
    const char* name;
    size_t unit1Lanes, connectors;
    U32 count;
};
class LaneCount : public ::testing::TestWithParam<LaneCountCase> {};
void laneCount(const LaneCountCase& c) {
    startAdapter(lanePages(std::vector<Lane>(30, Lane{0, 0x03, 0, 0, 0, 0x30}), c.unit1Lanes,
                           c.connectors, {}));
    std::vector<U8> buf(sizeof(KX_PCIE_LANE_CONNECTIONS) + 16, 0xCC);
    ASSERT_EQ(dcmd(kLanes, buf.data(), U32(buf.size())), 0u);
    EXPECT_EQ(reinterpret_cast<const KX_PCIE_LANE_CONNECTIONS*>(buf.data())->count, c.count);
    EXPECT_EQ(buf[sizeof(KX_PCIE_LANE_CONNECTIONS)], 0xCC) << "nothing past the record";
    endIsolatedCase();
}
TEST_P(LaneCount, BoundByEveryPageAndTheRecord) { QJ_ISOLATED(laneCount(GetParam())); }
INSTANTIATE_TEST_SUITE_P(
    Counts, LaneCount,
    ::testing::Values(LaneCountCase{"ioUnit1Fewest", 2, 30, 2}, LaneCountCase{"man7Fewest", 30, 5, 5},
                      LaneCountCase{"recordHolds24", 30, 30, 24}),
    [](const ::testing::TestParamInfo<LaneCountCase>& i) { return std::string(i.param.name); });

void laneRefusals() {
    startAdapter(lanePages(kLanesOfTheTest, 3, 3, kPcieDevices));
    std::vector<U8> buf(sizeof(KX_PCIE_LANE_CONNECTIONS), 0xCC);
    EXPECT_EQ(dcmd(kLanes, buf.data(), 391), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(dcmd(kLanes, nullptr, 392), U32(QJ_STATUS_INVALID_DATA_PTR));
    EXPECT_EQ(buf, std::vector<U8>(buf.size(), 0xCC));
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"15/0x1B/1","iocStatus":"0x0022"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    EXPECT_EQ(dcmd(kLanes, buf.data(), 392), 0x4022u);
    hvksim::clearFaults();
    // Without manufacturing page 7 no lane has a connector: none is filled,
    // and the page's status is the answer.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"9/7","iocStatus":"0x0022"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    EXPECT_EQ(dcmd(kLanes, buf.data(), 392), 0x4022u);
    EXPECT_EQ(reinterpret_cast<const KX_PCIE_LANE_CONNECTIONS*>(buf.data())->count, 0u);
    endIsolatedCase();
}
TEST(Lanes, Refusals) { QJ_ISOLATED(laneRefusals()); }

// The topology's form: switches and NVMe drives only, on lanes with a device.
void topologyLanes() {
    std::vector<Device> devices = kPcieDevices;
    devices[1].info = 0x0004;  // a SCSI device on PCIe: not taken
    startAdapter(lanePages(kLanesOfTheTest, 3, 2, devices));
    KX_PCIE_LANE_CONNECTIONS r{};
    EXPECT_EQ(qjit::GetPCIeLaneConnection(kCtrl, &r), 0u);
    EXPECT_EQ(r.count, 2u) << "lanes that manufacturing page 7 describes";
    EXPECT_EQ(r.lane[0].deviceType, 3);
    EXPECT_EQ(r.lane[0].wwid, 0x00A0750124B3C5D1ULL);
    EXPECT_EQ(r.lane[0].laneIdentifier, 0xFFFF);
    EXPECT_EQ(r.lane[0].connectorIndex, 2);
    EXPECT_EQ(r.lane[1].wwid, 0u);
    EXPECT_EQ(r.lane[1].deviceType, 0);
    endIsolatedCase();
}
TEST(Lanes, TopologyTakesSwitchesAndNvmeDrives) { QJ_ISOLATED(topologyLanes()); }

TEST(Lanes, CodeConversions) {
    const U8 rates[][2] = {{0x02, 1}, {0x03, 2}, {0x04, 4}, {0x05, 8}, {0x06, 0}, {0x00, 0}, {0xA4, 4}};
    for (const auto& r : rates)
        EXPECT_EQ(qjit::ConvertPCIeNegotiatedLinkRateFromMPIToMR(r[0]), r[1]) << int(r[0]);
    const U8 modes[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0xFE, 3}};
    for (const auto& m : modes)
        EXPECT_EQ(qjit::ConvertPCIeClkModeFromMPIToMR(m[0]), m[1]) << int(m[0]);
}

// ---- PHY resets (command 1, 48) -----------------------------------------------------------------

U32 resetPhy(U8 operation, U8 phy) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = 48;
    p.ctrlId = kCtrl;
    p.cmdParam_1b[0] = operation;
    p.cmdParam_1b[1] = phy;
    return ProcessLibCommandIT(&p);
}

struct ResetCase {
    U8 operation;
    U8 phy;
    int sent;  // the IO UNIT CONTROL operation sent, -1 none
    U32 status;
    const char* fault = nullptr;
};

void resetCases() {
    std::vector<Phy> phys = fourPhys();
    phys[2].counters[0] = 7;
    startAdapter(sasPages(phys, kDevices, kTwoConnectors));
    const ResetCase cases[] = {
        {1, 0, 0x06, 0},
        {2, 3, 0x07, 0},
        {3, 2, 0x08, 0},
        {4, 1, 0x85, 0},
        {5, 1, 0x86, 0},
        {0, 0, -1, QJ_STATUS_INVALID_PARAMETER},
        {6, 0, -1, QJ_STATUS_INVALID_PARAMETER},
        {9, 0, -1, QJ_STATUS_INVALID_PARAMETER},
        // A phy the adapter does not have: the firmware's refusal is the answer.
        {1, 4, 0x06, 0x4007},
        {2, 0, 0x07, 0x4004, R"({"kind":"mpi","function":"0x1B","iocStatus":"0x0004"})"},
        {3, 0, 0x08, QJ_STATUS_OS_CMD_FAILED, R"({"kind":"mpi","function":"0x1B","errno":"EIO"})"},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << int(c.operation) << " phy " << int(c.phy));
        hvksim::clearFaults();
        if (c.fault) {
            hvksim::injectFault(c.fault);
            // Sent again, not answered from the reads the run made before it.
            qjcore::QJDropAllReads(qjit::ItChannel());
        }
        const size_t from = transcriptSize();
        EXPECT_EQ(resetPhy(c.operation, c.phy), c.status);
        const auto sent = ioUnitControls(from);
        if (c.sent < 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].first, c.sent);
            EXPECT_EQ(sent[0].second, c.phy);
        }
    }
    // Clearing phy 2's error log cleared its counters.
    std::vector<U8> p1(28, 0xCC);
    U8* page = static_cast<U8*>(std::malloc(28));
    ASSERT_EQ(qjit::GetSASPhyPage1(kCtrl, 2, &page), 0u);
    std::memcpy(p1.data(), page, 28);
    std::free(page);
    EXPECT_EQ(p1[12], 0);
    endIsolatedCase();
}
TEST(ResetPhyLink, EachOperationAndItsRefusals) { QJ_ISOLATED(resetCases()); }

}  // namespace
