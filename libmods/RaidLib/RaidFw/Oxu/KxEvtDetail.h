// One event of the controller's log, the list a batch of them travels in and
// the class-and-locale word that selects them. The firmware, the access
// libraries and the tool share this layout byte for byte.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum KX_EVT_CLASS : S8 {
    KX_EVT_CLASS_DEBUG = -2,
    KX_EVT_CLASS_PROGRESS = -1,
    KX_EVT_CLASS_INFO = 0,
    KX_EVT_CLASS_WARNING = 1,
    KX_EVT_CLASS_CRITICAL = 2,
    KX_EVT_CLASS_FATAL = 3,
    KX_EVT_CLASS_DEAD = 4,
};

enum KX_EVT_LOCALE : U16 {
    KX_EVT_LOCALE_LD = 1,
    KX_EVT_LOCALE_PD = 2,
    KX_EVT_LOCALE_ENCL = 4,
    KX_EVT_LOCALE_BBU = 8,
    KX_EVT_LOCALE_SAS = 16,
    KX_EVT_LOCALE_CTRL = 32,
    KX_EVT_LOCALE_CONFIG = 64,
    KX_EVT_LOCALE_CLUSTER = 128,
    KX_EVT_LOCALE_ALL = 0xFFFF,
};

// Event codes run from 0 to one below this.
constexpr U32 KX_EVT_COUNT = 663;

#pragma pack(push, 1)

union KX_EVT_CLASS_LOCALE {
    struct {
        U16 locale;  // KX_EVT_LOCALE bits
        union {
            U8 oobLocale;
            U8 reserved;
        };
        S8 eventClass;  // KX_EVT_CLASS: the lowest class wanted
    } kxEventClassLocale;
    U32 w;
};

struct KX_EVT_DETAIL {
    U32 seqNum;
    U32 timeStamp;  // seconds since 2000-01-01 local time; top byte 0xFF: since power-on
    U32 code;
    KX_EVT_CLASS_LOCALE cl;
    U8 argType;  // which view of args holds the arguments
    U8 enclDeviceIdMsb;
    U8 reserved1[14];
    union {
        U8 b[96];
        U16 s[48];
        U32 w[24];
        U64 d[12];
    } args;
    char description[128];
};

// Declared with one event; a list of n events takes 8 + 256 x n bytes.
struct KX_EVT_LIST {
    U32 count;
    U32 reserved;
    KX_EVT_DETAIL event[1];
};

#pragma pack(pop)

// Bytes a list of `count` events takes.
constexpr U32 kxEvtListSize(U32 count) {
    return static_cast<U32>(offsetof(KX_EVT_LIST, event) + sizeof(KX_EVT_DETAIL) * count);
}

static_assert(sizeof(KX_EVT_CLASS_LOCALE) == 4);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.locale) == 0);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.oobLocale) == 2);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.eventClass) == 3);

static_assert(sizeof(KX_EVT_DETAIL) == 256);
static_assert(offsetof(KX_EVT_DETAIL, seqNum) == 0);
static_assert(offsetof(KX_EVT_DETAIL, timeStamp) == 4);
static_assert(offsetof(KX_EVT_DETAIL, code) == 8);
static_assert(offsetof(KX_EVT_DETAIL, cl) == 12);
static_assert(offsetof(KX_EVT_DETAIL, argType) == 16);
static_assert(offsetof(KX_EVT_DETAIL, enclDeviceIdMsb) == 17);
static_assert(offsetof(KX_EVT_DETAIL, reserved1) == 18);
static_assert(offsetof(KX_EVT_DETAIL, args) == 32);
static_assert(sizeof(KX_EVT_DETAIL::args) == 96);
static_assert(offsetof(KX_EVT_DETAIL, description) == 128);

static_assert(sizeof(KX_EVT_LIST) == 264);
static_assert(offsetof(KX_EVT_LIST, count) == 0);
static_assert(offsetof(KX_EVT_LIST, reserved) == 4);
static_assert(offsetof(KX_EVT_LIST, event) == 8);
static_assert(kxEvtListSize(128) == 32776);
