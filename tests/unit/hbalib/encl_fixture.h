// Small SES pages made by hand for the enclosure walks: a configuration
// page with a primary and optional secondary subenclosures, status and
// threshold pages of the same layout, and additional element status
// descriptors of device slots.
#pragma once

#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace encl_test {

using Bytes = std::vector<U8>;

struct TypeHeader {
    U8 type;
    U8 possible;
    U8 subenclosure;
    std::string text;
};

inline void putBe16(Bytes& b, size_t at, U32 v) {
    b[at] = static_cast<U8>(v >> 8);
    b[at + 1] = static_cast<U8>(v);
}

inline void setPageLength(Bytes& b) { putBe16(b, 2, U32(b.size() - 4)); }

// Page 1: one enclosure descriptor per subenclosure (the primary first,
// with `vendorSpecific` bytes behind its 36), the headers in order, then
// their texts.
inline Bytes configPage(const std::vector<TypeHeader>& headers, U32 generation = 0x01020304, U8 vendorSpecific = 0,
                        U8 secondaries = 0) {
    Bytes b(8, 0);
    b[0] = 1;
    b[1] = secondaries;
    b[4] = static_cast<U8>(generation >> 24);
    b[5] = static_cast<U8>(generation >> 16);
    b[6] = static_cast<U8>(generation >> 8);
    b[7] = static_cast<U8>(generation);
    for (U8 s = 0; s <= secondaries; ++s) {
        U8 count = 0;
        for (const TypeHeader& h : headers)
            count = static_cast<U8>(count + (h.subenclosure == s));
        const U8 length = static_cast<U8>(36 + (s == 0 ? vendorSpecific : 0));
        const size_t at = b.size();
        b.resize(at + 4 + length, 0);
        b[at] = 0x11;
        b[at + 1] = s;
        b[at + 2] = count;
        b[at + 3] = length;
        const std::string ids = "VENDOR  PRODUCT         REV1";
        for (size_t i = 0; i < ids.size(); ++i)
            b[at + 12 + i] = static_cast<U8>(ids[i]);
        for (U8 v = 0; s == 0 && v < vendorSpecific; ++v)
            b[at + 40 + v] = static_cast<U8>(0xA0 + v);
    }
    for (const TypeHeader& h : headers)
        b.insert(b.end(), {h.type, h.possible, h.subenclosure, static_cast<U8>(h.text.size())});
    for (const TypeHeader& h : headers)
        b.insert(b.end(), h.text.begin(), h.text.end());
    setPageLength(b);
    return b;
}

// Page 2 or 5 for the headers: every element position holds
// {seed + position, 0x11, 0x22, 0x30 + position}, whose first byte's low
// bits are the status code; overall elements too.
inline Bytes elementPage(U8 code, const std::vector<TypeHeader>& headers, U32 generation = 0x01020304) {
    Bytes b(8, 0);
    b[0] = code;
    b[4] = static_cast<U8>(generation >> 24);
    b[5] = static_cast<U8>(generation >> 16);
    b[6] = static_cast<U8>(generation >> 8);
    b[7] = static_cast<U8>(generation);
    U8 position = 0;
    for (const TypeHeader& h : headers)
        for (U32 i = 0; i <= h.possible; ++i, ++position)
            b.insert(b.end(), {static_cast<U8>(0x40 + position), 0x11, 0x22, static_cast<U8>(0x30 + position)});
    setPageLength(b);
    return b;
}

// One SAS device-slot descriptor of page 0x0A: with the element index
// (EIP), 8 bytes then one 28-byte phy descriptor; without, 4 then 28.
struct Aes {
    bool eip = true;
    bool invalid = false;
    U8 protocol = 6;
    U8 descriptorType = 0;
    U8 slot = 0;
    U64 address = 0;
};
inline void putBe64(Bytes& b, size_t at, U64 v) {
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<U8>(v >> (56 - 8 * i));
}
inline Bytes aesPage(const std::vector<Aes>& descriptors) {
    Bytes b(8, 0);
    b[0] = 0x0A;
    U8 index = 0;
    for (const Aes& d : descriptors) {
        const size_t at = b.size();
        const size_t head = d.eip ? 8 : 4;
        b.resize(at + head + 28, 0);
        b[at] = static_cast<U8>((d.invalid ? 0x80 : 0) | (d.eip ? 0x10 : 0) | d.protocol);
        b[at + 1] = static_cast<U8>(head + 28 - 2);
        if (d.eip) {
            b[at + 3] = index++;
            b[at + 4] = 1;
            b[at + 5] = static_cast<U8>(d.descriptorType << 6);
            b[at + 7] = d.slot;
        } else {
            b[at + 2] = 1;
            b[at + 3] = static_cast<U8>(d.descriptorType << 6);
        }
        putBe64(b, at + head + 4, 0x500605B0000A0000ULL);  // the expander phy
        putBe64(b, at + head + 12, d.address);
    }
    setPageLength(b);
    return b;
}

}  // namespace encl_test
