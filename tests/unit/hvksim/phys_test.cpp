// The firmware's phy operations (IO UNIT CONTROL) on the default host's IT
// adapter: which operations and phys it takes, the error counters a clear
// resets, and the loop-back diagnostic's per-phy results from the scenario.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Phys = DefaultHostTest;

// Sends one IO UNIT CONTROL request of 44 bytes, zero but for the operation, the function and the
// phy number in byte 14. The returned message also holds the reply, so callers can check the
// status and the echoed fields.
Mpi ioUnitControl(hvk::HvkMgmtHandle h, uint8_t operation, uint8_t phy) {
    Mpi m;
    m.message.assign(44, 0);
    m.message[0] = operation;
    m.message[3] = KX_MPI2_FUNCTION_IO_UNIT_CONTROL;
    m.message[14] = phy;
    m.send(h);
    return m;
}

// Reads the current SAS phy page 1, addressed by plain phy number. Its four little-endian 32-bit
// counters start at byte 12: invalid dwords, disparity errors, losses of sync and reset problems.
std::vector<uint8_t> phyCounters(hvk::HvkMgmtHandle h, uint8_t phy) {
    return readPage(h, 1, 0x0F, 1, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, phy).dataIn;
}

TEST_F(Phys, OperationsAndPhysTheFirmwareTakes) {
    struct Case {
        uint8_t operation, phy;
        uint16_t iocStatus;
    };
    // Phy 15 is taken and 16 refused, which marks the end of the sixteen phys. The unknown
    // operations in the last row use the valid phy 0, so their 0x0007 is owed to the operation
    // alone.
    const Case cases[] = {
        {0x06, 0, 0},      {0x07, 15, 0},     {0x08, 8, 0},      {0x85, 3, 0},
        {0x86, 3, 0},      {0x83, 0, 0},      {0x06, 16, 0x0007}, {0x85, 200, 0x0007},
        {0x00, 0, 0x0007}, {0x05, 0, 0x0007}, {0x84, 0, 0x0007}, {0x87, 0, 0x0007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "operation 0x" << int(c.operation) << " phy 0x"
                                        << int(c.phy));
        // Remembering the transcript's length limits the check below to this request, whatever
        // earlier rows logged.
        const size_t from = hvksim::transcript().size();
        Mpi m = ioUnitControl(h_, c.operation, c.phy);
        ASSERT_EQ(m.rc, 0);
        EXPECT_EQ(m.iocStatus(), c.iocStatus);
        EXPECT_EQ(m.reply[0], c.operation);
        EXPECT_EQ(m.reply[3], KX_MPI2_FUNCTION_IO_UNIT_CONTROL);
        const std::vector<Json> sent = linesOf("mpi", from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["function"], "0x1B");
        // The operation is logged as hex text and the phy as a number. stoi with base 16 accepts
        // the 0x in front.
        EXPECT_EQ(std::stoi(sent[0]["operation"].get<std::string>(), nullptr, 16), c.operation);
        EXPECT_EQ(sent[0]["phy"], c.phy);
    }
}

TEST_F(Phys, ClearingTheErrorLogResetsThePhysCountersOnly) {
    const std::vector<uint8_t> before = phyCounters(h_, 0);
    ASSERT_GE(before.size(), 28u);
    // The counters must be non-zero to begin with, or finding zeros after the clear would prove
    // nothing.
    EXPECT_EQ(le32(before, 12), 3u) << "the default host's phy 0 has counted errors";
    EXPECT_EQ(le32(before, 16), 1u);
    EXPECT_EQ(le32(before, 20), 2u);
    EXPECT_EQ(le32(before, 24), 1u);
    // Phy 3 is read before phy 0 is touched, so the comparison at the end can show that the clear
    // stayed on one phy.
    const std::vector<uint8_t> other = phyCounters(h_, 3);
    EXPECT_EQ(ioUnitControl(h_, 0x06, 0).iocStatus(), 0);
    EXPECT_EQ(ioUnitControl(h_, 0x07, 0).iocStatus(), 0);
    EXPECT_EQ(phyCounters(h_, 0), before) << "link and hard resets keep the counters";
    EXPECT_EQ(ioUnitControl(h_, 0x08, 0).iocStatus(), 0);
    const std::vector<uint8_t> after = phyCounters(h_, 0);
    // Bytes 12 to 27 are the four counters. The twelve bytes before them, which begin with the
    // page header, must come through the clear unchanged.
    for (size_t i = 12; i < 28; ++i)
        EXPECT_EQ(after[i], 0) << i;
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 12),
              std::vector<uint8_t>(before.begin(), before.begin() + 12));
    EXPECT_EQ(phyCounters(h_, 3), other);
    // Kept for the next run, as the adapter keeps it.
    hvksim::endSession();
    // A second library opens the adapter after the session has ended, so the zero it reads comes
    // from the saved state and not from memory.
    Library next;
    hvk::HvkMgmtHandle h = next.open(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(le32(phyCounters(h, 0), 12), 0u);
}

