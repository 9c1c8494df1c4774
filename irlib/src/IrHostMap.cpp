#include "irlib/src/IrHostMap.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrLogicalDrive.h"
#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPartitions.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrRaidPages.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjir {

namespace {

constexpr U32 kUidRoom = 256;
constexpr U32 kRescanTries = 20;
constexpr U32 kRescanPauseMs = 3000;
constexpr U32 kMapRetryMs = 1000;
constexpr const char* kByIdDir = "/dev/disk/by-id";
// A host UID names its device from this character on ("naa." and the like
// before it).
constexpr size_t kUidNameFrom = 8;

U16 ldTargetOf(const KX_LD_REF& ref) { return static_cast<U16>(ref.targetId | ref.targetIdMsb << 8); }

U32 ctrlLocation(U32 ctrlId, U8* bus, U8* dev, U8* func) {
    const CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    *bus = ctrl->bus;
    *dev = ctrl->dev;
    *func = ctrl->func;
    return 0;
}

// Reads exactly `length` bytes from a descriptor.
bool readFull(int fd, U8* buffer, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = hvk::hvkRead(fd, buffer + got, length - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

bool readDevice(void* context, U8* buffer, size_t length) {
    return readFull(*static_cast<int*>(context), buffer, length);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            hvk::hvkClose(fd);
    }
};

U32 partitionInfoCommand(QJ_LIB_CMD_PARAM_T* p, U32 deviceNumber) {
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    const U32 rval =
        GetPartitionInfoFunc(p->ctrlId, deviceNumber, static_cast<QJ_PARTITION_INFO_T*>(p->pData), p->dataSize);
    if (rval != 0)
        DebugLog("GetPartitionInfo: GetPartitionInfoFunc failed rval = 0x%x\n", rval);
    return rval;
}

}  // namespace

// --- Free drives ------------------------------------------------------------------------------

// Apart from the HBA library's: enclosures asked too, by handle, and no hidden-drive check.
U32 GetDriveMapInfoFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out, qjcore::QJMapPositions* positions) {
    static const char* const fn = "GetDriveMapInfoFunc";
    U8 bus = 0, dev = 0, func = 0;
    if (const U32 rc = ctrlLocation(ctrlId, &bus, &dev, &func))
        return rc;
    std::memset(out, 0, sizeof *out);
    if (positions)
        positions->clear();
    std::vector<QJ_IR_PD_INFO_T> cache;
    GetPdSnapshot(ctrlId, &cache);
    std::vector<qjcore::QJVpdSlot> slots;
    slots.reserve(cache.size());
    for (const QJ_IR_PD_INFO_T& e : cache) {
        if (e.physDiskNum != 0xFF || e.volTargetId != 0xFFFF)
            continue;
        DEVICE_SELECTION sel;
        std::memset(&sel, 0, sizeof sel);
        sel.ctrlId = ctrlId;
        sel.targetId = e.targetId;
        sel.devHandle = e.devHandle;
        sel.physDiskNumOrLun = 0xFF;
        qjcore::QJVpdSlot slot;
        slot.deviceId = e.deviceId;
        if (FireSCSIInquiry(&sel, qjcore::QJ_VPD83_KEPT, slot.page, 0x83) == 0)
            slots.push_back(slot);
    }
    DebugLog("GetDriveMapInfoFunc: After FIRESCSI\n");
    if (slots.empty()) {
        DebugLog("GetDriveMapInfoFunc: No VPD83 for any dev\n");
        return 0;
    }
    const qjcore::QJDriveMapHooks hooks{IrLevelLog, fn, qjcore::QJ_DISK_NAME_TAIL16};
    const U32 rval = qjcore::QJMapDrivesToHost(hooks, bus, dev, func, slots, out, positions);
    DebugLog("GetDriveMapInfoFunc: Exit status=0x%x\n", rval);
    return rval;
}

U32 GetPDDistribution(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = qjcore::QJCheckDistributionRecord(p))
        return rc;
    // The caller must tell a failed map from a host that presents nothing.
    return GetDriveMapInfoFunc(p->ctrlId, static_cast<QJ_DRIVE_DISTRIBUTION_T*>(p->pData));
}

// --- Volumes ----------------------------------------------------------------------------------

