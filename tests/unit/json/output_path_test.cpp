#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/json/Lwriter.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/unit/json/support.h"

namespace {

using json::Writer;
using jsontest::FdCapture;
using jsontest::OutputTest;

std::string varied(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += static_cast<char>(i % 64 == 63 ? '\n' : 'A' + i % 26);
    return text;
}

class OutputFileTest : public OutputTest {
  protected:
    void SetUp() override {
        OutputTest::SetUp();
        // ctest runs each case as a process of its own, side by side: each
        // needs a file of its own.
        path_ = testing::TempDir() + "writer_output_file." +
                testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                std::to_string(getpid()) + ".txt";
        std::remove(path_.c_str());
    }
    void TearDown() override {
        OutputTest::TearDown();
        std::remove(path_.c_str());
    }
    void selectFile(const std::string& name) {
        Writer::fileName = name;
        Writer::is_log_file_option_selected = true;
    }
    std::string path_;
};

TEST_F(OutputTest, LongTextArrivesWholeAndInOrder) {
    const std::string text = varied(10000);
    FdCapture out(1);
    Writer::puts(text.c_str());
    U32 held = Writer::string_buff_len;
    Writer::pageprint();
    EXPECT_EQ(out.finish(), text);
    EXPECT_LE(held, 2047u);
}

TEST_F(OutputTest, ATextThatFillsTheCacheExactlyStaysUntilMoreArrives) {
    const std::string full(2047, 'x');
    FdCapture out(1);
    Writer::puts(full.c_str());
    U32 heldAfterFull = Writer::string_buff_len;
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(heldAfterFull, 2047u);

    FdCapture more(1);
    Writer::puts("y");
    U32 heldAfterMore = Writer::string_buff_len;
    EXPECT_EQ(more.finish(), full + "y");
    EXPECT_EQ(heldAfterMore, 0u);
}

TEST_F(OutputTest, PrimitivesTakeTextsOfAnyLength) {
    const std::string text = varied(9000);
    FdCapture out(1);
    int formatted = Writer::printf("<%s>", text.c_str());
    int put = Writer::puts(text.c_str());
    int putNull = Writer::puts(nullptr);
    int formattedNull = Writer::printf(nullptr);
    Writer::putchar('\0');
    Writer::putchar('-', 3);
    Writer::putchar('-', 0);
    Writer::putchar('-', -2);
    Writer::cache_string(nullptr);
    Writer::pageprint();
    EXPECT_EQ(out.finish(), "&lt;" + text + "&gt;" + text + "---");
    EXPECT_EQ(formatted, 9002);
    EXPECT_EQ(put, 9000);
    EXPECT_EQ(putNull, 0);
    EXPECT_EQ(formattedNull, 0);
}

TEST_F(OutputTest, StandardOutputIsXmlEscapedWhateverTheLength) {
    const std::string quotes(3000, '"');
    FdCapture out(1);
    Writer::puts("a<b&c>\x01\xE9");
    Writer::puts(quotes.c_str());
    Writer::pageprint();
    std::string expected = "a&lt;b&amp;c&gt;  ";
    for (size_t i = 0; i < quotes.size(); ++i)
        expected += "&quot;";
    EXPECT_EQ(out.finish(), expected);
}

TEST_F(OutputTest, UnknownWriterPrintsNothingButFlushesWhatIsPending) {
    json::WriterFactory::setWriterType(json::WriterFactory::UnKnownWriter);
    FdCapture out(1);
    json::Writer::Write(jsontest::driveListResult());
    EXPECT_EQ(out.finish(), "");

    Writer::puts("pending");
    FdCapture again(1);
    json::Writer::Write(jsontest::driveListResult());
    EXPECT_EQ(again.finish(), "pending");
}

TEST_F(OutputTest, FactorySelectsByType) {
    EXPECT_EQ(json::WriterFactory::UnKnownWriter, json::UnKnownWriter);
    EXPECT_EQ(json::WriterFactory::JSONWriter, json::JSONWriter);
    EXPECT_EQ(json::WriterFactory::LegacyWriter, json::LegacyWriter);

    json::WriterFactory::setWriterType(json::WriterFactory::JSONWriter);
    EXPECT_EQ(json::WriterFactory::getWriterType(), json::JSONWriter);
    EXPECT_EQ(json::WriterFactory::getWriter(), static_cast<Writer*>(json::WriterFactory::jwriter));
    json::WriterFactory::setWriterType(json::WriterFactory::LegacyWriter);
    EXPECT_EQ(json::WriterFactory::getWriter(), static_cast<Writer*>(json::WriterFactory::lwriter));
    json::WriterFactory::setWriterType(json::WriterFactory::UnKnownWriter);
    EXPECT_EQ(json::WriterFactory::getWriter(), static_cast<Writer*>(json::WriterFactory::uwriter));
    EXPECT_NE(json::WriterFactory::jwriter, nullptr);
    EXPECT_NE(json::WriterFactory::lwriter, nullptr);
    EXPECT_NE(json::WriterFactory::uwriter, nullptr);
}

TEST_F(OutputTest, AccumulatorsArePublishedOnceForTheProcess) {
    json::Array* arrStat = g__arrStat;
    std::string* oprStr = g__OprStr;
    ASSERT_NE(arrStat, nullptr);
    ASSERT_NE(g__objObj, nullptr);
    ASSERT_NE(g__arrObjObj, nullptr);
    ASSERT_NE(g__errorDesc, nullptr);
    ASSERT_NE(oprStr, nullptr);
    gConstructor();
    EXPECT_EQ(g__arrStat, arrStat);
    EXPECT_EQ(g__OprStr, oprStr);
}

TEST_F(OutputTest, PagingWaitsAfterEachPageAndEndOfInputDoesNotHang) {
    Writer::lines_per_page = 3;
    Writer::lines_done = 0;
    jsontest::StdinFrom keys("");  // closed input: every wait returns at once
    FdCapture out(1);
    Writer::puts("1\n2\n3\n4\n5\n6\n7\n");
    Writer::pageprint();
    const std::string prompt = "Press Enter to continue\n";
    EXPECT_EQ(out.finish(), "1\n2\n3\n" + prompt + "4\n5\n6\n" + prompt + "7\n");
    EXPECT_EQ(Writer::lines_done, 1u);
}

TEST_F(OutputTest, PagingReadsOneKeyPerPage) {
    Writer::lines_per_page = 1;
    jsontest::StdinFrom keys("ab");
    FdCapture out(1);
    Writer::puts("x\ny\n");
    EXPECT_EQ(std::getchar(), EOF);  // both keys taken
    out.finish();
}

TEST_F(OutputFileTest, TextGoesToTheFileUnescapedAndIsAppended) {
    {
        FILE* file = std::fopen(path_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("before\n", file);
        std::fclose(file);
    }
    selectFile(path_);
    FdCapture out(1);
    Writer::puts("a<b&c>\x01\xE9\n");
    Writer::pageprint();
    Writer::puts("more\n");
    Writer::pageprint();
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(jsontest::readFile(path_), "before\na<b&c>\x01\xE9\nmore\n");
    EXPECT_FALSE(DriveFull);
    EXPECT_FALSE(errorCase);
}

TEST_F(OutputFileTest, FullDiskSetsDriveFull) {
    selectFile("/dev/full");
    Writer::puts("no room\n");
    Writer::pageprint();
    EXPECT_TRUE(DriveFull);
    EXPECT_EQ(Writer::string_buff_len, 0u);
}

TEST_F(OutputFileTest, UnopenableFileSetsErrorCaseAndTheNextFlushRetries) {
    selectFile(testing::TempDir() + "no-such-dir/out.txt");
    FdCapture out(1);
    Writer::puts("lost\n");
    Writer::pageprint();
    EXPECT_EQ(out.finish(), "");
    EXPECT_TRUE(errorCase);
    EXPECT_EQ(Writer::fh, nullptr);

    Writer::fileName = path_;
    Writer::puts("kept\n");
    Writer::pageprint();
    EXPECT_EQ(jsontest::readFile(path_), "kept\n");
}

TEST_F(OutputFileTest, TextTablesGoToTheFile) {
    selectFile(path_);
    FdCapture out(1);
    json::Writer::Write(jsontest::driveListResult());
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(jsontest::readFile(path_), jsontest::fixture("drive_list_result.table.txt"));
}

}  // namespace
