// Taking the snapshot of a simulated controller and reading it: the drive
// lists, virtual drives, arrays, disk groups and global spares of each kind of
// configuration, the lookups that answer from it, and what each snapshot
// asks of the firmware.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "libmods/System/System.h"
#include "tests/unit/snapshot/SnapshotHarness.h"
#include "tests/unit/snapshot/SnapshotText.h"

using namespace snaptest;

namespace {

// Every list of a snapshot, one per line.
std::string describe(RaidManager* rm, int status) {
    std::vector<std::string> lines = {"status " + std::to_string(status)};
    // One pointer serves three lists in turn, so each list is turned into text before the next
    // call overwrites it. The lists are borrowed from the manager and are not deleted here.
    PdList* pds = nullptr;
    rm->getPdList(&pds);
    lines.push_back("all " + deviceIds(pds));
    rm->getUncfgPdList(&pds);
    lines.push_back("uncfg " + deviceIds(pds));
    rm->getSystemPdList(&pds);
    lines.push_back("system " + deviceIds(pds));
    VdList* vds = nullptr;
    rm->getVdList(&vds);
    lines.push_back("vds " + vdIds(vds));
    ReArrayList* arrayList = nullptr;
    rm->getArrayList(&arrayList);
    lines.push_back("arrays " + arrays(arrayList));
    DgList* dgs = nullptr;
    rm->getDgList(&dgs);
    lines.push_back("dgs " + diskGroups(dgs));
    SpareList* ghs = nullptr;
    rm->getGhsList(&ghs);
    lines.push_back("ghs " + spareDrives(ghs));
    // With one list per line, a failed comparison points to the list that differs.
    return join(lines, "\n");
}

// One configuration and the text that describe() must give for it, line by line.
struct ListCase {
    const char* name;
    const char* fixture;  // null: the built-in host
    // Set for the fixture whose arrays use the extended layout; the test then switches that
    // capability on before the snapshot.
    bool extendedArrays;
    std::vector<const char*> expected;
};

Json scenarioOf(const char* path) {
    // A null path gives a null Json, which SimHost takes as the request for its built-in host.
    // That differs from the empty object used where no controller is wanted.
    return path ? fixture(path) : Json();
}

// Three hundred drives behind two enclosures, the last two in a RAID 1.
Json threeHundredDrives() {
    Json scenario = fixture("snapshot/missing_last_array.json");
    Json& ctrl = scenario["controllers"][0];
    // Raised together with the drive list below, so that the controller's own limit does not fall
    // short of the 300 drives.
    ctrl["limits"]["maxPds"] = 300;
    ctrl["enclosures"] = Json::array();
    for (int e = 0; e < 2; ++e)
        ctrl["enclosures"].push_back({{"deviceId", 400 + e}, {"slots", 150}});
    ctrl["drives"] = Json::array();
    // Integer division and remainder spread the drives over the enclosures. Drive 149 is in
    // enclosure 400, slot 149, drive 150 is in 401, slot 0, and drive 299 is in 401, slot 149.
    for (int i = 0; i < 300; ++i)
        ctrl["drives"].push_back({{"deviceId", i},
                                  {"blocks", 2344225968ULL},
                                  {"enclosure", 400 + i / 150},
                                  {"slot", i % 150}});
    // Assignment replaces the fixture's groups, whose members belonged to the old drive list.
    // Drives 298 and 299 are configured now, which leaves 298 unconfigured ones.
    ctrl["diskGroups"] = Json::array({{{"raid", 1}, {"spans", {{298, 299}}}}});
    ctrl["virtualDrives"] = Json::array({{{"targetId", 0}, {"diskGroup", 0}}});
    return scenario;
}

}  // namespace

