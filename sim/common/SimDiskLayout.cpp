// Partition layouts of simulated disks and the sectors that hold them.
#include "sim/common/SimDiskLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

namespace simcommon {

namespace {

struct NamedGuid {
    const char* name;
    uint8_t bytes[16];  // on-disk (mixed-endian) order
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

constexpr size_t kNameChars = 36;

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

// An entry of a partition list: an object of those members only.
void checkEntry(const Json& e, const std::string& w, std::initializer_list<const char*> known) {
    if (!e.is_object())
        fail(w, "not an object");
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
            fail(w + "." + it.key(), "unknown member");
    }
}

void checkMbr(const Json& list, const std::string& where) {
    if (!list.is_array() || list.size() > 4)
        fail(where, "not a list of at most 4 partition entries");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        const std::string w = where + "[" + std::to_string(i) + "]";
        checkEntry(e, w, {"boot", "type", "first", "sectors"});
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
        checkEntry(e, w, {"type", "first", "last", "name"});
        if (e.contains("type") && (!e["type"].is_string() || !diskLayoutTypeGuid(e["type"])))
            fail(w + ".type", "not one of efi, msr, basic, linux");
        if (e.contains("name") && (!e["name"].is_string() || e["name"].get<std::string>().size() > kNameChars))
            fail(w + ".name", "not a text of at most 36 characters");
        unsignedMember(e, "first", w, ~0ULL, 0);
        unsignedMember(e, "last", w, ~0ULL, 0);
    }
}

void putLe(uint8_t* at, size_t n, U64 v) { putLittleEndian(at, n, v); }

U64 numOf(const Json& obj, const char* key) { return num(obj, key, 0); }

// FNV-1a over the seed and a salt: GUIDs and signatures that stay put for a
// disk from one run to the next.
U64 hashOf(const std::string& seed, U64 salt) {
    U64 h = 0xCBF29CE484222325ULL ^ salt;
    for (unsigned char c : seed) {
        h ^= c;
        h *= 0x100000001B3ULL;
    }
    h ^= salt * 0x9E3779B97F4A7C15ULL;
    h *= 0x100000001B3ULL;
    return h;
}

// A random-style (version 4) GUID of the seed.
void guidOf(const std::string& seed, U64 salt, uint8_t out[16]) {
    putLe(out, 8, hashOf(seed, salt));
    putLe(out + 8, 8, hashOf(seed, salt + 0x51));
    out[7] = static_cast<uint8_t>((out[7] & 0x0F) | 0x40);
    out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80);
}

void entryBytes(const Json& e, size_t index, const std::string& seed, uint8_t out[kGptEntrySize]) {
    std::memset(out, 0, kGptEntrySize);
    const uint8_t* type = diskLayoutTypeGuid(e.value("type", std::string("basic")));
    std::memcpy(out, type, 16);
    guidOf(seed, 0x1000 + index, out + 16);
    putLe(out + 32, 8, numOf(e, "first"));
    putLe(out + 40, 8, numOf(e, "last"));
    const std::string name = e.value("name", std::string());
    for (size_t c = 0; c < name.size() && c < kNameChars; ++c)
        out[56 + 2 * c] = static_cast<uint8_t>(name[c]);
}

// The whole entry array (small: at most 1024 entries of 128 bytes).
std::vector<uint8_t> entryArray(const Json& disk, const std::string& seed) {
    const U64 count = diskLayoutGptEntries(disk);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kGptEntrySize, 0);
    const Json& list = disk["gpt"];
    for (size_t i = 0; i < list.size() && i < count; ++i)
        entryBytes(list[i], i, seed, &bytes[i * kGptEntrySize]);
    return bytes;
}

void gptHeader(const Json& disk, U64 sectors, const std::string& seed, bool backup,
               const std::vector<uint8_t>& entries, uint8_t out[512]) {
    const U64 count = diskLayoutGptEntries(disk);
    const U64 entrySectors = (count * kGptEntrySize + 511) / 512;
    std::memcpy(out, "EFI PART", 8);
    putLe(out + 8, 4, 0x00010000);  // revision 1.0
    putLe(out + 12, 4, 92);
    putLe(out + 24, 8, backup ? sectors - 1 : 1);
    putLe(out + 32, 8, backup ? 1 : sectors - 1);
    putLe(out + 40, 8, 2 + entrySectors);
    putLe(out + 48, 8, sectors - 2 - entrySectors);
    guidOf(seed, 0x77, out + 56);
    putLe(out + 72, 8, backup ? sectors - 1 - entrySectors : 2);
    putLe(out + 80, 4, count);
    putLe(out + 84, 4, kGptEntrySize);
    putLe(out + 88, 4, crc32(entries.data(), entries.size()));
    putLe(out + 16, 4, crc32(out, 92));
}

}  // namespace

