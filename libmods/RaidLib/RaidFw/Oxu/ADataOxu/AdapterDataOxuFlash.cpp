// The firmware images in flash: the component lists of the active, backup and
// pending images, read anew at every use, the boot image selection and the
// dual-image report built from the lists.
#include <climits>
#include <cstring>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"

namespace {

// A present list holds 1 to this many components.
constexpr U32 kMaxFlashComponents = 64;

// These values travel in the mailbox of the component list command and select the image it answers
// for.
constexpr U8 kImageActive = 0;
constexpr U8 kImagePending = 1;
constexpr U8 kImageBackup = 2;

struct ComponentKey {
    const char* name;  // compared on its own length; a blank is compared too
    const char* key;
};

// The same keys serve the three images.
constexpr ComponentKey kDualImageKeys[] = {
    {"BIOS", "BIOS Version"},   {"CTLR", "CTLR Version"},
    {"HIIM", "HIIM Version"},   {"PCLI", "PCLI Version"},
    {"HIIA", "HIIA Version"},   {"BTBL", "Boot Block Version"},
    {"APP ", "FW Version"},     {"SGFW", "SGFW Version"},
    {"NVDT", "NVDATA Version"}, {"MBBL", "Master Boot Block Version"},
    {"BOOT", "BOOT Version"},   {"CBB ", "CBB Version"},
    {"CPLD", "CPLD Version"},   {"PACKAGE", "FW Package Build"},
};

// One image's components as report members; a later entry of the same name
// replaces the value in the place of the first.
json::Object imageObject(const KX_FLASH_COMP_INFO_LIST& list) {
    json::Object image;
    // The list's buffer holds `count` entries past its one declared entry.
    const KX_FLASH_COMP_INFO* comps = list.components;
    // count must not exceed the entries in the buffer; readFlashList sees to that before a list
    // gets here.
    for (U32 i = 0; i < list.count; ++i) {
        const KX_FLASH_COMP_INFO& comp = comps[i];
        // The first matching row wins and ends the search. A component that matches no row is left
        // out of the report.
        for (const ComponentKey& row : kDualImageKeys) {
            if (adapterreport::nameStartsWith(comp, row.name)) {
                image[row.key] = adapterreport::text(adapterreport::versionText(comp));
                break;
            }
        }
    }
    return image;
}

}  // namespace

// Reads the fixed part of a list, enough to learn its count. Zeroing first matters because
// getFwCompData goes by head.count alone for the active and backup images.
int AdapterDataOxu::readFlashHead(U8 image, KX_FLASH_COMP_INFO_LIST& head) {
    std::memset(&head, 0, sizeof(head));
    return sendDcmd(KX_DCMD_CTRL_FLASH_COMP_INFO_GET, mailbox(image), &head, 0, sizeof(head));
}

// The second of two reads: the count from readFlashHead sizes the buffer, then the whole list is
// fetched. presetSize goes into the size field of the request: the first reply's own size for the
// active image, a size computed from the count for the others.
int AdapterDataOxu::readFlashList(U8 image, U32 count, U32 presetSize, FlashList& list) {
    const U32 size = kxFlashCompInfoListSize(count);
    U8* bytes = new (std::nothrow) U8[size]();
    if (!bytes)
        return -1;
    // The list owns the bytes from here on, so the returns below need no separate release.
    list.reset(reinterpret_cast<KX_FLASH_COMP_INFO_LIST*>(bytes));
    list->size = presetSize;
    list->count = count;
    const int status =
        sendDcmd(KX_DCMD_CTRL_FLASH_COMP_INFO_GET, mailbox(image), bytes, size, size);
    if (status != 0) {
        // A failed read leaves the pointer null, so a list that is present is one that was read.
        list.reset();
        return status;
    }
    // Entries beyond the first reply's count would lie outside the buffer.
    if (list->count > count)
        list->count = count;
    return 0;
}

