// The bootloader data file (cyacd text) read from memory: a header line
// naming the silicon and the checksum type, then one line per flash row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psoc {

// The longest line a data file may hold, line end not counted.
constexpr size_t kMaxLineLength = 1536;

// Results of the reader and the parsers.
enum DataResult {
    kDataOk = 0,
    kDataLineTooLong = 1,
    kDataEnd = 2,       // no further line
    kDataSyntax = 3,    // not the hexadecimal text a line must be
    kDataChecksum = 4,  // a row line's checksum does not match
};

// Reads the lines of text held in memory; the text stays the caller's.
class DataReader {
  public:
    void open(const char* text, size_t size) {
        text_ = text;
        size_ = size;
        at_ = 0;
    }
    void close() { open(nullptr, 0); }
    // The next non-empty line into `buffer` (kMaxLineLength bytes), its
    // length in *length: kDataOk, kDataEnd, or kDataLineTooLong (the reader
    // then stands past that line).
    DataResult readLine(char* buffer, size_t* length);

  private:
    const char* text_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

struct DataHeader {
    uint32_t siliconId = 0;
    uint8_t siliconRev = 0;
    uint8_t checksumType = 0;
};

// The header line: 12 hexadecimal digits.
DataResult parseHeader(const char* line, size_t length, DataHeader* out);

struct DataRow {
    uint8_t arrayId = 0;
    uint16_t rowNum = 0;
    std::vector<uint8_t> data;
    uint8_t checksum = 0;  // of the line, as it stands in the file
};

// A row line: ':' then array id, row number and data length (big-endian),
// the data and the line's checksum, all in hexadecimal.
DataResult parseRow(const char* line, size_t length, DataRow* out);

// The row checksum the bootloader answers to a verify: the two's complement
// of the 8-bit sum of the row's data.
uint8_t rowChecksum(const std::vector<uint8_t>& data);

}  // namespace psoc
