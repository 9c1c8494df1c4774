/*
 * Checks how OsThPrint sends text to the screen and to the output file. The display mask picks the
 * targets, and a page length above zero makes the screen pause for a character after so many
 * lines. File text is gathered in a buffer and reaches the file when the buffer would overflow,
 * when a print is marked complete, or when the printer is destroyed. The globals DriveFull and
 * errorCase report a failed write and a file that cannot be opened, so the fixture clears them
 * around each test.
 */
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cli/ThUtil/OsThPrint.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/FileIO/RunOutputFile.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StdinFrom.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::StdinFrom;
using testsupport::writeFile;

// The prompt is expected with its entities as they stand, although ordinary text such as "<line>"
// is printed unescaped.
const char kPrompt[] = "Press &lt;ENTER&gt; to continue....\n";

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DriveFull = false;
        errorCase = false;
    }
    void TearDown() override {
        DriveFull = false;
        errorCase = false;
        // The next test's "out.txt" is a file of its own scratch folder.
        runoutput::reset();
    }

    // A test can end the printer early by closing its scope or resetting the pointer, which
    // triggers the write at exit. A printer still alive at the end of the test body goes before
    // TearDown, while the scratch folder is still there.
    std::unique_ptr<OsThPrint> printer(U8 mask, U8 pageLines = 0,
                                       const std::string& file = "out.txt") {
        auto p = std::make_unique<OsThPrint>();
        p->setDisplayValue(mask);
        p->setPageBreakLineCount(pageLines);
        p->setFileName(file);
        return p;
    }

    std::string screenOf(OsThPrint& p, const std::string& text, bool complete = false) {
        testing::internal::CaptureStdout();
        p.print(text, complete);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    ScratchDir dir_;
};

TEST_F(PrintTest, StartsWithBothOutputsNoPagingAndNoFileName) {
    OsThPrint p;
    EXPECT_EQ(p.getDisplayValue(), DISPLAY_VALUE_BOTH);
    EXPECT_EQ(p.getPageBreakLineCount(), 0);
    EXPECT_EQ(p.getFileName(), "");
    EXPECT_EQ(p.getCurLine(), 0);
    EXPECT_EQ(ThPrint::getInstance(), ThPrint::getInstance());
}

TEST_F(PrintTest, UnpagedScreenTextIsWrittenUnchanged) {
    auto p = printer(DISPLAY_VALUE_SCREEN);
    EXPECT_EQ(screenOf(*p, "one <line>\ntwo\n"), "one <line>\ntwo\n");
    // Without paging the line counter is not touched, though two lines were printed.
    EXPECT_EQ(p->getCurLine(), 0);
    EXPECT_FALSE(fileExists("out.txt"));
}

TEST_F(PrintTest, PagedScreenPausesAfterEachPageAndReadsOneCharacter) {
    StdinFrom input("ab");
    auto p = printer(DISPLAY_VALUE_SCREEN, 2);
    // The second newline fills the page of 2, so the prompt appears, "a" is read and the counter
    // returns to 0. "l3" has no newline and leaves it there.
    EXPECT_EQ(screenOf(*p, "l1\nl2\nl3"), std::string("l1\nl2\n") + kPrompt + "l3");
    EXPECT_EQ(p->getCurLine(), 0);
    // Exactly one character was taken for the pause.
    EXPECT_EQ(std::getchar(), 'b');
}

TEST_F(PrintTest, PagedTextWithoutNewlineDoesNotCountAsALine) {
    StdinFrom input("");
    auto p = printer(DISPLAY_VALUE_SCREEN, 2);
    // Starts one line short of a full page, so a wrongly counted text would bring up the prompt at
    // once.
    p->setCurLine(1);
    EXPECT_EQ(screenOf(*p, "no newline"), "no newline");
    EXPECT_EQ(p->getCurLine(), 1);
    // The count carries over to the next text.
    EXPECT_EQ(screenOf(*p, "x\ny\n"), std::string("x\n") + kPrompt + "y\n");
    EXPECT_EQ(p->getCurLine(), 1);
}

TEST_F(PrintTest, PausesOnAClosedStandardInputDoNotHang) {
    StdinFrom input("", true);
    auto p = printer(DISPLAY_VALUE_SCREEN, 1);
    // With a page of one line each line is followed by the prompt. Reading from the closed
    // descriptor fails at once, and the printer goes on as if a character had come.
    EXPECT_EQ(screenOf(*p, "a\nb\n"), std::string("a\n") + kPrompt + "b\n" + kPrompt);
    EXPECT_EQ(p->getCurLine(), 0);
}

