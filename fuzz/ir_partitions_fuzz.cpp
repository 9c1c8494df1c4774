// The integrated-RAID library's partition-table readers over a hostile disk:
// the input's first two bytes give the caller's record size (so that room
// for none, one or many descriptions is met), the rest is the disk from its
// first sector (an MBR, or a protective MBR with a GPT header and entries
// that claim any count and size). No read may leave the disk or the record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "irlib/src/IrPartitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const U32 room = U32(data[0] | data[1] << 8) % 20000;
    std::vector<U8> record(room, 0);
    auto* info = reinterpret_cast<QJ_PARTITION_INFO_T*>(record.empty() ? nullptr : record.data());
    if (info == nullptr)
        return 0;
    std::vector<U8> disk(data + 2, data + size);
    qjir::ReadPartitionTable(disk.data(), disk.size(), info, room);
    return 0;
}
