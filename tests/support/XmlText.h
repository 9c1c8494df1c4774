// Test-side decoding of what the tool escapes for its XML envelope.
#pragma once

#include <cstring>
#include <string>

namespace testsupport {

// Decodes the five predefined XML entities.
inline std::string xmlUnescape(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : entities) {
                size_t len = std::strlen(entity);
                if (text.compare(i, len, entity) == 0) {
                    out += c;
                    i += len;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

}  // namespace testsupport
