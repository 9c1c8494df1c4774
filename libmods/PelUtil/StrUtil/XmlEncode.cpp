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

}  // namespace

std::string xmlEncode(const char* text, size_t length) {
    std::string out;
    out.reserve(length + length / 8);
    char piece[8];
    for (size_t i = 0; i < length; ++i) {
        out.append(piece, encodeByte(static_cast<unsigned char>(text[i]), piece));
    }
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
