// The integrated-RAID library's host side: free drives and volumes mapped to
// the host's disks, the partition tables of those disks, the by-id links and
// the rescan after a configuration change, against the stand-in's host.
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjHostMap.h"
#include "irlib/src/IrHostMap.h"
#include "irlib/src/IrMembers.h"
#include "irlib/src/IrPartitions.h"
#include "irlib/src/QjIrLib.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irtest::Json;
// Checks how host disks are matched to controller drives and volumes, and how their partition
// tables are read. The first tests feed byte images, names and VPD pages straight to the parsing
// and comparison functions. The later ones start a simulated host from a JSON fixture, often
// altered first, then send library commands and compare the answers with the host's own UID list,
// its call log and its clock. A volume map supplies the device number that the partition command
// then takes, so most scenarios run start, map, partitions in that order. Faults are injected
// after start, once the library is initialised.
constexpr U32 kCtrl = 0x04000000u;
// The code expected when a host storage call fails, as opposed to the QJ_STATUS codes for bad
// arguments or tables and the 0x4022 of a refused controller page.
constexpr U32 kStorageFailed = 0xFFFFFFFFu;

// ---- images built here --------------------------------------------------------------------

void put32(std::vector<U8>& b, size_t at, U32 v) { std::memcpy(b.data() + at, &v, 4); }

// One MBR slot in the terms of the test. An initialiser of all zeros makes an unused slot, which
// still takes up its place in the table.
struct MbrEntry {
    U8 boot, type;
    U32 first, sectors;
};
// Builds a single 512-byte sector. Slots start at byte 446 and take 16 bytes each, so four end
// exactly at 510, where the signature begins. A fifth would write past the sector, so pass at most
// four.
std::vector<U8> mbr(const std::vector<MbrEntry>& entries) {
    std::vector<U8> disk(512, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 446 + 16 * i;
        disk[at] = entries[i].boot;
        disk[at + 4] = entries[i].type;
        // Start and length are 32-bit fields at offsets 8 and 12 of the slot. The bytes between,
        // which hold the CHS addresses, stay zero.
        put32(disk, at + 8, entries[i].first);
        put32(disk, at + 12, entries[i].sectors);
    }
    // The boot signature is written last and marks the sector as an MBR.
    disk[510] = 0x55;
    disk[511] = 0xAA;
    return disk;
}

