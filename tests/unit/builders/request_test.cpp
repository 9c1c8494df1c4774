// The new-virtual-drive request without a controller: what a request holds
// after construction, its accessors with a rule, the strip arithmetic and the
// drive-mix table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libmods/RaidLib/RaidElem/DisksetLogic.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"

namespace {

// A request of no builder, over no controller: the adapter's defaults are not
// there to be asked.
class Request : public UnConfiguredVd {
  public:
    // The null controller is what keeps these tests free of a simulated host. The strip size is
    // the one value that the tests vary; the other policies are fixed, so that the test of the
    // defaults can name them.
    explicit Request(U8 strpSz = STRP_SZ_64K)
        : UnConfiguredVd(nullptr, strpSz, IO_POLICY_DIO, WR_POLICY_WT, RD_POLICY_RA, WC_BADBBU_NO,
                         0) {}
    // These overrides make the class complete and are not called by the tests here. They fail
    // without writing anything.
    int getConfigurableRaidLevelList(RaidLevelList**, bool) override { return -1; }
    int getValidVdSizeForUsrGvnSize(U64*) override { return -1; }
    int configValidtoCommit(bool*) override { return -1; }
};

class SomeVdId : public VdId {
  public:
    SomeVdId() : VdId(3) {}
    U16 getTargetId() const override { return 3; }
    // Two ids are equal only if they are the same object, whatever their target id.
    bool operator==(const VdId& other) const override { return &other == this; }
};

}  // namespace

TEST(UnConfiguredVd, NewRequestHoldsItsDefaults) {
    Request req;
    U8 level = 0, strip = 0, wr = 0, rd = 0, io = 0, dc = 9, evs = 9, pi = 9;
    U64 size = 7;
    char* name = nullptr;
    // A pointer that is not null, and that is never followed, shows that getVdId really writes
    // null for a request without an id.
    VdId* id = reinterpret_cast<VdId*>(1);
    PdList* spares = nullptr;
    req.getRaidLevel(&level);
    req.getStrpSz(&strip);
    req.getWrPolicy(&wr);
    req.getRdPolicy(&rd);
    req.getCachePolicy(&io);
    req.getDcPolicy(&dc);
    req.getEVS(&evs);
    req.getPIInFreshVd(&pi);
    req.getSize(&size);
    req.getName(&name);
    req.getVdId(&id);
    req.getSpareList(&spares);
    EXPECT_EQ(level, UNKNOWN_RAID_LEVEL);
    EXPECT_EQ(strip, STRP_SZ_64K);
    EXPECT_EQ(wr, WR_POLICY_WT);
    EXPECT_EQ(rd, RD_POLICY_RA);
    EXPECT_EQ(io, IO_POLICY_DIO);
    EXPECT_EQ(dc, DISKCACHE_POLICY_UNCHANGED);  // no adapter to ask
    EXPECT_EQ(evs, 0);
    EXPECT_EQ(pi, 0);
    EXPECT_EQ(size, UNKNOWN_VD_SIZE);
    // The assertion ends the test on a null name, so the string comparison after it is not reached
    // with one. A new request has an empty name and an empty spare list, not null ones.
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(id, nullptr);
    ASSERT_NE(spares, nullptr);
    EXPECT_EQ(spares->getCount(), 0);
    EXPECT_EQ(req.getSpareCount(), 0);
}

TEST(UnConfiguredVd, NameTakesAtMostFifteenCharacters) {
    Request req;
    char* name = nullptr;
    EXPECT_EQ(req.setName("fifteen-chars-1"), 0);
    req.getName(&name);
    EXPECT_STREQ(name, "fifteen-chars-1");
    // A refused name, too long or null, leaves the one before it in place, which the next read
    // shows. An empty name is accepted and clears it.
    EXPECT_EQ(req.setName("sixteen-chars-12"), -1);
    EXPECT_EQ(req.setName(nullptr), -1);
    req.getName(&name);
    EXPECT_STREQ(name, "fifteen-chars-1");
    EXPECT_EQ(req.setName(""), 0);
    req.getName(&name);
    EXPECT_STREQ(name, "");
}

TEST(UnConfiguredVd, SettersWithARule) {
    Request req;
    SomeVdId id;
    VdId* got = nullptr;
    EXPECT_EQ(req.setVdId(nullptr), -1);
    req.getVdId(&got);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(req.setVdId(&id), 0);
    req.getVdId(&got);
    // The request gives back the very object it was handed, not a copy.
    EXPECT_EQ(got, &id);

    U8 mark = 0;
    // A mark of 0 does not read back as 0 but as 2.
    req.setSSCDEC(0);
    req.getSSCDEC(&mark);
    EXPECT_EQ(mark, 2);

    // Without a controller no OEM rule touches the write policy.
    U8 wr = 0;
    req.setRaidLevel(RAID_5);
    req.getWrPolicy(&wr);
    EXPECT_EQ(wr, WR_POLICY_WT);
}

