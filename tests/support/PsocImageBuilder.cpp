#include "tests/support/PsocImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace psocbuild {

namespace {

void hexTo(std::string& out, const std::vector<uint8_t>& bytes) {
    char b[3];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        out += b;
    }
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::string DataFile::text() const {
    std::string t;
    if (header) {
        t = *header;
    } else {
        char h[16];
        std::snprintf(h, sizeof h, "%08X%02X%02X", siliconId, siliconRev, checksumType);
        t = h;
    }
    t += lineEnd;
    for (const Row& r : rows) {
        std::vector<uint8_t> line = {
            r.arrayId, static_cast<uint8_t>(r.rowNum >> 8), static_cast<uint8_t>(r.rowNum),
            static_cast<uint8_t>(r.data.size() >> 8), static_cast<uint8_t>(r.data.size())};
        line.insert(line.end(), r.data.begin(), r.data.end());
        uint8_t sum = 0;
        for (uint8_t v : line)
            sum = static_cast<uint8_t>(sum + v);
        line.push_back(r.lineChecksum ? *r.lineChecksum : static_cast<uint8_t>(0x100 - sum));
        t += ":";
        hexTo(t, line);
        t += lineEnd;
    }
    return t;
}

DataFile application(uint16_t first, uint16_t last, uint8_t seed, size_t rowSize) {
    DataFile f;
    unsigned total = 0;
    for (unsigned row = first; row <= last; ++row) {
        Row r;
        r.rowNum = static_cast<uint16_t>(row);
        r.data.resize(rowSize);
        for (size_t i = 0; i < rowSize; ++i) {
            r.data[i] = static_cast<uint8_t>(seed + row * 7 + i);
            total += r.data[i];
        }
        f.rows.push_back(r);
    }
    if (!f.rows.empty()) {
        uint8_t& balance = f.rows.back().data.back();
        total -= balance;
        balance = static_cast<uint8_t>(0x100 - (total & 0xFF));
    }
    return f;
}

std::vector<uint8_t> singleImage(const SingleImage& image) {
    std::vector<uint8_t> b(32, 0);
    put32(b, 8, image.dataSize ? *image.dataSize : static_cast<uint32_t>(image.data.size()));
    put32(b, 12, image.startAddress ? *image.startAddress : 32);
    std::memcpy(b.data() + 16, image.name.data(), std::min<size_t>(4, image.name.size()));
    b.insert(b.end(), image.data.begin(), image.data.end());
    return b;
}

std::vector<uint8_t> dualImage(const DualImage& image) {
    std::vector<uint8_t> b(256, 0);
    std::memcpy(b.data() + 16, image.name.data(), std::min<size_t>(4, image.name.size()));
    const uint32_t first = 256;
    const uint32_t second = first + 64 + static_cast<uint32_t>(image.app0.size());
    put32(b, 124, image.firstOffset ? *image.firstOffset : first);
    std::vector<uint8_t> ext(64, 0);
    put32(ext, 8,
          image.imageSize0 ? *image.imageSize0 : 64 + static_cast<uint32_t>(image.app0.size()));
    put32(ext, 12, image.secondOffset ? *image.secondOffset : second);
    b.insert(b.end(), ext.begin(), ext.end());
    b.insert(b.end(), image.app0.begin(), image.app0.end());
    std::fill(ext.begin(), ext.end(), 0);
    put32(ext, 8,
          image.imageSize1 ? *image.imageSize1 : 64 + static_cast<uint32_t>(image.app1.size()));
    b.insert(b.end(), ext.begin(), ext.end());
    b.insert(b.end(), image.app1.begin(), image.app1.end());
    return b;
}

std::vector<uint8_t> defaultDualImage(uint8_t seed) {
    DualImage d;
    d.app0 = application(kApp0First, kApp0Last, seed).text();
    d.app1 = application(kApp1First, kApp1Last, static_cast<uint8_t>(seed + 0x40)).text();
    return dualImage(d);
}

std::vector<uint8_t> defaultSingleImage(uint8_t seed) {
    SingleImage s;
    s.data = application(kApp0First, kApp1Last, seed).text();
    return singleImage(s);
}

}  // namespace psocbuild
