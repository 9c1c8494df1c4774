// The integrated-RAID firmware's RAID engine: the RAID ACTIONs that create,
// delete and change volumes and hot spares, judged before anything changes,
// and what the pages, the log and the kept state say afterwards.
#include <filesystem>

#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/KxMpiRaidCreate.h"
#include "sim/hvk/HvkSim.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

constexpr uint16_t kTop = 1106;  // MaxDevHandle of the IR fixtures
// The engine gives the first when the request itself cannot be right, such as an unknown device or
// a bad size, and the second when a well-formed request does not fit the present state, such as a
// disk already in use.
constexpr uint16_t kBadField = 0x0007, kWrongState = 0x0008;
// The last two have the same value, but its meaning depends on the page type: volume pages take a
// handle with it, disk pages a disk number.
constexpr uint32_t kCfgActive = 0x20000000, kVolByHandle = 0x10000000, kDiskByNumber = 0x10000000;
constexpr size_t kCfgVolumes = offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes);
constexpr size_t kCfgDisks = offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumPhysDisks);
constexpr size_t kCfgNum = offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum);
constexpr size_t kCfgFlags = offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, Flags);
constexpr uint32_t kBgi = KX_MPI2_RAID_VOL_CREATION_BACKGROUND_INIT;
constexpr uint32_t kDefaults = KX_MPI2_RAID_VOL_CREATION_DEFAULT_SETTINGS;
// What a member of the fixtures' SAS drives gives (7814037168 blocks less
// 512 MiB of metadata, rounded down to 2048 blocks).
constexpr uint64_t kSasShare = 7812986880ULL;

// A fixture that cannot be read makes parse throw, so the test fails here and not later on missing
// keys.
Json load(const std::string& name) {
    std::ifstream in(fixture(name));
    return Json::parse(in);
}
// The result points into doc, so changes made through it land in doc, and doc must outlive it.
Json& irAdapter(Json& doc) { return doc[0]["value"]["adapters"][1]; }
// ir-adapter.json's /c3 with no volume and no spare: drives 0x000A-0x000E free.
Json emptyAdapter() {
    Json doc = load("ir-adapter.json");
    irAdapter(doc).erase("volumes");
    // The spare has to go as well: it holds disk number 2, so a volume of three disks would
    // otherwise be numbered 0, 1, 3.
    irAdapter(doc).erase("hotSpares");
    return doc;
}

// The volume-creation data as the library builds it.
struct Create {
    uint8_t type = KX_MPI2_RAID_VOL_TYPE_RAID1;
    // These two are the members of the volume in ir-adapter.json, so the default fits only an
    // adapter without that volume, as from emptyAdapter() or after a delete. Other tests name free
    // drives.
    std::vector<uint16_t> disks = {0x000A, 0x000B};
    std::vector<uint8_t> maps;  // default: 1/2 for RAID 1, else the position
    // A count of blocks; bytes() sends the last block address, one less, so 0 would wrap to the
    // largest 64-bit value.
    uint64_t blocks = kSasShare;
    uint32_t stripe = 0;
    uint32_t flags = kDefaults | kBgi;
    uint32_t settings = 0;
    std::string name = "made";
    // Builds the head and then one four-byte entry per disk from 0x2C on. Bytes not set here stay
    // zero, and nothing is checked, so that a test can build data the engine has to refuse.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> d(kxRaidVolumeCreationBytes(static_cast<U32>(disks.size())), 0);
        // c points into the vector's buffer, so d must not grow or be reassigned while c is in
        // use.
        auto* c = reinterpret_cast<KX_MPI2_RAID_VOLUME_CREATION_STRUCT*>(d.data());
        c->NumPhysDisks = static_cast<U8>(disks.size());
        c->VolumeType = type;
        c->VolumeCreationFlags = flags;
        c->VolumeSettings = settings;
        c->VolumeMaxLBA = blocks - 1;
        c->StripeSize = stripe;
        // At most 16 bytes are copied. A shorter name ends in the zeros already there, and a name
        // of exactly 16 has no zero after it.
        std::memcpy(c->Name, name.data(), std::min<size_t>(name.size(), 16));
        for (size_t i = 0; i < disks.size(); ++i) {
            uint8_t* e = d.data() + 0x2C + 4 * i;
            // An explicit map wins for each position it covers. Without one, two RAID 1 disks get
            // 1 and 2, and three RAID 0 disks get 0, 1 and 2.
            e[1] = i < maps.size() ? maps[i]
                   : type == KX_MPI2_RAID_VOL_TYPE_RAID1 ? static_cast<uint8_t>(i + 1)
                                                         : static_cast<uint8_t>(i);
            // The handle fills bytes 2 and 3 of the entry, so the second disk's is at 0x32.
            // Copying its bytes as they lie in memory relies on a little-endian host.
            std::memcpy(e + 2, &disks[i], 2);
        }
        return d;
    }
};

