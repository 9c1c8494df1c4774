// Sizes and level codes of virtual drives of chosen layouts: parameters and
// spans of their own, no controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpanDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/unit/elements/Fakes.h"

namespace {

// Each table row fills one of these in member order. The number of spans is not given: it is the
// length of arrayDrives, so an empty vector makes a drive without spans.
struct Layout {
    U8 prl;
    U8 rlq;
    U8 sscdType;
    // Set apart from arrayDrives, so a row may let the two disagree: "RAID 5 of no drives" gives 0
    // here while its single array holds one drive.
    U8 drivesPerSpan;
    std::vector<int> arrayDrives;  // one span per entry, on an array of that many drives
    U64 blocks;                    // per span
};

// A virtual drive over the layout, with the arrays and drives under its spans.
struct LaidOut {
    // Builds from the inside out: the parameter record and the drive first, then for each span its
    // array, the array's drives and the span itself, which is handed to the drive last.
    explicit LaidOut(const Layout& l) {
        params.PRL = l.prl;
        params.RLQ = l.rlq;
        params.SSCDType = l.sscdType;
        params.numDrives = l.drivesPerSpan;
        params.spanDepth = static_cast<U8>(l.arrayDrives.size());
        data = new VdDataOxu(nullptr, new VdIdOxu(0, 0, 1));
        data->setKxLdParameters(&params);
        vd.reset(static_cast<VirtualDisk*>(VirtualDisk::create(data, nullptr)));
        // Both vectors get their full size before the loop, because the loop hands out the
        // addresses of their elements. Growing them step by step could move the elements and leave
        // those addresses dangling.
        spans.resize(l.arrayDrives.size());
        records.resize(l.arrayDrives.size());
        for (size_t i = 0; i < l.arrayDrives.size(); ++i) {
            records[i].size = l.blocks;
            auto* arrayData = new ArrayDataOxu(nullptr, new ArrayIdOxu(static_cast<U16>(i)));
            arrayData->setKxArray(&records[i]);
            arrays.emplace_back(static_cast<ArrayHmg*>(ArrayHmg::create(arrayData, nullptr)));
            for (int d = 0; d < l.arrayDrives[i]; ++d) {
                pds.emplace_back(static_cast<PhysicalDevice*>(
                    PhysicalDevice::create(new elemtest::FakePdData(l.blocks), nullptr)));
                // The array gets the heap object's address, which stays the same when pds grows
                // and moves its unique_ptrs.
                arrays.back()->assignPd(pds.back().get());
            }
            spans[i].numBlocks = l.blocks;
            auto* spanData = new SpanDataOxu(nullptr, nullptr);
            spanData->setKxSpan(&spans[i]);
            Span* span = static_cast<Span*>(Span::create(spanData, nullptr));
            span->assignArray(arrays.back().get());
            vd->assignSpan(span);
        }
    }

