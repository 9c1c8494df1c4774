#include "libmods/PelUtil/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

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

}  // namespace

void* __donew__(std::size_t size) {
    // malloc(0) may answer null; new must still give a distinct block.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        outOfMemory();
    return p;
}

void __dodelete__(void* pointer) {
    if (pointer != nullptr)
        std::free(pointer);
}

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
void operator delete(void* pointer, std::size_t) noexcept {
    ::operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    ::operator delete[](pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    __dodelete__(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    __dodelete__(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    __dodelete__(pointer);
}