// Helpers over the base fixture's send, open and h_. A test sends actions, reads the pages while
// the session runs, and calls kept() last, because that ends the session.
class IrEngine : public IrAdapterTest {
  protected:
    // The word is the action data word, which is separate from the flags inside the creation data;
    // protection information is asked for through it.
    Mpi create(const Create& c, uint32_t word = 0) {
        return send(raidAction(KX_MPI2_RAID_ACTION_CREATE_VOLUME, 0, 0, word, c.bytes()));
    }
    Mpi volumePage(uint16_t handle) {
        return readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, kVolByHandle | handle);
    }
    Mpi diskPage(uint8_t number) {
        return readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_PHYSDISK, 0, 0, kDiskByNumber | number);
    }
    // Without an argument this reads the adapter's own active configuration; other addresses reach
    // foreign ones or walk through them all.
    Mpi configPage(uint32_t address = kCfgActive) {
        return readPage(h_, 1, 15, 0, KX_MPI2_CONFIG_EXTPAGETYPE_RAID_CONFIG, address);
    }
    // The codes of the firmware log entries the session added to the
    // fixture's three.
    static std::vector<uint32_t> newLogCodes(const Json& adapter) {
        // The fixture's entries have sequences 1 to 3, so a higher one was written in this
        // session. The codes keep the order of the log, which lets tests compare whole sequences.
        std::vector<uint32_t> out;
        for (const Json& e : adapter["events"]["log"]["entries"])
            if (e.value("sequence", 0u) > 3)
                out.push_back(e.value("code", 0u));
        return out;
    }
    // The adapter as the session kept it, after ending it.
    Json kept() {
        // The handle goes first, then the session, and only then is the state file read.
        // Afterwards h_ is 0, so all page reads must come before this call, and a test that goes
        // on must call open again.
        hvk::hvk_MgmtUserDestroy(h_);
        h_ = 0;
        hvksim::endSession();
        return stateFile()["adapters"][1];
    }
};

