// Drives the scanner directly over one text and collects what it returned,
// what it appended to the token list and what it printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ThUtil/ThPrint.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/TokenIds.h"
#include "tests/support/CaptureFd.h"

namespace lexertest {

using testsupport::FdCapture;

using TokenTexts = std::vector<std::pair<int, std::string>>;

// Shown for a token the scanner returned without storing a text.
constexpr const char* kNoText = "(none)";

inline void freeTokenList() {
    if (gLexTokenListPtr == nullptr)
        return;
    for (U16 i = 0; i < gLexTokenListPtr->getCount(); ++i)
        delete gLexTokenListPtr->get(i);
    delete gLexTokenListPtr;
    gLexTokenListPtr = nullptr;
}

struct Scan {
    TokenTexts returned;  // ids and texts handed to the grammar
    TokenTexts listed;    // ids and texts of the token list
    std::string out;      // standard output
    std::string err;      // standard error
};

// One pass over text. The process-wide scanner state is left as the pass
// leaves it; callers reset it when they want a fresh process. maxTokens
// stops early, as a grammar may.
inline Scan scanPass(const std::string& text, bool objectPath, size_t maxTokens = 100000) {
    Scan scan;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    _gbIsMWCli = objectPath;
    FdCapture out(1);
    FdCapture err(2);
    initializeLex(buffer.data());
    void* scanner = nullptr;
    EXPECT_EQ(yylex_init(&scanner), 0);
    while (scan.returned.size() < maxTokens) {
        char* value = nullptr;
        const int id = yylex(&value, scanner);
        if (id == 0)
            break;
        scan.returned.emplace_back(id, value != nullptr ? value : kNoText);
        // Token texts belong to the scanner for the rest of the process.
    }
    yylex_destroy(scanner);
    scan.err = err.finish();
    scan.out = out.finish();
    for (U16 i = 0; i < gLexTokenListPtr->getCount(); ++i) {
        const Token* token = gLexTokenListPtr->get(i);
        const TokenValue* value = token->getTokenValue();
        // Numbers carry an int, every other token its text.
        const bool isInt = dynamic_cast<const TokenValueInt*>(value) != nullptr;
        EXPECT_EQ(isInt, token->getTokenId() == TOKEN_NUMBER) << value->toString();
        scan.listed.emplace_back(token->getTokenId(), value->toString());
    }
    freeTokenList();
    return scan;
}

// A pass as in a fresh process.
inline Scan scanFresh(const std::string& text, bool objectPath) {
    resetLexerState();
    return scanPass(text, objectPath);
}

inline std::string show(const TokenTexts& tokens) {
    std::string s;
    for (const auto& [id, text] : tokens)
        s += std::to_string(id) + " '" + text + "'  ";
    return s;
}

// Console messages reach standard output only.
class ScreenOnly : public ::testing::Test {
  protected:
    void SetUp() override {
        ThPrint* p = ThPrint::getInstance();
        savedMask_ = p->getDisplayValue();
        p->setDisplayValue(DISPLAY_VALUE_SCREEN);
        resetLexerState();
    }
    void TearDown() override {
        ThPrint::getInstance()->setDisplayValue(savedMask_);
        resetLexerState();
        _gbIsMWCli = false;
    }

  private:
    U8 savedMask_ = 0;
};

}  // namespace lexertest
