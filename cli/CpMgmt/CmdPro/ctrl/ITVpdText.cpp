#include "cli/CpMgmt/CmdPro/ctrl/ITVpdText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The keys of the VPD description text (compared without regard to case).
const char ST_IT_LR_ID_STR_TAG[] = "LR_ID_STRING_TAG";
const char ST_IT_LR_ID_STR_LEN[] = "LR_ID_STRING_LENGTH";
const char ST_IT_LR_ID_STRING[] = "LR_ID_STRING";
const char ST_IT_LR_VPD_TAG[] = "LR_VPD_TAG";
const char ST_IT_LR_VPD_LEN[] = "LR_VPD_LENGTH";
const char ST_IT_VPD_KEYWORD[] = "VPD_KEYWORD";
const char ST_IT_VPD_LENGTH[] = "VPD_LENGTH";
const char ST_IT_VPD_DATA[] = "VPD_DATA";
const char ST_IT_SR_END_TAG[] = "SR_END_TAG";
const char ST_IT_VPD_RESERVED[] = "RESERVED";
const char ST_IT_VPD_CHECKSUM[] = "CHECKSUM";

constexpr U8 kIdStringTag = 0x82;
constexpr U8 kEndTag = 0x78;
constexpr U8 kLargeResource = 0x80;
constexpr size_t kTokenMax = 99;
// An identifier longer than this leaves no room in the area for its head.
constexpr U32 kIdStringMax = kItVpdAreaBytes - 3;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to 16 hexadecimal digits ("0x" optional) as the low 32 bits of their
// value; an empty text is 0.
bool hexLowWord(const char* text, U32& value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const size_t digits = std::strlen(text);
    if (digits > 16)
        return false;
    U64 v = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<U64>(d);
    }
    value = static_cast<U32>(v);
    return true;
}

// Printable ASCII as it is, every other byte a blank; a NUL ends the text.
std::string printable(const U8* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; i < length && bytes[i] != 0; ++i)
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : ' ';
    return text;
}

char printableChar(U8 c) {
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
}

}  // namespace

U8 calcVPDChecksum(const U8* bytes, size_t length) {
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += bytes[i];
    return static_cast<U8>(0x100u - (sum & 0xFFu));
}

ItVpdParser::ItVpdParser() {
    std::memset(vpdString, 0, sizeof(vpdString));
    std::memset(rawData, 0, sizeof(rawData));
}

void ItVpdParser::message(const std::string& line) {
    if (!messages_)
        return;
    *messages_ += line;
    if (line.empty() || line.back() != '\n')
        *messages_ += '\n';
}

bool ItVpdParser::tokenIs(const char* key) const {
    return strcasecmp(vpdString, key) == 0;
}

bool ItVpdParser::tokenNumber(U32& value) const {
    // The value is meant to carry the 0x prefix: its first two characters
    // are passed over whatever they are.
    const size_t length = std::strlen(vpdString);
    return hexLowWord(vpdString + std::min<size_t>(2, length), value);
}

std::string ItVpdParser::tokenRest() const {
    const size_t length = std::strlen(vpdString);
    return std::string(vpdString + std::min<size_t>(2, length));
}

void ItVpdParser::ClearOutNonStrings() {
    while (vpdData < vpdEnd) {
        const char c = *vpdData;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=') {
            ++vpdData;
        } else if (c == ';') {
            while (vpdData < vpdEnd && *vpdData != '\n')
                ++vpdData;
        } else {
            break;
        }
    }
}

bool ItVpdParser::GetVPDString() {
    ClearOutNonStrings();
    // At the end the last token stays, for the messages that name it.
    if (vpdData >= vpdEnd)
        return false;
    size_t n = 0;
    bool quoted = false;
    while (vpdData < vpdEnd && n < kTokenMax) {
        const char c = *vpdData++;
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                vpdString[n++] = c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '=' || c == '\n' || c == '\r' || c == ' ') {
            break;
        } else {
            vpdString[n++] = c;
        }
    }
    vpdString[n] = '\0';
    return true;
}