TEST_F(IrEngine, CreatesEachLevelWithItsHandleNumbersAndPages) {
    struct Case {
        const char* what;
        Create c;
        uint8_t type;
        uint32_t stripe;
        uint64_t blocks;
        // room means that the volume is smaller than its members could hold, which the page
        // reports as the capacity expansion flag.
        bool bgi, room;
        std::vector<uint16_t> members;  // in the page's order
    };
    Create r1;
    Create r0;
    r0.type = KX_MPI2_RAID_VOL_TYPE_RAID0;
    r0.disks = {0x000A, 0x000B, 0x000D};
    r0.stripe = 128;
    // The share is a multiple of 2048, so rounding to whole stripes of 128 takes nothing off: 3 *
    // 7812986880 = 23438960640 blocks. The volume is then full and has no room to expand.
    r0.blocks = 3 * kSasShare / 128 * 128;
    r0.flags = kDefaults;  // no background initialisation asked
    // Copied after r0 is complete, so it takes over the three disks, the stripe and the flags
    // without background initialisation.
    Create r1e = r0;
    r1e.type = KX_MPI2_RAID_VOL_TYPE_RAID1E;
    r1e.blocks = 1000 * 128;  // smaller than the share: room to expand
    Create swapped = r1;  // the secondary listed first
    // Map 2 makes 0x000A the secondary and map 1 makes 0x000B the primary, so the page is expected
    // to list 0x000B first although it came second in the request.
    swapped.maps = {2, 1};
    const Case cases[] = {
        {"RAID 1 of two, maps 1 and 2", r1, KX_MPI2_RAID_VOL_TYPE_RAID1, 0, kSasShare, true, false,
         {0x000A, 0x000B}},
        {"RAID 0 of three, 64 KiB", r0, KX_MPI2_RAID_VOL_TYPE_RAID0, 128, r0.blocks, false, false,
         r0.disks},
        {"RAID 1E of three, smaller", r1e, KX_MPI2_RAID_VOL_TYPE_RAID1E, 128, 128000, false, true,
         r1e.disks},
        {"RAID 1 with the secondary first", swapped, KX_MPI2_RAID_VOL_TYPE_RAID1, 0, kSasShare, true,
         false, {0x000B, 0x000A}},
    };
    for (const Case& k : cases) {
        // Each case needs a fresh adapter, since a volume left from the case before would hold
        // handle 1106 and disk numbers 0 and 1.
        open(emptyAdapter().dump());
        Mpi r = create(k.c);
        ASSERT_EQ(r.iocStatus(), 0) << k.what;
        EXPECT_EQ(le32(r.reply, 20), kTop) << k.what;  // the new DevHandle
        EXPECT_EQ(le16(r.reply, 4), kTop) << k.what;
        Mpi p = volumePage(kTop);
        ASSERT_EQ(p.iocStatus(), 0) << k.what;
        EXPECT_EQ(p.dataIn[7], k.type) << k.what;
        EXPECT_EQ(p.dataIn[6], KX_MPI2_RAID_VOL_STATE_OPTIMAL) << k.what;
        EXPECT_EQ(le64(p.dataIn, 0x10), k.blocks - 1) << k.what;
        EXPECT_EQ(le32(p.dataIn, 0x18), k.stripe) << k.what;
        EXPECT_EQ(p.dataIn[0x24], k.c.disks.size()) << k.what;
        // The conversion to bool makes any set bit true, so the flag can be compared with the
        // table whatever its bit value is.
        const bool bgi = le32(p.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_BGI_IN_PROGRESS;
        EXPECT_EQ(bgi, k.bgi) << k.what;
        const bool room = le32(p.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION;
        EXPECT_EQ(room, k.room) << k.what;
        // Members numbered from 0 in their order; RAID 1's primary first.
        for (size_t i = 0; i < k.c.disks.size(); ++i) {
            // The page gives the disk number and disk page 0 then gives the device behind it, so
            // the two reads together prove the order of the members.
            EXPECT_EQ(p.dataIn[0x2A + 4 * i], i) << k.what;
            Mpi d = diskPage(static_cast<uint8_t>(i));
            ASSERT_EQ(d.iocStatus(), 0) << k.what;
            EXPECT_EQ(d.dataIn[0x50], KX_MPI2_RAID_PD_STATE_OPTIMAL) << k.what;
            EXPECT_EQ(le16(d.dataIn, 4), k.members[i]) << k.what;
        }
        Mpi cfg = configPage();
        ASSERT_EQ(cfg.iocStatus(), 0) << k.what;
        EXPECT_EQ(cfg.dataIn[kCfgVolumes], 1) << k.what;
        EXPECT_EQ(cfg.dataIn[kCfgDisks], k.c.disks.size()) << k.what;
        // This ends the session, so the page checks stand above it. The next case opens a new one.
        const Json a = kept();
        const std::vector<uint32_t> codes = newLogCodes(a);
        ASSERT_FALSE(codes.empty()) << k.what;
        // Only the first code is compared, because a volume with background initialisation logs
        // its start as well.
        EXPECT_EQ(codes[0], 25u) << k.what;  // volume created
        ASSERT_EQ(a["volumes"].size(), 1u) << k.what;
        EXPECT_EQ(a["volumes"][0]["name"], "made") << k.what;
        // The kept state writes handles as hex text; 0x0452 is 1106.
        EXPECT_EQ(a["volumes"][0]["handle"], "0x0452") << k.what;
    }
}

TEST_F(IrEngine, RefusedCreationsChangeNothing) {
    struct Case {
        const char* what;
        Create c;
        uint32_t word;
        // The data is built whole and then shortened. 40 bytes end inside the head, which is 0x2C
        // = 44 bytes long, and 46 end inside the first disk entry.
        size_t cut;  // bytes of data kept, 0: all
        uint16_t status;
    };
    // Each row starts from a RAID 1 on the two free drives and changes what the row is about, so
    // that the refusal can be put down to that change.
    auto with = [](auto change) {
        Create c;
        c.disks = {0x000D, 0x000E};
        change(c);
        return c;
    };
    // A valid RAID 0 of 1000 whole stripes of 64 KiB. Rows about RAID 0 and 1E apply it first and
    // then break one rule.
    auto raid0 = [](Create& c) {
        c.type = KX_MPI2_RAID_VOL_TYPE_RAID0;
        c.stripe = 128;
        c.blocks = 128 * 1000;
    };
    // A device that is missing, repeated or no disk is a bad field, while a disk that already
    // belongs to a volume or is the spare is the wrong state. Rows that set 2048 blocks, which is
    // 1 MiB, keep the size well inside any share so that it is not what gets refused.
    const Case cases[] = {
        {"data shorter than its head", with([](Create&) {}), 0, 40, kBadField},
        {"data shorter than its disk list", with([](Create&) {}), 0, 46, kBadField},
        {"no disk", with([](Create& c) { c.disks.clear(); }), 0, 0, kBadField},
        {"an unknown type", with([](Create& c) { c.type = 3; }), 0, 0, kBadField},
        {"RAID 1 of three", with([](Create& c) { c.disks.push_back(0x000A); }), 0, 0, kBadField},
        {"RAID 1 maps 1 and 1", with([](Create& c) { c.maps = {1, 1}; }), 0, 0, kBadField},
        {"RAID 1 with a stripe", with([](Create& c) { c.stripe = 128; }), 0, 0, kBadField},
        {"RAID 0 of one", with([&](Create& c) { raid0(c); c.disks = {0x000D}; }), 0, 0, kBadField},
        {"RAID 0 maps out of order", with([&](Create& c) { raid0(c); c.maps = {1, 0}; }), 0, 0,
         kBadField},
        {"RAID 1E of two", with([&](Create& c) { raid0(c); c.type = 1; }), 0, 0, kBadField},
        {"a stripe the adapter does not list",
         with([&](Create& c) { raid0(c); c.stripe = 256; }), 0, 0, kBadField},
        {"a size that is no whole stripe",
         with([&](Create& c) { raid0(c); c.blocks = 128 * 1000 + 1; }), 0, 0, kBadField},
        {"a size above the members' share",
         with([](Create& c) { c.disks = {0x000D, 0x000E}; c.blocks = kSasShare + 2048; }), 0, 0,
         kBadField},
        {"the enclosure processor", with([](Create& c) { c.disks = {0x000D, 0x000F}; }), 0, 0,
         kBadField},
        {"a disk twice", with([](Create& c) { c.disks = {0x000D, 0x000D}; }), 0, 0, kBadField},
        {"no such device", with([](Create& c) { c.disks = {0x000D, 0x0030}; }), 0, 0, kBadField},
        {"a name that is not text", with([](Create& c) { c.name = "a\x01"; }), 0, 0, kBadField},
        {"protection information the adapter has off", with([](Create& c) { c.blocks = 2048; }),
         KX_MPI2_RAID_VOL_CREATION_PI_VOLUME, 0, kBadField},
        {"an unknown action data word", with([](Create& c) { c.blocks = 2048; }), 0x1, 0,
         kBadField},
        {"a member of a volume", with([](Create& c) { c.disks = {0x000A, 0x000D}; c.blocks = 2048; }),
         0, 0, kWrongState},
        {"the hot spare", with([](Create& c) { c.disks = {0x000C, 0x000D}; c.blocks = 2048; }), 0,
         0, kWrongState},
    };
    // All rows share one session, so a refused request that did change something would show in the
    // rows or the checks that follow.
    open(fixture("ir-adapter.json"));
    for (const Case& k : cases) {
        std::vector<uint8_t> data = k.c.bytes();
        if (k.cut)
            data.resize(k.cut);
        Mpi r = send(raidAction(KX_MPI2_RAID_ACTION_CREATE_VOLUME, 0, 0, k.word, data));
        EXPECT_EQ(r.iocStatus(), k.status) << k.what;
    }
    // MaxVolumes (2) reached by a second volume: a third is the wrong state.
    Create second;
    second.disks = {0x000D, 0x000E};
    second.blocks = 2048;
    // This also shows that the refusals left 0x000D and 0x000E free, since both were named in many
    // of them.
    ASSERT_EQ(create(second).iocStatus(), 0);
    Create third = second;
    third.disks = {0x000C, 0x000E};
    EXPECT_EQ(create(third).iocStatus(), kWrongState);
    Mpi cfg = configPage();
    EXPECT_EQ(cfg.dataIn[kCfgVolumes], 2);  // the fixture's volume and the second
    // Only the accepted creation is in the log and the kept state.
    const Json a = kept();
    const std::vector<uint32_t> codes = newLogCodes(a);
    // Code 25 marks a created volume; a second one would mean that a refused request had been
    // logged as done.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 25u), 1);
    ASSERT_EQ(a["volumes"].size(), 2u);
    EXPECT_EQ(a["volumes"][0]["members"], Json::array({"0x000A", "0x000B"}));
    EXPECT_EQ(a["volumes"][1]["members"], Json::array({"0x000D", "0x000E"}));
    EXPECT_EQ(a["hotSpares"].size(), 1u);
}

TEST_F(IrEngine, ProtectionInformationNeedsTheSwitchAndCapableDrives) {
    open(fixture("ir-pi.json"));
    Create c;
    c.disks = {0x000D, 0x000E};  // 0x000E is not PI capable
    c.blocks = 2048;
    // The two refusals differ: a drive that cannot do it is a bad field, while a capable drive in
    // use as the spare is the wrong state.
    EXPECT_EQ(create(c, KX_MPI2_RAID_VOL_CREATION_PI_VOLUME).iocStatus(), kBadField);
    c.disks = {0x000C, 0x000D};  // the spare is in use
    EXPECT_EQ(create(c, KX_MPI2_RAID_VOL_CREATION_PI_VOLUME).iocStatus(), kWrongState);
    // Disk number 2 is the spare 0x000C. Once it is released, the request refused just above is
    // accepted unchanged.
    ASSERT_EQ(send(raidAction(KX_MPI2_RAID_ACTION_DELETE_HOT_SPARE, 0, 2, 0)).iocStatus(), 0);
    EXPECT_EQ(create(c, KX_MPI2_RAID_VOL_CREATION_PI_VOLUME).iocStatus(), 0);
}

TEST_F(IrEngine, FourKDrivesTakeTheirStripeInTheirBlocks) {
    open(fixture("ir-4k.json"));  // 0x000A-0x000D of 4096 bytes, 0x000E of 512
    Create c;
    c.type = KX_MPI2_RAID_VOL_TYPE_RAID0;
    // The stripe counts blocks, so its size depends on the drive: 16 * 4096 bytes is the same 64
    // KiB as 128 * 512.
    c.stripe = 16;  // 64 KiB of 4096-byte blocks
    c.blocks = 16 * 1000;
    c.disks = {0x000D, 0x000E};
    EXPECT_EQ(create(c).iocStatus(), kBadField);  // one block size only
    // Frees 0x000C, so that two drives of 4096-byte blocks are available for the remaining
    // requests.
    ASSERT_EQ(send(raidAction(KX_MPI2_RAID_ACTION_DELETE_HOT_SPARE, 0, 2, 0)).iocStatus(), 0);
    c.disks = {0x000C, 0x000D};
    c.stripe = 128;  // 512 KiB: not in the adapter's map
    // A whole number of stripes, so the size is in order and only the stripe is left to refuse.
    c.blocks = 128 * 100;
    EXPECT_EQ(create(c).iocStatus(), kBadField);
    c.stripe = 16;
    c.blocks = 16 * 1000;
    ASSERT_EQ(create(c).iocStatus(), 0);
    // The fixture's own volume holds 1106, so the new one is at 1105.
    Mpi p = volumePage(kTop - 1);
    EXPECT_EQ(le32(p.dataIn, 0x18), 16u);
    EXPECT_EQ(le16(p.dataIn, 0x1C), 4096);
    EXPECT_EQ(le64(p.dataIn, 0x10), 16u * 1000 - 1);
}

// Volumes take the highest free handle and disks the lowest free numbers, and neither is
// renumbered when something else is deleted. The test makes a second volume, deletes the first and
// makes a third in the gap.
TEST_F(IrEngine, HandlesAndNumbersStayPutAndTheLowestFreeIsGiven) {
    open(fixture("ir-adapter.json"));  // v0 1106 of disks 0 and 1, spare disk 2
    Create c;
    c.disks = {0x000D, 0x000E};
    c.blocks = 2048;
    Mpi made = create(c);
    ASSERT_EQ(made.iocStatus(), 0);
    EXPECT_EQ(le32(made.reply, 20), kTop - 1u);
    EXPECT_EQ(volumePage(kTop - 1).dataIn[0x2A], 3);  // after the spare's 2
    ASSERT_EQ(send(raidAction(KX_MPI2_RAID_ACTION_DELETE_VOLUME, kTop, 0, 1)).iocStatus(), 0);
    // The other volume and the spare keep their handle and numbers.
    Mpi left = volumePage(kTop - 1);
    ASSERT_EQ(left.iocStatus(), 0);
    EXPECT_EQ(left.dataIn[0x2A], 3);
    EXPECT_EQ(left.dataIn[0x2E], 4);
    // The deleted volume's handle now finds nothing, and neither does disk number 0, which its
    // first member had.
    EXPECT_EQ(volumePage(kTop).iocStatus(), 0x0022);
    EXPECT_EQ(le16(diskPage(2).dataIn, 4), 0x000C);
    EXPECT_EQ(diskPage(0).iocStatus(), 0x0022);
    // A new volume takes the freed handle (the host's target 0) and numbers 0, 1.
    Create again;
    // The default disks 0x000A and 0x000B are free again since the delete.
    Mpi back = create(again);
    ASSERT_EQ(back.iocStatus(), 0);
    EXPECT_EQ(le32(back.reply, 20), kTop);
    EXPECT_EQ(volumePage(kTop).dataIn[0x2A], 0);
    EXPECT_EQ(volumePage(kTop).dataIn[0x2E], 1);
    // The next-volume walk goes by ascending handle.
    Mpi first = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, 0x0000FFFF);
    EXPECT_EQ(le16(first.dataIn, 4), kTop - 1);
    Mpi next = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, kTop - 1);
    EXPECT_EQ(le16(next.dataIn, 4), kTop);
    EXPECT_EQ(readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, kTop).iocStatus(), 0x0022);
    const Json a = kept();
    // Each creation starts a background initialisation (47).
    EXPECT_EQ(newLogCodes(a), std::vector<uint32_t>({25, 47, 26, 25, 47}));
    // The kept list is not in the order of creation numbers on the pages but still starts with the
    // surviving volume, 0x0451 = 1105.
    EXPECT_EQ(a["volumes"][0]["handle"], "0x0451");
    EXPECT_EQ(a["volumes"][0]["physDiskNums"], Json::array({3, 4}));
    EXPECT_EQ(a["hotSpares"][0]["physDiskNum"], 2);
}