TEST(Snapshot, ListsOfEachConfiguration) {
    // The "all" line has a fixed order: unconfigured drives, then system drives, then the members
    // array by array. In the last case that is 17 18 20, then 19, then 0 onwards. A missing member
    // shows as "?" and keeps its position, while a missing array adds nothing. Global spares
    // appear in the "uncfg" line as well as under "ghs".
    const std::vector<ListCase> cases = {
        {"built-in host",
         nullptr,
         false,
         {"status 0", "all 11 15 16 17 18 19 20 8 9 12 13 10 14", "uncfg 11 15 16 17 18 19 20",
          "system -", "vds 0/0 1/1", "arrays 0[8 9 12 13] 1[10 14]", "dgs dg0:0 dg1:1", "ghs 15"}},
        {"RAID 0, 1, 5 sliced, 6, 10, 50",
         "config/raid_levels.json",
         false,
         {"status 0", "all 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", "uncfg -",
          "system -", "vds 0/0 1/1 2/2 3/3 4/4 5/5 6/6",
          "arrays 0[0 1] 1[2 3] 2[4 5 6] 3[7 8 9 10] 4[11 12] 5[13 14] 6[15 16 17] 7[18 19 20]",
          "dgs dg0:0 dg1:1 dg2:2 dg3:3 dg4:4,5 dg5:6,7", "ghs -"}},
        {"missing member, missing array, unconfigured-bad drive",
         "config/missing_member_and_array.json",
         false,
         {"status 0", "all 8 0 ? 2 3 4 5 6 7", "uncfg 8", "system -", "vds 0/0 1/1 2/2",
          "arrays 0[0 ? 2] 1[3 4 5] 2[missing] 3[6 7]", "dgs dg0:0 dg1:1,2 dg2:3", "ghs -"}},
        {"missing array last in the configuration",
         "snapshot/missing_last_array.json",
         false,
         {"status 0", "all 4 0 1 2 3", "uncfg 4", "system -", "vds 0/0 1/1",
          "arrays 0[0 1] 1[2 3] 2[missing]", "dgs dg0:0 dg1:1,2", "ghs -"}},
        {"global and dedicated spares",
         "config/spares.json",
         false,
         {"status 0", "all 7 8 9 0 1 2 3 4 5 6", "uncfg 7 8 9", "system -", "vds 0/0 1/1",
          "arrays 0[0 1] 1[2 3] 2[4 5 6]", "dgs dg0:0,1 dg1:2", "ghs 7"}},
        {"extended array layout",
         "config/extended_arrays.json",
         true,
         {"status 0", "all 0 1 2 3 4 5", "uncfg -", "system -", "vds 0/0 1/1",
          "arrays 0[0 1] 1[2 3] 2[4 5]", "dgs dg0:0,1 dg1:2", "ghs -"}},
        {"RAID 1E on one span and on uneven spans",
         "config/raid1e_layouts.json",
         false,
         {"status 0", "all 0 1 2 3 4 5 6 7", "uncfg -", "system -", "vds 0/0 1/1",
          "arrays 0[0 1 2] 1[3 4 5] 2[6 7]", "dgs dg0:0 dg1:1,2", "ghs -"}},
        {"no virtual drives, three global spares",
         "config/no_virtual_drives_three_spares.json",
         false,
         {"status 0", "all 0 1 2 3", "uncfg 0 1 2 3", "system -", "vds -", "arrays -", "dgs -",
          "ghs 1 2 3"}},
        {"JBOD drive and a dedicated spare",
         "snapshot/disk_group_sizes.json",
         false,
         {"status 0", "all 17 18 20 19 0 1 2 3 4 5 6 7 8 9 10 11 12 13 ? 14 15 16",
          "uncfg 17 18 20", "system 19", "vds 0/0 1/1 2/2 3/3",
          "arrays 0[0 1 2 3] 1[4 5 6 7] 2[8 9] 3[10 11] 4[12 13 ?] 5[14 15 16]",
          "dgs dg0:0 dg1:1 dg2:2,3 dg3:4,5", "ghs 17"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a host of its own, so no manager or capability setting is carried over
        // from the case before.
        SimHost host(scenarioOf(c.fixture));
        const bool extended = c.extendedArrays;
        const std::string out = host.run([extended] {
            if (extended) {
                // The capability must be in place before snapshot(), because the snapshot reads
                // the configuration and has to know which array layout to expect.
                Caps caps;
                caps.extendedArrays = true;
                useCaps(caps);
            }
            int status = -100;
            RaidManager* rm = snapshot(&status);
            return rm ? describe(rm, status) : std::string("no manager");
        });
        EXPECT_EQ(out, join(std::vector<std::string>(c.expected.begin(), c.expected.end()), "\n"));
    }
}

TEST(Snapshot, ListsLongerThan255EntriesAreWalkedToTheirEnd) {
    // 300 does not fit into 8 bits: a U8 counter or index would wrap to 44 and stop early or go
    // round without end.
    SimHost host(threeHundredDrives());
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        if (!rm)
            return std::string("no manager");
        PdList* all = nullptr;
        PdList* uncfg = nullptr;
        rm->getPdList(&all);
        rm->getUncfgPdList(&uncfg);
        U16 count = 0;
        rm->getPdCount(&count);
        // The last drive of the list is found among the snapshot's objects.
        PhysicalDevice* last = rm->getPd(static_cast<U16>(299));
        // The place that the scenario's arithmetic gives drive 299: 400 + 299 / 150 = 401 and 299
        // % 150 = 149.
        EnclSlotId at(401, 149);
        PhysicalDevice* bySlot = rm->getPd(&at);
        // Compares addresses, not ids. The lookup by device id and the one by slot must both
        // return the object at the end of the list and not make another for the same drive.
        const bool same = last && last == all->get(all->getCount() - 1) && bySlot == last;
        return std::to_string(status) + " " + std::to_string(all->getCount()) + " " +
               std::to_string(uncfg->getCount()) + " " + std::to_string(count) + " " +
               (same ? "found" : "lost");
    });
    EXPECT_EQ(out, "0 300 298 300 found");
}

