// The MPI firmware image reader.
#include "cli/CpMgmt/CmdPro/firmware/MpiImageReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>

#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U64 kFlashProbeStep = 256 * 1024;
constexpr U64 kSignedBoundary = 128 * 1024;
// A signed file this large is a complete flash image, never a firmware image.
constexpr U64 kSignedFirmwareLimit = 8192000;
constexpr U32 kComponentMaxSize = 0x800000;
constexpr U32 kComponentHeaderSize = sizeof(MPI26_COMPONENT_IMAGE_HEADER);

bool passesFwHeaderCheck(U32 signature0) {
    const U32 masked = signature0 & MPI26_FW_HEADER_SIGNATURE0_MASK;
    return masked == 0 || masked == 1;
}

bool hasMpi2Signatures(const MPI2_FW_IMAGE_HEADER& h) {
    return h.Signature == MPI2_FW_HEADER_SIGNATURE && h.Signature0 == MPI2_FW_HEADER_SIGNATURE0 &&
           h.Signature1 == MPI2_FW_HEADER_SIGNATURE1 && h.Signature2 == MPI2_FW_HEADER_SIGNATURE2;
}

// Four bytes of a version word, the major part in the high byte.
std::string dottedVersion(U32 v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2d.%.2d.%.2d.%.2d", static_cast<int>((v >> 24) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>(v & 0xFF));
    return text;
}

void setOprom(opromTable& entry, int type, const char* name, U32 version, const char* format) {
    entry.opromType = type;
    entry.opromPresent = version != 0;
    std::snprintf(entry.opromName, sizeof(entry.opromName), "%s", name);
    if (std::strcmp(format, "%08X") == 0)
        std::snprintf(entry.opromVersion, sizeof(entry.opromVersion), "%08X", version);
    else
        std::snprintf(entry.opromVersion, sizeof(entry.opromVersion), "%s",
                      dottedVersion(version).c_str());
}

}  // namespace

MpiImageReader::MpiImageReader(const U8* image, U64 size) : image_(image), size_(image ? size : 0) {}

bool MpiImageReader::fits(U64 at, U64 length) const {
    return at <= size_ && length <= size_ - at;
}

U32 MpiImageReader::word(U64 at) const {
    U32 v = 0;
    if (fits(at, sizeof(v)))
        std::memcpy(&v, image_ + at, sizeof(v));
    return v;
}

U16 MpiImageReader::half(U64 at) const {
    U16 v = 0;
    if (fits(at, sizeof(v)))
        std::memcpy(&v, image_ + at, sizeof(v));
    return v;
}

U8 MpiImageReader::byteAt(U64 at) const {
    return fits(at, 1) ? image_[at] : 0;
}

template <typename T>
bool MpiImageReader::copyAt(U64 at, T& out, const char* what) {
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    if (!fits(at, sizeof(out))) {
        setDamage(what, at);
        return false;
    }
    std::memcpy(static_cast<void*>(&out), image_ + at, sizeof(out));
    return true;
}

void MpiImageReader::setDamage(const char* what, U64 at, const char* how) {
    if (!damage_.empty())
        return;
    char text[160];
    std::snprintf(text, sizeof(text), "Invalid image: the %s at offset 0x%llX %s", what,
                  static_cast<unsigned long long>(at), how);
    damage_ = text;
    DEBUG_LOG(EVERYTHING, "MpiImageReader: %s", damage_.c_str());
}

bool MpiImageReader::isSignedFirmware() const {
    return word(0) == MPI26_COMPONENT_SIGNATURE0;
}

int MpiImageReader::CheckSignatureFields(U32 headerCount, U32 firstName) const {
    const U32 w0 = word(0), w1 = word(4), w2 = word(8), w3 = word(12);
    if (w0 == MPI26_COMPONENT_SIGNATURE0)
        return 0;
    if (w1 == MPI26_FW_HEADER_SIGNATURE0 && w2 == MPI26_FW_HEADER_SIGNATURE1 &&
        w3 == MPI26_FW_HEADER_SIGNATURE2)
        return 0;
    const bool mpi2 = w1 == MPI2_FW_HEADER_SIGNATURE0 && w2 == MPI2_FW_HEADER_SIGNATURE1 &&
                      w3 == MPI2_FW_HEADER_SIGNATURE2;
    U32 boot = 0;
    std::memcpy(&boot, "BOOT", sizeof(boot));
    if (headerCount == 1 && firstName == boot && mpi2 && w0 == MPI2_FW_HEADER_SIGNATURE)
        return -1;
    return mpi2 ? 0 : -1;
}

