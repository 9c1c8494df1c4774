// The partition layout of a simulated disk, one description for every disk
// the stand-ins present: `{"mbr": [...]}` (at most 4 entries of `boot`,
// `type`, `first`, `sectors`) or `{"gpt": [...], "gptEntries": n}` (entries
// of `type` efi, msr, basic or linux, `first` and `last` LBAs, an optional
// `name`). The RAID stand-in reads it from `vdPartitions`, the HBA stand-in
// from its host disks (sim/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/common/SimJson.h"

namespace simcommon {

constexpr uint32_t kGptEntrySize = 128;
constexpr uint64_t kMaxGptEntries = 1024;

// Checks one disk's layout; throws ScenarioError naming what does not fit.
void checkDiskLayout(const Json& disk, const std::string& where);

// The on-disk (mixed-endian) bytes of a named partition type GUID, or null.
const uint8_t* diskLayoutTypeGuid(const std::string& name);

// The entries the layout gives in the GPT entry array (gptEntries, 128 by
// default); 0 for an MBR layout.
uint64_t diskLayoutGptEntries(const Json& disk);

// The partition numbers the host gives the used partitions, in order: an
// MBR entry's slot (1-4) when it has sectors, a GPT entry's place (1, 2, ...).
std::vector<unsigned> diskLayoutPartitionNumbers(const Json& disk);

// One 512-byte sector of a whole disk image of `sectors` sectors: an MBR, or
// a protective MBR, primary GPT header and entries from LBA 2, backup entries
// and header at the end, with their CRCs; the GUIDs of the disk and of its
// partitions are derived from `seed`. A disk without a layout (null) and
// every other sector read as zeros.
void diskLayoutSector(const Json& disk, uint64_t sectors, const std::string& seed, uint64_t lba,
                      uint8_t out[512]);

// The n low bytes of v, little-endian, from `at` on.
void putLittleEndian(uint8_t* at, size_t n, uint64_t v);

// CRC-32 (IEEE 802.3, as GPT uses it).
uint32_t crc32(const uint8_t* data, size_t size);

// The reflected CRC-32 register (polynomial 0xEDB88320) carried over `size`
// bytes from `crc`, with no inversion either side: the form the adapters'
// images use from 0, and GPT's between two inversions.
uint32_t crc32Reflected(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace simcommon