TEST(UnConfiguredVd, StripMaskByStripCodeAndBlockSize) {
    struct Case {
        U8 strip;
        U16 blockSize;
        U64 mask;
    };
    // The mask clears the bits below one strip, counted in blocks of the drive. 64 KB is 128
    // blocks of 512 bytes, hence 0x7F, or 16 blocks of 4096, hence 0xF. A size ANDed with it is
    // rounded down to whole strips: 1000000 becomes 999936.
    const Case cases[] = {
        {STRP_SZ_64K, 512, ~U64{0x7F}},
        {STRP_SZ_64K, 4096, ~U64{0xF}},
        {STRP_SZ_512B, 4096, ~U64{0}},  // below one 4 KB block: the 512-byte mask
        {STRP_SZ_1K, 4096, ~U64{0x1}},
        {STRP_SZ_2K, 4096, ~U64{0x3}},
        {STRP_SZ_4K, 4096, ~U64{0}},  // one block per strip
        {STRP_SZ_4M, 4096, ~U64{0x3FF}},
        {STRP_SZ_64K, 0, ~U64{0x7F}},   // an unknown block size counts as 512
        {UNKNOWN_STRIPE_SIZE, 512, 0},  // no whole strip: nothing survives
    };
    for (const Case& c : cases) {
        Request req(c.strip);
        U64 mask = 1;
        // The status is 0 for the unknown strip size too. Only the mask of 0 tells that case
        // apart.
        EXPECT_EQ(req.getPdBlkSzMask(&mask, c.blockSize), 0);
        EXPECT_EQ(mask, c.mask) << "strip " << int(c.strip) << " block " << c.blockSize;
    }
}

TEST(UnConfiguredVd, StripSizeInKB) {
    // From code 1 on the size is 2 to the power of code - 1, so code 7 is 64 KB and code 13 is
    // 4096 KB. Code 0 is half a kilobyte, which whole numbers turn into 0. Codes from 14 on give
    // 0xFFFFFFFF, still with status 0.
    const std::pair<U32, U32> cases[] = {{0, 0},     {1, 1},           {7, 64},          {8, 128},
                                         {13, 4096}, {14, 0xFFFFFFFF}, {255, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        U32 kb = 5;
        EXPECT_EQ(UnConfiguredVd::getStripeSize(c.first, &kb), 0u);
        EXPECT_EQ(kb, c.second) << "code " << c.first;
    }
}

TEST(UnConfiguredVd, MinimumSizeIsOneStripOnEveryDataDrive) {
    struct Case {
        U64 sizeKB;
        U16 drives;
        U8 level;
        U32 stripCode;
        U8 spanDepth;
        U32 expected;
    };
    const U32 no = static_cast<U32>(-1);
    // The drive count covers all spans. RAID 5 on four drives has three for data: 3 * 128 KB =
    // 384. RAID 60 on eight drives in two spans loses two per span: 4 * 64 KB = 256. Each limit is
    // tried exactly and one below. A strip code out of range fails however large the size is.
    const Case cases[] = {
        {384, 4, RAID_5, STRP_SZ_1288K, 1, 0}, {383, 4, RAID_5, STRP_SZ_1288K, 1, no},
        {2, 4, RAID_0, STRP_SZ_512B, 1, 0},  // half-KB strips: 4 halves
        {1, 4, RAID_0, STRP_SZ_512B, 1, no},   {128, 4, RAID_10, STRP_SZ_64K, 2, 0},
        {127, 4, RAID_10, STRP_SZ_64K, 2, no}, {256, 8, RAID_60, STRP_SZ_64K, 2, 0},
        {255, 8, RAID_60, STRP_SZ_64K, 2, no}, {1u << 30, 4, RAID_0, STRP_SZ_OVERMAX, 1, no},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnConfiguredVd::isGreaterThanMinVdSize(c.sizeKB, c.drives, c.level, c.stripCode,
                                                         c.spanDepth),
                  c.expected)
            << c.sizeKB << " KB, level " << int(c.level);
    }
}

TEST(DisksetLogic, FirstPolicyBuildsTheTableForTheProcess) {
    DisksetLogic* mix = DisksetLogic::Getinstance();
    ASSERT_EQ(mix, DisksetLogic::Getinstance());
    // Only the first Init in a process counts. The second returns 0 as well but changes nothing,
    // so this test needs to be the first in its process to call it.
    EXPECT_EQ(mix->Init(true, false, false), 0);
    EXPECT_EQ(mix->Init(false, true, true), 0);
    EXPECT_TRUE(mix->isAllowMixSSDHDDInLD());
    EXPECT_FALSE(mix->isAllowSSDMixInLD());
    EXPECT_FALSE(mix->isAllowHDDMixInLD());

    // Rows are source types and columns are destination types. The table is symmetric: types 0 and
    // 1 refuse each other, as do 2 and 3, and each type goes with itself and with both types of
    // the other pair.
    const char* expected[4] = {"1011", "0111", "1110", "1101"};
    for (int s = 0; s < DisksetLogic::kDiskTypes; ++s) {
        std::string row;
        for (int d = 0; d < DisksetLogic::kDiskTypes; ++d)
            row += mix->isValidDiskCombination(s, d) ? '1' : '0';
        EXPECT_EQ(row, expected[s]) << "source " << s;
    }
    // A type outside 0 to 3 is refused on either side, including a negative one.
    EXPECT_FALSE(mix->isValidDiskCombination(4, 0));
    EXPECT_FALSE(mix->isValidDiskCombination(0, 4));
    EXPECT_FALSE(mix->isValidDiskCombination(-1, 0));
}
