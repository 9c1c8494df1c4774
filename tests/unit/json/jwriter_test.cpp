#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "libmods/PelUtil/json/writer.h"
#include "tests/unit/json/support.h"

namespace {

using jsontest::FdCapture;
using jsontest::OutputTest;

class JsonWriterTest : public OutputTest {
  protected:
    void SetUp() override {
        OutputTest::SetUp();
        json::WriterFactory::setWriterType(json::WriterFactory::JSONWriter);
    }

    // The escaped JSON text of one value, as it would reach standard output.
    static std::string jsonOf(const json::UnknownElement& value) {
        json::Writer::outstr.clear();
        json::WriterFactory::getWriter()->Write_i(value);
        std::string text = json::Writer::outstr;
        json::Writer::outstr.clear();
        return text;
    }
};

TEST_F(JsonWriterTest, OneControllerResultMatchesTheGoldenText) {
    g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
    FdCapture out(1);
    json::Writer::Write(jsontest::driveListResult());
    json::Writer::endDocument();
    EXPECT_EQ(out.finish(), jsontest::fixture("drive_list_result.json.txt"));
    EXPECT_EQ(g_lCtMgmtCtrlCntIndex, 0);
}

TEST_F(JsonWriterTest, TwoControllersShareOneDocument) {
    g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 2;
    FdCapture out(1);
    json::Writer::Write(jsontest::driveListResult());
    json::Writer::Write(jsontest::driveListResult());
    json::Writer::endDocument();
    std::string text = out.finish();

    EXPECT_NE(text.find("\t}\n},\n{\n\t&quot;Command Status&quot;"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("\n}\n]\n}\n"), text.size() - 7);
    nlohmann::json doc = nlohmann::json::parse(jsontest::xmlUnescape(text));
    ASSERT_EQ(doc["Controllers"].size(), 2u);
    EXPECT_EQ(doc["Controllers"][1]["Response Data"]["Drive Information"][1]["DID"], 11);
    EXPECT_EQ(g_lCtMgmtCtrlCntIndex, 0);
}

// Results held while a run judges are not printed nor counted; written
// afterwards, they join the one document as if printed then.
TEST_F(JsonWriterTest, HeldResultsArePrintedOnlyWhenWritten) {
    g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 2;
    FdCapture out(1);
    std::vector<json::Object> held;
    json::Writer::holdResults(&held);
    json::Writer::Write(jsontest::driveListResult());
    json::Writer::holdResults(nullptr);
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(g_lCtMgmtCtrlCntIndex, 2);
    json::Writer::Write(jsontest::driveListResult());
    for (const json::Object& result : held)
        json::Writer::Write(result);
    json::Writer::endDocument();
    const std::string text = out.finish();
    nlohmann::json doc = nlohmann::json::parse(jsontest::xmlUnescape(text));
    ASSERT_EQ(doc["Controllers"].size(), 2u);
    EXPECT_EQ(doc["Controllers"][0], doc["Controllers"][1]);
    EXPECT_EQ(g_lCtMgmtCtrlCntIndex, 0);
}

// A result longer than the writer's chunk reaches standard output while it is
// written, with the same text, escaping and separators as a short one.
TEST_F(JsonWriterTest, LongResultsKeepTheirTextAndSeparators) {
    json::Array rows;
    std::string body = "[\n";
    const int kRows = 12000;  // about 250 KB of text
    for (int i = 0; i < kRows; ++i) {
        rows.Insert(json::String("row " + std::to_string(i) + " <&>"));
        body += "\t&quot;row " + std::to_string(i) + " &lt;&amp;&gt;&quot;";
        body += i + 1 < kRows ? ",\n" : "\n";
    }
    body += "]";
    g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 3;
    FdCapture out(1);
    json::Writer::Write(rows);
    json::Writer::Write(json::Array());
    json::Writer::Write(rows);
    json::Writer::endDocument();
    EXPECT_EQ(out.finish(), "{\n\"Controllers\":[\n" + body + ",\n[],\n" + body + "\n]\n}\n");
}

// Status blocks printed before dispatch sets the counters still join the
// document that the run manager closes.
TEST_F(JsonWriterTest, ResultsWithZeroCountersGiveOneDocument) {
    json::Object status;
    status["Command Status"]["Status"] = json::String("Failure");
    FdCapture out(1);
    json::Writer::Write(status);
    json::Writer::Write(status);
    json::Writer::endDocument();
    json::Writer::endDocument();  // no second closing
    std::string text = out.finish();

    nlohmann::json doc = nlohmann::json::parse(jsontest::xmlUnescape(text));
    ASSERT_EQ(doc["Controllers"].size(), 2u);
    EXPECT_EQ(doc["Controllers"][0]["Command Status"]["Status"], "Failure");
    EXPECT_EQ(text.substr(text.size() - 5), "\n]\n}\n");
}

TEST_F(JsonWriterTest, NoResultNoDocument) {
    FdCapture out(1);
    json::Writer::endDocument();
    EXPECT_EQ(out.finish(), "");
}

TEST_F(JsonWriterTest, EmptyContainersAndScalars) {
    json::Object onlyHidden;
    onlyHidden["Legacy Message"] = json::String("legend");
    onlyHidden["Begin Table"] = json::String("");
    onlyHidden["End Table"] = json::String("");
    json::Object shown;
    shown["Object Information"] = json::Number(1);
    shown["Serial&"] = json::String("S1");
    json::Object escapedName;
    escapedName["plain"] = json::Number(1);
    escapedName["a\"b<"] = json::Number(2);
    json::Array nested;
    nested.Insert(json::Array());
    nested.Insert(json::Object());

    struct Case {
        json::UnknownElement value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {json::Object(), "{}"},
        {json::Array(), "[]"},
        {json::Number(-1), "255"},
        {json::Number(255, json::Number::HexDump), "255"},
        {json::RealNumber(18446744073709551615ULL), "18446744073709551615"},
        {json::RealNumber(7, json::RealNumber::HexDump), "7"},
        {json::Boolean(true), "true"},
        {json::Boolean(false), "false"},
        {json::Null(), "null"},
        {onlyHidden, "{\n}"},
        {shown,
         "{\n\t&quot;Object Information&quot; : 1,\n\t&quot;Serial&quot; : &quot;S1&quot;\n}"},
        {nested, "[\n\t[],\n\t{}\n]"},
        {escapedName, "{\n\t&quot;plain&quot; : 1,\n\t&quot;a\\&quot;b&lt;&quot; : 2\n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonOf(c.value), c.text);
}

// JSON escaping first, XML escaping of its result second; every control
// byte is escaped so the payload stays valid JSON.
TEST_F(JsonWriterTest, TextEscaping) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"'\"<>&", "&quot;&apos;\\&quot;&lt;&gt;&amp;&quot;"},
        {"a\tb", "&quot;a\\tb&quot;"},
        {"\b\f\n\r", "&quot;\\b\\f\\n\\r&quot;"},
        {"back\\slash", "&quot;back\\\\slash&quot;"},
        {"\x01\x1F", "&quot;\\u0001\\u001F&quot;"},
        {std::string("a\0b", 3), "&quot;a\\u0000b&quot;"},
        {"caf\xE9", "&quot;caf &quot;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonOf(json::String(c.in)), c.out) << c.in;
}

// A text far longer than any piece of a report is escaped in parts: every
// byte comes out as it does in a short text, wherever the parts meet.
TEST_F(JsonWriterTest, LongTextsAreEscapedAsTheirPiecesAre) {
    const std::string piece("a\"\n\x01<\xE9z", 7);  // a length prime to any part's
    const std::string shortText = jsonOf(json::String(piece));
    const std::string escapedPiece = shortText.substr(6, shortText.size() - 12);
    std::string text, expected;
    // Several parts and stages long, yet short of a chunk sent on its own.
    for (int i = 0; i < 2000; ++i) {
        text += piece;
        expected += escapedPiece;
    }
    EXPECT_EQ(jsonOf(json::String(text)), "&quot;" + expected + "&quot;");
}

TEST_F(JsonWriterTest, MemberNamesAreEscapedToo) {
    json::Object object;
    object["say \"hi\"\n"] = json::Number(1);
    std::string text = jsonOf(object);
    EXPECT_EQ(text, "{\n\t&quot;say \\&quot;hi\\&quot;\\n&quot; : 1\n}");
    EXPECT_NO_THROW(nlohmann::json::parse(jsontest::xmlUnescape(text)));
}

TEST_F(JsonWriterTest, JsonIsNeverPaged) {
    json::Writer::lines_per_page = 2;
    json::Object result;
    for (int i = 0; i < 10; ++i)
        result["Member " + std::to_string(i)] = json::Number(i);
    jsontest::StdinFrom keys("");
    FdCapture out(1);
    json::Writer::Write(result);
    json::Writer::endDocument();
    std::string text = out.finish();
    EXPECT_EQ(text.find("Press Enter"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(jsontest::xmlUnescape(text))["Controllers"][0].size(), 10u);
}

TEST_F(JsonWriterTest, JsonReachesStandardOutputEvenWithAnOutputFile) {
    std::string path = testing::TempDir() + "json_writer_logfile.txt";
    std::remove(path.c_str());
    json::Writer::fileName = path;
    json::Writer::is_log_file_option_selected = true;
    FdCapture out(1);
    json::Writer::Write(jsontest::driveListResult());
    json::Writer::endDocument();
    EXPECT_NE(out.finish().find("&quot;DISK-B&quot;"), std::string::npos);
    FILE* file = std::fopen(path.c_str(), "r");
    EXPECT_EQ(file, nullptr);
    if (file != nullptr)
        std::fclose(file);
}

TEST_F(JsonWriterTest, NonObjectResultsStartFromAnEmptyText) {
    json::Writer::outstr = "left over";
    FdCapture out(1);
    json::Writer::Write(json::Number(5));
    json::Writer::endDocument();
    EXPECT_EQ(out.finish(), "{\n\"Controllers\":[\n5\n]\n}\n");
    EXPECT_EQ(json::Writer::outstr, "");
}

}  // namespace