TEST(Snapshot, EachSnapshotReadsTheListsOnceAndDropsThePrevious) {
    SimHost host(fixture("config/spares.json"));
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        PdList* first = nullptr;
        PdList* again = nullptr;
        rm->getPdList(&first);
        rm->getPdList(&again);
        PhysicalDevice* spare = rm->getPd(static_cast<U16>(7));
        // Put into text now, because the second initialize() drops the first snapshot, and first
        // and spare must not be read after it. Drive 7 heads the list since unconfigured drives
        // come first.
        const std::string firstRound = std::string(first == again ? "kept " : "rebuilt ") +
                                       (spare == first->get(0) ? "spare-in-snapshot " : "");
        // A wait first, so that the new snapshot's reads reach the firmware.
        System::getInstance()->sysSleep(0);
        // Initializing the same manager again replaces its snapshot. The list pointer has to be
        // fetched anew afterwards.
        const int second = rm->initialize();
        PdList* after = nullptr;
        rm->getPdList(&after);
        return firstRound + std::to_string(status) + " " + std::to_string(second) + " " +
               std::to_string(after->getCount());
    });
    EXPECT_EQ(out, "kept spare-in-snapshot 0 0 10");
    // Two reads each (size, then the whole record) per snapshot.
    EXPECT_EQ(host.dcmds(KX_DCMD_CFG_READ).size(), 4u);
    // Two snapshots with two reads each make four. The list and drive lookups in between were
    // answered from memory, or the count would be higher.
    EXPECT_EQ(host.dcmds(KX_DCMD_PD_GET_LIST).size(), 4u);
    // The virtual drives are taken from the configuration read, so a snapshot needs no separate
    // request for their list.
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_GET_LIST).size(), 0u);
}

TEST(Snapshot, WithoutSnapshotTheDriveListsComeFreshFromTheDataObject) {
    SimHost host(fixture("config/no_virtual_drives_one_spare.json"));
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        // The manager is fetched directly and initialize() is not called, so there is no snapshot
        // to answer from.
        RaidManager* rm = RaidManager::getInstance(ctrl);
        PdList* a = nullptr;
        PdList* b = nullptr;
        rm->getPdList(&a);
        rm->getPdList(&b);
        // Without a snapshot each call builds a list of its own, so the addresses differ while the
        // drives listed are the same.
        const std::string text =
            deviceIds(a) + " / " + deviceIds(b) + (a != b ? " fresh" : " same");
        // Callers borrow every list the manager hands out: the lists the data
        // object builds on request, and their drives, go with the manager
        // (a sanitizer build reports them freed twice otherwise).
        DgList* dgs = nullptr;
        // Called in a statement of its own to fix the order: disk groups first, virtual drives
        // after. Operands of one + expression have no such order.
        const int dgStatus = rm->getDgList(&dgs);
        VdList* vds = nullptr;
        return text + " | dg " + std::to_string(dgStatus) + " then vd " +
               std::to_string(rm->getVdList(&vds));
    });
    EXPECT_EQ(out, "0 1 2 3 / 0 1 2 3 fresh | dg 0 then vd 0");
}

TEST(Snapshot, ListsAnsweredWithoutSnapshotStayReadableUntilTheManagerGoes) {
    // A report that goes on after a failed snapshot reads the data object's
    // fresh lists, which must stay whole while later lists are read.
    Json scenario = fixture("config/no_virtual_drives_one_spare.json");
    // The fault fails only the configuration read. The drive list command still works, which is
    // why the drives can be listed although the snapshot failed.
    scenario["faults"] = Json::array({{{"opcode", KX_DCMD_CFG_READ}, {"status", 3}}});
    SimHost host(scenario);
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        PdList* first = nullptr;
        PdList* second = nullptr;
        const int firstStatus = rm->getPdList(&first);
        const int secondStatus = rm->getPdList(&second);
        std::string text = std::to_string(status) + " | " + std::to_string(firstStatus) + " " +
                           deviceIds(first) + " | " + std::to_string(secondStatus) + " " +
                           deviceIds(second);
        // The first list is read again after the second was built. It would show here if the later
        // call had reused or freed it.
        text += " | first again " + deviceIds(first);
        // Both lists go with the manager, so this comes after the last read. The text is a copy
        // and stays valid.
        RaidManager::freeRmList();
        return text;
    });
    EXPECT_EQ(out, "-1 | 0 0 1 2 3 | 0 0 1 2 3 | first again 0 1 2 3");
}

