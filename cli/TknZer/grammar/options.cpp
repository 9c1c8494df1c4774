/*
 * Turns option values into the texts and attributes of the command being parsed; the token texts
 * alone outlive a call.
 */
#include "cli/TknZer/grammar/options.h"

#include <cstdlib>
#include <map>
#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/GrammarSupport.h"
#include "cli/TknZer/TokenIds.h"

char* optTokenText(int token) {
    static std::map<int, std::string> texts;
    auto it = texts.find(token);
    if (it == texts.end())
        it = texts.emplace(token, std::to_string(token)).first;
    // Map nodes stay put when others are inserted, so pointers handed out earlier remain valid.
    return it->second.data();
}

void optNames(const char* text) {
    const std::string names = text;
    std::string::size_type start = 0;
    while (start <= names.size()) {
        std::string::size_type comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        // Skips empty pieces: "a,,b," appends a, then b, and an empty text appends nothing.
        if (comma > start)
            addAttribute(TOKEN_NAME, names.substr(start, comma - start));
        start = comma + 1;
    }
}

void optFwType(const char* text) {
    // Text that doesn't start with a number reads as 0 and leaves the processor alone.
    if (std::strtol(text, nullptr, 10) == 2)
        setProcessor(TOKEN_CPID_GG_FLASH);
    addAttribute(TOKEN_FWTYPE, text);
}

const char* optSize(char* number, int unit, char** value) {
    *value = sizeConvert(number, unit);
    return *value ? nullptr : "Invalid value";
}
