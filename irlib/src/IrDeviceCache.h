// Serves every part of the integrated-RAID library that names an adapter's
// drives: the per-controller cache (entries keyed by the tool's device id,
// with handles, target ids, the volume and physical disk number of a RAID
// member, SAS addresses, enclosure identity and slot), its removed records,
// the reader gate a rebuild holds alone, the lookups (copies, so nothing
// holds an entry once the gate is left) and the device-handle maps.
#pragma once

#include <vector>

#include "irlib/src/QjIrLib.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

constexpr U32 QJ_IR_MAX_PD = 256;

// One cache entry.
struct _QJ_IR_PD_INFO_T {
    U16 deviceId;
    U16 devHandle;  // 0xFFFF: free
    U16 targetId;
    U16 volTargetId;
    U16 enclDeviceId;
    U16 sepDevHandle;
    U8 bus;
    U8 enclIndex;
    U8 slotNumber;
    U8 scsiDevType;
    U8 physDiskNum;
    U8 physDiskState;
    U8 pathCount;
    U8 pathBitmap;
    U8 enclType;
    U8 sepBus;
    U8 sepTarget;
    U8 sgpioEnclHandle;
    U16 partnerTargetId;
    U16 partnerEnclDeviceId;
    U8 partnerEnclIndex;
    U64 enclosureLogicalId;
    U64 sasAddr[2];
};
using QJ_IR_PD_INFO_T = _QJ_IR_PD_INFO_T;

// The cache of one controller: `count` entries (a devHandle of 0xFFFF is a
// free one) and `removedCount` removed records, packed from 0. A copy takes
// the entries and their count only. `failed`: the status of the
// configuration read that ended the last rebuild (0: none); until a rebuild
// succeeds no lookup reads the cache, as its entries would number the
// drives and enclosures from part of the list.
struct CQJIRPDInfo {
    U32 count = 0;
    QJ_IR_PD_INFO_T entries[QJ_IR_MAX_PD];
    QJ_IR_PD_INFO_T removed[QJ_IR_MAX_PD];
    U32 removedCount = 0;
    U32 failed = 0;
    CQJIRPDInfo();
    CQJIRPDInfo(const CQJIRPDInfo& other);
    CQJIRPDInfo& operator=(const CQJIRPDInfo& other);
};

// An entry as the constructor leaves it (ids and handles 0xFFFF, physDiskNum
// 0xFF, the rest 0).
void ClearPdInfoEntry(QJ_IR_PD_INFO_T* e);
// A copy of the controller's cache (entries and count) taken inside the
// gate; false for an unknown controller or a stopped library.
bool GetCacheCopy(U32 ctrlId, CQJIRPDInfo* out);

// Gate and rebuild state (one object for the library). Waits end when the
// gate opens or the library stops; a reader turned away gets false.
bool WaitAndGetReadAccess(U8 noWait);
void StopAccess();
void CacheGateStop();
void CacheGateRestart();
bool IsUpdateCtrlCacheCompleted();
bool IsUpdateCtrlCacheInProgress();
bool IsUpdateCtrlCacheAborted();
bool IsUpdateCtrlCacheAbortRequested();
void RequestAbortCacheUpdate();
void AbortCacheUpdate();
// Readers inside, or 0xFFFF while a rebuild puts its cache in place.
U32 GetPdInfoAccess();
// Empties every controller's cache (library start).
void ResetAllCaches();

// Rebuilds the controller's cache from its SAS device pages into a cache of
// its own and puts it in place whole; 0, or the status that ended the walk
// early (0x800A for a device without an enclosure handle). The gate is open
// again whatever the result.
U32 UpdateCtrlCache(U32 ctrlId);
// Rebuilds and, should a rebuild be reported aborted, waits until it is
// complete (what every caller of the rebuild does).
U32 RefreshCtrlCache(U32 ctrlId);

// Lookups: each fills *out with a copy of the first match; false when none.
bool GetFirstPD(U32 ctrlId, QJ_IR_PD_INFO_T* out, U8 noWait = 0);
bool GetNextPD(U32 ctrlId, U16 deviceId, QJ_IR_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByDeviceId(U32 ctrlId, U16 deviceId, QJ_IR_PD_INFO_T* out);
bool GetPdInfoByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out);
bool GetPdInfoBySasAddress(U32 ctrlId, U64 sasAddr, QJ_IR_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByEnclIndexSlot(U32 ctrlId, U8 enclIndex, U8 slot, QJ_IR_PD_INFO_T* out);
bool GetPdInfoByPhysDiskNum(U32 ctrlId, U8 physDiskNum, U16 volTargetId, QJ_IR_PD_INFO_T* out);
bool GetPdInfoByOnlyPhysDiskNum(U32 ctrlId, U8 physDiskNum, QJ_IR_PD_INFO_T* out);
bool GetRebuildPdInfoByVolTargetId(U32 ctrlId, U16 volTargetId, QJ_IR_PD_INFO_T* out);
bool GetPdInfoForEventByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out);
bool GetPdInfoForEventByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out);
// Valid entries in cache order, from one rebuild.
bool GetPdSnapshot(U32 ctrlId, std::vector<QJ_IR_PD_INFO_T>* out);
// The status of the configuration read that failed the controller's last
// rebuild (every lookup above answers false then), else 0.
U32 GetPdCacheFailure(U32 ctrlId);
// What a drive that no lookup finds answers: that failure, else 0x820C
// (device not found).
U32 PdNotFoundStatus(U32 ctrlId);

U32 GetPDCount(U32 ctrlId);
U32 GetPdDiskPresentCount(U32 ctrlId);
S32 GetDeviceIdByTargetId(U32 ctrlId, U16 targetId);
S32 GetTargetIdByDeviceId(U32 ctrlId, U16 deviceId);  // -1 when unknown
S32 GetPhysDiskNumByDeviceId(U32 ctrlId, U16 deviceId);
bool GetDeviceByTargetId(U32 ctrlId, U16 targetId, QJ_IR_PD_INFO_T* out);
bool GetDeviceByPhysDiskNum(U32 ctrlId, U8 physDiskNum, U16 volTargetId, QJ_IR_PD_INFO_T* out);
U16 GetPDEnclIndexByFWEnclIndex(U32 ctrlId, U16 enclIndex);

// Device-handle maps; with isVolume a RAID volume's handle and target id
// map through the controller's MaxDevHandle.
U32 mapDevHandleToBusTarget(U32 ctrlId, S32* bus, S32* target, U16 handle, U8 isVolume);
U32 mapBusTargetToDevHandle(U32 ctrlId, S32 bus, S32 target, S32* handle, U8 isVolume);

// Corrects cached physical disk numbers against the volume's pages and says
// whether the drive is out of sync.
U32 IsPdOutOfSync(U32 ctrlId, U16 volTargetId, U16 pdTargetId, U8* outOfSync);

}  // namespace qjir
