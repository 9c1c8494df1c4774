// Serves the event parts of both access libraries: the description text of
// an event record built from a catalogue format and typed arguments, for the
// argument types both libraries share, and the drive word's text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// A catalogue format printed with the arguments its row's type takes: the
// catalogues are the libraries' constant data, each row's conversions
// matched to its argument type, and every caller passes exactly those.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args>
void QJPrintFormat(char* text, size_t size, const char* format, Args... args) {
    std::snprintf(text, size, format, args...);
}
#pragma GCC diagnostic pop

// "PD %02x(e%d/s%d)" of a drive word; out holds at least 32 characters.
void StrArgPd(U32 pd, char* out);

// The text of an argument word by one of the StrArg functions.
inline std::string QJArgText(void (*strArg)(U32 value, char* out), U32 value) {
    char text[32] = {};
    strArg(value, text);
    return text;
}

// A state's name from a library's table with its value, "%s(%x)"; a state
// the table does not name is "UNKNOWN". out holds at least 32 characters.
struct QJ_STATE_NAME {
    U32 state;
    const char* name;
};
template <size_t N>
void QJStateText(U32 state, char* out, const QJ_STATE_NAME (&names)[N]) {
    const char* name = "UNKNOWN";
    for (const QJ_STATE_NAME& n : names)
        if (n.state == state)
            name = n.name;
    std::snprintf(out, 32, "%s(%x)", name, state);
}

// A library's own argument types, tried before the shared ones: true when
// argType is one of them, with *written telling whether the text was
// formatted (a count that does not match leaves it unwritten).
using QJOwnArgTypes = bool (*)(char* text, size_t size, U8 argType, const char* format,
                               U32 argCount, va_list args, bool* written);

// What differs between the libraries: the name of a drive state (out holds
// at least 32 characters) and the argument types only one of them has.
struct QJ_EVENT_TEXT_HOOKS {
    void (*pdState)(U32 state, char* out);
    QJOwnArgTypes ownTypes = nullptr;
};

// Formats `format` into buffer (size bytes, terminated) with the arguments
// of argType read from args: 1 (U32 drive word, const U8* 88-byte CDB/sense
// block), 10 (U32 drive word), 12 (U32 drive word, U64 LBA), 15 (U32 drive
// word, U32 previous state, U32 new state), 23 (U32 index, U32 value), 26
// (U32 drive word, U64 LBA, U64 LBA), 29 (U32 drive word, const
// KX_PD_ADDRESS*), 34 (U32 drive word, U32 path, U64 SAS address). False,
// with the buffer as it was, for another type or a count that does not
// match.
bool QJFormatEventText(char* buffer, size_t size, U8 argType, const char* format, U32 argCount, va_list args,
                       const QJ_EVENT_TEXT_HOOKS& hooks);
// The description of either library: the library's own types first, then
// the shared ones, at most size - 1 characters and a terminator. False,
// with nothing written, for a null buffer or format or no room at all.
bool QJGenerateDescStr(char* buffer, size_t size, U8 argType, const char* format, U32 argCount,
                       va_list args, const QJ_EVENT_TEXT_HOOKS& hooks);

// Event times: seconds since 2000-01-01 in local wall-clock time, over the
// library's conversion of a time since 1970 to local time.
using QJLocalTime = U64 (*)(U64 seconds);
U32 QJCurrentTimeStamp(QJLocalTime localTime);
// A firmware time stamp in milliseconds: since 1970 when above 32 bits,
// else since power-on (marked by the top byte); 0 stays 0.
U32 QJFwEventTime(U64 milliseconds, QJLocalTime localTime);

// The event of a SAS discovery status: the first topology error its bits
// name (codes 119-130), or 0 for none.
U32 QJDiscoveryEventCode(U32 status);

// An LBA as the texts print it: at most 0xFFFFFFFF.
inline unsigned long QJLbaText(U64 lba) {
    return static_cast<unsigned long>(lba > 0xFFFFFFFFull ? 0xFFFFFFFFull : lba);
}

}  // namespace qjcore
