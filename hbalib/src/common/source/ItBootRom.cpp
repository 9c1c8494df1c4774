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
#include "hbalib/src/core/QjBootRom.h"
#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U32 kRomPcirOffset = 0x18;
constexpr U32 kPcirDevice = 6;
constexpr U32 kComponentHeader = 256;
constexpr U8 kImageTypeBootRom = 2;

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

namespace {
const qjcore::QJRomRules kRomRules{"", checkCompatible, false};
}  // namespace

U32 verifyBiosFcodeImage(U16 deviceId, const U8* rom, U32 length, U8 codeType, bool isComponentImage) {
    return qjcore::QJVerifyBiosFcodeImage(DebugLog, kRomRules, deviceId, rom, length, codeType, isComponentImage);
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
    if (!IsBiosImageCrcGood(image, 0, length)) {
        DebugLog(8, "%s: CRC check failed", fn);
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    return 0;
}

const qjcore::QJBootRomHooks& bootRomHooks() {
    static const qjcore::QJBootRomHooks hooks{DebugLog, UploadImage, doFwDownload, kRomRules, true};
    return hooks;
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
        if (!IsBiosImageCrcGood(image.data(), 0, length)) {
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
    return qjcore::QJRebuildBootRegion(bootRomHooks(), ctrlId, deviceId, image, codeType, isComponentImage);
}

}  // namespace qjit
