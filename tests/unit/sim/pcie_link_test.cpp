// The simulated firmware's PCIe link configuration: what the record carries,
// how a short transfer and a board without PCIe drives are answered, and the
// members no controller could report.
#include <cstring>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// The opcode of every link configuration read below, whether it is answered or refused.
constexpr U32 kLinkConfigGet = 0x0C020000;

// The two hosts differ only in the adapterOperations5 capability. Both describe the same links, so
// a refusal with `pcie` false comes from the capability and not from absent data.
Json linkHost(bool pcie) {
    // A null is a slot without a configuration and reads back as KX_PCIE_NO_LINK_CONFIG. The ids 3
    // and 4 differ from the positions 0 and 1, so a mix-up of the two would show.
    Json patch = Json::parse(R"({
      "pcieLinkConfig": {
        "support": 2, "cswCount": 2, "pdbCount": 4, "pdbPerCsw": 2, "lanePerPdb": 4,
        "current": [ 3, null ], "pending": [ null, 4 ],
        "configs": [ { "id": 3, "widths": [ 4, 4 ] },
                     { "id": 4, "startLane": 2, "disabledOnCsw": 1, "widths": [ 2, 4 ] } ]
      }})");
    if (pcie)
        patch["capabilities"] = {{"adapterOperations5", "0x00000010"}};
    return oneControllerHost(patch);
}

TEST_F(SimTest, LinkConfigurationRecordCarriesTheGroupsAndEntries) {
    ASSERT_EQ(restartFrom(linkHost(true)), 0u);
    // The default length tells the count; the full length reads the entries.
    KX_PCIE_LINK_CONFIG head;
    // Filled with 0xAA so that a field the answer leaves unwritten cannot pass for a zero or an
    // expected value.
    std::memset(&head, 0xAA, sizeof(head));
    ASSERT_EQ(dcmd(0, kLinkConfigGet, QJ_DIR_READ, &head, sizeof(head)), 0u);
    // The size is that of the whole record with both entries, whatever length was asked for, so a
    // caller can size its second read from it.
    EXPECT_EQ(head.size, kxPcieLinkConfigSize(2));
    EXPECT_EQ(head.supportLinkConfig, 2u);
    EXPECT_EQ(head.cswCount, 2);
    EXPECT_EQ(head.lanePerPDB, 4);
    EXPECT_EQ(head.currentCSWConfig[0], 3);
    EXPECT_EQ(head.currentCSWConfig[1], KX_PCIE_NO_LINK_CONFIG);
    EXPECT_EQ(head.pendingCSWConfig[1], 4);
    // Slot 7 lies past the two the host lists; slots not listed must carry the marker too, not 0,
    // which would read as an id.
    EXPECT_EQ(head.pendingCSWConfig[7], KX_PCIE_NO_LINK_CONFIG);
    EXPECT_EQ(head.linkConfigCount, 2);

    std::vector<U8> full(kxPcieLinkConfigSize(2), 0);
    ASSERT_EQ(dcmd(0, kLinkConfigGet, QJ_DIR_READ, full.data(), static_cast<U32>(full.size())),
              0u);
    KX_PCIE_LINK_CONFIG_INFO second;
    // The length of a record with one entry is also the offset of the second. Copying it out
    // avoids reading a struct at an address in the byte vector that may not be aligned for it.
    std::memcpy(&second, full.data() + kxPcieLinkConfigSize(1), sizeof(second));
    EXPECT_EQ(second.linkConfigIndex, 4);
    EXPECT_EQ(second.startLaneIdentifier, 2);
    EXPECT_EQ(second.disabledOnCSWBitmask, 1);
    // The host gives no link count; it follows from the two widths listed.
    EXPECT_EQ(second.linkCount, 2);
    EXPECT_EQ(second.linkWidths[0], 2);
    EXPECT_EQ(second.linkWidths[1], 4);
}

// Status 2 answers a board without the capability, status 3 a transfer of 40 bytes, too short for
// the record. The second needs the restart with the capability, and `head` stays unfilled because
// only the statuses are compared.
TEST_F(SimTest, LinkConfigurationIsRefusedWhereTheBoardCannotAnswerIt) {
    ASSERT_EQ(restartFrom(linkHost(false)), 0u);
    KX_PCIE_LINK_CONFIG head;
    EXPECT_EQ(dcmd(0, kLinkConfigGet, QJ_DIR_READ, &head, sizeof(head)), 2u);
    ASSERT_EQ(restartFrom(linkHost(true)), 0u);
    EXPECT_EQ(dcmd(0, kLinkConfigGet, QJ_DIR_READ, &head, 40), 3u);
}

TEST_F(SimTest, LinkConfigurationMembersThatNoControllerCouldHoldDoNotLoad) {
    struct Case {
        const char* patch;
        const char* named;
    };
    // The lane case is about a sum: four links of 16 from lane 7 would reach 7 + 64 = 71, though
    // each width is given as a plain 16. The error path includes the index, such as
    // configs[0].widths[0], so the entry at fault can be found.
    const Case cases[] = {
        {R"({"pcieLinkConfig": {"support": 8}})", "pcieLinkConfig.support"},
        {R"({"pcieLinkConfig": {"current": [255]}})", "pcieLinkConfig.current[0]"},
        {R"({"pcieLinkConfig": {"configs": [{"widths": [4]}]}})", "pcieLinkConfig.configs[0].id"},
        {R"({"pcieLinkConfig": {"configs": [{"id": 1, "widths": [0]}]}})",
         "pcieLinkConfig.configs[0].widths[0]"},
        {R"({"pcieLinkConfig": {"configs": [{"id": 1, "startLane": 7, "widths": [16, 16, 16, 16]}]}})",
         "pcieLinkConfig.configs[0].widths: more lanes"},
        {R"({"pcieLinkConfig": {"lanes": 8}})", "pcieLinkConfig.lanes"},
    };
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(Json::parse(c.patch)), c.named);
}

}  // namespace
}  // namespace simtest
