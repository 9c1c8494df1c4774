// The library commands of integrated-RAID volumes: the configuration, one
// volume's record and drives, the host-disk map and partition tables, and
// the volume and hot-spare operations. Each builds one zeroed library
// command record and returns the library's status unchanged; only the
// integrated-RAID library (16) answers them with data, the HBA library (15)
// refuses every one as not served.
#pragma once

#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

struct KX_CONFIG_DATA;
struct KX_LD_INFO;

// Sizes the library reads or fills; they travel as dataSize.
constexpr U32 kItLdInfoBytes = 384;
constexpr U32 kItPdInLdBytes = 516;
constexpr U32 kItDriveDistributionBytes = 10804;
// The declared configuration record: a first read learns the whole size.
constexpr U32 kItConfigProbeBytes = 872;

// QJ_READ_CONFIG into `cfgSz` bytes at `mfCfgData`: the header always, the
// body only when `cfgSz` holds the whole record (its `size`).
int getConfigDataInfo(int ctrlType, U32 ctrlId, KX_CONFIG_DATA* mfCfgData, U32 cfgSz);
// QJ_GET_LD_INFO of the volume with `targetId` into its 384 bytes.
int getLdInfo(int ctrlType, U32 ctrlId, U8 targetId, KX_LD_INFO* slLdInfo);
// QJ_GET_PD_IN_LD: the device ids of the volume's drives, span by span.
int getPDsInLd(int ctrlType, U32 ctrlId, U8 targetId, QJ_PD_IN_LD_T* pdInld);
// The partition table of OS disk `osDrvNo`: a new zeroed buffer of
// QJ_PARTITION_INFO_BUFFER_SIZE bytes goes to `*dvcPartInfo` before anything
// is sent, and belongs to the caller (free()) whatever the status. Disks up
// to 254 travel in one byte, higher ones in the 16-bit form.
U32 getLdPartitionInfo(int ctrlType, U32 ctrlId, QJ_PARTITION_INFO_T** dvcPartInfo, U32 osDrvNo,
                       U32 ldNumber);
// QJ_LD_DISTRIBUTION into the whole 10804-byte map; with `forLD` the first
// two parameter bytes ask for volume `targetId`.
U32 getLdDistributionList(int ctrlType, U32 ctrlId, QJ_DRIVE_DISTRIBUTION_T* dvcDistribution,
                          bool forLD, U8 targetId);
// Volume operations addressed by target id and sequence number; no data.
U32 deleteLD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum);
U32 startCCOnVD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum);
U32 stopCCOnVD(int ctrlType, U32 ctrlId, U8 targetID, U16 seqNum);
// Every volume and hot spare of the adapter deleted.
U32 clearConfiguration(int ctrlType, U32 ctrlId);
// A drive made a global hot spare, or a hot spare freed, by device id. A
// command over several drives gives each its step (null: one drive alone).
U32 makeHotspare(int ctrlType, U32 ctrlId, U16 DevId, U16 seqNum, QJ_SPARE_STEP_T* step = nullptr);
U32 removeHotspare(int ctrlType, U32 ctrlId, U16 DevId, U16 seqNum, QJ_SPARE_STEP_T* step = nullptr);
// The logical block size of the volume's first drive, in bytes: 512 when
// the drive reports none or its record cannot be had, 0 when the volume's
// drive list cannot be read. A record read earlier in the run answers.
int GetUserDataBlockSizeOfPdInLD(int ctrlType, U32 ctrlId, int targetID);
