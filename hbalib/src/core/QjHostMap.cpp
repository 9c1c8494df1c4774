#include "hbalib/src/core/QjHostMap.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "hbalib/src/core/QjBytes.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjcore {

namespace {

constexpr U32 kVpdLengthByte = 3;
constexpr U32 kVpdHead = 4;

// Frees the platform's texts whichever way the caller leaves.
struct PlatformTexts {
    std::vector<char*> texts;
    explicit PlatformTexts(size_t n) : texts(n, nullptr) {}
    ~PlatformTexts() {
        for (char* t : texts)
            std::free(t);
    }
};

}  // namespace

void QJSetOsDiskName(U8* name16, const char* uid, QJ_DISK_NAME_RULE rule) {
    std::memset(name16, 0, 16);
    const size_t length = std::strlen(uid);
    if (rule == QJ_DISK_NAME_TERMINATED) {
        if (length <= 15) {
            std::memcpy(name16, uid, length);
            return;
        }
        std::memcpy(name16, uid + length - 16, 15);
        return;
    }
    if (length < 17) {
        std::memcpy(name16, uid, length);
        return;
    }
    std::memcpy(name16, uid + length - 16, 16);
}

bool QJVpd83Matches(const U8* drivePage, const U8* hostPage, size_t hostLength) {
    if (hostLength <= kVpdLengthByte || drivePage[kVpdLengthByte] != hostPage[kVpdLengthByte])
        return false;
    const size_t compared = std::min<size_t>(drivePage[kVpdLengthByte] + kVpdHead, QJ_VPD83_KEPT);
    if (compared > hostLength)
        return false;
    return std::memcmp(drivePage, hostPage, compared) == 0;
}

bool QJVolumeVpd83Matches(const U8* hostPage, size_t hostLength, U64 wwid) {
    if (hostLength < 24)
        return false;
    if ((hostPage[5] & 0x0F) != 3 || (hostPage[8] >> 4) != 6)
        return false;
    return std::memcmp(hostPage + 16, &wwid, sizeof wwid) == 0;
}

U32 QJHostAdapterName(QJLogFn log, const char* fn, U8 bus, U8 dev, U8 func, std::string* name) {
    name->clear();
    if (bus == 0 && dev == 0 && func == 0) {
        log(8, "%s: bus, slot and function are 0 for hostNum: %d\n", fn, 0);
        return QJ_HOST_STORAGE_FAILED;
    }
    char text[32] = {};
    if (hvk::HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(bus, dev, func, text, sizeof text) != 0) {
        log(8, "%s: Problem gathering bus, slot and function information from OS", fn);
        log(8, "%s: Bus 0x%x, Slot 0x%x, Func 0x%x", fn, unsigned(bus), unsigned(dev), unsigned(func));
        return QJ_HOST_STORAGE_FAILED;
    }
    text[sizeof text - 1] = '\0';
    *name = text;
    return 0;
}

U32 QJHostUids(QJLogFn log, const char* fn, const std::string& adapter, std::vector<std::string>* uids) {
    uids->clear();
    PlatformTexts texts(QJ_HOST_MAX_UIDS);
    U32 count = 0;
    if (hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(adapter.c_str(), texts.texts.data(),
                                                                            QJ_HOST_MAX_UIDS, &count) != 0) {
        log(8, "%s: Problem gathering active Device UID information for %s", fn, adapter.c_str());
        return QJ_HOST_STORAGE_FAILED;
    }
    // A count beyond the room given is the platform's fault; only the room
    // was filled.
    count = std::min(count, QJ_HOST_MAX_UIDS);
    for (U32 i = 0; i < count; ++i)
        uids->push_back(texts.texts[i] ? texts.texts[i] : "");
    return 0;
}

U32 QJHostPaths(const std::string& uid, U32* count, QJHostPath* first) {
    *count = 0;
    *first = QJHostPath{};
    PlatformTexts paths(QJ_HOST_MAX_PATHS);
    U32 channels[QJ_HOST_MAX_PATHS] = {};
    U32 targets[QJ_HOST_MAX_PATHS] = {};
    U32 luns[QJ_HOST_MAX_PATHS] = {};
    U32 n = 0;
    if (hvk::HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(uid.c_str(), paths.texts.data(), channels,
                                                                         targets, luns, QJ_HOST_MAX_PATHS, &n) != 0)
        return QJ_HOST_STORAGE_FAILED;
    *count = std::min(n, QJ_HOST_MAX_PATHS);
    if (*count != 0)
        *first = QJHostPath{channels[0], targets[0], luns[0]};
    return 0;
}

U32 QJHostVpd83(const std::string& uid, std::vector<U8>* page) {
    page->assign(QJ_HOST_VPD83_ROOM, 0);
    if (hvk::HvkuserStorage_GetVPD83ForHvkernelDeviceUID(uid.c_str(), page->data(), QJ_HOST_VPD83_ASKED) != 0)
        return QJ_HOST_STORAGE_FAILED;
    return 0;
}

