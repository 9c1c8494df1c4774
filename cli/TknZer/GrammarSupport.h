// Routines the object-path grammar's actions call: the error report, number
// texts and typed sizes in blocks.
#pragma once

// With a text: a newline, the text and two newlines on the console. Without
// one (null): "Invalid input at or near token" with the text of the
// scanner's current token.
void mwerror(void* scanner, const char* errorString);

// The decimal text of val in a buffer of 64 characters shared by every call:
// the next call overwrites it.
char* tostr(int val);
// The decimal text of val in buff, which must hold 12 characters; buff is
// returned.
char* tostr(int val, char* buff);

// A size typed as "10" or "1.5" (at most three fraction digits count) in units
// of the unit keyword's token (TOKEN_SZ_KB, _MB, _GB, _TB; any other token
// counts as MB), as a decimal count of 512-byte blocks in a buffer of 64
// characters shared by every call: the next call overwrites it. Null when
// the block count does not fit 64 bits.
char* sizeConvert(char* size, int unit);