// Loads the active, backup and pending lists in that order, each by a short read for the count and
// a full read for the entries. A failure stops the sequence but keeps the lists already read, so
// callers must check the status before using them.
int AdapterDataOxu::getFwCompData() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getFwCompData");
    // Everything is dropped first, so a failure further down cannot leave lists from an earlier
    // call beside new ones.
    getActiveFlashInfo_.reset();
    getBackupFlashInfo_.reset();
    getPendingFlashInfo_.reset();
    PendingCount = 0;

    // The first reply's count decides; a failed first read leaves it 0.
    KX_FLASH_COMP_INFO_LIST head;
    readFlashHead(kImageActive, head);
    U32 count = head.count;
    // Counts 1 to 64 pass; 0 and 65 both give -1, before a buffer is sized from them.
    if (count == 0 || count > kMaxFlashComponents)
        return -1;
    int status = readFlashList(kImageActive, count, head.size, getActiveFlashInfo_);
    if (status != 0)
        return status;

    // The flag tested next lives in this record, and getShowDualImages relies on it being loaded
    // here as well.
    status = getCtlrInfo();
    if (status != 0)
        return status;
    // On a controller without dual images the backup list stays null, which is not an error at
    // this point.
    if (kxCtrlInfoPtr_->adapterOperations4.supportDualFWUpdate) {
        readFlashHead(kImageBackup, head);
        count = head.count;
        if (count == 0 || count > kMaxFlashComponents)
            return -1;
        status =
            readFlashList(kImageBackup, count, kxFlashCompInfoListSize(count), getBackupFlashInfo_);
        if (status != 0)
            return status;
    }

    // Unlike the two images above, an empty pending image is normal: a good read with count 0
    // returns 0, and a failed read with count 0 returns its own status.
    status = readFlashHead(kImagePending, head);
    count = head.count;
    // The count is set before the range check, so 100 components leave PendingCount at 100 with no
    // pending list and a return of -1. The cap keeps the value within an int.
    PendingCount = static_cast<int>(count > INT_MAX ? INT_MAX : count);
    if (count == 0)
        return status;
    if (count > kMaxFlashComponents)
        return -1;
    status =
        readFlashList(kImagePending, count, kxFlashCompInfoListSize(count), getPendingFlashInfo_);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getFwCompData retCode = %d", status);
    return status;
}

// *support is written on success alone; after a nonzero return it still holds what the caller put
// there.
int AdapterDataOxu::supportFlashCompInfo(bool* support) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::supportFlashCompInfo");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *support = kxCtrlInfoPtr_->adapterOperations4.supportFlashCompInfo != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::supportFlashCompInfo retCode = %d", status);
    return 0;
}

// Reports the same flag that makes getFwCompData read the backup image.
int AdapterDataOxu::FwtypeModeSupported(bool* support) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::FwtypeModeSupported");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    *support = kxCtrlInfoPtr_->adapterOperations4.supportDualFWUpdate != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::FwtypeModeSupported retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getFwBootTypeMode(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getFwBootTypeMode");
    const int status = getKxCtlrProp();
    if (status != 0)
        return status;
    *value = kxCtrlPropPtr_->OnOffProperties2.activeFWImageSelect;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getFwBootTypeMode retCode = %d", status);
    return 0;
}

int AdapterDataOxu::setFwBootTypeMode(U8 value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setFwBootTypeMode");
    const int status = getKxCtlrProp();
    if (status != 0)
        return status;
    // The low bit is kept, so 2 selects image 0 and 3 selects image 1. The change is made in the
    // record held by the object, which is why the properties are read first; no write command is
    // sent here.
    kxCtrlPropPtr_->OnOffProperties2.activeFWImageSelect = value & 1;
    kxAdpPropertiesChanged_ = true;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setFwBootTypeMode retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getShowDualImages(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowDualImages");
    const int status = getFwCompData();
    if (status != 0)
        return status;
    // Guards the dereferences below: a pending count without its list is an error, while a count
    // of 0 needs no list.
    if (!getActiveFlashInfo_ || (PendingCount != 0 && !getPendingFlashInfo_))
        return -1;
    obj["Active Firmware"] = imageObject(*getActiveFlashInfo_);
    // A missing backup list returns -1 after the active image has already been put in obj.
    if (kxCtrlInfoPtr_->adapterOperations4.supportDualFWUpdate) {
        if (!getBackupFlashInfo_)
            return -1;
        obj["Backup Firmware"] = imageObject(*getBackupFlashInfo_);
    }
    // With nothing pending the member is left out altogether, not added as an empty object.
    if (PendingCount != 0)
        obj["Pending Firmware"] = imageObject(*getPendingFlashInfo_);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowDualImages retCode = %d", 0);
    return 0;
}

// Copies the package version of the backup image, after reading the lists anew. If that image has
// no PACKAGE component, PackageVer is left as it was and the return is still 0.
int AdapterDataOxu::getlocaleFwVersion(char* PackageVer) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getlocaleFwVersion");
    const int status = getFwCompData();
    if (status != 0)
        return status;
    // The list is null on a controller without dual image support, so the call gives -1 there.
    if (!getBackupFlashInfo_)
        return -1;
    const KX_FLASH_COMP_INFO* comps = getBackupFlashInfo_->components;
    // The loop runs to the end, so the last PACKAGE entry wins, as a later entry does in
    // imageObject.
    for (U32 i = 0; i < getBackupFlashInfo_->count; ++i) {
        const KX_FLASH_COMP_INFO& comp = comps[i];
        if (!adapterreport::nameStartsWith(comp, "PACKAGE"))
            continue;
        // The caller's 32 bytes: the version view, NUL-padded after a shorter text.
        const size_t length = strnlen(comp.version, sizeof(comp.version));
        // A version that fills the whole field is copied without a terminating NUL, so the caller
        // must limit its own reading to 32 bytes.
        std::memcpy(PackageVer, comp.version, length);
        std::memset(PackageVer + length, 0, sizeof(comp.version) - length);
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getlocaleFwVersion retCode = %d", 0);
    return 0;
}
