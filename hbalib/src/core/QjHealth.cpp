#include "hbalib/src/core/QjHealth.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U32 kLevel = 8;

// The element health of every listed enclosure's power supplies, fans,
// temperature sensors and SIMs; an enclosure whose status cannot be read
// counts them all as unknown, and none fails the record. 0 or 0x8015.
U32 fillEnclosureHealth(const QJHealthProfile& p, U32 ctrlId, QJ_CTRL_HEALTH_T* health) {
    auto list = std::unique_ptr<KX_ENCL_LIST>(new (std::nothrow) KX_ENCL_LIST());
    if (!list) {
        p.log(kLevel, p.noMemory, p.healthName);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rval = p.enclList(ctrlId, list.get());
    if (rval != 0) {
        p.log(kLevel, p.enclListFailed, p.healthName, rval);
        return 0;
    }
    constexpr U32 kStatusLength = 2048;
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[kStatusLength]);
    if (!buffer) {
        p.log(kLevel, p.noMemory, p.healthName);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    auto* status = reinterpret_cast<QJ_ENCL_STATUS_T*>(buffer.get());
    enum { kPs, kFan, kTemp, kSim };
    constexpr U32 kListed = sizeof list->encl / sizeof list->encl[0];
    const U32 count = std::min<U32>(list->count, std::min<U32>(kListed, sizeof health->encl / sizeof health->encl[0]));
    for (U32 i = 0; i < count; ++i) {
        const KX_ENCL_INFO& encl = list->encl[i];
        auto group = [&](int g) { return reinterpret_cast<QJ_ENCL_ELEM_HEALTH_T*>(health->encl[i][g]); };
        std::memset(buffer.get(), 0, kStatusLength);
        rval = p.enclStatus(ctrlId, encl.deviceId, kStatusLength, status);
        if (rval != 0) {
            p.log(kLevel, p.enclStatusFailed, p.healthName, unsigned(encl.deviceId), rval);
            group(kPs)->unknown = static_cast<U16>(group(kPs)->unknown + encl.psCount);
            group(kFan)->unknown = static_cast<U16>(group(kFan)->unknown + encl.fanCount);
            group(kTemp)->unknown = static_cast<U16>(group(kTemp)->unknown + encl.tempSensorCount);
            group(kSim)->unknown = static_cast<U16>(group(kSim)->unknown + encl.SIMCount);
        } else if (status->size <= kStatusLength) {
            // Entries stand in the order slots, power supplies, fans,
            // temperature sensors, alarms, SIMs; slots and alarms are not
            // counted. A record too long for the buffer carries no entries,
            // and no entry is read past the buffer.
            const U32 counts[] = {status->slotCount, status->psCount,    status->fanCount,
                                  status->tempSensorCount, status->alarmCount, status->SIMCount};
            const int groups[] = {-1, kPs, kFan, kTemp, -1, kSim};
            const U32 room = (kStatusLength - offsetof(QJ_ENCL_STATUS_T, entry)) / sizeof status->entry[0];
            U32 n = 0;
            for (U32 c = 0; c < 6; ++c)
                for (U32 k = 0; k < counts[c] && n < room; ++k, ++n)
                    if (groups[c] >= 0)
                        p.elemHealth(static_cast<U8>(status->entry[n].status), group(groups[c]));
        }
        ++health->enclCount;
    }
    return 0;
}

}  // namespace

U32 QJGetCtrlHealthwithId(const QJHealthProfile& p, U32 ctrlId, QJ_CTRL_HEALTH_T* health) {
    if (health == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(health, 0, sizeof *health);
    if (CQJSystem_GetCtrl(p.system, ctrlId) == nullptr) {
        if (p.invalidCtrl != nullptr)
            p.log(kLevel, p.invalidCtrl, p.healthName, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    auto info = std::unique_ptr<KX_CTRL_INFO>(new (std::nothrow) KX_CTRL_INFO());
    if (!info)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    const U32 rval = p.ctrlInfo(ctrlId, info.get());
    if (rval != 0) {
        p.log(kLevel, p.ctrlInfoFailed, p.healthName, rval);
    } else {
        health->optimalLds = static_cast<U16>(info->ldPresentCount - info->ldDegradedCount - info->ldOfflineCount);
        health->degradedLds = info->ldDegradedCount;
        health->offlineLds = info->ldOfflineCount;
        health->predFailurePds = info->pdDiskPredFailureCount;
        health->failedPds = info->pdDiskFailedCount;
        health->memUnCorrectableErrorCount = info->memUnCorrectableErrorCount;
    }
    health->troubledPds = p.troubledPds(ctrlId);
    return fillEnclosureHealth(p, ctrlId, health);
}

U32 QJGetCtrlHealth(const QJHealthProfile& p, QJ_LIB_CMD_PARAM_T* plcp) {
    if (plcp->dataSize < sizeof(QJ_CTRL_HEALTH_T)) {
        if (p.commandSize != nullptr)
            p.log(kLevel, p.commandSize, p.commandName, plcp->dataSize,
                  static_cast<unsigned long>(sizeof(QJ_CTRL_HEALTH_T)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (plcp->pData == nullptr) {
        if (p.commandNull != nullptr)
            p.log(kLevel, p.commandNull, p.commandName);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    return QJGetCtrlHealthwithId(p, plcp->ctrlId, static_cast<QJ_CTRL_HEALTH_T*>(plcp->pData));
}

U32 QJGetSystemHealth(const QJHealthProfile& p, QJ_LIB_CMD_PARAM_T* plcp) {
    if (plcp->dataSize < QJ_SYSTEM_HEALTH_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    if (plcp->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    U8* out = static_cast<U8*>(plcp->pData);
    std::memset(out, 0, QJ_SYSTEM_HEALTH_SIZE);
    auto* records = reinterpret_cast<QJ_CTRL_HEALTH_T*>(out + sizeof(U32));
    const U32 controllers = CQJSystem_GetCount(p.system);
    U32 count = 0;
    U32 rval = 0;
    for (U32 pos = 0; pos < QJ_MAX_HEALTH_CTRLS && count < controllers; ++pos) {
        CQJCtrlBase* ctrl = CQJSystem_GetCtrlByPosition(p.system, static_cast<U8>(pos));
        if (ctrl == nullptr)
            continue;
        // This command takes no controller's lock at the entry; each
        // controller is read under its own, as its own commands are.
        QJMutexLock lock(&ctrl->ctrlMutex);
        rval = QJGetCtrlHealthwithId(p, ctrl->ctrlId, &records[pos]);
        if (rval != 0)
            p.log(kLevel, p.systemFailed, p.systemName, rval);
        ++count;
    }
    std::memcpy(out, &count, sizeof count);
    return rval;
}

}  // namespace qjcore
