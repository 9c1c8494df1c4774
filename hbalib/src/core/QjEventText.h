// Serves the event parts of both access libraries: the description text of
// an event record built from a catalogue format and typed arguments, for the
// argument types both libraries share, and the drive word's text.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// "PD %02x(e%d/s%d)" of a drive word; out holds at least 32 characters.
void StrArgPd(U32 pd, char* out);

// What differs between the libraries: the name of a drive state (out holds
// at least 32 characters).
struct QJ_EVENT_TEXT_HOOKS {
    void (*pdState)(U32 state, char* out);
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
