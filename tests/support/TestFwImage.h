// Firmware images in the simulator's test format: "TVFW", the new revision
// (8 bytes, NUL-padded), the payload length and the 32-bit sum of the payload
// bytes (both little-endian), then the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testfw {

inline void putLe32(std::string& s, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A sound image that makes the device run `revision`; the payload is
// `payloadBytes` of a pattern.
inline std::string image(const std::string& revision, size_t payloadBytes = 3000) {
    std::string s(20 + payloadBytes, '\0');
    s.replace(0, 4, "TVFW");
    for (size_t i = 0; i < 8 && i < revision.size(); ++i)
        s[4 + i] = revision[i];
    uint32_t sum = 0;
    for (size_t i = 0; i < payloadBytes; ++i) {
        const unsigned char b = static_cast<unsigned char>((i * 7 + 3) & 0xFF);
        s[20 + i] = static_cast<char>(b);
        sum += b;
    }
    putLe32(s, 12, static_cast<uint32_t>(payloadBytes));
    putLe32(s, 16, sum);
    return s;
}

}  // namespace testfw
