// The firmware's logs read through its TTY commands: the terminal log (the
// console history) in chunks, its energy-pack history switch, and the debug
// queue (dequeue log) with its header.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

// One chunk of the terminal log as KX_DCMD_CTRL_TTY_READ returns it.
constexpr size_t KX_TTY_CHUNK_SIZE = 1024;
constexpr size_t KX_TTY_CHUNK_DATA = KX_TTY_CHUNK_SIZE - 8;

struct KX_TTY_DATA {
    U32 actualOffset;     // where the chunk starts in the log
    U32 actualByteCount;  // log bytes in this chunk
    U8 data[KX_TTY_CHUNK_DATA];
};

// Whether the controller keeps the console history on its energy pack.
enum KX_TTY_BBU_STATE : U8 {
    KX_TTY_HIST_BBU_OFF = 0,
    KX_TTY_HIST_BBU_ON = 1,
    KX_TTY_HIST_BBU_TEMP_OFF = 2,
};

// The header of the debug queue; the log follows as actualSize bytes and
// metaStrColumn rows of metaStrRowSize bytes.
struct KX_DEBUG_QUEUE_CONFIG {
    U32 reserved;
    U32 writeOffset;
    U32 endOffset;
    U32 readOffset;
    U32 queueSize;
    U32 actualSize;
    U32 metaStrRowSize;
    U8 metaStrColumn;
    U8 wrapCount;
    U8 metaStrActiveColumn;
    U8 pad;
    U8 logMaskBitmap[5][16];
    U8 monitorBitmap[5][16];
};

// Mailbox word 1 of a debug-queue read: which part of the queue.
constexpr U32 KX_DEBUG_QUEUE_READ_HEADER = 1;
constexpr U32 KX_DEBUG_QUEUE_READ_LOG = 2;

#pragma pack(pop)

static_assert(sizeof(KX_TTY_DATA) == 1024);
static_assert(offsetof(KX_TTY_DATA, actualOffset) == 0);
static_assert(offsetof(KX_TTY_DATA, actualByteCount) == 4);
static_assert(offsetof(KX_TTY_DATA, data) == 8);
static_assert(sizeof(KX_DEBUG_QUEUE_CONFIG) == 192);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, writeOffset) == 4);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, endOffset) == 8);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, readOffset) == 12);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, queueSize) == 16);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, actualSize) == 20);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, metaStrRowSize) == 24);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, metaStrColumn) == 28);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, wrapCount) == 29);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, metaStrActiveColumn) == 30);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, pad) == 31);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, logMaskBitmap) == 32);
static_assert(offsetof(KX_DEBUG_QUEUE_CONFIG, monitorBitmap) == 112);
