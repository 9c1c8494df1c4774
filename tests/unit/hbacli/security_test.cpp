// Platform security of an IT controller: the page and slot requests as sent,
// and the report members built from what the controller answers.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/security/ITSecurity.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

using fakehba::calls;
using hbaclitest::flat;

struct SentPage {
    U32 opCode, transferLength;
    U8 flags, action, pageType, extPageType, pageNumber;
    U16 extPageLength;
    U32 pageAddress;
};

// Answers extended manufacturing and security pages from `pages` (keyed by
// page number), failing those in `failing`; records each request's head.
struct SecurityAdapter {
    std::map<U8, std::vector<U8>> pages;
    std::map<U8, U32> failing;
    std::vector<SentPage> sent;

    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            EXPECT_EQ(p->cmdType, QJ_PASSTHRU_CMD_TYPE);
            EXPECT_EQ(p->cmd, QJ_DCMD_PASSTHRU);
            EXPECT_EQ(p->dataSize, sizeof(QJ_DCMD_INPUT_T));
            EXPECT_EQ(p->cmdParam_1b[0], 0);
            auto* in = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
            auto* h = static_cast<KX_SAS_CONFIG_PAGE*>(in->pData);
            sent.push_back({in->opCode, in->dataTransferLength, in->flags, h->action, h->pageType,
                            h->extPageType, h->pageNumber, h->extPageLength, h->pageAddress});
            auto f = failing.find(h->pageNumber);
            if (f != failing.end())
                return f->second;
            auto it = pages.find(h->pageNumber);
            if (it != pages.end()) {
                const U32 room = in->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
                std::memcpy(reinterpret_cast<U8*>(h) + KX_SAS_CONFIG_PAGE_HEAD, it->second.data(),
                            std::min<size_t>(room, it->second.size()));
            }
            return 0;
        });
    }
    template <class Page>
    void set(U8 number, const Page& page) {
        const U8* b = reinterpret_cast<const U8*>(&page);
        pages[number].assign(b, b + sizeof(page));
    }
};

