// What the stand-in firmware writes into a diagnostic buffer: 16-byte trace
// entries made from the buffer's unique id and registration generation, so
// that a read of any piece can be checked without the buffer being kept
// anywhere. Header-only, so that the end-to-end tests compare a dump file
// with the stand-in's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hvksim {

// Entry k (at byte 16 k): k, the unique id, the generation, and a mix of
// the three, each a little-endian 32-bit word.
inline void diagBufferBytes(uint32_t uniqueId, uint32_t generation, uint64_t offset, uint8_t* out,
                            size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t at = offset + i;
        const uint32_t entry = static_cast<uint32_t>(at / 16);
        uint32_t word = 0;
        switch ((at / 4) % 4) {
            case 0:
                word = entry;
                break;
            case 1:
                word = uniqueId;
                break;
            case 2:
                word = generation;
                break;
            default:
                word = (entry * 0x9E3779B1u) ^ (uniqueId * 0x85EBCA77u) ^ (generation * 0xC2B2AE3Du);
                break;
        }
        out[i] = static_cast<uint8_t>(word >> (8 * (at % 4)));
    }
}

}  // namespace hvksim
