// The adapter's vital product data in both directions: the description text
// of /cx set updatevpd encoded into a PCI VPD image of at most 256 bytes, and
// the VPD area of manufacturing page 1 turned into the lines of /cx show vpd.
// Neither side prints: their messages and lines come back as text, so the
// processor decides where they go (and the XML envelope stays whole).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

// Size of the VPD area of manufacturing page 1, and so of every image.
constexpr size_t kItVpdAreaBytes = 256;

// The two's complement of the 8-bit sum of the bytes: the bytes and the
// result sum to 0 modulo 256 (the PCI VPD checksum rule).
U8 calcVPDChecksum(const U8* bytes, size_t length);

// The encoder of the VPD description text. One object may parse many texts;
// each parse starts afresh.
class ItVpdParser {
  public:
    ItVpdParser();

    // Encodes `textSize` bytes of `text` (a NUL ends it earlier). On success
    // `image` holds the encoded bytes; the parser's messages, one per line,
    // are appended to `messages` either way.
    bool parse(const char* text, size_t textSize, std::vector<U8>& image, std::string& messages);

  private:
    // The next token into vpdString; false at the end of the text.
    bool GetVPDString();
    // Skips blanks, line ends, "=" and ";" comments before a token.
    void ClearOutNonStrings();
    // Appends the token's characters; false for an empty token or one that
    // does not fit.
    bool CopyVPDString();
    bool GetIDStringInfo();
    bool GetVPDTagInfo();
    bool LoadVPDKeywordInfo();

    bool append(U8 byte);
    bool appendZeros(U32 count);
    bool tokenIs(const char* key) const;
    // The value token as a number: its first two characters skipped, the
    // rest hexadecimal; false when the rest is not such a number.
    bool tokenNumber(U32& value) const;
    // The token from its third character on (what a failed conversion shows).
    std::string tokenRest() const;
    void message(const std::string& line);

    char vpdString[100];
    U8 rawData[kItVpdAreaBytes];
    const char* vpdData = nullptr;
    const char* vpdEnd = nullptr;
    U32 vpdOffset = 0;
    U32 dataFieldLen = 0;
    std::string* messages_ = nullptr;
};

// What the VPD area of a page shows.
struct ItVpdView {
    bool programmed = false;  // the area starts with the identifier tag 0x82
    bool shown = false;       // the identifier fits the area: the lines below are printed
    bool complete = false;    // the walk found the end tag
    std::string productName;  // the identifier as printable text
    // One line per keyword item, each "\n XX             : value".
    std::vector<std::string> items;
};

// Reads a 256-byte VPD area. Every text is cut to the length the area
// declares for it and to the area itself; bytes that are not printable ASCII
// become blanks, so that nothing outside the area and no control byte reaches
// the console.
ItVpdView readVpdArea(const U8* area);
// The item lines of one resource of `length` bytes at `data` (the caller
// keeps `length` inside the area).
void VpdParseResTag(U32 length, const U8* data, std::vector<std::string>& items);
