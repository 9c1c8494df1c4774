#include "cli/ThUtil/ThRedact.h"

#include <cctype>
#include <cstring>

namespace {

const char* const kSecretKeywords[] = {"oldsecuritykey", "securitykey", "passphrase"};
const char kMask[] = "********";

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool matchesAt(const std::string& text, std::size_t at, const char* keyword) {
    std::size_t n = std::strlen(keyword);
    if (text.size() - at < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != keyword[i])
            return false;
    }
    return true;
}

// Length of the secret keyword that starts a word at `at`, or 0.
std::size_t keywordAt(const std::string& text, std::size_t at) {
    if (at > 0 && isWordChar(text[at - 1]))
        return 0;
    for (const char* keyword : kSecretKeywords) {
        if (matchesAt(text, at, keyword))
            return std::strlen(keyword);
    }
    return 0;
}

}  // namespace

std::string redactSecrets(const std::string& commandText) {
    std::string out;
    out.reserve(commandText.size());
    std::size_t pos = 0;
    while (pos < commandText.size()) {
        std::size_t keyLength = keywordAt(commandText, pos);
        if (keyLength == 0) {
            out += commandText[pos++];
            continue;
        }
        std::size_t at = pos + keyLength;
        while (at < commandText.size() && isBlank(commandText[at]))
            ++at;
        if (at >= commandText.size() || commandText[at] != '=') {
            // A keyword without a value (for example "delete securitykey").
            out.append(commandText, pos, keyLength);
            pos += keyLength;
            continue;
        }
        ++at;
        while (at < commandText.size() && isBlank(commandText[at]))
            ++at;
        std::size_t valueEnd = at;
        while (valueEnd < commandText.size() && !isBlank(commandText[valueEnd]))
            ++valueEnd;
        out.append(commandText, pos, at - pos);
        if (valueEnd > at)
            out += kMask;
        pos = valueEnd;
    }
    return out;
}
