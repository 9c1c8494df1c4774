#include "cli/TknZer/grammar/ctrl_set.h"

#include <cctype>
#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

namespace {

// The leading digits of a text without its leading zeros: the number's value
// compared as text, so no length of digits can overflow.
std::string significantDigits(const char* text) {
    const char* p = text;
    while (*p == '0')
        ++p;
    std::string digits;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        digits += *p++;
    return digits;
}

}  // namespace

bool autoModeLevelAccepted(const char* level) {
    return significantDigits(level).empty();
}

bool gfTypeAccepted(const char* type) {
    return significantDigits(type) != "3";
}

void addConnectorNames(const char* names) {
    const std::string text = names;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > start)
            addAttribute(TOKEN_CONNECTOR_NAME, text.substr(start, comma - start));
        start = comma + 1;
    }
}
