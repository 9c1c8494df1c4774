// The bootloader data file reader. Every read stays inside the text and the
// line buffer it was given; a line longer than the buffer is refused, never
// cut.
#include "cli/CpMgmt/CmdPro/psoc/PsocCyacd.h"

#include <cstring>

namespace psoc {

namespace {

bool lineEnd(char c) {
    return c == '\n' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of an even run of hexadecimal digits.
bool decodeHex(const char* text, size_t length, std::vector<uint8_t>* out) {
    if (length % 2)
        return false;
    out->clear();
    out->reserve(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace

DataResult DataReader::readLine(char* buffer, size_t* length) {
    *length = 0;
    while (at_ < size_ && lineEnd(text_[at_]))
        ++at_;
    if (at_ >= size_)
        return kDataEnd;
    const size_t start = at_;
    while (at_ < size_ && !lineEnd(text_[at_]))
        ++at_;
    const size_t n = at_ - start;
    if (n > kMaxLineLength)
        return kDataLineTooLong;
    std::memcpy(buffer, text_ + start, n);
    *length = n;
    return kDataOk;
}

DataResult parseHeader(const char* line, size_t length, DataHeader* out) {
    std::vector<uint8_t> b;
    if (length != 12 || !decodeHex(line, length, &b))
        return kDataSyntax;
    out->siliconId = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                     static_cast<uint32_t>(b[2]) << 8 | b[3];
    out->siliconRev = b[4];
    out->checksumType = b[5];
    return kDataOk;
}

DataResult parseRow(const char* line, size_t length, DataRow* out) {
    std::vector<uint8_t> b;
    // ':' + array id (1), row (2), length (2), checksum (1).
    if (length < 13 || line[0] != ':' || !decodeHex(line + 1, length - 1, &b))
        return kDataSyntax;
    const size_t dataLength = static_cast<size_t>(b[3] << 8 | b[4]);
    if (b.size() != 5 + dataLength + 1)
        return kDataSyntax;
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i)
        sum = static_cast<uint8_t>(sum + b[i]);
    if (static_cast<uint8_t>(sum + b.back()) != 0)
        return kDataChecksum;
    out->arrayId = b[0];
    out->rowNum = static_cast<uint16_t>(b[1] << 8 | b[2]);
    out->data.assign(b.begin() + 5, b.end() - 1);
    out->checksum = b.back();
    return kDataOk;
}

uint8_t rowChecksum(const std::vector<uint8_t>& data) {
    uint8_t sum = 0;
    for (uint8_t v : data)
        sum = static_cast<uint8_t>(sum + v);
    return static_cast<uint8_t>(0x100 - sum);
}

}  // namespace psoc
