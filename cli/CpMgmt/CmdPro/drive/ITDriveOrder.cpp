#include "cli/CpMgmt/CmdPro/drive/ITDriveOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

constexpr U32 kMostDrives = 256;
constexpr U16 kNoEnclosure = 0xFFFF;

// BIOS page 2 as MPI lays it out: after the header and six reserved words,
// the requested boot device's form (byte 28) and the device (byte 32), a
// SAS WWID form holding the address at its start, an enclosure/slot form
// the enclosure logical id at its start and the slot at its byte 16.
constexpr size_t kReqFormOffset = 28;
constexpr size_t kReqDeviceOffset = 32;
constexpr size_t kSlotInDevice = 16;
constexpr U8 kFormSasWwid = 5;
constexpr U8 kFormEnclosureSlot = 6;

template <class T>
T readAt(const MPI2_CONFIG_PAGE_BIOS_2& page, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const U8*>(&page) + offset, sizeof(value));
    return value;
}

}  // namespace

std::unique_ptr<ShowPdDataInfo[]> createSortedPdData(const KX_PD_LIST& list, U32& count) {
    count = std::min(list.count, kMostDrives);
    std::unique_ptr<ShowPdDataInfo[]> drives(new ShowPdDataInfo[count ? count : 1]());
    for (U32 i = 0; i < count; ++i) {
        const KX_PD_ADDRESS& a = list.addr[i];
        drives[i] = {{a.enclDeviceId, a.slotNumber, a.deviceId, a.sasAddr[0], a.enclDeviceId}, 0};
    }
    // By enclosure, then by slot within it; stable, so that drives of the
    // same place keep the library's order.
    ShowPdDataInfo* begin = drives.get();
    std::stable_sort(begin, begin + count, [](const ShowPdDataInfo& a, const ShowPdDataInfo& b) {
        return a.enclId != b.enclId ? a.enclId < b.enclId : a.slotId < b.slotId;
    });
    return drives;
}

BootRequest readBootRequest(const MPI2_CONFIG_PAGE_BIOS_2& page) {
    BootRequest r;
    r.form = readAt<U8>(page, kReqFormOffset);
    if (r.form == kFormSasWwid) {
        r.sasAddress = readAt<U64>(page, kReqDeviceOffset);
    } else if (r.form == kFormEnclosureSlot) {
        r.enclosureLogicalId = readAt<U64>(page, kReqDeviceOffset);
        r.slot = readAt<U16>(page, kReqDeviceOffset + kSlotInDevice);
    }
    return r;
}

bool isRequestedBootDrive(const BootRequest& request, const ShowPdDataInfo& drive) {
    if (request.form == kFormSasWwid)
        return drive.sasAddr == request.sasAddress;
    if (request.form == kFormEnclosureSlot)
        return drive.enclLogicalID == request.enclosureLogicalId && drive.slotId == request.slot;
    return false;
}

std::string hbaDrivePath(unsigned int displayCtrl, const PdDataInfo& drive) {
    char path[48];
    if (drive.enclDevID == kNoEnclosure)
        std::snprintf(path, sizeof(path), "/c%u/s%u", displayCtrl, unsigned(drive.slotId));
    else
        std::snprintf(path, sizeof(path), "/c%u/e%u/s%u", displayCtrl, unsigned(drive.enclId),
                      unsigned(drive.slotId));
    return path;
}

namespace {

// The drive list in report order and the boot device BIOS page 2 requests,
// as both the drive table and the boot-drive search start.
struct DriveWalk {
    std::vector<U8> listBytes = std::vector<U8>(6152, 0);
    std::unique_ptr<ShowPdDataInfo[]> drives;
    U32 count = 0;
    BootRequest request;
    const KX_PD_LIST& list() const {
        return *reinterpret_cast<const KX_PD_LIST*>(listBytes.data());
    }
};

// The status of the first failing read; `biosPageFailed` tells that it was
// BIOS page 2's. With `freshRecords` every drive record is read anew.
int startDriveWalk(int ctrlType, unsigned int ctrlId, bool freshRecords, DriveWalk& walk,
                   bool& biosPageFailed) {
    biosPageFailed = false;
    int status = GetPdList(ctrlType, ctrlId, reinterpret_cast<KX_PD_LIST*>(walk.listBytes.data()));
    if (status != 0)
        return status;
    walk.drives = createSortedPdData(walk.list(), walk.count);
    if (freshRecords)
        clearPdInfoList();
    MPI2_CONFIG_PAGE_BIOS_2 bios2;
    std::memset(&bios2, 0, sizeof(bios2));
    status = getConfigPageBios2(ctrlType, ctrlId, &bios2);
    if (status != 0) {
        biosPageFailed = true;
        return status;
    }
    walk.request = readBootRequest(bios2);
    return 0;
}

}  // namespace

int addHbaDriveTable(int ctrlType, unsigned int ctrlId, unsigned int displayCtrl, json::Object& out,
                     bool& biosPageFailed) {
    DriveWalk walk;
    const int status = startDriveWalk(ctrlType, ctrlId, true, walk, biosPageFailed);
    if (status != 0)
        return status;

    int partial = 0;
    bool enclosureSeen = false;
    std::string bootDrive;
    json::Array rows;
    for (U32 i = 0; i < walk.count; ++i) {
        ShowPdDataInfo& drive = walk.drives[i];
        json::Object row;
        bool isEncl = false;
        U64 logicalId = 0;
        const int rowStatus = qjGetPdInfo(ctrlType, ctrlId, drive.deviceId, row, isEncl, logicalId);
        if (rowStatus != 0) {
            partial = rowStatus;
            continue;
        }
        drive.enclLogicalID = logicalId;
        if (isRequestedBootDrive(walk.request, drive))
            bootDrive = hbaDrivePath(displayCtrl, drive);
        if (isEncl)
            enclosureSeen = true;
        else if (row.Size() != 0)
            rows.Insert(row);
    }
    if (!rows.Empty()) {
        const long listed =
            enclosureSeen ? static_cast<long>(rows.Size()) : static_cast<long>(walk.list().count);
        out["Physical Drives"] = json::Number(listed);
        out["PD LIST"] = rows;
        out["Legacy Message"] = json::String(getPdlegend());
        out["Requested Boot Drive"] = json::String(bootDrive.empty() ? "Not Set" : bootDrive);
    }
    return partial;
}

int findHbaBootDrive(int ctrlType, unsigned int ctrlId, unsigned int displayCtrl, std::string& path,
                     bool* found, bool& biosPageFailed) {
    DriveWalk walk;
    int status = startDriveWalk(ctrlType, ctrlId, false, walk, biosPageFailed);
    if (status != 0)
        return status;
    for (U32 i = 0; i < walk.count; ++i) {
        ShowPdDataInfo& drive = walk.drives[i];
        // The row is formatted only for the enclosure's logical id.
        json::Object scratch;
        bool isEncl = false;
        status =
            qjGetPdInfo(ctrlType, ctrlId, drive.deviceId, scratch, isEncl, drive.enclLogicalID);
        if (status != 0)
            return status;
        if (isRequestedBootDrive(walk.request, drive)) {
            if (found)
                *found = true;
            path = hbaDrivePath(displayCtrl, drive);
        }
    }
    return 0;
}
