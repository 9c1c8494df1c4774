// Serves the partition commands of the integrated-RAID library: the readers
// of a host disk's MBR and GUID partition table into the tool's partition
// record. The readers take the bytes through a reader callback so that the
// same code reads a device and a buffer.
#pragma once

#include <cstddef>

#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjir {

constexpr U32 QJ_BOOT_RECORD_BYTES = 512;
// The MBR's first partition type byte: 0xEE, a protective MBR before a GPT.
constexpr U32 QJ_MBR_FIRST_TYPE_BYTE = 450;
// GPT bounds: entries a header may count, and the largest entry size read.
constexpr U32 QJ_GPT_MAX_ENTRIES = 4096;
constexpr U32 QJ_GPT_MAX_ENTRY_SIZE = 4096;

// Reads exactly `length` further bytes of the disk; false when they cannot
// all be had.
using QJDiskReadFn = bool (*)(void* context, U8* buffer, size_t length);

// The MBR's four entries from byte 446 of the boot record: every used entry
// (non-zero sector count) is counted, and described in table order while the
// record has room ((size - 8) / 112). 0, or 0x800C when `size` cannot hold
// the record's head.
U32 ProcessMBRPartition(const U8* bootRecord, QJ_PARTITION_INFO_T* info, U32 size);

// The GPT after the boot record: the header, then its entries read at the
// header's entry size. 0; 0x8023 when the header or an entry block cannot be
// read, the signature is wrong, or the entry count or size is out of bounds;
// 0x800C when `size` cannot hold the record's head.
U32 ProcessGPTPartition(QJDiskReadFn read, void* context, QJ_PARTITION_INFO_T* info, U32 size);

// Reads the partition table of a whole disk image held in memory (the boot
// record at offset 0) as the partition command reads a device.
U32 ReadPartitionTable(const U8* image, size_t length, QJ_PARTITION_INFO_T* info, U32 size);

}  // namespace qjir
