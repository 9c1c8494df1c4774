// Writing images into an IT adapter's flash: the flash command and its
// package decode, the checks of firmware images against the adapter, the
// MPI firmware-download loop and the NVDATA downgrade that keeps the board's
// manufacturing pages across the erase. Every offset read from an image is
// checked against the image's length first: an image file is outside input.
#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/core/QjFwTransfer.h"
#include "hbalib/src/core/QjMfgBackup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItClearFlash.h"
#include "hbalib/src/common/source/ItMfgBackup.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "libmods/DataPro/KxMpiFwDownload.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

namespace qjit {

using qjcore::GetField;

namespace {

// The device ids of the adapter generations this library flashes. Older
// (MPI 2) images: one family whose images run on every member. Component
// images: one family likewise, and a generic image id the family also runs.
constexpr U16 kOlderFamily[] = {0x0090, 0x0091, 0x0094, 0x0095, 0x0096, 0x0097};
constexpr U16 kComponentFamily[] = {0x00E1, 0x00E2, 0x00E5, 0x00E6};
// Valid on the image side only: DeviceIdCompare accepts it as an image id and never as the
// adapter's, so it stays out of the family list.
constexpr U16 kComponentGenericImageId = 0x00E0;

// The array's size is deduced, so a family can gain or lose ids without a count to keep in step.
template <size_t N>
bool inFamily(const U16 (&family)[N], U16 id) {
    return std::find(std::begin(family), std::end(family), id) != std::end(family);
}

// The standard IEEE 802.3 table of the reflected polynomial.
struct CrcTable {
    // Each entry is the CRC of a single byte value, so data can be taken a byte at a time. For n =
    // 0x80 seven shifts bring the bit down to 1, and the eighth gives 0xEDB88320; entry 0 is 0.
    U32 entry[256];
    CrcTable() {
        for (U32 n = 0; n < 256; ++n) {
            U32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};

// Built on the first call and kept for the process; the language makes the first construction of a
// local static happen once, even with several threads.
const CrcTable& crcTable() {
    static const CrcTable table;
    return table;
}

// Byte offsets in a component image's header of the CRC and of the length that the CRC covers.
constexpr U32 kComponentCrcAt = 56;
constexpr U32 kComponentFlashSizeAt = 24;

}  // namespace

// ---- CRC-32 ------------------------------------------------------------------------------------

U32 genCrc32Seed(const U8* data, U32 length, U32 seed) {
    // Neither inverts the seed nor the result, so the value returned by one call can seed the next
    // and data in pieces gives the same CRC as data in one. The single byte 0x80 with seed 0 gives
    // 0xEDB88320; length 0 returns the seed.
    const CrcTable& t = crcTable();
    U32 crc = seed;
    for (U32 i = 0; i < length; ++i)
        crc = (crc >> 8) ^ t.entry[(crc ^ data[i]) & 0xFF];
    return crc;
}

// Starts from 0 with no final inversion, unlike the common CRC-32 of zip and Ethernet, so an
// ordinary CRC tool shows a different value for the same bytes.
U32 genCrc32(const U8* data, U32 length) { return genCrc32Seed(data, length, 0); }

namespace {

// The CRC of [start, start + length) without the 4-byte Crc field at 56,
// compared with that field. The range lies inside the buffer (callers check).
bool componentCrcMatches(const U8* image, U32 start, U32 length) {
    // Besides refusing an image too short to hold the field, this keeps the subtraction below from
    // wrapping round to a huge length.
    if (length < kComponentCrcAt + 4)
        return false;
    // The field cannot be part of its own sum, so it is stepped over. For length 64 the sum takes
    // bytes 0 to 55, then 60 to 63, the second run seeded with the first.
    const U8* c = image + start;
    U32 crc = genCrc32(c, kComponentCrcAt);
    crc = genCrc32Seed(c + kComponentCrcAt + 4, length - kComponentCrcAt - 4, crc);
    return crc == GetField<U32>(c, kComponentCrcAt);
}

}  // namespace

// Here length is the size of the whole buffer and start the place of the component in it;
// IsBiosImageCrcGood takes start and length the other way round. The 64-bit sum keeps a start near
// the 32-bit limit from wrapping past the check.
bool IsImageCrcGood(const U8* image, U32 length, U32 start) {
    if (image == nullptr || U64(start) + 64 > length)
        return false;
    // The component states its own size, and that size comes from the file, so it is held against
    // the buffer before the CRC runs over it.
    const U32 flashSize = GetField<U32>(image, start + kComponentFlashSizeAt);
    if (U64(start) + flashSize > length)
        return false;
    return componentCrcMatches(image, start, flashSize);
}

// The length is the component's own and is not compared with any buffer size here, so the caller
// must already know that the range lies inside the image.
bool IsBiosImageCrcGood(const U8* image, U32 start, U32 length) {
    if (image == nullptr)
        return false;
    return componentCrcMatches(image, start, length);
}

// ---- device families ---------------------------------------------------------------------------

bool DeviceIdCompare(U16 imageId, U16 hardwareId, bool isComponentImage) {
    // Equal ids match without being listed, so an adapter outside both families still accepts an
    // image made for exactly its id.
    if (imageId == hardwareId)
        return true;
    // The relation is not symmetric: image 0x00E0 runs on adapter 0x00E5, but an image for 0x00E5
    // is refused on an adapter that reports 0x00E0.
    if (isComponentImage)
        return (inFamily(kComponentFamily, imageId) || imageId == kComponentGenericImageId) &&
               inFamily(kComponentFamily, hardwareId);
    // Image 0x0090 on adapter 0x0097 matches; on adapter 0x00E1 it does not, because both ids must
    // be in this one family.
    return inFamily(kOlderFamily, imageId) && inFamily(kOlderFamily, hardwareId);
}

// Hands out the constant table itself, so the caller must not free it. The count is optional, but
// without it the caller has no end mark to stop at.
const U16* OlderImageDeviceFamily(U32* count) {
    if (count != nullptr)
        *count = sizeof kOlderFamily / sizeof kOlderFamily[0];
    return kOlderFamily;
}

// ---- the download loop -------------------------------------------------------------------------

U32 doFwDownload(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset) {
    // Joins the shared download loop to this library's channel and transfer profile. Its parameter
    // list is also what the downgrade steps below expect of their download function.
    return qjcore::QJDoFwDownload(ItChannel(), FwTransferProfile(), ctrlId, imageType, image, length, startOffset);
}

// ---- image checks ------------------------------------------------------------------------------

namespace {

constexpr U32 kOlderSignatureBits = 0x5AEAA500;      // every bit present in word 4 of an older image
// The complement of the signature bits, so the log shows only what the word holds beside the
// expected pattern.
constexpr U32 kOlderSignatureMask = 0xA5155AFF;      // what the refusal logs of that word
// Used as a limit, not an exact value: a Signature0 with any bit outside it is refused, so
// 0x5AEAA501 passes and 0x5AEAA502 does not.
constexpr U32 kFwHeaderSignature0Bits = 0x5AEAA501;  // the only bits Signature0 may hold
constexpr U32 kOlderHeaderOffsetAt = 44;
constexpr U32 kComponentFwVersionMajor = 87;

// The IOC page 0 of the adapter into `out` (28 bytes): 0 or the read's status.
U32 readIocPage0(U32 ctrlId, U8* out) {
    // The getter works through a pointer to an allocated buffer, so the page is read into one and
    // only the structure's bytes are copied out. A failed read leaves out untouched, which is why
    // callers zero it first.
    qjcore::QJPageBuffer copy(sizeof(MPI2_CONFIG_PAGE_IOC_0));
    if (copy.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = GetIOCPage0(ctrlId, &copy.p);
    if (rval == 0 && copy.p != nullptr)
        std::memcpy(out, copy.p, sizeof(MPI2_CONFIG_PAGE_IOC_0));
    return rval;
}

// The adapter's device id and chip revision as discovery kept them.
U16 ctrlDeviceId(const QJ_CTRL* ctrl) { return ctrl->devId != 0 ? ctrl->devId : U16(ctrl->pciDeviceId); }

// Whether [at, at + n) lies inside `length` bytes.
bool inside(U64 at, U64 n, U32 length) { return at + n <= length; }

// Follows the reference at a fixed place in the image to the hardware settings block, then
// compares the ids in its elements with the adapter's IOC page 0. ioc must hold the whole page as
// raw bytes. A flashMask of 8 leaves out the subsystem comparison.
U32 checkHardwareSettings(const U8* image, U32 length, const U8* ioc, bool isComponentImage, U8 flashMask) {
    static const char* const fn = "ValidateFirmwareImage";
    if (!inside(KX_HW_SETTINGS_AT, sizeof(KX_HW_SETTINGS_REF), length)) {
        DebugLog(8, "%s: Image too short for its hardware settings", fn);
        return QJ_STATUS_INVALID_FLASH_IMAGE;
    }
    // Copied out rather than read through a cast pointer, because a place in a file buffer need
    // not be aligned for the structure.
    KX_HW_SETTINGS_REF ref;
    std::memcpy(&ref, image + KX_HW_SETTINGS_AT, sizeof ref);
    // The block's offset counts from the reference itself, so a zero offset would take the
    // reference for the block.
    if (ref.HwSignature != KX_HW_SIGNATURE || ref.PceHwSettingsOffset == 0) {
        DebugLog(8, "%s: HwSignature 0x%x or PceHwSettingsOffset 0x%x invalid", fn, ref.HwSignature,
                 ref.PceHwSettingsOffset);
        return QJ_STATUS_INVALID_FLASH_IMAGE;
    }
    // A block shorter than its own head, or one that reaches past the
    // image, cannot be what the serial boot ROM loads.
    const U64 block = U64(KX_HW_SETTINGS_AT) + ref.PceHwSettingsOffset;
    if (ref.Length < KX_HW_SETTINGS_HEAD || !inside(block, ref.Length, length)) {
        DebugLog(8, "%s: Hardware settings block (offset 0x%x, length 0x%x) outside the image", fn,
                 ref.PceHwSettingsOffset, ref.Length);
        return QJ_STATUS_INVALID_FLASH_IMAGE;
    }
    const U16 vendor = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, VendorID));
    const U16 device = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID));
    const U16 subVendor = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemVendorID));
    const U16 subsystem = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemID));
    // The check above guarantees that Length covers the head, so this cannot wrap. The division
    // drops a partial element at the end, which is then not read.
    const U32 elements = (ref.Length - KX_HW_SETTINGS_HEAD) / sizeof(KX_HW_SETTINGS_ELEMENT);
    for (U32 i = 0; i < elements; ++i) {
        KX_HW_SETTINGS_ELEMENT e;
        std::memcpy(&e, image + block + KX_HW_SETTINGS_HEAD + U64(i) * sizeof e, sizeof e);
        if (e.Offset == KX_HW_ELEMENT_IDS) {
            DebugLog(2, "%s: From SBR [DID:VID] [0x%x:0x%x]", fn, e.High, e.Low);
            DebugLog(2, "%s: From IOC [DID:VID] [0x%x:0x%x]", fn, device, vendor);
            // Component images ignore the two lowest bits of the device id: 0x00E5 and 0x00E6 both
            // reduce to 0x00E4 and match, while 0x00E1 reduces to 0x00E0 and does not match them.
            // Older images need the exact id.
            const bool deviceOk = isComponentImage ? (e.High & ~3u) == (device & ~3u) : e.High == device;
            if (!deviceOk || e.Low != vendor)
                return QJ_STATUS_INVALID_FLASH_IMAGE;
        } else if (e.Offset == KX_HW_ELEMENT_SUBSYSTEM && flashMask != 8) {
            // The high half carries the subsystem id and the low half the subsystem vendor, the
            // same order as device and vendor in the ids element.
            if (e.High != subsystem || e.Low != subVendor) {
                DebugLog(8, "%s: Subsystem [0x%x:0x%x] of the image, [0x%x:0x%x] of the IOC", fn, e.High, e.Low,
                         subsystem, subVendor);
                return QJ_STATUS_INVALID_FLASH_IMAGE;
            }
        }
    }
    return 0;
}

}  // namespace

