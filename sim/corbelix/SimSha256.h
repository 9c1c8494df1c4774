// SHA-256 (FIPS 180-4) for the simulated firmware, which keeps digests of the
// secrets it is told and never the secrets: small and self-contained, since
// the simulator takes no outside crypto library. Header-only so that the
// standard test vectors can be checked without loading the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corbelixsim {

// Hashes a message handed over in pieces of whatever length. update gathers bytes in block_ and
// passes each full 64 bytes to compress, which folds them into the eight chaining words h_; finish
// pads the message, appends its bit length and reads the digest out of h_. Construction and finish
// both leave the object reset, so one object can hash several messages in turn.
class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256() { reset(); }
    // The working state held pieces of the message; it goes with the object.
    ~Sha256() { clear(); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t n) {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
        // Counted before the loop eats n. finish relies on this total, modulo 2^64, for the length
        // field.
        bits_ += static_cast<std::uint64_t>(n) * 8;
        while (n > 0) {
            // used_ is below 64 here, so take is at least 1 and the loop ends. With 60 bytes held
            // and 10 arriving, 4 complete the block and 6 start the next.
            const std::size_t take = n < 64 - used_ ? n : 64 - used_;
            std::memcpy(block_ + used_, p, take);
            used_ += take;
            p += take;
            n -= take;
            if (used_ == 64) {
                compress();
                used_ = 0;
            }
        }
    }

    Digest finish() {
        // Saved first, because the padding below goes through update and would be counted as
        // message bits.
        const std::uint64_t bits = bits_;
        const std::uint8_t one = 0x80;
        update(&one, 1);
        const std::uint8_t zero = 0;
        // A 3-byte message holds 4 bytes after the 0x80, so 52 zeros follow. A 56-byte message
        // holds 57, so the zeros fill and compress that block, then run to 56 in a second one.
        while (used_ != 56)
            update(&zero, 1);
        std::uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        // These 8 bytes, high byte first, bring the block to exactly 64, so update compresses it
        // and h_ is final.
        update(length, 8);
        Digest out;
        for (int i = 0; i < 8; ++i) {
            for (int b = 0; b < 4; ++b)
                out[4 * i + b] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * b));
        }
        clear();
        reset();
        return out;
    }

  private:
    // n must be 1 to 31: a shift by 32 is undefined for a 32-bit value.
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void reset() {
        static const std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
        std::memcpy(h_, kInit, sizeof(h_));
        used_ = 0;
        bits_ = 0;
    }

    void clear() {
        // Writing through volatile keeps the compiler from dropping stores to memory that is not
        // read again.
        volatile std::uint8_t* b = block_;
        for (std::size_t i = 0; i < sizeof(block_); ++i)
            b[i] = 0;
        volatile std::uint32_t* h = h_;
        for (std::size_t i = 0; i < 8; ++i)
            h[i] = 0;
    }

    void compress() {
        static const std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        std::uint32_t w[64];
        // Words are read high byte first whatever the host's byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(block_[4 * i]) << 24 |
                   static_cast<std::uint32_t>(block_[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
        std::uint32_t e = h_[4], f = h_[5], g = h_[6], h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the old chaining value to the round result links this block to the ones before
        // it.
        h_[0] += a;
        h_[1] += b;
        h_[2] += c;
        h_[3] += d;
        h_[4] += e;
        h_[5] += f;
        h_[6] += g;
        h_[7] += h;
        // The schedule starts with the raw block, so it is wiped before the stack frame goes.
        volatile std::uint32_t* schedule = w;
        for (int i = 0; i < 64; ++i)
            schedule[i] = 0;
    }

    std::uint32_t h_[8];
    std::uint8_t block_[64];
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
};

}  // namespace corbelixsim
