// Serves the host-disk mapping of both access libraries: the host adapter of
// a controller's PCI location, the host's active device UIDs and their paths
// (the platform's texts freed on every path), the comparison of VPD page 0x83
// as a drive reports it with the page the host reports, the drive map built
// over the drives that answered, the host disk name kept in a map entry, and
// the SCSI host number of a controller found on the driver's control node.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// The platform lists at most this many devices behind a host adapter, and
// this many paths per device.
constexpr U32 QJ_HOST_MAX_UIDS = 1000;
constexpr U32 QJ_HOST_MAX_PATHS = 16;
// Bytes of a drive's VPD page 0x83 kept for the comparison, and the room the
// host's page is read into (256 bytes asked).
constexpr U32 QJ_VPD83_KEPT = 96;
constexpr U32 QJ_HOST_VPD83_ROOM = 2048;
constexpr U32 QJ_HOST_VPD83_ASKED = 256;
// The storage library failed: the map's own status.
constexpr U32 QJ_HOST_STORAGE_FAILED = 0xFFFFFFFFu;

// How a library keeps the host disk's UID in `osDiskName` (16 bytes).
enum QJ_DISK_NAME_RULE : U8 {
    // A UID of at most 15 characters whole; else its last 16 characters
    // with the final one replaced by the terminating zero.
    QJ_DISK_NAME_TERMINATED = 0,
    // The last 16 characters, or the whole UID zero-padded; no terminator.
    QJ_DISK_NAME_TAIL16 = 1,
};
void QJSetOsDiskName(U8* name16, const char* uid, QJ_DISK_NAME_RULE rule);

// A drive that answered INQUIRY for page 0x83.
struct QJVpdSlot {
    U16 deviceId = 0;
    U8 page[QJ_VPD83_KEPT] = {};
};

// The host's page matches the drive's when their page lengths (byte 3) are
// equal and the first length + 4 bytes agree, comparing at most the bytes
// kept of the drive's page and the bytes the host gave.
bool QJVpd83Matches(const U8* drivePage, const U8* hostPage, size_t hostLength);
// A host page presents the volume of this WWID: an NAA designator first (low
// nibble of byte 5 is 3), IEEE registered extended (high nibble of byte 8 is
// 6), bytes 16-23 equal to the WWID's bytes as the volume page holds them.
bool QJVolumeVpd83Matches(const U8* hostPage, size_t hostLength, U64 wwid);

// The host adapter's name of a PCI location. 0; QJ_HOST_STORAGE_FAILED when
// the location is all zeros or the platform cannot map it (both logged as
// `fn`'s).
U32 QJHostAdapterName(QJLogFn log, const char* fn, U8 bus, U8 dev, U8 func, std::string* name);

// The active device UIDs of a host adapter (at most 1000, the platform's
// texts copied and freed at once). 0 or QJ_HOST_STORAGE_FAILED (logged).
U32 QJHostUids(QJLogFn log, const char* fn, const std::string& adapter, std::vector<std::string>* uids);

// The first path of a device UID.
struct QJHostPath {
    U32 channel = 0;
    U32 target = 0;
    U32 lun = 0;
};
// 0 with *count the device's paths (at most 16) and *first the first one;
// QJ_HOST_STORAGE_FAILED when the platform fails. The path texts are freed.
U32 QJHostPaths(const std::string& uid, U32* count, QJHostPath* first);

// The device's VPD page 0x83 as the host reports it into `page` (zeroed,
// QJ_HOST_VPD83_ROOM bytes). 0 or QJ_HOST_STORAGE_FAILED.
U32 QJHostVpd83(const std::string& uid, std::vector<U8>* page);

// What one library's drive map does differently.
struct QJDriveMapHooks {
    QJLogFn log;
    const char* fn;  // the map's name in its log lines
    QJ_DISK_NAME_RULE nameRule;
};

// Where each entry appended to the map sits in the host adapter's UID list
// (kept beside the record, which has no room for it).
using QJMapPositions = std::vector<U32>;

// The host half of the drive map: the host adapter of the PCI location, its
// UIDs in order, each compared with the slots (the first match counts) and,
// with at least one path, appended to `out` (at most 300 entries). `out` is
// not zeroed here. 0, QJ_HOST_STORAGE_FAILED or 0x8015; entries appended
// before a failure stay.
U32 QJMapDrivesToHost(const QJDriveMapHooks& hooks, U8 bus, U8 dev, U8 func,
                      const std::vector<QJVpdSlot>& slots, QJ_DRIVE_DISTRIBUTION_T* out,
                      QJMapPositions* positions = nullptr);

// The names in a folder, sorted (the platform's texts freed); false when the
// folder cannot be read.
bool QJListFolder(const char* path, std::vector<std::string>* names);

// The record checks of the drive-distribution command: 0x800C below 10804
// bytes, then 0x800B for a missing record.
U32 QJCheckDistributionRecord(const QJ_LIB_CMD_PARAM_T* p);

// The SCSI host number of the driver instance `instance` from the driver's
// /proc entries: 0, 0x8019 (null output, no folder or an empty one), 0x8024
// when no entry names the instance.
U32 QJProcGetHostNo(QJLogFn log, U32 instance, U32* hostNo);

// The same for a controller of `System` by its handle, as a driver profile's
// host-number hook: 0x800A for a controller not in the table.
template <CQJSystem* System, QJLogFn Log>
U32 QJCtrlHostNo(U32 ctrlId, U32* hostNo) {
    if (hostNo == nullptr)
        return QJ_STATUS_INVALID_PARAMETER;
    const CQJCtrlBase* ctrl = CQJSystem_GetCtrl(System, ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    return QJProcGetHostNo(Log, ctrl->handle, hostNo);
}

}  // namespace qjcore
