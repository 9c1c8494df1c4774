// The space inside an array: used and free segments, the usable capacity of a
// segment and the smallest member, over arrays of chosen layouts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/SpareDataOxu.h"
#include "tests/unit/elements/ElementsHarness.h"
#include "tests/unit/elements/Fakes.h"

namespace {

using elemtest::FakePdData;
using elemtest::FakeVdData;
using elemtest::VdShape;

// One array with its drives and virtual drives, all owned here.
struct ArrayUnderTest {
    // The data object is given the address of the record member, so this struct must stay in place
    // while the array lives. numDrives is only eight bits wide: 300 drives are stored as 44. The
    // facade's own drive links come from the assignPd calls.
    ArrayUnderTest(U64 size, const std::vector<long long>& driveSizes,
                   const std::vector<VdShape>& vds, Controller* ctrl = nullptr) {
        record.size = size;
        record.numDrives = static_cast<U8>(driveSizes.size());
        auto* data = new ArrayDataOxu(nullptr, new ArrayIdOxu(0));
        data->setKxArray(&record);
        array.reset(static_cast<ArrayHmg*>(ArrayHmg::create(data, ctrl)));
        for (long long s : driveSizes)
            addDrive(new FakePdData(s));
        for (size_t i = 0; i < vds.size(); ++i) {
            // The index serves as target id, so the label vN in the texts is also the virtual
            // drive with target id N.
            vdList.emplace_back(static_cast<VirtualDisk*>(
                VirtualDisk::create(new FakeVdData(static_cast<U16>(i), vds[i]), ctrl)));
            array->assignVd(vdList.back().get());
        }
    }
    // Adds only the facade link; record.numDrives keeps the count given to the constructor.
    void addDrive(FakePdData* data) {
        pds.emplace_back(static_cast<PhysicalDevice*>(PhysicalDevice::create(data, nullptr)));
        array->assignPd(pds.back().get());
    }
    // "[start,end)vN" per segment, "-" for free space; or "status N".
    std::string text(int status, ArrayList<ArraySpaceInfo*>* segments) const {
        // After a failure the list pointer is neither read nor freed, as it may still be null.
        if (status != 0)
            return "status " + std::to_string(status);
        std::string out;
        for (U16 i = 0; i < segments->getCount(); ++i) {
            ArraySpaceInfo* s = segments->get(i);
            std::string who = "-";
            // The owner is found by comparing pointers, so a segment without a virtual drive keeps
            // the "-" of free space.
            for (size_t v = 0; v < vdList.size(); ++v) {
                if (vdList[v].get() == s->getVd())
                    who = "v" + std::to_string(v);
            }
            out += (out.empty() ? "" : " ") + std::string("[") +
                   std::to_string(s->getStartBlock()) + "," +
                   std::to_string(s->getStartBlock() + s->getNumberOfBlocks()) + ")" + who;
            // The caller owns both the segments and the list, so this text can be made only once
            // from a given result.
            delete s;
        }
        delete segments;
        return out;
    }
    std::string usage() {
        ArrayList<ArraySpaceInfo*>* list = nullptr;
        const int status = array->getSpaceUsageInfo(&list);
        return text(status, list);
    }
    std::string freeSpace() {
        ArrayList<ArraySpaceInfo*>* list = nullptr;
        const int status = array->getFreeSpaceInfo(&list);
        return text(status, list);
    }

