// The MPI configuration pages of an HBA through the libraries' pass-through:
// the requests each helper sends, what it hands over, and its failures.
// A small page store stands in for the adapter: it answers headers, reads
// the current or NVRAM copy bounded as the library bounds it, and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace {

using fakehba::calls;

struct Page {
    std::vector<U8> current;
    std::vector<U8> nvram;
};

using Key = std::tuple<U8, U8, U8, U32>;  // type, number, extended type, address

class PageStore {
  public:
    // A page of `bytes` whose header names it; byte i past the header is
    // i & 0xFF, so any copy can be checked. The NVRAM copy starts the same.
    Page& add(U8 type, U8 number, U8 extType, U32 bytes, U32 address = 0) {
        std::vector<U8> b(bytes);
        for (U32 i = 0; i < bytes; ++i)
            b[i] = static_cast<U8>(i);
        if (type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED) {
            auto* h = reinterpret_cast<MPI2_CONFIG_EXTENDED_PAGE_HEADER*>(b.data());
            *h = {};
            h->PageNumber = number;
            h->PageType = type;
            h->ExtPageLength = static_cast<U16>(bytes / 4);
            h->ExtPageType = extType;
        } else {
            auto* h = reinterpret_cast<MPI2_CONFIG_PAGE_HEADER*>(b.data());
            h->PageVersion = 0;
            h->PageLength = static_cast<U8>(bytes / 4);
            h->PageNumber = number;
            h->PageType = type;
        }
        Page& page = pages_[Key(type, number, type == 15 ? extType : 0, address)];
        page.current = b;
        page.nvram = b;
        return page;
    }
    Page& at(U8 type, U8 number, U8 extType = 0, U32 address = 0) {
        return pages_.at(Key(type, number, extType, address));
    }
    // Fails every request of `action` with `status`.
    void fail(int action, U32 status) {
        failAction_ = action;
        failStatus_ = status;
    }

    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        EXPECT_EQ(p->cmdType, QJ_PASSTHRU_CMD_TYPE);
        EXPECT_EQ(p->cmd, QJ_DCMD_PASSTHRU);
        EXPECT_EQ(p->dataSize, 36u);
        KX_SAS_CONFIG_PAGE* req = fakehba::pageRequest(p);
        const U32 room = fakehba::transferLength(p) - KX_SAS_CONFIG_PAGE_HEAD;
        if (req->action == failAction_)
            return failStatus_;
        const U8 type = req->pageType & KX_MPI2_CONFIG_PAGETYPE_MASK;
        const bool extended = type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
        auto it = pages_.find(
            Key(type, req->pageNumber, extended ? req->extPageType : 0, req->pageAddress));
        if (it == pages_.end())
            return 0x8111;
        Page& page = it->second;
        const U32 real = static_cast<U32>(page.current.size());
        switch (req->action) {
            case KX_MPI2_CONFIG_ACTION_PAGE_HEADER:
                std::memcpy(req->pageBuffer, page.current.data(),
                            std::min<U32>(extended ? 8 : 4, room));
                if (extended)
                    req->extPageLength = static_cast<U16>(real / 4);
                return 0;
            case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
            case KX_MPI2_CONFIG_ACTION_READ_NVRAM: {
                U32 bound = extended ? (req->extPageLength ? 4u * req->extPageLength : room)
                                     : 4u * req->pageLength;
                const auto& from =
                    req->action == KX_MPI2_CONFIG_ACTION_READ_NVRAM ? page.nvram : page.current;
                std::memcpy(req->pageBuffer, from.data(), std::min({real, bound, room}));
                return 0;
            }
            case KX_MPI2_CONFIG_ACTION_WRITE_NVRAM:
                std::memcpy(page.nvram.data(), req->pageBuffer, std::min(real, room));
                return 0;
            default:
                return 0x800E;
        }
    }

  private:
    std::map<Key, Page> pages_;
    int failAction_ = -1;
    U32 failStatus_ = 0;
};

