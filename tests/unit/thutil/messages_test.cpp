/*
 * Checks the message table, the lookup of a text by its id, and the two ways of printing a
 * message. The table tests read gMessages directly, while the others go through ThMessage,
 * PRINT_MESSAGE and FPRINT_MESSAGE. Printing to the screen or the output file passes through the
 * one ThPrint instance, whose mask and file name the fixture saves and restores around each test.
 * The two paths differ: PRINT_MESSAGE escapes the text and cuts it at 2047 characters,
 * FPRINT_MESSAGE leaves it unescaped and cuts it at 1023.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "cli/ThMesg/ThMessage.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "tests/support/ScratchDir.h"

namespace {

using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Scans the table from the start and returns the first row with this id, or nullptr when no row
// has it. The result points into the table itself.
const ThMessageEntry* findEntry(U32 id) {
    for (std::size_t i = 0; i < gMessagesCount; ++i) {
        if (gMessages[i].messageId == id)
            return &gMessages[i];
    }
    return nullptr;
}

TEST(MessageTable, HoldsAllEntriesEndingWithTheMarker) {
    ASSERT_EQ(gMessagesCount, 104u);
    EXPECT_EQ(gMessages[0].messageId, 0u);
    EXPECT_STREQ(gMessages[0].text, "Application Completed Successfully.\n");
    // With 104 rows the last index is 103, and that row is the end marker, so a row added to the
    // table also moves these numbers.
    EXPECT_EQ(gMessages[103].messageId, 0xFFFFFFFFu);
    EXPECT_STREQ(gMessages[103].name, "MSGID_LAST");
    EXPECT_STREQ(gMessages[103].text, "Last Message String.");
}

struct KnownMessage {
    U32 id;
    const char* text;
};

TEST(MessageTable, KnownRowsAreTakenOverByteForByte) {
    const KnownMessage known[] = {
        {MSGID_THM_EXIT_CODE, "\nExit Code: 0x%02x\n"},
        {0x10001,
         "\n\rInvalid input at or near token %s                                           \n"},
        {225842,
         "Generating detailed summary of the adapter, it may take a while to complete.\n\n"},
        {MSGID_CP_ADP_FLS_DL_FAIL, "ERROR: Failed to Download Flash. Stop!!!\n"},
        {0x36113, "Adapter %d: Operation failed.\n"},
        {MSGID_CP_WARN_SELF_TEST,
         "Starting self test and retrieving POH of the drive.Please wait..\n\n"},
    };
    for (const KnownMessage& k : known) {
        const ThMessageEntry* entry = findEntry(k.id);
        // An ASSERT, because the next line would dereference a null entry.
        ASSERT_NE(entry, nullptr) << std::hex << k.id;
        EXPECT_STREQ(entry->text, k.text) << std::hex << k.id;
    }
}

TEST(MessageIds, EnumerationCarriesTheTableValues) {
    EXPECT_EQ(MSGID_DEFAULT, 0x0u);
    EXPECT_EQ(MSGID_COMMON_ANYSTR, 1u);
    EXPECT_EQ(MSGID_COMMON_NEWLINE, 2u);
    EXPECT_EQ(MSGID_THM_EXIT_CODE, 0x80002u);
    EXPECT_EQ(MSGID_CP_FILEOPEN_FAIL, 0x30009u);
    EXPECT_EQ(MSGID_CP_ADP_FLS_DL_FAIL, 202764u);
    EXPECT_EQ(MSGID_CP_WARN_SELF_TEST, 0x37240u);
    EXPECT_EQ(MSGID_LAST, 0xFFFFFFFFu);
    EXPECT_EQ(MSGID_PARSER_INVALIDOPTION, 0x20001u);
    // An id may be named in the enumeration and still have no row. Looking up or printing such an
    // id (0x20001) gives an empty text, as later tests check.
    EXPECT_EQ(findEntry(MSGID_PARSER_INVALIDOPTION), nullptr);
}

TEST(ThMessageTest, LooksUpTheTextOfItsId) {
    ThMessage message(MSGID_COMMON_ADPNUM);
    EXPECT_EQ(message.getMessageId(), 0x12u);
    EXPECT_EQ(message.getMessageString(), "Adapter #%d\n\n");
    EXPECT_EQ(ThMessage(0x20001).getMessageString(), "");
    EXPECT_EQ(ThMessage(0x99999).getMessageString(), "");
}

// ThPrint is shared by the whole process, so a mask or file name left changed would leak into
// later tests. The scratch folder is a member and therefore outlives TearDown.
class PrintMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ThPrint* p = ThPrint::getInstance();
        savedMask_ = p->getDisplayValue();
        savedName_ = p->getFileName();
        p->setDisplayValue(DISPLAY_VALUE_SCREEN);
    }
    void TearDown() override {
        ThPrint* p = ThPrint::getInstance();
        p->setDisplayValue(savedMask_);
        p->setFileName(savedName_);
    }

    template <typename... Args>
    std::string screenOf(U32 id, Args... args) {
        testing::internal::CaptureStdout();
        PRINT_MESSAGE(id, args...);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    ScratchDir dir_;
    U8 savedMask_ = 0;
    std::string savedName_;
};

TEST_F(PrintMessageTest, FormatsTheMessageWithItsArguments) {
    EXPECT_EQ(screenOf(MSGID_THM_EXIT_CODE, 1), "\nExit Code: 0x01\n");
    EXPECT_EQ(screenOf(MSGID_CP_RL_RMFAIL, 3), "\nAdapter #3: Failed to get RM instance\n");
}

TEST_F(PrintMessageTest, IdWithoutTextPrintsNothing) {
    EXPECT_EQ(screenOf(0x20001), "");
    EXPECT_EQ(screenOf(0xDEAD), "");
}

TEST_F(PrintMessageTest, EscapesTheFormattedTextForTheEnvelope) {
    // The markup characters become entities and the control byte 0x01 becomes a blank, which is
    // the last character expected.
    EXPECT_EQ(screenOf(MSGID_COMMON_ANYSTR, "<a & 'b'> \"c\"\x01"),
              "&lt;a &amp; &apos;b&apos;&gt; &quot;c&quot; ");
    // The escaping is not limited to four times the formatting bound.
    const std::string many(2047, '<');
    // The bound counts characters before escaping: 2047 of "<" pass uncut and grow to 2047 * 4 =
    // 8188 characters on the screen.
    std::string expected;
    for (int i = 0; i < 2047; ++i)
        expected += "&lt;";
    EXPECT_EQ(screenOf(MSGID_COMMON_ANYSTR, many.c_str()), expected);
}

TEST_F(PrintMessageTest, CutsTheFormattedTextAt2047Characters) {
    const std::string longText(3000, 'x');
    EXPECT_EQ(screenOf(MSGID_COMMON_ANYSTR, longText.c_str()), std::string(2047, 'x'));
}

TEST_F(PrintMessageTest, ExitCodeMessageCompletesTheOutputFile) {
    ThPrint* p = ThPrint::getInstance();
    p->setFileName("out.txt");
    p->setDisplayValue(DISPLAY_VALUE_FILE);
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "pending ");
    // The text is still held in memory here. readFile also gives "" for a missing file, so this
    // does not tell whether the file exists yet.
    EXPECT_EQ(readFile("out.txt"), "");
    // The exit code message is what pushes the pending text out, followed by its own: 0x20 through
    // %02x gives "20".
    PRINT_MESSAGE(MSGID_THM_EXIT_CODE, 0x20);
    EXPECT_EQ(readFile("out.txt"), "pending \nExit Code: 0x20\n");
}

TEST(FprintMessageTest, WritesUnescapedAndBounded) {
    ScratchDir dir;
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->fopen("msg.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FPRINT_MESSAGE(file, MSGID_CP_FILEOPEN_FAIL, "<a&b>"), 0);
    // An id without a text writes nothing and still counts as success.
    EXPECT_EQ(FPRINT_MESSAGE(file, 0x20001), 0);
    const std::string longText(2000, 'y');
    EXPECT_EQ(FPRINT_MESSAGE(file, MSGID_COMMON_ANYSTR, longText.c_str()), 0);
    io->fclose(file);
    // Of the 2000 characters of the last message 1023 are left, and "<a&b>" stands as it was
    // given.
    EXPECT_EQ(readFile("msg.txt"), "ERROR: Failed to open file <a&b>.\n" + std::string(1023, 'y'));
}

TEST(FprintMessageTest, FailedWriteGivesMinusOneAndKeepsTheFileOpen) {
    ScratchDir dir;
    writeFile("ro.txt", "");
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->fopen("ro.txt", "r");
    ASSERT_NE(file, nullptr);
    // The file was opened for reading, so the write fails. The handle still belongs to the caller,
    // and the close below must succeed.
    EXPECT_EQ(FPRINT_MESSAGE(file, MSGID_COMMON_NEWLINE), -1);
    EXPECT_EQ(io->fclose(file), 0);
}

}  // namespace
