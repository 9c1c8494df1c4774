#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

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

TEST(Memory, NullDeleteIsIgnored) {
    __dodelete__(nullptr);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete(nullptr, std::align_val_t(64));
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
    // delete: both sides are the C library's allocator.
    void* p = __donew__(32);
    std::memset(p, 0xA5, 32);
    std::free(p);
    void* q = std::malloc(16);
    __dodelete__(q);
    SUCCEED();
}

}  // namespace