int MpiImageReader::determineValidCompImageType(const MPI2_FW_IMAGE_HEADER* PtrImage,
                                                U32 MaxSize) const {
    if (MaxSize < sizeof(MPI2_FW_IMAGE_HEADER))
        return -3;
    if (!PtrImage)
        return -1;
    if (PtrImage->Signature0 == MPI26_FW_HEADER_SIGNATURE0 &&
        PtrImage->Signature1 == MPI26_FW_HEADER_SIGNATURE1 &&
        PtrImage->Signature2 == MPI26_FW_HEADER_SIGNATURE2 &&
        PtrImage->FirmwareVersionNameWhat == MPI2_FW_HEADER_WHAT &&
        PtrImage->VendorNameWhat == MPI2_FW_HEADER_WHAT && PtrImage->ImageSize <= MaxSize)
        return PtrImage->ProtocolFlags == 0 ? 1 : 0;
    MPI26_COMPONENT_IMAGE_HEADER comp;
    std::memcpy(&comp, PtrImage, sizeof(comp));
    if (comp.Signature0 == MPI26_COMPONENT_SIGNATURE0 &&
        comp.Signature2 == MPI26_COMPONENT_SIGNATURE2 && comp.HeaderSize == kComponentHeaderSize &&
        comp.FlashSize <= MaxSize) {
        if (comp.Signature1 == MPI26_COMPONENT_NAME_CBB)
            return 3;
        if (comp.Signature1 == MPI26_COMPONENT_NAME_APP)
            return 2;
    }
    return -1;
}

bool MpiImageReader::findInChain(U64 start, U32 firstNext, U8 type, U64* at) {
    std::set<U64> passed;
    U64 pos = start + firstNext;
    for (;;) {
        if (!passed.insert(pos).second) {
            setDamage("extended image chain", start, "comes back to a header it has passed");
            return false;
        }
        MPI2_EXT_IMAGE_HEADER ext;
        if (!copyAt(pos, ext, "extended image header"))
            return false;
        if (ext.ImageType == type) {
            *at = pos;
            return true;
        }
        if (ext.NextImageHeaderOffset == 0)
            return false;
        pos = start + ext.NextImageHeaderOffset;
    }
}

bool MpiImageReader::findFlashLayout(U64* at) {
    if (!isSignedFirmware()) {
        const U64 base = firstImageSize();
        for (U64 k = 1; k <= size_ / kFlashProbeStep; ++k) {
            const U64 probe = base + k * kFlashProbeStep;
            if (!fits(probe, sizeof(MPI2_FW_IMAGE_HEADER)))
                break;
            MPI2_FW_IMAGE_HEADER h;
            copyAt(probe, h, "firmware header");
            if (h.ImageSize == 0xFFFFFFFF ||
                !(hasMpi2Signatures(h) || passesFwHeaderCheck(h.Signature0)) ||
                h.NextImageHeaderOffset == 0)
                continue;
            if (findInChain(probe, h.NextImageHeaderOffset, MPI2_EXT_IMAGE_TYPE_FLASH_LAYOUT, at))
                return true;
            if (!damage_.empty())
                return false;
        }
        return false;
    }
    for (U64 boundary = 0; fits(boundary, sizeof(U32)); boundary += kSignedBoundary) {
        if (word(boundary) != MPI26_COMPONENT_SIGNATURE0)
            continue;
        // Only the component that follows a boundary's component says where
        // its extended images are; one that is not in the file is not one.
        const U64 next = boundary + word(boundary + offsetof(MPI26_COMPONENT_IMAGE_HEADER, FlashSize));
        if (!fits(next, kComponentHeaderSize))
            continue;
        MPI26_COMPONENT_IMAGE_HEADER comp;
        copyAt(next, comp, "component header");
        if (comp.NextImageHeaderOffset == MPI26_COMPONENT_NO_NEXT)
            continue;
        MPI2_EXT_IMAGE_HEADER ext;
        if (!copyAt(next + comp.NextImageHeaderOffset, ext, "extended image header"))
            return false;
        if (ext.ImageType == MPI2_EXT_IMAGE_TYPE_FLASH_LAYOUT) {
            *at = next + comp.NextImageHeaderOffset;
            return true;
        }
    }
    return false;
}

