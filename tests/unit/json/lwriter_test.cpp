#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/PelUtil/json/Lwriter.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/unit/json/support.h"

namespace {

using jsontest::FdCapture;
using jsontest::OutputTest;

class TextWriterTest : public OutputTest {
  protected:
    // The text as a reader sees it, entities decoded (the escaping itself is
    // the output path's business).
    static std::string textOf(const json::Object& result) {
        FdCapture out(1);
        json::Writer::Write(result);
        return jsontest::xmlUnescape(out.finish());
    }

    static json::Object row(const std::vector<std::pair<std::string, json::UnknownElement>>& m) {
        json::Object object;
        for (const auto& member : m)
            object[member.first] = member.second;
        return object;
    }
};

TEST_F(TextWriterTest, OneControllerResultMatchesTheGoldenText) {
    EXPECT_EQ(textOf(jsontest::driveListResult()),
              jsontest::fixture("drive_list_result.table.txt"));
}

TEST_F(TextWriterTest, MembersBetweenTableMarkersPrintAsOneRow) {
    json::Object result;
    result["Begin Table"] = json::String("ignored");
    result["A"] = json::String("x");
    result["BB"] = json::Number(5);
    result["End Table"] = json::Null();
    EXPECT_EQ(textOf(result), "A BB \n-----\nx  5 \n");
}

TEST_F(TextWriterTest, ArraysInRowsPrintAsNumberedTablesAfterTheTable) {
    json::Array pds0, pds1;
    pds0.Insert(row({{"PD", json::Number(1)}}));
    pds1.Insert(row({{"PD", json::Number(2)}}));
    json::Array rows;
    rows.Insert(row({{"DG", json::Number(0)}, {"PDs", pds0}}));
    rows.Insert(row({{"DG", json::Number(1)}, {"PDs", pds1}}));
    json::Object result;
    result["Groups"] = rows;

    const std::string expected =
        "\nGroups :\n======\n\n"
        "-------------\n"
        "DG PDs       \n"
        "-------------\n"
        " 0 <PDs 0>   \n"
        " 1 <PDs 1>   \n"
        "-------------\n"
        "\n<PDs 0>:\n=======\n\n"
        "---\n"
        "PD \n"
        "---\n"
        " 1 \n"
        "---\n"
        "\n<PDs 1>:\n=======\n\n"
        "---\n"
        "PD \n"
        "---\n"
        " 2 \n"
        "---\n"
        "\n";
    EXPECT_EQ(textOf(result), expected);
}

TEST_F(TextWriterTest, ObjectsInRowsPrintAsKeyValueSections) {
    json::Object detail;
    detail["Temp"] = json::Number(40);
    json::Array rows;
    rows.Insert(row({{"ID", json::Number(0)}, {"Info", detail}}));
    json::Object result;
    result["List"] = rows;
    EXPECT_EQ(textOf(result),
              "\nList :\n====\n\n"
              "--------------\n"
              "ID Info       \n"
              "--------------\n"
              " 0 <Info 0>   \n"
              "--------------\n"
              "\n<Info 0>:\n========\nTemp = 40\n"
              "\n");
}

TEST_F(TextWriterTest, AnArrayOfScalarsIsOneEmptyLineAndDoesNotBlockTheNextTable) {
    json::Array scalars;
    scalars.Insert(json::String("a"));
    scalars.Insert(row({{"X", json::Number(1)}}));
    json::Array rows;
    rows.Insert(row({{"X", json::Number(1)}}));
    json::Object result;
    result["S"] = scalars;
    result["T"] = rows;
    EXPECT_EQ(textOf(result), "\nS :\n=\n\n\n\nT :\n=\n\n--\nX \n--\n1 \n--\n\n");
}

TEST_F(TextWriterTest, AmpersandNamesAndHiddenMembers) {
    json::Array rows;
    rows.Insert(row({{"Serial&", json::String("S1")}}));
    json::Object result;
    result["Serial&"] = json::String("abc");
    result["Object Information"] = json::String("hidden");
    result["Serials"] = rows;
    EXPECT_EQ(textOf(result),
              "Serial = abc\n"
              "\nSerials :\n=======\n\n"
              "--------\n"
              "        \n"
              "--------\n"
              "S1      \n"
              "--------\n"
              "\n");
}

TEST_F(TextWriterTest, HexDumpTextBreaksEvery48CharactersOutsideTables) {
    std::string dump;
    for (int i = 0; i < 100; ++i)
        dump += static_cast<char>('a' + i % 26);
    json::Array rows;
    rows.Insert(row({{"D", json::String(dump, json::String::HexDump)}}));
    json::Object result;
    result["Dump"] = json::String(dump, json::String::HexDump);
    result["Rows"] = rows;

    std::string text = textOf(result);
    std::string expectedLine = "Dump = \n" + dump.substr(0, 48) + "\n" + dump.substr(48, 48) +
                               "\n" + dump.substr(96) + "\n";
    EXPECT_EQ(text.substr(0, expectedLine.size()), expectedLine);
    EXPECT_NE(text.find("\n" + dump + " \n"), std::string::npos) << text;
}

TEST_F(TextWriterTest, CellsAreMatchedToColumnsByName) {
    json::Array pds;
    pds.Insert(row({{"PD", json::Number(7)}}));
    json::Array rows;
    rows.Insert(
        row({{"A", json::String("a1")}, {"N", json::Number(10)}, {"B", json::String("b1")}}));
    // Another order: each value still stands under its own column.
    rows.Insert(
        row({{"B", json::String("b2")}, {"N", json::Number(2)}, {"A", json::String("a2")}}));
    // Missing members leave their cells blank, never a neighbour's value;
    // a member no column is named for is not shown.
    rows.Insert(row({{"A", json::String("a3")}, {"Z", json::String("zz")}}));
    // A nested table is numbered by the cells its column took before it.
    rows.Insert(row({{"N", json::Number(4)}, {"B", pds}}));
    json::Object result;
    result["R"] = rows;
    EXPECT_EQ(textOf(result),
              "\nR :\n=\n\n--------------\n"
              "A   N B       \n"
              "--------------\n"
              "a1 10 b1      \n"
              "a2  2 b2      \n"
              "a3            \n"
              "    4 <B 2>   \n"
              "--------------\n"
              "\n<B 2>:\n=====\n\n---\nPD \n---\n 7 \n---\n\n");
}

// A status table whose rows name their object under different words: the
// first member of a row, when no column is named for it, stands in the first
// column; a first member named for a later column stays in that one.
TEST_F(TextWriterTest, ARowsObjectUnderAnotherWordFillsTheFirstColumn) {
    json::Array rows;
    rows.Insert(row({{"VD", json::String("/c3/v7")}, {"ErrCd", json::Number(255)}}));
    rows.Insert(row({{"Drive", json::String("/c3/v0")}, {"ErrCd", json::Number(0)}}));
    rows.Insert(row({{"ErrCd", json::Number(4)}}));
    json::Object result;
    result["R"] = rows;
    EXPECT_EQ(textOf(result),
              "\nR :\n=\n\n-------------\n"
              "VD     ErrCd \n"
              "-------------\n"
              "/c3/v7   255 \n"
              "/c3/v0     0 \n"
              "           4 \n"
              "-------------\n"
              "\n");
}

TEST_F(TextWriterTest, LegacyMessagesInRowsAreNoColumns) {
    json::Array rows;
    rows.Insert(row({{"Name", json::String("n")}, {"Legacy Message", json::String("x")}}));
    json::Object result;
    result["R"] = rows;
    EXPECT_EQ(textOf(result), "\nR :\n=\n\n-----\nName \n-----\nn    \n-----\n\n");
}

TEST_F(TextWriterTest, ScalarKeyValueForms) {
    struct Case {
        json::UnknownElement value;
        std::string line;
    };
    const std::vector<Case> cases = {
        {json::Number(255, json::Number::HexDump), "V = 0xFF\n"},
        {json::Number(-3), "V = 255\n"},
        {json::Number(-3, json::Number::HexDump), "V = 0xFF\n"},
        {json::Number(26, json::Number::NoDecimal), "V = 0x1A\n"},
        {json::RealNumber(7), "V = 7.00\n"},
        {json::RealNumber(7, json::RealNumber::NoDecimal), "V = 7\n"},
        {json::Boolean(true), "V = true\n"},
        {json::Null(), "V = null\n"},
        {json::String(std::string("a%sb")), "V = a%sb\n"},
    };
    for (const Case& c : cases) {
        json::Object result;
        result["V"] = c.value;
        EXPECT_EQ(textOf(result), c.line);
    }
}

TEST_F(TextWriterTest, HexNumbersInCells) {
    json::Array rows;
    rows.Insert(row({{"N", json::Number(255, json::Number::HexDump)}}));
    json::Object result;
    result["R"] = rows;
    EXPECT_EQ(textOf(result), "\nR :\n=\n\n-----\n   N \n-----\n0xFF \n-----\n\n");
}

TEST_F(TextWriterTest, EmptyArrayMemberPrintsOnlyItsTitle) {
    json::Object result;
    result["Nothing"] = json::Array();
    result["Empty"] = json::Object();
    EXPECT_EQ(textOf(result), "\nNothing :\n=======\n\n\nEmpty :\n=====\n\n");
}

TEST_F(TextWriterTest, LongNestedTitlesAreKeptWhole) {
    std::string name(400, 'n');
    json::Array inner;
    inner.Insert(row({{"X", json::Number(1)}}));
    json::Array rows;
    rows.Insert(row({{name, inner}}));
    json::Object result;
    result["R"] = rows;
    std::string text = textOf(result);
    EXPECT_NE(text.find("\n<" + name + " 0>:\n" + std::string(name.size() + 4, '=') + "\n"),
              std::string::npos);
}

}  // namespace