// The records are packed; gtest takes its arguments by reference, so a field
// is handed over as a copy.
template <class T>
T field(T value) {
    return value;
}

// What one configuration request of a helper carried.
struct Sent {
    U8 action;
    U32 size;
    U8 pageType, pageNumber, extPageType;
    U8 pageLength;
    U16 extPageLength;
};

void expectRequests(const std::vector<Sent>& expected, U8 flags = QJ_DIR_BOTH, U8 selector = 1) {
    ASSERT_EQ(calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const fakehba::Call& c = calls()[i];
        ASSERT_TRUE(c.configPage);
        EXPECT_EQ(field(c.dcmd.opCode), 0x07040000u);
        EXPECT_EQ(field(c.dcmd.flags), flags);
        EXPECT_EQ(field(c.param.cmdParam_1b[0]), selector);
        EXPECT_EQ(field(c.head.action), expected[i].action);
        EXPECT_EQ(field(c.dcmd.dataTransferLength), expected[i].size);
        EXPECT_EQ(field(c.head.pageType), expected[i].pageType);
        EXPECT_EQ(field(c.head.pageNumber), expected[i].pageNumber);
        EXPECT_EQ(field(c.head.extPageType), expected[i].extPageType);
        EXPECT_EQ(field(c.head.pageLength), expected[i].pageLength);
        EXPECT_EQ(field(c.head.extPageLength), expected[i].extPageLength);
    }
}

class HbaPages : public ::testing::Test {
  protected:
    void SetUp() override {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return store.answer(p); });
    }
    PageStore store;
};

TEST_F(HbaPages, KnownLengthPagesAreReadInOneRequest) {
    store.add(9, 0, 0, 76);
    store.add(2, 2, 0, 120);
    store.add(1, 8, 0, 24);

    std::vector<U8> out(200, 0xEE);
    EXPECT_EQ(GetManufacturingPage0(15, 0, reinterpret_cast<MPI2_CONFIG_PAGE_MAN_0*>(out.data())),
              0);
    EXPECT_EQ(0, std::memcmp(out.data(), store.at(9, 0).nvram.data(), 76));
    EXPECT_EQ(out[76], 0xEE);
    EXPECT_EQ(getConfigPageBios2(15, 0, reinterpret_cast<MPI2_CONFIG_PAGE_BIOS_2*>(out.data())), 0);
    EXPECT_EQ(out[119], 119);
    EXPECT_EQ(getIOCPage8(15, 0, reinterpret_cast<MPI2_CONFIG_PAGE_IOC_8*>(out.data())), 0);
    expectRequests({{6, 107, 9, 0, 0, 76, 0}, {1, 151, 2, 2, 0, 120, 0}, {1, 55, 1, 8, 0, 24, 0}});
}

TEST_F(HbaPages, HeaderThenPageSizesTheReadByTheHeader) {
    // A standard page of 0x40 words is read with 31 + 256 bytes; only the
    // PHY count and the first PHY reach the caller.
    store.add(9, 5, 0, 256).nvram[4] = 8;
    std::vector<U8> out(64, 0xEE);
    EXPECT_EQ(GetManufacturingPage5(15, 0, reinterpret_cast<MPI2_CONFIG_PAGE_MAN_5*>(out.data())),
              0);
    expectRequests({{0, 63, 9, 5, 0, 4, 0}, {6, 287, 9, 5, 0, 0x40, 0}});
    EXPECT_EQ(field(reinterpret_cast<MPI2_CONFIG_PAGE_MAN_5*>(out.data())->NumPhys), 8);
    EXPECT_EQ(out[31], 31);
    EXPECT_EQ(out[32], 0xEE);

    fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return store.answer(p); });
    store.add(15, 1, 0x10, 48);
    MPI2_CONFIG_PAGE_SASIOUNIT_1 unit1;
    EXPECT_EQ(GetSasIoUnit1(15, 0, &unit1), 0);
    expectRequests({{0, 63, 15, 1, 0x10, 4, 0}, {6, 79, 15, 1, 0x10, 12, 0}});
    EXPECT_EQ(field(unit1.NumPhys), 16);  // byte 16 of the page
}

