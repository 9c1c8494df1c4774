#include "libmods/PelUtil/StrUtil/XmlEncode.h"

#include <cstdint>
#include <cstring>

namespace {

// Appends the encoding of one byte; returns its length.
size_t encodeByte(unsigned char c, char* out) {
    const char* entity = nullptr;
    switch (c) {
        case '"':
            entity = "&quot;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out[0] = static_cast<char>(c);
            return 1;
        default:
            out[0] = (c < 0x20 || c >= 0x80) ? ' ' : static_cast<char>(c);
            return 1;
    }
    size_t n = std::strlen(entity);
    std::memcpy(out, entity, n);
    return n;
}

// Whether a byte stands for itself in the output.
constexpr bool keptAsIs(unsigned char c) {
    return (c >= 0x20 && c < 0x80 && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>') ||
           c == '\t' || c == '\n' || c == '\r';
}

// All of standard output passes the scan below, byte by byte: a table
// answers for each byte at once.
struct KeptTable {
    bool byte[256];
    constexpr KeptTable() : byte() {
        for (int c = 0; c < 256; ++c)
            byte[c] = keptAsIs(static_cast<unsigned char>(c));
    }
};
constexpr KeptTable kKept;

// Whether any of the eight bytes of `word` may need encoding (a byte below
// 0x20 or from 0x80 up, or one of the five special characters): most of
// standard output is asked eight bytes at a time, and only a word that says
// yes is looked at byte by byte. Tab, line feed and carriage return say yes
// and are kept by that look.
bool mayNeedEncoding(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZeroByte = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    const bool high = (word & kHighs) != 0;
    const bool low = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
    return high || low || hasZeroByte(word ^ (kOnes * '"')) ||
           hasZeroByte((word | kOnes * 0x01) ^ (kOnes * '\'')) ||  // & and '
           hasZeroByte((word | kOnes * 0x02) ^ (kOnes * '>'));      // < and >
}

// The end of the run of kept bytes that starts at `from`.
size_t keptRun(const char* text, size_t from, size_t length) {
    size_t run = from;
    for (;;) {
        uint64_t word;
        while (run + sizeof word <= length) {
            std::memcpy(&word, text + run, sizeof word);
            if (mayNeedEncoding(word))
                break;
            run += sizeof word;
        }
        const size_t stop = run + sizeof word < length ? run + sizeof word : length;
        while (run < stop && kKept.byte[static_cast<unsigned char>(text[run])])
            ++run;
        if (run < stop || run == length)
            return run;
    }
}

}  // namespace

void xmlEncodeAppend(std::string& out, const char* text, size_t length) {
    // Runs of bytes that stand for themselves are copied whole; most text is
    // nothing but such a run.
    size_t i = 0;
    while (i < length) {
        const size_t run = keptRun(text, i, length);
        out.append(text + i, run - i);
        if (run == length)
            break;
        char piece[8];
        out.append(piece, encodeByte(static_cast<unsigned char>(text[run]), piece));
        i = run + 1;
    }
}

std::string xmlEncode(const char* text, size_t length) {
    std::string out;
    out.reserve(length + length / 8);
    xmlEncodeAppend(out, text, length);
    return out;
}

std::string xmlEncode(const std::string& text) {
    return xmlEncode(text.data(), text.size());
}

void xml_encode(const char* input, char* output) {
    size_t at = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(input); *p; ++p) {
        at += encodeByte(*p, output + at);
    }
    output[at] = '\0';
}
