// Which disk group the drives a user named belong to, with every result code
// the selection gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

constexpr U8 kAnyLevel = 255;  // what command processors pass

struct Case {
    const char* name;
    const char* fixture;
    std::vector<std::vector<U16>> spans;
    U8 raidLvl;
    const char* expected;  // result code, then the disk group's position or "none"
    Json patch = Json::object();
};

// The two virtual drives of two_spanned_groups take their whole groups.
const Json kGroupsFull = {
    {"virtualDrives", {{{"targetId", 0}, {"diskGroup", 0}}, {{"targetId", 1}, {"diskGroup", 1}}}}};

// The result and the disk group chosen, by its position in the snapshot.
std::string chosen(RaidManager* rm, PdListList* spans, U8 raidLvl) {
    DiskGroup* dg = reinterpret_cast<DiskGroup*>(1);  // must be overwritten on success
    const int status = rm->getDgFromPds(spans, &dg, raidLvl);
    std::string where = "-";
    if (status == 0) {
        where = "none";
        DgList* dgs = nullptr;
        rm->getDgList(&dgs);
        for (U16 i = 0; dg && dgs && i < dgs->getCount(); ++i) {
            if (dgs->get(i) == dg)
                where = "dg" + std::to_string(i);
        }
        if (dg && where == "none")
            where = "unknown";
    }
    return std::to_string(status) + " " + where;
}

}  // namespace

TEST(GetDgFromPds, TableOfCases) {
    const Case cases[] = {
        {"no span", "groups_and_loose_drives", {}, kAnyLevel, "7 -"},
        {"an empty span", "groups_and_loose_drives", {{3, 4}, {}}, kAnyLevel, "7 -"},
        {"fresh drives", "groups_and_loose_drives", {{3, 4}}, kAnyLevel, "0 none"},
        {"spans of different sizes", "groups_and_loose_drives", {{3, 4}, {5}}, kAnyLevel, "3 -"},
        {"RAID 1 takes spans of different sizes",
         "groups_and_loose_drives",
         {{3, 4}, {5}},
         1,
         "0 none"},
        {"fresh, then configured", "groups_and_loose_drives", {{3, 0}}, kAnyLevel, "1 -"},
        {"configured, then fresh", "groups_and_loose_drives", {{0, 3}}, kAnyLevel, "1 -"},
        {"an unconfigured-bad drive", "groups_and_loose_drives", {{7}}, kAnyLevel, "2 -"},
        {"a spare is in no array", "groups_and_loose_drives", {{6}}, kAnyLevel, "1 -"},
        {"part of an optimal array", "groups_and_loose_drives", {{0, 1}}, kAnyLevel, "5 -"},
        {"the whole array", "groups_and_loose_drives", {{2, 1, 0}}, kAnyLevel, "0 dg0"},
        {"a group of one array without free space is still found",
         "groups_and_loose_drives",
         {{9, 10}},
         kAnyLevel,
         "0 dg1"},
        {"the present drives of a degraded array",
         "degraded_and_failed",
         {{0, 1}},
         kAnyLevel,
         "0 dg0"},
        {"a failed member", "degraded_and_failed", {{2, 3}}, kAnyLevel, "2 -"},
        {"both spans of a spanned group",
         "two_spanned_groups",
         {{0, 1}, {2, 3}},
         kAnyLevel,
         "0 dg0"},
        {"one span of a two-span group", "two_spanned_groups", {{4, 5}}, kAnyLevel, "10 -"},
        {"spans of two groups", "two_spanned_groups", {{0, 1}, {6, 7}}, kAnyLevel, "10 -"},
        {"a spanned group without free space",
         "two_spanned_groups",
         {{0, 1}, {2, 3}},
         kAnyLevel,
         "11 -",
         kGroupsFull},
    };
    for (const Case& c : cases) {
        SimHost host(scenario(c.fixture, c.patch));
        const std::string out = host.run([&c] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            PdListList outer(4);
            std::vector<std::unique_ptr<PdList>> lists;
            for (const auto& span : c.spans) {
                lists.emplace_back(new PdList(4));
                for (U16 id : span)
                    lists.back()->add(rm->getPd(id));
                outer.add(lists.back().get());
            }
            return chosen(rm, &outer, c.raidLvl);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(GetDgFromPds, MissingListsAreNullPointerErrors) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        PdListList withNullSpan(4);
        withNullSpan.add(nullptr);
        PdList nullDrive(4);
        nullDrive.add(rm->getPd(3));
        nullDrive.add(nullptr);
        PdListList withNullDrive(4);
        withNullDrive.add(&nullDrive);
        return chosen(rm, nullptr, kAnyLevel) + " " + chosen(rm, &withNullSpan, kAnyLevel) + " " +
               chosen(rm, &withNullDrive, kAnyLevel);
    });
    EXPECT_EQ(out, "6 - 6 - 6 -");
}
