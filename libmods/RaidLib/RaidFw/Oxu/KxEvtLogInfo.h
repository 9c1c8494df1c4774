// Sequence numbers of the controller's event log.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_EVT_LOG_INFO {
    U32 newestSeqNum;
    U32 oldestSeqNum;  // oldest event still held
    U32 clearSeqNum;
    U32 shutdownSeqNum;
    U32 bootSeqNum;
};

#pragma pack(pop)

// The name the controller data interface hands the record out under.
typedef KX_EVT_LOG_INFO EVT_LOG_INFO;

static_assert(sizeof(KX_EVT_LOG_INFO) == 20);
static_assert(offsetof(KX_EVT_LOG_INFO, newestSeqNum) == 0);
static_assert(offsetof(KX_EVT_LOG_INFO, oldestSeqNum) == 4);
static_assert(offsetof(KX_EVT_LOG_INFO, clearSeqNum) == 8);
static_assert(offsetof(KX_EVT_LOG_INFO, shutdownSeqNum) == 12);
static_assert(offsetof(KX_EVT_LOG_INFO, bootSeqNum) == 16);