// Looks up the image's list of supported devices and wants one entry that fits both the adapter's
// device id and its chip revision. A missing or damaged list counts as no match.
bool DoesFwImageMatchController(const U8* image, U32 length, U32 ctrlId, bool isComponentImage) {
    static const char* const fn = "DoesFwImageMatchController";
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return false;
    U32 at = 0, size = 0;
    if (GetFirmwareExtendedImage(ctrlId, image, length, &at, &size, KX_MPI2_EXT_IMAGE_TYPE_SUPPORTED_DEVICES,
                                 isComponentImage) != 0) {
        DebugLog(8, "%s: ERROR: Failed to find Supported Devices Extended Image", fn);
        return false;
    }
    const U64 data = U64(at) + KX_MPI2_EXT_IMAGE_HEADER_SIZE;
    // The list's head must lie inside the file before its count byte is read from it.
    if (!inside(data, sizeof(KX_SUPPORTED_DEVICES_HEAD), length))
        return false;
    const U32 count = image[data + offsetof(KX_SUPPORTED_DEVICES_HEAD, NumberOfDevices)];
    // A count whose entries would run past the list's own extended image is
    // a damaged list (the chain walk checked that image against the file).
    if (!inside(data + sizeof(KX_SUPPORTED_DEVICES_HEAD), U64(count) * sizeof(KX_SUPPORTED_DEVICE),
                std::min<U64>(length, U64(at) + size))) {
        DebugLog(8, "%s: Supported devices list (%u entries) runs past its image", fn, count);
        return false;
    }
    const U16 hardwareId = ctrlDeviceId(ctrl);
    const U8 revision = U8(ctrl->pciRevision);
    bool deviceMatched = false;
    for (U32 i = 0; i < count; ++i) {
        // Entries are copied one by one because the list may start at any byte of the file.
        KX_SUPPORTED_DEVICE d;
        std::memcpy(&d, image + data + sizeof(KX_SUPPORTED_DEVICES_HEAD) + U64(i) * sizeof d, sizeof d);
        // Compares by family, so an entry for another member of the adapter's family counts as its
        // own.
        if (!DeviceIdCompare(d.DeviceID, hardwareId, isComponentImage))
            continue;
        if (d.LowPCIRev <= revision && revision <= d.HighPCIRev)
            return true;
        // A revision out of range does not end the search, because a later entry may cover it.
        // With revision 2 and entries for 0 to 1 and 2 to 3, the first is logged and the second
        // accepts the image.
        deviceMatched = true;
        DebugLog(8, "%s: Firmware revision out of supported range HighPCIRev 0x%x LowPCIRev 0x%x ", fn, d.HighPCIRev,
                 d.LowPCIRev);
    }
    // The listed ids are logged only when none fitted; after a revision mismatch the line above
    // has already given the reason.
    if (!deviceMatched) {
        DebugLog(8, "%s: ERROR: Firmware image does not support Target Adapter Device ID (%x) ", fn, hardwareId);
        for (U32 i = 0; i < count; ++i)
            DebugLog(8, "%s: DeviceID 0x%x", fn,
                     GetField<U16>(image, data + sizeof(KX_SUPPORTED_DEVICES_HEAD) + U64(i) * sizeof(KX_SUPPORTED_DEVICE)));
    }
    return false;
}

