#include "hbalib/src/common/source/ItHostMap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjHostMap.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace qjit {

namespace {

const char* const kMapFn = "GetDriveMapInfoFunc";

// Callback 23 answers target id and bus both unset for a drive the host does
// not see. `asked` is false when the driver could not be asked.
bool hiddenFromHost(U32 ctrlId, U16 handle, bool* asked) {
    *asked = false;
    if (!NativeChannelInUse())
        return false;
    const U32 slot = qjcore::QJMgmtSlot(ctrlId);
    if (slot >= qjcore::QJ_MAX_MGMT_HANDLES)
        return false;
    KX_DRV_DEVICE_MAP map{};
    map.targetId = KX_DRV_DEVICE_NOT_MAPPED;
    map.bus = KX_DRV_DEVICE_NOT_MAPPED;
    map.devHandle = handle;
    // A mapping cut short would read as "not mapped": it is not an answer.
    if (qjcore::QJAskDeviceMap(ItChannel().mgmtHandle[slot], &map) != qjcore::QJRecordAnswer::Whole) {
        DebugLog(8, "%s: hvk_MgmtUserCallbackInvoke failed or came back cut short", kMapFn);
        return false;
    }
    *asked = true;
    return map.targetId == KX_DRV_DEVICE_NOT_MAPPED && map.bus == KX_DRV_DEVICE_NOT_MAPPED;
}

// Whether the adapter hides drives from the host (EKM helper page 0 flags 0
// and 1) and one of its direct-access drives is hidden. 0 or 0x8015.
U32 oneDriveNotExposed(U32 ctrlId, const std::vector<QJ_IT_PD_INFO_T>& cache, bool* hidden) {
    *hidden = false;
    U8* page = static_cast<U8*>(qjcore::QJZeroAlloc(sizeof(KX_CONFIG_PAGE_EKM_HELPER_0)));
    if (page == nullptr) {
        DebugLog(8, "%s: [pEkmPag0] Memory alloc failed", kMapFn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    const U32 rval = GetEKMHelperExtendedPage(ctrlId, 0, &page);
    const U8 flags = page ? page[offsetof(KX_CONFIG_PAGE_EKM_HELPER_0, Flags)] : 0;
    std::free(page);
    if (rval != 0) {
        DebugLog(8, "%s: GetEKMHelperExtendedPage failed rval 0x%x", kMapFn, rval);
        return 0;
    }
    if ((flags & 0x03) == 0x03) {
        for (const QJ_IT_PD_INFO_T& e : cache) {
            if (e.scsiDevType != 0)
                continue;
            bool asked = false;
            if (hiddenFromHost(ctrlId, e.devHandle, &asked)) {
                *hidden = true;
                break;
            }
        }
    }
    DebugLog(8, "%s: isOneDriveNotExposed is %d", kMapFn, *hidden ? 1 : 0);
    return 0;
}

}  // namespace

U32 GetDriveMapInfoFunc(U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* out) {
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    std::memset(out, 0, sizeof *out);
    std::vector<QJ_IT_PD_INFO_T> cache;
    GetPdSnapshot(ctrlId, &cache);
    std::vector<qjcore::QJVpdSlot> slots;
    slots.reserve(cache.size());
    for (const QJ_IT_PD_INFO_T& e : cache) {
        if (e.deviceId == e.enclDeviceId || e.physDiskNum != 0xFF || e.volTargetId != 0xFFFF)
            continue;
        DEVICE_SELECTION sel;
        std::memset(&sel, 0, sizeof sel);
        sel.ctrlId = ctrlId;
        sel.targetId = e.targetId;
        qjcore::QJVpdSlot slot;
        slot.deviceId = e.deviceId;
        if (FireSCSIInquiry(&sel, qjcore::QJ_VPD83_KEPT, slot.page, 0x83) == 0)
            slots.push_back(slot);
    }
    DebugLog(2, "%s: After FIRESCSI", kMapFn);
    if (slots.empty()) {
        DebugLog(2, "%s: No VPD83 for any dev", kMapFn);
        return 0;
    }
    bool hidden = false;
    U32 rval = oneDriveNotExposed(ctrlId, cache, &hidden);
    if (rval != 0)
        return rval;
    const qjcore::QJDriveMapHooks hooks{DebugLog, kMapFn, qjcore::QJ_DISK_NAME_TERMINATED};
    rval = qjcore::QJMapDrivesToHost(hooks, ctrl->bus, ctrl->dev, ctrl->func, slots, out);
    DebugLog(1, "%s: Exit status=0x%x", kMapFn, rval);
    if (rval == 0 && hidden)
        return QJ_STATUS_LD_MAPPING_INCOMPLETE;
    return rval;
}

U32 GetPDDistribution(QJ_LIB_CMD_PARAM_T* p) {
    if (const U32 rc = qjcore::QJCheckDistributionRecord(p))
        return rc;
    const U32 rval = GetDriveMapInfoFunc(p->ctrlId, static_cast<QJ_DRIVE_DISTRIBUTION_T*>(p->pData));
    // A hidden drive leaves the map whole: the entries found are the answer.
    if (rval == QJ_STATUS_LD_MAPPING_INCOMPLETE) {
        DebugLog(4, "%s: a drive is not exposed to the host, map complete", "GetPDDistribution");
        return 0;
    }
    return rval;
}

U32 GetPartitionInfo(QJ_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    std::memset(p->pData, 0, p->dataSize);
    DebugLog(8, "%s: GetPartitionInfoFunc failed rval = 0x%x", "GetPartitionInfo", unsigned(QJ_STATUS_INVALID_CMD));
    return QJ_STATUS_INVALID_CMD;
}

}  // namespace qjit