// GUIDs are given in on-disk order, where the first three groups are little-endian: 28 73 2A C1
// reads as C12A7328. They can therefore be copied and compared with plain memcpy and memcmp.
const U8 kEsp[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
const U8 kBasic[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
// A type GUID whose first byte is 0, still a used entry.
const U8 kZeroFirst[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Both LBAs belong to the partition, so its length is last - first + 1. The name is plain ASCII
// and is widened when the entry is written.
struct GptPart {
    const U8* type;
    U64 first, last;
    const char* name;
};
// A protective MBR, the header at LBA 1 and `count` entries of `size` bytes
// from LBA 2; `entryBlocks` cuts the entry array (-1: whole).
std::vector<U8> gpt(const std::vector<GptPart>& parts, U32 count = 128, U32 size = 128, int entryBlocks = -1,
                    const char* signature = "EFI PART") {
    // Type 0xEE spanning the whole disk is what tells a reader to look for a GPT header in the
    // next sector.
    std::vector<U8> disk = mbr({{0, 0xEE, 1, 0xFFFFFFFF}});
    std::vector<U8> header(512, 0);
    std::memcpy(header.data(), signature, 8);
    // Entry count and entry size sit at bytes 80 and 84 of the header. The other fields, checksums
    // among them, stay zero, so a reader that began to verify them would refuse these images.
    put32(header, 80, count);
    put32(header, 84, size);
    disk.insert(disk.end(), header.begin(), header.end());
    const U64 bytes = U64(count) * size;
    // The array is rounded up to whole sectors: 3 entries of 128 bytes are 384 bytes and take one
    // sector, while 128 entries of 128 bytes are 16384 and take 32.
    std::vector<U8> table(size_t((bytes + 511) / 512 * 512), 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Entries are spaced by the size given in the header, so 256-byte entries lie at 0, 256,
        // 512 and so on. An entry needs at least 128 bytes, as its name field ends there.
        U8* e = table.data() + i * size;
        std::memcpy(e, parts[i].type, 16);
        std::memcpy(e + 32, &parts[i].first, 8);
        std::memcpy(e + 40, &parts[i].last, 8);
        // The name holds at most 36 UTF-16 units. Only the low byte of each is written; the high
        // byte is already zero, which is right for ASCII.
        for (size_t c = 0; parts[i].name[c] && c < 36; ++c)
            e[56 + 2 * c] = U8(parts[i].name[c]);
    }
    // The cut comes after the entries are written, so the header still promises the full array.
    // With 31 blocks, a table that needs 32 is one sector short.
    if (entryBlocks >= 0)
        table.resize(size_t(entryBlocks) * 512);
    disk.insert(disk.end(), table.begin(), table.end());
    return disk;
}

// Keeps the status together with the raw record it belongs to. The record is an 8-byte head
// followed by descriptions of 112 bytes. The accessors do no bounds check, so a caller must first
// know that the buffer reaches that far.
struct Parsed {
    U32 rc;
    std::vector<U8> buffer;
    const QJ_PARTITION_INFO_T* info() const { return reinterpret_cast<const QJ_PARTITION_INFO_T*>(buffer.data()); }
    const QJ_PARTITION_DETAILS_T& d(U32 i) const {
        return reinterpret_cast<const QJ_PARTITION_DETAILS_T*>(buffer.data() + 8)[i];
    }
};
// Runs the reader on an image in memory, without a host. The record starts zeroed, so the refused
// GPT cases can still read a count of 0 from it. With a size below 8, only rc may be looked at.
Parsed parse(const std::vector<U8>& image, U32 size = QJ_PARTITION_INFO_BUFFER_SIZE) {
    Parsed p{0, std::vector<U8>(size, 0)};
    p.rc = qjir::ReadPartitionTable(image.data(), image.size(),
                                    reinterpret_cast<QJ_PARTITION_INFO_T*>(p.buffer.data()), size);
    return p;
}

TEST(IrPartitions, MbrDescribesUsedEntriesInOrder) {
    // 0xF0000000 sectors keep all 32 bits.
    Parsed big = parse(mbr({{0x80, 0x07, 2048, 0xF0000000u}}));
    ASSERT_EQ(0u, big.rc);
    EXPECT_EQ(U32(QJ_PARTITION_STYLE_MBR), big.info()->partitionStyle);
    EXPECT_EQ(1u, big.info()->partitionCount);
    // 0xF0000000 is 4026531840. At 2048 sectors per MB that gives 1966080 MB. A signed 32-bit
    // value anywhere on the way would turn it negative.
    EXPECT_EQ(4026531840ull, big.d(0).numSectors);
    EXPECT_EQ(1966080ull, big.d(0).sizeInMB);
    // The on-disk flag 0x80 is reported as 1, not copied as it stands.
    EXPECT_EQ(1, big.d(0).bootIndicator);
    EXPECT_EQ(0x07, big.d(0).systemId);

    // An empty first entry before the active one: the active one is shown,
    // so its boot flag is seen.
    Parsed second = parse(mbr({{0, 0, 0, 0}, {0x80, 0x83, 2048, 409600}}));
    ASSERT_EQ(0u, second.rc);
    EXPECT_EQ(1u, second.info()->partitionCount);
    EXPECT_EQ(1, second.d(0).bootIndicator);
    EXPECT_EQ(0x83, second.d(0).systemId);
    EXPECT_EQ(409600ull, second.d(0).numSectors);

    // 120 bytes hold one description; all three partitions are counted.
    Parsed three = parse(mbr({{0, 0x0C, 2048, 1000}, {0, 0x83, 4096, 2000}, {0x80, 0x07, 8192, 3000}}), 120);
    ASSERT_EQ(0u, three.rc);
    // The count may exceed the descriptions that fit: 120 bytes are the 8-byte head plus one
    // description of 112. A caller must therefore limit its loop by its own buffer size as well as
    // by this count.
    EXPECT_EQ(3u, three.info()->partitionCount);
    EXPECT_EQ(1000ull, three.d(0).numSectors);

    // Nothing on the disk.
    Parsed raw = parse(std::vector<U8>(4096, 0));
    EXPECT_EQ(0u, raw.rc);
    EXPECT_EQ(0u, raw.info()->partitionCount);
    // A record without room for its head.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), parse(mbr({{0x80, 7, 1, 1}}), 7).rc);
}

TEST(IrPartitions, GptOfStandardTable) {
    Parsed p = parse(gpt({{kEsp, 2048, 206847, "EFI system partition"}, {kBasic, 206848, 8386559, "data"}}));
    ASSERT_EQ(0u, p.rc);
    EXPECT_EQ(U32(QJ_PARTITION_STYLE_GPT), p.info()->partitionStyle);
    ASSERT_EQ(2u, p.info()->partitionCount);
    // A GPT entry has no active flag of this kind, so the EFI system partition type is what makes
    // a description bootable.
    EXPECT_EQ(1, p.d(0).bootIndicator);
    // Every description here is expected to carry the protective type 0xEE as its system id; the
    // real type is in the guid field.
    EXPECT_EQ(0xEE, p.d(0).systemId);
    // 206847 - 2048 + 1 is 204800 sectors, which is 100 MB. Leaving out the + 1 would give 204799.
    EXPECT_EQ(204800ull, p.d(0).numSectors);
    EXPECT_EQ(100ull, p.d(0).sizeInMB);
    EXPECT_EQ(0, std::memcmp(p.d(0).guid, kEsp, 16));
    EXPECT_EQ(U16('E'), p.d(0).name[0]);
    EXPECT_EQ(0, p.d(1).bootIndicator);
    // 8386559 - 206848 + 1 is 8179712, again with the last sector included.
    EXPECT_EQ(8179712ull, p.d(1).numSectors);
}

TEST(IrPartitions, GptCases) {
    // Each row pairs an image with the status, the count and the index of the one description that
    // should be bootable.
    struct Case {
        const char* what;
        std::vector<U8> image;
        U32 rc, count;
        int bootAt;  // -1: no bootable description
    };
    // The accepted rows vary entry size, entry count and type GUID. The refused ones break a
    // single table property each, or leave the header or part of the array out of the image.
    const std::vector<Case> cases = {
        {"entries of 256 bytes", gpt({{kBasic, 34, 99, "a"}, {kEsp, 100, 199, "b"}}, 64, 256), 0, 2, 1},
        {"three entries only", gpt({{kEsp, 34, 2081, "esp"}}, 3, 128), 0, 1, 0},
        {"type GUID starting with 0", gpt({{kZeroFirst, 34, 99, "z"}}), 0, 1, -1},
        {"no entries", gpt({}, 0, 128), 0, 0, -1},
        {"signature wrong", gpt({{kEsp, 34, 99, "x"}}, 128, 128, -1, "EFI PARX"), QJ_STATUS_PARTITION_TABLE_INVALID, 0,
         -1},
        {"4097 entries", gpt({}, 4097, 128, 0), QJ_STATUS_PARTITION_TABLE_INVALID, 0, -1},
        {"entry size 100", gpt({}, 128, 100, 0), QJ_STATUS_PARTITION_TABLE_INVALID, 0, -1},
        {"entry size 0", gpt({}, 128, 0, 0), QJ_STATUS_PARTITION_TABLE_INVALID, 0, -1},
        {"entry array cut short", gpt({{kEsp, 34, 99, "x"}}, 128, 128, 31), QJ_STATUS_PARTITION_TABLE_INVALID, 0, -1},
        {"header missing", std::vector<U8>(mbr({{0, 0xEE, 1, 100}})), QJ_STATUS_PARTITION_TABLE_INVALID, 0, -1},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.image);
        EXPECT_EQ(c.rc, p.rc) << c.what;
        // Checked for refused images too: no partition may be reported along with an error.
        EXPECT_EQ(c.count, p.info()->partitionCount) << c.what;
        for (U32 i = 0; i < c.count; ++i)
            EXPECT_EQ(int(i) == c.bootAt ? 1 : 0, p.d(i).bootIndicator) << c.what << " " << i;
    }
}

TEST(IrHostNames, DiskNameRulesOfBothLibraries) {
    struct Case {
        std::string uid;
        qjcore::QJ_DISK_NAME_RULE rule;
        std::string want;  // 16 bytes
    };
    // The three lengths matter. After the "naa." prefix, 36 characters leave 32 digits and 20
    // leave 16, while the third UID has 15 characters in all and so cannot fill the 16-byte field.
    const std::string u36 = "naa.6000a1b2c3d4e5f60718293a4b5c6d7e";
    const std::string u20 = "naa.5000c500a1b2c301";
    const std::string u15 = "mpx.vmhba1:C0:T";
    // Both rules start from the last 16 characters. The tail rule keeps all of them; the
    // terminated rule keeps 15 and puts a NUL in the last place, so the final digit is lost. A
    // 15-character UID comes out the same under both.
    const std::vector<Case> cases = {
        {u36, qjcore::QJ_DISK_NAME_TERMINATED, u36.substr(20, 15) + std::string(1, '\0')},
        {u15, qjcore::QJ_DISK_NAME_TERMINATED, u15 + std::string(1, '\0')},
        {u20, qjcore::QJ_DISK_NAME_TERMINATED, u20.substr(4, 15) + std::string(1, '\0')},
        {u20, qjcore::QJ_DISK_NAME_TAIL16, u20.substr(4, 16)},
        {u36, qjcore::QJ_DISK_NAME_TAIL16, u36.substr(20, 16)},
        {u15, qjcore::QJ_DISK_NAME_TAIL16, u15 + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        U8 name[16];
        // A filler other than zero shows up any byte that the function leaves unwritten, including
        // the closing NUL.
        std::memset(name, 0xEE, sizeof name);
        qjcore::QJSetOsDiskName(name, c.uid.c_str(), c.rule);
        EXPECT_EQ(c.want, std::string(reinterpret_cast<char*>(name), 16)) << c.uid << " " << int(c.rule);
    }
}

TEST(IrHostNames, ByIdLinkTargets) {
    struct Case {
        const char* link;
        size_t room;
        const char* node;  // null: refused
    };
    // A link is accepted only as "../../" and one plain name. The room includes the terminating
    // NUL, so "sdaa" fits in 5 bytes and not in 4. Empty names, "..", further slashes and other
    // prefixes are refused, which keeps the result a name directly inside one directory.
    const Case cases[] = {
        {"../../sdb", 64, "sdb"},       {"../../sdaa", 5, "sdaa"},   {"../../sdaa", 4, nullptr},
        {"../../sd/b", 64, nullptr},    {"../sdb", 64, nullptr},     {"../../", 64, nullptr},
        {"../../..", 64, nullptr},      {"/dev/sdb", 64, nullptr},   {"../../../etc/x", 64, nullptr},
    };
    for (const Case& c : cases) {
        char node[64];
        std::memset(node, 'x', sizeof node);
        const bool ok = qjir::DeviceNodeOfLink(c.link, node, c.room);
        EXPECT_EQ(c.node != nullptr, ok) << c.link;
        if (c.node && ok) {
            EXPECT_STREQ(c.node, node) << c.link;
        }
    }
}

TEST(IrHostNames, Vpd83Comparisons) {
    std::vector<U8> drive(96, 0);
    drive[1] = 0x83;
    // The page length counts the bytes after the 4-byte header, so 12 makes a page of 16 bytes, 0
    // to 15. It holds one binary NAA designator: 4 bytes of its own header and 8 of identifier.
    drive[3] = 12;
    drive[4] = 1;
    drive[5] = 3;
    drive[7] = 8;
    drive[8] = 0x50;
    std::vector<U8> host(drive);
    // The host's buffer is larger than the page, so the comparison has to take its extent from the
    // page length and not from the buffer.
    host.resize(256, 0);
    EXPECT_TRUE(qjcore::QJVpd83Matches(drive.data(), host.data(), host.size()));
    host[3] = 13;  // same designator, other length
    EXPECT_FALSE(qjcore::QJVpd83Matches(drive.data(), host.data(), host.size()));
    host[3] = 12;
    host[15] = 1;  // inside the page
    EXPECT_FALSE(qjcore::QJVpd83Matches(drive.data(), host.data(), host.size()));
    host[15] = 0;
    host[16] = 9;  // past it
    EXPECT_TRUE(qjcore::QJVpd83Matches(drive.data(), host.data(), host.size()));
    // Ten bytes cannot hold the 16-byte page, so there is no match even though the bytes present
    // are equal.
    EXPECT_FALSE(qjcore::QJVpd83Matches(drive.data(), host.data(), 10));

    // A volume's page: NAA first, type 6, bytes 16-23 the WWID.
    std::vector<U8> vol = {0x00, 0x83, 0x00, 0x14, 0x01, 0x03, 0x00, 0x10, 0x60, 1, 2, 3, 4, 5, 6, 7};
    const U64 wwid = 0x1122334455667788ull;
    // The length byte 0x14 is 20, and with the 4-byte header the page comes to 24 bytes.
    vol.resize(24);
    // Copied in the machine's own byte order, which is how the comparison is expected to read the
    // WWID.
    std::memcpy(vol.data() + 16, &wwid, 8);
    EXPECT_TRUE(qjcore::QJVolumeVpd83Matches(vol.data(), vol.size(), wwid));
    EXPECT_FALSE(qjcore::QJVolumeVpd83Matches(vol.data(), vol.size(), wwid + 1));
    // The upper half of byte 8 is the NAA format. With 5 in place of 6, the page is no volume's,
    // whatever the WWID bytes say.
    vol[8] = 0x50;
    EXPECT_FALSE(qjcore::QJVolumeVpd83Matches(vol.data(), vol.size(), wwid));
    vol[8] = 0x60;
    vol[5] = 0x02;
    EXPECT_FALSE(qjcore::QJVolumeVpd83Matches(vol.data(), vol.size(), wwid));
    // At 20 bytes the page ends in the middle of the WWID, so it must be refused before those
    // bytes are compared.
    EXPECT_FALSE(qjcore::QJVolumeVpd83Matches(vol.data(), 20, wwid));
}

// ---- against the stand-in's host ------------------------------------------------------------

Json fixture(const std::string& name) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/" + name + ".json");
    return Json::parse(in).at(0).at("value");
}

// Takes the host description by value, so a scenario finishes its changes before calling this. The
// clock is held first, which lets scenarios compare elapsed simulated time exactly. The ASSERT
// returns from this function only; the calling scenario goes on.
void start(Json hvk) {
    hvksim::holdClock(true);
    irtest::startHost(Json{{"hvk", hvk}});
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
}

struct Volumes {
    U32 rc;
    QJ_DRIVE_DISTRIBUTION_T map;
};
Volumes volumeMap(U32 ctrlId = kCtrl) {
    Volumes v{};
    // The 0xEE filler proves that the library wrote what is checked later. A count of 0 after a
    // failure, or a zero in an unused entry, cannot be left over from the test.
    std::memset(&v.map, 0xEE, sizeof v.map);
    v.rc = irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_LD_DISTRIBUTION, ctrlId, &v.map, sizeof v.map);
    return v;
}

// Sends the partition command as a caller of the library would. The device number is a position in
// the host adapter's UID list. The plain command carries it in one byte and the extended one in
// two, so a number above 255 needs ext: 300 would be cut to 44.
Parsed partitions(U32 deviceNumber, bool ext = false, U32 size = QJ_PARTITION_INFO_BUFFER_SIZE) {
    Parsed p{0, std::vector<U8>(size, 0xEE)};
    QJ_LIB_CMD_PARAM_T c{};
    c.cmdType = QJ_SYSTEM_CMD_TYPE;
    c.cmd = ext ? QJ_GET_PARTITION_INFO_EXT : QJ_GET_PARTITION_INFO;
    c.ctrlId = kCtrl;
    if (ext)
        c.cmdParam_2b[0] = U16(deviceNumber);
    else
        c.cmdParam_1b[0] = U8(deviceNumber);
    c.pData = p.buffer.data();
    c.dataSize = size;
    p.rc = qjir::ProcessLibCommandIR3(&c);
    return p;
}

// Takes all 16 bytes, since a name under the tail rule has no terminator.
std::string diskName(const QJ_DRIVE_DISTRIBUTION_ENTRY_T& e) {
    return std::string(reinterpret_cast<const char*>(e.osDiskName), 16);
}

U32 quietLog(U32, const char*, ...) { return 0; }

// The host adapter's UIDs as the storage library lists them (adapters are
// named vmhba<minor + 1>).
std::vector<std::string> uidsOf(int minor) {
    std::vector<std::string> out;
    qjcore::QJHostUids(quietLog, "test", "vmhba" + std::to_string(minor + 1), &out);
    return out;
}

void defaultVolumeOnGpt() {
    start(fixture("default-host"));
    Volumes v = volumeMap();
    ASSERT_EQ(0u, v.rc);
    ASSERT_EQ(1, v.map.mappedDevicesCount);
    const QJ_DRIVE_DISTRIBUTION_ENTRY_T& e = v.map.entries[0];
    EXPECT_EQ(0u, e.ldNumber);
    const std::vector<std::string> uids = uidsOf(1);
    ASSERT_LT(e.osDriveNumber, uids.size());
    const std::string uid = uids[e.osDriveNumber];
    EXPECT_EQ(36u, uid.size());
    // A volume's UID has 36 characters, so characters 20 to 35 are the 16 that the name field
    // keeps.
    EXPECT_EQ(uid.substr(20), diskName(e));
    EXPECT_EQ(0u, e.reserved);
    EXPECT_EQ(0u, v.map.entries[1].ldNumber);

    // The volume's disk: a GPT with the EFI system partition first, by
    // both partition commands.
    for (bool ext : {false, true}) {
        Parsed p = partitions(e.osDriveNumber, ext);
        ASSERT_EQ(0u, p.rc) << ext;
        EXPECT_EQ(U32(QJ_PARTITION_STYLE_GPT), p.info()->partitionStyle);
        ASSERT_EQ(2u, p.info()->partitionCount);
        EXPECT_EQ(1, p.d(0).bootIndicator);
        EXPECT_EQ(204800ull, p.d(0).numSectors);
        EXPECT_EQ(0, p.d(1).bootIndicator);
        // The rest of the caller's record is zero-filled.
        EXPECT_EQ(0, p.buffer[8 + 2 * 112]);
    }
    // A device number past the host's disks, and a missing record.
    EXPECT_EQ(kStorageFailed, partitions(U32(uids.size())).rc);
    QJ_LIB_CMD_PARAM_T c{};
    c.cmdType = QJ_SYSTEM_CMD_TYPE;
    c.cmd = QJ_GET_PARTITION_INFO;
    c.dataSize = 100;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::ProcessLibCommandIR3(&c));
}

