// The SMP responses the enclosure commands take apart, and the port list of
// a zoned expander.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/encl/SmpFrames.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace {

std::vector<U8> response(std::initializer_list<std::pair<size_t, U8>> bytes, size_t size = 1032) {
    std::vector<U8> r(size, 0);
    for (const auto& b : bytes)
        r[b.first] = b.second;
    return r;
}

}  // namespace

TEST(SmpFrames, PhyErrorCountersAreBigEndianAndUnsigned) {
    const auto r = response({{12, 0x00},
                             {13, 0x00},
                             {14, 0x01},
                             {15, 0x02},
                             {16, 0xFF},
                             {17, 0xFF},
                             {18, 0xFF},
                             {19, 0xFF},
                             {23, 0x07},
                             {24, 0x80}});
    unsigned a = 1, b = 1, c = 1, d = 1;
    ShowEncInfoCp::extractPhyErrCounters(r.data(), &a, &b, &c, &d);
    EXPECT_EQ(a, 258u);
    EXPECT_EQ(b, 4294967295u);
    EXPECT_EQ(c, 7u);
    EXPECT_EQ(d, 0x80000000u);
}

TEST(SmpFrames, AShortResponseReadsAsZeroBeyondItsEnd) {
    // 14 bytes: half of the first counter is there, nothing else.
    const auto r = response({{2, 0x00}, {12, 0x12}, {13, 0x34}}, 14);
    const smp::PhyErrorCounters c = smp::decodePhyErrorLog(r.data(), r.size());
    EXPECT_EQ(c.invalidDwordCount, 0x12340000u);
    EXPECT_EQ(c.phyResetProblemCount, 0u);
    EXPECT_EQ(smp::functionResult(r.data(), 2), 0xFF);
    EXPECT_EQ(smp::decodeDiscover(r.data(), r.size()).attachedSasAddress, 0u);
}

TEST(SmpFrames, DiscoverAndReportGeneral) {
    auto d = response({{12, 0x10},
                       {14, 0x0E},
                       {15, 0x08},
                       {24, 0x50},
                       {25, 0x00},
                       {30, 0xAB},
                       {31, 0xCD},
                       {32, 0x07},
                       {43, 0x80}});
    smp::DiscoverInfo info = smp::decodeDiscover(d.data(), d.size());
    EXPECT_EQ(info.attachedDeviceType, 1);
    EXPECT_EQ(info.attachedInitiators, 0x0E);
    EXPECT_EQ(info.attachedTargets, 0x08);
    EXPECT_EQ(info.attachedSasAddress, 0x500000000000ABCDull);
    EXPECT_EQ(info.attachedPhyId, 7);
    EXPECT_TRUE(info.virtualPhy);
    d[12] = 0x20;
    d[43] = 0x7F;
    info = smp::decodeDiscover(d.data(), d.size());
    EXPECT_EQ(info.attachedDeviceType, 2);
    EXPECT_FALSE(info.virtualPhy);

    const auto g = response({{9, 255}, {12, 0x50}, {19, 0x01}, {36, 0xC3}});
    const smp::GeneralInfo general = smp::decodeReportGeneral(g.data(), g.size());
    EXPECT_EQ(general.numberOfPhys, 255);
    EXPECT_EQ(general.enclosureLogicalId, 0x5000000000000001ull);
    EXPECT_TRUE(general.zoningEnabled);
    EXPECT_TRUE(general.zoningSupported);
    EXPECT_FALSE(general.zoneLocked);
    EXPECT_EQ(general.numberOfZoneGroups, 3);
}

TEST(SmpFrames, PortNumbersOfAZonedExpander) {
    constexpr U64 kExpander = 0x500062B2001B2000ull;
    struct Phy {
        U64 sasAddr;
        U32 deviceType;
        U32 port;
        bool valid;
    };
    struct Case {
        const char* what;
        std::vector<Phy> phys;
        std::vector<U8> before;
        std::vector<U8> after;
    };
    const Case cases[] = {
        {"distinct ports in PHY order",
         {{kExpander, 2, 3, true}, {kExpander, 2, 3, true}, {kExpander, 2, 1, true}},
         {255, 255, 255, 255},
         {3, 1, 255, 255}},
        {"other devices, end devices and invalid ports do not count",
         {{kExpander + 1, 2, 4, true}, {kExpander, 1, 5, true}, {kExpander, 2, 6, false}},
         {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"at most four",
         {{kExpander, 2, 0, true},
          {kExpander, 2, 1, true},
          {kExpander, 2, 2, true},
          {kExpander, 2, 3, true},
          {kExpander, 2, 4, true}},
         {255, 255, 255, 255},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX_SAS_PHY_CONNECTIONS connections;
        std::memset(&connections, 0, sizeof(connections));
        connections.count = static_cast<U32>(c.phys.size());
        for (size_t i = 0; i < c.phys.size(); ++i) {
            connections.phy[i].sasAddr = c.phys[i].sasAddr;
            connections.phy[i].attached.deviceType = c.phys[i].deviceType;
            connections.phy[i].attached.sasPortNumber = c.phys[i].port;
            connections.phy[i].attached.sasPortNumberValid = c.phys[i].valid ? 1 : 0;
        }
        U8 ports[4];
        std::memcpy(ports, c.before.data(), 4);
        EXPECT_EQ(ShowEncInfoCp::populatePortNumber(connections, kExpander, ports), 0);
        EXPECT_EQ(std::vector<U8>(ports, ports + 4), c.after);
    }
}
