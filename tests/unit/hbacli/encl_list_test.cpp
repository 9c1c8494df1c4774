// The enclosure list of an HBA: the fixed and the extended library list as
// received, dual-path partners folded, and lists that claim more than the
// bytes they came in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "encl_adapter.h"
#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "tests/support/CaptureFd.h"

namespace {

using encltest::Encl;
using encltest::EnclAdapter;

struct Listed {
    int status;
    std::vector<std::pair<U16, U16>> entries;  // deviceId, pdCount
};

Listed list(EnclAdapter& adapter, bool fold) {
    adapter.install();
    CLI_ENCL_INFO* raw = nullptr;
    int count = -5;
    Listed out;
    out.status = GetCLIEnclListFunc(15, 0, &raw, count, fold);
    std::unique_ptr<CLI_ENCL_INFO[]> owned(raw);
    if (out.status != 0) {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(raw, nullptr);
        return out;
    }
    for (int i = 0; i < count; ++i)
        out.entries.push_back({raw[i].deviceId, raw[i].pdCount});
    // The entry past the last stays zero.
    const CLI_ENCL_INFO zero{};
    EXPECT_EQ(std::memcmp(&raw[count], &zero, sizeof(zero)), 0);
    return out;
}

struct FoldCase {
    const char* name;
    bool extended;
    bool multipath;
    std::vector<Encl> encls;
    std::vector<std::pair<U16, U16>> kept;
};

class EnclFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(EnclFold, KeepsTheLowerConnectorThenTheLowerIdWithBothCounts) {
    const FoldCase& c = GetParam();
    EnclAdapter adapter;
    adapter.extended = c.extended;
    adapter.info.adapterOperations2.supportExtEnclDrvCount = c.extended;
    adapter.info.adapterOperations.supportMultipath = c.multipath;
    adapter.encls = c.encls;
    const Listed got = list(adapter, true);
    ASSERT_EQ(got.status, 0);
    EXPECT_EQ(got.entries, c.kept);
    // One forced drive-record read per listed enclosure that is not folded
    // away before its turn.
    EXPECT_GE(EnclAdapter::count(QJ_PD_CMD_TYPE, QJ_GET_PD_INFO), c.kept.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnclFold,
    ::testing::Values(
        FoldCase{"connector1then0", true, true,
                 {{10, 1, 3, 8}, {8, 0, 4, 10}}, {{8, 7}}},
        FoldCase{"connector0then1", true, true,
                 {{8, 0, 4, 10}, {10, 1, 3, 8}}, {{8, 7}}},
        FoldCase{"equalConnectorsLowerId", true, true,
                 {{10, 2, 3, 8}, {8, 2, 4, 10}}, {{8, 7}}},
        FoldCase{"partnerOnlyEarlier", true, true,
                 {{5, 0, 1}, {6, 1, 2, 5}}, {{5, 1}, {6, 2}}},
        FoldCase{"partnerNowhere", true, true, {{5, 0, 1, 77}}, {{5, 1}}},
        FoldCase{"withoutMultipath", true, false,
                 {{10, 1, 3, 8}, {8, 0, 4, 10}}, {{10, 3}, {8, 4}}},
        FoldCase{"extendedSumIs16Bits", true, true,
                 {{1, 0, 200, 2}, {2, 1, 100, 1}}, {{1, 300}}},
        FoldCase{"fixedSumIs8Bits", false, true,
                 {{1, 0, 200, 2}, {2, 1, 100, 1}}, {{1, 44}}},
        FoldCase{"fixedFolds", false, true,
                 {{3, 0, 1}, {10, 1, 3, 8}, {8, 0, 4, 10}}, {{3, 1}, {8, 7}}}),
    [](const ::testing::TestParamInfo<FoldCase>& i) { return std::string(i.param.name); });

TEST(EnclList, UnfoldedListReadsNoDriveRecordAndKeepsPartners) {
    for (bool extended : {true, false}) {
        SCOPED_TRACE(extended);
        EnclAdapter adapter;
        adapter.info.adapterOperations2.supportExtEnclDrvCount = extended;
        adapter.encls = {{10, 1, 3, 8}, {0xFFFF, 0, 9}, {8, 0, 4, 10}};
        const Listed got = list(adapter, false);
        ASSERT_EQ(got.status, 0);
        EXPECT_EQ(got.entries, (std::vector<std::pair<U16, U16>>{{10, 3}, {8, 4}}));
        EXPECT_EQ(EnclAdapter::count(QJ_PD_CMD_TYPE, QJ_GET_PD_INFO), 0u);
    }
}

TEST(EnclList, NoEnclosureIsOneZeroEntry) {
    EnclAdapter adapter;
    const Listed got = list(adapter, true);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.entries.empty());
}

TEST(EnclList, ExtendedListIsProbedThenReadAtItsSize) {
    EnclAdapter adapter;
    adapter.encls = {{4, 0, 2}};
    ASSERT_EQ(list(adapter, false).status, 0);
    // One enclosure: the probe is the list.
    ASSERT_EQ(EnclAdapter::count(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST), 1u);

    adapter.encls = {{4, 0, 2}, {5, 1, 3, 0xFFFF, 20}};
    const size_t total = adapter.extendedBytes().size();
    ASSERT_EQ(list(adapter, false).status, 0);
    std::vector<U32> sizes;
    for (const fakehba::Call& c : fakehba::calls())
        if (c.param.cmd == QJ_GET_ENCL_LIST && c.param.cmdType == QJ_CTRL_CMD_TYPE) {
            sizes.push_back(c.param.dataSize);
            EXPECT_EQ(c.param.cmdParam_1b[0], 1);
            EXPECT_EQ(c.param.ctrlId, 0u);
        }
    EXPECT_EQ(sizes, (std::vector<U32>{40, static_cast<U32>(total)}));
}

TEST(EnclList, EntriesTakeTheListFieldsAndNothingElse) {
    for (bool extended : {true, false}) {
        SCOPED_TRACE(extended);
        EnclAdapter adapter;
        adapter.info.adapterOperations2.supportExtEnclDrvCount = extended;
        adapter.encls = {{7, 3, 5, 0xFFFF, 12, 2, 9}, {9, 255, 1, 0xFFFF, 4, 3, 7}};
        adapter.install();
        CLI_ENCL_INFO* raw = nullptr;
        int count = 0;
        ASSERT_EQ(GetCLIEnclListFunc(15, 0, &raw, count, false), 0);
        std::unique_ptr<CLI_ENCL_INFO[]> owned(raw);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(raw[0].slotCount, 12);
        EXPECT_EQ(raw[1].enclConnectorIndex, 255);
        EXPECT_EQ(raw[1].type, 3);
        EXPECT_EQ(raw[0].subtype, extended ? 9 : 0);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(raw[i].index, 0);
            EXPECT_EQ(raw[i].slotOffset, 0);
            EXPECT_EQ(raw[i].pdId[0], 0);
        }
    }
}

