// The one judge of a virtual drive name a user types, for the commands that
// make a drive and those that rename it.
#pragma once

#include <string>

namespace vdname {

// The name field holds 15 characters of printable ASCII.
constexpr size_t kMaxChars = 15;

enum class Verdict { Taken, NotPrintable, TooLong };

// What the field can show is judged first: a byte outside printable ASCII
// would be shown as something else, and a multibyte character would count
// as several.
Verdict judge(const std::string& name);

// The refusal of a name that is not printable ASCII.
std::string notPrintableMessage();

}  // namespace vdname