TEST_F(PrintTest, FailedOutputFileStopsPagedButNotUnpagedScreenOutput) {
    // Set by hand to stand for an earlier failed write; neither printer here writes to a file
    // itself.
    DriveFull = true;
    auto paged = printer(DISPLAY_VALUE_SCREEN, 5);
    EXPECT_EQ(screenOf(*paged, "a\nb\n"), "");
    // The text has two lines, but the counter stands at 1 and nothing was shown.
    EXPECT_EQ(paged->getCurLine(), 1);
    auto unpaged = printer(DISPLAY_VALUE_SCREEN, 0);
    EXPECT_EQ(screenOf(*unpaged, "a\nb\n"), "a\nb\n");
}

TEST_F(PrintTest, FileTextIsGatheredUntilTheBufferWouldOverflow) {
    const std::string full(2047, 'a');
    {
        auto p = printer(DISPLAY_VALUE_FILE);
        p->print(full, false);
        EXPECT_EQ(readFile("out.txt"), "");
        // The 2047 bytes fit exactly, so the first print wrote nothing. This byte would be the
        // 2048th, so the full buffer goes out first and "b" waits alone.
        p->print("b", false);
        EXPECT_EQ(readFile("out.txt"), full);
    }
    // The one byte still pending is written at exit.
    EXPECT_EQ(readFile("out.txt"), full + "b");
}

TEST_F(PrintTest, TextLongerThanTheBufferIsWrittenWhole) {
    const std::string longText(3000, 'L');
    {
        auto p = printer(DISPLAY_VALUE_FILE);
        p->print("0123456789", false);
        p->print(longText, false);
        // The 10 pending bytes go out before the 3000 new ones, which keeps the order, and neither
        // waits for a complete print.
        EXPECT_EQ(readFile("out.txt"), "0123456789" + longText);
        p->print("tail", false);
    }
    EXPECT_EQ(readFile("out.txt"), "0123456789" + longText + "tail");
}

TEST_F(PrintTest, CompleteWritesPendingAndCurrentTextOnceEach) {
    writeFile("out.txt", "before|");
    {
        auto p = printer(DISPLAY_VALUE_FILE);
        p->print("0123456789", false);
        p->print("X", true);
        EXPECT_EQ(readFile("out.txt"), "before|0123456789X");
        // Someone else may append between blocks.
        writeFile("out.txt", readFile("out.txt") + "[writer]");
        // Nothing is pending, so a complete print of an empty text adds nothing. The file is
        // appended to: "before|" and "[writer]" both survive.
        p->print("", true);
        p->print("next", false);
    }
    EXPECT_EQ(readFile("out.txt"), "before|0123456789X[writer]next");
}

TEST_F(PrintTest, UnopenableFileSetsErrorCaseAndKeepsTheText) {
    // An empty name cannot be opened. The error shows only with the complete print, since the
    // first text merely goes into the buffer.
    auto p = printer(DISPLAY_VALUE_FILE, 0, "");
    p->print("first ", false);
    EXPECT_FALSE(errorCase);
    p->print("second", true);
    EXPECT_TRUE(errorCase);
    EXPECT_FALSE(DriveFull);
    p->setFileName("late.txt");
    p->print(" third", true);
    EXPECT_EQ(readFile("late.txt"), "first second third");
}

TEST_F(PrintTest, FailedBlockWriteSetsDriveFullAndWritesNothingTwice) {
    // On Linux this device opens normally but refuses writes with "no space left", so the failure
    // shows as DriveFull and not as errorCase. Unlike text kept after a failed open, this text is
    // dropped.
    auto p = printer(DISPLAY_VALUE_FILE, 0, "/dev/full");
    p->print("pending", false);
    EXPECT_FALSE(DriveFull);
    p->print("now", true);
    EXPECT_TRUE(DriveFull);
    EXPECT_FALSE(errorCase);
    // Nothing is left to be offered again at exit.
    p->setFileName("out.txt");
    // Destroying the printer would create out.txt if any text were still pending.
    p.reset();
    EXPECT_FALSE(fileExists("out.txt"));
}

TEST_F(PrintTest, BothOutputsGetTheSameText) {
    auto p = printer(DISPLAY_VALUE_BOTH);
    EXPECT_EQ(screenOf(*p, "both\n", true), "both\n");
    EXPECT_EQ(readFile("out.txt"), "both\n");
}

TEST_F(PrintTest, MaskNoneHasNoEffect) {
    {
        auto p = printer(DISPLAY_VALUE_NONE);
        EXPECT_EQ(screenOf(*p, "nothing\n", true), "");
    }
    EXPECT_FALSE(fileExists("out.txt"));
    EXPECT_FALSE(errorCase);
}

TEST_F(PrintTest, ThPrintShorthandUsesTheProcessPrinter) {
    // This printer outlives the test, so its mask is put back at the end.
    ThPrint* p = ThPrint::getInstance();
    const U8 mask = p->getDisplayValue();
    p->setDisplayValue(DISPLAY_VALUE_SCREEN);
    testing::internal::CaptureStdout();
    TH_PRINT("a & b\n");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a & b\n");
    p->setDisplayValue(mask);
}

}  // namespace
