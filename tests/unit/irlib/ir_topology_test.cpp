// The integrated-RAID topology map on the stand-in: a fanout expander behind
// the backplane's edge expander found by DISCOVER, an expander whose every
// DISCOVER fails its function, the SMP requests the walk sends, a caller
// buffer shorter than the map, and a DISCOVER that does not come back.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/IrTopology.h"
#include "libmods/DataPro/QjTopologyRecords.h"
#include "tests/unit/irlib/ir_encl_fixture.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

constexpr U32 kCtrl = 0x04000000;
constexpr U64 kEdge = 0x500062B20A5CA07F;    // the backplane's expander, 28 phys
constexpr U64 kFanout = 0x500062B20A5CA17F;  // on the edge's phys 20-21, 16 phys
constexpr U64 kDead = 0x500062B20A5CA27F;    // on the fanout's phy 8, 12 phys, no DISCOVER answers
constexpr U64 kFanoutDrive0 = 0x5000C500A1B2D401;

void start(const char* fixture = "ir-expanders.json") {
    irencl::start(fixture);
}

U32 topology(std::vector<U8>* map, U32 capacity, U32* size) {
    map->assign(capacity, 0);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_TOPOLOGY_INFO;
    p.ctrlId = kCtrl;
    p.pData = map->data();
    p.dataSize = capacity;
    const U32 rc = qjir::ProcessLibCommandIR3(&p);
    *size = p.dataSize;
    return rc;
}

// A read-only walker over the map's bytes.
struct Map {
    const std::vector<U8>& b;
    U8 type(U32 node) const { return b[node]; }
    U8 numPhy(U32 node) const { return b[node + 1]; }
    U64 address(U32 node) const { return qjcore::GetField<U64>(b.data(), node + 8); }
    U32 headOffset(U32 phy) const { return qjcore::GetField<U16>(b.data(), 8 + 8 * phy + 2); }
    U8 headType(U32 phy) const { return b[8 + 8 * phy + 1]; }
    U8 headPhyId(U32 phy) const { return b[8 + 8 * phy]; }
    const U8* expPhy(U32 node, U32 phy) const { return b.data() + node + 16 + 8 * phy; }
    U32 expOffset(U32 node, U32 phy) const { return qjcore::GetField<U16>(expPhy(node, phy), 4); }
};

std::string leHex(U64 v) {
    std::vector<U8> bytes(8);
    std::memcpy(bytes.data(), &v, 8);
    return irtest::hex(bytes);
}

// SMP requests since `from`, by function and expander.
std::map<std::string, int> smpCounts(size_t from, const char* function) {
    std::map<std::string, int> out;
    size_t i = 0;
    for (const std::string& text : hvksim::transcript()) {
        if (i++ < from)
            continue;
        const irtest::Json line = irtest::Json::parse(text, nullptr, false);
        if (line.is_object() && line.value("function", "") == "0x1A" &&
            line.value("smpFunction", "") == function)
            ++out[line.value("sasAddress", "")];
    }
    return out;
}