U32 GetAllLdVpd83(U32 ctrlId, QJ_LD_VPD_MAP* map) {
    PageBuf page = newPage(sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1));
    std::unique_ptr<KX_LD_LIST> list(new (std::nothrow) KX_LD_LIST);
    if (!page || !list) {
        DebugLog("GetAllLdVpd83: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    std::memset(map, 0, sizeof *map);
    std::memset(list.get(), 0, sizeof *list);
    U32 rval = GetLDListFunc(ctrlId, list.get());
    if (rval != 0)
        return rval;
    if (list->ldCount == 0) {
        DebugLog("GetAllLdVpd83: No config present\n");
        return QJ_STATUS_INVALID_PARAMETER;
    }
    const U32 count = std::min<U32>(list->ldCount, QJ_LD_VPD_MAP_MAX);
    for (U32 i = 0; i < count; ++i) {
        const U16 target = ldTargetOf(list->ldList[i].ref);
        DEVICE_SELECTION sel;
        std::memset(&sel, 0, sizeof sel);
        sel.ctrlId = ctrlId;
        sel.bus = 1;
        sel.targetId = target;
        std::memset(page.get(), 0, sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1));
        U8* raw = page.get();
        rval = GetRaidVolumePage1(&sel, &raw);
        // A volume whose page cannot be read cannot be placed, nor told
        // free: the whole map fails.
        if (rval != 0) {
            DebugLog("GetAllLdVpd83: GetRaidVolumePage1 failed for target %d rval 0x%x\n", int(target), rval);
            return rval;
        }
        QJ_LD_VPD_MAP_ENTRY& e = map->entries[map->count++];
        e.targetId = target;
        std::memcpy(&e.wwid, page.get() + offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1, WWID), sizeof e.wwid);
    }
    return 0;
}

U32 brisan_GetOSDriveFunc(const QJ_LD_VPD_MAP* map, QJ_DRIVE_DISTRIBUTION_T* out, U32 ctrlId) {
    static const char* const fn = "brisan_GetOSDriveFunc";
    std::memset(out, 0, sizeof *out);
    U8 bus = 0, dev = 0, func = 0;
    if (const U32 rc = ctrlLocation(ctrlId, &bus, &dev, &func))
        return rc;
    std::string adapter;
    U32 rval = qjcore::QJHostAdapterName(IrLevelLog, fn, bus, dev, func, &adapter);
    if (rval != 0)
        return rval;
    std::vector<std::string> uids;
    rval = qjcore::QJHostUids(IrLevelLog, fn, adapter, &uids);
    if (rval != 0)
        return rval;
    // Each host page is asked once and kept for the other volumes.
    std::vector<std::vector<U8>> pages(uids.size());
    const U32 volumes = std::min<U32>(map->count, QJ_LD_VPD_MAP_MAX);
    for (U32 g = 0; g < volumes; ++g) {
        const QJ_LD_VPD_MAP_ENTRY& volume = map->entries[g];
        for (U32 u = 0; u < uids.size(); ++u) {
            if (pages[u].empty() && qjcore::QJHostVpd83(uids[u], &pages[u]) != 0) {
                DebugLog("Problem gathering vpd83 info for path: %s\n", uids[u].c_str());
                return qjcore::QJ_HOST_STORAGE_FAILED;
            }
            if (!qjcore::QJVolumeVpd83Matches(pages[u].data(), qjcore::QJ_HOST_VPD83_ASKED, volume.wwid))
                continue;
            U32 paths = 0;
            qjcore::QJHostPath path;
            if (qjcore::QJHostPaths(uids[u], &paths, &path) != 0) {
                DebugLog("brisan_GetOSDriveFunc:HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID failed\n");
                return qjcore::QJ_HOST_STORAGE_FAILED;
            }
            if (paths == 0)
                continue;
            if (U32(out->mappedDevicesCount) < QJ_MAX_DRIVE_DISTRIBUTION) {
                QJ_DRIVE_DISTRIBUTION_ENTRY_T& e = out->entries[out->mappedDevicesCount++];
                e.ldNumber = volume.targetId;
                e.osDriveNumber = u;
                e.osDriveChannel = path.channel;
                e.osDriveTarget = path.target;
                qjcore::QJSetOsDiskName(e.osDiskName, uids[u].c_str(), qjcore::QJ_DISK_NAME_TAIL16);
            }
            break;
        }
    }
    DebugLog("brisan_GetOsDriveFunc: mappedDevicesCount %d, ld count %d\n", out->mappedDevicesCount, int(volumes));
    if (U32(out->mappedDevicesCount) == volumes)
        return 0;
    DebugLog("brisan_GetOSDriveFunc: OS drive count less than # ld present OS drv cnt %d, num ld %d\n",
             out->mappedDevicesCount, int(volumes));
    return QJ_STATUS_LD_MAPPING_INCOMPLETE;
}

