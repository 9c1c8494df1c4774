// The default host's IT adapter shows what its fixture is named for: read
// through the firmware as a library would read it.
#include <map>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using DefaultHost = DefaultHostTest;

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

TEST_F(DefaultHost, SixteenPhysInTwoConnectors) {
    Mpi mfg5 = readPage(h_, 1, 9, 5);
    ASSERT_EQ(mfg5.iocStatus(), 0);
    EXPECT_EQ(mfg5.dataIn[4], 16);
    Mpi mfg7 = readPage(h_, 1, 9, 7);
    ASSERT_EQ(mfg7.iocStatus(), 0);
    ASSERT_EQ(mfg7.dataIn[32], 16);
    std::map<int, int> perReceptacle;
    for (int phy = 0; phy < 16; ++phy)
        ++perReceptacle[mfg7.dataIn[36 + 28 * phy + 21]];
    EXPECT_EQ(perReceptacle, (std::map<int, int>{{1, 8}, {2, 8}}));
    Mpi board = readPage(h_, 1, 9, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(board.dataIn.data() + 28)), "HBA 9600-16i");
}

TEST_F(DefaultHost, AnExpanderEnclosureAndADriveOnPhyEight) {
    struct Device {
        uint16_t slot, enclosure, handle;
        uint32_t info;
        uint8_t phy;
        uint64_t address;
    };
    std::vector<Device> devices;
    uint32_t handle = 0xFFFF;
    for (int guard = 0; guard < 64; ++guard) {
        Mpi r = config(1, 15, 0, 0x12, handle, 56);
        r.send(h_);
        if (r.iocStatus() != 0)
            break;
        MPI2_CONFIG_PAGE_SAS_DEV_0 page;
        std::memcpy(&page, r.dataIn.data(), sizeof page);
        devices.push_back({page.Slot, page.EnclosureHandle, page.DevHandle, page.DeviceInfo,
                           page.PhyNum, page.SASAddress});
        handle = page.DevHandle;
    }
    int sasHdd = 0, sataBehind = 0, sepOrExpander = 0, direct = 0, sasSsd = 0;
    std::vector<int> slots;
    // The walk starts with the adapter's own device on each phy, at handles
    // 1-16, each carrying the adapter's address on that phy.
    ASSERT_GE(devices.size(), 16u);
    for (int phy = 0; phy < 16; ++phy) {
        const Device& own = devices[phy];
        EXPECT_EQ(own.handle, phy + 1);
        EXPECT_EQ(own.phy, phy);
        EXPECT_EQ(own.info & 0x6680, 0u);  // an initiator: no target the cache takes
        EXPECT_EQ(own.address, 0x500062B20A5C4800ULL + phy);
    }
    devices.erase(devices.begin(), devices.begin() + 16);
    for (const Device& d : devices) {
        EXPECT_GT(d.handle, 16);
        if (d.enclosure == 1) {
            ++direct;
            EXPECT_EQ(d.phy, 8);
            EXPECT_NE(d.info & 0x80, 0u);  // SATA
            continue;
        }
        if ((d.info & 7) != 1 || (d.info & 0x4000)) {
            ++sepOrExpander;
            continue;
        }
        slots.push_back(d.slot);
        if (d.info & 0x80)
            ++sataBehind;
        else if (d.slot == 6)
            ++sasSsd;
        else
            ++sasHdd;
    }
    EXPECT_EQ(sasHdd, 4);
    EXPECT_EQ(sataBehind, 2);
    EXPECT_EQ(sasSsd, 1);
    EXPECT_EQ(sepOrExpander, 2);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(std::find(slots.begin(), slots.end(), 7), slots.end());  // the empty slot
    // The enclosure has eight slots and its SEP.
    Mpi encl = config(1, 15, 0, 0x15, 0x10000002, 40);
    encl.send(h_);
    MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0 e;
    std::memcpy(&e, encl.dataIn.data(), sizeof e);
    EXPECT_EQ(e.NumSlots, 8);
    EXPECT_EQ(e.Flags & 0xF, 4);  // managed by the expander's own SES processor
    EXPECT_EQ(e.SEPDevHandle, 0x0012);
    // The expander behind phys 0-3, by handle and by the walk.
    for (uint32_t address : {0x20000011u, 0x0000FFFFu}) {
        Mpi exp = config(1, 15, 0, 0x11, address, 60);
        exp.send(h_);
        ASSERT_EQ(exp.iocStatus(), 0) << address;
        EXPECT_EQ(get16(exp.dataIn.data() + 24), 0x0011);  // DevHandle
        EXPECT_EQ(get16(exp.dataIn.data() + 26), 0x0001);  // parent: the adapter's phy 0
        EXPECT_EQ(exp.dataIn[32], 28);                     // NumPhys
    }
}

TEST_F(DefaultHost, APendingNvramChangeBecomesCurrentAtAHardReset) {
    Mpi before = readPage(h_, 1, 9, 11);
    Mpi nvram = readPage(h_, 6, 9, 11);
    TVCL_MPI2_CONFIG_PAGE_MAN_11 cur, pending;
    std::memcpy(&cur, before.dataIn.data(), sizeof cur);
    std::memcpy(&pending, nvram.dataIn.data(), sizeof pending);
    EXPECT_EQ(cur.HostTraceBufferMaxSizeKB, 4096);
    EXPECT_EQ(pending.HostTraceBufferMaxSizeKB, 8192);
    uint8_t reset[12] = {0};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 22, 1, reset, nullptr), 0);
    Mpi after = readPage(h_, 1, 9, 11);
    std::memcpy(&cur, after.dataIn.data(), sizeof cur);
    EXPECT_EQ(cur.HostTraceBufferMaxSizeKB, 8192);
}

TEST_F(DefaultHost, TheFirmwareVersionReadsAsAUserExpects) {
    Mpi m;
    m.message.assign(12, 0);
    m.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    m.send(h_);
    KX_MPI2_IOC_FACTS_REPLY_MSG facts;
    std::memcpy(&facts, m.reply.data(), sizeof facts);
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%02u.%02u", facts.FWVersion >> 24,
                  (facts.FWVersion >> 16) & 0xFF, (facts.FWVersion >> 8) & 0xFF,
                  facts.FWVersion & 0xFF);
    EXPECT_STREQ(text, "24.00.01.00");
    EXPECT_EQ(facts.IOCCapabilities & 0x1000, 0u);
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

class BuiltinHost : public SimTest {};

// Without a scenario the stand-in is the default host, IT adapter and all.
TEST_F(BuiltinHost, IsTheDefaultHostFixture) {
    start(fixture("default-host.json"));
    const Json fromFixture = Json::parse(hvksim::state());
    start("");
    Library lib;
    ASSERT_NE(lib.open(0), 0u);
    EXPECT_EQ(Json::parse(hvksim::state()), fromFixture);
}

}  // namespace
}  // namespace hvksimtest