void unpresentedVolumeAfterRetry() {
    Json hvk = fixture("ir-two-volumes");
    irctrl::irOf(hvk)["volumes"][1]["hostPresented"] = false;
    start(hvk);
    const uint64_t before = hvksim::clockMs();
    Volumes v = volumeMap();
    // Both volumes were read; the one not on the host is left out after
    // the second look, a second later.
    EXPECT_EQ(0u, v.rc);
    ASSERT_EQ(1, v.map.mappedDevicesCount);
    EXPECT_EQ(0u, v.map.entries[0].ldNumber);
    // The held clock moves with the library's own waiting, so the second look costs no real time
    // here.
    EXPECT_GE(hvksim::clockMs() - before, 1000u);
    const std::vector<Json> asked = irctrl::linesFrom(0, {{"kind", "storage"}, {"call", "activeDeviceUIDs"}});
    // One UID listing per look. It is counted now because the second map below would add to the
    // same log.
    EXPECT_EQ(2u, asked.size());

    // Once rescanned, both are placed at the first look.
    ASSERT_EQ(0u, qjir::Rescan(kCtrl));
    const uint64_t second = hvksim::clockMs();
    v = volumeMap();
    EXPECT_EQ(0u, v.rc);
    EXPECT_EQ(2, v.map.mappedDevicesCount);
    EXPECT_EQ(1u, v.map.entries[1].ldNumber);
    EXPECT_LT(hvksim::clockMs() - second, 1000u);
}