    // Members are destroyed in reverse order: the array goes first, while the drives and virtual
    // drives it links to still exist, and the record it reads goes last.
    KX_ARRAY record = {};
    std::vector<std::unique_ptr<PhysicalDevice>> pds;
    std::vector<std::unique_ptr<VirtualDisk>> vdList;
    std::unique_ptr<ArrayHmg> array;
};

struct SpaceCase {
    const char* name;
    elemtest::AdapterAnswers answers;
    U64 arraySize;
    std::vector<VdShape> vds;
    const char* usage;
    const char* free;
};

// The expected segments are blocks per member drive: the size of the virtual drive divided by its
// data drives. With four drives, RAID 5 gives 1500 / 3 = 500 and RAID 6 gives 1000 / 2 = 500,
// while RAID 0 of 400 starting at 100 gives 400 / 4 = 100 and so ends at 200. An array without
// free space yields status 13 instead of an empty list, and a layout that cannot be computed
// yields -1 for both questions.
TEST(ArraySpace, SegmentsOfUsedAndFreeSpace) {
    const elemtest::AdapterAnswers plain{false, false, 16};
    // The values are enhancedRaid1E, srl03 and maxLdPerArray, in that order. With secondary level
    // 3, a size of 1500 is kept whole when both flags are off, but becomes 1500 / 2 = 750 when the
    // first is on.
    const elemtest::AdapterAnswers spanAware{true, true, 16};
    const elemtest::AdapterAnswers enhancedOnly{true, false, 16};
    const std::vector<SpaceCase> cases = {
        {"one RAID 5 drive of 1500",
         plain,
         1000,
         {{0, 1500, 5, 0, 1, 4}},
         "[0,500)v0 [500,1000)-",
         "[500,1000)-"},
        {"two drives, sorted by start",
         plain,
         1000,
         {{600, 600, 5, 0, 1, 4}, {0, 300, 5, 0, 1, 4}},
         "[0,100)v1 [100,600)- [600,800)v0 [800,1000)-",
         "[100,600)- [800,1000)-"},
        {"fully used", plain, 1000, {{0, 3000, 5, 0, 1, 4}}, "[0,1000)v0", "status 13"},
        {"RAID 1 counts half",
         plain,
         1000,
         {{0, 800, 1, 0, 1, 2}},
         "[0,800)v0 [800,1000)-",
         "[800,1000)-"},
        {"RAID 6 loses two drives",
         plain,
         1000,
         {{0, 1000, 6, 0, 1, 4}},
         "[0,500)v0 [500,1000)-",
         "[500,1000)-"},
        {"RAID 0 spread over all",
         plain,
         1000,
         {{100, 400, 0, 0, 1, 4}},
         "[0,100)- [100,200)v0 [200,1000)-",
         "[0,100)- [200,1000)-"},
        {"secondary level 3 alone keeps its size",
         plain,
         1000,
         {{0, 1500, 1, 3, 1, 4}},
         "[0,1500)v0",
         "status 13"},
        {"secondary level 3 with enhanced RAID 1E is laid out",
         enhancedOnly,
         1000,
         {{0, 1500, 1, 3, 1, 4}},
         "[0,750)v0 [750,1000)-",
         "[750,1000)-"},
        {"spanned drive covers the array",
         spanAware,
         1000,
         {{0, 300, 1, 0, 2, 2}},
         "[0,1000)v0",
         "status 13"},
        {"no virtual drive on the array", plain, 1000, {}, "status -1", "status -1"},
        {"RAID level 3 cannot be laid out",
         plain,
         1000,
         {{0, 300, 3, 0, 1, 4}},
         "status -1",
         "status -1"},
        {"span depth 0", plain, 1000, {{0, 300, 0, 0, 0, 4}}, "status -1", "status -1"},
        {"no drives per span", plain, 1000, {{0, 300, 0, 0, 1, 0}}, "status -1", "status -1"},
        {"RAID 5 of one drive per span",
         plain,
         1000,
         {{0, 300, 5, 0, 1, 1}},
         "status -1",
         "status -1"},
        {"RAID 6 of two drives per span",
         plain,
         1000,
         {{0, 300, 6, 0, 1, 2}},
         "status -1",
         "status -1"},
    };
    elemtest::SimHost host(elemtest::fixture("config/raid_levels.json"));
    // The child only returns text; the comparison happens in the parent, so one mismatch shows the
    // results of all cases together.
    const std::string out = host.run([&] {
        // Has to come before the controller is looked up, so that the creator is registered before
        // a RAID manager can ask for an adapter. The calls in the loop then only swap the answers.
        elemtest::useAdapterAnswers(plain);
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::string text;
        for (const SpaceCase& c : cases) {
            elemtest::useAdapterAnswers(c.answers);
            ArrayUnderTest a(c.arraySize, {2000, 2000, 2000, 2000}, c.vds, ctrl);
            text += std::string(c.name) + ": " + a.usage() + " | " + a.freeSpace() + "\n";
        }
        return text;
    });
    std::string want;
    for (const SpaceCase& c : cases)
        want += std::string(c.name) + ": " + c.usage + " | " + c.free + "\n";
    EXPECT_EQ(out, want);
}

TEST(ArraySpace, NoManagerNoSegments) {
    // The controller stays at its null default, so there is no RAID manager to ask and even a
    // plain RAID 0 drive gets no segments.
    ArrayUnderTest a(1000, {2000}, {{0, 300, 0, 0, 1, 1}});
    EXPECT_EQ(a.usage(), "status -1");
}

TEST(ArraySpace, MissingArrayHasNoSpace) {
    ArrayUnderTest a(1000, {2000}, {{0, 300, 0, 0, 1, 1}});
    // This data object never receives an array record. Questions that need the record fail with
    // -1, while the list of virtual drives still answers, because it comes from the assignVd link.
    auto* data = new ArrayDataOxu(nullptr, new ArrayIdOxu(3));
    std::unique_ptr<ArrayHmg> missing(static_cast<ArrayHmg*>(ArrayHmg::create(data, nullptr)));
    missing->assignVd(a.vdList[0].get());
    ArrayList<ArraySpaceInfo*>* list = nullptr;
    ArrayList<PhysicalDevice*>* pds = nullptr;
    U64 size = 0;
    EXPECT_EQ(missing->getFreeSpaceInfo(&list), -1);
    EXPECT_EQ(missing->getPdList(&pds), -1);
    EXPECT_EQ(missing->getSize(&size), -1);
    ArraySpaceInfo segment(0, 1000, nullptr);
    EXPECT_EQ(missing->getFullSpaceInElement(&segment, &size), -1);
    ArrayList<VirtualDisk*>* vds = nullptr;
    EXPECT_EQ(missing->getVdList(&vds), 0);
}

// The usable space is the segment length times the data drives among the array's members: three
// RAID 1 drives give 1000 * 3 / 2 = 1500, and four RAID 6 drives give 1000 * 2 = 2000. The level
// comes from the virtual drive on the array, as the segment names none. Too few drives for the
// level, or RAID level 3, gives -1.
TEST(ArraySpace, UsableSpaceOfASegment) {
    struct Case {
        U8 prl;
        int drives;
        U64 blocks;
        int status;
        U64 space;
    } cases[] = {
        {1, 3, 1000, 0, 1500}, {6, 4, 1000, 0, 2000}, {0, 2, 1000, 0, 2000}, {5, 4, 1000, 0, 3000},
        {6, 1, 1000, -1, 0},   {5, 0, 1000, -1, 0},   {3, 4, 1000, -1, 0},
    };
    for (const Case& c : cases) {
        ArrayUnderTest a(5000, std::vector<long long>(size_t(c.drives), 2000),
                         {{0, 100, c.prl, 0, 1, 4}});
        ArraySpaceInfo segment(0, c.blocks, nullptr);
        U64 space = 0;
        EXPECT_EQ(a.array->getFullSpaceInElement(&segment, &space), c.status)
            << int(c.prl) << "/" << c.drives;
        EXPECT_EQ(space, c.space) << int(c.prl) << "/" << c.drives;
    }
}

TEST(ArraySpace, SmallestMemberIgnoresEmptyAndMissingDrives) {
    struct Case {
        const char* name;
        std::vector<long long> sizes;  // negative: the read fails with -size
        std::vector<bool> missing;
        int status;
        U64 minimum;
    } cases[] = {
        {"zero in the middle", {500, 0, 400}, {}, 0, 400},
        {"zero last", {500, 400, 0}, {}, 0, 400},
        {"only zeros", {0, 0}, {}, 0, 0},
        {"missing drive skipped", {100, 300}, {true, false}, 0, 300},
        {"read failure", {500, -4, 100}, {}, 4, 77},
    };
    for (const auto& c : cases) {
        ArrayUnderTest a(1000, {}, {});
        // A missing list shorter than the sizes counts the remaining drives as present.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            a.addDrive(new FakePdData(c.sizes[i], i < c.missing.size() && c.missing[i]));
        // The preset 77 shows whether the result was written: it survives the failed read with
        // status 4, but is replaced by 0 when there are only empty drives.
        U64 minimum = 77;
        EXPECT_EQ(a.array->getMinPdSzInArr(&minimum), c.status) << c.name;
        EXPECT_EQ(minimum, c.minimum) << c.name;
    }
    // A list past 255 entries is walked to its end.
    std::vector<long long> many(300, 1000);
    // Entry 280 is out of reach for an 8-bit index, which would wrap after 255 and report 1000
    // instead of 500.
    many[280] = 500;
    ArrayUnderTest wide(1000, many, {});
    U64 smallest = 0;
    EXPECT_EQ(wide.array->getMinPdSzInArr(&smallest), 0);
    EXPECT_EQ(smallest, 500u);

    // No drives at all is a failure, unlike drives that are all empty, which give status 0 and a
    // minimum of 0.
    ArrayUnderTest none(1000, {}, {});
    U64 minimum = 0;
    EXPECT_EQ(none.array->getMinPdSzInArr(&minimum), -1);
    // Nothing to size the array by: it is not cut to nothing.
    ArrayUnderTest empty(1000, {0, 0}, {});
    EXPECT_EQ(empty.array->reSizeArray(), -1);
    // Read straight from the record, since that is what a resize would have changed.
    EXPECT_EQ(empty.record.size, 1000u);
}

TEST(ArrayStates, ForeignOptimalAndRebuildable) {
    // The trailing 2 sets the state of the second virtual drive to something other than optimal,
    // which is enough to make the whole array not optimal.
    ArrayUnderTest clean(1000, {2000, 2000}, {{0, 100, 5, 0, 1, 2}, {100, 100, 5, 0, 1, 2, 2}});
    bool answer = true;
    EXPECT_EQ(clean.array->isArrForeign(&answer), 0);
    EXPECT_FALSE(answer);
    EXPECT_EQ(clean.array->isArrOptimal(&answer), 0);
    EXPECT_FALSE(answer);
    EXPECT_EQ(clean.array->isArrayRebuildAble(&answer), 0);
    EXPECT_TRUE(answer);

    // Only the dedicated spare's drive carries a foreign configuration.
    std::unique_ptr<PhysicalDevice> spareDrive(static_cast<PhysicalDevice*>(
        PhysicalDevice::create(new FakePdData(2000, false, true), nullptr)));
    std::unique_ptr<Spare> spare(
        static_cast<Spare*>(Spare::create(new SpareDataOxu(nullptr, nullptr), nullptr)));
    spare->assignPd(spareDrive.get());
    // The link is made in both directions: the array reaches the foreign drive through the spare,
    // and the spare's own list is what the end of this test looks at.
    spare->assignArray(clean.array.get());
    clean.array->assignHs(spare.get());
    EXPECT_EQ(clean.array->isArrForeign(&answer), 0);
    EXPECT_TRUE(answer);

    // RAID 0 has no redundancy to rebuild from, yet the array counts as optimal because its only
    // virtual drive keeps the default state.
    ArrayUnderTest raid0(1000, {2000}, {{0, 100, 0, 0, 1, 1}});
    EXPECT_EQ(raid0.array->isArrayRebuildAble(&answer), 0);
    EXPECT_FALSE(answer);
    EXPECT_EQ(raid0.array->isArrOptimal(&answer), 0);
    EXPECT_TRUE(answer);

    // An array that ends leaves the spare's list.
    ArrayList<Array*>* arrays = nullptr;
    // The array ends before the spare here. If it did not withdraw itself, the spare would keep a
    // pointer to a destroyed object.
    clean.array.reset();
    ASSERT_EQ(spare->getArrayList(&arrays), 0);
    EXPECT_EQ(arrays->getCount(), 0);
}

TEST(ArraySpace, StartBlockOrderAndSegmentEquality) {
    std::unique_ptr<VirtualDisk> low(static_cast<VirtualDisk*>(
        VirtualDisk::create(new FakeVdData(0, {10, 1, 0, 0, 1, 1}), nullptr)));
    std::unique_ptr<VirtualDisk> high(static_cast<VirtualDisk*>(
        VirtualDisk::create(new FakeVdData(1, {20, 1, 0, 0, 1, 1}), nullptr)));
    VdShape unreadable{30, 1, 0, 0, 1, 1};
    unreadable.startReadable = false;
    std::unique_ptr<VirtualDisk> blind(
        static_cast<VirtualDisk*>(VirtualDisk::create(new FakeVdData(2, unreadable), nullptr)));
    VirtualDisk* l = low.get();
    VirtualDisk* h = high.get();
    VirtualDisk* b = blind.get();
    VirtualDisk* none = nullptr;
    // The function takes pointers to list entries, as a sort callback does. It returns -1 when the
    // first starts lower and 1 otherwise, also for equal starts; 0 is the answer when an entry is
    // null or its start cannot be read.
    EXPECT_EQ(vdStartBlockSortFunc(&l, &h), -1);
    EXPECT_EQ(vdStartBlockSortFunc(&h, &l), 1);
    EXPECT_EQ(vdStartBlockSortFunc(&l, &l), 1);
    EXPECT_EQ(vdStartBlockSortFunc(&l, &none), 0);
    EXPECT_EQ(vdStartBlockSortFunc(&l, &b), 0);

    // Equality looks at the start and the length only, so a free segment equals a used one over
    // the same blocks.
    EXPECT_TRUE(ArraySpaceInfo(5, 10, nullptr) == ArraySpaceInfo(5, 10, l));
    EXPECT_FALSE(ArraySpaceInfo(5, 10, nullptr) == ArraySpaceInfo(5, 11, nullptr));
}

}  // namespace
