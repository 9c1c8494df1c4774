// The drive and enclosure firmware image the simulated devices run (the
// format tests/support/TestFwImage.h writes):
//
//   bytes 0-3   magic "TVFW"
//   bytes 4-11  the new revision, NUL-padded
//   bytes 12-15 payload length, little-endian
//   bytes 16-19 the payload bytes summed into 32 bits, little-endian
//   bytes 20-   payload; anything after it is padding and ignored
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simcommon {

constexpr size_t kDriveFwHeaderBytes = 20;

// The image's own length (header and payload) as its header declares it; 0
// when fewer than the header's bytes are held or the magic is not there.
uint64_t driveFwDeclaredLength(const uint8_t* image, size_t held);

// True when the image is whole and sound: magic, the payload inside the
// bytes held, the sum right, and a revision of 1 to `revisionField`
// printable characters, which goes to `revision`.
bool driveFwSound(const std::vector<uint8_t>& image, size_t revisionField, std::string& revision);

}  // namespace simcommon