// A fault to inject and the status the map command must then return unchanged.
struct MapFailure {
    const char* what;
    const char* fault;
    U32 rc;
};
// A refused controller page keeps its own code: iocStatus 34 is 0x22, the low byte of 0x4022. The
// host-side failures all come back as the one storage code.
const MapFailure kMapFailures[] = {
    {"volume page 1 refused", R"({"kind":"mpi","function":"0x04","pageKey":"8/1","iocStatus":34})", 0x4022},
    {"host adapter unknown", R"({"kind":"storage","program":"mapBusSlotFunc","errno":"EIO"})", kStorageFailed},
    {"UID list fails", R"({"kind":"storage","program":"activeDeviceUIDs","errno":"EIO"})", kStorageFailed},
    {"host page fails", R"({"kind":"storage","program":"vpd83","errno":"EIO"})", kStorageFailed},
    {"paths fail", R"({"kind":"storage","program":"channelsTargetsLuns","errno":"EIO"})", kStorageFailed},
};

void volumeMapFailure(const MapFailure& c) {
    start(fixture("ir-two-volumes"));
    hvksim::injectFault(c.fault);
    Volumes v = volumeMap();
    EXPECT_EQ(c.rc, v.rc) << c.what;
    // A failed map must also be empty, so that a caller who overlooks the status finds no entries
    // to act on.
    EXPECT_EQ(0, v.map.mappedDevicesCount) << c.what;
}

