// What a virtual drive holds at its start, read through its SCSI
// pass-through: an MBR, or a protective MBR with a GPT header and entries,
// as the controller's "vdPartitions" member gives them by target id; every
// other block reads as zeros.
#include <cstring>
#include <string>

#include "sim/common/SimDiskLayout.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

// Answers block reads of a virtual drive by computing the blocks from the scenario on demand, so
// no disk image is kept. The registered check judges the layouts, and virtualDriveRead then finds
// the drive, decodes and bounds the request, and picks a builder by block address. The builders
// share no state: they get a zeroed block and write just their own fields into it, so whatever
// they leave untouched reads as zeros.
constexpr U32 kGptEntrySize = simcommon::kGptEntrySize;
constexpr U32 kGptArrayLba = 2;

// {"<target id>": {"mbr": [...]}} or {"<target id>": {"gpt": [...],
// "gptEntries": n}}; a GPT disk has its protective MBR built for it.
void checkPartitions(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object of target ids");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string w = where + "." + it.key();
        U64 tid = 0;
        // The key is text, so it is wrapped as a JSON value for the number parser. The cap of
        // 0xFFFF matches the 16-bit target id the read looks the drive up by.
        if (!parseUnsigned(Json(it.key()), tid) || tid > 0xFFFF)
            throw ScenarioError(w + ": not a target id");
        simcommon::checkDiskLayout(it.value(), w);
    }
}

ControllerMember partitionsMember{"vdPartitions", checkPartitions};

using simcommon::putLittleEndian;

U64 numOf(const Json& obj, const char* key) { return num(obj, key, 0); }

void mbrBlock(const Json& disk, U64 vdBlocks, Bytes& block) {
    block[510] = 0x55;
    block[511] = 0xAA;
    if (disk.contains("gpt")) {
        U8* e = &block[446];
        e[4] = 0xEE;
        putLittleEndian(e + 8, 4, 1);
        // The sector count of an MBR entry has 32 bits, so it is capped: 1000 blocks give 999,
        // 5,000,000,000 blocks give 0xFFFFFFFF.
        putLittleEndian(e + 12, 4, vdBlocks - 1 > 0xFFFFFFFF ? 0xFFFFFFFF : vdBlocks - 1);
        return;
    }
    const Json& list = disk["mbr"];
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries take 16 bytes each from offset 446, so a fourth one ends at 510, where the
        // signature begins; the list must hold no more than four.
        U8* e = &block[446 + 16 * i];
        e[0] = list[i].value("boot", false) ? 0x80 : 0x00;
        e[4] = static_cast<U8>(numOf(list[i], "type"));
        putLittleEndian(e + 8, 4, numOf(list[i], "first"));
        putLittleEndian(e + 12, 4, numOf(list[i], "sectors"));
    }
}

void gptHeaderBlock(const Json& disk, U64 vdBlocks, Bytes& block) {
    std::memcpy(block.data(), "EFI PART", 8);
    putLittleEndian(&block[8], 4, 0x00010000);  // revision 1.0
    putLittleEndian(&block[12], 4, 92);
    putLittleEndian(&block[24], 8, 1);
    putLittleEndian(&block[32], 8, vdBlocks - 1);
    putLittleEndian(&block[72], 8, kGptArrayLba);
    putLittleEndian(&block[80], 4, disk.contains("gptEntries") ? numOf(disk, "gptEntries") : 128);
    putLittleEndian(&block[84], 4, kGptEntrySize);
}