// The default host's event log on phy 8 ends in the empty code 0; the other
// phys have none.
TEST_F(Phys, TheDefaultHostsEventLogIsOnPhy8) {
    const std::vector<uint8_t> log = readPage(h_, 1, 0x0F, 2, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 8).dataIn;
    // The log has 16 bytes in front and then entries of 8 bytes: three make 40 bytes in all. Byte
    // 12 holds the number of entries, the codes stand at 16, 24 and 32, and an entry's value is
    // four bytes after its code, so the first is at 20.
    ASSERT_EQ(log.size(), 16u + 3 * 8);
    EXPECT_EQ(log[12], 3);
    EXPECT_EQ(log[16], 0x01);
    EXPECT_EQ(le32(log, 20), 4u);
    EXPECT_EQ(log[24], 0x03);
    EXPECT_EQ(log[32], 0x00);
    EXPECT_EQ(readPage(h_, 1, 0x0F, 2, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY, 7).dataIn[12], 0);
}

// ---- phys disabled through SAS IO unit page 1 ----

// Writes SAS IO unit page 1's current values with phy flag 0x08 set on
// `disabled` and cleared on the others; the IOCStatus of the write.
uint16_t setDisabledPhys(hvk::HvkMgmtHandle h, const std::vector<int>& disabled, uint8_t action = 2) {
    // An NVRAM write (action 4) starts from the NVRAM values, read with action 6, and any other
    // write from the current ones. A change waiting in one set is not mixed into the other.
    Mpi page = readPage(h, action == 4 ? 6 : 1, 0x0F, 1, 0x10);
    if (page.iocStatus() != 0)
        return page.iocStatus();
    std::vector<uint8_t> data = page.dataIn;
    // Byte 16 gives the number of phys and the 12-byte entries start at 20, with the flags in
    // their third byte. For phy 8 that is 20 + 96 + 2 = 118.
    for (size_t i = 0; i < data[16]; ++i) {
        uint8_t& flags = data[20 + 12 * i + 2];
        // The list is the whole wanted setting and not an addition to the present one: {8} enables
        // every other phy, and an empty list enables all of them. Other flag bits keep their
        // values.
        const bool off = std::find(disabled.begin(), disabled.end(), int(i)) != disabled.end();
        flags = static_cast<uint8_t>(off ? flags | 0x08 : flags & ~0x08);
    }
    Mpi w = config(action, 0x0F, 1, 0x10);
    // The header and the extended length are repeated from the page into the message, because a
    // write is refused when they do not match.
    std::memcpy(w.message.data() + 20, data.data(), 4);
    std::memcpy(w.message.data() + 4, data.data() + 4, 2);
    w.dataOut = data;
    w.send(h);
    return w.iocStatus();
}

// The top digit 2 asks for exactly this handle, so a device that has left gives 0x0022 and not the
// next device's page.
uint16_t devicePageStatus(hvk::HvkMgmtHandle h, uint16_t handle) {
    return readPage(h, 1, 0x0F, 0, 0x12, 0x20000000u | handle).iocStatus();
}

