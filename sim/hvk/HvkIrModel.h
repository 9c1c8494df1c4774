// The integrated-RAID firmware's view of its `volumes` and `hotSpares`
// (sim/README.md, "Integrated-RAID adapters"): handles, physical disk
// numbers, sizes and configurations, shared by the page builder (HvkIr.cpp),
// the RAID engine (HvkIrRaid.cpp) and the background operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Little-endian fields of MPI messages and pages.
namespace irbytes {
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace irbytes

// A device handle as the configuration writes it ("0x000A" or a number); 0
// when it is none.
uint16_t irHandleOf(const Json& v);

uint16_t irMaxDevHandle(const Json& adapter);
// A volume's handle: its `handle`, else MaxDevHandle − its index.
uint16_t irVolumeHandle(const Json& adapter, size_t index);
// A volume's WWID as RAID volume page 1 gives it: its `wwid`, else ours of
// the adapter's minor and the volume's handle.
uint64_t irVolumeWwid(const Json& adapter, size_t index);
// The index in `volumes` of the volume with that handle, or -1.
int irVolumeIndex(const Json& adapter, uint16_t handle);

// One physical disk: a volume member or a hot spare.
struct IrDisk {
    uint16_t handle = 0;
    uint8_t number = 0;
    int volume = -1;  // -1: a hot spare
    size_t member = 0;  // its place in `members`, or in `hotSpares`
    uint8_t pool = 0;
};
// Every disk, members of each volume in order then the spares; numbers from
// `physDiskNums` / `physDiskNum`, else their place in that order.
std::vector<IrDisk> irDisks(const Json& adapter);
const IrDisk* irDiskByNumber(const std::vector<IrDisk>& all, uint32_t number);
const IrDisk* irDiskByHandle(const std::vector<IrDisk>& all, uint16_t handle);

// Writes every volume's handle and every disk's number out, so that they
// stay put when a volume or a spare goes; done before the first change.
void irMaterialise(Json& adapter);

// The configuration a volume or spare belongs to: its `configNum`, else the
// adapter's. One of another number belongs to a foreign configuration.
uint8_t irNativeConfigNum(const Json& adapter);
uint8_t irConfigNumOf(const Json& adapter, const Json& entry);
bool irIsForeign(const Json& adapter, const Json& entry);
// An active volume: not `inactive`.
bool irVolumeActive(const Json& volume);

// Sizes. A member gives a volume its blocks less the metadata, rounded down;
// the share is what the members give the volume's level; a volume's size is
// its `blocks`, else the whole share, rounded down to the stripe.
uint32_t irBlockSize(const Json& adapter, uint16_t handle);
uint64_t irCoercedBlocks(const Json& adapter, uint16_t handle);
uint8_t irVolumeType(const Json& volume);
uint32_t irStripeBlocks(const Json& adapter, const Json& volume);
uint64_t irShareBlocks(const Json& adapter, const Json& volume);
uint64_t irVolumeBlocks(const Json& adapter, const Json& volume);
// An active optimal volume smaller than its share can grow (flag 0x40);
// an expansion's completion sets `blocks` to the share.
bool irExpansionRoom(const Json& adapter, const Json& volume);

// A member's state (`memberStates`, default "optimal") and setting it
// (the list made whole first).
std::string irMemberState(const Json& volume, size_t member);
void irSetMemberState(Json& volume, size_t member, const std::string& state);
// The MPI codes of physical disk and volume states, as pages and log
// entries carry them ("missing" is offline).
uint32_t irDiskStateCode(const std::string& state);
uint32_t irVolumeStateCode(const std::string& state);
// The adapter's position in the host (for its log and events), or -1.
int irAdapterPosition(Session& s, const Json& adapter);

// A drive the adapter's `piDrives` names: protection information capable.
bool irPiCapable(const Json& adapter, uint16_t handle);

// A drive target of the adapter (peripheral type 0, not an enclosure processor).
bool irIsDriveTarget(const Json& adapter, uint16_t handle);

// The RAID actions that change the configuration (HvkIrRaid.cpp): false when
// `action` is none of them; else 0 or the IOCStatus that refuses it (0x0007
// a bad field or shape, 0x0008 the wrong state: nothing changed), with the
// 44-byte reply's action data filled.
bool irRaidChange(Session& s, Json& adapter, const MpiExchange& x, uint8_t* reply,
                  uint16_t* status);

}  // namespace hvksim
