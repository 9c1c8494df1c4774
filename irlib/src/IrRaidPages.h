// Serves every part of the integrated-RAID library that reads an adapter's
// RAID configuration: the RAID configuration, volume and physical-disk page
// readers, the member and volume state mappings, a drive's volume membership
// and hot-spare membership, and whether a volume is rebuilding.
#pragma once

#include <cstddef>

#include "irlib/src/IrPageBuf.h"
#include "irlib/src/IrPassThru.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

#pragma pack(push, 1)
// A drive's volume membership (for the device cache and the drive record).
struct QJ_PD_VOLUME_INFO_T {
    U8 physDiskPage0[120];  // copy of the member's RAID physical disk page 0
    U64 metaDataSize;       // MiB
    U32 badBlockTableFull;
    U32 membership;  // 0 none, 1 active volume, 2 inactive volume
    U64 volumeMaxLBA;
    U16 volTargetId;  // 0xFFFF when none
    U8 volumeState;   // 0 when none
    U8 volumeType;    // 0xFF when none
    U8 reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(QJ_PD_VOLUME_INFO_T) == 152);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, metaDataSize) == 120);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, badBlockTableFull) == 128);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, membership) == 132);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, volumeMaxLBA) == 136);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, volTargetId) == 144);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, volumeState) == 146);
static_assert(offsetof(QJ_PD_VOLUME_INFO_T, volumeType) == 147);

// Buffers the readers ask with, and where the configuration elements start.
constexpr U32 QJ_IR_RAID_CONFIG_BYTES = 56;
constexpr U32 QJ_IR_RAID_CONFIG_FIRST_ELEMENT = 48;
constexpr U32 QJ_IR_VOL0_BYTES = 44;
// DEVICE_SELECTION::pageForm of the volume page 0 readers: 0 the volume
// after sel->devHandle (0xFFFF starts the walk), 1 the volume of it.
constexpr U8 QJ_IR_PAGE_FORM_NEXT = 0;
constexpr U8 QJ_IR_PAGE_FORM_HANDLE = 1;

// The selection that walks an adapter's volumes with the volume page 0
// readers: the first volume, and after each page read, with devHandle set
// to that page's DevHandle, the next one.
DEVICE_SELECTION FirstVolumeSelection(U32 ctrlId);

// The configuration elements a RAID configuration page of `length` real
// bytes holds: NumElements, never more than fit in the page.
U32 RaidConfigElements(const U8* page, U32 length);

// RAID configuration page 0 at `pageAddress` into *page (56 bytes or the
// page's length; allocated when null): 0x8111 on IT firmware; "no such
// configuration" reads as success with the page cleared. NumElements is
// kept to the elements the page really holds.
U32 GetRaidConfigPage(U32 ctrlId, U32 pageAddress, U8** page);

// Whether a configuration page whose elements were counted `count` is
// whole: at least one element for each volume, member and hot spare its
// counts name. Logs the shortfall in `fn`'s words.
bool RaidConfigWhole(const U8* page, U32 count, const char* fn);

// Whether the volume pages a walk met (`met`) are every volume the
// adapter's configuration pages, active and foreign, name: 0 when they are,
// 0x8111 when the pages name more, or the status of a configuration page
// that could not be read or is not whole. A volume walk that answers
// "invalid page" part-way looks like one that reached its end; this tells
// them apart. Logs in `fn`'s words.
U32 VolumeWalkWhole(U32 ctrlId, U32 met, const char* fn);

// The active configuration as GetRaidConfigPage reads it, judged whole:
// a page short of its own counts is 0x8111, and "no configuration" is an
// empty page only while the adapter shows no active volume (the volume
// pages read until one is active), else 0x8111 too.
U32 GetActiveRaidConfigWhole(U32 ctrlId, U8** page, const char* fn);

// The page readers (0x8111 on IT firmware without a request; *page is
// allocated when null). Physical disk page 0 by sel->physDiskNumOrLun, or by
// sel->devHandle when that is 0xFF; volume page 0 by sel->devHandle (the
// next volume after it when sel->pageForm is 0, see above); the active and
// inactive forms answer 0x8232 for the other kind; volume page 1 by the
// volume's target id in sel->targetId. Member and path counts are kept to
// the entries each page really holds.
U32 GetPhysDiskPage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetPhysDiskPage1(const DEVICE_SELECTION* sel, U8** page);
U32 GetRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetActiveRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetInactiveRaidVolumePage0(const DEVICE_SELECTION* sel, U8** page);
U32 GetRaidVolumePage1(const DEVICE_SELECTION* sel, U8** page);

// Volume page 0 of the volume with that handle into `page` (allocated when
// null, as readInto does); with `activeOnly` an inactive volume is 0x8232.
U32 readVolume0ByHandle(U32 ctrlId, U16 handle, PageBuf& page, bool activeOnly);

// A member's firmware state (KX_PD_STATE) from its physical disk page 0.
void MapPdState(const KX_MPI2_CONFIG_PAGE_RD_PDISK_0* page, U8* state);
// A volume's logical-drive state from its VolumeState.
void MapLdState(U8 volumeState, U8* state);
// MaxLBA + 1, or 0 when MaxLBA is 0.
U64 GetVolumeSize(const KX_MPI2_CONFIG_PAGE_RAID_VOL_0* page);

// The adapter's answer to a get-next read past the last device,
// configuration, volume or disk (its invalid-page status, with or without
// the IOC bit): the end of the list, not a failed read.
bool IsPageListEnd(U32 status);

// The drive's volume membership (record->membership). A drive in no volume
// gets the status of the page after the last one (IsPageListEnd); any other
// failure is that of a page that could not be read, the drive's membership
// unknown (it may be a member of a volume, or of the disk, not read).
U32 GetPDVolumeInfo(U32 ctrlId, U16 targetId, QJ_PD_VOLUME_INFO_T* record);
// Whether GetPDVolumeInfo's answer leaves the drive's membership unknown.
bool VolumeInfoFailed(U32 status);
// 1 with *out the PhysDiskNum when the drive is a hot spare; 0 with *out
// its DevHandle (0xFF when not cached) otherwise; 0x8019, 0x8015, or the
// status of a configuration or physical disk page that could not be read.
U32 IsPdHSP(U32 ctrlId, U16 deviceId, U8* out);
U32 IsPdHSPByTargetId(U32 ctrlId, U16 targetId, U8* out);
// A drive's place in the RAID configuration as the device list takes it:
// its volume membership (*record, as GetPDVolumeInfo gives it) and, for a
// drive in no volume, its hot-spare number (*spare, 0xFF for none). 0, or
// the status that leaves it unknown: a page not read, a configuration page
// not whole, a volume without a configuration, or a configuration naming
// the drive a member while the volume pages do not.
U32 DriveRaidIdentity(U32 ctrlId, U16 targetId, QJ_PD_VOLUME_INFO_T* record, U8* spare);
// The active volume page 0 shows a resync and the volume has not failed.
U32 IsLdRebuildActive(U32 ctrlId, U16 volTargetId, U8* active);

}  // namespace qjir