TEST_F(Phys, ADisabledPhysDevicesLeaveUntilItIsEnabled) {
    // Both pages are kept whole, so that enabling the phy again can be checked byte for byte and
    // not just by its flag.
    const std::vector<uint8_t> unitBefore = readPage(h_, 1, 0x0F, 0, 0x10).dataIn;
    const std::vector<uint8_t> phy8Before = readPage(h_, 1, 0x0F, 0, 0x13, 8).dataIn;
    ASSERT_EQ(devicePageStatus(h_, 0x001A), 0);
    ASSERT_EQ(setDisabledPhys(h_, {8}), 0);
    const std::vector<uint8_t> unit = readPage(h_, 1, 0x0F, 0, 0x10).dataIn;
    // SAS IO unit page 0 has 16 bytes in front and 20 bytes a phy, so phy 8's entry starts at 176.
    // This differs from page 1, whose entries are 12 bytes from byte 20.
    const size_t e8 = 16 + 20 * 8;
    EXPECT_EQ(unit[e8 + 2], 0x08) << "phy disabled";
    EXPECT_EQ(unit[e8 + 3] & 0x0F, 0x01) << "negotiated rate: phy disabled";
    EXPECT_EQ(le16(unit, e8 + 8), 0u) << "nothing attached";
    // The phy's own page must tell the same story as the IO unit page: no attached handle at byte
    // 12 and the disabled rate at byte 28.
    const std::vector<uint8_t> phy8 = readPage(h_, 1, 0x0F, 0, 0x13, 8).dataIn;
    EXPECT_EQ(le16(phy8, 12), 0u);
    EXPECT_EQ(phy8[28], 0x01);
    EXPECT_EQ(devicePageStatus(h_, 0x001A), 0x0022) << "the direct drive is gone";
    EXPECT_EQ(devicePageStatus(h_, 0x0013), 0) << "drives on other phys stay";
    // Kept for the next run, as the adapter's own settings are.
    hvksim::endSession();
    Library next;
    hvk::HvkMgmtHandle h = next.open(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(devicePageStatus(h, 0x001A), 0x0022);
    // The phy is enabled in a different session from the one that disabled it, so the saved state
    // has to keep enough to bring back the device and both pages.
    ASSERT_EQ(setDisabledPhys(h, {}), 0);
    EXPECT_EQ(readPage(h, 1, 0x0F, 0, 0x10).dataIn, unitBefore);
    EXPECT_EQ(readPage(h, 1, 0x0F, 0, 0x13, 8).dataIn, phy8Before);
    EXPECT_EQ(devicePageStatus(h, 0x001A), 0) << "back once the phy is enabled";
    // With no phy disabled the key is gone from the state, not left there as an empty list.
    EXPECT_FALSE(Json::parse(hvksim::state())["adapters"][0].contains("disabledPhys"));
}

// Written to NVRAM only, the setting takes effect at the adapter's reset.
TEST_F(Phys, ANvramSettingDisablesThePhyAtTheReset) {
    ASSERT_EQ(setDisabledPhys(h_, {8}, 4), 0);
    EXPECT_EQ(devicePageStatus(h_, 0x001A), 0) << "not before the reset";
    uint8_t reset[12] = {0};
    // The reset makes the NVRAM values current, and with them the disabled flag, so the drive
    // leaves only now.
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 22, 1, reset, nullptr), 0);
    EXPECT_EQ(devicePageStatus(h_, 0x001A), 0x0022);
    EXPECT_EQ(readPage(h_, 1, 0x0F, 0, 0x10).dataIn[16 + 20 * 8 + 2], 0x08);
}

TEST_F(Phys, AWidePortStaysUntilItsLastPhyIsDisabled) {
    // Phys 0 to 3 together form one port to the expander, handle 0x0011. With three of them off,
    // the expander and the drives behind it are still reached through phy 3.
    ASSERT_EQ(setDisabledPhys(h_, {0, 1, 2}), 0);
    EXPECT_EQ(devicePageStatus(h_, 0x0011), 0) << "phy 3 still reaches the expander";
    EXPECT_EQ(devicePageStatus(h_, 0x0013), 0);
    ASSERT_EQ(setDisabledPhys(h_, {0, 1, 2, 3}), 0);
    // The expander's handle and those behind it have to go together once the port has no phy left,
    // and the same list is used to see them all return.
    for (uint16_t handle : {0x0011, 0x0012, 0x0013, 0x0017, 0x0019})
        EXPECT_EQ(devicePageStatus(h_, handle), 0x0022) << std::hex << handle;
    EXPECT_EQ(readPage(h_, 1, 0x0F, 0, 0x11, 0x20000000u | 0x0011).iocStatus(), 0x0022)
        << "the expander's own pages go with it";
    EXPECT_EQ(devicePageStatus(h_, 0x001A), 0) << "the direct drive stays";
    ASSERT_EQ(setDisabledPhys(h_, {}), 0);
    for (uint16_t handle : {0x0011, 0x0012, 0x0013, 0x0017, 0x0019})
        EXPECT_EQ(devicePageStatus(h_, handle), 0) << std::hex << handle;
    EXPECT_EQ(readPage(h_, 1, 0x0F, 0, 0x11, 0x20000000u | 0x0011).iocStatus(), 0);
}

}  // namespace

