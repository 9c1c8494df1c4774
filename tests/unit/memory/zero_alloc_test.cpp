#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hbalib/src/core/QjAlloc.h"

namespace {

bool allZero(const void* p, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Request frames and pages are taken from blocks the C library hands back
// after other requests dirtied them: every one must come out cleared, on
// both sides of the size where calloc takes over.
TEST(ZeroAlloc, EveryBlockComesOutClearedAfterDirtyBlocksOfItsSizeWereFreed) {
    const std::size_t limit = qjcore::kQJCachedBlockLimit;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{24},
                             std::size_t{44}, std::size_t{255}, std::size_t{512}, limit - 1, limit,
                             limit + 1, std::size_t{4096}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        // Enough dirty blocks of the size to fill the C library's own cache of it.
        std::vector<void*> dirty;
        for (int i = 0; i < 16; ++i) {
            void* p = std::malloc(size == 0 ? 1 : size);
            ASSERT_NE(p, nullptr);
            std::memset(p, 0xA5, size == 0 ? 1 : size);
            dirty.push_back(p);
        }
        for (void* p : dirty)
            std::free(p);
        std::vector<void*> taken;
        for (int i = 0; i < 16; ++i) {
            void* p = qjcore::QJZeroAlloc(size);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(malloc_usable_size(p), size);
            EXPECT_TRUE(allZero(p, size));
            taken.push_back(p);
        }
        for (void* p : taken)
            std::free(p);
    }
}

}  // namespace
