// The controller's power-use report and the raw-data read buffer. Shared byte
// for byte with the firmware.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

// What the controller draws now, with its throttling options.
struct KX_CTRL_POWER_USAGE {
    U16 size;
    U16 seqNum;
    U8 countOfOptions;
    U8 deafultOption;
    U8 currentOption;
    U8 pad;
    struct {
        U16 flags;
        U16 reserved;
        U16 minimum;
        U16 maximum;
        U16 actualPowerUsed;  // milliwatts
        U16 actualVoltage;
        U8 pad[4];
    } powerUsed;
    U8 powerOptionScheme[20];  // one option scheme, not read here
};

// Head of a raw-data read; the data follows from byte 7 on.
struct KX_RAW_DATA_BUFFER {
    U32 size;
    U8 reserved[3];
    U8 data[1];
};

#pragma pack(pop)

static_assert(sizeof(KX_CTRL_POWER_USAGE) == 44);
static_assert(offsetof(KX_CTRL_POWER_USAGE, size) == 0);
static_assert(offsetof(KX_CTRL_POWER_USAGE, seqNum) == 2);
static_assert(offsetof(KX_CTRL_POWER_USAGE, countOfOptions) == 4);
static_assert(offsetof(KX_CTRL_POWER_USAGE, deafultOption) == 5);
static_assert(offsetof(KX_CTRL_POWER_USAGE, currentOption) == 6);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerUsed) == 8);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerUsed.minimum) == 12);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerUsed.maximum) == 14);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerUsed.actualPowerUsed) == 16);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerUsed.actualVoltage) == 18);
static_assert(offsetof(KX_CTRL_POWER_USAGE, powerOptionScheme) == 24);

static_assert(offsetof(KX_RAW_DATA_BUFFER, size) == 0);
static_assert(offsetof(KX_RAW_DATA_BUFFER, reserved) == 4);
static_assert(offsetof(KX_RAW_DATA_BUFFER, data) == 7);

// The raw-data read: mailbox byte 0 the data set, word 2 the data size.
constexpr U32 KX_DCMD_CTRL_RAW_DATA_GET = 0x010EE100;
constexpr U8 KX_RAW_DATA_SET_SBR = 4;
constexpr U32 KX_RAW_DATA_HEAD_SIZE = 7;
