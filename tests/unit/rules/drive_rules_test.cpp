// The drive rules: which unconfigured drives are offered and in which order,
// drive kinds and pairs, hot-spare suitability and copyback pairs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

std::string deviceIds(PdList* list) {
    std::string text;
    for (U16 i = 0; list && i < list->getCount(); ++i) {
        U16 id = 0;
        list->get(i)->getDeviceId(&id);
        text += (text.empty() ? "" : " ") + std::to_string(id);
    }
    return text;
}

// The only array of the snapshot's first disk group.
Array* firstArray(RaidManager* rm) {
    DiskGroup* dg = diskGroup(rm, 0);
    ReArrayList* arrays = nullptr;
    if (!dg || dg->getArrayList(&arrays) != 0 || !arrays || arrays->getCount() == 0)
        return nullptr;
    return arrays->get(0);
}

}  // namespace

TEST(SortedConfigurablePdList, ConfigurableDrivesSmallestFirst) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        PdList* all = nullptr;
        PdList* sata = nullptr;
        const int s1 = rm->getSortedConfigurablePdList(&all, false);
        const int s2 = rm->getSortedConfigurablePdList(&sata, true);
        // Drive 8 has 4096-byte blocks: fewest blocks, though not the least space.
        const std::string text = std::to_string(s1) + " [" + deviceIds(all) + "] " +
                                 std::to_string(s2) + " [" + deviceIds(sata) + "]";
        delete all;
        delete sata;
        return text;
    });
    EXPECT_EQ(out, "0 [8 4 5 3] 0 [5]");
}

TEST(SortedConfigurablePdList, NoDriveOfTheInterfaceGives12AndNoList) {
    SimHost host(scenario("fresh_nvme_beside_sas"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        PdList* sata = nullptr;
        const int status = rm->getSortedConfigurablePdList(&sata, true);
        return std::to_string(status) + (sata ? " list" : " none");
    });
    EXPECT_EQ(out, "12 none");
}

TEST(DriveKinds, KindAndPairFollowMediumInterfaceAndPolicy) {
    struct Case {
        const char* fixture;
        U16 first;
        U16 second;
        const char* expected;  // both kinds, then whether they pair
    };
    const Case cases[] = {
        {"fresh_sas_and_sata", 0, 1, "0 0 yes"},
        {"fresh_sas_and_sata", 0, 3, "0 1 no"},  // rotating SAS and SATA may not mix here
        {"groups_and_loose_drives", 0, 5, "0 1 yes"},
        {"fresh_nvme_beside_sas", 0, 2, "0 3 yes"},  // NVMe solid-state counts as SATA
    };
    for (const Case& c : cases) {
        SimHost host(scenario(c.fixture));
        const std::string out = host.run([&c] {
            RaidManager* rm = snapshot();
            auto* snap = dynamic_cast<SnapShotRaidManager*>(rm);
            PhysicalDevice* a = rm ? rm->getPd(c.first) : nullptr;
            PhysicalDevice* b = rm ? rm->getPd(c.second) : nullptr;
            if (!snap || !a || !b)
                return std::string("no drives");
            return std::to_string(snap->GetTTableIndex(a)) + " " +
                   std::to_string(snap->GetTTableIndex(b)) + " " + yesNo(rm->IsValidPDPair(a, b));
        });
        EXPECT_EQ(out, c.expected) << c.fixture << " " << c.first << "/" << c.second;
    }
}

TEST(DriveCompatibility, BlockSizeAndKindAgainstPresentMembers) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        Array* arr = rm ? firstArray(rm) : nullptr;
        ArrayList<PhysicalDevice*>* members = nullptr;
        if (!arr || arr->getPdList(&members) != 0)
            return std::string("no array");
        PdList empty(1);
        return yesNo(rm->isPDCompatibleWithPDlist(rm->getPd(3), members)) + " " +
               yesNo(rm->isPDCompatibleWithPDlist(rm->getPd(8), members)) + " " +
               yesNo(rm->isPDCompatibleWithPDlist(rm->getPd(8), &empty));
    });
    EXPECT_EQ(out, "yes no yes");
}

