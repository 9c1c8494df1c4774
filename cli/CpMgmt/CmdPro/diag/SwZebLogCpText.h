// The printing pieces of the full controller report: every piece goes
// through the numbered-message printer, so the report follows the run's
// output (screen or log file) like any other printed text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>

#include "cli/ThMesg/ThMessage.h"
#include "cli/ThUtil/ThFormat.h"

namespace zeblog {

inline void put(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, text.c_str());
}
inline void lineBreak() {
    PRINT_MESSAGE(MSGID_COMMON_NEWLINE);
}
// The number and one blank.
inline void number(long value) {
    PRINT_MESSAGE(MSGID_COMMON_INT16, static_cast<int>(value));
}
inline void padded10(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_10_LEFT_ALLIGN_STR, text.c_str());
}
inline void padded20(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_20_LEFT_ALLIGN_STR, text.c_str());
}
inline void padded25(const std::string& text) {
    PRINT_MESSAGE(MSGID_COMMON_25_LEFT_ALLIGN_STR, text.c_str());
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformatBounded(2047, fmt, args);
    va_end(args);
    return text;
}

// A firmware text field, which need not end in a NUL within its width.
inline std::string field(const char* text, std::size_t width) {
    return std::string(text, strnlen(text, width));
}
inline std::string field(const unsigned char* text, std::size_t width) {
    return field(reinterpret_cast<const char*>(text), width);
}

}  // namespace zeblog
