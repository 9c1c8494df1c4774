// The integrated-RAID library's flash: MPI 2 firmware images checked against
// the running firmware and the adapter (word sum, product id, versions,
// supported devices, NVDATA) before a byte is sent, the transfers and the
// manufacturing-page backup the HBA library shares (its NVDATA-downgrade
// rules: a whole backup before the erase, the pages back and the backup kept
// after a failed download), the upload command, and the boot-ROM region
// (rebuilt around a new ROM; its versions read in windows that never leave
// it).
#include "irlib/src/IrFlash.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "hbalib/src/core/QjBootRom.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/core/QjFwTransfer.h"
#include "hbalib/src/core/QjMfgBackup.h"
#include "hbalib/src/core/QjUploadCommand.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiFwDownload.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiImage.h"

namespace qjir {

using qjcore::GetField;

namespace {

constexpr U8 kFlashTypeFirmware = 0;
constexpr U8 kHighestFlashType = 3;
constexpr U32 kExtHeaderBytes = KX_IR_EXT_HEADER_BYTES;
constexpr U32 kExtNextAt = KX_IR_EXT_NEXT_AT, kExtSizeAt = KX_IR_EXT_SIZE_AT;
constexpr U8 kExtNvdata = KX_IR_EXT_NVDATA, kExtSupportedDevices = KX_IR_EXT_SUPPORTED_DEVICES;
constexpr U32 kDeviceCountAt = KX_IR_DEVICE_COUNT_AT, kDevicesAt = KX_IR_DEVICES_AT,
              kDeviceEntryBytes = KX_IR_DEVICE_ENTRY_BYTES;
constexpr U32 kDeviceIdAt = KX_IR_DEVICE_ID_AT, kDeviceMaskAt = KX_IR_DEVICE_MASK_AT, kLowRevAt = KX_IR_LOW_REV_AT,
              kHighRevAt = KX_IR_HIGH_REV_AT;
constexpr U32 kNvdataSignatureAt = KX_IR_NVDATA_SIGNATURE_AT, kNvdataIdentityUnitsAt = KX_IR_NVDATA_IDENTITY_UNITS_AT,
              kNvdataIdentityBase = KX_IR_NVDATA_IDENTITY_BASE, kNvdataDeviceIdAt = KX_IR_NVDATA_DEVICE_ID_AT;

bool known(U32 ctrlId) { return GetCtrl(ctrlId) != nullptr; }
// Downloads leave the time-out to the transport's minimum.
U32 downloadTimeout() { return 0; }

const qjcore::QJFwTransferProfile& transferProfile() {
    static const qjcore::QJFwTransferProfile profile{IrLevelLog, known, translateIocStatus, QJ_IR_FW_CHUNK,
                                                     downloadTimeout, false};
    return profile;
}

void hexDump(const char* title, const void* data, U32 length) { DebugHexDump(title, data, length); }
U32 manPage5(U32 ctrlId, U8** page, U32* length) { return GetManufacturingPage5(ctrlId, page, length); }
U32 maxManPage() { return IrMaxManPage(); }

// The restore resets the adapter at once, and says when it is through.
qjcore::QJMfgBackupContext& backups() {
    static qjcore::QJMfgBackupContext cx(qjcore::QJMfgBackupHooks{
        IrChannel, IrLevelLog, hexDump, GetConfigPageSize, WriteConfigPage, manPage5, maxManPage, ResetControllerFunc, 0,
        true});
    return cx;
}

bool inside(U64 at, U64 n, U32 length) { return at + n <= length; }

const qjcore::QJBackupFileTexts kDeleteBackup{"FlashCtrlFirmware : Deleting the file = %s\n",
                                              "FlashCtrlFirmware : unlink() failed, errno = %d\n",
                                              "FlashCtrlFirmware : File deleted successfully\n"};

// The version name text of a firmware header, bounded by its field.
std::string versionName(const U8* header) {
    const char* name = reinterpret_cast<const char*>(header + QJ_IR_VERSION_NAME_AT);
    return std::string(name, strnlen(name, QJ_IR_VERSION_NAME_BYTES));
}

// The supported-devices image names the adapter: an entry whose device id
// (its mask bits cleared from the adapter's) and revision range fit.
bool devicesFit(const U8* image, U32 length, U32 at, U32 extSize, U16 deviceId, U8 revision) {
    // The entries are read only where both the image and the extended
    // image hold them.
    const U64 end = std::min<U64>(length, U64(at) + std::max<U32>(extSize, kDevicesAt));
    const U8 count = image[at + kDeviceCountAt];
    for (U32 i = 0; i < count; ++i) {
        const U64 entry = U64(at) + kDevicesAt + U64(i) * kDeviceEntryBytes;
        if (entry + kDeviceEntryBytes > end)
            break;
        const U16 id = GetField<U16>(image, entry + kDeviceIdAt);
        const U16 mask = GetField<U16>(image, entry + kDeviceMaskAt);
        const U8 low = image[entry + kLowRevAt], high = image[entry + kHighRevAt];
        if (id == U16(deviceId & ~mask) && low <= revision && revision <= high)
            return true;
    }
    return false;
}

// The checks of the extended images: 0 or 0x810B.
U32 checkExtendedImages(const U8* image, U32 length, U16 iocDeviceId, U8 iocRevision) {
    U64 previous = 0;
    for (U64 at = GetField<U32>(image, QJ_IR_NEXT_IMAGE_AT); at != 0;) {
        // Each header lies wholly inside the image and after the one before,
        // so a chain that loops or points outside ends here.
        if (at <= previous || !inside(at, kExtHeaderBytes + 32, length))
            break;
        const U8 type = image[at];
        const U32 extSize = GetField<U32>(image, at + kExtSizeAt);
        if (type == kExtSupportedDevices &&
            !devicesFit(image, length, U32(at), extSize, iocDeviceId, iocRevision)) {
            DebugLog("FlashCtrlFirmware: Image's Supported Device List appears to be wrong!\n");
            return QJ_STATUS_IMAGE_BAD_NVDATA;
        }
        if (type == kExtNvdata) {
            const U32 signature = GetField<U32>(image, at + kNvdataSignatureAt);
            if (signature != QJ_IR_NVDATA_SIGNATURE) {
                DebugLog("FlashCtrlFirmware: invalid nvdata signature = %x\n", signature);
                return QJ_STATUS_IMAGE_BAD_NVDATA;
            }
            const U64 identity = at + U64(GetField<U16>(image, at + kNvdataIdentityUnitsAt)) * 4 + kNvdataIdentityBase;
            const U16 deviceId = inside(identity + kNvdataDeviceIdAt, 2, length)
                                     ? GetField<U16>(image, identity + kNvdataDeviceIdAt)
                                     : U16(~iocDeviceId);
            if (deviceId != iocDeviceId) {
                DebugLog("FlashCtrlFirmware: Device ID in NVDATA from FW image in file does not matches this "
                         "Controller\n");
                DebugLog("FlashCtrlFirmware: Device Id = %x Controller = %x\n", deviceId, iocDeviceId);
                return QJ_STATUS_IMAGE_BAD_NVDATA;
            }
        }
        previous = at;
        at = GetField<U32>(image, at + kExtNextAt);
    }
    return 0;
}

U32 firmwareSteps(QJ_LIB_CMD_PARAM_T* p, const MPI2_CONFIG_PAGE_IOC_0& ioc) {
    const U8* image = static_cast<const U8*>(p->pData);
    const U32 length = p->dataSize;
    // Every field read below lies in the header.
    if (image == nullptr || length < sizeof(MPI2_FW_IMAGE_HEADER)) {
        DebugLog("FlashCtrlFirmware: Invalid imageLen %u or imageBuf\n", length);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (qjcore::QJImageWordSum(image, length) != 0) {
        DebugLog("FlashCtrlFirmware: Image's checksum is invalid!\n");
        return QJ_STATUS_IMAGE_BAD_CHECKSUM;
    }
    U8 running[QJ_IR_FW_HEADER_BYTES] = {};
    U32 rval = UploadImage(p->ctrlId, QJ_IR_UPLOAD_ITYPE_FW_FLASH, running, sizeof running, 0, nullptr);
    if (rval != 0) {
        DebugLog("FlashCtrlFirmware: UploadImage failed, retVal = 0x%x\n", rval);
        return rval;
    }
    DebugLog("FlashCtrlFirmware: Current FW img ver: %s, new FW img ver: %s\n", versionName(running).c_str(),
             versionName(image).c_str());
    const U16 runningProduct = GetField<U16>(running, QJ_IR_PRODUCT_ID_AT);
    const U16 newProduct = GetField<U16>(image, QJ_IR_PRODUCT_ID_AT);
    if (runningProduct != newProduct) {
        DebugLog("FlashCtrlFirmware: Current productID: %04x, new productID: %04x\n", runningProduct, newProduct);
        return QJ_STATUS_IMAGE_BAD_PRODUCT_ID;
    }
    const U8 runningMajor = running[QJ_IR_FW_MAJOR_AT], newMajor = image[QJ_IR_FW_MAJOR_AT];
    if (p->cmdParam_1b[1] == 1) {
        if (newMajor >= runningMajor) {
            DebugLog("FlashCtrlFirmware : Downgrading is not possible. Invalid firmware image\n");
            return QJ_STATUS_DOWNGRADE_NOT_POSSIBLE;
        }
        DebugLog("FlashCtrlFirmware: Downgrading to older phase !!!\n");
        rval = DownloadFirmware(p->ctrlId, image, length);
        if (rval == 0) {
            DebugLog("FlashCtrlFirmware : Firmware Downgrade is Successful\n");
            qjcore::QJDeleteBackupFile(backups(), p->ctrlId, kDeleteBackup);
        } else {
            // The backup stays: it may be the one copy of the board's pages.
            DebugLog("FlashCtrlFirmware Failed\n");
        }
        return rval;
    }
    if (newMajor < runningMajor) {
        DebugLog("FlashCtrlFirmware: Firmware downgrade is not supported !!!\n");
        return QJ_STATUS_DOWNGRADE_NOT_POSSIBLE;
    }
    if (newMajor == runningMajor && image[QJ_IR_NVDATA_MAJOR_AT] < running[QJ_IR_NVDATA_MAJOR_AT]) {
        DebugLog("FlashCtrlFirmware: NVDATA version mismatch!!!\n");
        return QJ_STATUS_IMAGE_BAD_NVDATA;
    }
    rval = checkExtendedImages(image, length, ioc.DeviceID, ioc.RevisionID);
    if (rval != 0)
        return rval;
    return doFwDownload(p->ctrlId, KX_MPI2_FW_DOWNLOAD_ITYPE_FW, image, length, 0);
}

// Upload types read as a whole region, and the NVDATA image taken out of
// the firmware.
bool served(U8 type) { return type <= 2 || type == 5 || type == 6 || type == 10 || type == QJ_IR_UPLOAD_ITYPE_NVDATA; }

U32 uploadNvdata(QJ_LIB_CMD_PARAM_T* p);

const qjcore::QJUploadCommand kUploadCommand{
    IrLevelLog, "\n", UploadImage, served, "UploadCtrlImage: ImageType entered is not Supported\n",
    QJ_IR_UPLOAD_ITYPE_NVDATA, uploadNvdata, 0, nullptr, true, true};

U32 uploadNvdata(QJ_LIB_CMD_PARAM_T* p) {
    std::vector<U8> firmware;
    if (qjcore::QJReadRegion(kUploadCommand, p->ctrlId, QJ_IR_UPLOAD_ITYPE_FW_FLASH, &firmware) != 0 ||
        firmware.empty())
        return QJ_STATUS_IMAGE_NOT_FOUND;
    const U8* found = nullptr;
    U32 size = 0;
    if (GetFirmwareExtendedImage(p->ctrlId, firmware.data(), U32(firmware.size()), &found, &size, kExtNvdata) != 0 ||
        found == nullptr) {
        DebugLog("UploadCtrlImage: GetFirmwareExtendedImage not present\n");
        return QJ_STATUS_IMAGE_NOT_FOUND;
    }
    // The NVDATA image is handed out only as far as the firmware holds it.
    const U64 at = U64(found - firmware.data());
    size = U32(std::min<U64>(size, firmware.size() - at));
    if (p->dataSize == 0 || p->pData == nullptr) {
        p->dataSize = size;
        DebugLog("UploadCtrlImage: GetFirmwareExtendedImage present\n");
        return 0;
    }
    qjcore::QJCopyRegionOut(kUploadCommand, p, found, size);
    return 0;
}

// ---- boot images ----

constexpr U16 kRomSignature = 0xAA55, kBlankRomSignature = 0xBB55;
constexpr U32 kRomPcirOffset = 0x18, kPcirBytes = 24;
constexpr U32 kPcirImageLength = 16, kPcirIndicator = 21;
constexpr U8 kLastImage = 0x80;
constexpr U32 kRomUnit = 512;
constexpr U32 kVersionWindow = 65536;
constexpr U8 kImageTypeBootRom = 2;
// The device ids of this library's adapter family: one boot-ROM class (the
// adapter generations running this firmware).
constexpr U16 kAdapterFamily[] = {0x00E6, 0x00E7, 0x00EA};

bool inFamily(U16 id) { return std::find(std::begin(kAdapterFamily), std::end(kAdapterFamily), id) != std::end(kAdapterFamily); }

// An EFI ROM must be built for the family; any other ROM for the
// controller's class (the family, or its own id).
bool romFits(U16 imageId, U16 deviceId, U8 codeType) {
    if (codeType == qjcore::QJ_ROM_EFI)
        return inFamily(imageId);
    return imageId == deviceId || (inFamily(imageId) && inFamily(deviceId));
}

// The boot-ROM region carries no component headers here.
const qjcore::QJBootRomHooks& bootRomHooks() {
    static const qjcore::QJBootRomHooks hooks{IrLevelLog, UploadImage, doFwDownload, {"\n", romFits, true}, false};
    return hooks;
}

// Boot images (flash types 1 to 3): the whole region rebuilt around the new
// ROM.
U32 FlashBootImage(QJ_LIB_CMD_PARAM_T* p, U16 deviceId) {
    static const U8 kCodeOfFlashType[] = {0, qjcore::QJ_ROM_X86, qjcore::QJ_ROM_FCODE, qjcore::QJ_ROM_EFI};
    const U8* data = static_cast<const U8*>(p->pData);
    if (data == nullptr || p->dataSize == 0) {
        DebugLog("doBiosFcodeDownload: Invalid image length or buffer\n");
        return QJ_STATUS_BIOS_BAD_PCI;
    }
    std::vector<U8> image;
    try {
        image.assign(data, data + p->dataSize);
    } catch (const std::bad_alloc&) {
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    return qjcore::QJRebuildBootRegion(bootRomHooks(), p->ctrlId, deviceId, image, kCodeOfFlashType[p->cmdParam_1b[0]],
                                       false);
}

}  // namespace

U32 CheckIrImageChain(const U8* image, U32 length, U16 deviceId, U8 revision) {
    if (image == nullptr || length < sizeof(MPI2_FW_IMAGE_HEADER))
        return QJ_STATUS_INVALID_PARAMETER;
    return checkExtendedImages(image, length, deviceId, revision);
}

U32 UploadImage(U32 ctrlId, U8 imageType, U8* buffer, U32 size, U32 startOffset, U32* actualSize) {
    return qjcore::QJUploadImage(IrChannel(), transferProfile(), ctrlId, imageType, buffer, size, startOffset,
                                 actualSize);
}

U32 doFwDownload(U32 ctrlId, U8 imageType, const U8* image, U32 length, U32 startOffset) {
    return qjcore::QJDoFwDownload(IrChannel(), transferProfile(), ctrlId, imageType, image, length, startOffset);
}

namespace {
U32 toolboxClean(U32 ctrlId, U32 flags) { return qjcore::QJToolboxClean(IrChannel(), IrLevelLog, ctrlId, flags, 0); }

// The flash steps remove the backup file themselves; this library reads no
// meaning into a download's log info, so every answer but 0 fails.
const qjcore::QJDowngradeSteps kDowngrade{backups, "\n", toolboxClean, doFwDownload, nullptr, false};
}  // namespace

U32 DownloadFirmware(U32 ctrlId, const U8* image, U32 length) {
    return qjcore::QJDownloadFirmwareKeepingPages(kDowngrade, ctrlId, image, length);
}

// Apart from the HBA library's, which flashes packages, component and CPLD images: here only a
// plain MPI 2 image, judged against the running firmware.
U32 FlashCtrlFirmware(QJ_LIB_CMD_PARAM_T* p) {
    if (GetCtrl(p->ctrlId) == nullptr) {
        DebugLog("FlashCtrlFirmware: pCtrl is Null, ctrlId %d\n", p->ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    qjcore::QJPageBuffer page(sizeof(MPI2_CONFIG_PAGE_IOC_0));
    U32 rval = page.p != nullptr ? GetIOCPage0(p->ctrlId, &page.p) : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    MPI2_CONFIG_PAGE_IOC_0 ioc{};
    if (rval == 0 && page.p != nullptr)
        std::memcpy(&ioc, page.p, sizeof ioc);
    if (rval != 0) {
        DebugLog("FlashCtrlFirmware: GetIOCPage0 failed, rval = 0x%x\n", rval);
        return rval;
    }
    if (p->cmdParam_1b[0] == kFlashTypeFirmware)
        return firmwareSteps(p, ioc);
    return FlashBootImage(p, ioc.DeviceID);
}

// Apart from the HBA library's, which steps from ROM to ROM past component headers: this region has
// none, and is scanned in 64 KiB windows.
U32 GetAllBiosVersions(U32 ctrlId, U32* x86, U32* efi, U32* fcode) {
    *x86 = *efi = *fcode = 0;
    U32 size = 0;
    U32 rval = UploadImage(ctrlId, kImageTypeBootRom, nullptr, 0, 0, &size);
    if (rval != 0) {
        DebugLog("GetAllBiosVersions: UploadImage failed. Return value = 0x%x\n", rval);
        return rval;
    }
    // Windows of 64 KiB (longer once a ROM needed more), every 512-byte
    // position looked at; nothing is read past the region's end.
    U32 window = kVersionWindow;
    std::vector<U8> buf;
    bool last = false;
    for (U64 offset = 0; offset < size && !last && rval == 0;) {
        const U32 n = U32(std::min<U64>(window, size - offset));
        try {
            buf.assign(n, 0);
        } catch (const std::bad_alloc&) {
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        if ((rval = UploadImage(ctrlId, kImageTypeBootRom, buf.data(), n, U32(offset), nullptr)) != 0)
            break;
        U64 pos = 0;
        U64 next = offset + n;  // where the next window starts
        bool grew = false;
        while (pos + kRomPcirOffset + 2 <= n) {
            const U8* rom = buf.data() + pos;
            const U16 signature = GetField<U16>(rom, 0);
            U64 step = kRomUnit;
            if (signature == kRomSignature || signature == kBlankRomSignature) {
                const U32 pcir = GetField<U16>(rom, kRomPcirOffset);
                // The structure's fields, and an x86 ROM's version bytes
                // behind a newer structure.
                U64 need = U64(pcir) + 30;
                U64 romLength = 0;
                if (pos + pcir + kPcirBytes <= n) {
                    romLength = U64(GetField<U16>(rom, pcir + kPcirImageLength)) * kRomUnit;
                    need = std::max(need, romLength);
                }
                if (pos + need > n) {
                    // Read again from the ROM's own position, as long as it
                    // needs; what lies past the region is never asked.
                    const U64 at = offset + pos;
                    const U64 want = std::min<U64>(need, size - at);
                    if (want > n - pos) {
                        window = U32(std::max<U64>(window, want));
                        next = at;
                        grew = true;
                        break;
                    }
                }
                if (pos + pcir + kPcirBytes <= n && std::memcmp(rom + pcir, "PCIR", 4) == 0) {
                    qjcore::QJRomVersion(rom, n - pos, pcir, x86, efi, fcode);
                    if ((rom[pcir + kPcirIndicator] & kLastImage) != 0 || romLength == 0) {
                        last = true;
                        break;
                    }
                    step = romLength;
                }
            }
            pos += step;
        }
        if (!grew && next <= offset)
            next = offset + n;  // every window moves on
        offset = next;
    }
    if (rval != 0) {
        DebugLog("GetAllBiosVersions: UploadImage failed. Return value = 0x%x\n", rval);
        return rval;
    }
    DebugLog("GetAllBiosVersions: BIOS Version = 0x%x, EFI BIOS Version = 0x%x and FCODE Version = 0x%x \n", *x86,
             *efi, *fcode);
    return 0;
}

// Apart from the HBA library's, which also serves the CPLD type and logs each byte on a line.
U32 DecideFlashCommand(QJ_LIB_CMD_PARAM_T* p) {
    DebugLog("DecideFlashCommand: cmdParam_1b[0] = %d, cmdParam_1b[1] = %d, cmdParam_1b[2] = %d\n", p->cmdParam_1b[0],
             p->cmdParam_1b[1], p->cmdParam_1b[2]);
    if (p->cmdParam_1b[0] > kHighestFlashType)
        return 0;
    return FlashCtrlFirmware(p);
}

U32 UploadCtrlImage(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJUploadCtrlImage(kUploadCommand, p); }

}  // namespace qjir
