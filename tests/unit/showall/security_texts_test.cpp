// The texts of the platform-security section: the protocol with its version
// list, and the names of the algorithm bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"

namespace {

CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 protocolPage(U16 flags) {
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page;
    std::memset(&page, 0, sizeof(page));
    page.Flags = flags;
    return page;
}

// Page 52 as read: `bytes` long, counting `count` records, the versions
// given as (major, minor, unit).
std::vector<U8> versionPage(size_t bytes, U8 count, const std::vector<std::vector<U8>>& versions) {
    std::vector<U8> page(bytes, 0);
    page[offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, NumVersionRecords)] = count;
    for (size_t i = 0; i < versions.size(); ++i) {
        const size_t at = offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_52, VersionRecord) + 4 * i;
        if (at + 2 > bytes)
            break;
        page[at] = static_cast<U8>(versions[i][2] << 4);                  // unit, dev 0
        page[at + 1] = static_cast<U8>(versions[i][0] << 4 | versions[i][1]);  // major, minor
    }
    return page;
}

std::string names(void (*fn)(U32, char*), U32 mask) {
    char text[300] = {};
    fn(mask, text);
    return text;
}

TEST(PlatformSecurityTexts, ProtocolAndVersions) {
    struct Case {
        const char* name;
        U16 flags;
        std::vector<U8> page52;
        bool read;
        const char* expected;
    };
    const Case cases[] = {
        {"SPDM with one version", 4, versionPage(20, 1, {{1, 2, 0}}), true, "SPDM-1.02.00"},
        {"both bits name SPDM", 6, versionPage(20, 1, {{1, 1, 3}}), true,
         "SPDM-1.01.03"},
        // A longer read holds more records; the count bounds them too.
        {"two versions read", 4, versionPage(24, 2, {{1, 2, 0}, {1, 1, 0}}), true,
         "SPDM-1.02.00,1.01.00"},
        {"counted beyond the bytes read", 4, versionPage(20, 3, {{1, 2, 0}}), true,
         "SPDM-1.02.00"},
        {"page 52 not read", 4, versionPage(20, 1, {{1, 2, 0}}), false, "SPDM"},
        {"CERBERUS has no version list", 2, versionPage(20, 1, {{1, 2, 0}}), true, "CERBERUS"},
        {"neither bit", 1, versionPage(20, 1, {{1, 2, 0}}), true, ""},
        {"no records", 4, versionPage(20, 0, {}), true, "SPDM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kxPlatformSecurityProtocol(protocolPage(c.flags),
                                             c.read ? c.page52.data() : nullptr,
                                             c.page52.size()),
                  c.expected);
    }
}

TEST(PlatformSecurityTexts, AlgorithmNames) {
    EXPECT_EQ(names(getAsymmetricAlgorithmName, 0x10), "TPM_ALG_ECDSA_ECC_NIST_P256");
    EXPECT_EQ(names(getAsymmetricAlgorithmName, 0x201), "TPM_ALG_RSASSA_2048, Unknown");
    // Bits past the named ones are not read.
    EXPECT_EQ(names(getAsymmetricAlgorithmName, 0xFFFFFC00u), "");
    EXPECT_EQ(names(getHashAlgorithmName, 0x0), "");
    EXPECT_EQ(names(getHashAlgorithmName, 0x1C0), "Unknown, Unknown");
    EXPECT_EQ(names(getHashAlgorithmName, 0x06), "TPM_ALG_SHA_384, TPM_ALG_SHA_512");
    char text[300] = {};
    getMeasurementAlgorithmName(0x81, text);
    EXPECT_STREQ(text, "TPM_ALG_RSASSA_2048, Unknown");
    // The names are appended to what the text already holds.
    std::strcpy(text, "TPM_ALG_SHA_256");
    getHashAlgorithmName(0x02, text);
    EXPECT_STREQ(text, "TPM_ALG_SHA_256, TPM_ALG_SHA_384");
}

}  // namespace