TEST(HbaSecurity, PageReadsAskEachPageByItsExtendedHeader) {
    SecurityAdapter adapter;
    adapter.install();
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 p49{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 p50{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_51 p51{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 p52{};
    CLI_MPI26_CONFIG_PAGE_SECURITY_0 s0{};
    ASSERT_EQ(GetMfgExtPage49(15, 2, p49), 0);
    ASSERT_EQ(GetMfgExtPage50(15, 2, p50), 0);
    ASSERT_EQ(GetMfgExtPage51(15, 2, p51), 0);
    ASSERT_EQ(GetMfgExtPage52(15, 2, p52), 0);
    ASSERT_EQ(getSecurityPage0(15, 2, 1, 3, s0), 0);
    struct Want {
        U32 length;
        U8 action, extType, number;
        U16 words;
        U32 address;
    };
    const Want want[] = {{47, 1, 0x1A, 49, 4, 0},       {207, 1, 0x1A, 50, 44, 0},
                         {63, 1, 0x1A, 51, 8, 0},       {51, 1, 0x1A, 52, 5, 0},
                         {4295, 6, 0x1F, 0, 1066, 0x10000103}};
    ASSERT_EQ(adapter.sent.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const SentPage& s = adapter.sent[i];
        EXPECT_EQ(s.opCode, 0x01400100u);
        EXPECT_EQ(s.flags, 2);
        EXPECT_EQ(s.transferLength, want[i].length);
        EXPECT_EQ(s.action, want[i].action);
        EXPECT_EQ(s.pageType, 0x0F);
        EXPECT_EQ(s.extPageType, want[i].extType);
        EXPECT_EQ(s.pageNumber, want[i].number);
        EXPECT_EQ(s.extPageLength, want[i].words);
        EXPECT_EQ(s.pageAddress, want[i].address);
    }
    for (const auto& c : calls())
        EXPECT_EQ(c.param.ctrlId, 2u);
}

TEST(HbaSecurity, FailedPageReadLeavesTheCallersRecord) {
    SecurityAdapter adapter;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 answer{};
    answer.Flags = 0x4;
    adapter.set(49, answer);
    adapter.failing[49] = 0x8111;
    adapter.install();
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 p49{};
    p49.Flags = 0x7777;
    EXPECT_EQ(GetMfgExtPage49(15, 0, p49), 0x8111);
    EXPECT_EQ(p49.Flags, 0x7777);
}

struct SecurityCase {
    const char* name;
    U16 flags49;
    U8 versions;             // NumVersionRecords of page 52
    bool page52Fails;
    U8 certRecords, measRecords;
    U32 failPage;            // 0, or the page (49-51) whose read fails
    int status;
    const char* members;
};

class SecurityDetails : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(SecurityDetails, BuildsTheSectionFromTheFourPages) {
    const SecurityCase& c = GetParam();
    SecurityAdapter adapter;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 p49{};
    p49.Flags = c.flags49;
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_50 p50{};
    p50.NumSlotGroups = 2;
    p50.NumSlots = 8;
    p50.NumCertAlgoRecords = c.certRecords;
    for (int i = 0; i < 8; ++i) {
        p50.CertAlgoRec[i].BaseAsymAlgo = i == 0 ? 0x3 : 0x10;
        p50.CertAlgoRec[i].BaseHashAlgo = i == 0 ? 0x40 : 0x2;
    }
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_51 p51{};
    p51.NumMeasAlgoRecords = c.measRecords;
    p51.MeasAlgoRecords[0].MeasSpecification = 1;
    p51.MeasAlgoRecords[0].MeasurementHashAlgo = 0x102;  // only the low 8 bits are names
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 p52{};
    p52.NumVersionRecords = c.versions;
    p52.VersionRecord[0].majorVer = 1;
    p52.VersionRecord[0].minorVer = 2;
    p52.VersionRecord[0].unitVer = 0;
    p52.VersionRecord[0].devVer = 9;
    adapter.set(49, p49);
    adapter.set(50, p50);
    adapter.set(51, p51);
    adapter.set(52, p52);
    if (c.page52Fails)
        adapter.failing[52] = 0x8111;
    if (c.failPage)
        adapter.failing[static_cast<U8>(c.failPage)] = 0x8004;
    adapter.install();
    json::Object out;
    EXPECT_EQ(getPlatformSecurityDetails(15, 1, out), c.status);
    EXPECT_EQ(flat(out), c.members);
}

const char kOneEach[] =
    ";Slot Group count=2;Slot count=8;Number of Measurement Algorithm Records=1;"
    "Measurement Algorithms=[{ID=0;Specification='DMTF';Algorithm='TPM_ALG_SHA_256'}];"
    "Number of Certificate algorithm records=1;Certificate Algorithms=[{SlotGroup No=0;"
    "Base Algorithm='TPM_ALG_RSASSA_2048, TPM_ALG_RSAPSS_2048';Hash Algorithm='Unknown'}]}";

// Counts beyond the records a page has room for (8, 1, 1) are shown as
// read, and only the records held are listed.
const char kOverCounted[] =
    "{Security Protocol='SPDM-1.02.00';Slot Group count=2;Slot count=8;"
    "Number of Measurement Algorithm Records=200;"
    "Measurement Algorithms=[{ID=0;Specification='DMTF';Algorithm='TPM_ALG_SHA_256'}];"
    "Number of Certificate algorithm records=250;Certificate Algorithms=[{SlotGroup No=0;"
    "Base Algorithm='TPM_ALG_RSASSA_2048, TPM_ALG_RSAPSS_2048';Hash Algorithm='Unknown'},"
    "{SlotGroup No=1;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=2;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=3;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=4;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=5;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=6;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'},"
    "{SlotGroup No=7;Base Algorithm='TPM_ALG_ECDSA_ECC_NIST_P256';Hash Algorithm='TPM_ALG_SHA_384'}]}";

const std::string kSpdm = std::string("{Security Protocol='SPDM-1.02.00'") + kOneEach;
const std::string kSpdmBare = std::string("{Security Protocol='SPDM'") + kOneEach;
const std::string kCerberus = std::string("{Security Protocol='CERBERUS'") + kOneEach;
const std::string kNone = std::string("{Security Protocol=''") + kOneEach;

const SecurityCase kSecurityCases[] = {
    {"spdmWithVersion", 0x6, 1, false, 1, 1, 0, 0, kSpdm.c_str()},
    {"page52FailsKeepsSpdm", 0x4, 1, true, 1, 1, 0, 0, kSpdmBare.c_str()},
    {"cerberusShowsNoVersions", 0x2, 1, false, 1, 1, 0, 0, kCerberus.c_str()},
    {"neitherProtocolBit", 0x1, 1, false, 1, 1, 0, 0, kNone.c_str()},
    {"noRecords", 0x0, 0, false, 0, 0, 0, 0,
     "{Security Protocol='';Slot Group count=2;Slot count=8;"
     "Number of Measurement Algorithm Records=0;Measurement Algorithms=[];"
     "Number of Certificate algorithm records=0;Certificate Algorithms=[]}"},
    {"countsBeyondThePage", 0x4, 9, false, 250, 200, 0, 0, kOverCounted},
    {"page49Fails", 0x4, 1, false, 1, 1, 49, 0x8004, "{}"},
    {"page50Fails", 0x4, 1, false, 1, 1, 50, 0x8004, "{}"},
    {"page51Fails", 0x4, 1, false, 1, 1, 51, 0x8004, "{}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SecurityDetails, ::testing::ValuesIn(kSecurityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HbaSecurity, SecureBootAndSupportComeFromTheControllerRecord) {
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        auto* info = static_cast<KX_CTRL_INFO*>(p->pData);
        info->secureBootDetails.secureBootEnabled = 1;
        info->secureBootDetails.hardSecure = 1;
        info->secureBootHashSlotsRemaining = 3;
        info->adapterOperationExt.adapterOperations5.supportPlatformSec = 1;
        return 0;
    });
    // The record is held for the whole run once read, so a failing read
    // cannot follow a good one here; it is read afresh for this answer.
    KX_CTRL_INFO info;
    ASSERT_EQ(getQjCtrlInfo(15, 0, &info, true), 0);
    json::Object out;
    EXPECT_EQ(getSecureBootDetails(15, 0, out), 0);
    EXPECT_EQ(flat(out),
              "{Secure Boot Enabled='Yes';Controller in Soft Secure Mode='No';"
              "Controller in Hard Secure Mode='Yes';Key Update Pending='No';"
              "Remaining Secure Boot Key Slots=3}");
    EXPECT_TRUE(isPlatformSecSupported(15, 0));
}

TEST(HbaSecurity, SlotRequestsTravelAsTheCallersRecords) {
    std::vector<QJ_DCMD_INPUT_T> sent;
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        auto* in = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
        sent.push_back(*in);
        if (in->opCode == 0x01300100)
            static_cast<KX_CTRL_PSEC_CSR_REQ_RES*>(in->pData)->csrRes.csrDataLen = 77;
        return in->opCode == 0x01300200 ? 0x8111 : 0;
    });
    KX_CTRL_PSEC_SLOT_MGMT_REQ invalidate{};
    invalidate.action = KX_PSEC_SLOT_INVALIDATE;
    KX_CTRL_PSEC_CSR_REQ_RES csr{};
    KX_CTRL_PSEC_CER_CHAIN_REQ chain{};
    EXPECT_EQ(setInvalidateSlot(15, 4, invalidate), 0);
    EXPECT_EQ(exportCSR(15, 4, csr), 0);
    EXPECT_EQ(csr.csrRes.csrDataLen, 77);
    EXPECT_EQ(importCSR(15, 4, chain), 0x8111);
    ASSERT_EQ(sent.size(), 3u);
    const U32 op[] = {0x01300300, 0x01300100, 0x01300200};
    const U8 dir[] = {1, 3, 1};
    const U32 len[] = {8, 1312, 4104};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].opCode, op[i]);
        EXPECT_EQ(sent[i].flags, dir[i]);
        EXPECT_EQ(sent[i].dataTransferLength, len[i]);
        EXPECT_EQ(sent[i].controlCode, 0u);
        EXPECT_EQ(calls()[i].param.ctrlId, 4u);
        EXPECT_EQ(calls()[i].param.dataSize, 36u);
    }
    const void* csrData = sent[1].pData;
    const void* chainData = sent[2].pData;
    EXPECT_EQ(csrData, &csr);
    EXPECT_EQ(chainData, &chain);
}

}  // namespace