void walksThroughDiscover() {
    start();
    const size_t from = hvksim::transcript().size();
    std::vector<U8> bytes;
    U32 size = 0;
    ASSERT_EQ(0u, topology(&bytes, 32768, &size));
    const Map m{bytes};
    EXPECT_EQ(size, qjcore::GetField<U16>(bytes.data(), 2)) << "totalSize";
    ASSERT_EQ(8, bytes[7]) << "head numPhy";
    // The wide port: every adapter phy on the edge expander's phys 0-7.
    const U32 edge = m.headOffset(0);
    EXPECT_EQ(200u, edge);
    for (U32 i = 0; i < 8; ++i) {
        EXPECT_EQ(QJ_EDGE_EXPANDER_DEVICE, m.headType(i)) << i;
        EXPECT_EQ(i, m.headPhyId(i)) << i;
        EXPECT_EQ(edge, m.headOffset(i)) << i;
        EXPECT_EQ(QJ_IOC_DEVICE, m.expPhy(edge, i)[0]) << i;
        EXPECT_EQ(i, m.expPhy(edge, i)[1]) << i;
    }
    EXPECT_EQ(kEdge, m.address(edge));
    ASSERT_EQ(28, m.numPhy(edge));
    // The fanout behind the edge: reached through the edge's phy 20, and its
    // entries back carry the edge's type and phy numbers.
    ASSERT_EQ(QJ_FANOUT_EXPANDER_DEVICE, m.expPhy(edge, 20)[0]);
    const U32 fanout = m.expOffset(edge, 20);
    EXPECT_EQ(fanout, m.expOffset(edge, 21));
    EXPECT_EQ(QJ_FANOUT_EXPANDER_DEVICE, m.type(fanout));
    EXPECT_EQ(kFanout, m.address(fanout));
    ASSERT_EQ(16, m.numPhy(fanout));
    for (U32 k = 0; k < 2; ++k) {
        EXPECT_EQ(QJ_EDGE_EXPANDER_DEVICE, m.expPhy(fanout, k)[0]) << k;
        EXPECT_EQ(20 + k, m.expPhy(fanout, k)[1]) << k;
        EXPECT_EQ(edge, m.expOffset(fanout, k)) << k;
    }
    // A drive on the fanout: an end-device node with its address.
    ASSERT_EQ(QJ_END_DEVICE, m.expPhy(fanout, 4)[0]);
    const U32 drive = m.expOffset(fanout, 4);
    EXPECT_EQ(QJ_END_DEVICE, m.type(drive));
    EXPECT_EQ(kFanoutDrive0, qjcore::GetField<U64>(bytes.data(), drive + 12));
    EXPECT_NE(QJ_TOPOLOGY_NO_DEVICE_ID, qjcore::GetField<U16>(bytes.data(), drive + 2));
    // The expander whose DISCOVERs fail its function: only the entry the
    // fanout wrote stands, every other phy stays zero.
    ASSERT_EQ(QJ_EDGE_EXPANDER_DEVICE, m.expPhy(fanout, 8)[0]);
    const U32 dead = m.expOffset(fanout, 8);
    EXPECT_EQ(kDead, m.address(dead));
    ASSERT_EQ(12, m.numPhy(dead));
    EXPECT_EQ(QJ_FANOUT_EXPANDER_DEVICE, m.expPhy(dead, 0)[0]);
    EXPECT_EQ(8, m.expPhy(dead, 0)[1]);
    EXPECT_EQ(fanout, m.expOffset(dead, 0));
    const std::vector<U8> zero(8, 0);
    for (U32 k = 1; k < 12; ++k)
        EXPECT_EQ(0, std::memcmp(m.expPhy(dead, k), zero.data(), 8)) << k;
    EXPECT_EQ(size, dead + 16 + 8 * 12) << "the last node written ends the map";

    // One REPORT GENERAL per expander; one DISCOVER per phy of each.
    const std::map<std::string, int> general = smpCounts(from, "0x00");
    EXPECT_EQ(1, general.at(leHex(kEdge)));
    EXPECT_EQ(1, general.at(leHex(kFanout)));
    EXPECT_EQ(1, general.at(leHex(kDead)));
    const std::map<std::string, int> discover = smpCounts(from, "0x10");
    EXPECT_EQ(28 - 8, discover.at(leHex(kEdge)))
        << "the phys reached from the adapter are not asked";
    EXPECT_EQ(16, discover.at(leHex(kFanout)));
    EXPECT_EQ(12, discover.at(leHex(kDead))) << "a failed function leaves the phy unexplored";
}
TEST(IrTopology, WalksThroughDiscover) {
    IR_ISOLATED(walksThroughDiscover);
}