TEST_F(HbaPages, WholeIoUnitPagesAreHandedOverInNewBlocks) {
    QjItCtrlId id(4, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
    id.setControllerType(ControllerId::LIB_KIND_IT);
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
    CpController wrapper(controller.get(), nullptr);

    // 16 PHYs: 16 bytes of head and 16 entries of 20 bytes.
    store.add(15, 0, 0x10, 16 + 16 * 20).current[12] = 16;
    MPI2_CONFIG_PAGE_SASIOUNIT_0* sas = nullptr;
    EXPECT_EQ(GetSasIoUnitPage0(&wrapper, &sas), 0);
    ASSERT_NE(sas, nullptr);
    EXPECT_EQ(field(sas->NumPhys), 16);
    EXPECT_EQ(0, std::memcmp(sas, store.at(15, 0, 0x10).current.data(), 336));
    std::free(sas);
    expectRequests({{0, 67, 15, 0, 0x10, 4, 0}, {1, 367, 15, 0, 0x10, 84, 0}});
    EXPECT_EQ(field(calls()[0].param.ctrlId), 4u);

    fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return store.answer(p); });
    store.add(15, 0, 0x1B, 16 + 4 * 20);
    MPI26_CONFIG_PAGE_PIOUNIT_0* pcie = nullptr;
    EXPECT_EQ(GetPcieIoUnitPage0(&wrapper, &pcie), 0);
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(0, std::memcmp(pcie, store.at(15, 0, 0x1B).current.data(), 96));
    std::free(pcie);

    // A failed read frees the block and gives the caller null.
    store.fail(KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x8019);
    sas = reinterpret_cast<MPI2_CONFIG_PAGE_SASIOUNIT_0*>(&store);
    EXPECT_EQ(GetSasIoUnitPage0(&wrapper, &sas), 0x8019);
    EXPECT_EQ(sas, nullptr);
}

TEST_F(HbaPages, PcieIoUnitPage1CopiesAtMostItsHead) {
    struct Case {
        U32 words;
        U32 copied;
    };
    for (const Case& c : {Case{5, 20}, Case{20, 32}}) {
        SCOPED_TRACE(c.words);
        PageStore pages;
        fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) { return pages.answer(p); });
        // A whole page holds the lanes it counts.
        pages.add(15, 1, 0x1B, 4 * c.words).current[16] = static_cast<U8>((4 * c.words - 20) / 12);
        MPI26_CONFIG_PAGE_PIOUNIT_1* page = nullptr;
        EXPECT_EQ(getPcieIoUnitPage1(15, 0, &page), 0);
        ASSERT_NE(page, nullptr);
        const U8* bytes = reinterpret_cast<const U8*>(page);
        EXPECT_EQ(0, std::memcmp(bytes, pages.at(15, 1, 0x1B).current.data(), c.copied));
        // The block is 31 + the page; what is not copied stays zero.
        for (U32 i = c.copied; i < 31 + 4 * c.words; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
        std::free(page);
        expectRequests({{0, 63, 15, 1, 0x1B, 4, 0},
                        {1, 31 + 4 * c.words, 15, 1, 0x1B, static_cast<U8>(c.words), 0}});
    }
}

TEST_F(HbaPages, PcieIoUnitPage1IsWrittenOverTheCurrentPageIntoNvram) {
    store.add(15, 1, 0x1B, 48).current[16] = 2;  // the two lanes it holds
    MPI26_CONFIG_PAGE_PIOUNIT_1 mine;
    std::memset(&mine, 0xC3, sizeof(mine));
    MPI26_CONFIG_PAGE_PIOUNIT_1* record = &mine;
    EXPECT_EQ(setPcieIoUnitPage1(15, 0, &record), 0);
    expectRequests(
        {{0, 63, 15, 1, 0x1B, 4, 0}, {1, 79, 15, 1, 0x1B, 12, 0}, {4, 79, 15, 1, 0x1B, 12, 0}});
    const std::vector<U8>& nvram = store.at(15, 1, 0x1B).nvram;
    EXPECT_EQ(nvram[0], 0xC3);
    EXPECT_EQ(nvram[31], 0xC3);
    EXPECT_EQ(nvram[32], 32);  // the rest as the current page had it
    EXPECT_EQ(nvram[47], 47);
}

