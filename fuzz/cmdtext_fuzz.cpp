// Arbitrary command texts through the argument handling, the scanner and both
// grammars: no crash, no leak, no hang, and a failed parse always falls back
// to the help on help.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/Tokenizer.h"
#include "tests/support/FreshCommand.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The grammar's messages are not the point here.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    ThPrint::getInstance()->setDisplayValue(DISPLAY_VALUE_SCREEN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    // Blanks split the input into arguments, as a shell would.
    std::vector<std::string> args = {"tovrane"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\0') {
            if (!word.empty())
                args.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        args.push_back(word);
    const std::string text = testsupport::freshCommandText(args);
    {
        CmdObject command;
        Tokenizer tokenizer;
        if (!tokenizer.tokenize(text, &command))
            std::abort();  // the help on help always parses
    }
    // The process-wide stores would otherwise grow with every input.
    releaseAttributes();
    releaseTokenTexts();
    return 0;
}
