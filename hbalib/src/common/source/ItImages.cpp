// What the adapter's flash holds, read back with MPI firmware-upload
// requests: whole regions for the upload command, the headers of the running
// firmware image for its version texts, and the boot-ROM region's PCI
// expansion-ROM images for their versions.
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/core/QjBootRom.h"
#include "hbalib/src/core/QjFwTransfer.h"
#include "hbalib/src/core/QjMfgBackup.h"
#include "hbalib/src/core/QjUploadCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjAlloc.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

// Expansion-ROM layout: signatures, the PCI data structure and its fields.
constexpr U16 kRomSignature = 0xAA55, kBlankRomSignature = 0xBB55;
constexpr U32 kRomPcirOffset = 0x18;
constexpr U32 kPcirRevision = 12, kPcirImageLength = 16, kPcirCodeType = 20, kPcirIndicator = 21;
constexpr U8 kCodeX86 = 0;
constexpr U8 kLastImage = 0x80;
constexpr U32 kComponentHeader = 256;
constexpr U32 kVersionWindow = 512;

// "NN.NN.NN.NN" into the caller's 12 bytes; a byte above 99 would need more
// room than the text has and is cut with it.
void versionText(char* text, U32 v) { std::snprintf(text, 12, "%s", qjcore::QJDottedVersion(v).c_str()); }

// The size of a region (an upload of nothing): 0 or the upload's status.
U32 regionSize(U32 ctrlId, U8 type, U32* size) {
    *size = 0;
    return UploadImage(ctrlId, type, nullptr, 0, 0, size);
}

}  // namespace

int CharToInt(char ch) { return qjcore::QJCharToInt(ch); }

namespace {

bool known(U32 ctrlId) { return GetCtrl(ctrlId) != nullptr; }
U32 downloadTimeout() { return Debug_GetFwDownloadTimeout(); }

}  // namespace

const qjcore::QJFwTransferProfile& FwTransferProfile() {
    static const qjcore::QJFwTransferProfile profile{DebugLog,         known, translateIocStatus, QJ_UPLOAD_CHUNK,
                                                     downloadTimeout, true};
    return profile;
}

U32 UploadImage(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize) {
    return qjcore::QJUploadImage(ItChannel(), FwTransferProfile(), ctrlId, imageType, buffer, size, startOffset,
                                 actualSize);
}

U32 GetPackageVersion(U32 ctrlId, char* text) {
    static const char* const fn = "GetPackageVersion";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Invalid Controller ", fn);
        return 0;
    }
    U8 head[48] = {};
    if (const U32 rval = qjcore::QJReadFirmwareHead(UploadImage, DebugLog, fn,
                                                    "%s: UploadImage failed, rval:0x%x, bytesRead = 0x%x", ctrlId,
                                                    head, sizeof head, 0))
        return rval;
    versionText(text, GetField<U32>(head, GetField<U32>(head, 0) == QJ_COMPONENT_IMAGE_SIGNATURE ? 44 : 28));
    DebugLog(2, "%s: FW Package Ver [%s]", fn, text);
    return 0;
}

U32 GetFirmwareVersion(U32 ctrlId, char* text) {
    static const char* const fn = "GetFirmwareVersion";
    static const char* const failLine = "%s: UploadImage failed, rval = 0x%x, bytesRead = 0x%x";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return 0;
    U8 head[256] = {};
    if (const U32 rval = qjcore::QJReadFirmwareHead(UploadImage, DebugLog, fn, failLine, ctrlId, head, sizeof head, 0))
        return rval;
    if (GetField<U32>(head, 0) == QJ_COMPONENT_IMAGE_SIGNATURE) {
        versionText(text, GetField<U32>(head, 84));
    } else if (ctrl->iocFacts.MsgVersion == 0x0206) {
        // The firmware's own header follows the boot image, ImageSize on.
        U8 fw[256] = {};
        if (const U32 rval = qjcore::QJReadFirmwareHead(UploadImage, DebugLog, fn, failLine, ctrlId, fw, sizeof fw,
                                                        GetField<U32>(head, 44)))
            return rval;
        versionText(text, GetField<U32>(fw, 20));
    } else {
        return 0;
    }
    DebugLog(2, "%s: FW Package Ver %s", fn, text);
    return 0;
}

