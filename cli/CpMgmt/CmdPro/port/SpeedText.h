// Link and lane speeds are typed as decimal text (linkspeed=12, lanespeed=2.5)
// and matched against their table with one decimal place.
#pragma once

#include <cstddef>
#include <string>

namespace speedtext {

// The text matched when a speed has a second decimal other than 0.
constexpr const char* kNotValid = "Not_Valid";

// "12" -> "12.0", "1.50" -> "1.5", "22.5" -> "22.5"; "1.55" -> kNotValid.
inline std::string oneDecimal(const std::string& typed) {
    const std::string::size_type point = typed.find('.');
    if (point == std::string::npos)
        return typed + ".0";
    if (point + 2 >= typed.size() || typed[point + 2] == '0')
        return typed.substr(0, point + 2);
    return kNotValid;
}

// The entry of a table of settings ({typed, value} with the typed text as
// normalised) that a normalised speed names, or null.
template <class Setting, std::size_t N>
const Setting* settingFor(const std::string& normalised, const Setting (&table)[N]) {
    for (const Setting& s : table) {
        if (normalised == s.typed)
            return &s;
    }
    return nullptr;
}

}  // namespace speedtext