// A buffer of 100 bytes: its 100 bytes of the map, the size needed, 0x800C.
void shortBuffer() {
    start();
    std::vector<U8> full;
    U32 size = 0;
    ASSERT_EQ(0u, topology(&full, 32768, &size));
    std::vector<U8> part;
    U32 needed = 0;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), topology(&part, 100, &needed));
    EXPECT_EQ(size, needed);
    EXPECT_EQ(0, std::memcmp(full.data(), part.data(), 100));
}
TEST(IrTopology, ShortBufferGetsTheHeadOfTheMap) {
    IR_ISOLATED(shortBuffer);
}

// A DISCOVER the adapter fails ends that expander's visit with its status;
// the map still holds what was found before it.
void discoverFails() {
    start();
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1A","call":2,"iocStatus":"0x0021"})");
    std::vector<U8> bytes;
    U32 size = 0;
    EXPECT_EQ(0x4021u, topology(&bytes, 32768, &size));
    const Map m{bytes};
    EXPECT_EQ(QJ_EDGE_EXPANDER_DEVICE, m.headType(0));
    EXPECT_EQ(200u + 16 + 8 * 28, size)
        << "the edge expander alone: the walk ended at its first DISCOVER";
}
TEST(IrTopology, FailedDiscoverEndsTheVisit) {
    IR_ISOLATED(discoverFails);
}

// A REPORT GENERAL that fails leaves the expander out: the head entries
// point to the end of the map, no node is written, the command succeeds.
void reportGeneralFails() {
    start();
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1A","call":1,"iocStatus":"0x0021"})");
    std::vector<U8> bytes;
    U32 size = 0;
    EXPECT_EQ(0u, topology(&bytes, 32768, &size));
    EXPECT_EQ(200u, size);
    const Map m{bytes};
    for (U32 i = 0; i < 8; ++i) {
        EXPECT_EQ(QJ_EDGE_EXPANDER_DEVICE, m.headType(i)) << i;
        EXPECT_EQ(200u, m.headOffset(i)) << i;
    }
}
TEST(IrTopology, FailedReportGeneralLeavesTheExpanderOut) { IR_ISOLATED(reportGeneralFails); }

// The map into a caller's buffer, as the drive records search it.
void mapIntoBuffer() {
    start("ir-adapter.json");
    std::vector<U8> bytes(32768, 0);
    U32 size = U32(bytes.size());
    ASSERT_EQ(0u, qjir::GetTopologyMap(kCtrl, bytes.data(), &size));
    const Map m{bytes};
    const U32 edge = m.headOffset(0);
    ASSERT_EQ(28, m.numPhy(edge));
    // Five drives in slots 0-4 on phys 12-16 and the enclosure processor on 24.
    U32 ends = 0;
    for (U32 k = 0; k < 28; ++k)
        ends += m.expPhy(edge, k)[0] == QJ_END_DEVICE;
    EXPECT_EQ(6u, ends);
    EXPECT_EQ(200u + 16 + 8 * 28 + 6 * 44, size);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjir::GetTopologyMap(0x04000007, bytes.data(), &size));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::GetTopologyMap(kCtrl, nullptr, &size));
}
TEST(IrTopology, MapIntoACallersBuffer) {
    IR_ISOLATED(mapIntoBuffer);
}

TEST(IrTopology, DeviceTypesAndDiscoverBits) {
    using qjir::CTopologyDiscovery;
    const U8 types[][2] = {{0, 0}, {1, 4}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {0x0F, 0}};
    for (const auto& t : types)
        EXPECT_EQ(t[1], CTopologyDiscovery::getDeviceType(t[0])) << int(t[0]);
    U8 response[48] = {};
    response[14] = 0x0A;  // SMP and SSP initiator
    response[15] = 0x05;  // SATA device and STP target
    EXPECT_EQ(U32(QJ_TOPO_SMP_INITIATOR | QJ_TOPO_SSP_INITIATOR | QJ_TOPO_SATA_DEVICE |
                  QJ_TOPO_STP_TARGET),
              CTopologyDiscovery::GetDeviceTypeResDisc(response));
    EXPECT_EQ(0x0807060504030201ull, CTopologyDiscovery::swapBytes(0x0102030405060708ull));
}

}  // namespace