bool is64BitProcessorCapable(U32 ctrlId) {
    static const char* const fn = "is64BitProcessorCapable";
    if (GetCtrl(ctrlId) == nullptr)
        return false;
    U8 head[256] = {};
    if (UploadImage(ctrlId, QJ_FW_UPLOAD_ITYPE_FW_FLASH, head, sizeof head, 0, nullptr) != 0 ||
        GetField<U32>(head, 0) == QJ_COMPONENT_IMAGE_SIGNATURE)
        return false;
    // The boot image and the header of the image behind it; a size that
    // cannot be asked for in one 32-bit request says nothing.
    const U64 imageSize = GetField<U32>(head, 44);
    const U64 total = imageSize + 256;
    if (total > 0xFFFFFFFFull)
        return false;
    std::unique_ptr<U8, decltype(&std::free)> image(static_cast<U8*>(qjcore::QJZeroAlloc(total)),
                                                    &std::free);
    if (!image)
        return false;
    if (UploadImage(ctrlId, QJ_FW_UPLOAD_ITYPE_FW_FLASH, image.get(), U32(total), 0, nullptr) != 0)
        return false;
    const U8* next = image.get() + imageSize;
    if ((GetField<U32>(next, 4) & 0xA5155AFE) != 0)
        return false;
    DebugLog(2, "%s: UploadImage suceeded, fwHeader->ProdcutID 0x%x", fn, GetField<U16>(next, 34));
    return true;
}

// Apart from the IR library's, which scans every 512-byte place of 64 KiB windows: here one ROM per
// window, behind any component header.
U32 GetAllBiosVersions(U32 ctrlId, QJ_BIOS_VERSION_T* versions) {
    static const char* const fn = "GetAllBiosVersions";
    std::memset(versions, 0, sizeof *versions);
    U32 size = 0;
    U32 rval = regionSize(ctrlId, QJ_FW_UPLOAD_ITYPE_BIOS_FLASH, &size);
    if (rval != 0) {
        DebugLog(8, "%s: UploadImage failed. Return value = 0x%x", fn, rval);
        return rval;
    }
    U32 window = kVersionWindow;
    bool componentHeaders = false;
    std::vector<U8> buf;
    // Reads `length` bytes at `at` (no further than the region's end) into
    // buf; false when there is nothing there.
    auto readAt = [&](U64 at, U32 length) -> U32 {
        buf.assign(length, 0);
        if (at >= size)
            return 0;
        const U32 n = U32(std::min<U64>(length, size - at));
        const U32 r = UploadImage(ctrlId, QJ_FW_UPLOAD_ITYPE_BIOS_FLASH, buf.data(), n, U32(at), nullptr);
        buf.resize(r == 0 ? n : 0);
        return r;
    };
    for (U64 offset = 0; offset < size;) {
        if ((rval = readAt(offset, window)) != 0)
            break;
        U32 rom = 0;  // the ROM's position in buf
        if (buf.size() >= 4 && GetField<U32>(buf.data(), 0) == QJ_COMPONENT_IMAGE_SIGNATURE) {
            componentHeaders = true;
            rom = kComponentHeader;
        }
        const U64 romAt = offset + rom;
        U32 step = kVersionWindow;  // where no ROM with a PCI data structure is found
        bool last = false;
        if (U64(rom) + kRomPcirOffset + 2 <= buf.size()) {
            const U16 signature = GetField<U16>(buf.data(), rom);
            const U32 pcir = GetField<U16>(buf.data(), rom + kRomPcirOffset);
            if (signature == kRomSignature || signature == kBlankRomSignature) {
                // The structure's fields this walk reads; an x86 ROM's
                // version bytes follow them, further on for newer revisions.
                U32 need = 24;
                for (int pass = 0; pass < 2; ++pass) {
                    if (U64(rom) + pcir + need > buf.size() && romAt + pcir + need <= size) {
                        window = std::max<U32>(window, pcir + need);
                        if ((rval = readAt(romAt, window)) != 0)
                            break;
                        rom = 0;
                    }
                    if (U64(rom) + pcir + need > buf.size())
                        break;
                    const U8* s = buf.data() + rom + pcir;
                    if (s[kPcirCodeType] == kCodeX86)
                        need = s[kPcirRevision] > 2 ? 30 : 26;
                }
                if (rval != 0)
                    break;
                const U8* s = buf.data() + rom + pcir;
                if (U64(rom) + pcir + need <= buf.size() && std::memcmp(s, "PCIR", 4) == 0) {
                    const U32 romLength = U32(GetField<U16>(s, kPcirImageLength)) * 512;
                    if (!qjcore::QJRomVersion(buf.data() + rom, buf.size() - rom, pcir, &versions->x86,
                                              &versions->efi, &versions->fcode))
                        DebugLog(4, "%s: FCode image len 0x%x exceeds imageLen 0x%x, skipping scan", fn, romLength,
                                 U32(buf.size() - rom));
                    last = (s[kPcirIndicator] & kLastImage) != 0;
                    // A ROM that claims no length ends the walk: nothing
                    // behind it can be told apart from its own bytes.
                    if (romLength == 0)
                        last = true;
                    else
                        step = romLength;
                }
            }
        }
        if (last)
            break;
        offset += step + (componentHeaders ? kComponentHeader : 0);
    }
    if (rval != 0) {
        DebugLog(8, "%s: UploadImage failed. Return value = 0x%x", fn, rval);
        return rval;
    }
    DebugLog(2, "%s: Versions: BIOS:0x%x, EFI:0x%x FCODE:0x%x", fn, versions->x86, versions->efi, versions->fcode);
    return 0;
}