void hostileUidCount() {
    // Hostile counts are held to the room the library gave.
    start(fixture("ir-two-volumes"));
    hvksim::injectFault(R"({"kind":"storage","program":"activeDeviceUIDs","hostile":true})");
    Volumes v = volumeMap();
    // Only the bound is checked, not the status: the fixture has two volumes, so no more than two
    // can be mapped.
    EXPECT_LE(v.map.mappedDevicesCount, 2);
}

void twoIrAdapters() {
    // A second IR adapter (its own PCI location and volumes) beside the
    // first: each controller's map holds its own volumes only.
    Json hvk = fixture("ir-two-volumes");
    // This is a copy, taken before the adapter list grows. Changes to it leave the first adapter
    // as it was.
    Json second = irctrl::irOf(hvk);
    second["minor"] = 2;
    second["iocNumber"] = 2;
    second["pci"]["bus"] = 120;
    // With one volume left against the first adapter's two, a map that mixed the controllers would
    // show a wrong count.
    second["volumes"].erase(1);
    hvk["adapters"].push_back(second);
    start(hvk);
    Volumes first = volumeMap(kCtrl);
    Volumes other = volumeMap(kCtrl + 1);
    ASSERT_EQ(0u, first.rc);
    ASSERT_EQ(0u, other.rc);
    EXPECT_EQ(2, first.map.mappedDevicesCount);
    ASSERT_EQ(1, other.map.mappedDevicesCount);
    EXPECT_EQ(0u, other.map.entries[0].ldNumber);
    const std::vector<std::string> uids = uidsOf(2);
    ASSERT_LT(other.map.entries[0].osDriveNumber, uids.size());
    // The number must point into the list of the second adapter, minor 2 and so vmhba3. The name
    // proves that it was not looked up in the first adapter's list.
    EXPECT_EQ(uids[other.map.entries[0].osDriveNumber].substr(20), diskName(other.map.entries[0]));
}

