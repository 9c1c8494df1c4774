// The frame of the PSoC bootloader protocol. A frame is never longer than
// 7 bytes plus a 16-bit data length, and its parse reads only the bytes it
// was given.
#include "cli/CpMgmt/CmdPro/psoc/PsocPacket.h"

namespace psoc {

// The result covers just the `n` bytes passed in, so sender and receiver must agree on both the
// range and `type`. A `type` other than kChecksumCrc takes the byte-sum path.
uint16_t packetChecksum(const uint8_t* bytes, size_t n, uint8_t type) {
    if (type == kChecksumCrc) {
        uint16_t crc = 0xFFFF;
        for (size_t i = 0; i < n; ++i) {
            // Each byte enters at the top of the register and is shifted out high bit first.
            crc ^= static_cast<uint16_t>(bytes[i]) << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                     : static_cast<uint16_t>(crc << 1);
        }
        return crc;
    }
    uint16_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<uint16_t>(sum + bytes[i]);
    // Bytes 01 38 00 00 sum to 0x39 and give 0xFFC7. A sum of 0 gives 0x10000, which the cast
    // brings back to 0.
    return static_cast<uint16_t>(0x10000 - sum);
}

std::vector<uint8_t> buildPacket(uint8_t code, const uint8_t* data, size_t length, uint8_t type) {
    std::vector<uint8_t> p;
    p.reserve(length + kPacketOverhead);
    p.push_back(kPacketStart);
    p.push_back(code);
    // The length goes low byte first: 300 (0x012C) is sent as 2C 01. Two bytes hold no more than
    // 0xFFFF, so `length` must not exceed that.
    p.push_back(static_cast<uint8_t>(length));
    p.push_back(static_cast<uint8_t>(length >> 8));
    if (length)
        p.insert(p.end(), data, data + length);
    // Taken before the checksum and end byte are appended, so it covers the same length + 4 bytes
    // that parsePacket checks.
    const uint16_t sum = packetChecksum(p.data(), p.size(), type);
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    p.push_back(kPacketEnd);
    return p;
}

ParseResult parsePacket(const uint8_t* bytes, size_t n, uint8_t type, Packet* out, size_t* used) {
    if (n < kPacketOverhead)
        return kParseShort;
    if (bytes[0] != kPacketStart)
        return kParseFrame;
    const size_t length = static_cast<size_t>(bytes[2] | bytes[3] << 8);
    // The length comes from the frame itself, so it is held against `n` before it is used as an
    // index. Bytes after the frame are allowed; *used tells the caller where they begin.
    if (n < length + kPacketOverhead)
        return kParseShort;
    if (bytes[length + 6] != kPacketEnd)
        return kParseFrame;
    const uint16_t sum = static_cast<uint16_t>(bytes[length + 4] | bytes[length + 5] << 8);
    if (sum != packetChecksum(bytes, length + 4, type))
        return kParseChecksum;
    // `out` is written only after all checks have passed; a failed parse leaves it and *used as
    // they were.
    out->code = bytes[1];
    out->data.assign(bytes + 4, bytes + 4 + length);
    if (used)
        *used = length + kPacketOverhead;
    return kParsed;
}

}  // namespace psoc