TEST(Snapshot, UnsortedListIsAlwaysANewOne) {
    SimHost host(fixture("config/spares.json"));
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        PdList* snap = nullptr;
        PdList* fresh = nullptr;
        rm->getPdList(&snap);
        rm->getUnsortedPdList(&fresh);
        // Every device of the controller, enclosure included, in device id
        // order.
        const std::string text = deviceIds(fresh) + (fresh != snap ? " new" : " snapshot");
        // This list and its drives belong to the caller, unlike the borrowed ones from getPdList.
        // The drives are deleted before the list that holds their pointers, and the text was made
        // before either.
        for (U16 i = 0; i < fresh->getCount(); ++i)
            delete fresh->get(i);
        delete fresh;
        return text;
    });
    EXPECT_EQ(out, "0 1 2 3 4 5 6 7 8 9 250 new");
}

TEST(Snapshot, VirtualDriveLookups) {
    SimHost host(fixture("config/raid_levels.json"));
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        VdList* vds = nullptr;
        rm->getVdList(&vds);
        std::string text;
        // An id of the snapshot: its own object, the sequence number completed.
        VdIdOxu known(4, 4, 0xFFFF);
        VirtualDisk* vd = nullptr;
        // The id goes in with sequence number 0xFFFF and is filled in by the call, so it is read
        // only in the next statement, where it has become 1.
        const int knownStatus = rm->getVd(&known, &vd);
        text += std::to_string(knownStatus) + (vd == vds->get(4) ? " snapshot" : " other") +
                " seq " + std::to_string(known.getSeqNumber());
        // No virtual drive at that position.
        VdIdOxu* unknown = new VdIdOxu(7, 7, 0xFFFF);
        // The fixture has seven virtual drives, 0 to 6, so 7 is the first position past the end.
        // The pointer must still be null after the failed lookup.
        VirtualDisk* none = nullptr;
        const int unknownStatus = rm->getVd(unknown, &none);
        text += " | " + std::to_string(unknownStatus) + (none ? " made" : " none");
        // The id is deleted here because the lookup leaves it with the caller.
        delete unknown;
        return text;
    });
    EXPECT_EQ(out, "0 snapshot seq 1 | -1 none");
}

TEST(Snapshot, AFailedConfigurationReadFailsTheSnapshot) {
    Json scenario = fixture("config/spares.json");
    // The firmware answers with status 4, but the snapshot reports -1: a failed configuration read
    // does not pass the firmware's status on.
    scenario["faults"] = Json::array({{{"opcode", KX_DCMD_CFG_READ}, {"status", 4}}});
    SimHost host(scenario);
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        VdList* vds = nullptr;
        PdList* uncfg = nullptr;
        // Without a configuration there is no snapshot to answer from.
        const int vdStatus = rm->getVdList(&vds);
        // Unlike the full drive list, which can be built from the drive list command alone, this
        // one has to know which drives the configuration uses.
        const int uncfgStatus = rm->getUncfgPdList(&uncfg);
        return std::to_string(status) + " " + std::to_string(vdStatus) + " " +
               std::to_string(uncfgStatus);
    });
    // The unconfigured list needs the configuration too.
    EXPECT_EQ(out, "-1 -1 -1");
}

TEST(Snapshot, AFailedDriveListReadFailsTheSnapshot) {
    Json scenario = fixture("config/spares.json");
    // The other read a snapshot depends on. Here the firmware's status 4 does come through as the
    // snapshot's result, in contrast to the configuration read above.
    scenario["faults"] = Json::array({{{"opcode", KX_DCMD_PD_GET_LIST}, {"status", 4}}});
    SimHost host(scenario);
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        DgList* dgs = nullptr;
        // Disk groups can be answered without a snapshot when the reads work, as an earlier test
        // shows. After this failure the call must give -1 and not an incomplete list.
        return std::to_string(status) + " " + std::to_string(rm->getDgList(&dgs));
    });
    EXPECT_EQ(out, "4 -1");
}