    // Members are destroyed in reverse order: the virtual drive goes first, then the arrays and
    // the physical drives, and the plain records last. Keep the records above the objects that
    // were given their addresses.
    KX_LD_PARAMETERS params = {};
    std::vector<KX_SPAN> spans;
    std::vector<KX_ARRAY> records;
    std::vector<std::unique_ptr<PhysicalDevice>> pds;
    std::vector<std::unique_ptr<ArrayHmg>> arrays;
    VdDataOxu* data = nullptr;  // owned by vd
    std::unique_ptr<VirtualDisk> vd;
};

TEST(VirtualDiskLayout, SizeLevelAndText) {
    struct Case {
        const char* name;
        Layout layout;
        // For example, four drives of 1000 blocks at RAID 5 give 3000 for data and 1000 for
        // parity, hence "3000 0 | 3000 1000 0". A second such span doubles both and turns the text
        // from 5 to 50, while the level stays 5.
        const char* want;  // "size status | data parity status | level | text"
    } cases[] = {
        {"RAID 5, one span of 4", {5, 3, 0, 4, {4}, 1000}, "3000 0 | 3000 1000 0 | 5 | 5"},
        {"RAID 5, two spans of 4", {5, 3, 0, 4, {4, 4}, 1000}, "6000 0 | 6000 2000 0 | 5 | 50"},
        {"RAID 6, one span of 4", {6, 3, 0, 4, {4}, 1000}, "2000 0 | 2000 2000 0 | 6 | 6"},
        {"RAID 0, one span of 3", {0, 0, 0, 3, {3}, 1000}, "3000 0 | 3000 0 0 | 0 | 0"},
        {"RAID 10", {1, 0, 0, 2, {2, 2}, 1000}, "2000 0 | 2000 2000 0 | 1 | 10"},
        {"RAID 1E over 3 drives", {0x11, 0, 0, 0, {3}, 1000}, "1500 0 | 0 0 0 | 1 | 1"},
        {"RAID 1E elastic cache", {0x11, 1, 2, 2, {2}, 1000}, "2000 0 | 2000 0 0 | 0 | 0"},
        {"no span", {5, 3, 0, 4, {}, 1000}, "0 0 | 0 0 0 | 5 | 5"},
        {"RAID 5 of no drives", {5, 3, 0, 0, {1}, 1000}, "0 -1 | 0 0 -1 | 5 | 5"},
        {"level 3", {3, 0, 0, 4, {4}, 1000}, "0 -1 | 0 0 -1 | 3 | -"},
    };
    for (const auto& c : cases) {
        LaidOut v(c.layout);
        // Starting at 9 shows up a getter that reports success without writing its result, since 9
        // is expected nowhere.
        U64 size = 9, data = 9, parity = 9;
        U8 level = 0;
        // Room for three characters and the terminator. Level 3 is expected to leave "-" here with
        // status 0.
        char text[4] = "-";
        const int s1 = v.vd->getSize(&size);
        const int s2 = v.vd->getSize(data, parity);
        v.vd->getPrl(&level);
        const int s3 = v.data->getRAIDLvl(text);
        const std::string got = std::to_string(size) + " " + std::to_string(s1) + " | " +
                                std::to_string(data) + " " + std::to_string(parity) + " " +
                                std::to_string(s2) + " | " + std::to_string(level) + " | " + text +
                                (s3 == 0 ? "" : " failed");
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(VirtualDiskLayout, SpansGiveStartAndBlocks) {
    LaidOut v({5, 3, 0, 3, {3, 3}, 500});
    // Written after the drive was built, yet read back through it below: the span data looks at
    // this record and not at a copy.
    v.spans[0].startBlock = 64;
    U64 value = 0;
    EXPECT_EQ(v.vd->getStartBlock(&value), 0);
    EXPECT_EQ(value, 64u);
    // The span index counts from zero. With two spans, 1 is the last one and 2 is refused with -1.
    EXPECT_EQ(v.vd->getNumOfBlocks(&value, 1), 0);
    EXPECT_EQ(value, 500u);
    EXPECT_EQ(v.vd->getNumOfBlocks(&value, 2), -1);

    // Without spans the getters differ: the span list and the start block fail with -1, but the
    // array ids succeed with a null list, so a caller has to test the pointer as well as the
    // status.
    VdDataOxu bare(nullptr, new VdIdOxu(0, 1, 1));
    ArrayList<Span*>* spans = nullptr;
    EXPECT_EQ(bare.getSpanList(&spans), -1);
    EXPECT_EQ(bare.getStartBlock(&value), -1);
    ArrayList<ArrayId*>* ids = nullptr;
    EXPECT_EQ(bare.getArrayIdList(&ids), 0);
    EXPECT_EQ(ids, nullptr);
}

TEST(VirtualDiskLayout, TemplateHoldsItsOwnRecords) {
    VdDataOxu made(nullptr, new VdIdOxu(0, 255, 0xFFFF), 5, 7, 0x05, 0x01, 1, 2);
    U8 prl = 0, strip = 0, current = 0, dflt = 0, encryption = 0, power = 0;
    // The statuses are joined with OR, so the result is 0 only if each getter returned 0.
    EXPECT_EQ(made.getPrl(&prl) | made.getStripeSize(&strip) |
                  made.getCurrentCachePolicy(&current) | made.getDefaultCachePolicy(&dflt) |
                  made.getEncryptionType(&encryption) | made.getPowerPolicy(&power),
              0);
    EXPECT_EQ(std::to_string(prl) + std::to_string(strip) + std::to_string(current) +
                  std::to_string(dflt) + std::to_string(encryption) + std::to_string(power),
              "575112");
    // Deferred setters work on the template; only 15 characters of a name stay.
    EXPECT_EQ(made.setName("ABCDEFGHIJKLMNOPQRST"), 0);
    EXPECT_EQ(made.setNonShared(3), 0);
    EXPECT_EQ(made.setCbbypass(7, 7), 0);
    char* name = nullptr;
    U8 nonShared = 0, cbsize = 0, cbmode = 0;
    made.getName(&name);
    made.getNonShared(&nonShared);
    made.getCachebypassType(&cbsize, &cbmode);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNO");
    // The 3 set above reads back as 1, so this field behaves as a flag and not as a number.
    EXPECT_EQ(nonShared, 1);
    EXPECT_EQ(cbsize, 7);
    EXPECT_EQ(cbmode, 7);
}

}  // namespace
