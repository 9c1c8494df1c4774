// Packets of the PSoC bootloader protocol: the frame both ends speak, with
// the two checksum kinds a bootloader can be built with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psoc {

constexpr uint8_t kPacketStart = 0x01;
constexpr uint8_t kPacketEnd = 0x17;
// Start, command or status, two length bytes, two checksum bytes, end.
constexpr size_t kPacketOverhead = 7;

enum ChecksumType : uint8_t {
    kChecksumSum = 0,  // two's complement of the 16-bit byte sum
    kChecksumCrc = 1,  // CRC-16 (CCITT polynomial 0x1021, seed 0xFFFF)
};

// Bootloader commands.
enum Command : uint8_t {
    kCmdVerifyChecksum = 0x31,
    kCmdGetFlashSize = 0x32,
    kCmdGetAppStatus = 0x33,
    kCmdEraseRow = 0x34,
    kCmdSync = 0x35,
    kCmdSetActiveApp = 0x36,
    kCmdSendData = 0x37,
    kCmdEnterBootloader = 0x38,
    kCmdProgramRow = 0x39,
    kCmdVerifyRow = 0x3A,
    kCmdExitBootloader = 0x3B,
};

// Bootloader statuses.
enum Status : uint8_t {
    kStatusSuccess = 0x00,
    kStatusLength = 0x03,
    kStatusData = 0x04,
    kStatusCommand = 0x05,
    kStatusDevice = 0x06,
    kStatusVersion = 0x07,
    kStatusChecksum = 0x08,
    kStatusArray = 0x09,
    kStatusRow = 0x0A,
    kStatusProtected = 0x0B,
    kStatusApp = 0x0C,
    kStatusActive = 0x0D,
    kStatusUnknown = 0x0F,
};

// The checksum of `n` bytes (start byte to the last data byte).
uint16_t packetChecksum(const uint8_t* bytes, size_t n, uint8_t type);

// One frame: `code` is the command (host to bootloader) or the status
// (bootloader to host).
std::vector<uint8_t> buildPacket(uint8_t code, const uint8_t* data, size_t length, uint8_t type);

// A frame taken apart.
struct Packet {
    uint8_t code = 0;
    std::vector<uint8_t> data;
};

// Results of parsePacket.
enum ParseResult {
    kParsed = 0,
    kParseShort,     // fewer bytes than the frame needs
    kParseFrame,     // no start or end byte where they belong
    kParseChecksum,  // the checksum does not match
};

// Takes the frame at the start of `bytes` apart; *used (may be null) gets
// the frame's length on success.
ParseResult parsePacket(const uint8_t* bytes, size_t n, uint8_t type, Packet* out,
                        size_t* used = nullptr);

}  // namespace psoc