// The default host (a patch that adds its `hvk`) with loop-back results for
// some of its phys.
class PhyLoopback : public SimTest {
  protected:
    // Nothing is started here, because each test brings its own scenario. startWith has to run
    // before h_ is used, which is 0 until then.
    void SetUp() override {}
    void startWith(const Json& results, const Json& unitPhyFlags = Json()) {
        std::ifstream in(fixture("default-host.json"));
        Json host = Json::parse(in);
        for (Json& a : host[0]["value"]["adapters"]) {
            // Picks the IT adapter with minor 0; an adapter that names no family counts as IT.
            // Other adapters in the fixture are left as they are.
            if (a.value("family", "it") == "it" && a["minor"] == 0) {
                a["phyLoopback"] = results;
                // A null argument, the default, keeps the fixture's IO unit page. Otherwise the
                // hex text given replaces the page's current image.
                if (!unitPhyFlags.is_null())
                    a["pages"]["15/0x10/0"]["current"] = unitPhyFlags;
            }
        }
        start(host.dump());
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
    }
    Library lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

namespace {

TEST_F(PhyLoopback, TheTestLeavesTheScenariosResults) {
    // The results are keyed by phy number. Phy 0 leaves out lossSync, so its counter should still
    // be the default host's 2 afterwards, and phy 3 names no rate.
    startWith({{"0", {{"invalidDword", 5}, {"disparity", 6}, {"rate", 10}}},
               {"3", {{"lossSync", 7}, {"resetProblem", 8}}},
               {"40", {{"invalidDword", 1}}}});  // no such phy: nothing
    const std::vector<uint8_t> unitBefore = readPage(h_, 1, 0x0F, 0, 0x10).dataIn;
    EXPECT_EQ(ioUnitControl(h_, 0x83, 0).iocStatus(), 0);
    const std::vector<uint8_t> p0 = phyCounters(h_, 0);
    EXPECT_EQ(le32(p0, 12), 5u);
    EXPECT_EQ(le32(p0, 16), 6u);
    EXPECT_EQ(le32(p0, 20), 2u) << "a counter the scenario does not name is kept";
    const std::vector<uint8_t> p3 = phyCounters(h_, 3);
    EXPECT_EQ(le32(p3, 20), 7u);
    EXPECT_EQ(le32(p3, 24), 8u);
    const std::vector<uint8_t> unit = readPage(h_, 1, 0x0F, 0, 0x10).dataIn;
    ASSERT_EQ(unit.size(), unitBefore.size());
    // The rate 10 is 0x0A and replaces only the low half of the byte; the high half stays as it
    // was before the test.
    EXPECT_EQ(unit[16 + 3], (unitBefore[16 + 3] & 0xF0) | 0x0A) << "phy 0 renegotiated at 6 Gb/s";
    // The next entry, 20 bytes on, is phy 1. It has no result in the scenario, so its rate must
    // not move.
    EXPECT_EQ(unit[16 + 20 + 3], unitBefore[16 + 20 + 3]);
}

TEST_F(PhyLoopback, ADisabledPhyTakesNoPart) {
    // SAS IO unit page 0 of two phys, phy 1 disabled.
    std::vector<uint8_t> unit(16 + 40, 0);
    // Byte 12 is the phy count, and the two 20-byte entries start at 16 and 36. Both phys begin
    // with rate 0x0B, and only the second has the disabled flag 0x08.
    unit[12] = 2;
    unit[16 + 3] = unit[36 + 3] = 0x0B;
    unit[36 + 2] = 0x08;
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : unit)
        text += std::string{digits[b >> 4], digits[b & 15]};
    // Phy 1 is given results too, so an unchanged counter and rate show that it was passed over
    // for being disabled and not for lack of a result.
    startWith({{"0", {{"invalidDword", 2}}}, {"1", {{"invalidDword", 2}, {"rate", 9}}}}, text);
    EXPECT_EQ(ioUnitControl(h_, 0x83, 0).iocStatus(), 0);
    EXPECT_EQ(le32(phyCounters(h_, 0), 12), 2u);
    EXPECT_EQ(le32(phyCounters(h_, 1), 12), 0u);
    EXPECT_EQ(readPage(h_, 1, 0x0F, 0, 0x10).dataIn[36 + 3], 0x0B);
    // The range of valid phys follows the count in this page: phy 2 is refused here, although the
    // fixture's own page allows numbers up to 15.
    EXPECT_EQ(ioUnitControl(h_, 0x06, 2).iocStatus(), 0x0007) << "the page's two phys only";
}

// The tri-mode adapter's PCIe links: pages 1 and 2 of the links its lanes
// form (0x10000000 | link), every other link of the 256 absent.
class PcieLinks : public SimTest {};
TEST_F(PcieLinks, LinkPagesOfTheLanesLinksOnly) {
    start(fixture("trimode.json"));
    Library lib;
    hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    const std::vector<uint8_t> unit0 = readPage(h, 1, 0x0F, 0, 0x1B).dataIn;
    // There must be room for 16 lanes of 20 bytes after the first 16 bytes. The first byte of a
    // lane's entry is its link, and a link carries the number of its first lane: lane 9's entry at
    // 196 says 8, lane 13's at 276 says 12.
    ASSERT_GE(unit0.size(), 16u + 20 * 16);
    EXPECT_EQ(unit0[16 + 20 * 9], 8) << "lanes 8-11 form link 8";
    EXPECT_EQ(unit0[16 + 20 * 13], 12);
    EXPECT_EQ(readPage(h, 1, 0x0F, 1, 0x1B).iocStatus(), 0);
    int present = 0;
    for (uint32_t link = 0; link < 256; ++link) {
        // The top digit 1 addresses a link by number. All 256 are tried, since a link that is not
        // formed, even one whose number is a valid lane such as 9, has to answer 0x0022.
        const Mpi counters = readPage(h, 1, 0x0F, 1, 0x1E, 0x10000000u | link);
        const Mpi events = readPage(h, 1, 0x0F, 2, 0x1E, 0x10000000u | link);
        const bool expected = link == 8 || link == 12;
        EXPECT_EQ(counters.iocStatus(), expected ? 0 : 0x0022) << link;
        EXPECT_EQ(events.iocStatus(), expected ? 0 : 0x0022) << link;
        present += counters.iocStatus() == 0;
        if (link == 8) {
            // Unlike the SAS phy counters, these differ in width: 32 bits at byte 12, but 16 bits
            // at bytes 16 and 20.
            EXPECT_EQ(le32(counters.dataIn, 12), 5u);
            EXPECT_EQ(le16(counters.dataIn, 16), 1u);
            EXPECT_EQ(le16(counters.dataIn, 20), 0u);
            // The log is laid out like the SAS phy's, with 16 bytes in front and 8 an entry, so
            // two entries make 32 bytes and their codes are at 16 and 24.
            ASSERT_EQ(events.dataIn.size(), 16u + 2 * 8);
            EXPECT_EQ(events.dataIn[12], 2);
            EXPECT_EQ(events.dataIn[16], 0x02);
            EXPECT_EQ(events.dataIn[24], 0x00) << "the log ends in code 0";
        }
    }
    EXPECT_EQ(present, 2);
}

TEST(PhyLoopbackScenario, MalformedResultsAreRefused) {
    // Each text breaks one rule: a phy key that is not a number, a key above 255, an unknown
    // counter name, a rate too big for its four bits, a counter of 2^32 that is one more than 32
    // bits hold, a result that is not an object, and a list in place of the phys. A valid key for
    // a phy the adapter lacks, such as 40, is accepted and has no effect.
    const char* bad[] = {
        R"({"x": {}})",
        R"({"256": {}})",
        R"({"0": {"errors": 1}})",
        R"({"0": {"rate": 16}})",
        R"({"0": {"invalidDword": 4294967296}})",
        R"({"0": 5})",
        R"([1])",
    };
    std::ifstream in(fixture("default-host.json"));
    const Json host = Json::parse(in);
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        // A fresh copy for each text, so one bad value does not stay behind for the next.
        Json h = host;
        h[0]["value"]["adapters"][0]["phyLoopback"] = Json::parse(b);
        const std::string dir = hvksim::freshFolder("hvksim", "PhyLoopbackScenario");
        try {
            // The scenario has to be refused when the session starts, before an adapter is opened.
            // The error must name phyLoopback, so that a refusal for some other reason does not
            // pass.
            hvksim::startSession(dir, h.dump());
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("phyLoopback"), std::string::npos) << e.what();
        }
        // Runs whether the start threw or not, so a scenario taken by mistake does not leave its
        // session open for the next text.
        hvksim::endSession();
    }
}

}  // namespace
}  // namespace hvksimtest
