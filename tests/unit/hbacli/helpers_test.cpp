// The library command helpers of the HBA processors: the records they send,
// their run-wide caches, and the small text helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

using fakehba::calls;

// The controller record cache lives for the whole run, so its whole story
// is told in one run of its own: a process that starts afresh, whatever the
// tests before it in this program have read.
void controllerInformationStory() {
    U32 nextStatus = 0;
    U8 nextMark = 0x11;
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) {
        auto* info = static_cast<KX_CTRL_INFO*>(p->pData);
        // The library finds the record zeroed and leaves its mark.
        EXPECT_EQ(info->productName[0], '\0');
        info->productName[0] = static_cast<char>(nextMark);
        return nextStatus;
    });
    KX_CTRL_INFO info;
    EXPECT_EQ(getQjCtrlInfo(15, 3, nullptr, true), -1);
    EXPECT_TRUE(calls().empty());

    // Before any successful read even an unrefreshed call reads.
    EXPECT_EQ(getQjCtrlInfo(15, 3, &info, false), 0);
    ASSERT_EQ(calls().size(), 1u);
    const QJ_LIB_CMD_PARAM_T& sent = calls()[0].param;
    EXPECT_EQ(sent.cmdType, QJ_CTRL_CMD_TYPE);
    EXPECT_EQ(sent.cmd, QJ_GET_CTRL_INFO);
    EXPECT_EQ(sent.ctrlId, 3u);
    EXPECT_EQ(sent.dataSize, 2488u);
    EXPECT_EQ(calls()[0].library, 15);
    EXPECT_EQ(info.productName[0], 0x11);

    // Served from the copy, whichever controller asks.
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(getQjCtrlInfo(16, 7, &info, false), 0);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(info.productName[0], 0x11);

    // A failed refresh hands over the cleared record as the library left it
    // and keeps it for the calls after it.
    nextStatus = 0x800A;
    nextMark = 0x22;
    EXPECT_EQ(getQjCtrlInfo(15, 3, &info, true), 0x800A);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(info.productName[0], 0x22);
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(getQjCtrlInfo(15, 3, &info, false), 0);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(info.productName[0], 0x22);
}

TEST(HbaHelpers, ControllerInformationIsReadOncePerRunUnlessRefreshed) {
    // "threadsafe" starts the program again for this test alone, where a
    // fork would inherit the record the earlier tests left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            controllerInformationStory();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HbaHelpers, PropertiesAreReadOncePerController) {
    U32 status = 0x8015;
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) {
        EXPECT_EQ(p->cmdType, QJ_CTRL_CMD_TYPE);
        EXPECT_EQ(p->cmd, QJ_GET_CTRL_PROPERTIES);
        EXPECT_EQ(p->dataSize, 64u);
        static_cast<KX_CTRL_PROP*>(p->pData)->spinupDelay = static_cast<U8>(10 + p->ctrlId);
        return status;
    });
    KX_CTRL_PROP prop;
    EXPECT_EQ(getQjCtrlProp(15, 40, nullptr), -1);
    // Until one read succeeds every call asks again.
    EXPECT_EQ(getQjCtrlProp(15, 40, &prop), 0x8015);
    status = 0;
    EXPECT_EQ(getQjCtrlProp(15, 40, &prop), 0);
    EXPECT_EQ(prop.spinupDelay, 50);
    EXPECT_EQ(getQjCtrlProp(15, 40, &prop), 0);
    EXPECT_EQ(calls().size(), 2u);
    // Another controller gets its own properties, not the first one's.
    EXPECT_EQ(getQjCtrlProp(15, 41, &prop), 0);
    EXPECT_EQ(prop.spinupDelay, 51);
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_EQ(getQjCtrlProp(15, 40, &prop), 0);
    EXPECT_EQ(prop.spinupDelay, 50);
    EXPECT_EQ(calls().size(), 3u);
}

TEST(HbaHelpers, DriveListCopiesTheHeadAndAtMost256Entries) {
    struct Case {
        U32 count;
        size_t copiedEntries;  // past the first
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {300, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) {
            EXPECT_EQ(p->cmd, QJ_GET_PD_LIST);
            EXPECT_EQ(p->dataSize, 6152u);
            auto* bytes = static_cast<U8*>(p->pData);
            std::memset(bytes, 0x5A, p->dataSize);
            reinterpret_cast<KX_PD_LIST*>(bytes)->count = c.count;
            return 0u;
        });
        std::vector<U8> out(6152 + 64, 0xEE);
        EXPECT_EQ(GetPdList(15, 0, reinterpret_cast<KX_PD_LIST*>(out.data())), 0);
        const size_t copied = 32 + 24 * c.copiedEntries;
        EXPECT_EQ(out[copied - 1], 0x5A);
        EXPECT_EQ(out[copied], 0xEE);
    }

    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) {
        std::memset(p->pData, 0x5A, p->dataSize);
        return 0x800A;
    });
    std::vector<U8> out(6152, 0xEE);
    EXPECT_EQ(GetPdList(15, 0, reinterpret_cast<KX_PD_LIST*>(out.data())), 0x800A);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(GetPdList(15, 0, nullptr), -1);
}

