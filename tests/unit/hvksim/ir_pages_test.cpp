// The integrated-RAID pages as the firmware works them out from the
// adapter's volumes and hot spares: RAID configuration page 0, volume pages
// 0 and 1 and physical-disk pages 0 and 1, each by its page address forms.
#include "libmods/DataPro/KxMpiRaid.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

constexpr uint8_t kVolume = KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME;
constexpr uint8_t kDisk = KX_MPI2_CONFIG_PAGETYPE_RAID_PHYSDISK;
// With this page type the real type travels in the separate ext byte, so the RAID configuration
// page is read with kExt and kConfig together.
constexpr uint8_t kExt = 0x0F;
constexpr uint8_t kConfig = KX_MPI2_CONFIG_EXTPAGETYPE_RAID_CONFIG;
constexpr uint16_t kVolumeHandle = 1106;  // MaxDevHandle

// SetUp opens ir-adapter.json for each test; a test that needs another scenario calls open again,
// which starts that scenario and replaces h_. Adapter 1 is the one with integrated RAID, and
// adapter 0 serves as the contrast in the last test.
class IrPages : public SimTest {
  protected:
    void open(const std::string& scenario) {
        start(scenario);
        h_ = lib_.open(1);
        // ASSERT_NE leaves only this function. In SetUp gtest then skips the test body, but after
        // a call from a body that body would carry on.
        ASSERT_NE(h_, 0u);
    }
    void SetUp() override { open(fixture("ir-adapter.json")); }
    Mpi read(uint8_t type, uint8_t number, uint32_t address, uint8_t ext = 0) {
        return readPage(h_, KX_MPI2_CONFIG_ACTION_READ_CURRENT, type, number, ext, address);
    }
    Library lib_{true};
    hvk::HvkMgmtHandle h_ = 0;
};

TEST_F(IrPages, ConfigurationPage0ListsTheVolumeItsMembersAndTheSpare) {
    Mpi p = read(kExt, 0, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, kConfig);
    ASSERT_EQ(p.iocStatus(), 0);
    const std::vector<uint8_t>& b = p.dataIn;
    // A head of 48 bytes and four elements of 8 make 80. Checking this fatally keeps the fixed
    // offsets below inside the buffer.
    ASSERT_EQ(b.size(), 48u + 4 * 8);
    EXPECT_EQ(b[8], 1);   // NumHotSpares
    EXPECT_EQ(b[9], 2);   // NumPhysDisks
    EXPECT_EQ(b[10], 1);  // NumVolumes
    EXPECT_EQ(le32(b, 12) & KX_MPI2_RAIDCONFIG0_FLAG_FOREIGN_CONFIG, 0u);
    ASSERT_EQ(b[44], 4);  // NumElements
    // Flags 0 mark the volume itself, 1 a member and 2 a hot spare. The volume's element names no
    // disk, so its device handle is 0; the spare belongs to no volume, so its volume handle is 0
    // and its pool is 1.
    struct Element {
        uint16_t flags, volume;
        uint8_t pool, number;
        uint16_t handle;
    };
    const Element want[] = {{0x0000, kVolumeHandle, 0, 0, 0},
                            {0x0001, kVolumeHandle, 0, 0, 0x000A},
                            {0x0001, kVolumeHandle, 0, 1, 0x000B},
                            {0x0002, 0, 1, 2, 0x000C}};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = 48 + 8 * i;
        EXPECT_EQ(le16(b, at), want[i].flags) << i;
        EXPECT_EQ(le16(b, at + 2), want[i].volume) << i;
        EXPECT_EQ(b[at + 4], want[i].pool) << i;
        EXPECT_EQ(b[at + 5], want[i].number) << i;
        EXPECT_EQ(le16(b, at + 6), want[i].handle) << i;
    }
}

