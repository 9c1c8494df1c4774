// PSoC images for tests and fuzz seeds: bootloader data files (cyacd text)
// made of rows, and the two image layouts that carry them, the single image
// ("PSOC" header) and the dual image ("PBLP" component header with two
// extended headers). Any field can be given outright to make it wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace psocbuild {

// The silicon and flash layout of the stand-in's default PSoC
// (tests/fixtures/hvk/make_fixtures.py): rows of 128 bytes, application 0
// in rows 16-39, application 1 in rows 40-63 (single: 16-63).
constexpr uint32_t kSiliconId = 0x1D8A1193;
constexpr uint8_t kSiliconRev = 0x11;
constexpr size_t kRowSize = 128;
constexpr uint16_t kApp0First = 16, kApp0Last = 39, kApp1First = 40, kApp1Last = 63;

struct Row {
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    std::vector<uint8_t> data;
    std::optional<uint8_t> lineChecksum;  // the line's checksum; absent: the right one
};

struct DataFile {
    uint32_t siliconId = kSiliconId;
    uint8_t siliconRev = kSiliconRev;
    uint8_t checksumType = 0;
    std::vector<Row> rows;
    std::string lineEnd = "\r\n";
    std::optional<std::string> header;  // the header line outright
    // The text: header line, then one line per row.
    std::string text() const;
};

// Rows first..last of `rowSize` bytes counting up from `seed`; the last
// row's final byte balances the application so that all its bytes sum to 0
// (modulo 256), which is what makes its checksum valid.
DataFile application(uint16_t first, uint16_t last, uint8_t seed, size_t rowSize = kRowSize);

// The single-image layout: a 32-byte header ("PSOC" at 16, dataSize at 8,
// startAddress at 12), then the data.
struct SingleImage {
    std::string data;
    std::optional<uint32_t> dataSize, startAddress;
    std::string name = "PSOC";
};
std::vector<uint8_t> singleImage(const SingleImage& image);

// The dual-image layout: a 256-byte component header ("PBLP" at 16, the
// first extended header's offset at 124), then per application a 64-byte
// extended header (ImageSize at 8 = 64 + data, next header's offset at 12)
// and its data.
struct DualImage {
    std::string app0, app1;
    std::optional<uint32_t> firstOffset, secondOffset;  // 124 and the first header's 12
    std::optional<uint32_t> imageSize0, imageSize1;
    std::string name = "PBLP";
};
std::vector<uint8_t> dualImage(const DualImage& image);

// The whole default dual image: application 0 and 1 of the default layout.
std::vector<uint8_t> defaultDualImage(uint8_t seed = 1);
std::vector<uint8_t> defaultSingleImage(uint8_t seed = 1);

}  // namespace psocbuild
