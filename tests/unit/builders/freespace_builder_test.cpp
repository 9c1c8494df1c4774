// The builder of a virtual drive on a disk group's free space: the level the
// group allows, its free segments, the sizes spread over its arrays and the
// last check before the commit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/ArraySpaceInfo.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"
#include "tests/unit/builders/FakeElements.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

// Controller bits the cases switch on: uneven spans (enhanced RAID 1E) and
// the flash product line.
const Json kEnhancedRaid1E = {{"capabilities", {{"adapterOperations2", "0x00100000"}}}};
const Json kFlashLine = {{"capabilities", {{"hwPresent", "0x00001000"}}}};

void freeSegments(ArraySpaceInfoList* list) {
    for (U16 i = 0; list && i < list->getCount(); ++i)
        delete list->get(i);
    delete list;
}

}  // namespace

TEST(FreeSpaceBuilder, CreationNeedsAGroupAndAController) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        fakes::Group group(RAID_5, 1, {3});
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> none(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), nullptr));
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> noCtrl(
            UnCfgdVdOnFreeSpOnPd::create(nullptr, group.get()));
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> some(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), group.get()));
        return std::string(none ? "builder" : "none") + " " + (noCtrl ? "builder" : "none") + " " +
               (some ? "builder" : "none");
    });
    EXPECT_EQ(out, "none none builder");
}

TEST(FreeSpaceBuilder, LevelFollowsTheGroupsVirtualDrive) {
    struct Case {
        const char* name;
        U8 prl;
        U8 spanDepth;
        Json patch;
        const char* expected;  // status and level offered, then the request's level
    };
    const Case cases[] = {
        {"RAID 0 of three spans", RAID_0, 3, Json::object(), "0 36 36"},
        {"RAID 1 of two spans", RAID_1, 2, Json::object(), "0 32 32"},
        {"RAID 1 of two spans with enhanced RAID 1E", RAID_1, 2, kEnhancedRaid1E, "0 1 1"},
        {"RAID 5 of one span", RAID_5, 1, Json::object(), "0 5 5"},
        {"RAID 6 of two spans", RAID_6, 2, Json::object(), "0 34 34"},
        {"another primary level", 3, 1, Json::object(), "-1 - 255"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario("groups_and_loose_drives", c.patch));
        const std::string out = host.run([&c] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            fakes::Group group(c.prl, c.spanDepth, std::vector<int>(c.spanDepth, 4));
            std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
                UnCfgdVdOnFreeSpOnPd::create(rm->getController(), group.get()));
            if (!b)
                return std::string("no builder");
            RaidLevelList* levels = nullptr;
            const int status = b->getConfigurableRaidLevelList(&levels, false);
            U8 level = 0;
            b->getRaidLevel(&level);
            const std::string offered =
                levels && levels->getCount() == 1 ? std::to_string(levels->get(0)) : "-";
            delete levels;
            return std::to_string(status) + " " + offered + " " + std::to_string(level);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FreeSpaceBuilder, SizesOnASegmentTableOfCases) {
    struct Case {
        const char* name;
        U8 prl;
        std::vector<int> arrays;  // drives per array
        Json patch;
        U64 segment;  // blocks of the chosen segment on each drive
        U64 requested;
        U8 evs;
        // available status and size, valid size status and size, commit status
        // and answer
        const char* expected;
    };
    const U64 m = 1000000;
    const Case cases[] = {
        {"RAID 50 at the available size",
         RAID_5,
         {4, 4},
         Json::object(),
         m,
         5999616,
         0,
         "0 5999616 0 5999616 0 yes"},
        {"RAID 50, a size rounded down to strips",
         RAID_5,
         {4, 4},
         Json::object(),
         m,
         3000000,
         0,
         "0 5999616 0 2999808 -1 no"},
        {"RAID 50, the rounded size",
         RAID_5,
         {4, 4},
         Json::object(),
         m,
         2999808,
         0,
         "0 5999616 0 2999808 0 yes"},
        {"RAID 50, above the available size",
         RAID_5,
         {4, 4},
         Json::object(),
         m,
         6000000,
         0,
         "0 5999616 0 5999616 -1 no"},
        {"no size on an ordinary controller",
         RAID_5,
         {4, 4},
         Json::object(),
         m,
         0,
         1,
         "0 5999616 0 0 -1 no"},
        {"no size with EVS on the flash line",
         RAID_5,
         {4, 4},
         kFlashLine,
         m,
         0,
         1,
         "0 5999616 0 0 0 yes"},
        {"no size on the flash line without EVS",
         RAID_5,
         {4, 4},
         kFlashLine,
         m,
         0,
         0,
         "0 5999616 0 0 -1 no"},
        {"RAID 1 spread over all drives, rounded",
         RAID_1,
         {2, 2},
         kEnhancedRaid1E,
         m,
         m,
         0,
         "0 1999872 0 999936 -1 no"},
        {"RAID 1 spread over all drives",
         RAID_1,
         {2, 2},
         kEnhancedRaid1E,
         m,
         999936,
         0,
         "0 1999872 0 999936 0 yes"},
        {"RAID 10 per array",
         RAID_1,
         {2, 2},
         Json::object(),
         m,
         999936,
         0,
         "0 1999872 0 999936 0 yes"},
        {"RAID 6 of one array",
         RAID_6,
         {4},
         Json::object(),
         m,
         1999872,
         0,
         "0 1999872 0 1999872 0 yes"},
        {"RAID 0 of one array",
         RAID_0,
         {3},
         Json::object(),
         m,
         1499904,
         0,
         "0 2999808 0 1499904 0 yes"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario("groups_and_loose_drives", c.patch));
        const std::string out = host.run([&c] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            const U8 depth = static_cast<U8>(c.arrays.size());
            fakes::Group group(c.prl, depth, c.arrays);
            std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
                UnCfgdVdOnFreeSpOnPd::create(rm->getController(), group.get()));
            RaidLevelList* levels = nullptr;
            if (!b || b->getConfigurableRaidLevelList(&levels, false) != 0)
                return std::string("no level");
            delete levels;
            b->setStrpSz(STRP_SZ_64K);
            ArraySpaceInfo segment(0, c.segment, nullptr);
            b->setArrSpaceInfo(&segment);
            b->setSize(c.requested);
            b->setEVS(c.evs);
            U64 available = 7;
            U64 valid = 7;
            bool commit = false;
            const int s1 = b->getAvailableVdSize(&available);
            const int s2 = b->getValidVdSizeForUsrGvnSize(&valid);
            const int s3 = b->configValidtoCommit(&commit);
            return join({std::to_string(s1), std::to_string(available), std::to_string(s2),
                         std::to_string(valid), std::to_string(s3), yesNo(commit)});
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FreeSpaceBuilder, NothingIsWorkedOutWithoutLevelOrSegment) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        fakes::Group group(RAID_5, 1, {3});
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), group.get()));
        if (!b)
            return std::string("no builder");
        U64 size = 7;
        std::vector<std::string> parts;
        parts.push_back(std::to_string(b->getAvailableVdSize(&size)));  // no level
        parts.push_back(std::to_string(b->getValidVdSizeForGvnSize(&size, 1000)));
        RaidLevelList* levels = nullptr;
        b->getConfigurableRaidLevelList(&levels, false);
        delete levels;
        parts.push_back(std::to_string(b->getAvailableVdSize(&size)));  // no segment
        ArraySpaceInfo first(0, 1000000, nullptr);
        ArraySpaceInfo* held = nullptr;
        parts.push_back(std::to_string(b->setArrSpaceInfo(&first)));
        parts.push_back(std::to_string(b->setArrSpaceInfo(nullptr)));
        b->getArrSpaceInfo(&held);
        parts.push_back(held == &first ? "kept" : "lost");
        parts.push_back(std::to_string(b->getArrSpaceInfo(nullptr)));
        parts.push_back(std::to_string(size));
        return join(parts);
    });
    EXPECT_EQ(out, "-1 -1 -1 0 -1 kept -1 7");
}