TEST_F(IrPages, PageAddressFormsFindOrRefuse) {
    // The top four bits of the address choose the form. 0 walks on from the number or handle in
    // the low bits, with 0xFF or, for volumes, 0xFFFF as the start; 1 looks up a configuration or
    // disk number or a volume handle; 2 looks up a disk by device handle. So disk 0 at 0x00000001
    // gives the disk after number 1, which is number 2 with handle 0x000C.
    struct Case {
        const char* what;
        uint8_t type, number, ext;
        uint32_t address;
        uint16_t status;
        size_t at;          // a field that names what was found
        uint32_t expected;  // its u16 value
    };
    // The configuration rows read a u16 at 11, which covers that byte and the low byte of the
    // flags at 12. An unconfigured drive answers disk page 0 by handle but has no disk page 1, and
    // the walk ends after number 2 without reaching it. Refused rows leave the last two columns at
    // 0, as they are not read.
    const Case cases[] = {
        {"config: get-next from the start", kExt, 0, kConfig, 0x000000FF, 0, 11, 0},
        {"config: get-next past the last", kExt, 0, kConfig, 0x00000000, 0x0022, 0, 0},
        {"config: by number", kExt, 0, kConfig, 0x10000000, 0, 11, 0},
        {"config: another number", kExt, 0, kConfig, 0x10000005, 0x0022, 0, 0},
        {"volume 0: by handle", kVolume, 0, 0, 0x10000000 | kVolumeHandle, 0, 4, kVolumeHandle},
        {"volume 0: get-next from the start", kVolume, 0, 0, 0x0000FFFF, 0, 4, kVolumeHandle},
        {"volume 0: get-next past the last", kVolume, 0, 0, kVolumeHandle, 0x0022, 0, 0},
        {"volume 0: a device's handle", kVolume, 0, 0, 0x1000000A, 0x0022, 0, 0},
        {"volume 1: by handle", kVolume, 1, 0, 0x10000000 | kVolumeHandle, 0, 4, kVolumeHandle},
        {"disk 0: by number", kDisk, 0, 0, 0x10000001, 0, 4, 0x000B},
        {"disk 0: by handle", kDisk, 0, 0, 0x2000000C, 0, 4, 0x000C},
        {"disk 0: get-next from the start", kDisk, 0, 0, 0x000000FF, 0, 4, 0x000A},
        {"disk 0: get-next", kDisk, 0, 0, 0x00000001, 0, 4, 0x000C},
        {"disk 0: get-next past the last", kDisk, 0, 0, 0x00000002, 0x0022, 0, 0},
        {"disk 0: an unconfigured drive by handle", kDisk, 0, 0, 0x2000000D, 0, 4, 0x000D},
        {"disk 0: the enclosure processor", kDisk, 0, 0, 0x2000000F, 0x0022, 0, 0},
        {"disk 1: an unconfigured drive", kDisk, 1, 0, 0x2000000D, 0x0022, 0, 0},
        {"disk 0: no such number", kDisk, 0, 0, 0x10000003, 0x0022, 0, 0},
        {"disk 1: by number", kDisk, 1, 0, 0x10000002, 0, 12, 0x000C},
    };
    for (const Case& c : cases) {
        Mpi p = read(c.type, c.number, c.address, c.ext);
        EXPECT_EQ(p.iocStatus(), c.status) << c.what;
        // A read that failed against expectation is already reported above, and its data may be
        // too short for the offset.
        if (c.status == 0 && p.iocStatus() == 0) {
            EXPECT_EQ(le16(p.dataIn, c.at), c.expected) << c.what;
        }
    }
}

TEST_F(IrPages, VolumePagesDescribeTheRaid1) {
    Mpi p0 = read(kVolume, 0, 0x10000000 | kVolumeHandle);
    ASSERT_EQ(p0.iocStatus(), 0);
    ASSERT_EQ(p0.dataIn.size(), 48u);  // 40 and two members
    KX_MPI2_CONFIG_PAGE_RAID_VOL_0 v;
    std::memcpy(&v, p0.dataIn.data(), sizeof v);
    EXPECT_EQ(v.VolumeState, KX_MPI2_RAID_VOL_STATE_OPTIMAL);
    EXPECT_EQ(v.VolumeType, KX_MPI2_RAID_VOL_TYPE_RAID1);
    EXPECT_EQ(v.VolumeStatusFlags, KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED);
    EXPECT_EQ(v.VolumeSettings & 0x3, 1);  // write cache off
    EXPECT_EQ(v.StripeSize, 0u);
    EXPECT_EQ(v.BlockSize, 512);
    EXPECT_EQ(v.NumPhysDisks, 2);
    // Each member gives its size less 512 MiB of metadata, in whole MiB.
    const uint64_t member = (7814037168ULL - 1048576) / 2048 * 2048;
    // In numbers, 7814037168 - 1048576 = 7812988592 blocks, which round down to 7812986880. A
    // mirror holds one member's share, so the last block is 7812986879.
    EXPECT_EQ(v.MaxLBA, member - 1);
    // Member entries take four bytes each from 0x28 on, with the map in byte 1 and the disk number
    // in byte 2, so the second entry has them at 0x2D and 0x2E.
    EXPECT_EQ(p0.dataIn[0x29], KX_MPI2_RAIDVOL0_PHYSDISK_PRIMARY);
    EXPECT_EQ(p0.dataIn[0x2A], 0);
    EXPECT_EQ(p0.dataIn[0x2D], KX_MPI2_RAIDVOL0_PHYSDISK_SECONDARY);
    EXPECT_EQ(p0.dataIn[0x2E], 1);

    Mpi p1 = read(kVolume, 1, 0x10000000 | kVolumeHandle);
    ASSERT_EQ(p1.iocStatus(), 0);
    ASSERT_EQ(p1.dataIn.size(), sizeof(KX_MPI2_CONFIG_PAGE_RAID_VOL_1));
    EXPECT_STREQ(str(p1.dataIn, 0x20, 16).c_str(), "v0");
    EXPECT_NE(le64(p1.dataIn, 0x30), 0u);

    // The driver shows the first volume to the host as target 0.
    KX_DRV_DEVICE_MAP map{};
    map.devHandle = kVolumeHandle;
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 23, 1, &map, nullptr), 0);
    EXPECT_EQ(map.targetId, 0u);
}

