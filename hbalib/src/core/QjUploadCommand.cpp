// The upload command: the region's size first, so that a caller without a
// buffer learns what to give, and a region read only when both the adapter
// and the caller have room for it.
#include "hbalib/src/core/QjUploadCommand.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

const char* const fn = "UploadCtrlImage";

// Turns the vector's std::bad_alloc into a status, so a failed allocation takes the same path as a
// failed upload. On success the buffer holds exactly `size` zero bytes.
U32 allocate(const QJUploadCommand& u, std::vector<U8>* out, U32 size) {
    try {
        out->assign(size, 0);
    } catch (const std::bad_alloc&) {
        u.log(8, "%s: memory allocation failed%s", fn, u.lineEnd);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    return 0;
}

}  // namespace

// Two calls: a null buffer of length 0 asks for the size, then a buffer of that size is filled.
// Size 0 skips the second call and leaves *out empty with status 0. A failed allocation returns
// before *adapterFailed is written, so the caller sets it beforehand.
U32 QJReadRegion(const QJUploadCommand& u, U32 ctrlId, U8 type, std::vector<U8>* out, bool* adapterFailed) {
    U32 size = 0;
    U32 rval = u.upload(ctrlId, type, nullptr, 0, 0, &size);
    if (rval == 0 && (rval = allocate(u, out, size)) != 0)
        return rval;
    if (rval == 0 && size != 0)
        rval = u.upload(ctrlId, type, out->data(), size, 0, nullptr);
    if (adapterFailed != nullptr)
        *adapterFailed = rval != 0;
    return rval;
}

U32 QJUploadCtrlImage(const QJUploadCommand& u, QJ_LIB_CMD_PARAM_T* p) {
    const char* const nl = u.lineEnd;
    const U8 type = p->cmdParam_1b[0];
    if (!u.served(type)) {
        u.log(8, u.notSupported);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (type == u.nvdataType)
        return u.nvdata(p);
    U32 size = 0;
    U32 rval = u.upload(p->ctrlId, type, nullptr, 0, 0, &size);
    if (rval != 0)
        return rval;
    const bool dump = u.readDump != nullptr && type == u.dumpType;
    if (p->pData == nullptr) {
        if (u.logSizeAnswers || dump)
            u.log(2, "%s: pData is NULL: actualImageLen 0x%x retVal 0x%x%s", fn, size, rval, nl);
        p->dataSize = size;
        return 0;
    }
    // A size-only request was answered above, so an empty region is a success of size 0 there and
    // a failure here.
    if (size == 0 || p->dataSize == 0) {
        u.log(8, "%s: Requested image does not exist%s", fn, nl);
        return QJ_STATUS_IMAGE_NOT_FOUND;
    }
    std::vector<U8> region;
    // With sizeAgain the region may come out longer or shorter than `size`, so the copy below goes
    // by region.size().
    if (u.sizeAgain)
        rval = QJReadRegion(u, p->ctrlId, type, &region);
    else if ((rval = allocate(u, &region, size)) == 0)
        rval = dump ? u.readDump(p->ctrlId, region) : u.upload(p->ctrlId, type, region.data(), size, 0, nullptr);
    if (rval != 0)
        return rval;
    QJCopyRegionOut(u, p, region.data(), U32(region.size()));
    return 0;
}

// A short buffer is no failure: with 0x100 bytes read and room for 0x80, the first 0x80 are
// copied. p->dataSize keeps the caller's value.
void QJCopyRegionOut(const QJUploadCommand& u, QJ_LIB_CMD_PARAM_T* p, const U8* region, U32 size) {
    if (p->dataSize == size)
        u.log(2, "%s: Uploaded the image to buffer %s", fn, u.lineEnd);
    else if (size < p->dataSize)
        u.log(2, "%s: Buffer OverRun%s", fn, u.lineEnd);
    else
        u.log(2, "%s: Buffer UnderRun%s", fn, u.lineEnd);
    if (size != 0)
        std::memcpy(p->pData, region, std::min(p->dataSize, size));
}

}  // namespace qjcore