U32 linux_GetLDDistrFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out) {
    std::memset(out, 0, sizeof *out);
    std::unique_ptr<QJ_LD_VPD_MAP> map(new (std::nothrow) QJ_LD_VPD_MAP);
    if (!map)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = GetAllLdVpd83(ctrlId, map.get());
    // No volume: nothing to place.
    if (rval == QJ_STATUS_INVALID_PARAMETER && map->count == 0)
        return 0;
    if (rval != 0)
        return rval;
    rval = brisan_GetOSDriveFunc(map.get(), out, ctrlId);
    if (rval != QJ_STATUS_LD_MAPPING_INCOMPLETE)
        return rval;
    // A volume made a moment ago may not be presented yet.
    PauseOutsideController(ctrlId, kMapRetryMs);
    rval = brisan_GetOSDriveFunc(map.get(), out, ctrlId);
    if (rval == QJ_STATUS_LD_MAPPING_INCOMPLETE) {
        // Every volume was read: the ones missing are not on the host, which
        // the caller sees by their absence.
        DebugLog("linux_GetLDDistrFunc: not every volume is presented to the host, rval 0x%x\n", rval);
        return 0;
    }
    return rval;
}

// --- Partitions -------------------------------------------------------------------------------

U32 get_hv_os_device_name_from_device_number(U32 ctrlId, U32 n, char* uid) {
    static const char* const fn = "get_hv_os_device_name_from_device_number";
    U8 bus = 0, dev = 0, func = 0;
    if (const U32 rc = ctrlLocation(ctrlId, &bus, &dev, &func))
        return rc;
    std::string adapter;
    if (qjcore::QJHostAdapterName(IrLevelLog, fn, bus, dev, func, &adapter) != 0)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    std::vector<std::string> uids;
    if (qjcore::QJHostUids(IrLevelLog, fn, adapter, &uids) != 0)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    if (n >= uids.size())
        return qjcore::QJ_HOST_STORAGE_FAILED;
    U32 paths = 0;
    qjcore::QJHostPath path;
    if (qjcore::QJHostPaths(uids[n], &paths, &path) != 0 || paths == 0)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    if (uids[n].size() >= kUidRoom) {
        DebugLog("get_hv_os_device_name_from_device_number: deviceUIDs length %d is greater than 256 bytes "
                 "returning\n",
                 int(uids[n].size()));
        return qjcore::QJ_HOST_STORAGE_FAILED;
    }
    std::memcpy(uid, uids[n].c_str(), uids[n].size() + 1);
    return 0;
}

bool DeviceNodeOfLink(const char* link, char* node, size_t nodeSize) {
    static const char prefix[] = "../../";
    if (std::strncmp(link, prefix, sizeof prefix - 1) != 0)
        return false;
    const char* name = link + sizeof prefix - 1;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= nodeSize || std::strchr(name, '/') != nullptr || std::strcmp(name, "..") == 0 ||
        std::strcmp(name, ".") == 0)
        return false;
    std::memcpy(node, name, length + 1);
    return true;
}

