// Fields of pages, replies and request frames at a byte offset. The layouts
// are packed and little-endian, as the hosts these libraries run on are, and
// a field may sit at any alignment, so it is copied rather than cast.
#pragma once

#include <cstddef>
#include <cstring>

namespace qjcore {

template <typename T>
T GetField(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
    return v;
}

template <typename T>
void PutField(void* base, size_t offset, T v) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}

// Drives answer SCSI commands in big-endian fields.
template <typename T>
T GetBigEndian(const void* base, size_t offset = 0) {
    const auto* p = static_cast<const unsigned char*>(base) + offset;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>(v << 8 | p[i]);
    return v;
}

}  // namespace qjcore
