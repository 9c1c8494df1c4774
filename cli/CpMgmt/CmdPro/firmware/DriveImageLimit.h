// The largest image a drive or enclosure firmware download takes, of any
// adapter family: no drive firmware comes near it, and an image is read
// and sent whole by some modes, so a larger file is refused by the size of
// the file opened before any of it is read.
#pragma once

#include <cstdint>

namespace driveimage {

constexpr std::uint64_t kMostBytes = std::uint64_t(128) << 20;
constexpr const char* kTooLargeText =
    "Updating the firmware with a file of more than 128MB is not supported.";
// Mode 5 of a SATA drive: the length goes in 16 bits of 512-byte blocks.
constexpr const char* kSataMode5TooLargeText =
    "Updating the firmware of a SATA drive in mode 5 with a file of more than 65535 blocks "
    "is not supported.";
// What getFileLength answers for an image past kMostBytes.
constexpr int kTooLarge = -2;

}  // namespace driveimage
