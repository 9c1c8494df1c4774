#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelError/PelError.h"

namespace {

int entryCount() {
    return getErrorStringsSize() / static_cast<int>(sizeof(OxuErrorMsgEntry));
}

TEST(OxuStatusTable, HoldsOneEntryPerTextAndOneForTheInvalidStatus) {
    // 170 codes with a text (1-90 and 95-174) and the entry of 255.
    EXPECT_EQ(entryCount(), 171);
    EXPECT_EQ(getErrorStringsSize(), 171 * 16);
    EXPECT_EQ(getErrorStringsSizeTIX(), getErrorStringsSize());
}

TEST(OxuStatusTable, BothTablesHoldTheSameCodesInTheSameOrder) {
    std::set<int> seen;
    for (int i = 0; i < entryCount(); ++i) {
        EXPECT_EQ(OxuMWCliErrorMsg[i].code, OxuMWCliErrorMsgTIX[i].code) << "entry " << i;
        EXPECT_TRUE(seen.insert(OxuMWCliErrorMsg[i].code).second) << OxuMWCliErrorMsg[i].code;
    }
}

TEST(OxuStatusTable, InvalidStatusStandsBetween88And89) {
    int at = -1;
    for (int i = 0; i < entryCount(); ++i) {
        if (OxuMWCliErrorMsg[i].code == 255)
            at = i;
    }
    ASSERT_GT(at, 0);
    EXPECT_EQ(OxuMWCliErrorMsg[at - 1].code, 88);
    EXPECT_EQ(OxuMWCliErrorMsg[at + 1].code, 89);
}

TEST(OxuStatusTable, LongestTextFitsTheCallersBuffer) {
    size_t longest = 0;
    for (int i = 0; i < entryCount(); ++i) {
        longest = std::max(longest, std::strlen(OxuMWCliErrorMsg[i].text));
        longest = std::max(longest, std::strlen(OxuMWCliErrorMsgTIX[i].text));
    }
    EXPECT_EQ(longest, 97u);
}

struct TextCase {
    int status;
    const char* standard;  // null: no entry
    const char* oem;
};

class OxuStatusText : public testing::TestWithParam<TextCase> {};

TEST_P(OxuStatusText, StandardAndOemWording) {
    const TextCase& c = GetParam();
    const char* standard = getOxuStatusText(c.status, false);
    const char* oem = getOxuStatusText(c.status, true);
    if (c.standard == nullptr) {
        EXPECT_EQ(standard, nullptr);
        EXPECT_EQ(oem, nullptr);
        return;
    }
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(oem, nullptr);
    EXPECT_STREQ(standard, c.standard);
    EXPECT_STREQ(oem, c.oem);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, OxuStatusText,
    testing::Values(TextCase{1, "command is not supported", "command is not supported"},
                    TextCase{2, "command invalid ", "command invalid "},
                    TextCase{9, "array index not valid", "span index not valid"},
                    TextCase{26, "reached maximum supported virtual disks",
                             "reached maximum supported Logical drives"},
                    TextCase{41, "", ""},
                    TextCase{67, "controller already has a securitykey/passphrase",
                             "adapter already has a passphrase"},
                    TextCase{90, "No EKM boot agent detected", "No EKM boot agent detected"},
                    TextCase{95, "Max configurable PDs is reached. This operation is not possible.",
                             "Max configurable PDs is reached. This operation is not possible."},
                    TextCase{122, " Selected virtual disk is a boot device ",
                             " Selected Logical drive is a boot device "},
                    TextCase{144, "OEM specific backplane authentication failure",
                             "OEM specific backplane authentication failure "},
                    TextCase{174, "Requested operation is not possible as FW activation is pending",
                             "Requested operation is not possible as FW activation is pending"},
                    // No entry, or outside the looked-up range.
                    TextCase{0, nullptr, nullptr}, TextCase{91, nullptr, nullptr},
                    TextCase{92, nullptr, nullptr}, TextCase{93, nullptr, nullptr},
                    TextCase{175, nullptr, nullptr}, TextCase{179, nullptr, nullptr},
                    TextCase{254, nullptr, nullptr}, TextCase{255, nullptr, nullptr},
                    TextCase{-1, nullptr, nullptr}, TextCase{0x8046, nullptr, nullptr}));

TEST(OxuStatusNumbering, NamesCarryTheirCodes) {
    EXPECT_EQ(OXU_STAT_OK, 0);
    EXPECT_EQ(OXU_STAT_INVALID_PARAMETER, 3);
    EXPECT_EQ(OXU_STAT_DEVICE_NOT_FOUND, 12);
    EXPECT_EQ(OXU_STAT_LD_MAX_CONFIGURED, 26);
    EXPECT_EQ(OXU_STAT_WRONG_STATE, 0x32);
    EXPECT_EQ(OXU_STAT_LOCK_KEY_EKM_NO_BOOT_AGENT, 90);
    EXPECT_EQ(OXU_STAT_PD_MAX_UNCONFIGURED, 95);
    EXPECT_EQ(OXU_STAT_FW_DOWNGRADE_NOT_ALLOWED, 179);
    EXPECT_EQ(OXU_STAT_INVALID_STATUS, 255);
}

TEST(PelError, ReadingTakesTheValueAndClearsIt) {
    SET_PELERROR(0x0201001A);
    EXPECT_EQ(GET_PELERROR(), 0x0201001Au);
    EXPECT_EQ(GET_PELERROR(), 0u);
}

TEST(PelError, EachWriteReplacesThePreviousOne) {
    SET_PELERROR(0x0201001A);
    PelError::setErrorNumber(0);
    EXPECT_EQ(PelError::getErrorNumber(), 0u);
    SET_PELERROR(7);
    SET_PELERROR(9);
    EXPECT_EQ(GET_PELERROR(), 9u);
}

}  // namespace
