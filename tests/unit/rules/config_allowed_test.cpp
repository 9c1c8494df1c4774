// May a new virtual drive be made, on fresh drives or on a disk group's free
// space: the manager's own refusals before the data object's last word.
#include <gtest/gtest.h>

#include <string>

#include "libmods/PelError/PelError.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

struct FreshCase {
    const char* name;
    const char* fixture;
    Json patch;
    const char* expected;  // status, then the answer when one is given
};

struct GroupCase {
    const char* name;
    const char* fixture;
    Json patch;
    U16 group;
    const char* expected;  // status, the answer (or "-" when none), the last error read
};

}  // namespace

TEST(ConfigAllowed, TableOfCases) {
    const FreshCase cases[] = {
        {"at the controller's maximum",
         "groups_and_loose_drives",
         {{"limits", {{"maxLDs", 2}}}},
         "26 no"},
        {"only a spare and a bad drive left", "nothing_to_configure", Json::object(), "11 no"},
    };
    for (const FreshCase& c : cases) {
        SimHost host(scenario(c.fixture, c.patch));
        const bool start = std::string(c.expected).find("yes") == std::string::npos;
        const std::string out = host.run([start] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            // The answer starts opposite to the one expected.
            bool allowed = start;
            bool secure = true;
            const int status = rm->configAllowed(&allowed, &secure);
            return std::to_string(status) + " " + yesNo(allowed);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ConfigAllowed, MaximumRefusalDoesNotReachTheDrives) {
    SimHost host(scenario("nothing_to_configure", {{"limits", {{"maxLDs", 1}}}}));
    // Without any configurable drive the answer would be 11: 26 shows the
    // count was refused first.
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        bool allowed = true;
        bool secure = true;
        return rm ? std::to_string(rm->configAllowed(&allowed, &secure)) : "no snapshot";
    });
    EXPECT_EQ(out, "26");
}

TEST(ConfigAllowedOnDg, TableOfCases) {
    const GroupCase cases[] = {
        {"an array without free space", "groups_and_loose_drives", Json::object(), 1, "3 - 0"},
        {"the controller at its maximum",
         "groups_and_loose_drives",
         {{"limits", {{"maxLDs", 2}}}},
         0,
         "26 no 26"},
        {"an array at its maximum of virtual drives",
         "groups_and_loose_drives",
         {{"limits", {{"maxLdsPerArray", 1}}}},
         0,
         "26 no 26"},
        {"a member is rebuilding", "rebuilding_member", Json::object(), 0, "28 - 0"},
    };
    for (const GroupCase& c : cases) {
        SimHost host(scenario(c.fixture, c.patch));
        const U16 group = c.group;
        const std::string out = host.run([group] {
            RaidManager* rm = snapshot();
            DiskGroup* dg = rm ? diskGroup(rm, group) : nullptr;
            if (!dg)
                return std::string("no disk group");
            rm->getFWerror();  // start from an empty last-error record
            bool allowed = true;
            const int status = rm->configAllowedOnDg(dg, &allowed);
            std::string answer = "-";
            if (status == 0 || status == 26)
                answer = yesNo(allowed);
            return std::to_string(status) + " " + answer + " " + std::to_string(rm->getFWerror());
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// Past the manager's own tests the configuration data object answers.
TEST(ConfigAllowed, DataObjectHasTheLastWord) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        bool allowed = false;
        bool secure = false;
        const int status = rm->configAllowed(&allowed, &secure);
        return std::to_string(status) + " " + yesNo(allowed);
    });
    EXPECT_EQ(out, "0 yes");
}

TEST(ConfigAllowedOnDg, DataObjectHasTheLastWord) {
    for (const char* fixture : {"groups_and_loose_drives", "two_spanned_groups"}) {
        SimHost host(scenario(fixture));
        const std::string out = host.run([] {
            RaidManager* rm = snapshot();
            DiskGroup* dg = rm ? diskGroup(rm, 0) : nullptr;
            if (!dg)
                return std::string("no disk group");
            bool allowed = false;
            const int status = rm->configAllowedOnDg(dg, &allowed);
            return std::to_string(status) + " " + yesNo(allowed);
        });
        EXPECT_EQ(out, "0 yes") << fixture;
    }
}

TEST(ConfigAllowedOnDg, ReadingTheLastErrorClearsIt) {
    SimHost host(scenario("groups_and_loose_drives", {{"limits", {{"maxLDs", 2}}}}));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        DiskGroup* dg = rm ? diskGroup(rm, 0) : nullptr;
        if (!dg)
            return std::string("no disk group");
        bool allowed = true;
        rm->configAllowedOnDg(dg, &allowed);
        const int first = rm->getFWerror();
        const int second = rm->getFWerror();
        return std::to_string(first) + " " + std::to_string(second);
    });
    EXPECT_EQ(out, "26 0");
}

TEST(GetFWerror, OnlyFirmwareClassNumbersWithAStatusCount) {
    // The record is process-wide: any manager reads the same.
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        std::string text;
        for (U32 error : {0x0201001Au, 0x0202001Au, 0x02010000u, 0x00010003u, 0u}) {
            SET_PELERROR(error);
            text += std::to_string(rm->getFWerror()) + " ";
        }
        return text;
    });
    EXPECT_EQ(out, "26 0 0 3 0 ");
}
