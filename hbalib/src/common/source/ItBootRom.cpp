// The boot-ROM region of an IT adapter's flash: a new x86 BIOS, EFI BIOS or
// FCode image is checked, split by kind, joined with the kinds it does not
// carry as the flash holds them, fixed up for this adapter and written back
// as one region. Every length and offset a ROM claims is checked against the
// bytes there before it is read, and every walk moves strictly forward.
#include "hbalib/src/common/source/ItBootRom.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U16 kRomSignature = 0xAA55, kBlankRomSignature = 0xBB55;
constexpr U32 kRomPcirOffset = 0x18;
// The fields of the PCI data structure this code reads lie in its first 24
// bytes.
constexpr U32 kPcirBytes = 24;
constexpr U32 kPcirDevice = 6, kPcirImageLength = 16, kPcirCodeRevision = 18,
              kPcirCodeType = 20, kPcirIndicator = 21;
constexpr U8 kLastImage = 0x80;
constexpr U32 kRomUnit = 512;
constexpr U32 kComponentHeader = 256;
constexpr U32 kComponentCrc = 56;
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
        case QJ_ROM_CODE_X86:
            return "BIOS";
        case QJ_ROM_CODE_EFI:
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

// The four further device ids whose ROMs are a class each; every other id
// outside the older family is a class of its own.
constexpr U16 kClassIds[] = {0x00E1, 0x00E2, 0x00E5, 0x00E6};
constexpr U32 kOlderFamilyClass = 1, kFirstIdClass = 2, kOwnClass = 0x10000;

}  // namespace

U32 getCompatible(U16 deviceId) {
    U32 count = 0;
    const U16* family = OlderImageDeviceFamily(&count);
    for (U32 i = 0; family != nullptr && i < count; ++i)
        if (family[i] == deviceId)
            return kOlderFamilyClass;
    for (U32 i = 0; i < sizeof kClassIds / sizeof kClassIds[0]; ++i)
        if (kClassIds[i] == deviceId)
            return kFirstIdClass + i;
    return kOwnClass + deviceId;
}

bool checkCompatible(U16 imageId, U16 deviceId, U8 codeType) {
    if (codeType == QJ_ROM_CODE_EFI)
        return true;
    return getCompatible(imageId) == getCompatible(deviceId);
}

