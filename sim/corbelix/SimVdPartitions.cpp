// What a virtual drive holds at its start, read through its SCSI
// pass-through: an MBR, or a protective MBR with a GPT header and entries,
// as the controller's "vdPartitions" member gives them by target id; every
// other block reads as zeros.
#include <cstring>
#include <string>

#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

constexpr U32 kGptEntrySize = 128;
constexpr U32 kGptArrayLba = 2;
constexpr U64 kMaxGptEntries = 1024;

struct NamedGuid {
    const char* name;
    U8 bytes[16];  // on-disk (mixed-endian) order
};

const NamedGuid kGuids[] = {
    {"efi",
     {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9,
      0x3B}},
    {"msr",
     {0x16, 0xE3, 0xC9, 0xE3, 0x5C, 0x0B, 0xB8, 0x4D, 0x81, 0x7D, 0xF9, 0x2D, 0xF0, 0x02, 0x15,
      0xAE}},
    {"basic",
     {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99,
      0xC7}},
    {"linux",
     {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47, 0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D,
      0xE4}},
};

const NamedGuid* guidNamed(const std::string& name) {
    for (const NamedGuid& g : kGuids) {
        if (name == g.name)
            return &g;
    }
    return nullptr;
}

void fail(const std::string& where, const std::string& why) {
    throw ScenarioError(where + ": " + why);
}

U64 unsignedMember(const Json& obj, const char* key, const std::string& where, U64 max,
                   U64 fallback) {
    if (!obj.contains(key))
        return fallback;
    U64 v = 0;
    if (!parseUnsigned(obj[key], v) || v > max)
        fail(where + "." + key, "not a number of 0 to " + std::to_string(max));
    return v;
}

void checkMbr(const Json& list, const std::string& where) {
    if (!list.is_array() || list.size() > 4)
        fail(where, "not a list of at most 4 partition entries");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string w = where + "[" + std::to_string(i) + "]";
        if (!e.is_object())
            fail(w, "not an object");
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "boot" && it.key() != "type" && it.key() != "first" &&
                it.key() != "sectors")
                fail(w + "." + it.key(), "unknown member");
        }
        if (e.contains("boot") && !e["boot"].is_boolean())
            fail(w + ".boot", "not true or false");
        unsignedMember(e, "type", w, 0xFF, 0);
        unsignedMember(e, "first", w, 0xFFFFFFFF, 0);
        unsignedMember(e, "sectors", w, 0xFFFFFFFF, 0);
    }
}

void checkGpt(const Json& list, const std::string& where) {
    if (!list.is_array() || list.size() > kMaxGptEntries)
        fail(where, "not a list of at most 1024 partition entries");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string w = where + "[" + std::to_string(i) + "]";
        if (!e.is_object())
            fail(w, "not an object");
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "type" && it.key() != "first" && it.key() != "last")
                fail(w + "." + it.key(), "unknown member");
        }
        if (e.contains("type") && (!e["type"].is_string() || !guidNamed(e["type"])))
            fail(w + ".type", "not one of efi, msr, basic, linux");
        unsignedMember(e, "first", w, ~0ULL, 0);
        unsignedMember(e, "last", w, ~0ULL, 0);
    }
}

// {"<target id>": {"mbr": [...]}} or {"<target id>": {"gpt": [...],
// "gptEntries": n}}; a GPT disk has its protective MBR built for it.
void checkPartitions(const Json& value, const std::string& where) {
    if (!value.is_object())
        fail(where, "not an object of target ids");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string w = where + "." + it.key();
        U64 tid = 0;
        if (!parseUnsigned(Json(it.key()), tid) || tid > 0xFFFF)
            fail(w, "not a target id");
        const Json& disk = it.value();
        if (!disk.is_object() || (disk.contains("mbr") == disk.contains("gpt")))
            fail(w, "not an object with either \"mbr\" or \"gpt\"");
        for (auto m = disk.begin(); m != disk.end(); ++m) {
            if (m.key() != "mbr" && m.key() != "gpt" && m.key() != "gptEntries")
                fail(w + "." + m.key(), "unknown member");
        }
        if (disk.contains("mbr"))
            checkMbr(disk["mbr"], w + ".mbr");
        if (disk.contains("gpt")) {
            checkGpt(disk["gpt"], w + ".gpt");
            const U64 n = unsignedMember(disk, "gptEntries", w, 0xFFFFFFFF, 128);
            if (n < disk["gpt"].size())
                fail(w + ".gptEntries", "fewer than the entries given");
        } else if (disk.contains("gptEntries")) {
            fail(w + ".gptEntries", "only with \"gpt\"");
        }
    }
}

