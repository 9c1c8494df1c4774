// Serves the controller records of both access libraries: the pieces of
// KX_CTRL_INFO that both fill the same way (image components and their
// version texts, the boot-ROM component, sensor temperatures, chip
// revision names).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace qjcore {

// `name` (null when the chip family has none for the revision) into the
// first two characters of text, which is then ended (3 bytes at least).
inline void QJChipNameText(const char* name, U8 revision, char* text) {
    char scratch[6] = {};
    if (name != nullptr)
        std::snprintf(scratch, sizeof scratch, "%s", name);
    else
        std::snprintf(scratch, sizeof scratch, "X%x", revision);
    text[0] = scratch[0];
    text[1] = scratch[1];
    text[2] = '\0';
}

// "NN.NN.NN.NN", most significant byte first.
inline std::string QJDottedVersion(U32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.2d.%.2d", int(v >> 24 & 0xFF), int(v >> 16 & 0xFF),
                  int(v >> 8 & 0xFF), int(v & 0xFF));
    return text;
}

// Whether the record has room for one more image component.
inline bool QJRoomForComponent(const KX_CTRL_INFO* info) {
    return info->imageComponentCount < sizeof info->imageComponent / sizeof info->imageComponent[0];
}

// One image component of the record (the caller checks the room first): an
// 8-byte name and a version text, every piece appended bounded to the 32
// bytes of the field. Like the name, the text is NUL-padded and needs no
// terminator when it fills the field: the longest boot-ROM text (x86, EFI
// and FCode) is exactly 32 characters, and a terminator would cut its last
// digit.
struct QJComponent {
    KX_FLASH_COMP_INFO* slot;
    QJComponent(KX_CTRL_INFO* info, const char* name) : slot(&info->imageComponent[info->imageComponentCount]) {
        std::memset(slot->name, 0, sizeof slot->name);
        std::memcpy(slot->name, name, std::min(std::strlen(name), sizeof slot->name));
        std::memset(slot->version, 0, sizeof slot->version);
    }
    void append(const char* text) {
        const size_t used = strnlen(slot->version, sizeof slot->version);
        std::memcpy(slot->version + used, text, std::min(std::strlen(text), sizeof slot->version - used));
    }
};

// The "BIOS" component of the boot-ROM versions (x86, then EFI and FCode
// after "_"), when any is there and the record has room.
inline void QJAddBootComponent(KX_CTRL_INFO* info, U32 x86, U32 efi, U32 fcode) {
    if ((x86 == 0 && efi == 0 && fcode == 0) || !QJRoomForComponent(info))
        return;
    QJComponent c(info, "BIOS");
    if (x86)
        c.append(QJDottedVersion(x86).c_str());
    if (efi) {
        c.append("_");
        c.append(QJDottedVersion(efi).c_str());
    }
    if (fcode) {
        char text[12];
        std::snprintf(text, sizeof text, "%08X", fcode);
        c.append("_");
        c.append(text);
    }
    ++info->imageComponentCount;
}

// The "NVDATA" component of IO unit page 0's default and persistent
// versions; the persistent one follows, between `before` and `after`, only
// when the two differ.
inline void QJAddNvdataComponent(KX_CTRL_INFO* info, U32 defaultVersion, U32 persistentVersion,
                                 const char* before, const char* after) {
    if (!QJRoomForComponent(info))
        return;
    QJComponent c(info, "NVDATA");
    c.append(QJDottedVersion(defaultVersion).c_str());
    if (defaultVersion != persistentVersion) {
        c.append(before);
        c.append(QJDottedVersion(persistentVersion).c_str());
        c.append(after);
    }
    ++info->imageComponentCount;
}

// A sensor's reading in degrees Celsius: Fahrenheit readings converted and
// held to 0..254, others taken as they are (their low byte).
inline U8 QJCelsius(U16 reading, U8 units) {
    if (units != 1)
        return static_cast<U8>(reading);
    const double c = (reading - 32) / 1.8;
    if (c <= 0)
        return 0;
    return c >= 254 ? 254 : static_cast<U8>(c);
}

}  // namespace qjcore