void consoleEnvironmentByIdLinks() {
    Json hvk = fixture("default-host");
    hvk["platform"]["console"] = true;
    start(hvk);
    Volumes v = volumeMap();
    ASSERT_EQ(0u, v.rc);
    ASSERT_EQ(1, v.map.mappedDevicesCount);
    const U32 n = v.map.entries[0].osDriveNumber;
    Parsed p = partitions(n);
    ASSERT_EQ(0u, p.rc);
    EXPECT_EQ(2u, p.info()->partitionCount);
    const std::string uid = uidsOf(1).at(n);
    char node[64] = {};
    ASSERT_EQ(0u, qjir::map_deviceUID_to_device_node(uid.c_str(), node, sizeof node));
    EXPECT_EQ('s', node[0]);
    // Expects the lookup to fail: a return of 0 would make the right-hand side 1 and not match.
    EXPECT_EQ(0u, qjir::map_deviceUID_to_device_node("naa.1234", node, sizeof node) == 0 ? 1u : 0u);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::map_deviceUID_to_device_node(nullptr, node, sizeof node));

    // A link of 4096 characters is refused, and so is the partition read.
    hvksim::injectFault(R"({"kind":"fs","hostile":true})");
    EXPECT_NE(0u, qjir::map_deviceUID_to_device_node(uid.c_str(), node, sizeof node));
    EXPECT_EQ(U32(QJ_STATUS_PARTITION_TABLE_INVALID), partitions(n).rc);
}

