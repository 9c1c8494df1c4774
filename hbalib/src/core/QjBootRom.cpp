// The boot-ROM region of both access libraries' adapters: a new x86 BIOS,
// EFI BIOS or FCode image split by kind, joined with the kinds it does not
// carry as the flash holds them, fixed up for the adapter and written back
// as one region. Every length and offset a ROM claims is checked against the
// bytes there before it is read, and every walk moves strictly forward.
#include "hbalib/src/core/QjBootRom.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjMfgBackup.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U16 kRomSignature = 0xAA55, kBlankRomSignature = 0xBB55;
constexpr U32 kRomPcirOffset = 0x18;
// The fields of the PCI data structure this code reads lie in its first 24
// bytes.
constexpr U32 kPcirBytes = 24;
constexpr U32 kPcirDevice = 6, kPcirImageLength = 16, kPcirCodeRevision = 18,
              kPcirCodeType = 20, kPcirIndicator = 21;
constexpr U32 kPcirRevision = 12, kEfiVersionWord = 0x1A;
constexpr U8 kLastImage = 0x80;
constexpr U32 kRomUnit = 512;
constexpr U32 kComponentHeader = 256;
constexpr U32 kFlashWindow = 65536;
constexpr U8 kImageTypeBootRom = 2;

// Where a ROM's PCI data structure lies inside `length` bytes, or 0 when its
// first 24 bytes do not lie there or do not begin "PCIR".
U32 pcirAt(const U8* rom, U32 length) {
    if (length < kRomPcirOffset + 2)
        return 0;
    const U32 pcir = GetField<U16>(rom, kRomPcirOffset);
    if (pcir == 0 || U64(pcir) + kPcirBytes > length || std::memcmp(rom + pcir, "PCIR", 4) != 0)
        return 0;
    return pcir;
}

bool romSignature(U16 s) { return s == kRomSignature || s == kBlankRomSignature; }

const char* kindLabel(U8 codeType) {
    switch (codeType) {
        case QJ_ROM_X86:
            return "BIOS";
        case QJ_ROM_EFI:
            return "EFI";
        default:
            return "FCODE";
    }
}

// A text after a marker up to a NUL, a new line, a double quote or a '>',
// kept short for the log.
std::string textFrom(const U8* at, const U8* end) {
    std::string s;
    for (; at < end && s.size() < 128; ++at) {
        const U8 c = *at;
        if (c == 0 || c == '\n' || c == '"' || c == '>')
            break;
        s += static_cast<char>(c);
    }
    return s;
}

constexpr U32 kComponentSignature = 0xEB000042;

}  // namespace

U32 QJRomPcirAt(const U8* rom, U32 length) { return pcirAt(rom, length); }

namespace {

bool sumsToZero(const U8* rom, U32 length) {
    U8 sum = 0;
    for (U32 i = 0; i < length; ++i)
        sum = U8(sum + rom[i]);
    return sum == 0;
}

bool hasWhatString(const U8* rom, U32 length) {
    static const U8 kMarker[] = {'@', '(', '#', ')'};
    return std::search(rom, rom + length, std::begin(kMarker), std::end(kMarker)) != rom + length;
}

}  // namespace

