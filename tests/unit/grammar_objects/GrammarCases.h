// What the grammar tests of this area share: the printed form of a grammar
// message and attribute-list helpers.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ParseCommand.h"

namespace grammarcases {

using Attrs = std::vector<std::pair<int, std::string>>;

inline std::string printed(const std::string& message) {
    return "\n" + message + "\n\n";
}

inline const std::string kRangeOrCount = "Invalid object range or count ";
inline const std::string kRangeOrCountNoBlank = "Invalid object range or count";
inline const std::string kDuplicate = "Duplicate objects not accepted ";

inline bool startsWith(const Attrs& attrs, const Attrs& prefix) {
    return attrs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), attrs.begin());
}

// `part` appears in `attrs` as one unbroken run.
inline bool containsRun(const Attrs& attrs, const Attrs& part) {
    return std::search(attrs.begin(), attrs.end(), part.begin(), part.end()) != attrs.end();
}

inline std::string describe(const Attrs& attrs) {
    std::string s;
    for (const auto& a : attrs)
        s += std::to_string(a.first) + "=\"" + a.second + "\" ";
    return s;
}

inline std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += a + " ";
    return s;
}

}  // namespace grammarcases
