// Controller self-test records: the self-check result list and the SAS PHY
// loopback result with each PHY's error counters.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// The loopback test has no name in the public numbering.
constexpr U32 KX_DCMD_CTRL_DIAG_PHY_LOOPBACK = 0x01120600;

enum KX_DIAG_TEST : U8 {
    KX_DIAG_TEST_DMA = 0,
    KX_DIAG_TEST_XOR = 1,
    KX_DIAG_TEST_DISK = 2,
    KX_DIAG_TEST_MEMORY = 3,
    KX_DIAG_TEST_NVRAM = 4,
    KX_DIAG_TEST_LINK = 5,
};

// Mailbox word 1 of the self-check: run the tests, or run them and return
// their results in the list.
enum KX_DIAG_SELF_CHECK_TYPE : U32 {
    KX_DIAG_SELF_CHECK_RUN = 0,
    KX_DIAG_SELF_CHECK_RESULTS = 1,
};

#pragma pack(push, 1)

struct KX_DIAG_DETAILS {
    char testName[64];  // NUL-terminated
    U8 diagTest;        // KX_DIAG_TEST
    U8 status;          // 0 passed
    U8 reserved1[6];
};

// `size` is the room for results the caller gives; diagCount entries follow.
struct KX_DIAG_INFO {
    U32 size;
    U16 diagCount;
    U8 reserved[2];
    KX_DIAG_DETAILS diagInfo[1];
};

struct KX_DIAG_PHY_LOOPBACK_DETAILS {
    struct {
        U8 disabled : 1;  // the PHY was not tested
        U8 reserved1 : 7;
    } flags;
    U8 status;  // 0 passed
    U16 negotiatedLinkRate;  // low byte: a SAS PHY link-speed code
    U32 invalidDwordCount;
    U32 runningDisparityErrorCount;
    U32 lossDwordSyncCount;
    U32 phyResetProblemCount;
    U32 reserved2;
};

// `size` is the whole buffer the caller gives; phyCount entries follow.
struct KX_DIAG_PHY_LOOPBACK {
    U32 size;
    U8 testName[64];
    U8 status;
    U8 phyCount;
    U8 reserved[2];
    KX_DIAG_PHY_LOOPBACK_DETAILS diagPhyLoopbackDetails[1];
};

#pragma pack(pop)

// Bytes of the result lists with room for n entries.
constexpr U64 kxDiagInfoSize(U64 n) {
    return offsetof(KX_DIAG_INFO, diagInfo) + n * sizeof(KX_DIAG_DETAILS);
}
constexpr U64 kxDiagPhyLoopbackSize(U64 n) {
    return offsetof(KX_DIAG_PHY_LOOPBACK, diagPhyLoopbackDetails) +
           n * sizeof(KX_DIAG_PHY_LOOPBACK_DETAILS);
}

static_assert(sizeof(KX_DIAG_DETAILS) == 72);
static_assert(offsetof(KX_DIAG_DETAILS, testName) == 0);
static_assert(offsetof(KX_DIAG_DETAILS, diagTest) == 64);
static_assert(offsetof(KX_DIAG_DETAILS, status) == 65);
static_assert(offsetof(KX_DIAG_DETAILS, reserved1) == 66);

static_assert(sizeof(KX_DIAG_INFO) == 80);
static_assert(offsetof(KX_DIAG_INFO, size) == 0);
static_assert(offsetof(KX_DIAG_INFO, diagCount) == 4);
static_assert(offsetof(KX_DIAG_INFO, reserved) == 6);
static_assert(offsetof(KX_DIAG_INFO, diagInfo) == 8);

static_assert(sizeof(KX_DIAG_PHY_LOOPBACK_DETAILS) == 24);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, flags) == 0);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, status) == 1);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, negotiatedLinkRate) == 2);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, invalidDwordCount) == 4);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, runningDisparityErrorCount) == 8);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, lossDwordSyncCount) == 12);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, phyResetProblemCount) == 16);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK_DETAILS, reserved2) == 20);

static_assert(sizeof(KX_DIAG_PHY_LOOPBACK) == 96);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, size) == 0);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, testName) == 4);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, status) == 68);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, phyCount) == 69);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, reserved) == 70);
static_assert(offsetof(KX_DIAG_PHY_LOOPBACK, diagPhyLoopbackDetails) == 72);