bool ItVpdParser::append(U8 byte) {
    if (vpdOffset >= kItVpdAreaBytes)
        return false;
    rawData[vpdOffset++] = byte;
    return true;
}

bool ItVpdParser::appendZeros(U32 count) {
    if (count > kItVpdAreaBytes - vpdOffset)
        return false;
    std::memset(rawData + vpdOffset, 0, count);
    vpdOffset += count;
    return true;
}

bool ItVpdParser::CopyVPDString() {
    const size_t length = std::strlen(vpdString);
    if (length == 0 || length > kItVpdAreaBytes - vpdOffset)
        return false;
    std::memcpy(rawData + vpdOffset, vpdString, length);
    vpdOffset += static_cast<U32>(length);
    return true;
}

bool ItVpdParser::GetIDStringInfo() {
    static const char* const keys[] = {ST_IT_LR_ID_STR_TAG, ST_IT_LR_ID_STR_LEN,
                                       ST_IT_LR_ID_STRING};
    int taken = 0;
    while (taken < 3) {
        if (!GetVPDString()) {
            message("Failed to find LR_ID_STRING");
            return false;
        }
        // Anything else, and a key out of its turn, is passed over.
        if (!tokenIs(keys[taken]))
            continue;
        if (!GetVPDString()) {
            message(std::string("Failed to find the value of ") + keys[taken]);
            message("Failed to find LR_ID_STRING");
            return false;
        }
        U32 value = 0;
        if (taken == 0) {
            if (!tokenNumber(value)) {
                message("Failed to convert LR_ID_STRING_TAG value to a number " + tokenRest() +
                        "\n");
                continue;
            }
            if (!append(static_cast<U8>(value)))
                return false;
        } else if (taken == 1) {
            if (!tokenNumber(value)) {
                message("Failed to convert LR_ID_STRING_LENGTH value to a number" + tokenRest() +
                        "\n");
                continue;
            }
            // Written as given: the string that follows is not measured.
            if (kItVpdAreaBytes - vpdOffset < 2)
                return false;
            append(static_cast<U8>(value));
            append(static_cast<U8>(value >> 8));
        } else if (!CopyVPDString()) {
            return false;
        }
        ++taken;
    }
    return true;
}

bool ItVpdParser::GetVPDTagInfo() {
    if (!GetVPDString()) {
        message("Failed to read LR_VPD_TAG value");
        return false;
    }
    U32 value = 0;
    // A tag that does not convert leaves the header without its tag: it
    // cannot complete, and fails when the text ends.
    bool tagTaken = false;
    if (tokenNumber(value)) {
        if (!append(static_cast<U8>(value)))
            return false;
        tagTaken = true;
    }
    for (;;) {
        if (!GetVPDString())
            return false;
        if (!tokenIs(ST_IT_LR_VPD_LEN)) {
            message("Failed to find LR_VPD_LENGTH");
            continue;
        }
        if (!GetVPDString())
            return false;
        if (!tokenNumber(value) || !tagTaken)
            continue;
        // Written as given: the records that follow are not measured.
        if (kItVpdAreaBytes - vpdOffset < 2)
            return false;
        append(static_cast<U8>(value));
        append(static_cast<U8>(value >> 8));
        return true;
    }
}

bool ItVpdParser::LoadVPDKeywordInfo() {
    if (!GetVPDString()) {
        message("Failed to read the value of VPD_KEYWORD\n");
        return false;
    }
    if (!CopyVPDString()) {
        message("Failed to copy VPD_KEYWORD information");
        return false;
    }
    do {
        if (!GetVPDString())
            return false;
    } while (!tokenIs(ST_IT_VPD_LENGTH));
    if (!GetVPDString()) {
        message("Failed to read the value of VPD_LENGTH\n");
        return false;
    }
    U32 length = 0;
    if (!tokenNumber(length))
        length = 0;
    dataFieldLen = length;
    if (!append(static_cast<U8>(length)))
        return false;
    do {
        if (!GetVPDString())
            return false;
    } while (!tokenIs(ST_IT_VPD_DATA));
    if (dataFieldLen == 0) {
        message("Invalid VPD LENGTH \n");
        return false;
    }
    if (!GetVPDString())
        return false;
    if (tokenIs(ST_IT_VPD_RESERVED))
        return appendZeros(dataFieldLen);
    if (tokenIs(ST_IT_VPD_CHECKSUM))
        return append(calcVPDChecksum(rawData, vpdOffset));
    const size_t actual = std::strlen(vpdString);
    if (actual != dataFieldLen) {
        char line[200];
        std::snprintf(line, sizeof(line),
                      "Mismatch in length for VPD Value %s Expected Length %X Actual Length %X\n",
                      vpdString, dataFieldLen, static_cast<unsigned>(actual));
        message(line);
        return false;
    }
    return CopyVPDString();
}