U32 QJMapDrivesToHost(const QJDriveMapHooks& hooks, U8 bus, U8 dev, U8 func, const std::vector<QJVpdSlot>& slots,
                      QJ_DRIVE_DISTRIBUTION_T* out, QJMapPositions* positions) {
    const char* fn = hooks.fn;
    std::string adapter;
    U32 rval = QJHostAdapterName(hooks.log, fn, bus, dev, func, &adapter);
    if (rval != 0)
        return rval;
    std::vector<std::string> uids;
    rval = QJHostUids(hooks.log, fn, adapter, &uids);
    if (rval != 0)
        return rval;
    std::vector<U8> page;
    for (U32 position = 0; position < uids.size(); ++position) {
        const std::string& uid = uids[position];
        if (QJHostVpd83(uid, &page) != 0) {
            hooks.log(8, "%s: Problem gathering vpd83 info for path: %s", fn, uid.c_str());
            return QJ_HOST_STORAGE_FAILED;
        }
        const QJVpdSlot* match = nullptr;
        for (const QJVpdSlot& slot : slots) {
            if (QJVpd83Matches(slot.page, page.data(), QJ_HOST_VPD83_ASKED)) {
                match = &slot;
                break;
            }
        }
        if (match == nullptr)
            continue;
        U32 pathCount = 0;
        QJHostPath path;
        if (QJHostPaths(uid, &pathCount, &path) != 0) {
            hooks.log(8, "%s:HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID failed", fn);
            return QJ_HOST_STORAGE_FAILED;
        }
        if (pathCount == 0 || out->mappedDevicesCount < 0 ||
            U32(out->mappedDevicesCount) >= QJ_MAX_DRIVE_DISTRIBUTION)
            continue;
        QJ_DRIVE_DISTRIBUTION_ENTRY_T& e = out->entries[out->mappedDevicesCount];
        std::memset(&e, 0, sizeof e);
        e.ldNumber = match->deviceId;
        e.osDriveNumber = path.lun;
        e.osDriveChannel = path.channel;
        e.osDriveTarget = path.target;
        QJSetOsDiskName(e.osDiskName, uid.c_str(), hooks.nameRule);
        ++out->mappedDevicesCount;
        if (positions)
            positions->push_back(position);
    }
    return 0;
}

bool QJListFolder(const char* path, std::vector<std::string>* names) {
    names->clear();
    char** list = nullptr;
    const int count = hvk::hvkScanDir(path, &list);
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (list[i])
            names->push_back(list[i]);
        std::free(list[i]);
    }
    std::free(list);
    return true;
}

U32 QJCheckDistributionRecord(const QJ_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < sizeof(QJ_DRIVE_DISTRIBUTION_T))
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    return 0;
}

U32 QJProcGetHostNo(QJLogFn log, U32 instance, U32* hostNo) {
    static const char* const fn = "qj_proc_get_host_no";
    static const char* const dir = "/proc/scsi/quintoscsih";
    if (hostNo == nullptr)
        return QJ_STATUS_INVALID_PARAMETER;
    std::vector<std::string> names;
    if (!QJListFolder(dir, &names)) {
        log(8, "%s: scandir failed, errno 0x%x", fn, unsigned(errno));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (names.empty())
        return QJ_STATUS_INVALID_PARAMETER;
    for (const std::string& name : names) {
        const std::string path = std::string(dir) + "/" + name;
        const int fd = hvk::hvkOpen(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[256] = {};
        const ssize_t got = hvk::hvkRead(fd, text, sizeof text - 1);
        hvk::hvkClose(fd);
        if (got <= 0)
            continue;
        text[got] = '\0';
        const char* ioc = std::strstr(text, "ioc");
        if (ioc == nullptr || std::strstr(text, "ZUQSAS") == nullptr) {
            log(8, "%s: strstr failed", fn);
            continue;
        }
        char* end = nullptr;
        if (ioc[3] < '0' || ioc[3] > '9') {
            log(8, "%s: invalid ioc number in buffer", fn);
            continue;
        }
        const unsigned long number = std::strtoul(ioc + 3, &end, 10);
        if (number != instance) {
            log(8, "%s: pCtrl->m_handle match failed", fn);
            continue;
        }
        const char* digits = name.c_str();
        const bool numeric = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!numeric) {
            log(8, "%s: non-numeric d_name: %s", fn, digits);
            continue;
        }
        *hostNo = U32(std::strtoul(digits, nullptr, 10));
        log(2, "%s: hostno 0x%x", fn, *hostNo);
        return 0;
    }
    return QJ_STATUS_HOST_FILE_FAILED;
}

}  // namespace qjcore
