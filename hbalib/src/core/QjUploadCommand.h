// Serves the upload command of both access libraries: a flash region read
// back whole into the caller's buffer, or only its size. Each library names
// the regions it serves, its NVDATA answer and (the HBA library) its dump
// region, and its own line ending.
#pragma once

#include <vector>

#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

using QJUploadFn = U32 (*)(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize);

struct QJUploadCommand {
    QJLogFn log;
    const char* lineEnd;  // what ends each log line
    QJUploadFn upload;
    bool (*served)(U8 type);
    const char* notSupported;  // the refusal of a region not served
    U8 nvdataType;
    U32 (*nvdata)(QJ_LIB_CMD_PARAM_T* p);
    // The dump region, read component by component (null: none).
    U8 dumpType;
    U32 (*readDump)(U32 ctrlId, std::vector<U8>& region);
    // Every size-only answer is logged, not only the dump region's.
    bool logSizeAnswers;
    // The region's size is asked once more right before it is read.
    bool sizeAgain;
};

// Command (1, 44): cmdParam_1b[0] the region; a null pData asks for its size
// in dataSize. 0, 0x8019 (region not served), 0x8128 (nothing there or no
// room given), 0x8015, or the upload's status.
U32 QJUploadCtrlImage(const QJUploadCommand& u, QJ_LIB_CMD_PARAM_T* p);

// The whole region `type` into *out (empty when the adapter holds none): 0,
// 0x8015 (logged as the upload command's), or the upload's status, which
// sets *adapterFailed where given.
U32 QJReadRegion(const QJUploadCommand& u, U32 ctrlId, U8 type, std::vector<U8>* out,
                 bool* adapterFailed = nullptr);

// Copies what of `size` bytes fits into the caller's buffer, logging whether
// the two lengths agreed.
void QJCopyRegionOut(const QJUploadCommand& u, QJ_LIB_CMD_PARAM_T* p, const U8* region, U32 size);

}  // namespace qjcore
