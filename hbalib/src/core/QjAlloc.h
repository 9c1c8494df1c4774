// Zeroed blocks for request frames, replies and pages. Every request of both
// adapter libraries takes several and frees them when it returns, thousands a
// run. The C library's calloc never takes a block from its per-thread cache,
// so each went the long way through its bins while free() filled the cache
// with blocks nothing took back: a block the cache holds (up to about a
// kilobyte) is taken through malloc and cleared here. Larger ones stay with
// calloc, which need not clear fresh pages. Either is given back with free().
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qjcore {

constexpr size_t kQJCachedBlockLimit = 1024;

inline void* QJZeroAlloc(size_t size) {
    if (size > kQJCachedBlockLimit)
        return std::calloc(1, size);
    void* p = std::malloc(size);
    if (p == nullptr)
        return nullptr;
    // The compiler would make the pair a calloc again.
    asm volatile("" : : "r"(p) : "memory");
    std::memset(p, 0, size);
    return p;
}

}  // namespace qjcore