TEST_F(IrPages, PhysicalDiskPagesOfMembersAndTheSpare) {
    struct Case {
        uint8_t number;
        uint16_t handle;
        uint8_t state;
        uint8_t pool;
    };
    const Case cases[] = {{0, 0x000A, KX_MPI2_RAID_PD_STATE_OPTIMAL, 0},
                          {1, 0x000B, KX_MPI2_RAID_PD_STATE_OPTIMAL, 0},
                          {2, 0x000C, KX_MPI2_RAID_PD_STATE_HOT_SPARE, 1}};
    for (const Case& c : cases) {
        Mpi p = read(kDisk, 0, 0x10000000u | c.number);
        ASSERT_EQ(p.iocStatus(), 0) << int(c.number);
        ASSERT_EQ(p.dataIn.size(), sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0));
        KX_MPI2_CONFIG_PAGE_RD_PDISK_0 d;
        std::memcpy(&d, p.dataIn.data(), sizeof d);
        EXPECT_EQ(d.DevHandle, c.handle);
        EXPECT_EQ(d.PhysDiskNum, c.number);
        EXPECT_EQ(d.PhysDiskState, c.state);
        EXPECT_EQ(d.HotSparePool, c.pool);
        EXPECT_EQ(str(p.dataIn, 0x10, 8), "KORVEN  ");
        EXPECT_EQ(d.DeviceMaxLBA, 7814037168ULL - 1);
        // The host sees less than the drive holds because the metadata space is taken off, for the
        // spare as for the members.
        EXPECT_LT(d.HostMaxLBA, d.DeviceMaxLBA);
        EXPECT_EQ(d.BlockSize, 512);
        Mpi p1 = read(kDisk, 1, 0x10000000u | c.number);
        ASSERT_EQ(p1.iocStatus(), 0);
        EXPECT_EQ(p1.dataIn[4], 1);  // one path
        EXPECT_EQ(le16(p1.dataIn, 12), c.handle);
        EXPECT_NE(le64(p1.dataIn, 16), 0u);  // the drive's SAS address
    }
}

TEST_F(IrPages, TheRaidPagesAreReadOnly) {
    Mpi head = config(KX_MPI2_CONFIG_ACTION_PAGE_HEADER, kVolume, 0, 0, 0x10000000 | kVolumeHandle);
    head.send(h_);
    ASSERT_EQ(head.iocStatus(), 0);
    EXPECT_EQ(head.reply[21], 12);  // words: the page with both members
    EXPECT_EQ(head.reply[23] & 0xF0, 0);  // read-only
    for (uint8_t action : {KX_MPI2_CONFIG_ACTION_WRITE_CURRENT, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM,
                           KX_MPI2_CONFIG_ACTION_DEFAULT}) {
        Mpi w = config(action, kVolume, 0, 0, 0x10000000 | kVolumeHandle);
        // The header the adapter just gave goes back in the request, so that a refusal comes from
        // the action and not from a wrong header.
        std::memcpy(w.message.data() + 20, head.reply.data() + 20, 4);
        w.dataOut.assign(48, 0xEE);
        w.send(h_);
        EXPECT_EQ(w.iocStatus(), 0x0020) << int(action);
    }
    Mpi after = read(kVolume, 0, 0x10000000 | kVolumeHandle);
    // Had a write gone through, this byte would hold the 0xEE filler.
    EXPECT_EQ(after.dataIn[6], KX_MPI2_RAID_VOL_STATE_OPTIMAL);
}

TEST_F(IrPages, NoConfigurationUnderMaxVolumes0) {
    open(fixture("ir-maxvolumes0.json"));
    EXPECT_EQ(read(kExt, 0, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, kConfig).iocStatus(), 0x0022);
    EXPECT_EQ(read(kVolume, 0, 0x0000FFFF).iocStatus(), 0x0022);
    EXPECT_EQ(read(kDisk, 0, 0x000000FF).iocStatus(), 0x0022);
}

TEST_F(IrPages, AnItAdapterHasNoRaidPages) {
    Library it;
    const hvk::HvkMgmtHandle h = it.open(0);
    ASSERT_NE(h, 0u);
    // The walk from the start is asked for, so the answer does not hang on a particular volume
    // handle.
    Mpi p = readPage(h, 1, kVolume, 0, 0, 0x0000FFFF);
    EXPECT_EQ(p.iocStatus(), 0x0022);
}

}  // namespace
}  // namespace hvksimtest