bool MpiImageReader::isCompleteFlashImage(bool& flashLayout, bool determine) {
    DEBUG_LOG(INFO, "Entering MpiImageReader::isCompleteFlashImage determine=%d", determine ? 1 : 0);
    flashLayout = false;
    U64 extAt = 0;
    if (!findFlashLayout(&extAt)) {
        DEBUG_LOG(INFO, "Exiting MpiImageReader::isCompleteFlashImage no flash layout");
        return false;
    }
    flashLayout = true;
    if (determine) {
        DEBUG_LOG(INFO, "Exiting MpiImageReader::isCompleteFlashImage layout at 0x%llX",
                  static_cast<unsigned long long>(extAt));
        return true;
    }
    const bool result = readLayouts(extAt);
    DEBUG_LOG(INFO, "Exiting MpiImageReader::isCompleteFlashImage isFlashImage=%d", result ? 1 : 0);
    return result;
}

bool MpiImageReader::readLayouts(U64 extAt) {
    MPI2_FLASH_LAYOUT_DATA data;
    const U64 dataAt = extAt + sizeof(MPI2_EXT_IMAGE_HEADER);
    if (!copyAt(dataAt, data, "flash layout"))
        return false;
    const U64 regionSize = data.SizeOfRegion;
    if (data.RegionsPerLayout != 0 && regionSize < sizeof(MPI2_FLASH_REGION) - sizeof(U32)) {
        setDamage("flash layout", dataAt, "has regions too small to hold their fields");
        return false;
    }
    const U64 layoutBytes = sizeof(MPI2_FLASH_LAYOUT) + data.RegionsPerLayout * regionSize;
    U64 layoutAt = dataAt + sizeof(data);
    for (U32 i = 0; i < data.NumberOfLayouts; ++i, layoutAt += layoutBytes) {
        if (!fits(layoutAt, layoutBytes)) {
            setDamage("flash layout", layoutAt);
            return false;
        }
        const U32 flashSize = word(layoutAt);
        const U64 regionsAt = layoutAt + sizeof(MPI2_FLASH_LAYOUT);
        auto type = [&](U32 j) { return byteAt(regionsAt + j * regionSize); };
        auto offset = [&](U32 j) { return word(regionsAt + j * regionSize + 4); };
        auto length = [&](U32 j) { return word(regionsAt + j * regionSize + 8); };
        DEBUG_LOG(EVERYTHING, "flash layout %u: FlashSize 0x%X, %u regions", i, flashSize,
                  data.RegionsPerLayout);
        if (flashSize == size_) {
            for (U32 j = 0; j < data.RegionsPerLayout && damage_.empty(); ++j) {
                isFlashImage = true;
                if (type(j) == MPI2_FLASH_REGION_FIRMWARE) {
                    readFWVersionFromFlash(offset(j), length(j), 0);
                    readNVDATAVersionFromFlash(offset(j), length(j), 0);
                } else if (type(j) == MPI2_FLASH_REGION_BIOS) {
                    readBIOSVersionFromFlash(offset(j), length(j), 0);
                }
            }
            return isFlashImage && damage_.empty();
        }
        // A layout passed over must describe its flash without gaps or overlaps.
        U64 sum = 0;
        for (U32 j = 0; j < data.RegionsPerLayout; ++j) {
            sum += length(j);
            if (j + 1 < data.RegionsPerLayout &&
                static_cast<U64>(offset(j)) + length(j) != offset(j + 1))
                return false;
        }
        if (sum != flashSize)
            return false;
    }
    return isFlashImage;
}

void MpiImageReader::readVersions(U64 regionOffset) {
    if (isSignedFirmware()) {
        MPI26_COMPONENT_IMAGE_HEADER comp;
        if (!copyAt(regionOffset + firstFlashSize(), comp, "component header"))
            return;
        fwVersion = dottedVersion(comp.FWVersion);
        if (comp.ApplicationSpecific != 0)
            fwPackageVersion = dottedVersion(comp.ApplicationSpecific);
        return;
    }
    MPI2_FW_IMAGE_HEADER h;
    if (!copyAt(firstImageSize() + regionOffset, h, "firmware header"))
        return;
    fwVersion = dottedVersion(h.FWVersion);
    if (h.PackageVersion != 0)
        fwPackageVersion = dottedVersion(h.PackageVersion);
}