TEST_F(HbaPages, HostTraceBufferSizesLiveInPage11Nvram) {
    Page& page = store.add(9, 11, 0, 92);
    EXPECT_EQ(SetHTBInfo(15, 0, 70000, 512, 0x1FF), 0);
    expectRequests(
        {{0, 123, 9, 11, 0, 4, 0}, {6, 123, 9, 11, 0, 23, 0}, {4, 123, 9, 11, 0, 23, 0}});
    TVCL_MPI2_CONFIG_PAGE_MAN_11 written;
    std::memcpy(&written, page.nvram.data(), sizeof(written));
    EXPECT_EQ(field(written.HostTraceBufferMaxSizeKB), 70000 % 65536);
    EXPECT_EQ(field(written.HostTraceBufferMinSizeKB), 512);
    EXPECT_EQ(field(written.HostTraceBufferDecrementSizeKB), 0xFF);
    // Every other byte goes back as it was read.
    for (size_t i = 0; i < 92; ++i) {
        if (i == 78 || (i >= 80 && i < 84))
            continue;
        ASSERT_EQ(page.nvram[i], page.current[i]) << i;
    }
    EXPECT_EQ(page.current[80], 80);  // the current copy is not written

    int maxSize = 0, minSize = 0, decSize = 0;
    EXPECT_EQ(getHTBInfo(15, 0, &maxSize, &minSize, &decSize), 0);
    EXPECT_EQ(maxSize, 4464);
    EXPECT_EQ(minSize, 512);
    EXPECT_EQ(decSize, 0xFF);
}

TEST_F(HbaPages, Page11TooShortIsRefusedBeforeItsRead) {
    for (U32 words : {22u, 0u}) {
        SCOPED_TRACE(words);
        PageStore pages;
        fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) { return pages.answer(p); });
        Page& page = pages.add(9, 11, 0, 4 * words > 4 ? 4 * words : 4);
        page.current[1] = static_cast<U8>(words);  // the header's PageLength
        const std::vector<U8> before = page.nvram;
        EXPECT_EQ(SetHTBInfo(15, 0, 1, 2, 3), -1);
        int a = 0, b = 0, c = 0;
        EXPECT_EQ(getHTBInfo(15, 0, &a, &b, &c), -1);
        EXPECT_EQ(calls().size(), 2u);  // the two header requests only
        EXPECT_EQ(page.nvram, before);
    }
}

TEST_F(HbaPages, AnyPageByNumberAfterItsHeader) {
    // An extended page with an address passes its extended type and the
    // address in both requests; the caller gets exactly the page.
    store.add(15, 0, 0x12, 40, 0x20000005);
    unsigned char* page = nullptr;
    unsigned short size = 0;
    EXPECT_EQ(GetConfigPageByPagenum(15, 0, 15, 0x12, 0, &page, size, 0x20000005), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(page[39], 39);
    std::free(page);
    expectRequests({{0, 67, 15, 0, 0x12, 4, 0}, {1, 71, 15, 0, 0x12, 0, 10}}, QJ_DIR_READ);
    EXPECT_EQ(field(calls()[0].head.pageAddress), 0x20000005u);
    EXPECT_EQ(field(calls()[1].head.pageAddress), 0x20000005u);

    // A standard page never carries the extended type it was given.
    fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return store.answer(p); });
    store.add(1, 8, 0, 24);
    page = nullptr;
    EXPECT_EQ(GetConfigPageByPagenum(15, 0, 1, 0x33, 8, &page, size, 0), 0);
    EXPECT_EQ(size, 24);
    std::free(page);
    expectRequests({{0, 67, 1, 8, 0, 4, 0}, {1, 55, 1, 8, 0, 6, 0}}, QJ_DIR_READ);

    // An unknown page fails its header: -1.
    page = nullptr;
    EXPECT_EQ(GetConfigPageByPagenum(15, 0, 1, 0, 9, &page, size, 0), -1);
    EXPECT_EQ(page, nullptr);
}