// Lists that claim more than they hold are refused whole; nothing past the
// bytes received is read.
TEST(EnclList, ListsPastTheirBytesAreRefused) {
    auto withHeader = [](std::vector<U8> bytes, U32 total, U32 count) {
        std::memcpy(bytes.data(), &total, 4);
        std::memcpy(bytes.data() + 4, &count, 4);
        return bytes;
    };
    EnclAdapter two;
    two.encls = {{4, 0, 2}, {5, 1, 3}};
    const std::vector<U8> good = two.extendedBytes();
    const U32 goodSize = static_cast<U32>(good.size());

    struct Case {
        const char* name;
        std::vector<U8> first, second;
        size_t reads;  // list requests sent
    };
    std::vector<U8> shortRecord = good;
    const U32 twenty = 20;
    std::memcpy(shortRecord.data() + 8, &twenty, 4);
    std::vector<U8> longStep = good;
    const U32 far = goodSize;  // the second record would start past the block
    std::memcpy(longStep.data() + 8, &far, 4);
    const Case cases[] = {
        {"countPastTheSize", withHeader(good, 40, 2), {}, 1},
        {"countOfMillions", withHeader(good, goodSize, 0x10000000), {}, 1},
        {"recordBelow32", shortRecord, {}, 2},
        {"stepPastTheBlock", longStep, {}, 2},
        {"listGrewBetweenReads", good, withHeader(good, goodSize + 64, 2), 2},
        {"oneRecordShorterThanItsPart", withHeader(std::vector<U8>(40, 0), 20, 1), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnclAdapter adapter;
        adapter.rawList = c.first;
        adapter.secondList = c.second;
        adapter.install();
        KX_ENCL_LIST_EXT* ext = reinterpret_cast<KX_ENCL_LIST_EXT*>(0x1);
        EXPECT_EQ(GetEnclListExtFunc(15, &ext, 0), -1);
        EXPECT_EQ(ext, reinterpret_cast<KX_ENCL_LIST_EXT*>(0x1));
        EXPECT_EQ(EnclAdapter::count(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST), c.reads);
        EXPECT_EQ(list(adapter, true).status, -1);
    }

    EnclAdapter fixed;
    fixed.info.adapterOperations2.supportExtEnclDrvCount = 0;
    KX_ENCL_LIST many{};
    many.count = 33;
    fixed.rawList.assign(reinterpret_cast<U8*>(&many), reinterpret_cast<U8*>(&many) + 16);
    EXPECT_EQ(list(fixed, false).status, -1);
    many.count = 32;
    fixed.rawList.assign(reinterpret_cast<U8*>(&many), reinterpret_cast<U8*>(&many) + 16);
    const Listed full = list(fixed, false);
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.entries.size(), 32u);
}

TEST(EnclList, AFailedReadEndsTheListWithItsStatus) {
    {
        EnclAdapter adapter;
        adapter.encls = {{4, 0, 2}};
        adapter.listStatus = 0x800C;
        EXPECT_EQ(list(adapter, true).status, 0x800C);
    }
    {
        // Without multipath too, an unreadable enclosure record fails a fold.
        EnclAdapter adapter;
        adapter.info.adapterOperations.supportMultipath = 0;
        adapter.encls = {{4, 0, 2}, {5, 0, 2}};
        adapter.unreadable = {5};
        EXPECT_EQ(list(adapter, true).status, 0x800E);
        EXPECT_EQ(list(adapter, false).status, 0);
    }
}

TEST(EnclList, InvalidControllerIsToldOnTheConsole) {
    EnclAdapter adapter;
    adapter.info.adapterOperations2.supportExtEnclDrvCount = 0;
    adapter.listStatus = 0x800A;
    adapter.install();
    KX_ENCL_LIST fixedList;
    testsupport::FdCapture out(1);
    EXPECT_EQ(GetEnclListFunc(15, &fixedList, 0), 0x800A);
    EXPECT_NE(out.finish().find("Invalid controller ID"), std::string::npos);
}

}  // namespace
