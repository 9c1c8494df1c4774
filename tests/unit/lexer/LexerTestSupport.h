// Drives the scanner directly over one text and collects what it returned,
// what it appended to the token list and what it printed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ThUtil/ThPrint.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/TokenIds.h"

namespace lexertest {

using TokenTexts = std::vector<std::pair<int, std::string>>;

// Shown for a token the scanner returned without storing a text.
constexpr const char* kNoText = "(none)";

// Everything written to a file descriptor until finish().
class FdCapture {
  public:
    explicit FdCapture(int fd) : fd_(fd) {
        std::fflush(stdout);
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_), fd_);
    }
    ~FdCapture() { finish(); }

    std::string finish() {
        if (file_ == nullptr)
            return text_;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::rewind(file_);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text_.append(chunk, n);
        std::fclose(file_);
        file_ = nullptr;
        return text_;
    }

  private:
    int fd_;
    int saved_ = -1;
    FILE* file_ = nullptr;
    std::string text_;
};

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
