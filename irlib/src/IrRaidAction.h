// Serves the integrated-RAID library's RAID operations that send one RAID
// ACTION (member offline/online, volume indicator, activate and delete of
// a foreign volume, and those with host-to-adapter data): the request built from its four
// fields, and the volume indicator's reply read back.
#pragma once

#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

// One RAID ACTION with no data; `reply` (44 bytes) receives the reply when
// not null. The status of RaidActionRequest (0x4000 + IOC status on a
// refusal).
U32 SendRaidAction(U32 ctrlId, U8 action, U16 volDevHandle, U8 physDiskNum, U32 actionDataWord,
                   U8* reply = nullptr);
// The same with `dataLen` bytes of action data sent host to adapter.
U32 SendRaidActionData(U32 ctrlId, U8 action, U16 volDevHandle, U8 physDiskNum, U32 actionDataWord,
                       const void* data, U32 dataLen, U8* reply = nullptr);

// How many RAID ACTIONs that may change the configuration (any but the
// indicator and the compatibility check) were sent to the controller in
// this process: what was read of its configuration holds while the count
// stays.
U32 ConfigActionsSent(U32 ctrlId);

// The volume indicator (action 0x01) of a volume's DevHandle.
U32 GetVolumeIndicator(U32 ctrlId, U16 volDevHandle, KX_MPI2_RAID_VOL_INDICATOR* indicator);

// The share of an operation done, 0 to 0xFFFF: (total - remaining) x 65535
// as a 64-bit product, divided in single precision by total and truncated
// to its low 16 bits; 0 when total is 0 (1000 blocks with 250 left: 49151).
U16 RaidProgressValue(U64 totalBlocks, U64 blocksRemaining);

// The elapsed seconds the indicator reports (capped at 0xFFFF) when its
// flags say they are valid, else 0.
U16 RaidElapsedSeconds(const KX_MPI2_RAID_VOL_INDICATOR& indicator);

}  // namespace qjir
