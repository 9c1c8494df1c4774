// Cascaded expanders as the stand-in answers them: SAS expander page 0 by
// the get-next walk from 0xFFFF and by handle, page 1 per phy with the
// cable between two expanders seen from both ends, and SMP REPORT GENERAL
// of each expander with its own phy count and the SAS status a fault gives.
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// The handles rise in the order the get-next walk is expected to meet them.
constexpr uint16_t kTop = 0x0011, kFanout = 0x0030, kEdge = 0x0034;
constexpr uint64_t kTopAddress = 0x500062B20A5C487FULL, kFanoutAddress = 0x500062B20A5C4A7FULL,
                   kEdgeAddress = 0x500062B20A5C4B7FULL;
constexpr uint8_t kExpanderPages = 0x11;

class Expanders : public SimTest {
  protected:
    void SetUp() override {
        start(fixture("cascaded-expanders.json"));
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
    }
    // Action 1 reads the current page. The address carries its form in the top bits: none to get
    // the expander after a handle, 0x20000000 for the handle itself, 0x10000000 for a handle with
    // a phy number from bit 16 up.
    Mpi page(uint8_t number, uint32_t address) {
        return readPage(h_, 1, 0x0F, number, kExpanderPages, address);
    }
    Library lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

// The request is a 32-byte head with the SMP frame inline behind it. 0x80 in byte 0 marks it
// immediate, so the response comes back inside the reply, after its 24-byte head. For a four-byte
// frame the length field holds 4 and the whole message is 36 bytes.
Mpi smp(hvk::HvkMgmtHandle h, uint64_t address, uint8_t port, std::vector<uint8_t> frame) {
    Mpi m;
    m.message.assign(32, 0);
    m.message[0] = 0x80;
    m.message[1] = port;
    m.message[3] = KX_MPI2_FUNCTION_SMP_PASSTHROUGH;
    const uint16_t length = static_cast<uint16_t>(frame.size());
    std::memcpy(m.message.data() + 4, &length, 2);
    std::memcpy(m.message.data() + 16, &address, 8);
    m.message.insert(m.message.end(), frame.begin(), frame.end());
    m.reply.assign(24 + 32, 0);
    m.send(h);
    return m;
}

TEST_F(Expanders, GetNextWalkFromFFFFVisitsEveryExpanderOnce) {
    std::vector<uint16_t> handles;
    std::vector<uint64_t> addresses;
    uint16_t after = 0xFFFF;
    // The fourth turn ends the walk: 0xFFFF gives 0x0011, then come 0x0030 and 0x0034, and asking
    // after 0x0034 fails. The guard bounds a walk that would not end.
    for (int guard = 0; guard < 10; ++guard) {
        Mpi p = page(0, after);
        if (p.iocStatus() != 0)
            break;
        ASSERT_GE(p.dataIn.size(), 60u);
        after = le16(p.dataIn, 24);
        handles.push_back(after);
        addresses.push_back(le64(p.dataIn, 12));
        EXPECT_EQ(p.dataIn[8], 0) << "physical port";
    }
    EXPECT_EQ(handles, (std::vector<uint16_t>{kTop, kFanout, kEdge}));
    EXPECT_EQ(addresses, (std::vector<uint64_t>{kTopAddress, kFanoutAddress, kEdgeAddress}));
    EXPECT_EQ(page(0, kEdge).iocStatus(), 0x0022) << "past the last expander: invalid page";

    // With the form bits this is the page of 0x0030 itself; the bare address 0x0030 would ask for
    // the expander after it, 0x0034.
    Mpi byHandle = page(0, 0x20000000u | kFanout);
    ASSERT_EQ(byHandle.iocStatus(), 0);
    EXPECT_EQ(le64(byHandle.dataIn, 12), kFanoutAddress);
    EXPECT_EQ(le16(byHandle.dataIn, 26), kTop) << "its parent";
    EXPECT_EQ(byHandle.dataIn[32], 16) << "NumPhys";
    EXPECT_EQ(page(0, 0x20000000u | 0x0013).iocStatus(), 0x0022) << "a drive is no expander";
}

TEST_F(Expanders, PhyPagesShowTheCableFromBothEnds) {
    // A cable between expanders has a row for each end: top phy 20 names fanout phy 0, and fanout
    // phy 0 names top phy 20. The types are 1 for an end device, 2 for an edge expander, 3 for a
    // fanout expander and 0 for nothing attached; an empty phy still answers with status 0.
    struct End {
        uint16_t expander;
        uint8_t phy;
        uint16_t attached;
        uint8_t attachedType;  // AttachedDeviceInfo & 7
        uint8_t attachedPhy;
    } ends[] = {
        {kTop, 20, kFanout, 3, 0},   {kTop, 21, kFanout, 3, 1}, {kFanout, 0, kTop, 2, 20},
        {kFanout, 1, kTop, 2, 21},   {kFanout, 8, kEdge, 2, 0}, {kEdge, 0, kFanout, 3, 8},
        {kFanout, 4, 0x0031, 1, 0},  {kEdge, 3, 0x0035, 1, 0},  {kEdge, 5, 0, 0, 0},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(std::to_string(e.expander) + "/" + std::to_string(e.phy));
        // Fanout phy 8 gives 0x10000000 | 0x00080000 | 0x0030 = 0x10080030.
        Mpi p = page(1, 0x10000000u | uint32_t(e.phy) << 16 | e.expander);
        ASSERT_EQ(p.iocStatus(), 0);
        ASSERT_GE(p.dataIn.size(), 44u);
        EXPECT_EQ(p.dataIn[13], e.phy);
        EXPECT_EQ(le16(p.dataIn, 18), e.attached);
        EXPECT_EQ(le32(p.dataIn, 24) & 7, e.attachedType);
        EXPECT_EQ(p.dataIn[33], e.attachedPhy);
        EXPECT_EQ(le16(p.dataIn, 28), e.expander);
    }
    // Phys count from 0, so 16 is the first number the fanout does not have.
    EXPECT_EQ(page(1, 0x10000000u | 16u << 16 | kFanout).iocStatus(), 0x0022) << "a 16-phy expander";
}

TEST_F(Expanders, ReportGeneralOfEachExpander) {
    // The three phy counts differ, so an answer from the wrong expander would show.
    for (const auto& [address, phys] : std::vector<std::pair<uint64_t, int>>{
             {kTopAddress, 28}, {kFanoutAddress, 16}, {kEdgeAddress, 12}}) {
        Mpi rg = smp(h_, address, 0, {0x40, 0x00, 0, 0});
        ASSERT_EQ(rg.iocStatus(), 0);
        EXPECT_EQ(rg.reply[13], 0) << "SAS status";
        EXPECT_EQ(rg.reply[24], 0x41);
        EXPECT_EQ(rg.reply[24 + 2], 0x00) << "function result: accepted";
        EXPECT_EQ(rg.reply[24 + 9], phys) << "NUMBER OF PHYS";
    }
    const std::vector<Json> sent = linesOf("mpi");
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.back()["smpFunction"], "0x00");