U32 QJVerifyBiosFcodeImage(QJLogFn log, const QJRomRules& r, U16 deviceId, const U8* rom, U32 length, U8 codeType,
                           bool isComponentImage) {
    static const char* const fn = "verifyBiosFcodeImage";
    const char* const nl = r.lineEnd;
    if (codeType == QJ_ROM_COMBINED)
        return 0;
    if (rom == nullptr || length < 2) {
        log(8, "%s: Image's ROM signature %04x is invalid!%s", fn, 0u, nl);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const U16 signature = GetField<U16>(rom, 0);
    if (signature == kBlankRomSignature) {
        log(4, "%s: This appears to be the special non-functional (blank) image!%s", fn, nl);
        return 0;
    }
    if (signature != kRomSignature) {
        log(8, "%s: Image's ROM signature %04x is invalid!%s", fn, signature, nl);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const bool unversioned = (codeType == QJ_ROM_FCODE || codeType == QJ_ROM_EFI) && !hasWhatString(rom, length);
    if (r.sumFirst && !unversioned && !sumsToZero(rom, length)) {
        log(8, "%s: Image's checksum is invalid!%s", fn, nl);
        return QJ_STATUS_BIOS_BAD_CHECKSUM;
    }
    const U32 pcir = length >= kRomPcirOffset + 2 ? GetField<U16>(rom, kRomPcirOffset) : 0xFFFF;
    if (U64(pcir) + kPcirBytes >= length) {
        log(8, "%s: Image's PCIR offset %04x is invalid!%s", fn, pcir, nl);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (std::memcmp(rom + pcir, "PCIR", 4) != 0) {
        log(8, "%s: Image's PCIR signature is invalid!%s", fn, nl);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const U16 imageId = GetField<U16>(rom, pcir + kPcirDevice);
    if (!r.fits(imageId, deviceId, codeType)) {
        log(8, "%s: Image's PCI Device ID %04x is not compatible!%s", fn, imageId, nl);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (isComponentImage)
        return 0;
    if (rom[pcir + kPcirCodeType] != codeType) {
        log(8, "%s: Image's PCI Type 0x%x is not correct!%s", fn, rom[pcir + kPcirCodeType], nl);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (!r.sumFirst && !sumsToZero(rom, length)) {
        log(8, "%s: Image's checksum is invalid!%s", fn, nl);
        log(8, "%s: The image appears to be corrupted, proceed with caution%s", fn, nl);
        return QJ_STATUS_BIOS_BAD_CHECKSUM;
    }
    return 0;
}

U32 QJGetCoreImage(QJLogFn log, const U8* image, U32 length, QJBootParts* parts) {
    static const char* const fn = "GetCoreImage";
    *parts = QJBootParts();
    U64 at = 0;
    while (at < length) {
        const U8* rom = image + at;
        const U32 room = U32(length - at);
        const U32 pcir = room >= 2 && romSignature(GetField<U16>(rom, 0)) ? pcirAt(rom, room) : 0;
        if (pcir == 0) {
            // Nothing further is a ROM: what was found is kept, the rest is
            // not written to flash.
            log(4, "%s: No PCI data structure at offset 0x%x; the rest is left out", fn, U32(at));
            break;
        }
        const U8 codeType = rom[pcir + kPcirCodeType];
        std::vector<U8>* part = codeType == QJ_ROM_X86     ? &parts->x86
                                : codeType == QJ_ROM_EFI   ? &parts->efi
                                : codeType == QJ_ROM_FCODE ? &parts->fcode
                                                                : nullptr;
        if (part == nullptr) {
            log(2, "%s: EXTRA BUFFER ", fn);
            parts->extra.assign(rom, image + length);
            break;
        }
        const U64 romLength = U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit;
        // A ROM must hold its own data structure: one whose structure lies
        // past its length would be cut off from it once split out.
        if (romLength == 0 || U64(pcir) + kPcirBytes > romLength) {
            log(8, "%s: %s image length 0x%x does not hold its PCIR", fn, kindLabel(codeType), U32(romLength));
            *parts = QJBootParts();
            return QJ_STATUS_BIOS_BAD_PCI;
        }
        if (romLength > room) {
            log(8, "%s: %s image size exceeds buffer", fn, kindLabel(codeType));
            *parts = QJBootParts();
            break;
        }
        part->assign(rom, rom + romLength);
        at += romLength;
    }
    return 0;
}

void QJSplitBiosImage(const std::vector<U8>& copy, std::vector<U8>* first, std::vector<U8>* tail) {
    first->clear();
    tail->clear();
    const U32 pcir = pcirAt(copy.data(), U32(copy.size()));
    const U64 romLength = pcir ? U64(GetField<U16>(copy.data(), pcir + kPcirImageLength)) * kRomUnit : 0;
    if (romLength == 0 || romLength >= copy.size()) {
        *first = copy;
        return;
    }
    first->assign(copy.begin(), copy.begin() + std::ptrdiff_t(romLength));
    tail->assign(copy.begin() + std::ptrdiff_t(romLength), copy.end());
}

U32 QJDoBiosFcodeUpload(const QJBootRomHooks& h, U32 ctrlId, std::vector<U8>* out, U8 codeType) {
    const QJLogFn log = h.log;
    static const char* const fn = "doBiosFcodeUpload";
    out->clear();
    U32 size = 0;
    U32 rval = h.upload(ctrlId, kImageTypeBootRom, nullptr, 0, 0, &size);
    if (rval != 0) {
        log(8, "%s: Upload failed, retVal = 0x%x", fn, rval);
        return rval;
    }
    std::vector<U8> window;
    U32 wanted = kFlashWindow;
    U64 offset = 0;
    while (offset < size) {
        const U32 n = U32(std::min<U64>(wanted, size - offset));
        try {
            window.assign(n, 0);
        } catch (const std::bad_alloc&) {
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        rval = h.upload(ctrlId, kImageTypeBootRom, window.data(), n, U32(offset), nullptr);
        if (rval != 0) {
            log(8, "%s: Upload failed, retVal = 0x%x", fn, rval);
            return rval;
        }
        // A structure that runs past the window is read again in a window
        // that holds it; one that runs past the region is not a ROM.
        auto enlargeTo = [&](U64 need) {
            if (need <= n || offset + need > size)
                return false;
            wanted = U32(need);
            return true;
        };
        const U32 header = h.componentHeaders && n >= 4 && GetField<U32>(window.data(), 0) == kComponentSignature
                               ? kComponentHeader
                               : 0;
        if (U64(header) + kRomPcirOffset + 2 > n) {
            if (enlargeTo(U64(header) + kRomPcirOffset + 2))
                continue;
            log(8, "%s: Image's ROM signature %04x is invalid, retVal = 0x%x", fn, 0u,
                     QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U8* rom = window.data() + header;
        const U16 signature = GetField<U16>(rom, 0);
        if (!romSignature(signature)) {
            log(8, "%s: Image's ROM signature %04x is invalid, retVal = 0x%x", fn, signature,
                     QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U32 pcir = GetField<U16>(rom, kRomPcirOffset);
        const U64 pcirEnd = U64(header) + pcir + kPcirBytes;
        if (pcirEnd > n) {
            if (enlargeTo(pcirEnd))
                continue;
            log(8, "%s: Image's PCIR signature is invalid, retVal = 0x%x", fn, QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        if (std::memcmp(rom + pcir, "PCIR", 4) != 0) {
            log(8, "%s: Image's PCIR signature is invalid, retVal = 0x%x", fn, QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U64 romLength = U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit;
        if (romLength == 0) {
            // The walk could not move on: what was found so far stands.
            log(4, "%s: ROM at 0x%x claims no length; walk ended", fn, U32(offset));
            break;
        }
        if (U64(header) + romLength > n) {
            if (enlargeTo(U64(header) + romLength))
                continue;
            log(4, "%s: ROM at 0x%x reaches past the region; walk ended", fn, U32(offset));
            break;
        }
        const U8 type = rom[pcir + kPcirCodeType];
        if (type == codeType) {
            out->assign(rom, rom + romLength);
        } else if (type == QJ_ROM_VENDOR && romLength >= 60 && std::memcmp(rom + 4, "ZUQL", 4) == 0 &&
                   rom[52] == 2) {
            const U8 forKind = rom[59] >> 4;
            if ((forKind == 1 && codeType == QJ_ROM_X86) || (forKind == 3 && codeType == QJ_ROM_EFI))
                out->insert(out->end(), rom, rom + romLength);
        }
        // The next ROM follows this one (and its component header).
        offset += header + romLength;
    }
    return 0;
}

U32 QJFixupBiosFcodeImage(QJLogFn log, U16 deviceId, U8* rom, U32 length, bool isLast) {
    static const char* const fn = "fixupBiosFcodeImage";
    const U32 pcir = pcirAt(rom, length);
    const U64 romLength = pcir ? U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit : 0;
    if (romLength == 0 || romLength > length) {
        log(8, "%s: Image's PCIR offset or length is invalid", fn);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (rom[pcir + kPcirCodeType] != QJ_ROM_VENDOR)
        PutField<U16>(rom, pcir + kPcirDevice, deviceId);
    if (isLast)
        rom[pcir + kPcirIndicator] |= kLastImage;
    else
        rom[pcir + kPcirIndicator] &= U8(~kLastImage);
    rom[romLength - 1] = 0;
    U8 sum = 0;
    for (U64 i = 0; i < romLength; ++i)
        sum = U8(sum + rom[i]);
    rom[romLength - 1] = U8(0x100 - sum);
    return 0;
}

void QJPrintWhatString(QJLogFn log, const char* label, const U8* rom, U32 length) {
    static const char* const fn = "printWhatString";
    static const U8 kMarker[] = {'@', '(', '#', ')'};
    const U8* end = rom + length;
    const U8* at = std::search(rom, end, std::begin(kMarker), std::end(kMarker));
    if (at != end) {
        log(2, "%s: %s image's version is %s", fn, label, textFrom(at + 4, end).c_str());
        for (at = std::search(at + 4, end, std::begin(kMarker), std::end(kMarker)); at != end;
             at = std::search(at + 4, end, std::begin(kMarker), std::end(kMarker)))
            log(2, "%s: 'buf + i + 4' contains string %s", fn, textFrom(at + 4, end).c_str());
        return;
    }
    if (length < 2 || GetField<U16>(rom, 0) != kRomSignature)
        return;
    const U32 pcir = pcirAt(rom, length);
    if (pcir == 0)
        return;
    const U8 codeType = rom[pcir + kPcirCodeType];
    if (codeType == QJ_ROM_FCODE) {
        // The first string literal (0x12, length, text) whose text begins "ZUQ".
        for (U32 i = 0; i + 2 < length; ++i) {
            const U32 n = rom[i + 1];
            if (rom[i] == 0x12 && n >= 3 && U64(i) + 2 + n <= length && std::memcmp(rom + i + 2, "ZUQ", 3) == 0) {
                const std::string text(reinterpret_cast<const char*>(rom + i + 2), n);
                log(2, "%s image's version is %s", label, text.c_str());
                return;
            }
        }
    } else if (length >= 6 && rom[4] == 0xF1 && rom[5] == 0x0E) {
        const U16 v = GetField<U16>(rom, pcir + kPcirCodeRevision);
        log(2, "%s: %s image's version is %d.%02d.%02d.%02d", fn, label, v >> 13, (v >> 8) & 0x1F, (v >> 4) & 0xF,
                 v & 0xF);
    }
}

U32 QJRebuildBootRegion(const QJBootRomHooks& h, U32 ctrlId, U16 deviceId, std::vector<U8>& image, U8 codeType,
                        bool isComponentImage) {
    static const char* const fn = "doBiosFcodeDownload";
    const QJLogFn log = h.log;
    const U32 length = U32(image.size());
    U32 rval = QJVerifyBiosFcodeImage(h.log, h.rom, deviceId, image.data(), length, codeType, isComponentImage);
    if (rval != 0)
        return rval;
    QJBootParts parts;
    rval = QJGetCoreImage(log, image.data(), length, &parts);
    if (rval != 0)
        return rval;
    struct Kind {
        U8 codeType;
        std::vector<U8>* part;
        const char* invalid;
        const char* missing;
        const char* label;
    };
    const Kind kinds[] = {
        {QJ_ROM_X86, &parts.x86, "%s: Invalid BIOS image",
         "%s: No x86 BIOS image exists in FLASH, and image won't be downloaded", "x86 BIOS"},
        {QJ_ROM_EFI, &parts.efi, "%s: Invalid EFI BIOS image",
         "%s: No EFI BIOS image exists in FLASH, and image won't be downloaded", "EFI BIOS"},
        {QJ_ROM_FCODE, &parts.fcode, "%s: Invalid FCODE image",
         "%s: No FCODE image exists in FLASH, and image won't be downloaded", "FCODE"},
    };
    std::vector<U8> flashTail[2];  // what followed the x86 and the EFI ROM in flash
    bool foundInFlash = false;
    for (const Kind& k : kinds) {
        if (k.codeType == codeType) {
            if (k.part->empty()) {
                log(8, k.invalid, fn);
                return QJ_STATUS_BIOS_BAD_PCI;
            }
            rval = QJVerifyBiosFcodeImage(h.log, h.rom, deviceId, k.part->data(), U32(k.part->size()), k.codeType, isComponentImage);
            if (rval != 0)
                return rval;
        } else if (k.part->empty()) {
            std::vector<U8> copy;
            rval = QJDoBiosFcodeUpload(h, ctrlId, &copy, k.codeType);
            if (rval != 0)
                return rval;
            if (copy.empty()) {
                log(4, k.missing, fn);
            } else {
                foundInFlash = true;
                if (k.codeType == QJ_ROM_FCODE)
                    *k.part = std::move(copy);
                else
                    QJSplitBiosImage(copy, k.part, &flashTail[k.codeType == QJ_ROM_X86 ? 0 : 1]);
            }
        }
        if (!k.part->empty())
            QJPrintWhatString(log, k.label, k.part->data(), U32(k.part->size()));
    }
    const bool haveEfi = !parts.efi.empty(), haveFcode = !parts.fcode.empty();
    const bool lastOf[] = {!haveEfi && !haveFcode, !haveFcode, true};
    for (size_t i = 0; i < 3; ++i) {
        std::vector<U8>& part = *kinds[i].part;
        if (!part.empty() && (rval = QJFixupBiosFcodeImage(log, deviceId, part.data(), U32(part.size()), lastOf[i])) != 0)
            return rval;
    }
    std::vector<U8> region;
    for (const std::vector<U8>* piece : {&parts.x86, &parts.efi, &parts.fcode, &parts.extra, &flashTail[0], &flashTail[1]})
        region.insert(region.end(), piece->begin(), piece->end());
    if (region.empty()) {
        if (!foundInFlash)
            return 1;
        region.assign(kRomUnit, 0xFF);
    }
    if (region.size() > 0xFFFFFFFFull)
        return QJ_STATUS_BIOS_BAD_PCI;
    return h.download(ctrlId, kImageTypeBootRom, region.data(), U32(region.size()), 0);
}

bool QJRomVersion(const U8* rom, U64 room, U32 pcir, U32* x86, U32* efi, U32* fcode) {
    const U8* s = rom + pcir;
    const U32 codeRevision = GetField<U16>(s, kPcirCodeRevision);
    const U32 romLength = U32(GetField<U16>(s, kPcirImageLength)) * kRomUnit;
    switch (s[kPcirCodeType]) {
        case QJ_ROM_X86: {
            // Newer structures put the BIOS's own version bytes further on.
            const U32 at = s[kPcirRevision] <= 2 ? 0x18 : 0x1C;
            if (U64(pcir) + at + 2 <= room)
                *x86 = codeRevision << 16 | U32(s[at]) << 8 | s[at + 1];
            return true;
        }
        case QJ_ROM_EFI:
            if (kEfiVersionWord + 2 <= room)
                *efi = codeRevision << 16 | GetField<U16>(rom, kEfiVersionWord);
            return true;
        case QJ_ROM_FCODE:
            if (romLength > room)
                return false;
            *fcode = QJFcodeVersion(rom, romLength);
            return true;
        default:
            return true;
    }
}

U32 QJFcodeVersion(const U8* rom, U32 length) {
    static const U8 kMarker[] = {'@', '(', '#', ')'};
    const U8* end = rom + length;
    const U8* at = std::search(rom, end, std::begin(kMarker), std::end(kMarker));
    if (at == end)
        return 0;
    const U8* textStart = at + sizeof kMarker;
    const U8* textEnd = std::find_if(textStart, end, [](U8 c) { return c == 0 || c == '\n' || c == '"' || c == '>'; });
    static const U8 kVersion[] = {'V', 'e', 'r', 's', 'i', 'o', 'n'};
    const U8* v = std::search(textStart, textEnd, std::begin(kVersion), std::end(kVersion));
    if (v == textEnd)
        return 0;
    // D.DD.DD.DD: ten characters from 8 places after the "V", which must
    // lie inside the ROM.
    const size_t digitsAt = size_t(v - rom) + 8;
    if (digitsAt + 10 > length)
        return 0;
    const U8* digits = rom + digitsAt;
    auto nib = [](U8 c) { return QJCharToInt(static_cast<char>(c)); };
    const int groups[4][2] = {{-1, 0}, {2, 3}, {5, 6}, {8, 9}};
    U32 version = 0;
    for (int g = 0; g < 4; ++g) {
        if (g == 3 && digits[groups[g][0]] == '(')
            break;
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            if (groups[g][k] < 0)
                continue;
            const int d = nib(digits[groups[g][k]]);
            if (d < 0)
                return 0;
            value = value * 16 + d;
        }
        version |= U32(value) << (24 - 8 * g);
    }
    return version;
}

}  // namespace qjcore