U32 GetBIOSVersion(U32 ctrlId, U32* x86, U32* efi, U32* fcode) {
    QJ_BIOS_VERSION_T v{};
    const U32 rval = GetAllBiosVersions(ctrlId, &v);
    if (rval == 0) {
        *x86 = v.x86;
        *efi = v.efi;
        *fcode = v.fcode;
    }
    return rval;
}

U32 GetFirmwareExtendedImage(U32 ctrlId, const U8* image, U32 length, U32* found, U32* size, U8 type,
                             bool isComponentImage) {
    static const char* const fn = "GetFirmwareExtendedImage";
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    qjcore::QJPageBuffer page(sizeof(MPI2_CONFIG_PAGE_IOC_0));
    if (page.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (const U32 rval = GetIOCPage0(ctrlId, &page.p))
        return rval;
    const U8 chipRevision = page.p ? page.p[offsetof(MPI2_CONFIG_PAGE_IOC_0, RevisionID)] : 0;
    // Every offset read below stays inside the image: a header that points
    // elsewhere ends the walk as a missing image would.
    auto holds = [&](U64 at, U64 n) { return at + n <= length; };
    U64 base = 0;  // what the chain's offsets count from
    U64 next = 0;
    if (isComponentImage) {
        if (!holds(0, 128) || GetField<U32>(image, 0) != QJ_COMPONENT_IMAGE_SIGNATURE ||
            GetField<U32>(image, 16) != 0x20424243)
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        base = GetField<U32>(image, 24);
        if (!holds(base, 128) || GetField<U32>(image + base, 0) != QJ_COMPONENT_IMAGE_SIGNATURE ||
            GetField<U32>(image + base, 16) != 0x20505041)
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        qjcore::QJPageBuffer ekm(16);
        if (ekm.p == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        const bool keysInUse =
            GetEKMHelperExtendedPage(ctrlId, 0, &ekm.p) == 0 && ekm.p != nullptr && (ekm.p[10] & 0x03) == 0x03;
        if (keysInUse && (GetField<U16>(image + base, 62) & 1) == 0) {
            DebugLog(8, "%s: Tarq check failed", fn);
            return QJ_STATUS_INVALID_FLASH_IMAGE;
        }
        next = GetField<U32>(image + base, 124);
    } else {
        if (!holds(44, 4))
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        base = GetField<U32>(image, 44);
        if (!holds(base, 52))
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        const U8* h = image + base;
        const bool legacy = GetField<U32>(h, 0) == 0xEA000000 && GetField<U32>(h, 4) == 0x5AFAA55A &&
                            GetField<U32>(h, 8) == 0xA55AFAA5 && GetField<U32>(h, 12) == 0x5AA55AFA;
        if (!legacy && (GetField<U32>(h, 4) & ~0x5AEAA501u) != 0)
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        next = GetField<U32>(h, 48);
        if (next == 0)
            return QJ_STATUS_IMAGE_NEXT_HEADER_MISMATCH;
    }
    // Each header lies further on than the one before, so the walk ends.
    constexpr U32 kExtHeader = 64;
    U64 previous = 0;
    while (next != 0 && next > previous && holds(base + next, kExtHeader)) {
        const U64 at = base + next;
        const U8* ext = image + at;
        const U32 imageSize = GetField<U32>(ext, 8);
        bool fits = ext[0] == type;
        if (fits && type == QJ_EXT_IMAGE_TYPE_NVDATA) {
            // The identity's offset word first, then the identity, each
            // inside the image before it is read.
            const U64 identity = holds(at, 94) ? U64(GetField<U16>(ext, 92)) * 4 + 64 : 0;
            if (identity == 0 || !holds(at + identity, 52)) {
                fits = false;
            } else {
                const U8 forRevision = ext[identity + 48], highest = ext[identity + 50];
                fits = highest != 0 ? highest >= chipRevision : forRevision != 0xFF && forRevision == chipRevision;
            }
        }
        // An image found must lie whole inside the file: its readers take
        // ImageSize bytes from its header on.
        if (fits && (imageSize < kExtHeader || !holds(at, imageSize)))
            return QJ_STATUS_IMAGE_NEXT_HEADER_MISMATCH;
        if (fits) {
            *found = U32(at);
            if (size != nullptr)
                *size = imageSize;
            return 0;
        }
        previous = next;
        next = GetField<U32>(ext, 12);
    }
    return QJ_STATUS_IMAGE_NEXT_HEADER_MISMATCH;
}

namespace {

bool uploadTypeServed(U8 type);
U32 uploadNvdata(QJ_LIB_CMD_PARAM_T* p);
U32 readDumpRegion(U32 ctrlId, std::vector<U8>& out);

const qjcore::QJUploadCommand kUploadCommand{
    DebugLog, "", UploadImage, uploadTypeServed, "UploadCtrlImage: imagetype entered is not Supported",
    QJ_FW_UPLOAD_ITYPE_NVDATA, uploadNvdata, QJ_FW_UPLOAD_ITYPE_DUMP, readDumpRegion, false, false};

// The firmware's NVDATA image for the upload command: its size in dataSize
// when no buffer is given, else the image from its extended header on (as
// much as fits). 0, 0x8015, or 0x8128 when the firmware or the image cannot
// be had.
U32 uploadNvdata(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "UploadCtrlImage";
    std::vector<U8> fw;
    bool adapterFailed = false;
    const U32 read = qjcore::QJReadRegion(kUploadCommand, p->ctrlId, QJ_FW_UPLOAD_ITYPE_FW_FLASH, &fw, &adapterFailed);
    if (read != 0 && !adapterFailed)
        return read;
    if (read != 0 || fw.empty())
        return QJ_STATUS_IMAGE_NOT_FOUND;
    const U32 fwSize = U32(fw.size());
    const bool component = fwSize >= 4 && GetField<U32>(fw.data(), 0) == QJ_COMPONENT_IMAGE_SIGNATURE;
    U32 at = 0, imageSize = 0;
    if (GetFirmwareExtendedImage(p->ctrlId, fw.data(), fwSize, &at, &imageSize, QJ_EXT_IMAGE_TYPE_NVDATA,
                                 component) != 0) {
        DebugLog(8, "%s: GetFirmwareExtendedImage not present", fn);
        return QJ_STATUS_IMAGE_NOT_FOUND;
    }
    DebugLog(2, "%s: GetFirmwareExtendedImage present", fn);
    if (p->dataSize == 0 || p->pData == nullptr)
        p->dataSize = imageSize;
    else
        std::memcpy(p->pData, fw.data() + at, std::min({p->dataSize, imageSize, fwSize - at}));
    return 0;
}

// Whether the upload command serves the region.
bool uploadTypeServed(U8 type) {
    if (type == 4 || type == 7 || type == 8 || type == 12)
        return false;
    return type <= QJ_FW_UPLOAD_ITYPE_DUMP || type == 0xF0 || type == 0xFF;
}

// The dump region, component by component: each a 512-byte MPI 2.6
// component header signed "DUMP" "FEXP" whose NextImageHeaderOffset is its
// length. Reads into `out` (the region's size, zero-filled).
U32 readDumpRegion(U32 ctrlId, std::vector<U8>& out) {
    static const char* const fn = "UploadCtrlImage";
    const U32 size = U32(out.size());
    U32 at = 0;
    if (size < 512)
        DebugLog(4, "%s: Header offset out of bounds", fn);
    while (size >= 512 && at <= size - 512) {
        U8 header[512];
        U32 rval = UploadImage(ctrlId, QJ_FW_UPLOAD_ITYPE_DUMP, header, sizeof header, at, nullptr);
        if (rval != 0) {
            DebugLog(8, "%s: UploadImage failed for header", fn);
            return rval;
        }
        if (GetField<U32>(header, 0) != QJ_COMPONENT_IMAGE_SIGNATURE || GetField<U32>(header, 16) != 0x504D5544 ||
            GetField<U32>(header, 48) != 0x50584546) {
            DebugHexDump(4, "SIgnature Mismatch Header", header, sizeof header);
            break;
        }
        const U32 length = GetField<U32>(header, 124);
        if (length == 0)
            break;
        if (length > size - at) {
            DebugLog(4, "%s: nextheaderoffset out of bounds", fn);
            break;
        }
        rval = UploadImage(ctrlId, QJ_FW_UPLOAD_ITYPE_DUMP, out.data() + at, length, at, nullptr);
        if (rval != 0) {
            DebugLog(8, "%s: UploadImage failed for data", fn);
            return rval;
        }
        at += length;
        if (size - at < 512) {
            DebugLog(4, "%s: Header offset out of bounds", fn);
            break;
        }
    }
    return 0;
}

}  // namespace

U32 UploadCtrlImage(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJUploadCtrlImage(kUploadCommand, p); }

}  // namespace qjit
