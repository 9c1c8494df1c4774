// Formatting of debug-log messages. The log is written from the innermost
// loops of every report (a line per firmware request, per record load, per
// drive row), so the conversions its lines use are done here directly; a
// format with anything else goes to vsnprintf.
#pragma once

#include <cstdarg>
#include <cstddef>

// vsnprintf's text and result for `format`: at most size - 1 characters and a
// terminating NUL in `out` (size > 0), and the length the whole text has.
// Done here: %d %i %u %x %X %c %s %%, the length modifiers h, hh, l, ll, z,
// and a zero-padding width on the unsigned conversions (%08X).
int formatLogMessage(char* out, std::size_t size, const char* format, va_list args);
// The same, also telling how long the stored text is up to its first NUL (a
// %c of 0 ends it early), so a caller that keeps the text needs no pass of
// strlen over it.
int formatLogMessage(char* out, std::size_t size, const char* format, va_list args,
                     std::size_t* stored);