// Checks run from the signature through lengths and checksum to the adapter match, the NVDATA and
// the hardware settings, since each step relies on offsets the earlier ones have proved.
// *isComponentImage is true only once the component branch has passed, and the flash command uses
// it to choose where versions are read.
U32 ValidateFirmwareImage(const U8* image, U32 length, U32 ctrlId, bool* isComponentImage, U8 flashMask) {
    static const char* const fn = "ValidateFirmwareImage";
    *isComponentImage = false;
    // Eight bytes cover the words at 0 and 4, which are read before the format, and so the real
    // minimum length, is known.
    if (image == nullptr || length < 8) {
        DebugLog(8, "%s: Failed  0x%x", fn, 0u);
        return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
    }
    U32 at = 0;
    if (GetField<U32>(image, 0) == MPI26_COMPONENT_SIGNATURE0) {
        // The length test must come first: it stops the evaluation before Signature1 is read from
        // a file shorter than the header.
        if (!inside(0, sizeof(MPI26_COMPONENT_IMAGE_HEADER), length) ||
            GetField<U32>(image, offsetof(MPI26_COMPONENT_IMAGE_HEADER, Signature1)) != MPI26_COMPONENT_NAME_CBB) {
            DebugLog(8, "%s: Failed  0x%x", fn, length >= 20 ? GetField<U32>(image, 16) : 0u);
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        // The boot block must end inside the image, behind its own header.
        const U32 flashSize = GetField<U32>(image, kComponentFlashSizeAt);
        if (flashSize < sizeof(MPI26_COMPONENT_IMAGE_HEADER) || flashSize > length) {
            DebugLog(8, "%s: Failed  0x%x (FlashSize)", fn, flashSize);
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        // Runs over FlashSize bytes from the start, so whatever follows the boot block in the file
        // is outside this CRC.
        if (!IsImageCrcGood(image, length, 0)) {
            DebugLog(8, "%s: CRC check failed", fn);
            return QJ_STATUS_IMAGE_BAD_CHECKSUM;
        }
        if (!DoesFwImageMatchController(image, length, ctrlId, true)) {
            DebugLog(8, "%s: Firmware Image not compatible with Controller.", fn);
            return QJ_STATUS_IMAGE_INCOMPATIBLE;
        }
        // Only the presence of the NVDATA image matters here; the offset is dropped, and
        // firmwareSteps looks it up again when it needs the version.
        if (GetFirmwareExtendedImage(ctrlId, image, length, &at, nullptr, QJ_EXT_IMAGE_TYPE_NVDATA, true) != 0) {
            DebugLog(8, "%s: ERROR: Firmware Image does not have a valid NVDATA image! ", fn);
            return QJ_STATUS_IMAGE_BAD_NVDATA;
        }
        *isComponentImage = true;
    } else {
        const U32 word = GetField<U32>(image, 4);
        // Bits beyond the pattern are allowed in this word. The second test covers the four bytes
        // at 44, where the firmware header's offset is read next.
        if ((word & kOlderSignatureBits) != kOlderSignatureBits || !inside(kOlderHeaderOffsetAt, 4, length)) {
            DebugLog(8, "%s: Failed  0x%x", fn, word & kOlderSignatureMask);
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        const U32 header = GetField<U32>(image, kOlderHeaderOffsetAt);
        // The offset comes from the file and can be any 32-bit value, so the whole header must fit
        // before a field is read from it. firmwareSteps relies on this check when it reads the
        // version fields.
        if (!inside(header, sizeof(MPI2_FW_IMAGE_HEADER), length)) {
            DebugLog(8, "%s: Failed  0x%x (firmware header at 0x%x)", fn, word & kOlderSignatureMask, header);
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        // Stage 1: an image whose firmware header is not signed as one is
        // refused, not passed on with its later checks skipped.
        const U32 signature0 = GetField<U32>(image, header + offsetof(MPI2_FW_IMAGE_HEADER, Signature0));
        if ((signature0 & ~kFwHeaderSignature0Bits) != 0) {
            DebugLog(8, "%s: Failed", fn);
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        // The image carries a word that brings the sum of all its words to zero, so any other
        // result means changed or missing data.
        if (qjcore::QJImageWordSum(image, length) != 0) {
            DebugLog(8, "%s: Image's checksum is invalid!", fn);
            return QJ_STATUS_IMAGE_BAD_CHECKSUM;
        }
        const U16 productId = GetField<U16>(image, header + offsetof(MPI2_FW_IMAGE_HEADER, ProductID));
        // Bits 8 to 11 of the product id tell the firmware kind: 0x2713 gives 7 and is refused as
        // integrated-RAID firmware, 0x2213 gives 2 and goes on.
        if (((productId >> 8) & 0x0F) == 7) {
            DebugLog(8, "%s: IR FW flashing unsupported!!!", fn);
            return QJ_STATUS_IR_FW_NOT_FLASHABLE;
        }
        if (!DoesFwImageMatchController(image, length, ctrlId, false)) {
            DebugLog(8, "%s: Firmware Image not compatible with Controller.", fn);
            return QJ_STATUS_IMAGE_INCOMPATIBLE;
        }
        if (GetFirmwareExtendedImage(ctrlId, image, length, &at, nullptr, QJ_EXT_IMAGE_TYPE_NVDATA, false) != 0) {
            DebugLog(8, "%s: ERROR: Firmware Image does not have a valid NVDATA image! ", fn);
            return QJ_STATUS_IMAGE_BAD_NVDATA;
        }
    }
    U8 ioc[sizeof(MPI2_CONFIG_PAGE_IOC_0)] = {};
    if (U32 rval = readIocPage0(ctrlId, ioc)) {
        DebugLog(8, "%s: IOC page 0 read failed 0x%x", fn, rval);
        return rval;
    }
    // Last for both formats, since it needs the adapter's own page as well as an image whose
    // earlier checks passed.
    return checkHardwareSettings(image, length, ioc, *isComponentImage, flashMask);
}

// ---- the NVDATA downgrade ----------------------------------------------------------------------

namespace {

// The backup file goes only when every saved page is back on the adapter;
// otherwise it stays, named in the log, as the one copy of the board's pages.
const qjcore::QJBackupFileTexts kDeleteBackup{"DownloadFirmware: Deleting the file = %s",
                                              "DownloadFirmware: unlink() failed, errno = 0x%x",
                                              "DownloadFirmware: File deleted successfully"};
// Gives the shared downgrade sequence this library's own backup, clean and download steps. The
// members go by position, and kDeleteBackup is kept by address, so it has to stay an object of
// static lifetime.
const qjcore::QJDowngradeSteps kDowngrade{MfgBackups, "", UseToolBoxToClean, doFwDownload, &kDeleteBackup, true};

}  // namespace

// The way taken for an image whose NVDATA is older than the adapter's. The flash command comes
// here only after ValidateFirmwareImage has accepted the image, because the flash is cleaned on
// the way.
U32 DownloadFirmware(U32 ctrlId, const U8* image, U32 length) {
    return qjcore::QJDownloadFirmwareKeepingPages(kDowngrade, ctrlId, image, length);
}

// ---- the flash command -------------------------------------------------------------------------

namespace {

// Package image types (0-6) as flash types.
constexpr U8 kFmpImageTypes[] = {QJ_FLASH_TYPE_FW,       QJ_FLASH_TYPE_FW,       QJ_FLASH_TYPE_BIOS,
                                 QJ_FLASH_TYPE_EFI_BIOS, QJ_FLASH_TYPE_EFI_BIOS, QJ_FLASH_TYPE_FCODE,
                                 QJ_FLASH_TYPE_COMBINED_BIOS};
// Entry types 0 and 1 both flash as firmware, but only type 1 is moved to the end of a package;
// type 0 keeps its place among the others.
constexpr U8 kMainFirmwareEntry = 1;

// Only the firmware type can bring a package, so a boot image that happens to start with the same
// words is not unpacked. The size test comes before the two reads that need it.
bool isPackage(const QJ_LIB_CMD_PARAM_T* p) {
    const U8* image = static_cast<const U8*>(p->pData);
    return p->cmdParam_1b[0] == QJ_FLASH_TYPE_FW && image != nullptr && p->dataSize >= 8 &&
           GetField<U32>(image, 0) == PACKAGE_HEADER_SIGNATURE && GetField<U32>(image, 4) == PACKAGE_HEADER_SIGNATURE0;
}

// cmd is the caller's command and supplies the option bytes; d describes the single image, which
// for a package lies inside the command's buffer. The steps are validation, the versions of
// running and new firmware, and then either a plain download or the downgrade.
U32 firmwareSteps(const QJ_LIB_CMD_PARAM_T* cmd, const QJ_LIB_CMD_PARAM_T* d) {
    static const char* const fn = "FlashCtrlFirmware";
    const U8* image = static_cast<const U8*>(d->pData);
    const U32 length = d->dataSize;
    if (length < 1 || image == nullptr) {
        DebugLog(8, "%s: Invalid imageLen %d or imageBuf", fn, int(length));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    bool component = false;
    U32 rval = ValidateFirmwareImage(image, length, d->ctrlId, &component, cmd->cmdParam_1b[4]);
    if (rval != 0) {
        DebugLog(8, "%s: ValidateFirmware failed, retVal = 0x%x", fn, rval);
        return rval;
    }
    // Only the start of the running image is read: enough for the component's major version at
    // byte 87, or for the header offset at byte 44 of an older image.
    U8 running[256] = {};
    if ((rval = UploadImage(d->ctrlId, QJ_FW_UPLOAD_ITYPE_FW_FLASH, running, sizeof running, 0, nullptr)) != 0) {
        DebugLog(8, "%s: UploadImage failed, retVal = 0x%x", fn, rval);
        return rval;
    }
    U16 runNvdata = 0, newNvdata = 0;
    U8 runMajor = 0, newMajor = 0;
    // The new image's format also decides how the running firmware is read.
    if (component) {
        qjcore::QJPageBuffer ioUnit(sizeof(MPI2_CONFIG_PAGE_IO_UNIT_0));
        if (ioUnit.p == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        if ((rval = GetIoUnitPage0(d->ctrlId, &ioUnit.p)) != 0 || ioUnit.p == nullptr) {
            DebugLog(8, "%s: IO Unit Page 0 failed rval 0x%x", fn, rval);
            return rval != 0 ? rval : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        }
        // Little-endian bytes joined by hand: 0x34 at 14 and 0x12 at 15 give 0x1234. The adapter's
        // page supplies this version, so the running NVDATA itself need not be uploaded.
        runNvdata = U16(ioUnit.p[15] << 8 | ioUnit.p[14]);
        U32 at = 0;
        if ((rval = GetFirmwareExtendedImage(d->ctrlId, image, length, &at, nullptr, QJ_EXT_IMAGE_TYPE_NVDATA, true)) !=
                0 ||
            !inside(U64(at) + MPI2_NVDATA_VERSION_AT, 4, length))
            return rval != 0 ? rval : U32(QJ_STATUS_IMAGE_BAD_NVDATA);
        // The version is the upper half of the stored word: 0x12340056 gives 0x1234, on the same
        // scale as the page's value.
        newNvdata = U16(GetField<U32>(image, at + MPI2_NVDATA_VERSION_AT) >> 16);
        runMajor = running[kComponentFwVersionMajor];
        newMajor = image[kComponentFwVersionMajor];
    } else {
        // The firmware header may lie beyond the 256 bytes already read, so its offset is taken
        // from them and a second upload reaches to the header's end. The sum is made in 64 bits
        // and must fit 32, the width of the upload's size.
        const U64 header = GetField<U32>(running, kOlderHeaderOffsetAt);
        if (header + sizeof(MPI2_FW_IMAGE_HEADER) > 0xFFFFFFFFull) {
            DebugLog(8, "%s: Running firmware header offset 0x%llx invalid", fn, static_cast<unsigned long long>(header));
            return QJ_STATUS_IMAGE_SIGNATURE_MISMATCH;
        }
        std::vector<U8> current;
        // The size depends on an offset read from the flash and can be close to 4 GB, so a failed
        // allocation becomes a status and does not leave the library as an exception.
        try {
            current.assign(header + sizeof(MPI2_FW_IMAGE_HEADER), 0);
        } catch (const std::bad_alloc&) {
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        if ((rval = UploadImage(d->ctrlId, QJ_FW_UPLOAD_ITYPE_FW_FLASH, current.data(), U32(current.size()), 0,
                                nullptr)) != 0) {
            DebugLog(8, "%s: UploadImage failed, retVal = 0x%x", fn, rval);
            return rval;
        }
        const U8* run = current.data() + header;
        const U8* mine = image + GetField<U32>(image, kOlderHeaderOffsetAt);  // checked by the validation
        // Both headers have the same layout, so the same offsets serve the running and the new
        // image.
        runNvdata = GetField<U16>(run, 26);
        newNvdata = GetField<U16>(mine, 26);
        runMajor = run[23];
        newMajor = mine[23];
    }
    DebugLog(2, "%s: Current NVDATA version 0x%x, new NVDATA version 0x%x", fn, runNvdata, newNvdata);
    DebugLog(2, "%s: Current firmware major 0x%x, new firmware major 0x%x", fn, runMajor, newMajor);
    // With option byte 1 set to 1 the command accepts only an older firmware major, and equal
    // counts as not older: with 16 running, 16 is refused and 15 goes on.
    if (cmd->cmdParam_1b[1] == 1 && newMajor >= runMajor) {
        DebugLog(8, "%s: Downgrading is not possible. Invalid firmware image", fn);
        return QJ_STATUS_DOWNGRADE_NOT_POSSIBLE;
    }
    const bool noReset = cmd->cmdParam_1b[2] != 0;
    // The NVDATA version, not the firmware major, picks the way. Running 0x0E01, a new 0x0E01 or
    // 0x0E02 is simply downloaded, while 0x0D00 needs the downgrade that saves and restores the
    // manufacturing pages.
    if (newNvdata >= runNvdata) {
        rval = doFwDownload(d->ctrlId, KX_MPI2_FW_DOWNLOAD_ITYPE_FW, image, length, 0);
        if (rval != 0) {
            // Nothing new waits in flash: a reset would only move pages
            // waiting in NVRAM (manufacturing page 11's, say) into use.
            DebugLog(8, "%s: doFwDownload failed retVal = 0x%x ", fn, rval);
            return rval;
        }
        // Success here means that the image is in flash; the adapter goes on running the old
        // firmware until it is reset.
        if (noReset)
            return 0;
        if ((rval = qjcore::ResetControllerFunc(ItChannel(), d->ctrlId)) != 0) {
            DebugLog(8, "%s: reset after the download failed retVal = 0x%x ", fn, rval);
            // A status of its own, because the flash has been written by now; the reset's own code
            // appears only in the log.
            return QJ_STATUS_FLASHED_RESET_FAILED;
        }
        return 0;
    }
    // The downgrade cannot be done without a reset, so the command is refused here, before
    // anything is written.
    if (noReset) {
        DebugLog(8, "%s: Reset required ", fn);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    DebugLog(2, "%s: Downgrading !!!", fn);
    return DownloadFirmware(d->ctrlId, image, length);
}

// Checks one boot image and writes it. On success the controller record's cached versions are
// dropped, since they describe the images just replaced.
U32 bootImageSteps(const QJ_LIB_CMD_PARAM_T* d, const U8* iocPage0, bool componentSeen) {
    U32 rval = ValidateBiosImage(static_cast<const U8*>(d->pData), d->dataSize, d->ctrlId);
    if (rval != 0)
        return rval;
    rval = doBiosFcodeDownload(d, iocPage0, componentSeen);
    if (rval != 0)
        return rval;
    // The versions shown next come from what the flash now holds.
    if (QJ_CTRL* ctrl = GetCtrl(d->ctrlId)) {
        ctrl->biosVersion = ctrl->efiVersion = ctrl->fcodeVersion = 0;
        // Cleared before it is filled again, so that a shorter new text leaves no characters of
        // the old one behind.
        std::memset(ctrl->packageVersion, 0, sizeof ctrl->packageVersion);
        GetPackageVersion(d->ctrlId, reinterpret_cast<char*>(ctrl->packageVersion));
    }
    return 0;
}

// The identity the package must carry: discovery's, else IOC page 0's.
U32 ctrlPciIdentity(U32 ctrlId, U16 ids[4]) {
    // The record is used without a test, so the caller must have found the controller first, as
    // FlashCtrlFirmware does. The ids go in the order vendor, device, subsystem vendor, subsystem,
    // which must stay the order of the package's ids they are compared with.
    const QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl->devId != 0) {
        ids[0] = ctrl->vendorId;
        ids[1] = ctrl->devId;
        ids[2] = ctrl->subVendorId;
        ids[3] = ctrl->subDevId;
        return 0;
    }
    // Zeroed so that the ids below are defined even when the read fails; the caller goes by the
    // status.
    U8 ioc[sizeof(MPI2_CONFIG_PAGE_IOC_0)] = {};
    const U32 rval = readIocPage0(ctrlId, ioc);
    ids[0] = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, VendorID));
    ids[1] = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID));
    ids[2] = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemVendorID));
    ids[3] = GetField<U16>(ioc, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemID));
    return rval;
}

}  // namespace

// Turns a package into one command per image. The descriptors point into the package's buffer and
// copy no data, so that buffer must outlive them. After a failure the list may already hold some
// images, so only the status counts.
U32 ImageDecode(const QJ_LIB_CMD_PARAM_T* p, std::vector<QJ_LIB_CMD_PARAM_T>* descriptors) {
    static const char* const fn = "ImageDecode";
    descriptors->clear();
    const U8* package = static_cast<const U8*>(p->pData);
    const U32 length = p->dataSize;
    if (package == nullptr || length < KX_FMP_ENTRIES_AT) {
        DebugLog(8, "%s: Package of 0x%x bytes is shorter than its header", fn, length);
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    // The sum is kept to 8 bits, and a good package adds up to a multiple of 256: if the other
    // bytes come to 0x2F0, the balancing byte is 0x10 and the total 0x300 leaves 0.
    U8 sum = 0;
    for (U32 i = 0; i < length; ++i)
        sum = U8(sum + package[i]);
    if (sum != 0) {
        DebugLog(8, "%s: Image's checksum is invalid!", fn);
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    const U8 packageType = package[offsetof(PACKAGE_HEADER, PackageType)];
    // The type matters again later: FlashCtrlFirmware allows a combined boot image after a
    // component image only in a type 3 package.
    switch (packageType) {
        case 1:
            DebugLog(2, "%s: Gen3 Package", fn);
            break;
        case 2:
            DebugLog(2, "%s: Gen35 Package", fn);
            break;
        case 3:
            DebugLog(2, "%s: eMaxPkgType Package ", fn);
            break;
        default:
            DebugLog(8, "%s: Unknown Package PackageType = 0x%x", fn, packageType);
            return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    const U32 count = package[offsetof(PACKAGE_HEADER, NumOfImages)];
    // The whole entry table is checked once, so the loop can copy each entry without a test of its
    // own.
    if (!inside(KX_FMP_ENTRIES_AT, U64(count) * sizeof(IMAGE_HEADER), length)) {
        DebugLog(8, "%s: %u image entries run past the package", fn, count);
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    // Main firmware entries are collected apart, which keeps the package's order for all the
    // others.
    std::vector<QJ_LIB_CMD_PARAM_T> main;
    for (U32 i = 0; i < count; ++i) {
        IMAGE_HEADER e;
        std::memcpy(&e, package + KX_FMP_ENTRIES_AT + U64(i) * sizeof e, sizeof e);
        // Also guards the index into kFmpImageTypes, whose last entry is 6; a new type needs both
        // changed together.
        if (e.ImageType > 6) {
            DebugLog(8, "%s: Image Type unknown 0x%x", fn, e.ImageType);
            return QJ_STATUS_DOWNGRADE_NOT_POSSIBLE;
        }
        // Each image lies whole inside the package, behind the entry table.
        if (e.ImageSize == 0 || e.ImageOffset < KX_FMP_ENTRIES_AT + U64(count) * sizeof(IMAGE_HEADER) ||
            !inside(e.ImageOffset, e.ImageSize, length)) {
            DebugLog(8, "%s: Image %u (offset 0x%x, size 0x%x) lies outside the package", fn, i, e.ImageOffset,
                     e.ImageSize);
            return QJ_STATUS_IMAGE_BAD_CHECKSUM;
        }
        // Starts as a copy of the command, so the controller id and option bytes carry over, and
        // then gets this image's type, place and size.
        QJ_LIB_CMD_PARAM_T d = *p;
        d.cmdParam_1b[0] = kFmpImageTypes[e.ImageType];
        d.pData = const_cast<U8*>(package) + e.ImageOffset;
        d.dataSize = e.ImageSize;
        (e.ImageType == kMainFirmwareEntry ? main : *descriptors).push_back(d);
    }
    // The main firmware goes last, after every image it may rely on.
    descriptors->insert(descriptors->end(), main.begin(), main.end());
    return 0;
}

// Apart from the IR library's, which takes only a plain MPI 2 image checked against the running
// firmware.
U32 FlashCtrlFirmware(QJ_LIB_CMD_PARAM_T* p) {
    static const char* const fn = "FlashCtrlFirmware";
    if (GetCtrl(p->ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is Null, ctrlId 0x%x", fn, p->ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    // A plain image becomes a list of one, so the loop below serves packages and single images
    // alike.
    std::vector<QJ_LIB_CMD_PARAM_T> descriptors;
    U8 packageType = 0;
    U32 rval = 0;
    if (isPackage(p)) {
        const U8* package = static_cast<const U8*>(p->pData);
        // Only headers of a version above 1 are read for PCI ids; older ones go to the decode
        // without this comparison.
        if (p->dataSize >= KX_FMP_ENTRIES_AT && package[offsetof(PACKAGE_HEADER, PackageHeaderVersion)] > 1) {
            U16 ctrl[4] = {};
            if ((rval = ctrlPciIdentity(p->ctrlId, ctrl)) != 0)
                return rval;
            const U16 img[4] = {GetField<U16>(package, KX_FMP_PCI_VENDOR_AT), GetField<U16>(package, KX_FMP_PCI_DEVICE_AT),
                                GetField<U16>(package, KX_FMP_PCI_SUBVENDOR_AT),
                                GetField<U16>(package, KX_FMP_PCI_SUBSYSTEM_AT)};
            // All four ids must be equal, subsystem ids included, so a package made for another
            // board with the same chip is refused before any image is written.
            if (std::memcmp(ctrl, img, sizeof ctrl) != 0) {
                DebugLog(8, "%s: From ctrl, 0x%x, 0x%x, 0x%x, 0x%x ", fn, ctrl[0], ctrl[1], ctrl[2], ctrl[3]);
                DebugLog(8, "%s: From image, 0x%x, 0x%x, 0x%x, 0x%x ", fn, img[0], img[1], img[2], img[3]);
                return QJ_STATUS_IMAGE_PCI_MISMATCH;
            }
        }
        if ((rval = ImageDecode(p, &descriptors)) != 0)
            return rval;
        packageType = package[offsetof(PACKAGE_HEADER, PackageType)];
    } else {
        descriptors.push_back(*p);
    }
    // Read once for all the boot images, and before the loop, so a failure here ends the command
    // with the flash untouched.
    U8 ioc[sizeof(MPI2_CONFIG_PAGE_IOC_0)] = {};
    if ((rval = readIocPage0(p->ctrlId, ioc)) != 0) {
        DebugLog(8, "%s: IOC page 0 read failed 0x%x", fn, rval);
        return rval;
    }
    // Once set it stays set for the images that follow. As the main firmware goes last, a
    // component main firmware does not affect the boot images before it.
    bool componentSeen = false;
    rval = 0;
    for (const QJ_LIB_CMD_PARAM_T& d : descriptors) {
        const U8* image = static_cast<const U8*>(d.pData);
        if (image != nullptr && d.dataSize >= 4 && GetField<U32>(image, 0) == MPI26_COMPONENT_SIGNATURE0)
            componentSeen = true;
        const U8 type = d.cmdParam_1b[0];
        switch (type) {
            case QJ_FLASH_TYPE_FW:
                // Gets both commands: the caller's for the options and the descriptor for the
                // image.
                rval = firmwareSteps(p, &d);
                break;
            case QJ_FLASH_TYPE_BIOS:
                rval = bootImageSteps(&d, ioc, componentSeen);
                break;
            case QJ_FLASH_TYPE_FCODE:
            case QJ_FLASH_TYPE_EFI_BIOS:
                // This counts the current image as well as earlier ones: after a component BIOS, a
                // following FCODE or EFI image stops the command, with the BIOS already written.
                if (componentSeen) {
                    DebugLog(8, "%s:  Unsupported flash type 0x%x", fn, type);
                    return QJ_STATUS_UNSUPPORTED_FLASH_TYPE;
                }
                rval = bootImageSteps(&d, ioc, componentSeen);
                break;
            case QJ_FLASH_TYPE_COMBINED_BIOS:
                // Outside a package the type stays 0, so a single combined image in component
                // format is refused here.
                if (packageType != 3 && componentSeen) {
                    DebugLog(8, "%s: Unsupported flash type 0x%x", fn, type);
                    return QJ_STATUS_UNSUPPORTED_FLASH_TYPE;
                }
                rval = bootImageSteps(&d, ioc, componentSeen);
                break;
            case QJ_FLASH_TYPE_CPLD:
                DebugLog(2, "%s: Programming CPLD...", fn);
                if (image == nullptr || d.dataSize == 0) {
                    DebugLog(8, "%s: Invalid imageLen %d or imageBuf", fn, int(d.dataSize));
                    rval = QJ_STATUS_INVALID_PARAMETER;
                } else {
                    rval = doFwDownload(d.ctrlId, KX_MPI2_FW_DOWNLOAD_ITYPE_CPLD, image, d.dataSize, 0);
                }
                break;
            default:
                DebugLog(8, "%s: Unsupported flash type 0x%x ", fn, type);
                // Goes straight to the next image, past the status test below; an unknown type is
                // logged and skipped, and rval keeps what the image before it left.
                continue;
        }
        // An image that failed ends the flash: what follows it (the main
        // firmware last of all) is not written over a half-done update.
        if (rval != 0 && rval != QJ_STATUS_FLASH_NEEDS_POWER_CYCLE)
            return rval;
    }
    // Any other failure has already returned, so this is 0 or the status that asks for a power
    // cycle.
    return rval;
}

// Apart from the IR library's, which has no CPLD type and logs the bytes in one line.
U32 DecideFlashCommand(QJ_LIB_CMD_PARAM_T* p) {
    const char* fn = "DecideFlashCommand";
    for (int i = 0; i < 4; ++i)
        DebugLog(2, "%s: CommandParam cmdParam_1b[%d] received:0x%x", fn, i, p->cmdParam_1b[i]);
    // Only these types reach the flash command from here. The combined boot image is not among
    // them; ImageDecode produces that type from a package entry.
    switch (p->cmdParam_1b[0]) {
        case QJ_FLASH_TYPE_FW:
        case QJ_FLASH_TYPE_BIOS:
        case QJ_FLASH_TYPE_FCODE:
        case QJ_FLASH_TYPE_EFI_BIOS:
        case QJ_FLASH_TYPE_CPLD:
            return FlashCtrlFirmware(p);
        default:
            return 0;
    }
}

// ---- decimal text ------------------------------------------------------------------------------

bool ConvertDec(const char* text, U32* value) { return qjcore::QJConvertDec(DebugLog, text, value); }

}  // namespace qjit
