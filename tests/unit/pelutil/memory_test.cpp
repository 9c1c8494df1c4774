#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include <malloc.h>

#include "libmods/PelUtil/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVRANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRANE_ASAN 1
#endif
#endif

namespace {

// Keeps the compiler from dropping an allocation whose result is unused.
void* volatile g_sink = nullptr;

constexpr std::size_t kAbsurd = std::numeric_limits<std::size_t>::max() / 2;

bool sanitizerAbortsOnHugeAllocation() {
#ifdef TOVRANE_ASAN
    const char* opts = std::getenv("ASAN_OPTIONS");
    return opts == nullptr || std::strstr(opts, "allocator_may_return_null=1") == nullptr;
#else
    return false;
#endif
}

struct alignas(64) Wide {
    char bytes[64];
};

TEST(MemoryDeathTest, OutOfMemoryEndsTheProcessWithStatusOne) {
    if (sanitizerAbortsOnHugeAllocation())
        GTEST_SKIP() << "AddressSanitizer needs allocator_may_return_null=1";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> allocate;
    };
    const Case cases[] = {
        {"new", [] { g_sink = ::operator new(kAbsurd); }},
        {"new[]", [] { g_sink = ::operator new[](kAbsurd); }},
        {"nothrow new", [] { g_sink = ::operator new(kAbsurd, std::nothrow); }},
        {"nothrow new[]", [] { g_sink = ::operator new[](kAbsurd, std::nothrow); }},
        {"aligned new", [] { g_sink = ::operator new(kAbsurd, std::align_val_t(64)); }},
        {"aligned new[]", [] { g_sink = ::operator new[](kAbsurd, std::align_val_t(64)); }},
        {"__donew__", [] { g_sink = __donew__(kAbsurd); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.allocate(), ::testing::ExitedWithCode(1),
                    "Not enough memory to continue\\.\n\n$");
    }
}

TEST(Memory, ZeroSizedAllocationsAreDistinctBlocks) {
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete[](b);
}

// No form takes a null pointer for a block: none is kept for the next
// allocation, which must still be a block of its own.
TEST(Memory, NullDeleteIsIgnored) {
    const std::size_t kept = keptFreedBytes();
    __dodelete__(nullptr);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete(nullptr, std::size_t(16));
    ::operator delete[](nullptr, std::size_t(16));
    ::operator delete(nullptr, std::nothrow);
    ::operator delete(nullptr, std::align_val_t(64));
    EXPECT_EQ(keptFreedBytes(), kept);
    void* p = ::operator new(16);
    void* q = ::operator new(16);
    EXPECT_NE(p, nullptr);
    EXPECT_NE(q, nullptr);
    EXPECT_NE(p, q);
    ::operator delete(p);
    ::operator delete(q);
}

TEST(Memory, OveralignedObjectsKeepTheirAlignment) {
    Wide* w = new Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % alignof(Wide), 0u);
    delete[] w;
    Wide* one = new Wide;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % alignof(Wide), 0u);
    delete one;
}

TEST(Memory, BlocksComeFromTheCLibrary) {
    // A block from new may go back through free(), and one from malloc through
    // delete: both sides are the C library's allocator, which knows each
    // block's size.
    void* p = __donew__(32);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(malloc_usable_size(p), 32u);
    std::memset(p, 0xA5, 32);
    std::free(p);

    void* q = std::malloc(16);
    ASSERT_NE(q, nullptr);
    const std::size_t kept = keptFreedBytes();
    __dodelete__(q);
#ifndef TOVRANE_ASAN
    // Outside the sanitizer build delete keeps the C library's small block
    // for the next new of its size, as it keeps its own.
    EXPECT_GT(keptFreedBytes(), kept);
    void* again = __donew__(16);
    EXPECT_EQ(again, q);
    EXPECT_EQ(keptFreedBytes(), kept);
    std::free(again);
#else
    EXPECT_EQ(keptFreedBytes(), kept) << "the sanitizer build keeps no freed block";
    EXPECT_EQ(kept, 0u);
#endif
}

}  // namespace
