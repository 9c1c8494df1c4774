#include "cli/ThUtil/ThFormat.h"

#include <cstdio>
#include <vector>

std::string vformatBounded(std::size_t maxChars, const char* format, va_list args) {
    if (!format)
        return std::string();
    // Every console message and report line passes here, most far shorter
    // than their bound: they are formatted on the stack (a zeroed area from
    // the heap for each cost a diagnostic report several percent of its
    // run), and only a bound above the stack area takes one from the heap.
    char local[2048];
    std::vector<char> heap;
    char* area = local;
    const std::size_t size = maxChars + 1;
    if (size > sizeof local) {
        heap.resize(size);
        area = heap.data();
    }
    int n = std::vsnprintf(area, size, format, args);
    if (n < 0)
        return std::string();
    return std::string(area, static_cast<std::size_t>(n) < maxChars ? n : maxChars);
}