TEST_F(HbaPages, EventCounterPagesAreOneReadWithoutHeader) {
    store.add(15, 250, 0x10, 72);
    store.add(15, 250, 0x1B, 64);
    IOC_SAS_IO_UNIT_PAGE_250 sas;
    IOC_PCI_IO_UNIT_PAGE_250 pcie;
    EXPECT_EQ(GetConfigSasIoUnitPage250(15, 0, &sas), 0);
    EXPECT_EQ(GetConfigPcieIoUnitPage250(15, 0, &pcie), 0);
    expectRequests({{1, 103, 15, 250, 0x10, 0, 18}, {1, 95, 15, 250, 0x1B, 0, 16}}, QJ_DIR_READ, 0);
    EXPECT_EQ(0, std::memcmp(&sas, store.at(15, 250, 0x10).current.data(), 72));
    EXPECT_EQ(0, std::memcmp(&pcie, store.at(15, 250, 0x1B).current.data(), 64));
}

TEST_F(HbaPages, FailedHeadersGiveMinusOneAndFailedReadsTheirStatus) {
    store.add(9, 5, 0, 32);
    store.add(15, 1, 0x10, 48);
    store.add(15, 1, 0x1B, 48);
    store.add(1, 8, 0, 24);
    std::vector<U8> out(64, 0xEE);
    auto* man5 = reinterpret_cast<MPI2_CONFIG_PAGE_MAN_5*>(out.data());
    auto* unit1 = reinterpret_cast<MPI2_CONFIG_PAGE_SASIOUNIT_1*>(out.data());
    unsigned char* any = nullptr;
    unsigned short size = 0;
    MPI26_CONFIG_PAGE_PIOUNIT_1* pcie1 = nullptr;

    store.fail(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, 0x800C);
    EXPECT_EQ(GetManufacturingPage5(15, 0, man5), -1);
    EXPECT_EQ(GetSasIoUnit1(15, 0, unit1), -1);
    EXPECT_EQ(getPcieIoUnitPage1(15, 0, &pcie1), -1);
    EXPECT_EQ(pcie1, nullptr);
    EXPECT_EQ(GetConfigPageByPagenum(15, 0, 1, 0, 8, &any, size, 0), -1);

    store.fail(KX_MPI2_CONFIG_ACTION_READ_NVRAM, 0x8111);
    EXPECT_EQ(GetManufacturingPage5(15, 0, man5), 0x8111);
    EXPECT_EQ(GetSasIoUnit1(15, 0, unit1), 0x8111);
    EXPECT_EQ(GetManufacturingPage0(15, 0, reinterpret_cast<MPI2_CONFIG_PAGE_MAN_0*>(out.data())),
              0x8111);
    EXPECT_EQ(out[0], 0xEE);  // the caller's record is left alone

    store.fail(KX_MPI2_CONFIG_ACTION_READ_CURRENT, 0x4020);
    EXPECT_EQ(GetConfigPageByPagenum(15, 0, 1, 0, 8, &any, size, 0), 0x4020);
    EXPECT_EQ(any, nullptr);
    // The new record stays with the caller, zeroed.
    EXPECT_EQ(getPcieIoUnitPage1(15, 0, &pcie1), 0x4020);
    ASSERT_NE(pcie1, nullptr);
    EXPECT_EQ(reinterpret_cast<U8*>(pcie1)[0], 0);
    std::free(pcie1);

    // Null records are refused before anything is sent.
    fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return store.answer(p); });
    EXPECT_EQ(GetManufacturingPage0(15, 0, nullptr), -1);
    EXPECT_EQ(GetManufacturingPage5(15, 0, nullptr), -1);
    EXPECT_EQ(GetConfigSasIoUnitPage250(15, 0, nullptr), -1);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