TEST(FreeSpaceBuilder, EvsFlagIsTheRequestsOwn) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        fakes::Group group(RAID_5, 1, {3});
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), group.get()));
        if (!b)
            return std::string("no builder");
        b->setEVS(1);
        U8 own = 0;
        U8 base = 9;
        b->getEVS(&own);
        static_cast<UnConfiguredVd*>(b.get())->getEVS(&base);
        return std::to_string(own) + " " + std::to_string(base);
    });
    EXPECT_EQ(out, "1 0");
}

TEST(FreeSpaceBuilder, OnTheFreeSpaceOfASimulatedGroup) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        DiskGroup* dg = rm ? diskGroup(rm, 0) : nullptr;
        if (!dg)
            return std::string("no disk group");
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), dg));
        if (!b)
            return std::string("no builder");
        ArraySpaceInfoList* segments = nullptr;
        RaidLevelList* levels = nullptr;
        const int s1 = b->getConfigurableFreeSpaceList(&segments);
        const int s2 = b->getConfigurableRaidLevelList(&levels, false);
        if (s1 != 0 || s2 != 0 || !segments || segments->getCount() != 1)
            return "segments " + std::to_string(s1) + " levels " + std::to_string(s2);
        const std::string level = std::to_string(levels->get(0));
        delete levels;
        ArraySpaceInfo* segment = segments->get(0);
        b->setArrSpaceInfo(segment);
        U64 available = 0;
        b->getAvailableVdSize(&available);
        b->setSize(available);
        bool valid = false;
        const int s3 = b->configValidtoCommit(&valid);
        // A RAID 5 of three drives: two drives of data on each segment block.
        const bool twoDrives = available == 2 * segment->getNumberOfBlocks();
        freeSegments(segments);
        return level + " " + yesNo(twoDrives) + " " + std::to_string(s3) + " " + yesNo(valid);
    });
    EXPECT_EQ(out, "5 yes 0 yes");
}

TEST(FreeSpaceBuilder, AGroupWithoutFreeSpaceOffersNoSegment) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        DiskGroup* dg = rm ? diskGroup(rm, 1) : nullptr;
        if (!dg)
            return std::string("no disk group");
        std::unique_ptr<UnCfgdVdOnFreeSpOnPd> b(
            UnCfgdVdOnFreeSpOnPd::create(rm->getController(), dg));
        if (!b)
            return std::string("no builder");
        ArraySpaceInfoList* segments = nullptr;
        const int status = b->getConfigurableFreeSpaceList(&segments);
        return std::to_string(status) + (segments ? " list" : " none") + " " +
               std::to_string(b->getConfigurableFreeSpaceList(nullptr));
    });
    EXPECT_EQ(out, "13 none -1");
}
