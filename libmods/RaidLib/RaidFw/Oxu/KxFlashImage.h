// Controller firmware image files: the component header every component
// starts with, its environment block, the energy-pack extension of the
// header, and the raw data record that carries the energy pack's VPD. The
// tool reads these from image files; the firmware reads the same bytes out
// of a download.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

constexpr U32 FLASH_HDR_SIZE = 1084;
// "FEXP" as the little-endian word of expandedCheckWord: the header carries
// the energy-pack extension.
constexpr U32 FLASH_HDR_EXPANDED_FEXP = 0x50584546;
// Offset of the CRC inside the header; the component CRC leaves these four
// bytes out.
constexpr U32 FLASH_HDR_CRC_OFFSET = 56;

#pragma pack(push, 1)

typedef struct _FLASH_HDR {
    U32 checkWord;  // the controller family the image is built for
    U32 loadAddress;
    U32 dataSize;
    U32 startAddress;
    U32 name;  // four characters, compared as one word
    U32 flashAddress;
    U32 flashSize;      // bytes of the whole component, header included
    U32 versionOffset;  // from the header's first byte to the version text
    U32 buildDataOffset;
    U32 buildTimeOffset;
    U32 environmentOffset;  // from the component's start to its environment block
    U32 appSpecific;
    U32 expandedCheckWord;
    U32 headerSize;
    U32 crc;
    U8 doNotUseTheImage;
    U8 compressed;
    U8 reserved[1022];  // the texts the offsets above point at
} FLASH_HDR;

// The energy-pack extension, inside the header's reserved area (header
// offset 62) when expandedCheckWord is "FEXP".
typedef struct _BQMI_DATA {
    U8 moduleVersion[8];  // not necessarily terminated
    U32 crc_if;
    U32 crc_df;
    U32 vpd_offset;  // from the component's start; 0 when there is no VPD
    U32 vpd_size;
} BQMI_DATA;

// The head of an environment block: `size` bytes of NAME=value entries follow.
typedef struct _FW_ENV_DATA {
    U32 size;
    char data[1];
} FW_ENV_DATA;

// The declared fixed-size form of an environment block.
typedef struct _KX_ENV_DATA {
    U32 size;
    char data[1020];
} KX_ENV_DATA;

// Data of the energy-pack VPD write: the VPD bytes follow the 7-byte head.
typedef struct _KX_RAW_DATA_BUFFER {
    U32 size;  // VPD length + 7
    U8 reserved[3];
    U8 data[1];
} KX_RAW_DATA_BUFFER;

#pragma pack(pop)

constexpr U32 BQMI_DATA_OFFSET = 62;
constexpr U32 KX_RAW_DATA_HEAD_SIZE = 7;

static_assert(sizeof(FLASH_HDR) == FLASH_HDR_SIZE);
static_assert(offsetof(FLASH_HDR, checkWord) == 0);
static_assert(offsetof(FLASH_HDR, loadAddress) == 4);
static_assert(offsetof(FLASH_HDR, dataSize) == 8);
static_assert(offsetof(FLASH_HDR, startAddress) == 12);
static_assert(offsetof(FLASH_HDR, name) == 16);
static_assert(offsetof(FLASH_HDR, flashAddress) == 20);
static_assert(offsetof(FLASH_HDR, flashSize) == 24);
static_assert(offsetof(FLASH_HDR, versionOffset) == 28);
static_assert(offsetof(FLASH_HDR, buildDataOffset) == 32);
static_assert(offsetof(FLASH_HDR, buildTimeOffset) == 36);
static_assert(offsetof(FLASH_HDR, environmentOffset) == 40);
static_assert(offsetof(FLASH_HDR, appSpecific) == 44);
static_assert(offsetof(FLASH_HDR, expandedCheckWord) == 48);
static_assert(offsetof(FLASH_HDR, headerSize) == 52);
static_assert(offsetof(FLASH_HDR, crc) == FLASH_HDR_CRC_OFFSET);
static_assert(offsetof(FLASH_HDR, doNotUseTheImage) == 60);
static_assert(offsetof(FLASH_HDR, compressed) == 61);
static_assert(offsetof(FLASH_HDR, reserved) == BQMI_DATA_OFFSET);

static_assert(sizeof(BQMI_DATA) == 24);
static_assert(offsetof(BQMI_DATA, moduleVersion) + BQMI_DATA_OFFSET == 62);
static_assert(offsetof(BQMI_DATA, crc_if) + BQMI_DATA_OFFSET == 70);
static_assert(offsetof(BQMI_DATA, crc_df) + BQMI_DATA_OFFSET == 74);
static_assert(offsetof(BQMI_DATA, vpd_offset) + BQMI_DATA_OFFSET == 78);
static_assert(offsetof(BQMI_DATA, vpd_size) + BQMI_DATA_OFFSET == 82);

static_assert(offsetof(FW_ENV_DATA, size) == 0);
static_assert(offsetof(FW_ENV_DATA, data) == 4);
static_assert(sizeof(KX_ENV_DATA) == 1024);

static_assert(offsetof(KX_RAW_DATA_BUFFER, size) == 0);
static_assert(offsetof(KX_RAW_DATA_BUFFER, reserved) == 4);
static_assert(offsetof(KX_RAW_DATA_BUFFER, data) == KX_RAW_DATA_HEAD_SIZE);

// The component CRC: CRC-32 with the reflected polynomial 0xEDB88320, LSB
// first, initial value 0 and no final exclusive-or. Header-only so that the
// firmware side computes it the same way.
namespace kxflash {

inline U32 crc32Seed(const U8* bytes, U32 length, U32 crc) {
    static const auto table = [] {
        struct Table {
            U32 v[256];
        } t{};
        for (U32 i = 0; i < 256; ++i) {
            U32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    for (U32 i = 0; i < length; ++i)
        crc = table.v[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// CRC of a component of `flashSize` bytes at `component`, leaving out the
// header's own CRC field; the caller makes sure flashSize covers the header.
inline U32 componentCrc(const U8* component, U32 flashSize) {
    U32 crc = crc32Seed(component, FLASH_HDR_CRC_OFFSET, 0);
    const U32 after = FLASH_HDR_CRC_OFFSET + 4;
    return crc32Seed(component + after, flashSize - after, crc);
}

}  // namespace kxflash