TEST_F(IrEngine, HotSparesAreJudgedMadeAndRemoved) {
    open(fixture("ir-adapter.json"));  // one spare (disk 2); MaxGlobalHotSpares 2
    struct Case {
        const char* what;
        uint8_t action;
        uint8_t disk;
        uint32_t word;
        uint16_t status;
    };
    // The action data word has the device handle in its upper half and the pool in its lower, so
    // 0x000D in pool 1 is 0x000D0001. The cast comes first so that the shift is done in 32
    // unsigned bits.
    auto spare = [](uint16_t h, uint8_t pool = 1) { return static_cast<uint32_t>(h) << 16 | pool; };
    // The rows run in one session and depend on their order. 0x1D makes a spare from a device
    // handle, and 0x1E removes one by disk number. The third spare is refused at the limit of two;
    // after number 2 is deleted, the same drive is accepted.
    const Case cases[] = {
        {"pool 2", 0x1D, 0, spare(0x000D, 2), kBadField},
        {"the enclosure processor", 0x1D, 0, spare(0x000F), kBadField},
        {"no device", 0x1D, 0, spare(0x0030), kBadField},
        {"a member", 0x1D, 0, spare(0x000A), kWrongState},
        {"already a spare", 0x1D, 0, spare(0x000C), kWrongState},
        {"a second spare", 0x1D, 0, spare(0x000D), 0},
        {"a third spare", 0x1D, 0, spare(0x000E), kWrongState},
        {"delete a member's number", 0x1E, 0, 0, kBadField},
        {"delete no disk", 0x1E, 9, 0, kBadField},
        {"delete the first spare", 0x1E, 2, 0, 0},
        {"then a spare again", 0x1D, 0, spare(0x000E), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(send(raidAction(k.action, 0, k.disk, k.word)).iocStatus(), k.status) << k.what;
    // The new spares took the lowest free numbers: 3, then the freed 2.
    EXPECT_EQ(le16(diskPage(3).dataIn, 4), 0x000D);
    EXPECT_EQ(le16(diskPage(2).dataIn, 4), 0x000E);
    EXPECT_EQ(diskPage(2).dataIn[0x50], KX_MPI2_RAID_PD_STATE_HOT_SPARE);
    const Json a = kept();
    // 22 stands for a spare made and 23 for one removed. The refused rows leave no entry.
    EXPECT_EQ(newLogCodes(a), std::vector<uint32_t>({22, 23, 22}));
    ASSERT_EQ(a["hotSpares"].size(), 2u);
    EXPECT_EQ(a["hotSpares"][0]["handle"], "0x000D");
    EXPECT_EQ(a["hotSpares"][1]["handle"], "0x000E");
}

TEST_F(IrEngine, MembersGoOfflineAndComeBackToBeRebuilt) {
    struct Step {
        const char* what;
        uint8_t action;
        uint8_t disk;
        uint16_t status;
        // Both states are read after each step, also after the refused ones, which must leave them
        // as they were.
        uint8_t memberState;  // of disk 1 afterwards
        uint8_t volumeState;
    };
    constexpr uint8_t kOptimal = KX_MPI2_RAID_PD_STATE_OPTIMAL, kOffline = KX_MPI2_RAID_PD_STATE_OFFLINE;
    constexpr uint8_t kRebuilding = KX_MPI2_RAID_PD_STATE_REBUILDING;
    constexpr uint8_t kVolOptimal = KX_MPI2_RAID_VOL_STATE_OPTIMAL;
    constexpr uint8_t kVolDegraded = KX_MPI2_RAID_VOL_STATE_DEGRADED;
    // Each step starts from the state the one before left. 0x0A takes a member offline and 0x0B
    // brings it back, which is refused while it is online. A returned member of a mirror holds old
    // data, so it is rebuilding and the volume stays degraded.
    const Step steps[] = {
        {"online while online", 0x0B, 1, kWrongState, kOptimal, kVolOptimal},
        {"offline the spare's number", 0x0A, 2, kBadField, kOptimal, kVolOptimal},
        {"offline", 0x0A, 1, 0, kOffline, kVolDegraded},
        {"offline again: no change", 0x0A, 1, 0, kOffline, kVolDegraded},
        {"online", 0x0B, 1, 0, kRebuilding, kVolDegraded},
    };
    open(fixture("ir-adapter.json"));
    for (const Step& k : steps) {
        EXPECT_EQ(send(raidAction(k.action, kTop, k.disk, 0)).iocStatus(), k.status) << k.what;
        EXPECT_EQ(diskPage(1).dataIn[0x50], k.memberState) << k.what;
        EXPECT_EQ(volumePage(kTop).dataIn[6], k.volumeState) << k.what;
    }
    // Out of sync, and the resync runs.
    EXPECT_EQ(le32(diskPage(1).dataIn, 0x54) & KX_MPI2_PHYSDISK0_STATUS_FLAG_OUT_OF_SYNC, 1u);
    EXPECT_TRUE(le32(volumePage(kTop).dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS);
    EXPECT_EQ(send(raidAction(0x0A, kTop - 1, 1, 0)).iocStatus(), kBadField);  // no such volume
    const Json a = kept();
    // The size is checked fatally first, because the comparison below takes the first three codes
    // by iterator.
    const std::vector<uint32_t> codes = newLogCodes(a);
    // offline: 21, 12; online: 21 (to out of sync), then the resync's start.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(codes.begin(), codes.begin() + 3),
              std::vector<uint32_t>({21, 12, 21}));
    // Only the presence of the resync's start is asked for, not its place among the later entries.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 19u), codes.end());
    // The rebuild is still unfinished when the session ends, and the kept state says so.
    EXPECT_EQ(a["volumes"][0]["memberStates"], Json::array({"optimal", "rebuilding"}));
}

// RAID 1E mirrors each member's data on the next one, and the last member's on the first. Members
// 0 and 2 of four share no copy, so losing both only degrades the volume, but 1 and 2 do. In a
// ring of three, 2 and 0 are neighbours as well.
TEST_F(IrEngine, OfflineFailsRaid0AndTwoNeighboursOfRaid1e) {
    struct Case {
        const char* what;
        const char* scenario;
        std::vector<uint8_t> offline;
        uint8_t volumeState;
    };
    const Case cases[] = {
        {"RAID 0 loses one", "ir-raid0.json", {1}, KX_MPI2_RAID_VOL_STATE_FAILED},
        {"RAID 1E of 4 loses two apart", "ir-raid1e-even.json", {0, 2}, KX_MPI2_RAID_VOL_STATE_DEGRADED},
        {"RAID 1E of 4 loses two neighbours", "ir-raid1e-even.json", {1, 2},
         KX_MPI2_RAID_VOL_STATE_FAILED},
        {"RAID 1E of 3 loses the last and the first", "ir-raid1e-odd.json", {2, 0},
         KX_MPI2_RAID_VOL_STATE_FAILED},
    };
    for (const Case& k : cases) {
        open(fixture(k.scenario));
        // Each offline request is accepted, even the one that makes the volume fail.
        for (uint8_t d : k.offline)
            EXPECT_EQ(send(raidAction(0x0A, kTop, d, 0)).iocStatus(), 0) << k.what;
        EXPECT_EQ(volumePage(kTop).dataIn[6], k.volumeState) << k.what;
    }
    // A failed RAID 0 takes its member back as it is.
    open(fixture("ir-raid0.json"));
    ASSERT_EQ(send(raidAction(0x0A, kTop, 1, 0)).iocStatus(), 0);
    ASSERT_EQ(send(raidAction(0x0B, kTop, 1, 0)).iocStatus(), 0);
    // RAID 0 has no second copy to rebuild from, so member and volume go straight back to optimal,
    // unlike the mirror in the test above.
    EXPECT_EQ(volumePage(kTop).dataIn[6], KX_MPI2_RAID_VOL_STATE_OPTIMAL);
    EXPECT_EQ(diskPage(1).dataIn[0x50], KX_MPI2_RAID_PD_STATE_OPTIMAL);
}

TEST_F(IrEngine, ChecksExpansionSettingsAndNames) {
    struct Step {
        const char* what;
        uint8_t action;
        uint16_t volume;
        uint32_t word;
        uint16_t status;
    };
    constexpr uint32_t kCc = KX_MPI2_RAID_ACTION_START_CONSISTENCY_CHECK;
    constexpr uint32_t kOce = KX_MPI2_RAID_ACTION_START_ONLINE_CAP_EXPANSION;
    const uint16_t raid0 = kTop - 1;
    // 0x21 starts and 0x22 stops the function named in the word, and 0x17 sets the write cache.
    // The order matters: the check must run before it can be refused a second time or stopped, and
    // the cache is switched on before the rows that leave it alone or are refused.
    const Step steps[] = {
        {"check a RAID 0", 0x21, raid0, kCc, kBadField},
        {"stop a check that does not run", 0x22, kTop, kCc, kWrongState},
        {"an unknown function", 0x21, kTop, 3, kBadField},
        {"stop an expansion", 0x22, kTop, kOce, kBadField},
        {"check the RAID 1", 0x21, kTop, kCc, 0},
        {"check it again", 0x21, kTop, kCc, kWrongState},
        {"expand a full volume", 0x21, raid0, kOce, kWrongState},
        {"stop the check", 0x22, kTop, kCc, 0},
        {"write cache on", 0x17, kTop, 2, 0},
        {"write cache unchanged", 0x17, kTop, 0, 0},
        {"write cache 3", 0x17, kTop, 3, kBadField},
        {"write cache of no volume", 0x17, kTop - 2, 1, kBadField},
    };
    open(fixture("ir-two-volumes.json"));
    for (const Step& k : steps)
        EXPECT_EQ(send(raidAction(k.action, k.volume, 0, k.word)).iocStatus(), k.status) << k.what;
    // Still 2, so neither the word 0 nor the refused 3 has changed the setting.
    EXPECT_EQ(le16(volumePage(kTop).dataIn, 0x0C), 2);  // write cache on
    struct Name {
        const char* what;
        std::vector<uint8_t> data;
        uint16_t status;
    };
    // One character more than the 16 bytes of the name field.
    const std::string longName(17, 'n');
    const Name names[] = {
        {"a name with its zero", {'d', 'a', 't', 'a', 0}, 0},
        {"seventeen characters", std::vector<uint8_t>(longName.begin(), longName.end()), kBadField},
        {"a control character", {'a', 0x07, 0}, kBadField},
    };
    for (const Name& n : names)
        EXPECT_EQ(send(raidAction(0x18, raid0, 0, 0, n.data)).iocStatus(), n.status) << n.what;
    // A lone zero byte is a valid name and clears the one the volume had.
    ASSERT_EQ(send(raidAction(0x18, kTop, 0, 0, {0})).iocStatus(), 0);  // the empty name
    const Json a = kept();
    EXPECT_EQ(a["volumes"][0]["name"], "");
    // The two refused names came after this one, for the same volume, and did not replace it.
    EXPECT_EQ(a["volumes"][1]["name"], "data");
    EXPECT_EQ(a["volumes"][0]["writeCache"], true);
    const std::vector<uint32_t> codes = newLogCodes(a);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 49u), codes.end());  // check started
    EXPECT_NE(std::find(codes.begin(), codes.end(), 55u), codes.end());  // and stopped
    EXPECT_NE(std::find(codes.begin(), codes.end(), 11u), codes.end());  // write cache
}

