// The controller's personality: what it presents itself as (RAID, HBA, ...)
// now, what was asked for at the next start, and which personalities each one
// can be changed to. Shared byte for byte with the firmware.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Personality codes; every personality field is a set of these bits.
constexpr U8 KX_CTRL_PERSONALITY_UNDEFINED = 0x00;
constexpr U8 KX_CTRL_PERSONALITY_RAID = 0x01;
constexpr U8 KX_CTRL_PERSONALITY_HBA = 0x02;
constexpr U8 KX_CTRL_PERSONALITY_SDS = 0x04;
constexpr U8 KX_CTRL_PERSONALITY_JBOD = 0x08;

#pragma pack(push, 1)

struct KX_CTRL_PERSONALITY_INFO {
    U8 personalityBitmap;     // the personality in force
    U8 requestedPersonality;  // 0 when no change is pending
    U8 reserved[6];
    struct {
        U8 personality;
        U8 compatiblePersonalities;
    } supportedPersonalities[8];
};

#pragma pack(pop)

static_assert(sizeof(KX_CTRL_PERSONALITY_INFO) == 24);
static_assert(offsetof(KX_CTRL_PERSONALITY_INFO, personalityBitmap) == 0);
static_assert(offsetof(KX_CTRL_PERSONALITY_INFO, requestedPersonality) == 1);
static_assert(offsetof(KX_CTRL_PERSONALITY_INFO, reserved) == 2);
static_assert(offsetof(KX_CTRL_PERSONALITY_INFO, supportedPersonalities) == 8);
