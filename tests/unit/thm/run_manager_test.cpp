// The run manager's status block and its pass over the output options.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/XmlText.h"

namespace {

std::string osVersion() {
    struct utsname u;
    uname(&u);
    return std::string(u.sysname) + " " + u.release;
}

std::string statusBlock(int status, const std::string& text, U8 id) {
    testsupport::FdCapture out(1);
    TaskhandManager::getInstance()->handleOuput(status, text, id);
    return out.finish();
}

class StatusBlock : public ::testing::Test {
  protected:
    void SetUp() override {
        gConstructor();  // the writers main's start-up object makes
        token_C_All = false;
        json::WriterFactory::setWriterType(json::LegacyWriter);
    }
    void TearDown() override {
        token_C_All = false;
        json::WriterFactory::setWriterType(json::LegacyWriter);
    }
};

TEST_F(StatusBlock, TextForAFailedController) {
    EXPECT_EQ(statusBlock(-1, "Controller 251 not found ", 251),
              "CLI Version = 007.3811.0300 July 22, 2026\nOperating system = " + osVersion() +
                  "\nController = 251\nStatus = Failure\nDescription = Controller 251 not found "
                  "\n\n");
}

TEST_F(StatusBlock, ControllerMemberOnlyForOneNamedController) {
    struct Case {
        U8 id;
        bool all;
        bool hasController;
    };
    for (const Case& c :
         std::vector<Case>{{0, false, true}, {255, false, false}, {3, true, false}}) {
        token_C_All = c.all;
        std::string text = statusBlock(0, "", c.id);
        EXPECT_EQ(text.find("Controller = ") != std::string::npos, c.hasController)
            << int(c.id) << " " << c.all << "\n"
            << text;
        EXPECT_NE(text.find("Status = Success\nDescription = None\n"), std::string::npos) << text;
    }
}

TEST_F(StatusBlock, JsonStatusBlocksJoinOneDocument) {
    json::WriterFactory::setWriterType(json::JSONWriter);
    testsupport::FdCapture out(1);
    TaskhandManager::getInstance()->handleOuput(-1, "Controller 251 not found ", 251);
    TaskhandManager::getInstance()->handleOuput(0, "", 0);
    json::Writer::endDocument();
    auto doc = nlohmann::json::parse(testsupport::xmlUnescape(out.finish()));
    ASSERT_EQ(doc["Controllers"].size(), 2u);
    auto first = doc["Controllers"][0]["Command Status"];
    EXPECT_EQ(first["CLI Version"], "007.3811.0300 July 22, 2026");
    EXPECT_EQ(first["Controller"], 251);
    EXPECT_EQ(first["Status"], "Failure");
    EXPECT_EQ(doc["Controllers"][1]["Command Status"]["Description"], "None");
}

// Builds the token list a parse of the options would leave.
struct Tok {
    int id;
    std::string text;  // a number's digits, or any other token's text
};

TokenList* tokens(const std::vector<Tok>& list) {
    auto* out = new TokenList(4);
    for (const Tok& t : list) {
        TokenValue* value = t.id == TOKEN_NUMBER
                                ? static_cast<TokenValue*>(new TokenValueInt(std::stoi(t.text)))
                                : new TokenValueStr(t.text);
        out->add(new Token(static_cast<U16>(t.id), value));
    }
    return out;
}

void freeTokens(TokenList* list) {
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
}

TEST(HandleTokens, OutputOptions) {
    struct Case {
        const char* name;
        std::vector<Tok> tokens;
        int result;
        U8 pageLines;      // page-break count afterwards (starting from 0)
        U8 displayValue;   // display mask afterwards (starting from 3)
        std::string file;  // output file name afterwards (starting empty)
    };
    const Tok show{TOKEN_SHOW, "show"};
    const std::vector<Case> cases = {
        {"page last", {show, {TOKEN_PAGE, "page"}}, 0, 24, 3, ""},
        {"page number", {show, {TOKEN_PAGE, "page"}, {TOKEN_NUMBER, "10"}}, 0, 10, 3, ""},
        {"page=300 keeps 8 bits",
         {show, {TOKEN_PAGE, "page"}, {TOKEN_EQUAL, "="}, {TOKEN_NUMBER, "300"}},
         0,
         44,
         3,
         ""},
        {"page=text changes nothing",
         {show, {TOKEN_PAGE, "page"}, {TOKEN_EQUAL, "="}, {TOKEN_ALPHANUM_CONSTANT, "x"}},
         0,
         0,
         3,
         ""},
        {"page nolog takes nolog as its value",
         {show, {TOKEN_PAGE, "page"}, {TOKEN_NOLOG, "nolog"}},
         -1,
         0,
         3,
         ""},
        {"nolog page", {show, {TOKEN_NOLOG, "nolog"}, {TOKEN_PAGE, "page"}}, 0, 24, 1, ""},
        {"logfile last", {show, {TOKEN_SET_LOG_FILE_NAME, "logfile"}}, 0, 0, 2, ""},
        {"logfile name",
         {show, {TOKEN_SET_LOG_FILE_NAME, "logfile"}, {TOKEN_ALPHANUM_CONSTANT, "out.txt"}},
         0,
         0,
         2,
         "out.txt"},
        {"logfile=name leaves the name to the attribute",
         {show,
          {TOKEN_SET_LOG_FILE_NAME, "logfile"},
          {TOKEN_EQUAL, "="},
          {TOKEN_ALPHANUM_CONSTANT, "out.txt"}},
         -1,
         0,
         3,
         ""},
    };
    for (const Case& c : cases) {
        ThPrint* print = ThPrint::getInstance();
        print->setPageBreakLineCount(0);
        print->setDisplayValue(DISPLAY_VALUE_BOTH);
        print->setFileName("");
        TokenList* list = tokens(c.tokens);
        EXPECT_EQ(TaskhandManager::getInstance()->handleTokens(list), c.result) << c.name;
        EXPECT_EQ(print->getPageBreakLineCount(), c.pageLines) << c.name;
        EXPECT_EQ(print->getDisplayValue(), c.displayValue) << c.name;
        EXPECT_EQ(print->getFileName(), c.file) << c.name;
        freeTokens(list);
    }
    ThPrint::getInstance()->setDisplayValue(DISPLAY_VALUE_SCREEN);
}

TEST(OutputSwitches, EachTouchesOneBit) {
    ThPrint* print = ThPrint::getInstance();
    print->setDisplayValue(DISPLAY_VALUE_BOTH);
    DISABLE_FILE_OUTPUT();
    EXPECT_EQ(print->getDisplayValue(), DISPLAY_VALUE_SCREEN);
    ENABLE_FILE_OUTPUT();
    DISABLE_SCREEN_OUTPUT();
    EXPECT_EQ(print->getDisplayValue(), DISPLAY_VALUE_FILE);
    print->setDisplayValue(DISPLAY_VALUE_SCREEN);
}

}  // namespace
