// Firmware statuses (OXU_STAT) and their texts: the standard wording and the
// OEM wording that is used once a controller reports the OEM flag.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

enum OXU_STAT : U8 {
#include "libmods/PelError/gen/OxuStatus_enum.inc"
};

struct OxuErrorMsgEntry {
    S32 code;
    const char* text;
};

static_assert(sizeof(OxuErrorMsgEntry) == 16, "status table entries are 16 bytes");

// One entry per status code that has a text, plus one for OXU_STAT_INVALID_STATUS
// (never looked up); not in code order. Both tables hold the same codes in the
// same order.
extern const OxuErrorMsgEntry* const OxuMWCliErrorMsg;
extern const OxuErrorMsgEntry* const OxuMWCliErrorMsgTIX;

// Byte sizes of the two tables; entries are 16 bytes each.
int getErrorStringsSize();
int getErrorStringsSizeTIX();

// The text of a status from 1 to 254 in the standard or the OEM table; null
// when the code is outside that range or has no entry.
const char* getOxuStatusText(int status, bool oem);
