// The PSoC image layouts. Every offset and size is taken from the image and
// checked against it; headers follow each other strictly forward, so a walk
// never leaves the image and never returns.
#include "cli/CpMgmt/CmdPro/psoc/PsocImage.h"

#include <cstring>

#include "cli/CpMgmt/CmdPro/psoc/PsocPacket.h"

namespace psoc {

namespace {

constexpr uint64_t kLayoutNameAt = 16;
constexpr uint64_t kFlashHdrDataSizeAt = 8;
constexpr uint64_t kFlashHdrStartAt = 12;
constexpr uint64_t kComponentHeaderSize = 256;
constexpr uint64_t kComponentNextHeaderAt = 124;
constexpr uint64_t kExtHeaderSize = 64;
constexpr uint64_t kExtImageSizeAt = 8;
constexpr uint64_t kExtNextHeaderAt = 12;

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool findPsocApplications(const uint8_t* image, uint64_t size, PsocApplication app[2], int* count) {
    *count = 0;
    if (image == nullptr || size < kLayoutNameAt + 4)
        return false;
    const uint8_t* name = image + kLayoutNameAt;
    if (std::memcmp(name, "PSOC", 4) == 0) {
        const uint64_t dataSize = get32(image + kFlashHdrDataSizeAt);
        const uint64_t start = get32(image + kFlashHdrStartAt);
        if (dataSize == 0 || start > size || dataSize > size - start)
            return false;
        app[0] = {image + start, static_cast<uint32_t>(dataSize)};
        *count = 1;
        return true;
    }
    if (std::memcmp(name, "PBLP", 4) != 0 || size < kComponentHeaderSize)
        return false;
    uint64_t at = get32(image + kComponentNextHeaderAt);
    uint64_t floor = kComponentHeaderSize;
    for (int i = 0; i < 2; ++i) {
        if (at < floor || at > size || size - at < kExtHeaderSize)
            return false;
        const uint8_t* ext = image + at;
        const uint64_t imageSize = get32(ext + kExtImageSizeAt);
        if (imageSize <= kExtHeaderSize || imageSize > size - at)
            return false;
        app[i] = {ext + kExtHeaderSize, static_cast<uint32_t>(imageSize - kExtHeaderSize)};
        floor = at + imageSize;
        at = get32(ext + kExtNextHeaderAt);
    }
    *count = 2;
    return true;
}

DataResult checkDataFile(const PsocApplication& app, char* lineBuffer, DataHeader* header) {
    DataReader reader;
    reader.open(reinterpret_cast<const char*>(app.data), app.size);
    size_t n = 0;
    DataResult r = reader.readLine(lineBuffer, &n);
    if (r != kDataOk)
        return r == kDataEnd ? kDataSyntax : r;
    r = parseHeader(lineBuffer, n, header);
    if (r != kDataOk)
        return r;
    // Packets can be framed with the two known kinds only.
    if (header->checksumType != kChecksumSum && header->checksumType != kChecksumCrc)
        return kDataSyntax;
    while ((r = reader.readLine(lineBuffer, &n)) == kDataOk) {
    }
    return r == kDataEnd ? kDataOk : r;
}

}  // namespace psoc
