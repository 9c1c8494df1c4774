// Turns a normalised command text into a parsed command: the older grammar
// first, then the object-path grammar; a text neither accepts is answered
// with the help on help, marked as a dummy parse.
#pragma once

#include <string>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/Token.h"

class Tokenizer {
  public:
    Tokenizer() = default;
    virtual ~Tokenizer();

    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The tokens of the parse that succeeded (kept and owned here), or null.
    TokenList* tokenize(const std::string& cliOptions, CmdObject* cmdObjPtr);

    bool isDummyParse() const { return dummyParse; }
    TokenList* getTokenList() const { return tokenListPtr_; }

  private:
    bool dummyParse = false;
    TokenList* tokenListPtr_ = nullptr;
};

// The driver: the token list of a successful object-path parse, or null.
TokenList* tokenizer(char* buffer, CmdObject* cmdObjPtr);

// The older grammar and the object-path grammar (generated).
int yyparse(void* scanner);
int mwparse(void* scanner);

// The text parsed in place of a command that does not parse.
extern const char kHelpOnHelpText[];
