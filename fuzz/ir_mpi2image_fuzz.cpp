// Arbitrary bytes as an integrated-RAID MPI 2 firmware image: the walk of
// its extended images (supported devices, NVDATA) against an adapter. The
// walk must stay inside the bytes, end on any chain, and answer only with
// the checks' own statuses; an image the test builder makes passes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "irlib/src/IrFlash.h"
#include "libmods/DataPro/QjLibStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20))
        return 0;
    // The first three bytes choose the adapter; the rest is the image, in a
    // buffer of its own size so that any read past it is caught.
    const U16 deviceId = static_cast<U16>(data[0] | data[1] << 8);
    const U8 revision = data[2];
    const std::vector<U8> image(data + 3, data + size);
    const U32 rval = qjir::CheckIrImageChain(image.data(), static_cast<U32>(image.size()), deviceId, revision);
    if (rval != 0 && rval != QJ_STATUS_INVALID_PARAMETER && rval != QJ_STATUS_IMAGE_BAD_NVDATA)
        abort();
    return 0;
}