U32 map_deviceUID_to_device_node(const char* uid, char* node, size_t nodeSize) {
    if (uid == nullptr || node == nullptr || nodeSize == 0) {
        DebugLog("map_deviceUID_to_device_node: NULL arguments passed\n");
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    node[0] = '\0';
    std::vector<std::string> names;
    if (!qjcore::QJListFolder(kByIdDir, &names)) {
        DebugLog("map_deviceUID_to_device_node: can't open the device directory\n");
        return qjcore::QJ_HOST_STORAGE_FAILED;
    }
    // The part of the UID that names the device; a shorter UID names none.
    if (std::strlen(uid) <= kUidNameFrom)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    const char* key = uid + kUidNameFrom;
    for (const std::string& entry : names) {
        const char* name = entry.c_str();
        if (std::strstr(name, "part") != nullptr || std::strstr(name, key) == nullptr)
            continue;
        const std::string path = std::string(kByIdDir) + "/" + name;
        char link[256] = {};
        const ssize_t got = hvk::hvkReadLink(path.c_str(), link, sizeof link);
        if (got <= 0)
            continue;
        if (size_t(got) >= sizeof link - 1 || !DeviceNodeOfLink(link, node, nodeSize)) {
            DebugLog("map_deviceUID_to_device_node: link of %s refused\n", name);
            node[0] = '\0';
            return qjcore::QJ_HOST_STORAGE_FAILED;
        }
        return 0;
    }
    return qjcore::QJ_HOST_STORAGE_FAILED;
}

U32 GetPartitionInfoFunc(U32 ctrlId, U32 n, QJ_PARTITION_INFO_T* info, U32 size) {
    if (info == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (size < QJ_PARTITION_INFO_HEAD_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::unique_ptr<char[]> uid(new (std::nothrow) char[kUidRoom]());
    if (!uid)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    bool inConsole = false;
    if (hvk::HvkuserCompat_InCOS(&inConsole) != 0)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    U32 rval = get_hv_os_device_name_from_device_number(ctrlId, n, uid.get());
    if (rval != 0) {
        DebugLog("GetPartitionInfoFunc::get_hv_os_device_name_from_device_number dev_num %d failed!! rval %X\n",
                 int(n), rval);
        return rval;
    }
    // The UID becomes part of a path: it may name no other place.
    if (std::strchr(uid.get(), '/') != nullptr || std::strcmp(uid.get(), "..") == 0 || uid[0] == '\0') {
        DebugLog("GetPartitionInfoFunc: device UID %s refused\n", uid.get());
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    std::string path;
    if (inConsole) {
        char node[64] = {};
        if (map_deviceUID_to_device_node(uid.get(), node, sizeof node) != 0)
            return QJ_STATUS_PARTITION_TABLE_INVALID;
        path = std::string("/dev/") + node;
    } else {
        path = std::string("/dev/disks/") + uid.get();
    }
    Fd device{hvk::hvkOpen(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (device.fd < 0) {
        DebugLog("GetPartitionInfoFunc: failed to open handle to device errno %d devname %s\n", errno, path.c_str());
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    U8 boot[QJ_BOOT_RECORD_BYTES] = {};
    if (!readFull(device.fd, boot, sizeof boot)) {
        DebugLog("GetPartitionInfoFunc: failed to read from device %s\n", path.c_str());
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    if (boot[QJ_MBR_FIRST_TYPE_BYTE] == 0xEE)
        return ProcessGPTPartition(readDevice, &device.fd, info, size);
    return ProcessMBRPartition(boot, info, size);
}

U32 GetPartitionInfo(QJ_LIB_CMD_PARAM_T* p) { return partitionInfoCommand(p, p->cmdParam_1b[0]); }

U32 GetPartitionInfoExt(QJ_LIB_CMD_PARAM_T* p) { return partitionInfoCommand(p, p->cmdParam_2b[0]); }

// --- Rescan -----------------------------------------------------------------------------------

U32 Rescan(U32 ctrlId) {
    static const char* const fn = "Rescan";
    bool inConsole = false;
    if (hvk::HvkuserCompat_InCOS(&inConsole) != 0)
        return qjcore::QJ_HOST_STORAGE_FAILED;
    U8 bus = 0, dev = 0, func = 0;
    if (const U32 rc = ctrlLocation(ctrlId, &bus, &dev, &func))
        return rc;
    std::string adapter;
    char text[32] = {};
    if (hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(bus, dev, func, text, sizeof text) != 0) {
        DebugLog("%s: Failed to map %u:%u:%u to hvkernel adapter\n", fn, unsigned(bus), unsigned(dev),
                 unsigned(func));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    text[sizeof text - 1] = '\0';
    adapter = text;
    for (U32 attempt = 1; attempt <= kRescanTries; ++attempt) {
        PauseOutsideController(ctrlId, kRescanPauseMs);
        const hvk::HvkStatus status = hvk::HvkuserCompat_RescanHvkernelHba(adapter.c_str());
        if (status == 0)
            return 0;
        DebugLog("%s: rescan of %s failed: %s (errno %d), try %u\n", fn, adapter.c_str(),
                 hvk::HvkuserStatus_CodeToString(status), hvk::HvkuserStatus_CodeToErrno(status), attempt);
    }
    return QJ_STATUS_INVALID_PARAMETER;
}

}  // namespace qjir