bool ItVpdParser::parse(const char* text, size_t textSize, std::vector<U8>& image,
                        std::string& messages) {
    messages_ = &messages;
    image.clear();
    std::memset(rawData, 0, sizeof(rawData));
    std::memset(vpdString, 0, sizeof(vpdString));
    vpdOffset = 0;
    dataFieldLen = 0;
    vpdData = text;
    const void* nul = text ? std::memchr(text, '\0', textSize) : nullptr;
    vpdEnd = text ? (nul ? static_cast<const char*>(nul) : text + textSize) : nullptr;

    if (!text || !GetIDStringInfo()) {
        messages_ = nullptr;
        return false;
    }
    // A failed record or header fails the parse; the body is still read on.
    bool ok = true;
    while (GetVPDString()) {
        if (tokenIs(ST_IT_VPD_KEYWORD)) {
            if (!LoadVPDKeywordInfo()) {
                message(std::string("Failed to parse VPD_KEYWORD ") + vpdString + "\n");
                ok = false;
            }
        } else if (tokenIs(ST_IT_LR_VPD_TAG)) {
            if (!GetVPDTagInfo()) {
                message(std::string("Failed to parse LR_VPD_TAG ") + vpdString + "\n");
                ok = false;
            }
        } else if (tokenIs(ST_IT_SR_END_TAG)) {
            if (!append(kEndTag))
                ok = false;
        } else {
            // The body ends at the first token that is no key of it.
            break;
        }
    }
    messages_ = nullptr;
    if (!ok)
        return false;
    image.assign(rawData, rawData + vpdOffset);
    return true;
}

void VpdParseResTag(U32 length, const U8* data, std::vector<std::string>& items) {
    U32 at = 0;
    while (length >= 3 && at <= length - 3) {
        const U8 dataLength = data[at + 2];
        // An item whose data runs past the resource ends it.
        if (dataLength > length - at - 3)
            break;
        const U8* value = data + at + 3;
        std::string line = "\n ";
        line += printableChar(data[at]);
        line += printableChar(data[at + 1]);
        line += "             : ";
        if (data[at] == 'R' && data[at + 1] == 'V') {
            char checksum[16];
            std::snprintf(checksum, sizeof(checksum), "0x%02x ", dataLength ? value[0] : 0);
            line += checksum;
        } else {
            line += printable(value, dataLength);
        }
        items.push_back(line);
        at += 3 + dataLength;
    }
}

ItVpdView readVpdArea(const U8* area) {
    ItVpdView view;
    if (!area || area[0] != kIdStringTag)
        return view;
    view.programmed = true;
    const U32 idLength = area[1] | static_cast<U32>(area[2]) << 8;
    if (idLength > kIdStringMax)
        return view;
    view.shown = true;
    view.productName = printable(area + 3, idLength);
    U32 at = 3 + idLength;
    while (at < kItVpdAreaBytes) {
        const U8 tag = area[at];
        if (tag == kEndTag) {
            view.complete = true;
            break;
        }
        if (tag <= kLargeResource || at + 3 > kItVpdAreaBytes)
            break;
        const U32 length = area[at + 1] | static_cast<U32>(area[at + 2]) << 8;
        const U32 data = at + 3;
        // A resource longer than the area is read as far as the area goes.
        VpdParseResTag(std::min<U32>(length, kItVpdAreaBytes - data), area + data, view.items);
        at = data + length;
    }
    return view;
}
