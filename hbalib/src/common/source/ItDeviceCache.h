// Serves every part of the HBA library that names an adapter's end devices:
// the per-controller device cache (entries keyed by the tool's device id,
// with handles, target ids, SAS addresses, enclosure identity and slot), its
// removed records, the reader gate that lets a rebuild replace it whole, and
// the lookups, which hand out copies so that nothing holds an entry once the
// gate is left.
#pragma once

#include <cstddef>
#include <vector>

#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjit {

constexpr U32 QJ_IT_MAX_PD = 256;
constexpr U16 QJ_INVALID_HANDLE = 0xFFFF;

// One cache entry (see ItDeviceCache.cpp for the reset values).
struct QJ_IT_PD_INFO_T {
    U16 deviceId;
    U16 devHandle;  // 0xFFFF: free
    U16 altDevHandle;
    U16 targetId;
    U16 volTargetId;
    U16 enclDeviceId;
    U16 sepDevHandle;
    U8 bus;
    U16 enclIndex;
    U8 slotNumber;
    U8 scsiDevType;
    U8 physDiskNum;
    U8 pathCount;
    U8 enclType;  // 0 other, 1 SES, 2 SGPIO
    U8 sepBus;
    U8 sepTarget;
    U16 sgpioEnclHandle;
    U16 partnerTargetId;
    U16 partnerEnclIndex;
    U16 partnerEnclDeviceId;
    U32 deviceInfo;
    U16 slotCount;
    U64 enclosureLogicalId;
    U64 sasAddr[2];
    U8 mediaType;
    U8 readCapDone;
    U8 emulatedBlockSize;
    U16 userDataBlockSize;
    U64 rawSize;
    U16 enclFlags;
    U8 enclPosition;
    U8 enclSubtype;
    U16 zonedEnclIndex;
    U16 zonedSepDevHandle;
    char connectorName[4];
    U8 updateScsiDevType;
};

// The cache of one controller.
// `failed`: the status of the INQUIRY the adapter failed in the last
// rebuild (0: none); until a rebuild succeeds no lookup reads the cache, as
// the drives it left out would renumber the rest.
struct CQJITPDInfo {
    U32 count = 0;
    U32 removedCount = 0;
    QJ_IT_PD_INFO_T entries[QJ_IT_MAX_PD];
    QJ_IT_PD_INFO_T removed[QJ_IT_MAX_PD];
    U32 failed = 0;
    CQJITPDInfo();
};

// A record cleared whole: zeros with the ids and handles 0xFFFF.
void ClearPdInfoEntry(QJ_IT_PD_INFO_T* e);

// The cache of a controller id (kept in its controller record, made empty
// on first use); null for an id that is not in the controller table.
CQJITPDInfo* GetCtrlCache(U32 ctrlId);

// --- the gate and the rebuild state ---------------------------------------
// Readers enter and leave; a rebuild holds the gate alone while it puts its
// new cache in place, and a write-back while it changes an entry. The
// thread that holds it exclusively passes its own lookups straight through.
// Waits end when the gate opens or the library stops (CacheGateStop); a
// reader turned away by the stop gets false and must not read.
bool WaitAndGetReadAccess(U8 noWait);
void StopAccess();
U32 GetPdInfoAccess();  // readers inside, or 0xFFFF while a rebuild holds it
void CacheGateStop();
void CacheGateRestart();

bool IsUpdateCtrlCacheCompleted();
bool IsUpdateCtrlCacheInProgress();
bool IsUpdateCtrlCacheAborted();
bool IsUpdateCtrlCacheAbortRequested();
void RequestAbortCacheUpdate();

// Rebuilds the controller's cache from its SAS and PCIe device pages into a
// cache of its own and puts it in place whole. One rebuild of a controller
// at a time; the cache-update mutex is held to start and to put in place,
// not while the adapter is asked, so holding it keeps every cache as it is.
// After CacheGateStop it leaves the cache as it is.
U32 UpdateCtrlCache(QJ_CTRL* ctrl);

// --- lookups: each fills *out with a copy of the first match; false when
// there is none (the controller's cache is taken from ctrlId) -------------
bool GetFirstPD(U32 ctrlId, QJ_IT_PD_INFO_T* out, U8 noWait = 0);
bool GetNextPD(U32 ctrlId, U16 deviceId, QJ_IT_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByDeviceId(U32 ctrlId, U16 deviceId, QJ_IT_PD_INFO_T* out);
bool GetPdInfoByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByDeviceHandle(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out);
bool GetPdInfoByAltDeviceHandle(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out);
bool GetPdInfoBySasAddress(U32 ctrlId, U64 sasAddr, QJ_IT_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out, U8 noWait = 0);
bool GetPdInfoByEnclIndexSlot(U32 ctrlId, U8 enclIndex, U8 slot, QJ_IT_PD_INFO_T* out);
bool GetEnclByEnclIndex(U32 ctrlId, U8 enclIndex, QJ_IT_PD_INFO_T* out);
bool GetPdInfoForEventByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out);
bool GetPdInfoForEventByPartnerTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out);

// The one way back into a cached entry between rebuilds: the entry of
// `deviceId` (when still the same device, by target id) gets the drive
// records' READ CAPACITY results or its learnt device type.
struct QJ_PD_WRITE_BACK {
    bool readCap = false;
    U8 emulatedBlockSize = 0;
    U16 userDataBlockSize = 0;
    U64 rawSize = 0;
    bool scsiDevType = false;
    U8 devType = 0;
};
bool SetPdInfoWriteBack(U32 ctrlId, U16 deviceId, U16 targetId, const QJ_PD_WRITE_BACK& change);

// Copies of the valid entries in cache order, taken in one stay inside the
// gate so that they all come from one rebuild; false for an unknown
// controller.
bool GetPdSnapshot(U32 ctrlId, std::vector<QJ_IT_PD_INFO_T>* out);
// The status of the INQUIRY that failed the controller's last rebuild (every
// lookup answers false then), else 0.
U32 GetPdCacheFailure(U32 ctrlId);

// Controller-level wrappers (logged when the controller or key is unknown).
bool GetDeviceByTargetId(U32 ctrlId, U16 targetId, QJ_IT_PD_INFO_T* out);
S32 GetDeviceIdByTargetId(U32 ctrlId, U16 targetId);
U32 GetTargetIdByDeviceId(U32 ctrlId, U16 deviceId);
U32 GetPhysDiskNumByDeviceId(U32 ctrlId, U16 deviceId);

// Counts.
U32 GetPdInfoCount(U32 ctrlId);
U32 GetPDCount(U32 ctrlId);
U32 GetPdDiskPresentCount(U32 ctrlId);
U16 GetPDEnclIndexByFWEnclIndex(U32 ctrlId, U16 enclIndex);

// Device-handle maps.
U32 mapDevHandleToBusTarget(U32 ctrlId, S32* bus, S32* target, U16 handle, U8 isVolume);
U32 mapBusTargetToDevHandle(U32 ctrlId, S32 bus, S32 target, S32* handle, U8 isVolume);
// Target ids are device handles on this adapter: the value copied; 0.
U32 mapDevHandleToTarget(S32* target, U16 handle);
U32 mapTargetToDevHandle(S32 target, S32* handle);

// The standard INQUIRY the cache sends to each new device: the SCSI
// pass-through's, unless a test puts its own in (null restores it).
using CacheInquiryFn = U32 (*)(U32 ctrlId, U16 targetId, U8* buffer, U32 length);
void SetCacheInquiry(CacheInquiryFn fn);

}  // namespace qjit
