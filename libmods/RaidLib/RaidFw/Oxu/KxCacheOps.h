// Records of the cache, automatic-configuration and monitoring commands: the
// SSD-cache flush counters, the automatic-configuration parameters, the drive
// performance monitoring configuration and the memory-scrub patterns.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// The memory-scrub opcodes have no name in the public numbering.
constexpr U32 KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET = 0x01120400;
constexpr U32 KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERN_SET = 0x01120500;

// Mailbox byte 0 of KX_DCMD_CTRL_CACHE_FLUSH.
enum KX_CACHE_FLUSH_MODE : U8 {
    KX_CACHE_FLUSH_SSC = 4,
    KX_CACHE_FLUSH_ALL = 7,
};

// Mailbox word 0 of KX_DCMD_CFG_AUTOCFG.
enum KX_AUTO_CFG_REQUEST : U32 {
    KX_AUTO_CFG_GET = 0,
    KX_AUTO_CFG_SET = 1,
    KX_AUTO_CFG_SET_IMMEDIATE = 2,
    KX_AUTO_CFG_GET_SUPPORT = 3,
};

// The value doubles as a bit number in allowedCfgOptions, so a new option has to stay within 0 to
// 15. KX_CFG_EPD is 5 and is accepted when bit 5, mask 0x20, is set there; a mask of 0x0006
// accepts options 1 and 2 only.
enum KX_AUTO_CFG_OPTIONS : U16 {
    KX_CFG_USER_CONFIGURABLE = 0,
    KX_CFG_SINGLE_PD_R0_ASSOCIATED_SSC = 1,
    KX_CFG_SINGLE_PD_R0 = 2,
    KX_CFG_SINGLE_PD_R0_SSC_R0 = 3,
    KX_CFG_SINGLE_VD_R0_WB_WITH_ALL_PDS = 4,
    KX_CFG_EPD = 5,
    KX_CFG_EPD_PASSTHROUGH = 6,
};

enum KX_DPM_DATA_CTRL : U8 {
    KX_DPM_DATA_CTRL_STOP = 0,
    KX_DPM_DATA_CTRL_START = 1,
    KX_DPM_DATA_CTRL_CLEAR = 2,
    KX_DPM_DATA_CTRL_RAFACTOR = 3,
};

// Four bytes wide to match the unit field of the histogram entries. Neighbouring units differ by a
// factor of 1000.
enum KX_DPM_HIST_TABLE_UNIT_INFO : U32 {
    KX_DPM_HIST_TABLE_UNIT_NS = 0,
    KX_DPM_HIST_TABLE_UNIT_US = 1,
    KX_DPM_HIST_TABLE_UNIT_MS = 2,
    KX_DPM_HIST_TABLE_UNIT_S = 3,
};

#pragma pack(push, 1)

struct KX_CTRL_SSC_FLUSH_STATUS {
    U32 windowSize;
    U32 forceFlushCount;
    U32 totalDirtyWindows;
    U32 reserved[3];
};

// The bit-fields fill exactly one U16 (14 bits in use, 2 reserved), and their order fixes each
// position: with the first field in the lowest bit, MRIEMode is mask 0x0060 and
// pinnedCacheDiscardTimerOptions 0x3000. Inserting a field in the middle would shift all later
// ones without changing the size.
struct KX_CFG_EPD_PARAMS {
    U16 lowLatencyOptions : 2;
    U16 lowLatencyBadBBU : 1;
    U16 disableErrorRecovery : 1;
    U16 dontFailPDOnError : 1;
    U16 MRIEMode : 2;
    U16 disablePinnedCache : 1;
    U16 exposeMultipath : 1;
    U16 supportXCopy : 1;
    U16 multiInitSupport : 1;
    U16 failPDOnReadME : 1;
    U16 pinnedCacheDiscardTimerOptions : 2;
    U16 reserved : 2;
    U16 reserved2;
};

struct KX_AUTO_CFG_PARAMETER {
    U16 size;
    U16 seqNum;
    U16 maxCfgOptions;
    U16 autoCfgOption;  // KX_AUTO_CFG_OPTIONS
    // Both members cover bytes 8 to 11, so a store through one overwrites the other.
    union {
        U32 reserved;
        KX_CFG_EPD_PARAMS EPDParams;
    };
    // Six flags and ten spare bits make 16. A further flag has to be taken from the low end of
    // rsvd, or allowedCfgOptions would move from offset 14.
    struct {
        U16 cannotExecuteOnce : 1;
        U16 autoSecureSED : 1;
        U16 disableSESManagement : 1;
        U16 supportMultiBehaviorMode : 1;
        U16 supportEPDWithAutoConfigOff : 1;
        U16 cannotSetAutoR0Mode : 1;
        U16 rsvd : 10;
    } flags;
    U16 allowedCfgOptions;  // bit n: option n is accepted
};

