#include "libmods/PelUtil/StrUtil/XmlEncode.h"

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

}  // namespace

void xmlEncodeAppend(std::string& out, const char* text, size_t length) {
    // Runs of bytes that stand for themselves are copied whole; most text is
    // nothing but such a run.
    size_t i = 0;
    while (i < length) {
        size_t run = i;
        while (run < length && kKept.byte[static_cast<unsigned char>(text[run])])
            ++run;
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