const uint8_t* diskLayoutTypeGuid(const std::string& name) {
    for (const NamedGuid& g : kGuids) {
        if (name == g.name)
            return g.bytes;
    }
    return nullptr;
}

void checkDiskLayout(const Json& disk, const std::string& w) {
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

uint64_t diskLayoutGptEntries(const Json& disk) {
    if (!disk.is_object() || !disk.contains("gpt"))
        return 0;
    return disk.contains("gptEntries") ? numOf(disk, "gptEntries") : 128;
}

std::vector<unsigned> diskLayoutPartitionNumbers(const Json& disk) {
    std::vector<unsigned> out;
    if (!disk.is_object())
        return out;
    if (disk.contains("mbr")) {
        const Json& list = disk["mbr"];
        for (size_t i = 0; i < list.size(); ++i) {
            if (numOf(list[i], "sectors") != 0)
                out.push_back(static_cast<unsigned>(i + 1));
        }
    } else if (disk.contains("gpt")) {
        for (size_t i = 0; i < disk["gpt"].size(); ++i)
            out.push_back(static_cast<unsigned>(i + 1));
    }
    return out;
}

void diskLayoutSector(const Json& disk, uint64_t sectors, const std::string& seed, uint64_t lba,
                      uint8_t out[512]) {
    std::memset(out, 0, 512);
    if (!disk.is_object() || lba >= sectors)
        return;
    const bool gpt = disk.contains("gpt");
    if (lba == 0) {
        putLe(out + 440, 4, hashOf(seed, 0x440));  // disk signature
        out[510] = 0x55;
        out[511] = 0xAA;
        if (gpt) {
            uint8_t* e = out + 446;
            e[2] = 0x02;  // CHS of LBA 1
            e[4] = 0xEE;
            e[5] = e[6] = e[7] = 0xFF;
            putLe(e + 8, 4, 1);
            putLe(e + 12, 4, sectors - 1 > 0xFFFFFFFF ? 0xFFFFFFFF : sectors - 1);
            return;
        }
        const Json& list = disk["mbr"];
        for (size_t i = 0; i < list.size() && i < 4; ++i) {
            uint8_t* e = out + 446 + 16 * i;
            e[0] = list[i].value("boot", false) ? 0x80 : 0x00;
            e[4] = static_cast<uint8_t>(numOf(list[i], "type"));
            putLe(e + 8, 4, numOf(list[i], "first"));
            putLe(e + 12, 4, numOf(list[i], "sectors"));
        }
        return;
    }
    if (!gpt)
        return;
    const U64 count = diskLayoutGptEntries(disk);
    const U64 entrySectors = (count * kGptEntrySize + 511) / 512;
    if (sectors < 3 + 2 * entrySectors)
        return;  // too small to hold the table: nothing but the protective MBR
    const bool primaryEntries = lba >= 2 && lba < 2 + entrySectors;
    const bool backupEntries = lba >= sectors - 1 - entrySectors && lba < sectors - 1;
    if (lba != 1 && lba != sectors - 1 && !primaryEntries && !backupEntries)
        return;
    const std::vector<uint8_t> entries = entryArray(disk, seed);
    if (lba == 1 || lba == sectors - 1) {
        gptHeader(disk, sectors, seed, lba != 1, entries, out);
        return;
    }
    const U64 first = (primaryEntries ? lba - 2 : lba - (sectors - 1 - entrySectors)) * 512;
    for (U64 b = 0; b < 512 && first + b < entries.size(); ++b)
        out[b] = entries[static_cast<size_t>(first + b)];
}

void putLittleEndian(uint8_t* at, size_t n, uint64_t v) {
    for (size_t i = 0; i < n; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t crc32Reflected(uint32_t crc, const uint8_t* data, size_t size) {
    // A byte at a time from a table: the simulated adapters check a 64 KiB
    // boot block on every image read, and a bit at a time that was a third of
    // a simulated run.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu];
    return crc;
}

uint32_t crc32(const uint8_t* data, size_t size) { return ~crc32Reflected(0xFFFFFFFFu, data, size); }

}  // namespace simcommon