TEST_F(IrEngine, OneCheckOnTheAdapterAndExpansionIntoTheShare) {
    Json doc = load("ir-two-volumes.json");
    irAdapter(doc)["volumes"][0]["raidLevel"] = "raid1";
    // The outer braces hold pairs that start with a string and so become a JSON object, while the
    // inner list of handles becomes an array. At 2048 blocks the volume is far below its members'
    // share, which gives it room to expand.
    irAdapter(doc)["volumes"][1] = {{"raidLevel", "raid1"}, {"members", {"0x000C", "0x000D"}},
                                    {"blocks", 2048}};
    open(doc.dump());
    EXPECT_TRUE(le32(volumePage(kTop - 1).dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION);
    EXPECT_FALSE(le32(volumePage(kTop).dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CAPACITY_EXPANSION);
    ASSERT_EQ(send(raidAction(0x21, kTop, 0, 2)).iocStatus(), 0);
    EXPECT_EQ(send(raidAction(0x21, kTop - 1, 0, 2)).iocStatus(), kWrongState);  // one per adapter
    // The check running on the other volume does not stand in the way of an expansion.
    ASSERT_EQ(send(raidAction(0x21, kTop - 1, 0, 1)).iocStatus(), 0);  // expansion
    Mpi p = volumePage(kTop - 1);
    EXPECT_TRUE(le32(p.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_OCE_IN_PROGRESS);
    EXPECT_EQ(send(raidAction(0x21, kTop - 1, 0, 2)).iocStatus(), kWrongState);  // during expansion
}

TEST_F(IrEngine, ForeignConfigurationsPagesActivationAndDelete) {
    open(fixture("ir-foreign.json"));  // native v0 + spare (ConfigNum 0); fv0 0x10 importable, fv1 0x11 bad
    // The walk: the native page, then each foreign one by ConfigNum.
    std::vector<std::pair<uint8_t, uint8_t>> walk;  // ConfigNum, Flags
    // 0xFF starts the walk, and each ConfigNum found is the address for the next step: 0xFF, 0x00,
    // 0x10, 0x11. The loop stops after eight reads in case the walk does not end.
    uint32_t address = 0xFF;
    for (int i = 0; i < 8; ++i) {
        Mpi c = configPage(address);
        if (c.iocStatus() != 0) {
            EXPECT_EQ(c.iocStatus(), 0x0022);
            break;
        }
        walk.push_back({c.dataIn[kCfgNum], c.dataIn[kCfgFlags]});
        address = c.dataIn[kCfgNum];
    }
    ASSERT_EQ(walk.size(), 3u);
    // Flags 0 is the adapter's own configuration, and 1 marks a foreign one.
    EXPECT_EQ(walk[0], std::make_pair(uint8_t{0}, uint8_t{0}));
    EXPECT_EQ(walk[1], std::make_pair(uint8_t{0x10}, uint8_t{1}));
    EXPECT_EQ(walk[2], std::make_pair(uint8_t{0x11}, uint8_t{1}));
    Mpi native = configPage();
    EXPECT_EQ(native.dataIn[kCfgVolumes], 1);  // NumVolumes: the foreign ones are not in it
    const uint16_t fv0 = kTop - 1, fv1 = kTop - 2;
    Mpi p0 = volumePage(fv0);
    EXPECT_EQ(le32(p0.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE, KX_MPI2_RAIDVOL0_STATUS_FLAG_INACTIVE);
    // This byte tells the two inactive volumes apart: 2 on the one that can be imported, 4 on the
    // one with bad metadata.
    EXPECT_EQ(p0.dataIn[0x27], 0x02);
    EXPECT_EQ(volumePage(fv1).dataIn[0x27], 0x04);
    struct Step {
        const char* what;
        uint8_t action;
        uint16_t volume;
        uint16_t status;
    };
    // The steps build on each other. An inactive volume can only be activated or deleted: naming
    // it or taking a member offline is refused until then. Bad metadata rules out activation but
    // not deletion.
    const Step steps[] = {
        {"activate the native volume", 0x11, kTop, kWrongState},
        {"activate one of bad metadata", 0x11, fv1, kWrongState},
        {"activate no volume", 0x11, 0x0100, kBadField},
        {"name an inactive volume", 0x18, fv0, kWrongState},
        {"offline a member of an inactive volume", 0x0A, fv0, kWrongState},
        {"activate the importable one", 0x11, fv0, 0},
        {"activate it again", 0x11, fv0, kWrongState},
        {"delete the one of bad metadata", 0x03, fv1, 0},
    };
    for (const Step& k : steps) {
        const uint8_t disk = k.action == 0x0A ? 2 : 0;  // fv0's first member
        EXPECT_EQ(send(raidAction(k.action, k.volume, disk, 0)).iocStatus(), k.status) << k.what;
    }
    Mpi after = configPage();
    EXPECT_EQ(after.dataIn[kCfgVolumes], 2);  // fv0 joined the adapter's configuration
    EXPECT_EQ(configPage(0x10000011).iocStatus(), 0x0022);  // fv1's configuration went
    // The mask keeps bits 0 and 2; the result shows that the volume is enabled and that bit 2 is
    // clear.
    EXPECT_EQ(le32(volumePage(fv0).dataIn, 8) & 0x5u, KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED);
    const Json a = kept();
    // The activation and the delete were the only steps accepted after the native volume was
    // refused, and the refusals add nothing to the log.
    EXPECT_EQ(newLogCodes(a), std::vector<uint32_t>({41, 26, 42}));
    // The key is gone from an active volume, not set to false.
    EXPECT_FALSE(a["volumes"][1].contains("inactive"));
    EXPECT_EQ(a["volumes"][1]["handle"], "0x0451");
    EXPECT_EQ(a["volumes"].size(), 2u);
}

TEST_F(IrEngine, AnImportCanTakeANewHandle) {
    Json doc = load("ir-foreign.json");
    irAdapter(doc)["importNewHandle"] = true;
    // The highest free handle: 1106-1104 are v0, fv0 and fv1.
    open(doc.dump());
    // The old handle 1105 is still taken while the new one is chosen, so the import lands on 1103,
    // which is kTop - 3, and 1105 then finds nothing.
    ASSERT_EQ(send(raidAction(0x11, kTop - 1, 0, 0)).iocStatus(), 0);
    EXPECT_EQ(volumePage(kTop - 1).iocStatus(), 0x0022);
    Mpi moved = volumePage(kTop - 3);
    ASSERT_EQ(moved.iocStatus(), 0);
    EXPECT_EQ(le32(moved.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_ENABLED, 1u);
}

TEST(IrEngineScenario, EveryIrFixtureLoads) {
    size_t seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(fixture(""))) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 looks only at the start of the name, so this is a prefix test.
        if (name.rfind("ir-", 0) != 0 || e.path().extension() != ".json")
            continue;
        std::ifstream in(e.path());
        const hvksim::Json doc = hvksim::Json::parse(in);
        hvksim::Json hvk = doc[0]["value"];
        EXPECT_NO_THROW(hvksim::validateHvk(hvk)) << name;
        ++seen;
    }
    // Without a lower bound the test would pass on an empty or wrong directory without having
    // judged a single fixture.
    EXPECT_GE(seen, 10u);
}

TEST(IrEngineScenario, TheModelsKeysAreJudged) {
    struct Case {
        const char* what;
        const char* path;
        Json value;
        bool valid;
    };
    // Each row sets one key of ir-adapter.json. Explicit numbers need one for each member and must
    // not clash with the spare's. 255 is refused as a number because 0xFF in a page address is the
    // start of a walk.
    const Case cases[] = {
        {"an explicit handle", "/adapters/1/volumes/0/handle", "0x0400", true},
        {"a handle that is a device's", "/adapters/1/volumes/0/handle", "0x000D", false},
        {"a handle above MaxDevHandle", "/adapters/1/volumes/0/handle", 1107, false},
        {"explicit numbers", "/adapters/1/volumes/0/physDiskNums", Json::array({5, 6}), true},
        {"one number for two members", "/adapters/1/volumes/0/physDiskNums", Json::array({5}), false},
        {"the spare's number taken by a member", "/adapters/1/hotSpares/0/physDiskNum", 1, false},
        {"number 255", "/adapters/1/hotSpares/0/physDiskNum", 255, false},
        {"a size within the share", "/adapters/1/volumes/0/blocks", 2048, true},
        {"a size above the share", "/adapters/1/volumes/0/blocks", kSasShare + 1, false},
        {"a foreign configuration", "/adapters/1/volumes/0/configNum", 0x20, true},
        {"ConfigNum 255", "/adapters/1/hotSpares/0/configNum", 255, false},
        {"an inactive status", "/adapters/1/volumes/0/inactiveStatus", 4, true},
        {"an import option", "/adapters/1/importNewHandle", true, true},
        {"the old operation key", "/adapters/1/volumes/0/operation", Json::object(), false},
        {"a member gone while missing", "/adapters/1/volumes/0/memberStates",
         Json::array({"optimal", "missing"}), true},
    };
    using SimJson = hvksim::Json;
    // The document goes through text to get from the harness's JSON type to the simulator's, as
    // the values do in the loop.
    const SimJson base = SimJson::parse(load("ir-adapter.json")[0]["value"].dump());
    for (const Case& c : cases) {
        SimJson hvk = base;
        // A fresh copy is changed for each row. Assigning through the pointer adds the key if the
        // fixture does not have it, and replaces it otherwise.
        hvk[SimJson::json_pointer(c.path)] = SimJson::parse(c.value.dump());
        if (c.valid)
            EXPECT_NO_THROW(hvksim::validateHvk(hvk)) << c.what;
        else
            EXPECT_THROW(hvksim::validateHvk(hvk), hvksim::ScenarioError) << c.what;
    }
    // A member with no target is only allowed when it is missing.
    SimJson gone = base;
    gone["adapters"][1]["volumes"][0]["members"][1] = "0x0030";
    EXPECT_THROW(hvksim::validateHvk(gone), hvksim::ScenarioError);
    // The two strings in braces become an array, one state for each member in the order of the
    // members list.
    gone["adapters"][1]["volumes"][0]["memberStates"] = {"optimal", "missing"};
    EXPECT_NO_THROW(hvksim::validateHvk(gone));
}

}  // namespace
}  // namespace hvksimtest