void MpiImageReader::readFWVersionFromFlash(U64 regionOffset, U64, U32) {
    if (isSignedFirmware()) {
        fwVerified = true;
        isFWPresent = true;
        readVersions(regionOffset);
        return;
    }
    MPI2_FW_IMAGE_HEADER h;
    if (!copyAt(firstImageSize() + regionOffset, h, "firmware header"))
        return;
    fwVerified = passesFwHeaderCheck(h.Signature0);
    if (fwVerified) {
        isFWPresent = true;
        readVersions(regionOffset);
    }
}

void MpiImageReader::readNVDATAVersionFromFlash(U64 regionOffset, U64, U32) {
    if (isSignedFirmware()) {
        fwVerified = true;
    } else {
        MPI2_FW_IMAGE_HEADER h;
        if (!copyAt(firstImageSize() + regionOffset, h, "firmware header"))
            return;
        fwVerified = passesFwHeaderCheck(h.Signature0);
    }
    if (!fwVerified)
        return;
    if (checkITNVDATASignature(nvdataVersionInt, vendorId, deviceId, subVendorId, subDeviceId,
                               regionOffset) != 0)
        return;
    noteNvdata();
}

void MpiImageReader::noteNvdata() {
    isNVDATAPresent = true;
    char text[128];
    std::snprintf(text, sizeof(text), "%.2x.%.2x.%.2x.%.2x", (nvdataVersionInt >> 24) & 0xFF,
                  (nvdataVersionInt >> 16) & 0xFF, (nvdataVersionInt >> 8) & 0xFF,
                  nvdataVersionInt & 0xFF);
    nvdataVersion = text;
    std::snprintf(text, sizeof(text), "%x_%x_%x_%x", vendorId, deviceId, subVendorId, subDeviceId);
    pnpId = text;
}

int MpiImageReader::checkITNVDATASignature(U32& nvdataVersionIntOut, U16& vendorIdOut,
                                           U16& deviceIdOut, U16& subVendorIdOut,
                                           U16& subDeviceIdOut, U64 regionOffset) {
    U64 start = 0;
    U32 firstNext = 0;
    if (!isSignedFirmware()) {
        start = firstImageSize() + regionOffset;
        MPI2_FW_IMAGE_HEADER h;
        if (!copyAt(start, h, "firmware header"))
            return -1;
        if (!passesFwHeaderCheck(h.Signature0) || h.NextImageHeaderOffset == 0)
            return -1;
        firstNext = h.NextImageHeaderOffset;
    } else {
        if (word(offsetof(MPI26_COMPONENT_IMAGE_HEADER, Signature1)) != MPI26_COMPONENT_NAME_CBB)
            return -1;
        start = regionOffset + firstFlashSize();
        MPI26_COMPONENT_IMAGE_HEADER comp;
        if (!copyAt(start, comp, "component header"))
            return -1;
        // The component says "none" with all ones; that is no chain to walk.
        if (comp.NextImageHeaderOffset == 0 || comp.NextImageHeaderOffset == MPI26_COMPONENT_NO_NEXT)
            return -1;
        firstNext = comp.NextImageHeaderOffset;
    }
    U64 at = 0;
    if (!findInChain(start, firstNext, MPI2_EXT_IMAGE_TYPE_NVDATA, &at))
        return -1;
    const U64 identity =
        at + MPI2_NVDATA_IDENTITY_BASE + 4ull * half(at + MPI2_NVDATA_IDENTITY_COUNT_AT);
    if (!fits(at, MPI2_NVDATA_IDENTITY_COUNT_AT + sizeof(U16)) ||
        !fits(identity + MPI2_NVDATA_IDS_AT, 4 * sizeof(U16))) {
        setDamage("NVDATA", at);
        return -1;
    }
    nvdataVersionIntOut = word(at + MPI2_NVDATA_VERSION_AT);
    vendorIdOut = half(identity + MPI2_NVDATA_IDS_AT);
    deviceIdOut = half(identity + MPI2_NVDATA_IDS_AT + 2);
    subVendorIdOut = half(identity + MPI2_NVDATA_IDS_AT + 4);
    subDeviceIdOut = half(identity + MPI2_NVDATA_IDS_AT + 6);
    return 0;
}

