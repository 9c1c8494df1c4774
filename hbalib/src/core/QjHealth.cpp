#include "hbalib/src/core/QjHealth.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

U32 QJFillEnclosureHealth(U32 ctrlId, QJ_CTRL_HEALTH_T* health, const QJHealthHooks& hooks) {
    auto list = std::unique_ptr<KX_ENCL_LIST>(new (std::nothrow) KX_ENCL_LIST());
    if (!list) {
        hooks.noMemory();
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    U32 rval = hooks.enclList(ctrlId, list.get());
    if (rval != 0) {
        hooks.listFailed(rval);
        return 0;
    }
    constexpr U32 kStatusLength = 2048;
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[kStatusLength]);
    if (!buffer) {
        hooks.noMemory();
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
        rval = hooks.enclStatus(ctrlId, encl.deviceId, kStatusLength, status);
        if (rval != 0) {
            hooks.statusFailed(encl.deviceId, rval);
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
                        hooks.elemHealth(static_cast<U8>(status->entry[n].status), group(groups[c]));
        }
        ++health->enclCount;
    }
    return 0;
}

}  // namespace qjcore
