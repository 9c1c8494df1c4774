// Keys and pass phrases in memory: a wipe the compiler may not drop, and a
// text holder that wipes every buffer it has held before letting it go.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/TvTypes.h"

// Volatile stores may not be dropped as dead even though the bytes are about
// to die, and the barrier keeps them from being moved past their end.
inline void secureWipe(void* bytes, std::size_t size) {
    volatile U8* p = static_cast<volatile U8*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
    __asm__ __volatile__("" : : "r"(bytes) : "memory");
}

// A secret text. Its buffer is wiped whenever the text is replaced or
// cleared and when the holder dies; a text that outgrows the buffer moves to
// a larger one only after the old one is wiped, so no copy is left behind on
// the heap. Not copyable: every copy would be one more to wipe.
class SecretText {
  public:
    SecretText() { text_.reserve(kInitialCapacity); }
    ~SecretText() { clear(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void assign(const char* bytes, std::size_t size) {
        clear();
        if (size > text_.capacity()) {
            std::string larger;
            larger.reserve(size);
            text_.swap(larger);
        }
        text_.assign(bytes, size);
    }
    void assign(const std::string& text) { assign(text.data(), text.size()); }
    void assign(const SecretText& other) { assign(other.text_); }

    void clear() {
        // Wiping up to the capacity also reaches what a shorter text left.
        text_.resize(text_.capacity());
        secureWipe(&text_[0], text_.size());
        text_.clear();
    }

    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    bool operator==(const SecretText& other) const { return text_ == other.text_; }
    bool operator!=(const SecretText& other) const { return !(*this == other); }

    // For the calls that take the text by reference; callers never copy it.
    std::string& text() { return text_; }
    const std::string& text() const { return text_; }

  private:
    static constexpr std::size_t kInitialCapacity = 64;
    std::string text_;
};