U32 MpiImageReader::fcodeVersion(U64 image, U64 limit) const {
    const char* begin = reinterpret_cast<const char*>(image_ + image);
    const char* end = reinterpret_cast<const char*>(image_ + limit);
    static const char kWhat[] = "@(#)";
    static const char kVersion[] = "Version";
    const char* what = std::search(begin, end, kWhat, kWhat + 4);
    if (what == end)
        return 0;
    const char* textEnd = what + 4;
    while (textEnd < end && *textEnd != '\0' && *textEnd != '"' && *textEnd != '>' &&
           *textEnd != '\n')
        ++textEnd;
    const char* version = std::search(what + 4, textEnd, kVersion, kVersion + 7);
    if (version == textEnd)
        return 0;
    // The characters from the first digit on that lie inside the image.
    const std::ptrdiff_t room = end - version - 8;
    if (room < 7)
        return 0;
    const char* digits = version + 8;
    const bool devGiven = room > 8 && digits[8] != '(';
    if (devGiven && room < 10)
        return 0;
    auto digit = [&](int at) { return digits[at] >= '0' && digits[at] <= '9'; };
    for (int at : {0, 2, 3, 5, 6})
        if (!digit(at))
            return 0;
    if (devGiven && (!digit(8) || !digit(9)))
        return 0;
    auto value = [&](int at, int n) {
        U32 v = 0;
        for (int k = 0; k < n; ++k)
            v = v * 10 + static_cast<U32>(digits[at + k] - '0');
        return v;
    };
    const U32 dev = devGiven ? value(8, 2) : 0;
    return (value(0, 1) << 24) | (value(2, 2) << 16) | (value(5, 2) << 8) | dev;
}

void MpiImageReader::readBIOSVersionFromFlash(U64 regionOffset, U64 regionSize, U32) {
    if (!fits(regionOffset, regionSize)) {
        setDamage("flash region", regionOffset);
        return;
    }
    const U64 end = regionOffset + regionSize;
    U64 p = regionOffset;
    if (word(p) == MPI26_COMPONENT_SIGNATURE0)
        p += kComponentHeaderSize;
    U32 legacy = 0, efi = 0, fcode = 0;
    while (p + sizeof(PCI_OPROM_HEADER) <= end) {
        PCI_OPROM_HEADER rom;
        std::memcpy(&rom, image_ + p, sizeof(rom));
        if (rom.Signature[0] != 0x55 || (rom.Signature[1] != 0xAA && rom.Signature[1] != 0xBB)) {
            p += PCI_OPROM_BLOCK;
            continue;
        }
        if (static_cast<U64>(rom.PcirOffset) + 24 >= regionSize)
            break;
        const U64 pcirAt = p + rom.PcirOffset;
        if (pcirAt + 4 > end || std::memcmp(image_ + pcirAt, "PCIR", 4) != 0) {
            p += PCI_OPROM_BLOCK;
            continue;
        }
        if (pcirAt + offsetof(PCIR, MaxRuntimeImageLength) > end)
            break;
        PCIR pcir;
        std::memset(&pcir, 0, sizeof(pcir));
        std::memcpy(&pcir, image_ + pcirAt,
                    static_cast<size_t>(std::min<U64>(sizeof(pcir), end - pcirAt)));
        const U64 imageLength = static_cast<U64>(pcir.ImageLength) * PCI_OPROM_BLOCK;
        if (imageLength > regionSize)
            break;
        const U32 level = static_cast<U32>(pcir.RevisionLevel) << 16;
        if (pcir.CodeType == PCIR_CODE_LEGACY) {
            const U64 low = pcirAt + (pcir.Revision < 3 ? 24 : 28);
            if (low + 2 <= end)
                legacy = level | (static_cast<U32>(image_[low]) << 8) | image_[low + 1];
        } else if (pcir.CodeType == PCIR_CODE_EFI) {
            efi = level | (static_cast<U32>(rom.Byte27) << 8) | rom.Byte26;
        } else if (pcir.CodeType == PCIR_CODE_FCODE) {
            fcode = fcodeVersion(p, std::min(end, p + imageLength));
        }
        DEBUG_LOG(EVERYTHING, "option ROM at 0x%llX: code type %u, length 0x%llX",
                  static_cast<unsigned long long>(p), pcir.CodeType,
                  static_cast<unsigned long long>(imageLength));
        if (pcir.Indicator & PCIR_INDICATOR_LAST)
            break;
        // An image that gives no length is passed like a block without one.
        p += imageLength != 0 ? imageLength : PCI_OPROM_BLOCK;
    }
    setOprom(opromData[0], PCIR_CODE_LEGACY, "Legacy BIOS", legacy, "%.2d");
    setOprom(opromData[1], PCIR_CODE_EFI, "EFI BIOS", efi, "%.2d");
    setOprom(opromData[2], PCIR_CODE_FCODE, "FCODE", fcode, "%08X");
}

