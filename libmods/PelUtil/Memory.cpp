#include "libmods/PelUtil/Memory.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

// AddressSanitizer finds a use after free only while the block stays freed:
// there every block goes straight back to the C library.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRANE_KEEP_FREED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRANE_KEEP_FREED_BLOCKS 0
#endif
#endif
#ifndef TOVRANE_KEEP_FREED_BLOCKS
#define TOVRANE_KEEP_FREED_BLOCKS 1
#endif

namespace {

// Standard output carries the XML document, so the last words go to standard
// error. No stream that might allocate is used here.
[[noreturn]] void outOfMemory() {
    std::fputs("Not enough memory to continue.\n\n", stderr);
    std::exit(1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0 || p == nullptr)
        outOfMemory();
    return p;
}

void* allocateOrExit(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr)
        outOfMemory();
    return p;
}

#if TOVRANE_KEEP_FREED_BLOCKS

// A report is a tree of hundreds of thousands of small records, strings and
// list nodes, made and dropped by the thousand: the C library's own per-thread
// cache keeps seven blocks of a size, so most of them went the long way
// through its bins, about a seventh of a large host's run. Each thread keeps
// the small blocks it frees, by size class, for its next allocations of that
// class. They stay the C library's blocks, made by malloc() for the whole
// class so that any request of the class fits, and free() and delete still
// take each other's. What a thread keeps is bounded, and goes back to free()
// when the thread ends.
// The classes follow the C library's chunk sizes (a multiple of 16 less its
// 8-byte header, the smallest holding 24 bytes): rounding a request up to its
// class costs no memory.
constexpr std::size_t kClassStep = 16;
constexpr std::size_t kHeader = 8;
// Up to 520 bytes: the frame every firmware request is built in (319) is
// among them.
constexpr std::size_t kClasses = 32;
constexpr std::size_t kLargestKept = kClasses * kClassStep + kHeader;
// What one thread may hold back from the rest of the process: blocks it
// keeps are memory nothing else can have, and a large host's run already
// peaks within a megabyte of its bound (twice this saved 3% more of the
// largest RAID report and put that much on the HBA host's peak).
constexpr std::size_t kKeptBytes = 512 * 1024;

constexpr std::size_t blockSize(std::size_t k) {
    return k * kClassStep + kHeader;
}

// The class whose blocks hold `size` bytes (at most kLargestKept).
constexpr std::size_t classOf(std::size_t size) {
    return size <= kClassStep + kHeader ? 1 : (size - kHeader + kClassStep - 1) / kClassStep;
}

struct FreedBlock {
    FreedBlock* next;
};

enum class CacheState : unsigned char { Unused, Open, Closed };

// Zero-initialised and trivially destroyed, so that reaching it is a plain
// thread-local load; the thread's end is seen by CacheCloser below.
struct BlockCache {
    FreedBlock* head[kClasses + 1];
    std::size_t bytes;
    CacheState state;
};

thread_local BlockCache t_cache;

void closeCache() {
    BlockCache& cache = t_cache;
    cache.state = CacheState::Closed;
    for (std::size_t k = 1; k <= kClasses; ++k) {
        FreedBlock* block = cache.head[k];
        while (block != nullptr) {
            FreedBlock* next = block->next;
            std::free(block);
            block = next;
        }
        cache.head[k] = nullptr;
    }
    cache.bytes = 0;
}

// Its destructor runs when the thread ends (for the main thread, in exit()
// before the static destructors), after which the thread's frees go straight
// to the C library.
struct CacheCloser {
    ~CacheCloser() { closeCache(); }
};

bool openCache(BlockCache& cache) {
    if (cache.state == CacheState::Closed)
        return false;
    static thread_local CacheCloser closer;
    (void)&closer;
    cache.state = CacheState::Open;
    return true;
}

void* allocateSmall(std::size_t size) {
    const std::size_t k = classOf(size);
    BlockCache& cache = t_cache;
    FreedBlock* block = cache.head[k];
    if (block != nullptr) {
        cache.head[k] = block->next;
        cache.bytes -= blockSize(k);
        return block;
    }
    return allocateOrExit(blockSize(k));
}

void freeSmall(void* pointer, std::size_t k) {
    BlockCache& cache = t_cache;
    if ((cache.state == CacheState::Open || openCache(cache)) &&
        cache.bytes + blockSize(k) <= kKeptBytes) {
        FreedBlock* block = static_cast<FreedBlock*>(pointer);
        block->next = cache.head[k];
        cache.head[k] = block;
        cache.bytes += blockSize(k);
        return;
    }
    std::free(pointer);
}

#endif  // TOVRANE_KEEP_FREED_BLOCKS

}  // namespace

void* __donew__(std::size_t size) {
#if TOVRANE_KEEP_FREED_BLOCKS
    if (size <= kLargestKept)
        return allocateSmall(size);
#endif
    // malloc(0) may answer null; new must still give a distinct block.
    return allocateOrExit(size == 0 ? 1 : size);
}

void __dodelete__(void* pointer) {
    if (pointer == nullptr)
        return;
#if TOVRANE_KEEP_FREED_BLOCKS
    // A block of unknown size is classed by what the C library says it
    // holds, rounded down: a block from malloc() serves as well.
    const std::size_t usable = malloc_usable_size(pointer);
    if (usable >= blockSize(1) && usable < kLargestKept + kClassStep) {
        freeSmall(pointer, (usable - kHeader) / kClassStep);
        return;
    }
#endif
    std::free(pointer);
}

std::size_t keptFreedBytes() {
#if TOVRANE_KEEP_FREED_BLOCKS
    return t_cache.bytes;
#else
    return 0;
#endif
}

namespace {

// The size a sized delete is given is the one its new was asked for.
void deleteSized(void* pointer, std::size_t size) {
    if (pointer == nullptr)
        return;
#if TOVRANE_KEEP_FREED_BLOCKS
    if (size <= kLargestKept) {
        freeSmall(pointer, classOf(size));
        return;
    }
#else
    (void)size;
#endif
    std::free(pointer);
}

void deleteAligned(void* pointer) {
    std::free(pointer);
}

}  // namespace

// Every form is replaced, the nothrow and aligned ones too, so that no
// allocation throws or hands back null and every block goes back to free().

void* operator new(std::size_t size) {
    return __donew__(size);
}
void* operator new[](std::size_t size) {
    return __donew__(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return __donew__(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return __donew__(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}

void operator delete(void* pointer) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer) noexcept {
    __dodelete__(pointer);
}
void operator delete(void* pointer, std::size_t size) noexcept {
    deleteSized(pointer, size);
}
void operator delete[](void* pointer, std::size_t size) noexcept {
    deleteSized(pointer, size);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}

// Over-aligned blocks come from posix_memalign() and are never kept.
void operator delete(void* pointer, std::align_val_t) noexcept {
    deleteAligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    deleteAligned(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    deleteAligned(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    deleteAligned(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteAligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    deleteAligned(pointer);
}
