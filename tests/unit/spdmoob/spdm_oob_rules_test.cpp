// The pieces of the SPDM slot and out-of-band commands that judge what a
// controller handed back: the slot status row by the slot's flags, the
// subject text of a subject file, and the page 19 flags an out-of-band
// change leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SetShowOobCp.h"
#include "cli/CpMgmt/CmdPro/security/SpdmSecurityCp.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgPage19.h"

namespace {

// Holds the slot row, subject text and page 19 functions to tables of hand-set inputs. The slot
// tests zero both pages through Pages, set the slot's flag byte and compare the row that comes
// back. Pages fills the algorithm record at index 1, so slot group 1 finds names there while group
// 9 finds none.
struct Pages {
    CLI_MPI26_CONFIG_PAGE_SECURITY_0 slot;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 page50;
    Pages() {
        std::memset(&slot, 0, sizeof(slot));
        std::memset(&page50, 0, sizeof(page50));
        // Names come out from the lowest bit up. 0x1 and 0x10 give the RSASSA_2048 and
        // ECC_NIST_P256 names, and 0x200 has no name, so the row ends in "Unknown". The hash value
        // below works the same way: 0x2 gives SHA_384 and 0x80 gives "Unknown".
        page50.CertAlgoRec[1].BaseAsymAlgo = 0x1 | 0x10 | 0x200;  // two named bits and bit 9
        page50.CertAlgoRec[1].BaseHashAlgo = 0x2 | 0x80;
    }
};

// Members are assigned by name, so a name listed twice would keep its last value.
json::Object row(std::initializer_list<std::pair<const char*, json::UnknownElement>> members) {
    json::Object out;
    for (const auto& [name, value] : members)
        out[name] = value;
    return out;
}

TEST(SpdmSlotStatus, RowFollowsTheSlotFlags) {
    const json::Object emptyRow = row({{"SlotGroup", json::Number(1L)},
                                       {"Slot", json::Number(2L)},
                                       {"IsEmpty", json::String("Yes")},
                                       {"ContainsCertificate", json::String("No")}});
    const json::Object inUseNoChain = row({{"SlotGroup", json::Number(1L)},
                                           {"Slot", json::Number(2L)},
                                           {"IsEmpty", json::String("No")},
                                           {"ContainsCertificate", json::String("No")}});
    auto withChain = [](const char* sealed) {
        return row({{"SlotGroup", json::Number(1L)},
                    {"Slot", json::Number(2L)},
                    {"IsEmpty", json::String("No")},
                    {"ContainsCertificate", json::String("Yes")},
                    {"Sealed", json::String(sealed)},
                    {"Base Algorithm",
                     json::String("TPM_ALG_RSASSA_2048, TPM_ALG_ECDSA_ECC_NIST_P256, Unknown")},
                    {"Hash Algorithm", json::String("TPM_ALG_SHA_384, Unknown")}});
    };
    struct Case {
        int readStatus;
        U8 flags;
        json::Object expected;
    };
    // Flag 0x04 means a chain is there and 0x01 that it is sealed, so 0x05 gives Sealed "Yes" and
    // 0x04 alone "No". Flags 0x08 and 0x02 make the slot used but without a certificate, and its
    // row then has no Sealed or algorithm members. A nonzero read status wins over the flags: 170
    // with 0x05 still gives the empty row.
    const Case cases[] = {
        {170, 0x05, emptyRow},  // no certificate: the page's flags are not looked at
        {0, 0x00, emptyRow},        {0, 0x08, inUseNoChain},     {0, 0x02, inUseNoChain},
        {0, 0x04, withChain("No")}, {0, 0x05, withChain("Yes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.readStatus) + "/" + std::to_string(c.flags));
        Pages pages;
        pages.slot.CertChainFlags = c.flags;
        EXPECT_TRUE(spdmSlotStatusRow(1, 2, c.readStatus, pages.slot, pages.page50) == c.expected);
    }
}

// Flag 0x04 takes the branch that lists algorithms. Both members must still be in the row, as
// empty strings.
TEST(SpdmSlotStatus, GroupWithoutAnAlgorithmRecordNamesNone) {
    Pages pages;
    pages.slot.CertChainFlags = 0x04;
    const json::Object r = spdmSlotStatusRow(9, 0, 0, pages.slot, pages.page50);
    EXPECT_TRUE(r["Base Algorithm"] == json::UnknownElement(json::String("")));
    EXPECT_TRUE(r["Hash Algorithm"] == json::UnknownElement(json::String("")));
}

TEST(SpdmSubject, FirstLineWithoutBlanksAndLineEnd) {
    // The subject holds at most 254 characters: "CN=" and 251 x make 254, and the z after 254 y is
    // dropped. A NUL ends the text too. That case passes the length 9 because a string built from
    // the bare literal would stop at the NUL and never test it.
    const std::pair<std::string, std::string> cases[] = {
        {"CN=a", "CN=a"},
        {"  \tCN=a, O=b  \n", "CN=a, O=b"},
        {"CN=a\r\nCN=second\n", "CN=a"},
        {"\nCN=a\n", ""},  // a break first is kept, then trimmed away
        {"", ""},
        {std::string("CN=a\0CN=b", 9), "CN=a"},
        {"CN=" + std::string(300, 'x'), "CN=" + std::string(251, 'x')},
        {std::string(254, 'y') + "z\n", std::string(254, 'y')},
    };
    for (const auto& [bytes, subject] : cases) {
        SCOPED_TRACE(bytes.substr(0, 20));
        EXPECT_EQ(spdmSubjectOf(bytes), subject);
    }
}

TEST(OobPage19, FlagsAfterAChangeOfTransport) {
    constexpr U32 on = KX_MAN19_OOB_ENABLED;
    constexpr U32 other = 0x00400100;  // bits the change must carry over
    constexpr U32 pcie = KX_MAN19_TRANSPORT_PCIE;
    constexpr U32 spdm = KX_MAN19_SPDM;
    constexpr U32 pldm = KX_MAN19_PLDM;
    struct Case {
        const char* name;
        U32 flags;
        bool toPcie, spdmGiven, spdmOn, pldmGiven, pldmOn;
        U32 expected;
    };
    // Going to i2c clears the pcie, spdm and pldm bits whatever options were given. Coming from
    // i2c to pcie, an option not given counts as off, even if its bit was set before. Staying on
    // pcie, an option not given keeps its bit, as pldm does in the first row and spdm in the last.
    const Case cases[] = {
        {"pcie, spdm off", on | other | pcie | spdm | pldm, true, true, false, false, false,
         on | other | pcie | pldm},
        {"to i2c", on | other | pcie | spdm | pldm, false, false, false, false, false, on | other},
        {"to i2c ignores spdm=", on | pcie, false, true, true, true, true, on},
        {"i2c to pcie, nothing given", on | spdm | pldm, true, false, false, false, false,
         on | pcie},
        {"i2c to pcie, both on", on, true, true, true, true, true, on | pcie | spdm | pldm},
        {"pcie stays, pldm on", on | pcie | spdm, true, false, false, true, true,
         on | pcie | spdm | pldm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oobPage19Flags(c.flags, c.toPcie, c.spdmGiven, c.spdmOn, c.pldmGiven, c.pldmOn),
                  c.expected);
    }
}

// The top bit must be set, and the low two bits must then read 0 or 1; 2 and 3 are refused. Texts
// are compared exactly, so the blank ending the second message counts.
TEST(OobPage19, UnusableFlagsAreNamed) {
    EXPECT_EQ(oobPage19Problem(0x00000001), "OOB management interface not enabled.");
    EXPECT_EQ(oobPage19Problem(0x80000002), "Invalid OOB mode settings. ");
    EXPECT_EQ(oobPage19Problem(0x80000003), "Invalid OOB mode settings. ");
    EXPECT_EQ(oobPage19Problem(0x80000001), "");
    EXPECT_EQ(oobPage19Problem(0x80000000), "");
}

}  // namespace