void MpiImageReader::resetState() {
    fwVersion.clear();
    nvdataVersion.clear();
    fwPackageVersion.clear();
    pnpId.clear();
    bootBlockVerified = fwVerified = isFWPresent = isNVDATAPresent = isFlashImage = false;
    isValidFWChecksum = true;
    vendorId = deviceId = subVendorId = subDeviceId = 0;
    nvdataVersionInt = 0;
    std::memset(opromData, 0, sizeof(opromData));
    damage_.clear();
}

ItImageReport MpiImageReader::readITImageContents(U32 headerCount, U32 firstName) {
    DEBUG_LOG(INFO, "Entering MpiImageReader::readITImageContents size=%llu",
              static_cast<unsigned long long>(size_));
    resetState();
    ItImageReport report;
    auto refuse = [&](const std::string& text) {
        report = ItImageReport();
        report.status = -1;
        report.description = text;
        DEBUG_LOG(INFO, "Exiting MpiImageReader::readITImageContents: %s", text.c_str());
        return report;
    };
    if (CheckSignatureFields(headerCount, firstName) != 0)
        return refuse("Invalid header signature");
    const bool isSigned = isSignedFirmware();
    if (isSigned) {
        MPI2_FW_IMAGE_HEADER first;
        std::memset(&first, 0, sizeof(first));
        std::memcpy(&first, image_, static_cast<size_t>(std::min<U64>(sizeof(first), size_)));
        fwVerified = determineValidCompImageType(&first, kComponentMaxSize) == 3 &&
                     size_ < kSignedFirmwareLimit;
    } else {
        bootBlockVerified = passesFwHeaderCheck(word(offsetof(MPI2_FW_IMAGE_HEADER, Signature0)));
        if (!bootBlockVerified)
            return refuse("Invalid CBB signature");
        MPI2_FW_IMAGE_HEADER fw;
        if (!copyAt(firstImageSize(), fw, "firmware header"))
            return refuse(damage_);
        fwVerified = passesFwHeaderCheck(fw.Signature0);
        if (fwVerified) {
            U32 sum = 0;
            for (U64 at = 0; at + 4 <= size_; at += 4)
                sum += word(at);
            isValidFWChecksum = sum == 0;
        }
    }
    DEBUG_LOG(EVERYTHING, "signed=%d fwVerified=%d checksum=%d", isSigned ? 1 : 0, fwVerified ? 1 : 0,
              isValidFWChecksum ? 1 : 0);
    if (!fwVerified) {
        bool layout = false;
        isFlashImage = isCompleteFlashImage(layout, false);
    }
    if (fwVerified && isValidFWChecksum && !isFlashImage) {
        isFWPresent = true;
        readVersions(0);
    }
    if (!isFlashImage && damage_.empty() &&
        checkITNVDATASignature(nvdataVersionInt, vendorId, deviceId, subVendorId, subDeviceId,
                               0) == 0)
        noteNvdata();
    if (!damage_.empty())
        return refuse(damage_);

    if (isFlashImage)
        report.description = "File is a IT Complete flash image";
    else if (isFWPresent && isNVDATAPresent)
        report.description = "File is a IT Firmware image with NVDATA";
    else if (isFWPresent)
        report.description = "File is a IT Firmware image without NVDATA";
    else
        report.description = "Unknown file";
    if (isFWPresent) {
        report.components.push_back({"Firmware", fwVersion});
        if (!fwPackageVersion.empty())
            report.components.push_back({"FW Package", fwPackageVersion});
    }
    if (isNVDATAPresent) {
        report.components.push_back({"NVDATA", nvdataVersion});
        if (!pnpId.empty())
            report.components.push_back({"PnP ID", pnpId});
    }
    report.flashImage = isFlashImage;
    std::memcpy(report.oproms, opromData, sizeof(opromData));
    DEBUG_LOG(INFO, "Exiting MpiImageReader::readITImageContents: %s", report.description.c_str());
    return report;
}