ControllerMember partitionsMember{"vdPartitions", checkPartitions};

void putLe(U8* at, size_t n, U64 v) {
    for (size_t i = 0; i < n; ++i)
        at[i] = static_cast<U8>(v >> (8 * i));
}

U64 numOf(const Json& obj, const char* key) {
    U64 v = 0;
    return obj.contains(key) && parseUnsigned(obj[key], v) ? v : 0;
}

void mbrBlock(const Json& disk, U64 vdBlocks, Bytes& block) {
    block[510] = 0x55;
    block[511] = 0xAA;
    if (disk.contains("gpt")) {
        U8* e = &block[446];
        e[4] = 0xEE;
        putLe(e + 8, 4, 1);
        putLe(e + 12, 4, vdBlocks - 1 > 0xFFFFFFFF ? 0xFFFFFFFF : vdBlocks - 1);
        return;
    }
    const Json& list = disk["mbr"];
    for (size_t i = 0; i < list.size(); ++i) {
        U8* e = &block[446 + 16 * i];
        e[0] = list[i].value("boot", false) ? 0x80 : 0x00;
        e[4] = static_cast<U8>(numOf(list[i], "type"));
        putLe(e + 8, 4, numOf(list[i], "first"));
        putLe(e + 12, 4, numOf(list[i], "sectors"));
    }
}

void gptHeaderBlock(const Json& disk, U64 vdBlocks, Bytes& block) {
    std::memcpy(block.data(), "EFI PART", 8);
    putLe(&block[8], 4, 0x00010000);  // revision 1.0
    putLe(&block[12], 4, 92);
    putLe(&block[24], 8, 1);
    putLe(&block[32], 8, vdBlocks - 1);
    putLe(&block[72], 8, kGptArrayLba);
    putLe(&block[80], 4, disk.contains("gptEntries") ? numOf(disk, "gptEntries") : 128);
    putLe(&block[84], 4, kGptEntrySize);
}

// The entry bytes that fall into block `lba` of the entry array.
void gptEntriesBlock(const Json& disk, U64 lba, U32 blockSize, Bytes& block) {
    const Json& list = disk["gpt"];
    const U64 first = (lba - kGptArrayLba) * blockSize;
    for (size_t i = 0; i < list.size(); ++i) {
        const U64 at = U64(i) * kGptEntrySize;
        if (at + kGptEntrySize <= first || at >= first + blockSize)
            continue;
        U8 entry[kGptEntrySize] = {0};
        const NamedGuid* g = guidNamed(list[i].value("type", std::string("basic")));
        std::memcpy(entry, g->bytes, 16);
        entry[16] = static_cast<U8>(i + 1);  // a partition GUID of its own
        putLe(entry + 32, 8, numOf(list[i], "first"));
        putLe(entry + 40, 8, numOf(list[i], "last"));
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
    if (cdb[0] == 0x28) {
        lba = U64(cdb[2]) << 24 | U64(cdb[3]) << 16 | U64(cdb[4]) << 8 | cdb[5];
        blocks = U32(cdb[7]) << 8 | cdb[8];
    } else {
        for (int i = 0; i < 8; ++i)
            lba = lba << 8 | cdb[2 + i];
        blocks = U32(cdb[10]) << 24 | U32(cdb[11]) << 16 | U32(cdb[12]) << 8 | cdb[13];
    }
    if (lba >= v->blocks || blocks > v->blocks - lba) {
        checkCondition(a, 0x05, 0x21, 0x00);  // logical block address out of range
        return a;
    }
    // The initiator's buffer decides how much comes back; no more blocks are
    // built than it can take.
    const U64 room = allocation / blockSize + (allocation % blockSize ? 1 : 0);
    const U32 built = static_cast<U32>(blocks < room ? blocks : room);
    const Json& disk = member(member(ctrl, "vdPartitions"), std::to_string(v->targetId).c_str());
    a.data.assign(size_t(built) * blockSize, 0);
    for (U32 i = 0; i < built && disk.is_object(); ++i) {
        Bytes block(blockSize, 0);
        const U64 at = lba + i;
        const bool gpt = disk.contains("gpt");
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
