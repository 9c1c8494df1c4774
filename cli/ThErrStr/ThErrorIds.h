// Numbering of error strings and debug strings: module << 8 | index.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

#define TH_MODULE_ID_MASK 0xFF00
#define TH_ERROR_ID_MASK 0xFF
#define TH_DEBUG_ID_MASK 0xFF
#define TH_APPLOG_DEBUG_ID_MASK 0xFF

#define TH_THM_MODULE_ID 0x000
#define TH_TOKENIZER_MODULE_ID 0x100
#define TH_PARSER_MODULE_ID 0x200
#define TH_CPMGMT_MODULE_ID 0x300
#define TH_UTIL_MODULE_ID 0x400

#define MAX_TH_MODULES 8
#define MAX_ERROR_STRINGS 32
#define MAX_DEBUG_STRINGS 32

// Splits a string id into module and index; false when it lies outside every
// module's table.
inline bool thStringIdSplit(U16 id, unsigned& module, unsigned& index) {
    module = (id & TH_MODULE_ID_MASK) >> 8;
    index = id & TH_ERROR_ID_MASK;
    return module < MAX_TH_MODULES && index < MAX_ERROR_STRINGS;
}
