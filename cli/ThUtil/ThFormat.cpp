#include "cli/ThUtil/ThFormat.h"

#include <cstdio>
#include <vector>

std::string vformatBounded(std::size_t maxChars, const char* format, va_list args) {
    if (!format)
        return std::string();
    std::vector<char> area(maxChars + 1, '\0');
    int n = std::vsnprintf(area.data(), area.size(), format, args);
    if (n < 0)
        return std::string();
    return std::string(area.data(), static_cast<std::size_t>(n) < maxChars ? n : maxChars);
}