// The entry bytes that fall into block `lba` of the entry array.
void gptEntriesBlock(const Json& disk, U64 lba, U32 blockSize, Bytes& block) {
    const Json& list = disk["gpt"];
    const U64 first = (lba - kGptArrayLba) * blockSize;
    for (size_t i = 0; i < list.size(); ++i) {
        const U64 at = U64(i) * kGptEntrySize;
        // Skips entries wholly before or after this block. With 512-byte blocks and 128-byte
        // entries, block 3 starts at array byte 512: entry 3 ends exactly there and is skipped,
        // entry 4 starts there and is kept.
        if (at + kGptEntrySize <= first || at >= first + blockSize)
            continue;
        U8 entry[kGptEntrySize] = {0};
        std::memcpy(entry, simcommon::diskLayoutTypeGuid(list[i].value("type", std::string("basic"))), 16);
        entry[16] = static_cast<U8>(i + 1);  // a partition GUID of its own
        putLittleEndian(entry + 32, 8, numOf(list[i], "first"));
        putLittleEndian(entry + 40, 8, numOf(list[i], "last"));
        const std::string name = list[i].value("name", std::string());
        // GPT names are UTF-16LE in a field of 36 units. Writing every second byte of the zeroed
        // entry widens the text, so "ab" becomes 61 00 62 00; anything past 36 characters is
        // dropped.
        for (size_t c = 0; c < name.size() && c < 36; ++c)
            entry[56 + 2 * c] = static_cast<U8>(name[c]);
        // Copying byte by byte with a range test lets an entry that straddles a block boundary
        // appear partly in each block.
        for (U32 b = 0; b < kGptEntrySize; ++b) {
            const U64 pos = at + b;
            if (pos >= first && pos < first + blockSize)
                block[pos - first] = entry[b];
        }
    }
}

}  // namespace

ScsiAnswer virtualDriveRead(const Json& ctrl, const Json& vd, const U8* cdb, U32 allocation) {
    ScsiAnswer a;
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    const CfgVirtualDrive* v = cfg.virtualDrive(static_cast<U16>(num(vd, "targetId")));
    if (!v) {
        checkCondition(a, 0x02, 0x04, 0x00);  // not ready
        return a;
    }
    U32 blockSize = 512;
    for (const CfgDrive& d : cfg.drives) {
        if (d.diskGroup == static_cast<int>(v->diskGroup)) {
            blockSize = d.blockSize;
            break;
        }
    }
    U64 lba = 0;
    U32 blocks = 0;
    // Both forms are big-endian. Any opcode other than 0x28 is decoded as the 16-byte form, so the
    // caller must then supply a CDB of at least 14 readable bytes.
    if (cdb[0] == 0x28) {
        lba = U64(cdb[2]) << 24 | U64(cdb[3]) << 16 | U64(cdb[4]) << 8 | cdb[5];
        blocks = U32(cdb[7]) << 8 | cdb[8];
    } else {
        for (int i = 0; i < 8; ++i)
            lba = lba << 8 | cdb[2 + i];
        blocks = U32(cdb[10]) << 24 | U32(cdb[11]) << 16 | U32(cdb[12]) << 8 | cdb[13];
    }
    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow of
    // lba + blocks. On a drive of 1000 blocks, a read at 990 may ask for 10 blocks but not 11.
    if (lba >= v->blocks || blocks > v->blocks - lba) {
        checkCondition(a, 0x05, 0x21, 0x00);  // logical block address out of range
        return a;
    }
    // The initiator's buffer decides how much comes back; no more blocks are
    // built than it can take.
    const U64 room = allocation / blockSize + (allocation % blockSize ? 1 : 0);
    // Room is rounded up to whole blocks, so the data can exceed the allocation: 1000 bytes at 512
    // per block build two blocks, or 1024 bytes. The range check above still judged the full count
    // requested.
    const U32 built = static_cast<U32>(blocks < room ? blocks : room);
    const Json& disk = member(member(ctrl, "vdPartitions"), std::to_string(v->targetId).c_str());
    a.data.assign(size_t(built) * blockSize, 0);
    for (U32 i = 0; i < built && disk.is_object(); ++i) {
        Bytes block(blockSize, 0);
        const U64 at = lba + i;
        const bool gpt = disk.contains("gpt");
        // An absent "gptEntries" counts as 128, while an explicit 0 stays 0. The added block
        // covers a remainder lost in the division.
        const U64 entryBlocks =
            gpt ? (numOf(disk, "gptEntries") == 0 && !disk.contains("gptEntries")
                       ? 128
                       : numOf(disk, "gptEntries")) *
                          kGptEntrySize / blockSize +
                      1
                : 0;
        if (at == 0)
            mbrBlock(disk, v->blocks, block);
        else if (gpt && at == 1)
            gptHeaderBlock(disk, v->blocks, block);
        else if (gpt && at >= kGptArrayLba && at < kGptArrayLba + entryBlocks)
            gptEntriesBlock(disk, at, blockSize, block);
        std::memcpy(&a.data[size_t(i) * blockSize], block.data(), blockSize);
    }
    return a;
}

}  // namespace corbelixsim