TEST(HbaHelpers, DriveRecordsAreCachedPerProcessorByDeviceId) {
    U16 seq = 0;
    U32 status = 0;
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) {
        EXPECT_EQ(p->cmdType, QJ_PD_CMD_TYPE);
        EXPECT_EQ(p->cmd, QJ_GET_PD_INFO);
        EXPECT_EQ(p->dataSize, 512u);
        auto* info = static_cast<KX_PD_INFO*>(p->pData);
        info->ref.deviceId = p->pdRef.deviceId;
        info->ref.seqNum = ++seq;
        return status;
    });
    clearPdInfoList();
    KX_PD_INFO info;
    EXPECT_EQ(getPdInfo(15, 0, 9, &info, false), 0);
    EXPECT_EQ(getPdInfo(15, 0, 9, &info, false), 0);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].param.pdRef.deviceId, 9);
    EXPECT_EQ(info.ref.seqNum, 1);

    // A forced read asks again and appends; the first record still answers.
    EXPECT_EQ(getPdInfo(15, 0, 9, &info, true), 0);
    EXPECT_EQ(info.ref.seqNum, 2);
    EXPECT_EQ(pdInfoList->getCount(), 2);
    EXPECT_EQ(getPdInfo(15, 0, 9, &info, false), 0);
    EXPECT_EQ(info.ref.seqNum, 1);
    EXPECT_EQ(calls().size(), 2u);

    // A failed read caches nothing and leaves the record alone.
    status = 0x820C;
    std::memset(&info, 0xEE, sizeof(info));
    EXPECT_EQ(getPdInfo(15, 0, 10, &info, false), 0x820C);
    EXPECT_EQ(info.ref.deviceId, 0xEEEE);
    EXPECT_EQ(pdInfoList->getCount(), 2);
    clearPdInfoList();
}

TEST(HbaHelpers, VolumeListAndDriveStateCommands) {
    fakehba::reset([](int library, QJ_LIB_CMD_PARAM_T*) {
        // The IT library serves none of these.
        return library == 15 ? QJ_STATUS_INVALID_CMD : 0u;
    });
    EXPECT_EQ(makeDriveOnline(15, 2, 0x21, 5), 0x800E);
    EXPECT_EQ(makeDriveOffline(16, 2, 0x22, 6), 0);
    KX_LD_LIST volumes;
    EXPECT_EQ(GetLdList(16, 2, &volumes), 0);
    EXPECT_EQ(GetLdList(16, 2, nullptr), -1);
    ASSERT_EQ(calls().size(), 3u);

    struct Expected {
        U8 type, cmd;
        U16 deviceId, seqNum;
        U32 dataSize;
        bool data;
    };
    const Expected expected[] = {
        {QJ_PD_CMD_TYPE, QJ_MAKE_ONLINE, 0x21, 5, 0, false},
        {QJ_PD_CMD_TYPE, QJ_MAKE_OFFLINE, 0x22, 6, 0, false},
        {QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, 0, 0, 4104, true},
    };
    for (size_t i = 0; i < 3; ++i) {
        const QJ_LIB_CMD_PARAM_T& p = calls()[i].param;
        EXPECT_EQ(p.cmdType, expected[i].type) << i;
        EXPECT_EQ(p.cmd, expected[i].cmd) << i;
        EXPECT_EQ(p.ctrlId, 2u) << i;
        EXPECT_EQ(p.pdRef.deviceId, expected[i].deviceId) << i;
        EXPECT_EQ(p.pdRef.seqNum, expected[i].seqNum) << i;
        EXPECT_EQ(p.dataSize, expected[i].dataSize) << i;
        EXPECT_EQ(p.pData != nullptr, expected[i].data) << i;
    }
}

TEST(HbaTextHelpers, CharToIntReadsDigitsOfTheBase) {
    struct Case {
        char ch;
        int base;
        int value;
    };
    const Case cases[] = {{'f', 16, 15}, {'F', 16, 15},     {'0', 16, 0},
                          {'a', 16, 10}, {'g', 16, 255},    {'9', 8, 255},
                          {'7', 8, 7},   {'\xE1', 16, 255}, {'{', 16, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(CharToInt(c.ch, c.base), c.value) << c.ch << " base " << c.base;
}

TEST(HbaTextHelpers, ConvertHexSplitsUpTo16DigitsIntoTwoWords) {
    struct Case {
        const char* text;
        bool ok;
        unsigned low, high;
    };
    const Case cases[] = {
        {"0x1A", true, 0x1A, 0},
        {"0X12345678", true, 0x12345678, 0},
        {"123456789", true, 0x23456789, 0x1},
        {"0xfedcba9876543210", true, 0x76543210, 0xFEDCBA98},
        {"", true, 0, 0},
        {"0x", true, 0, 0},
        {"12345678901234567", false, 0, 0},
        {"0x12G4", false, 0, 0},
        // The high word was stored before the low part failed.
        {"0x1234567890ABCDEZ", false, 0, 0x12345678},
        {"ABCDEF0123456Z", false, 0, 0xABCDEF},
    };
    for (const Case& c : cases) {
        unsigned low = 99, high = 99;
        EXPECT_EQ(ConvertHex(c.text, &low, &high), c.ok) << c.text;
        EXPECT_EQ(low, c.low) << c.text;
        EXPECT_EQ(high, c.high) << c.text;
    }
    unsigned low = 1, high = 1;
    EXPECT_FALSE(ConvertHex(nullptr, &low, &high));
    EXPECT_EQ(low, 0u);
    EXPECT_FALSE(ConvertHex("1", nullptr, &high));
}

TEST(HbaTextHelpers, TrimEndSpacesLeavesAtLeastOneBlank) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {{"word  ", "word"}, {"word\t", "word"}, {"a b \n", "a b"},
                          {"   ", " "},       {"", " "},          {"keep", "keep"}};
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        trimEndSpaces(buffer);
        EXPECT_STREQ(buffer, c.trimmed) << "'" << c.text << "'";
    }
}

}  // namespace