// A value means nothing without its unit: 2 with unit 2 is 2 ms, or 2,000,000 ns. Convert in 64
// bits, as 5 s is already 5,000,000,000 ns and does not fit a U32.
struct KX_DPM_HIST_TABLE_INFO {
    U32 value;
    U32 unit;  // KX_DPM_HIST_TABLE_UNIT_INFO
};

struct KX_DPM_CFG_EXT {
    U8 started;
    U8 reserved1;
    U16 cmdCount;
    U16 longCmds;
    U16 raFactor;
    U32 tUnits;
    U32 bootTime;
    U16 numHistBin;
    U8 reserved[46];
    // The table has a fixed 100 entries whatever numHistBin holds, so an index must stay within 0
    // to 99.
    KX_DPM_HIST_TABLE_INFO histInfo[100];
};

// Both texts are fixed-width fields. The type promises no terminating NUL, so bound a read by 16
// and 48 bytes.
struct KX_PATTERN {
    U8 patName[16];
    U8 patDesc[48];
};

// Variable-length record: patData[1] only marks where the entries start, and sizeof covers just
// one. Size a buffer for more with kxPatternListSize.
struct KX_PATTERN_LIST {
    U32 size;
    U32 count;
    KX_PATTERN patData[1];
};

#pragma pack(pop)

// Bytes for a list of count patterns, never less than the declared struct: 0 and 1 both give 8 +
// 64 = 72, and 3 gives 8 + 192 = 200. The 64-bit argument keeps the product from wrapping for any
// U32 count.
constexpr U64 kxPatternListSize(U64 count) {
    return offsetof(KX_PATTERN_LIST, patData) + (count ? count : 1) * sizeof(KX_PATTERN);
}

static_assert(sizeof(KX_CTRL_SSC_FLUSH_STATUS) == 24);
static_assert(offsetof(KX_CTRL_SSC_FLUSH_STATUS, windowSize) == 0);
static_assert(offsetof(KX_CTRL_SSC_FLUSH_STATUS, forceFlushCount) == 4);
static_assert(offsetof(KX_CTRL_SSC_FLUSH_STATUS, totalDirtyWindows) == 8);
static_assert(offsetof(KX_CTRL_SSC_FLUSH_STATUS, reserved) == 12);

static_assert(sizeof(KX_CFG_EPD_PARAMS) == 4);
// offsetof cannot be applied to a bit-field, so this offset and the size are what pin the flag
// word.
static_assert(offsetof(KX_CFG_EPD_PARAMS, reserved2) == 2);

static_assert(sizeof(KX_AUTO_CFG_PARAMETER) == 16);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, size) == 0);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, seqNum) == 2);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, maxCfgOptions) == 4);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, autoCfgOption) == 6);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, reserved) == 8);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, EPDParams) == 8);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, flags) == 12);
static_assert(offsetof(KX_AUTO_CFG_PARAMETER, allowedCfgOptions) == 14);

static_assert(sizeof(KX_DPM_HIST_TABLE_INFO) == 8);
// 64 bytes of head plus 100 entries of 8.
static_assert(sizeof(KX_DPM_CFG_EXT) == 864);
static_assert(offsetof(KX_DPM_CFG_EXT, started) == 0);
static_assert(offsetof(KX_DPM_CFG_EXT, reserved1) == 1);
static_assert(offsetof(KX_DPM_CFG_EXT, cmdCount) == 2);
static_assert(offsetof(KX_DPM_CFG_EXT, longCmds) == 4);
static_assert(offsetof(KX_DPM_CFG_EXT, raFactor) == 6);
static_assert(offsetof(KX_DPM_CFG_EXT, tUnits) == 8);
static_assert(offsetof(KX_DPM_CFG_EXT, bootTime) == 12);
static_assert(offsetof(KX_DPM_CFG_EXT, numHistBin) == 16);
static_assert(offsetof(KX_DPM_CFG_EXT, reserved) == 18);
static_assert(offsetof(KX_DPM_CFG_EXT, histInfo) == 64);

static_assert(sizeof(KX_PATTERN) == 64);
static_assert(offsetof(KX_PATTERN, patName) == 0);
static_assert(offsetof(KX_PATTERN, patDesc) == 16);
static_assert(sizeof(KX_PATTERN_LIST) == 72);
static_assert(offsetof(KX_PATTERN_LIST, size) == 0);
static_assert(offsetof(KX_PATTERN_LIST, count) == 4);
static_assert(offsetof(KX_PATTERN_LIST, patData) == 8);