TEST(DriveCompatibility, MissingMembersAreLeftOut) {
    // The degraded array's missing member stands beside any drive.
    SimHost host(scenario("degraded_and_failed"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        Array* arr = rm ? firstArray(rm) : nullptr;
        ArrayList<PhysicalDevice*>* members = nullptr;
        if (!arr || arr->getPdList(&members) != 0 || !members)
            return std::string("no array");
        PdList missingOnly(1);
        for (U16 i = 0; i < members->getCount(); ++i) {
            bool missing = false;
            if (members->get(i) && members->get(i)->isPdMissing(&missing) == 0 && missing)
                missingOnly.add(members->get(i));
        }
        return std::to_string(missingOnly.getCount()) + " " +
               yesNo(rm->isPDCompatibleWithPDlist(rm->getPd(2), &missingOnly));
    });
    EXPECT_EQ(out, "1 yes");
}

TEST(HotSpareRules, DriveFitsTheArrayByStateBlockSizeAndSpace) {
    struct Case {
        const char* name;
        U16 drive;
        const char* expected;  // global, then dedicated to the RAID 5 array
    };
    const Case cases[] = {
        {"larger unconfigured drive", 3, "0 yes 0 yes"},
        {"smaller unconfigured drive", 4, "0 yes 0 no"},
        {"other block size", 8, "0 yes 0 no"},
        {"unconfigured-bad drive", 7, "0 no 0 no"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario("groups_and_loose_drives"));
        const U16 drive = c.drive;
        const std::string out = host.run([drive] {
            RaidManager* rm = snapshot();
            Array* arr = rm ? firstArray(rm) : nullptr;
            PhysicalDevice* pd = rm ? rm->getPd(drive) : nullptr;
            if (!arr || !pd)
                return std::string("no array or drive");
            bool global = false;
            bool dedicated = false;
            const int s1 = rm->isPdConfigurableAsGlobalHS(pd, &global);
            const int s2 = rm->isPdConfigurableAsDedHSforArray(pd, arr, &dedicated);
            return std::to_string(s1) + " " + yesNo(global) + " " + std::to_string(s2) + " " +
                   yesNo(dedicated);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(HotSpareRules, GlobalSpareServesTheArray) {
    SimHost host(scenario("groups_and_loose_drives"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        Array* arr = rm ? firstArray(rm) : nullptr;
        SpareList* ghs = nullptr;
        if (!arr || rm->getGhsList(&ghs) != 0 || !ghs || ghs->getCount() != 1)
            return std::string("no array or spare");
        bool usable = false;
        const int status = rm->isGlobalHSPusableForArray(ghs->get(0), arr, &usable);
        return std::to_string(status) + " " + yesNo(usable);
    });
    EXPECT_EQ(out, "0 yes");
}

TEST(CopyBackPair, FromAnOnlineDrive) {
    struct Case {
        const char* name;
        U16 source;
        U16 destination;
        const char* expected;
    };
    const Case cases[] = {
        {"to an unconfigured-good drive", 0, 3, "0 yes"},
        {"to a smaller one: sizes are not compared", 0, 4, "0 yes"},
        {"to one of another block size", 0, 8, "0 no"},
        {"to the global spare", 0, 6, "0 yes"},
        {"to an unconfigured-bad drive", 0, 7, "0 no"},
        {"from a drive in no array", 3, 0, "0 no"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario("groups_and_loose_drives"));
        const U16 src = c.source;
        const U16 dst = c.destination;
        const std::string out = host.run([src, dst] {
            RaidManager* rm = snapshot();
            PhysicalDevice* a = rm ? rm->getPd(src) : nullptr;
            PhysicalDevice* b = rm ? rm->getPd(dst) : nullptr;
            if (!a || !b)
                return std::string("no drives");
            bool valid = true;
            const int status = rm->isValidCpyBackPair(a, b, &valid);
            return std::to_string(status) + " " + yesNo(valid);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}