void hostileUidRefused() {
    Json hvk = fixture("default-host");
    hvk["host"]["disks"]["1/0x0452"]["uid"] = "naa.600/../../etc/passwd";
    start(hvk);
    Volumes v = volumeMap();
    ASSERT_EQ(0u, v.rc);
    ASSERT_EQ(1, v.map.mappedDevicesCount);
    // Marks the log after the map, so the check below sees only what the partition read does.
    const size_t m = irctrl::mark();
    EXPECT_EQ(U32(QJ_STATUS_PARTITION_TABLE_INVALID), partitions(v.map.entries[0].osDriveNumber).rc);
    // The status alone could also come from a failed open. The empty log shows that the UID was
    // turned down before any path was opened.
    EXPECT_TRUE(irctrl::linesFrom(m, {{"kind", "fs"}, {"call", "open"}}).empty());
}

void freeDrivesMap() {
    start(fixture("default-host"));
    QJ_DRIVE_DISTRIBUTION_T map;
    std::memset(&map, 0xEE, sizeof map);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_PD_DISTRIBUTION, kCtrl, &map, sizeof map));
    // Drives in no volume and no spare: 0x000D and 0x000E (0x000F is an
    // enclosure processor the host does not present).
    ASSERT_EQ(2, map.mappedDevicesCount);
    const std::vector<std::string> uids = uidsOf(1);
    for (int i = 0; i < map.mappedDevicesCount; ++i) {
        bool found = false;
        // The order of the drives is not assumed; each name has only to match some 16-digit UID on
        // this adapter.
        for (const std::string& u : uids)
            found = found || (u.size() == 20 && u.substr(4) == diskName(map.entries[i]));
        EXPECT_TRUE(found) << diskName(map.entries[i]);
        // This map uses the field differently from the volume map, where it is the position in the
        // UID list. It must not be passed to the partition command.
        EXPECT_EQ(0u, map.entries[i].osDriveNumber);  // the LUN
    }
    // One byte less than the structure is refused, so the size has to cover the whole map.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_PD_DISTRIBUTION, kCtrl, &map, sizeof map - 1));
    // The map's failure is the command's.
    hvksim::injectFault(R"({"kind":"storage","program":"activeDeviceUIDs","errno":"EIO"})");
    EXPECT_EQ(kStorageFailed, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_PD_DISTRIBUTION, kCtrl, &map, sizeof map));
}

void bootDiskOfTheHost() {
    // Of the two free drives, one holds an active partition behind an empty
    // first entry, the other an inactive one.
    Json hvk = fixture("default-host");
    hvk["host"]["disks"]["1/0x000D"]["partitions"] =
        Json::parse(R"({"mbr":[{"type":0,"first":0,"sectors":0},{"boot":true,"type":131,"first":2048,"sectors":4096}]})");
    hvk["host"]["disks"]["1/0x000E"]["partitions"] =
        Json::parse(R"({"mbr":[{"boot":false,"type":131,"first":2048,"sectors":4096}]})");
    start(hvk);
    QJ_DRIVE_DISTRIBUTION_T map;
    qjcore::QJMapPositions positions;
    // The positions run parallel to the entries and give each drive's place in the host's UID
    // list, which the entries themselves do not hold for free drives.
    ASSERT_EQ(0u, qjir::GetDriveMapInfoFunc(kCtrl, &map, &positions));
    ASSERT_EQ(2, map.mappedDevicesCount);
    ASSERT_EQ(2u, positions.size());
    int bootable = 0;
    for (int i = 0; i < 2; ++i) {
        // For a free drive, ldNumber carries the drive's own id, the value that IsDiskBootable
        // takes.
        const U16 id = U16(map.entries[i].ldNumber);
        const U8 b = qjir::IsDiskBootable(kCtrl, id);
        bootable += b;
        // The answer agrees with the drive's own disk, found by its place
        // in the host's list.
        Parsed p = partitions(positions[i]);
        ASSERT_EQ(0u, p.rc);
        ASSERT_EQ(1u, p.info()->partitionCount);
        EXPECT_EQ(p.d(0).bootIndicator, b) << id;
    }
    // The sum shows that exactly one drive is bootable without assuming which of them comes first
    // in the map.
    EXPECT_EQ(1, bootable);
    // A drive the host does not present cannot be its boot disk.
    EXPECT_EQ(0, qjir::IsDiskBootable(kCtrl, 0x7777));
    // A map that cannot be read, and a table that cannot: bootable, as far
    // as anyone can tell.
    hvksim::injectFault(R"({"kind":"storage","program":"vpd83","errno":"EIO"})");
    EXPECT_EQ(1, qjir::IsDiskBootable(kCtrl, U16(map.entries[0].ldNumber)));
    // The first fault has to go, or the next check would fail at the map again and not reach the
    // read of the partition table.
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"fs","errno":"EIO"})");
    EXPECT_EQ(1, qjir::IsDiskBootable(kCtrl, U16(map.entries[1].ldNumber)));
}

// The library's delete of the volume with that target id, which rescans the
// host after it.
U32 deleteVolume(U8 targetId) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_LD_CMD_TYPE;
    p.cmd = QJ_DELETE_LD;
    p.ctrlId = kCtrl;
    p.ldRef.targetId = targetId;
    return qjir::ProcessLibCommandIR3(&p);
}

