// Serves the flash transfers of both access libraries: the MPI firmware
// upload loop that reads a flash region back, the firmware download loop
// that writes an image in chunks, and the TOOLBOX clean that erases a flash
// region. Each library gives its own profile (chunk size, time-outs, the
// download answers it reads meaning into).
#pragma once

#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

struct QJFwTransferProfile {
    QJLogFn log;
    bool (*known)(U32 ctrlId);  // the controller is in the library's table
    const char* (*iocText)(U32 status);
    U32 uploadChunk;
    U32 (*downloadTimeout)();  // seconds
    // A download answer's IOCLogInfo can mean a hash-key mismatch (0x8050),
    // the downgrade gate (0x8054) or a power-on reset needed (0x8160).
    bool logInfoRules;
};

// Reads `size` bytes of flash region `imageType` from `startOffset` into
// `buffer` (null when size is 0: the adapter then answers the region's size
// in *actualSize). 0, 0x800A, 0x800B, 0x800C (the region is larger than
// everything asked and the adapter refused; *actualSize holds its size),
// 0x8015, 0x8017, 0x4000 + IOC status, or the transport's status.
U32 QJUploadImage(QJDriverChannel& ch, const QJFwTransferProfile& p, U32 ctrlId, U8 imageType, U8* buffer, U32 size,
                  U32 startOffset, U32* actualSize);

// Sends `length` bytes of `image` as image type `imageType` from
// `startOffset` in chunks of 16384 bytes, the last flagged: 0, 0x800A,
// 0x8015, 0x8017, 0x8019, 0x4000 + IOC status, the transport's status, or
// (with the log-info rules) 0x8050, 0x8054, 0x8160.
U32 QJDoFwDownload(QJDriverChannel& ch, const QJFwTransferProfile& p, U32 ctrlId, U8 imageType, const U8* image,
                   U32 length, U32 startOffset);

// The sum of an MPI 2 image's whole 32-bit words (0 for a sound image).
U32 QJImageWordSum(const U8* image, U32 length);

// One TOOLBOX clean of the flags 0x04000000 or 0x20000000 (others 0x8146
// before anything is sent): 0, 0x8015, 0x8017, the transport's status, or
// 0x4000 + IOC status (0x4007: the firmware cannot clean).
U32 QJToolboxClean(QJDriverChannel& ch, QJLogFn log, U32 ctrlId, U32 flags, U32 timeout);

}  // namespace qjcore