U32 verifyBiosFcodeImage(U16 deviceId, const U8* rom, U32 length, U8 codeType, bool isComponentImage) {
    static const char* const fn = "verifyBiosFcodeImage";
    if (codeType == QJ_ROM_CODE_COMBINED)
        return 0;
    if (rom == nullptr || length < 2) {
        DebugLog(8, "%s: Image's ROM signature %04x is invalid!", fn, 0u);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const U16 signature = GetField<U16>(rom, 0);
    if (signature == kBlankRomSignature) {
        DebugLog(4, "%s: This appears to be the special non-functional (blank) image!", fn);
        return 0;
    }
    if (signature != kRomSignature) {
        DebugLog(8, "%s: Image's ROM signature %04x is invalid!", fn, signature);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const U32 pcir = length >= kRomPcirOffset + 2 ? GetField<U16>(rom, kRomPcirOffset) : 0xFFFF;
    if (U64(pcir) + kPcirBytes >= length) {
        DebugLog(8, "%s: Image's PCIR offset %04x is invalid!", fn, pcir);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (std::memcmp(rom + pcir, "PCIR", 4) != 0) {
        DebugLog(8, "%s: Image's PCIR signature is invalid!", fn);
        return QJ_STATUS_BIOS_BAD_SIGNATURE;
    }
    const U16 imageId = GetField<U16>(rom, pcir + kPcirDevice);
    if (!checkCompatible(imageId, deviceId, codeType)) {
        DebugLog(8, "%s: Image's PCI Device ID %04x is not compatible!", fn, imageId);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (isComponentImage)
        return 0;
    if (rom[pcir + kPcirCodeType] != codeType) {
        DebugLog(8, "%s: Image's PCI Type 0x%x is not correct!", fn, rom[pcir + kPcirCodeType]);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    U8 sum = 0;
    for (U32 i = 0; i < length; ++i)
        sum = U8(sum + rom[i]);
    if (sum != 0) {
        DebugLog(8, "%s: Image's checksum is invalid!", fn);
        DebugLog(8, "%s: The image appears to be corrupted, proceed with caution", fn);
        return QJ_STATUS_BIOS_BAD_CHECKSUM;
    }
    return 0;
}

U32 ValidateBiosImage(const U8* image, U32 length, U32 ctrlId) {
    static const char* const fn = "ValidateBiosImage";
    if (image == nullptr || length < 4 || (GetField<U32>(image, 0) >> 24) != 0xEB)
        return 0;
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog(8, "%s: pCtrl is Null, ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    // The device id read from the controller information at start-up.
    const U16 hardwareId = ctrl->devId != 0 ? ctrl->devId : U16(ctrl->pciDeviceId);
    // The ROM behind the header: its PCIR offset at 0x118, the device id six
    // bytes into the structure; both must lie in the image.
    const U32 pcirWord = kComponentHeader + kRomPcirOffset;
    const U32 pcir = length >= pcirWord + 2 ? GetField<U16>(image, pcirWord) : 0;
    if (length < pcirWord + 2 || U64(kComponentHeader) + pcir + kPcirDevice + 2 > length) {
        DebugLog(8, "%s: Bios image(imageDeviceID)%x does not support Target Adapter Device ID %x", fn, 0u,
                 hardwareId);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    const U16 imageId = GetField<U16>(image, kComponentHeader + pcir + kPcirDevice);
    if (!DeviceIdCompare(imageId, hardwareId, true)) {
        DebugLog(8, "%s: Bios image(imageDeviceID)%x does not support Target Adapter Device ID %x", fn, imageId,
                 hardwareId);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    // The CRC of the whole image without its own four bytes.
    const U32 crc = genCrc32Seed(image + kComponentCrc + 4, length - kComponentCrc - 4,
                                 genCrc32Seed(image, kComponentCrc, 0));
    if (crc != GetField<U32>(image, kComponentCrc)) {
        DebugLog(8, "%s: CRC check failed", fn);
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    return 0;
}

U32 GetCoreImage(const U8* image, U32 length, QJ_BOOT_PARTS* parts) {
    static const char* const fn = "GetCoreImage";
    *parts = QJ_BOOT_PARTS();
    U64 at = 0;
    while (at < length) {
        const U8* rom = image + at;
        const U32 room = U32(length - at);
        const U32 pcir = room >= 2 && romSignature(GetField<U16>(rom, 0)) ? pcirAt(rom, room) : 0;
        if (pcir == 0) {
            // Nothing further is a ROM: what was found is kept, the rest is
            // not written to flash.
            DebugLog(4, "%s: No PCI data structure at offset 0x%x; the rest is left out", fn, U32(at));
            break;
        }
        const U8 codeType = rom[pcir + kPcirCodeType];
        std::vector<U8>* part = codeType == QJ_ROM_CODE_X86     ? &parts->x86
                                : codeType == QJ_ROM_CODE_EFI   ? &parts->efi
                                : codeType == QJ_ROM_CODE_FCODE ? &parts->fcode
                                                                : nullptr;
        if (part == nullptr) {
            DebugLog(2, "%s: EXTRA BUFFER ", fn);
            parts->extra.assign(rom, image + length);
            break;
        }
        const U64 romLength = U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit;
        // A ROM must hold its own data structure: one whose structure lies
        // past its length would be cut off from it once split out.
        if (romLength == 0 || U64(pcir) + kPcirBytes > romLength) {
            DebugLog(8, "%s: %s image length 0x%x does not hold its PCIR", fn, kindLabel(codeType), U32(romLength));
            *parts = QJ_BOOT_PARTS();
            return QJ_STATUS_BIOS_BAD_PCI;
        }
        if (romLength > room) {
            DebugLog(8, "%s: %s image size exceeds buffer", fn, kindLabel(codeType));
            *parts = QJ_BOOT_PARTS();
            break;
        }
        part->assign(rom, rom + romLength);
        at += romLength;
    }
    return 0;
}

void splitBiosImage(const std::vector<U8>& copy, std::vector<U8>* first, std::vector<U8>* tail) {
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

U32 doBiosFcodeUpload(const QJ_LIB_CMD_PARAM_T* descriptor, std::vector<U8>* out, U8 codeType) {
    static const char* const fn = "doBiosFcodeUpload";
    out->clear();
    const U32 ctrlId = descriptor->ctrlId;
    U32 size = 0;
    U32 rval = UploadImage(ctrlId, kImageTypeBootRom, nullptr, 0, 0, &size);
    if (rval != 0) {
        DebugLog(8, "%s: Upload failed, retVal = 0x%x", fn, rval);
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
        rval = UploadImage(ctrlId, kImageTypeBootRom, window.data(), n, U32(offset), nullptr);
        if (rval != 0) {
            DebugLog(8, "%s: Upload failed, retVal = 0x%x", fn, rval);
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
        const U32 header = n >= 4 && GetField<U32>(window.data(), 0) == QJ_COMPONENT_IMAGE_SIGNATURE
                               ? kComponentHeader
                               : 0;
        if (U64(header) + kRomPcirOffset + 2 > n) {
            if (enlargeTo(U64(header) + kRomPcirOffset + 2))
                continue;
            DebugLog(8, "%s: Image's ROM signature %04x is invalid, retVal = 0x%x", fn, 0u,
                     QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U8* rom = window.data() + header;
        const U16 signature = GetField<U16>(rom, 0);
        if (!romSignature(signature)) {
            DebugLog(8, "%s: Image's ROM signature %04x is invalid, retVal = 0x%x", fn, signature,
                     QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U32 pcir = GetField<U16>(rom, kRomPcirOffset);
        const U64 pcirEnd = U64(header) + pcir + kPcirBytes;
        if (pcirEnd > n) {
            if (enlargeTo(pcirEnd))
                continue;
            DebugLog(8, "%s: Image's PCIR signature is invalid, retVal = 0x%x", fn, QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        if (std::memcmp(rom + pcir, "PCIR", 4) != 0) {
            DebugLog(8, "%s: Image's PCIR signature is invalid, retVal = 0x%x", fn, QJ_STATUS_BIOS_BAD_SIGNATURE);
            return QJ_STATUS_BIOS_BAD_SIGNATURE;
        }
        const U64 romLength = U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit;
        if (romLength == 0) {
            // The walk could not move on: what was found so far stands.
            DebugLog(4, "%s: ROM at 0x%x claims no length; walk ended", fn, U32(offset));
            break;
        }
        if (U64(header) + romLength > n) {
            if (enlargeTo(U64(header) + romLength))
                continue;
            DebugLog(4, "%s: ROM at 0x%x reaches past the region; walk ended", fn, U32(offset));
            break;
        }
        const U8 type = rom[pcir + kPcirCodeType];
        if (type == codeType) {
            out->assign(rom, rom + romLength);
        } else if (type == QJ_ROM_CODE_VENDOR && romLength >= 60 && std::memcmp(rom + 4, "ZUQL", 4) == 0 &&
                   rom[52] == 2) {
            const U8 forKind = rom[59] >> 4;
            if ((forKind == 1 && codeType == QJ_ROM_CODE_X86) || (forKind == 3 && codeType == QJ_ROM_CODE_EFI))
                out->insert(out->end(), rom, rom + romLength);
        }
        // The next ROM follows this one (and its component header).
        offset += header + romLength;
    }
    return 0;
}

U32 fixupBiosFcodeImage(U16 deviceId, U8* rom, U32 length, bool isLast) {
    static const char* const fn = "fixupBiosFcodeImage";
    const U32 pcir = pcirAt(rom, length);
    const U64 romLength = pcir ? U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit : 0;
    if (romLength == 0 || romLength > length) {
        DebugLog(8, "%s: Image's PCIR offset or length is invalid", fn);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    if (rom[pcir + kPcirCodeType] != QJ_ROM_CODE_VENDOR)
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

void printWhatString(const char* label, const U8* rom, U32 length) {
    static const char* const fn = "printWhatString";
    static const U8 kMarker[] = {'@', '(', '#', ')'};
    const U8* end = rom + length;
    const U8* at = std::search(rom, end, std::begin(kMarker), std::end(kMarker));
    if (at != end) {
        DebugLog(2, "%s: %s image's version is %s", fn, label, textFrom(at + 4, end).c_str());
        for (at = std::search(at + 4, end, std::begin(kMarker), std::end(kMarker)); at != end;
             at = std::search(at + 4, end, std::begin(kMarker), std::end(kMarker)))
            DebugLog(2, "%s: 'buf + i + 4' contains string %s", fn, textFrom(at + 4, end).c_str());
        return;
    }
    if (length < 2 || GetField<U16>(rom, 0) != kRomSignature)
        return;
    const U32 pcir = pcirAt(rom, length);
    if (pcir == 0)
        return;
    const U8 codeType = rom[pcir + kPcirCodeType];
    if (codeType == QJ_ROM_CODE_FCODE) {
        // The first string literal (0x12, length, text) whose text begins "ZUQ".
        for (U32 i = 0; i + 2 < length; ++i) {
            const U32 n = rom[i + 1];
            if (rom[i] == 0x12 && n >= 3 && U64(i) + 2 + n <= length && std::memcmp(rom + i + 2, "ZUQ", 3) == 0) {
                const std::string text(reinterpret_cast<const char*>(rom + i + 2), n);
                DebugLog(2, "%s image's version is %s", label, text.c_str());
                return;
            }
        }
    } else if (length >= 6 && rom[4] == 0xF1 && rom[5] == 0x0E) {
        const U16 v = GetField<U16>(rom, pcir + kPcirCodeRevision);
        DebugLog(2, "%s: %s image's version is %d.%02d.%02d.%02d", fn, label, v >> 13, (v >> 8) & 0x1F, (v >> 4) & 0xF,
                 v & 0xF);
    }
}

U32 doBiosFcodeDownload(const QJ_LIB_CMD_PARAM_T* descriptor, const U8* iocPage0, bool isComponentImage) {
    static const char* const fn = "doBiosFcodeDownload";
    if (descriptor == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    const U32 ctrlId = descriptor->ctrlId;
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        DebugLog(8, "%s: pCtrl is Null, ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    const U8 flashType = descriptor->cmdParam_1b[0];
    U8 codeType = 0;
    switch (flashType) {
        case QJ_FLASH_TYPE_BIOS:
            codeType = QJ_ROM_CODE_X86;
            break;
        case QJ_FLASH_TYPE_FCODE:
            codeType = QJ_ROM_CODE_FCODE;
            break;
        case QJ_FLASH_TYPE_EFI_BIOS:
            codeType = QJ_ROM_CODE_EFI;
            break;
        case QJ_FLASH_TYPE_COMBINED_BIOS:
            codeType = QJ_ROM_CODE_COMBINED;
            break;
        default:
            DebugLog(8, "%s: Invalid Type = 0x%x", fn, flashType);
            return QJ_STATUS_BIOS_BAD_PCI;
    }
    const U8* data = static_cast<const U8*>(descriptor->pData);
    const U32 length = descriptor->dataSize;
    if (data == nullptr || length == 0) {
        DebugLog(8, "%s: Invalid image length or buffer", fn);
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    std::vector<U8> image;
    try {
        image.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U16 deviceId = iocPage0 != nullptr ? GetField<U16>(iocPage0, offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID))
                                             : ctrl->devId;

    if (codeType == QJ_ROM_CODE_X86 && isComponentImage) {
        // A component boot image goes as it stands, after its CRC and the
        // ROM behind its header are checked.
        if (length < kComponentHeader + kRomPcirOffset + 2) {
            DebugLog(8, "%s: Invalid image length or buffer", fn);
            return QJ_STATUS_BIOS_BAD_PCI;
        }
        const U32 crc = genCrc32Seed(image.data() + kComponentCrc + 4, length - kComponentCrc - 4,
                                     genCrc32Seed(image.data(), kComponentCrc, 0));
        if (crc != GetField<U32>(image.data(), kComponentCrc)) {
            DebugLog(8, "%s: CRC check failed", fn);
            return QJ_STATUS_BIOS_BAD_CHECKSUM;
        }
        const U32 rval = verifyBiosFcodeImage(deviceId, image.data() + kComponentHeader, length - kComponentHeader,
                                              QJ_ROM_CODE_X86, true);
        if (rval != 0)
            return rval;
        return doFwDownload(ctrlId, kImageTypeBootRom, image.data(), length, 0);
    }
    if (codeType == QJ_ROM_CODE_COMBINED)
        return doFwDownload(ctrlId, kImageTypeBootRom, image.data(), length, 0);

    // The whole region is rebuilt around the new ROM.
    U32 rval = verifyBiosFcodeImage(deviceId, image.data(), length, codeType, isComponentImage);
    if (rval != 0)
        return rval;
    QJ_BOOT_PARTS parts;
    rval = GetCoreImage(image.data(), length, &parts);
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
        {QJ_ROM_CODE_X86, &parts.x86, "%s: Invalid BIOS image",
         "%s: No x86 BIOS image exists in FLASH, and image won't be downloaded", "x86 BIOS"},
        {QJ_ROM_CODE_EFI, &parts.efi, "%s: Invalid EFI BIOS image",
         "%s: No EFI BIOS image exists in FLASH, and image won't be downloaded", "EFI BIOS"},
        {QJ_ROM_CODE_FCODE, &parts.fcode, "%s: Invalid FCODE image",
         "%s: No FCODE image exists in FLASH, and image won't be downloaded", "FCODE"},
    };
    std::vector<U8> flashTail[2];  // what followed the x86 and the EFI ROM in flash
    bool foundInFlash = false;
    for (const Kind& k : kinds) {
        if (k.codeType == codeType) {
            if (k.part->empty()) {
                DebugLog(8, k.invalid, fn);
                return QJ_STATUS_BIOS_BAD_PCI;
            }
            rval = verifyBiosFcodeImage(deviceId, k.part->data(), U32(k.part->size()), k.codeType, isComponentImage);
            if (rval != 0)
                return rval;
        } else if (k.part->empty()) {
            std::vector<U8> copy;
            rval = doBiosFcodeUpload(descriptor, &copy, k.codeType);
            if (rval != 0)
                return rval;
            if (copy.empty()) {
                DebugLog(4, k.missing, fn);
            } else {
                foundInFlash = true;
                if (k.codeType == QJ_ROM_CODE_FCODE)
                    *k.part = std::move(copy);
                else
                    splitBiosImage(copy, k.part, &flashTail[k.codeType == QJ_ROM_CODE_X86 ? 0 : 1]);
            }
        }
        if (!k.part->empty())
            printWhatString(k.label, k.part->data(), U32(k.part->size()));
    }
    const bool haveEfi = !parts.efi.empty(), haveFcode = !parts.fcode.empty();
    const bool lastOf[] = {!haveEfi && !haveFcode, !haveFcode, true};
    for (size_t i = 0; i < 3; ++i) {
        std::vector<U8>& part = *kinds[i].part;
        if (!part.empty() && (rval = fixupBiosFcodeImage(deviceId, part.data(), U32(part.size()), lastOf[i])) != 0)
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
    return doFwDownload(ctrlId, kImageTypeBootRom, region.data(), U32(region.size()), 0);
}

}  // namespace qjit