    hvksim::injectFault(R"({"kind":"mpi","function":"0x1A","sasStatus":"0x04"})");
    Mpi refused = smp(h_, kFanoutAddress, 0, {0x40, 0x00, 0, 0});
    // The IOC status stays 0 and only the SAS status carries the failure, so a caller has to check
    // both before it reads a response frame.
    EXPECT_EQ(refused.iocStatus(), 0);
    EXPECT_EQ(refused.reply[13], 0x04);
    EXPECT_EQ(le16(refused.reply, 4), 0u) << "no response with a SAS status";
}

// The hostile fixture's second expander claims the first one's handle in
// its page 0: a walk that trusts DevHandle comes back to 0x11.
TEST_F(SimTest, GetNextLoopFixtureNamesAnEarlierHandle) {
    start(fixture("topo-getnext-loop.json"));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    Mpi first = readPage(h, 1, 0x0F, 0, kExpanderPages, 0xFFFF);
    ASSERT_EQ(first.iocStatus(), 0);
    EXPECT_EQ(le16(first.dataIn, 24), kTop);
    // Asked for what follows 0x0011, the second expander answers with its own address but with
    // handle 0x0011. Feeding that handle back would ask the same question again; the address is
    // what tells the two expanders apart.
    Mpi second = readPage(h, 1, 0x0F, 0, kExpanderPages, kTop);
    ASSERT_EQ(second.iocStatus(), 0);
    EXPECT_EQ(le64(second.dataIn, 12), kFanoutAddress);
    EXPECT_EQ(le16(second.dataIn, 24), kTop);
}

}  // namespace
}  // namespace hvksimtest
