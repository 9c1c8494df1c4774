// printf-style formatting into an owned text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// At most maxChars characters of the formatted text; a longer result is cut.
std::string vformatBounded(std::size_t maxChars, const char* format, va_list args);
