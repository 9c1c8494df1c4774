#include "tests/support/RomImageBuilder.h"

#include <algorithm>
#include <cstring>

namespace rombuild {

namespace {

void put16(std::vector<U8>& b, size_t at, U32 v) {
    if (at + 2 > b.size())
        return;
    b[at] = U8(v);
    b[at + 1] = U8(v >> 8);
}
void put32(std::vector<U8>& b, size_t at, U32 v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
void putText(std::vector<U8>& b, size_t at, const std::string& text) {
    if (at >= b.size())
        return;
    std::memcpy(&b[at], text.data(), std::min(text.size(), b.size() - at));
}

}  // namespace

U8 byteSum(const std::vector<U8>& bytes, size_t at, size_t length) {
    U8 sum = 0;
    for (size_t i = at; i < at + length && i < bytes.size(); ++i)
        sum = U8(sum + bytes[i]);
    return sum;
}

std::vector<U8> rom(const Rom& r) {
    const size_t bytes = size_t(r.blocks) * 512;
    std::vector<U8> b(bytes, r.fill);
    if (bytes < 0x60)
        return b;
    std::fill(b.begin(), b.begin() + 0x60, U8(0));
    put16(b, 0, r.signature.value_or(0xAA55));
    b[2] = U8(r.blocks);
    const U16 at = r.codeType == kVendor ? kContainerPcirAt : kPcirAt;
    if (r.codeType == kEfi)
        put16(b, 4, 0x0EF1);
    if (r.codeType == kVendor) {
        putText(b, 4, "ZUQL");
        b[52] = r.containerKind;
        // The kind it serves: 1 for x86, 3 for EFI.
        b[59] = U8((r.containerFor == kX86 ? 1 : r.containerFor) << 4);
    }
    put16(b, 0x18, r.pcirOffset.value_or(at));
    putText(b, at, r.pcirSignature.value_or("PCIR").substr(0, 4));
    put16(b, at + 4, r.vendorId);
    put16(b, at + 6, r.deviceId);
    put16(b, at + 10, 0x1C);
    b[at + 12] = r.pcirRevision;
    b[at + 13] = 0x00;  // mass storage, SAS
    b[at + 14] = 0x07;
    b[at + 15] = 0x01;
    put16(b, at + 16, r.imageLength.value_or(r.blocks));
    put16(b, at + 18, r.codeRevision);
    b[at + 20] = r.codeType;
    b[at + 21] = r.last ? 0x80 : 0x00;
    if (r.codeType == kX86) {
        const size_t v = at + (r.pcirRevision <= 2 ? 0x18 : 0x1C);
        b[v] = U8(r.lowVersion >> 8);
        b[v + 1] = U8(r.lowVersion);
    } else if (r.codeType == kEfi) {
        put16(b, 0x1A, r.lowVersion);
    }
    size_t tail = kWhatAt;
    if (!r.what.empty()) {
        putText(b, kWhatAt, r.what);
        tail += r.what.size() + 1;
        if (tail < bytes)
            b[tail - 1] = 0;
    }
    if (!r.fcodeLiteral.empty() && tail + 2 + r.fcodeLiteral.size() < bytes) {
        b[tail] = 0x12;
        b[tail + 1] = U8(r.fcodeLiteral.size());
        putText(b, tail + 2, r.fcodeLiteral);
    }
    b.back() = 0;
    b.back() = U8(0x100 - byteSum(b, 0, bytes));
    if (r.badChecksum)
        b.back() = U8(b.back() + 1);
    return b;
}

Rom x86Rom(U16 deviceId, bool last) {
    Rom r;
    r.codeType = kX86;
    r.deviceId = deviceId;
    r.codeRevision = 0x0800;
    r.lowVersion = 0x1234;
    r.last = last;
    r.what = "@(#)ZUQ x86 BIOS 08.00.12.34";
    r.fill = 0x11;
    return r;
}

Rom efiRom(U16 deviceId, bool last) {
    Rom r;
    r.codeType = kEfi;
    r.deviceId = deviceId;
    r.codeRevision = 0x1A00;
    r.lowVersion = 0x0503;
    r.last = last;
    r.fill = 0x33;
    return r;
}

Rom fcodeRom(U16 deviceId, bool last) {
    Rom r;
    r.codeType = kFCode;
    r.deviceId = deviceId;
    r.blocks = 1;
    r.last = last;
    r.what = "@(#)ZUQ FCode Version 4.05.06.07";
    r.fcodeLiteral = "ZUQ FCode 4.05.06.07";
    r.fill = 0x55;
    return r;
}

Rom containerRom(U8 forKind, bool last) {
    Rom r;
    r.codeType = kVendor;
    r.containerFor = forKind;
    r.blocks = 1;
    r.last = last;
    r.fill = 0x77;
    return r;
}

std::vector<U8> chain(const std::vector<Rom>& roms) {
    std::vector<U8> out;
    for (const Rom& r : roms) {
        const std::vector<U8> one = rom(r);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

U32 imageCrc(const std::vector<U8>& image, size_t skipAt) {
    U32 crc = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        if (i >= skipAt && i < skipAt + 4)
            continue;
        crc ^= image[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

std::vector<U8> componentBootImage(const std::vector<U8>& body, bool badCrc) {
    std::vector<U8> image(256, 0);
    put32(image, 0, 0xEB000042);
    putText(image, 16, "BIOS");
    image.insert(image.end(), body.begin(), body.end());
    put32(image, 24, U32(image.size()));
    const U32 crc = imageCrc(image, 56);
    put32(image, 56, badCrc ? ~crc : crc);
    return image;
}

}  // namespace rombuild
