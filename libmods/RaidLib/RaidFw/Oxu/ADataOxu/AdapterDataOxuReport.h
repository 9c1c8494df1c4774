// Texts the controller report builders compose from firmware fields. Firmware
// text fields need not be terminated, so every read is bounded by the field.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"

namespace adapterreport {

// The drive-side interface the controller names (its PCIe link rate or its
// fastest SAS/SATA/SPI rate); null when it names none.
const char* deviceInterfaceText(const KX_CTRL_INFO& info);

// The text of a field up to its first NUL and never past `size` bytes.
inline std::string boundedText(const void* field, size_t size) {
    const char* text = static_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

// A component's version view (32 bytes), up to its first NUL.
inline std::string versionText(const KX_FLASH_COMP_INFO& comp) {
    return boundedText(comp.version, sizeof(comp.version));
}

// Component names are compared on the pattern's own length; a name shorter
// than the pattern stops at its NUL and does not match.
inline bool nameStartsWith(const KX_FLASH_COMP_INFO& comp, const char* pattern) {
    return std::strncmp(comp.name, pattern, std::strlen(pattern)) == 0;
}

inline json::String text(const std::string& value) {
    return json::String(value);
}

inline json::Number number(long value) {
    return json::Number(value);
}

// The two wordings of a setting that holds or not.
inline json::String yesNoText(bool holds) {
    return json::String(holds ? "Yes" : "No");
}

inline json::String onOffText(bool holds) {
    return json::String(holds ? "On" : "Off");
}

// One entry of a table of firmware codes and their report texts.
struct CodeText {
    unsigned code;
    const char* text;
};

// The text of `code` in `known`, or `otherwise` for a code the table does
// not list.
inline const char* codeText(unsigned code, std::initializer_list<CodeText> known,
                            const char* otherwise) {
    for (const CodeText& entry : known) {
        if (entry.code == code)
            return entry.text;
    }
    return otherwise;
}

// The object words the OEM code chose for this run; the standard words when
// command dispatch has not chosen yet.
inline const Resource& objectWords() {
    return gResStr ? *gResStr : *Resource::getInstance();
}

// A SAS address in lower-case hexadecimal without leading zeros; "N/A" when
// the board has none.
inline std::string sasAddressText(U64 address, bool leadingBlank) {
    if (address == 0)
        return "N/A";
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%s%llx", leadingBlank ? " " : "",
                  static_cast<unsigned long long>(address));
    return buf;
}

// A manufacturing date word as month/day/year, the year counted from 2000.
inline std::string mfcDateText(const KX_MFC_DATE& date) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%02d/%02d/%02d", static_cast<int>(date.month),
                  static_cast<int>(date.day), static_cast<int>(date.year));
    return buf;
}

// month/day/year, then the time of day after `separator`.
inline std::string clockText(int month, int day, int year, int hour, int minute, int second,
                             const char* separator) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%02d/%02d/%02d%s%02d:%02d:%02d", month, day, year, separator,
                  hour, minute, second);
    return buf;
}

// The maximum link width of a PCIe link capability word (bits 4-9), in
// lanes and in decimal: a x16 link reads "X16", not "X10".
inline std::string linkWidthText(U32 linkCapability) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "X%u Lane(s)",
                  static_cast<unsigned>((linkCapability >> 4) & 0x3F));
    return buf;
}

// The personalities in force, in bit order. Every word but the JBOD word of
// OEM code 2 (`ehbaWord`, spelt as the section asks) ends in a blank that the
// text keeps.
inline std::string personalityText(U8 bitmap, int oem, const char* ehbaWord) {
    constexpr int kOemEhba = 2;
    std::string out;
    if (bitmap & KX_CTRL_PERSONALITY_RAID)
        out += "RAID-Mode ";
    if (bitmap & KX_CTRL_PERSONALITY_HBA)
        out += "HBA-Mode ";
    if (bitmap & KX_CTRL_PERSONALITY_SDS)
        out += "SDS-Mode ";
    if (bitmap & KX_CTRL_PERSONALITY_JBOD)
        out += oem == kOemEhba ? ehbaWord : "JBOD-Mode ";
    return out;
}

}  // namespace adapterreport
