// Arbitrary bytes as a controller firmware image and as an energy-pack
// image: the probe scan and header walk over the bytes as a file, the
// word-step scan over them in memory, the environment lookups and the
// component CRC of what the scans accept. Nothing may read outside the
// data, loop, or hand out a component that does not lie inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"

namespace {

void asFile(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!fp)
        return;
    FileHandleLibStdC handle;
    handle.setFp(fp);
    const U32 length = static_cast<U32>(size);
    std::vector<FLASH_HDR*> headers;
    const flashimage::HeaderList result = flashimage::headerList(&handle, length, headers);
    if (result == flashimage::HeaderList::Found && headers.empty())
        abort();
    for (FLASH_HDR* hdr : headers) {
        if (hdr->flashSize < FLASH_HDR_SIZE || hdr->flashSize > length)
            abort();
        flashimage::versionText(*hdr);
        delete hdr;
    }
    U32 envSize = 0;
    bool damaged = false;
    char* entries = flashimage::readFlashImgEnvData(&handle, length, FLASH_APP, envSize, &damaged);
    if (entries) {
        if (const char* package = flashimage::envGetIn("PACKAGE", entries, envSize))
            flashimage::compareVersion(package, "52.29.0-5124");
        delete[] entries;
    }
    std::fclose(fp);
}

void inMemory(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so that a read past it is caught.
    std::vector<U8> bytes(data, data + size);
    static FlashHdrInfo found[kMaxFlashHeaders];
    bool damaged = false;
    const U32 count =
        flashimage::scanHeadersInMem(bytes.data(), static_cast<U32>(bytes.size()), found, &damaged);
    if (count > kMaxFlashHeaders)
        abort();
    for (U32 i = 0; i < count; ++i) {
        const FlashHdrInfo& c = found[i];
        const size_t start = static_cast<size_t>(c.mem_location - bytes.data());
        if (!c.mem_location || start > bytes.size() || c.hdr.flashSize < FLASH_HDR_SIZE ||
            c.hdr.flashSize > bytes.size() - start)
            abort();
        const FW_ENV_DATA* env = flashimage::envBlockOf(c, bytes.data(), static_cast<U32>(size));
        for (const char* key : {"PACKAGE", "BASE_PART_NUMBER", "FW"}) {
            if (const char* value = flashimage::envGet(key, env))
                flashimage::compareVersion(value, "5.290.02-3997");
        }
        // The energy pack's checks: its CRC and the VPD of its extension.
        kxflash::componentCrc(c.mem_location, c.hdr.flashSize);
        if (c.hdr.expandedCheckWord == FLASH_HDR_EXPANDED_FEXP) {
            BQMI_DATA bqmi;
            std::memcpy(&bqmi, reinterpret_cast<const U8*>(&c.hdr) + BQMI_DATA_OFFSET,
                        sizeof(bqmi));
            if (flashimage::vpdInside(c.hdr.flashSize, bqmi.vpd_offset, bqmi.vpd_size))
                kxflash::crc32Seed(c.mem_location + bqmi.vpd_offset, bqmi.vpd_size, 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    inMemory(data, size);
    asFile(data, size);
    return 0;
}
