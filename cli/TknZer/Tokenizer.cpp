#include "cli/TknZer/Tokenizer.h"

#include <vector>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/TokenIds.h"

const char kHelpOnHelpText[] = "pleh ? ";

namespace {

void freeTokens(TokenList*& list) {
    if (!list)
        return;
    for (U16 i = 0; i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
    list = nullptr;
}

void dropOutputFiles(KeyValuePairList* attributes) {
    std::vector<KeyValue*> named;
    for (uint32_t i = 0; i < attributes->size(); ++i) {
        KeyValue* kv = (*attributes)[i];
        if (kv && kv->getKey() == TOKEN_LOG_FILE)
            named.push_back(kv);
    }
    for (KeyValue* kv : named)
        attributes->remove_obj(kv);
}

}  // namespace

Tokenizer::~Tokenizer() {
    freeTokens(tokenListPtr_);
}

TokenList* Tokenizer::tokenize(const std::string& cliOptions, CmdObject* cmdObjPtr) {
    // The scanner reads from a writable buffer of its own.
    std::vector<char> text(cliOptions.begin(), cliOptions.end());
    text.push_back('\0');
    TokenList* list = tokenizer(text.data(), cmdObjPtr);
    if (!list) {
        dummyParse = true;
        // The help answers with what the failed parse read before it stopped,
        // but no file it named: a logfile= it met must not send the help
        // to a name the user never gave whole.
        if (cmdObjPtr && cmdObjPtr->getAttributeList())
            dropOutputFiles(cmdObjPtr->getAttributeList());
        std::vector<char> help(kHelpOnHelpText, kHelpOnHelpText + sizeof kHelpOnHelpText);
        list = tokenizer(help.data(), cmdObjPtr);
    }
    freeTokens(tokenListPtr_);
    tokenListPtr_ = list;
    return list;
}

TokenList* tokenizer(char* buffer, CmdObject* cmdObjPtr) {
    cmdObjectP = cmdObjPtr;

    void* scanner = nullptr;
    initializeLex(buffer);
    yylex_init(&scanner);
    int legacy = yyparse(scanner);
    if (legacy != 0)
        freeTokens(gLexTokenListPtr);
    yylex_destroy(scanner);

    if (legacy == 0) {
        // Only the lone word V passes the older grammar; it has no command of
        // its own here, so it is answered like any text that does not parse.
        if (gLexTokenListPtr && gLexTokenListPtr->getCount() > 0 &&
            gLexTokenListPtr->get(0)->getTokenId() == TOKEN_APPVERSION)
            freeTokens(gLexTokenListPtr);
        return gLexTokenListPtr;
    }

    _gbIsMWCli = true;
    initializeLex(buffer);
    yylex_init(&scanner);
    if (mwparse(scanner) != 0)
        freeTokens(gLexTokenListPtr);
    yylex_destroy(scanner);
    return gLexTokenListPtr;
}