void rescanFailingEveryTime() {
    start(fixture("ir-two-volumes"));
    hvksim::injectFault(R"({"kind":"storage","program":"rescan","errno":"EIO"})");
    const uint64_t before = hvksim::clockMs();
    const size_t m = irctrl::mark();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::Rescan(kCtrl));
    // Twenty tries with a 3000 ms pause for each make 60000 ms, so the last failure is followed by
    // a pause too.
    EXPECT_EQ(60000u, hvksim::clockMs() - before);
    EXPECT_EQ(20u, irctrl::linesFrom(m, {{"kind", "storage"}, {"call", "rescan"}}).size());

    // The delete is made, and its status says the host did not see it.
    EXPECT_EQ(U32(QJ_STATUS_CHANGED_RESCAN_FAILED), deleteVolume(1));
    // The mark is still the one from the start, so 40 is the 20 tries above plus 20 made by the
    // delete.
    EXPECT_EQ(40u, irctrl::linesFrom(m, {{"kind", "storage"}, {"call", "rescan"}}).size());
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjir::Rescan(kCtrl + 5));
}

// The rescan's pauses let go of the controller's mutex: a delete, which
// holds it as every controller command does, sleeps without it, so the
// library's event and monitor threads are not held up for the minute a
// failing rescan may take.
std::atomic<int> gRescanPauses{0};
// Nothing resets these counters, so the expected totals hold only if the scenario runs once in its
// process.
std::atomic<int> gRescanPausesHeld{0};
void notePause(uint32_t milliseconds) {
    // Other sleeps in the library reach this callback as well. The length of 3000 ms is what
    // identifies a rescan pause, so a change to that delay must be made here too.
    if (milliseconds != 3000)
        return;
    ++gRescanPauses;
    if (qjcore::QJHoldsMutex(&qjir::GetCtrl(kCtrl)->ctrlMutex))
        ++gRescanPausesHeld;
}

void rescanPauseLetsTheControllerGo() {
    start(fixture("ir-two-volumes"));
    // Two failures and then a success make three tries. One pause per try gives the 3 expected
    // below, and the delete returns 0 because the rescan worked in the end.
    hvksim::injectFault(R"({"kind":"storage","program":"rescan","errno":"EIO","times":2})");
    hvksim::observeSleeps(notePause);
    EXPECT_EQ(0u, deleteVolume(1));
    // Stops the counting before the totals are read, so later sleeps cannot change them.
    hvksim::observeSleeps(nullptr);
    EXPECT_EQ(3, gRescanPauses.load());
    EXPECT_EQ(0, gRescanPausesHeld.load()) << "a rescan pause held the controller's mutex";
}

void rescanWithoutAdapter() {
    Json hvk = fixture("ir-two-volumes");
    hvk["host"]["adapters"]["1"]["present"] = false;
    start(hvk);
    const uint64_t before = hvksim::clockMs();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::Rescan(kCtrl));
    // The status is the same as after twenty failed tries. The unmoved clock is what shows that a
    // missing adapter is reported at once, without retries.
    EXPECT_EQ(0u, hvksim::clockMs() - before);
}

}  // namespace

TEST(IrHostMap, DefaultVolumeOnGptWithEsp) { IR_ISOLATED(defaultVolumeOnGpt); }
TEST(IrHostMap, UnpresentedVolumeAfterRetry) { IR_ISOLATED(unpresentedVolumeAfterRetry); }
// Each failure gets a run and a freshly started host of its own, so the fault of one row cannot
// affect the next.
TEST(IrHostMap, VolumeMapFailuresAreTheCommands) {
    for (const MapFailure& c : kMapFailures)
        IR_ISOLATED([&] { volumeMapFailure(c); });
}
TEST(IrHostMap, HostileUidCountHeldToTheRoom) { IR_ISOLATED(hostileUidCount); }
TEST(IrHostMap, TwoIrAdaptersEachTheirOwn) { IR_ISOLATED(twoIrAdapters); }
TEST(IrHostMap, ConsoleEnvironmentReadsByIdLinks) { IR_ISOLATED(consoleEnvironmentByIdLinks); }
TEST(IrHostMap, UidWithSlashIsNotAPath) { IR_ISOLATED(hostileUidRefused); }
TEST(IrHostMap, FreeDrivesMap) { IR_ISOLATED(freeDrivesMap); }
TEST(IrHostMap, BootDiskOfTheHost) { IR_ISOLATED(bootDiskOfTheHost); }
TEST(IrHostMap, RescanFailingTwentyTimes) { IR_ISOLATED(rescanFailingEveryTime); }
TEST(IrHostMap, RescanPauseLetsTheControllerGo) { IR_ISOLATED(rescanPauseLetsTheControllerGo); }
TEST(IrHostMap, RescanWithoutHostAdapter) { IR_ISOLATED(rescanWithoutAdapter); }
