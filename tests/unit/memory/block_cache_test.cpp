#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "libmods/PelUtil/Memory.h"

#if defined(__SANITIZE_THREAD__)
#define TOVRANE_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVRANE_TEST_TSAN 1
#endif
#endif

namespace {

// Whether this build keeps freed blocks at all (not under AddressSanitizer).
bool blocksAreKept() {
    void* p = ::operator new(40);
    ::operator delete(p, 40);
    const bool kept = keptFreedBytes() > 0;
    void* again = ::operator new(40);
    ::operator delete(again, 40);
    return kept;
}

// Every byte a caller was promised is there and its own.
void fillWhole(void* p, std::size_t size, unsigned char value) {
    ASSERT_NE(p, nullptr);
    ASSERT_GE(malloc_usable_size(p), size);
    std::memset(p, value, size);
}

enum class Release { SizedDelete, UnsizedDelete, CFree };

void release(void* p, std::size_t size, Release how) {
    switch (how) {
        case Release::SizedDelete:
            ::operator delete(p, size);
            break;
        case Release::UnsizedDelete:
            ::operator delete(p);
            break;
        case Release::CFree:
            std::free(p);
            break;
    }
}

TEST(BlockCache, EveryBlockHoldsWhatWasAskedHoweverTheBlocksBeforeItWereFreed) {
    // Blocks of every size around the kept classes are freed each way (and
    // blocks from malloc() given to delete), then every size is asked again:
    // whatever block comes back, kept or new, holds the whole request.
    const Release ways[] = {Release::SizedDelete, Release::UnsizedDelete, Release::CFree};
    for (Release how : ways) {
        SCOPED_TRACE(static_cast<int>(how));
        std::vector<std::pair<void*, std::size_t>> blocks;
        for (std::size_t size = 0; size <= 600; ++size) {
            void* p = ::operator new(size);
            fillWhole(p, size, 0x5A);
            blocks.emplace_back(p, size);
            void* fromC = std::malloc(size + 1);
            ASSERT_NE(fromC, nullptr);
            ::operator delete(fromC);
        }
        for (auto& [p, size] : blocks)
            release(p, size, how);
        blocks.clear();
        for (std::size_t size = 600 + 1; size-- > 0;) {
            void* p = ::operator new[](size);
            fillWhole(p, size, 0xA5);
            blocks.emplace_back(p, size);
        }
        for (auto& [p, size] : blocks)
            ::operator delete[](p, size);
    }
}

TEST(BlockCache, AFreedSmallBlockServesTheNextRequestOfItsClassOnly) {
    if (!blocksAreKept())
        GTEST_SKIP() << "freed blocks go straight back to the C library in this build";
    void* p = ::operator new(100);
    ::operator delete(p, 100);
    // Requests of 97 to 104 bytes share one class (blocks holding 104); 105 does not.
    void* larger = ::operator new(105);
    EXPECT_NE(larger, p);
    void* same = ::operator new(97);
    EXPECT_EQ(same, p);
    ::operator delete(same, 97);
    ::operator delete(larger, 105);
    // A block freed without its size is classed by what it holds.
    void* q = ::operator new(200);
    ::operator delete(q);
    EXPECT_EQ(::operator new(200), q);
    ::operator delete(q, 200);
    // A large block is never kept.
    void* big = ::operator new(4096);
    const std::size_t before = keptFreedBytes();
    ::operator delete(big, 4096);
    EXPECT_EQ(keptFreedBytes(), before);
}

TEST(BlockCache, AThreadKeepsABoundedAmountAndBlocksFreedAcrossThreadsStaySound) {
    if (!blocksAreKept())
        GTEST_SKIP() << "freed blocks go straight back to the C library in this build";
    // Fourteen megabytes made on one thread and freed on another: the
    // freeing thread keeps half a megabyte at most, and every block it hands
    // out again is whole.
    constexpr std::size_t kBlocks = 100000;
    std::vector<void*> blocks(kBlocks);
    std::thread maker([&] {
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks[i] = ::operator new(i % 264 + 1);
            std::memset(blocks[i], 0x33, i % 264 + 1);
        }
    });
    maker.join();
    std::size_t kept = 0;
    std::thread freer([&] {
        for (std::size_t i = 0; i < kBlocks; ++i)
            ::operator delete(blocks[i], i % 264 + 1);
        kept = keptFreedBytes();
        for (std::size_t size = 1; size <= 264; ++size) {
            void* p = ::operator new(size);
            fillWhole(p, size, 0x44);
            ::operator delete(p, size);
        }
    });
    freer.join();
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, std::size_t(512) << 10);
}

TEST(BlockCache, AThreadGivesBackWhatItKeptWhenItEnds) {
    if (!blocksAreKept())
        GTEST_SKIP() << "freed blocks go straight back to the C library in this build";
#ifdef TOVRANE_TEST_TSAN
    GTEST_SKIP() << "ThreadSanitizer's allocator does not report the C library's heap";
#endif
    const std::size_t before = mallinfo2().uordblks;
    std::size_t kept = 0;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 20000; ++i)
            blocks.push_back(::operator new(48));
        for (void* p : blocks)
            ::operator delete(p, 48);
        kept = keptFreedBytes();
    });
    worker.join();
    ASSERT_GT(kept, std::size_t(256) << 10);
    // What the thread kept is in use by no one once it has ended.
    EXPECT_LT(mallinfo2().uordblks, before + (std::size_t(64) << 10));
}

}  // namespace
