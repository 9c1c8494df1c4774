#include "cli/ThUtil/ThRedact.h"

#include <cctype>
#include <cstring>
#include <utility>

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

// Length of the secret keyword that stands as a word at `at`, or 0.
std::size_t keywordAt(const std::string& text, std::size_t at) {
    if (at > 0 && isWordChar(text[at - 1]))
        return 0;
    for (const char* keyword : kSecretKeywords) {
        const std::size_t n = std::strlen(keyword);
        if (matchesAt(text, at, keyword) && (at + n == text.size() || !isWordChar(text[at + n])))
            return n;
    }
    return 0;
}

std::size_t skipBlanks(const std::string& text, std::size_t at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// What the next argument is, after the one just redacted.
enum class Next {
    kAsIs,           // nothing pending
    kSecret,         // the value of a keyword whose "=" has been seen
    kEqualsOrSecret  // a keyword stood alone: "=" may come, else the value
};

// The rest of an argument from `at`, where a keyword's "=" stands (after
// blanks, maybe): the "=" and its blanks kept, the value masked. `next` says
// whether the value is still to come, in the next argument.
void redactValue(const std::string& arg, std::size_t at, std::string& out, Next& next) {
    const std::size_t value = skipBlanks(arg, skipBlanks(arg, at) + 1);
    out.append(arg, at, value - at);
    if (value == arg.size()) {
        next = Next::kSecret;
        return;
    }
    // The value runs to the end of the argument, whatever it holds.
    out += kMask;
    next = Next::kAsIs;
}

// One argument with its secrets hidden; `next` says what the following
// argument holds.
std::string redactOne(const std::string& arg, Next& next) {
    std::string out;
    std::size_t pos = 0;
    while (pos < arg.size()) {
        const std::size_t keyLength = keywordAt(arg, pos);
        if (keyLength == 0) {
            out += arg[pos++];
            continue;
        }
        const std::size_t at = skipBlanks(arg, pos + keyLength);
        out.append(arg, pos, at - pos);
        if (at == arg.size()) {
            next = Next::kEqualsOrSecret;
            return out;
        }
        if (arg[at] == '=') {
            next = Next::kAsIs;
            redactValue(arg, at, out, next);
            return out;
        }
        // A keyword without a value, such as "delete securitykey keyid=x".
        pos = at;
    }
    return out;
}

}  // namespace

std::vector<std::string> redactArguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    out.reserve(args.size());
    Next next = Next::kAsIs;
    for (const std::string& arg : args) {
        std::string shown;
        if (next == Next::kSecret) {
            shown = kMask;
            next = Next::kAsIs;
        } else if (next == Next::kEqualsOrSecret) {
            const std::size_t first = skipBlanks(arg, 0);
            if (first < arg.size() && arg[first] == '=') {
                redactValue(arg, 0, shown, next);
            } else {
                // The argument after a keyword given alone is taken for its value.
                shown = kMask;
                next = Next::kAsIs;
            }
        } else {
            shown = redactOne(arg, next);
        }
        out.push_back(std::move(shown));
    }
    return out;
}
