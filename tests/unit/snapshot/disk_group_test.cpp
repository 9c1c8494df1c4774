// Disk groups of a snapshot: their sizes and free space, their state, and the
// TOPOLOGY rows with the legend printed under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ArrayDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"
#include "tests/unit/snapshot/SnapshotText.h"

using namespace snaptest;

namespace {

// What each member of these fixtures gives its array: 512 MiB kept by the
// firmware, the rest coerced down to whole GiB.
constexpr U64 s = 1117ULL * 2097152;  // 2344225968 blocks of 512 bytes
// 976754646 blocks less the 131072 blocks of 512 MiB leave 976623574, a little over 3725 GiB at
// 262144 blocks each, so k is 976486400. It counts 4096-byte blocks while s counts 512-byte ones,
// and the two must not be mixed in one sum.
constexpr U64 k = 3725ULL * 262144;   // 976754646 blocks of 4096 bytes
// The 1000000000-block virtual drive on a RAID 5 of four: whole 64 KiB strips
// on each of its three data drives.
constexpr U64 used = 333333248;

// Takes a position in the group list, not a group id. A failed call, a null list or an index past
// the end gives nullptr, and the list is tested for null before its count is asked. Callers use
// the group without deleting it.
DiskGroup* dgAt(RaidManager* rm, U16 index) {
    DgList* dgs = nullptr;
    if (rm->getDgList(&dgs) != 0 || !dgs || index >= dgs->getCount())
        return nullptr;
    return dgs->get(index);
}

// Prints sizes in blocks of the group's own drives. An array that is missing still gets its entry,
// with size 0, because the loop runs over the getTotalArray positions. The layout must match
// sizes() below character for character.
std::string sizesOf(DiskGroup* dg) {
    std::string text = "min " + std::to_string(dg->getMinPDSize());
    for (int i = 0; i < dg->getTotalArray(); ++i)
        text += " a" + std::to_string(i) + " " + std::to_string(dg->getArraySize(i));
    return text + " total " + std::to_string(dg->getTotalSize()) + " free " +
           std::to_string(dg->getTotalFreeSpace());
}

std::string sizes(U64 min, std::vector<U64> arrays, U64 total, U64 free) {
    std::string text = "min " + std::to_string(min);
    for (size_t i = 0; i < arrays.size(); ++i)
        text += " a" + std::to_string(i) + " " + std::to_string(arrays[i]);
    return text + " total " + std::to_string(total) + " free " + std::to_string(free);
}

// Takes KiB, not blocks. Using the library's own conversion for the expected text means the rows
// that rely on it check the amount and not the rounding.
std::string kibText(U64 kib) {
    char text[64] = {};
    ConvertSizetoUnits(kib, text);
    return text;
}

}  // namespace

// Checks sizes as multiples of one member's blocks. For the first group, three data drives of
// 2342518784 blocks make 7027556352. Its virtual drive takes 333333248 on each of them, 999999744
// together, and 6027556608 blocks stay free.
TEST(DiskGroupSizes, SizesOfEachLayout) {
    struct Case {
        const char* fixture;
        U16 dg;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // RAID 5 of four: each array and the group hold three members' worth;
        // the smaller virtual drive leaves three drives' worth of free space.
        {"snapshot/disk_group_sizes.json", 0, sizes(s, {3 * s}, 3 * s, 3 * (s - used))},
        {"snapshot/disk_group_sizes.json", 1, sizes(k, {3 * k}, 3 * k, 0)},
        // RAID 10 of two mirrors: one member per array, two for the group.
        {"snapshot/disk_group_sizes.json", 2, sizes(s, {s, s}, 2 * s, 0)},
        // A missing member still counts as a member of its array.
        {"snapshot/disk_group_sizes.json", 3, sizes(s, {2 * s, 2 * s}, 4 * s, 0)},
        {"config/missing_member_and_array.json", 0, sizes(s, {2 * s}, 2 * s, 0)},
        // A missing array has no size of its own but counts in the group's.
        {"config/missing_member_and_array.json", 1, sizes(s, {2 * s, 0}, 4 * s, 0)},
        {"config/raid_levels.json", 0, sizes(s, {2 * s}, 2 * s, 0)},
        {"config/raid_levels.json", 1, sizes(s, {s}, s, 0)},
        {"config/raid_levels.json", 3, sizes(s, {2 * s}, 2 * s, 0)},
        {"config/raid_levels.json", 5, sizes(s, {2 * s, 2 * s}, 4 * s, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " dg " + std::to_string(c.dg));
        SimHost host(fixture(c.fixture));
        const U16 index = c.dg;
        const std::string out = host.run([index] {
            int status = -100;
            RaidManager* rm = snapshot(&status);
            DiskGroup* dg = rm ? dgAt(rm, index) : nullptr;
            // A failed snapshot or an absent group turns into readable text, so the comparison
            // fails instead of the run crashing on a null pointer.
            return dg ? sizesOf(dg) : std::string("no disk group");
        });
        EXPECT_EQ(out, c.expected);
    }
}

// Asks each of the four groups whether it is optimal and whether it is foreign. Group 3, the RAID
// 50 with a lost drive, reports degraded, yet the query itself still returns 0.
TEST(DiskGroupSizes, StateQueries) {
    SimHost host(fixture("snapshot/disk_group_sizes.json"));
    const std::string out = host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        std::string text;
        for (U16 i = 0; i < 4; ++i) {
            DiskGroup* dg = dgAt(rm, i);
            // Both flags start as the opposite of the usual answer, so a query that returns 0
            // without writing its result shows up.
            bool optimal = false;
            bool foreign = true;
            const int os = dg->isDskGrpOptimal(&optimal);
            const int fs = dg->isDiskGrpForeign(&foreign);
            text += std::to_string(os) + (optimal ? "optimal" : "degraded") + std::to_string(fs) +
                    (foreign ? "foreign" : "own") + " " + dg->toString();
        }
        // Positions outside the group are no missing arrays.
        return text + (dgAt(rm, 2)->isArrMissing(2) ? "missing" : "present");
    });
    EXPECT_EQ(out,
              "0optimal0own Number of Spans: 1\n0optimal0own Number of Spans: 1\n"
              "0optimal0own Number of Spans: 2\n0degraded0own Number of Spans: 2\npresent");
}

// Disk groups the configuration cannot produce, built by hand: no array at
// all, only a missing one, and arrays with fewer drives than their level's
// redundancy needs.
TEST(DiskGroupSizes, GroupsWithoutMemberSizeAreEmpty) {
    SimHost host(Json::object());
    const std::string out = host.run([] {
        // The objects are built by hand and there is no controller to read, so initRaidLib takes
        // the place of snapshot.
        initRaidLib();
        std::string text;
        DiskGroup* none = static_cast<DiskGroup*>(
            DiskGroup::create(new DgData(nullptr, new DiskGroupId(0)), nullptr));
        text += "[" + none->toString() + "] " + sizesOf(none);
        ReArrayList* list = nullptr;
        // A group without arrays gives -1 here, not an empty list with status 0.
        text += " list " + std::to_string(none->getArrayList(&list));
        delete none;

        // Only a missing array: no member size, so no size at all (rather than
        // an all-ones size times the array count).
        DiskGroup* gone = static_cast<DiskGroup*>(
            DiskGroup::create(new DgData(nullptr, new DiskGroupId(1)), nullptr));
        // No KX_ARRAY is attached to this data, which is what makes the array count as missing.
        Array* missing = static_cast<Array*>(
            ArrayHmg::create(new ArrayDataOxu(nullptr, new ArrayIdOxu(9)), nullptr));
        gone->assignArray(missing);
        text += " | " + sizesOf(gone);
        // The group goes first because the array was assigned to it. Assigning did not hand over
        // ownership, so the array is deleted separately.
        delete gone;
        delete missing;

        // A RAID 5 and a RAID 6 record of 1000 blocks per member, with no and
        // with two members.
        static KX_ARRAY records[2] = {};
        // The data objects are given pointers into these records, so the records must outlive
        // them. Fields not set in the loop stay zero.
        static KX_LD_PARAMETERS params[2] = {};
        const U8 levels[2] = {5, 6};
        // Pass 0 is a RAID 5 with no member, pass 1 a RAID 6 with two. Taking one parity drive
        // from none would go below zero, and two from two leaves none, so both must come out as
        // size 0.
        for (int r = 0; r < 2; ++r) {
            records[r].size = 1000;
            records[r].arrayRef = static_cast<U16>(r);
            params[r].PRL = levels[r];
            DiskGroup* dg = static_cast<DiskGroup*>(
                DiskGroup::create(new DgData(nullptr, new DiskGroupId(2)), nullptr));
            ArrayDataOxu* data = new ArrayDataOxu(nullptr, new ArrayIdOxu(static_cast<U16>(r)));
            data->setKxArray(&records[r]);
            Array* array = static_cast<Array*>(ArrayHmg::create(data, nullptr));
            VdDataOxu* vdData = new VdDataOxu(nullptr, new VdIdOxu(0, 0, 0));
            // The RAID level reaches the array through its virtual drive: PRL is set in this
            // record, and assignVd below ties the drive to the array.
            vdData->setKxLdParameters(&params[r]);
            VirtualDisk* vd = static_cast<VirtualDisk*>(VirtualDisk::create(vdData, nullptr));
            std::vector<PhysicalDevice*> pds;
            for (int m = 0; m < 2 * r; ++m) {
                pds.push_back(static_cast<PhysicalDevice*>(PhysicalDevice::create(
                    new PdDataOxu(nullptr, new PdIdOxu(0, 0, static_cast<U16>(m), 0xFFFF)),
                    nullptr)));
                array->assignPd(pds.back());
            }
            array->assignVd(vd);
            dg->assignArray(array);
            text += " | RAID" + std::to_string(levels[r]) + " " + std::to_string(2 * r) + " " +
                    std::to_string(dg->getArraySize(0)) + " " + std::to_string(dg->getTotalSize());
            // Taken down from the outside in: the group, its array, the virtual drive and last the
            // physical drives, so no object is left holding a pointer to a deleted one.
            delete dg;
            delete array;
            delete vd;
            for (PhysicalDevice* pd : pds)
                delete pd;
        }
        return text;
    });
    EXPECT_EQ(out,
              "[] min 0 total 0 free 0 list -1 | min 0 a0 0 total 0 free 0 | RAID5 0 0 0 | "
              "RAID6 2 0 0");
}

namespace {

// One expected report. fixture and dg choose the group, and the flags choose how it is reported.
// enhancedRaid1E goes in through the capabilities and oem through the global isOEMzr, while
// ambertide and foreign are arguments of getDgTopology. Empty rows mean that no row may be
// printed.
struct TopologyCase {
    const char* name;
    const char* fixture;
    U16 dg;
    U8 shown;  // the number the caller shows in the DG column
    bool enhancedRaid1E;
    bool ambertide;
    bool foreign;
    bool oem;
    std::vector<std::string> rows;
};

const char* const kDrive = "Type=DRIVE";

// Builds the row of a member drive. In these fixtures the enclosure is 250 and the device id
// equals the slot, so one number fills both. The default size is s in binary steps, 1117 GiB /
// 1024 = 1.0908, cut and not rounded to 1.090, although the unit reads TB. Spare and missing
// drives show dashes in columns where this row has values, so the cases spell them out.
std::string driveRow(int dg, int arr, int row, int slot, const std::string& state = "Onln",
                     const std::string& size = "1.090 TB") {
    return "DG=" + std::to_string(dg) + " Arr=" + std::to_string(arr) +
           " Row=" + std::to_string(row) + " EID:Slot=250:" + std::to_string(slot) +
           " DID=" + std::to_string(slot) + " " + kDrive + " State=" + state +
           " BT=N Size=" + size + " PDC=dflt PI=N SED=N GF3=dflt FSpace=- TR=N";
}

}  // namespace

// Compares whole rows in order: the group first, then each array followed by its drives, and a
// dedicated spare at the end with no array number. A missing drive keeps its place in the row
// order, while a missing array gives a row of its own with size 0 KB and no drives under it.
TEST(DiskGroupTopology, RowsOfEachLayout) {
    // Sizes go in as KiB: two 512-byte blocks make one, so the three data drives give 3513778176.
    const std::string r5 = kibText(3 * s / 2);
    // A 4096-byte block is 4 KiB, so this one multiplies where the line above divides: 11717836800
    // KiB.
    const std::string r5k = kibText(3 * k * 4);
    // Three cases report the same RAID 10. Plainly it has two arrays of 1.090 TB with two drives
    // each. With enhanced RAID 1E the mirrors fold into one array row of 2.181 TB whose drives
    // count on from Row 0 to 3. As a foreign report the group, array and spare rows say Frgn, but
    // the member drives keep Onln.
    const std::vector<TopologyCase> cases = {
        {"RAID 5 of four 512-byte drives with free space",
         "snapshot/disk_group_sizes.json",
         0,
         0,
         false,
         false,
         false,
         false,
         {"DG=0 Arr=- Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=" + r5 +
              " PDC=dflt PI=N SED=N GF3=dflt FSpace=Y TR=N",
          "DG=0 Arr=0 Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=" + r5 +
              " PDC=dflt PI=N SED=N GF3=dflt FSpace=Y TR=N",
          driveRow(0, 0, 0, 0), driveRow(0, 0, 1, 1), driveRow(0, 0, 2, 2), driveRow(0, 0, 3, 3)}},
        {"RAID 5 of four 4096-byte drives",
         "snapshot/disk_group_sizes.json",
         1,
         1,
         false,
         false,
         false,
         false,
         {"DG=1 Arr=- Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=" + r5k +
              " PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=1 Arr=0 Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=" + r5k +
              " PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(1, 0, 0, 4, "Onln", "3.637 TB"), driveRow(1, 0, 1, 5, "Onln", "3.637 TB"),
          driveRow(1, 0, 2, 6, "Onln", "3.637 TB"), driveRow(1, 0, 3, 7, "Onln", "3.637 TB")}},
        {"RAID 10 with a dedicated spare, shown as group 7",
         "snapshot/disk_group_sizes.json",
         2,
         7,
         false,
         false,
         false,
         false,
         {"DG=7 Arr=- Row=- EID:Slot=- DID=- Type=RAID10 State=Optl BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=7 Arr=0 Row=- EID:Slot=- DID=- Type=RAID1 State=Optl BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(7, 0, 0, 8), driveRow(7, 0, 1, 9),
          "DG=7 Arr=1 Row=- EID:Slot=- DID=- Type=RAID1 State=Optl BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(7, 1, 0, 10), driveRow(7, 1, 1, 11),
          "DG=7 Arr=- Row=- EID:Slot=250:18 DID=18 Type=DRIVE State=DHS BT=- Size=1.090 TB "
          "PDC=- PI=- SED=- GF3=- FSpace=- TR=N"}},
        {"the same RAID 10 where enhanced RAID 1E is supported",
         "snapshot/disk_group_sizes.json",
         2,
         7,
         true,
         false,
         false,
         false,
         {"DG=7 Arr=- Row=- EID:Slot=- DID=- Type=RAID10 State=Optl BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=7 Arr=0 Row=- EID:Slot=- DID=- Type=RAID1 State=Optl BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(7, 0, 0, 8), driveRow(7, 0, 1, 9), driveRow(7, 0, 2, 10), driveRow(7, 0, 3, 11),
          "DG=7 Arr=- Row=- EID:Slot=250:18 DID=18 Type=DRIVE State=DHS BT=- Size=1.090 TB "
          "PDC=- PI=- SED=- GF3=- FSpace=- TR=N"}},
        {"RAID 50 whose first array misses its last drive",
         "snapshot/disk_group_sizes.json",
         3,
         3,
         false,
         false,
         false,
         false,
         {"DG=3 Arr=- Row=- EID:Slot=- DID=- Type=RAID50 State=Dgrd BT=N Size=4.363 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=3 Arr=0 Row=- EID:Slot=- DID=- Type=RAID5 State=Dgrd BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(3, 0, 0, 12), driveRow(3, 0, 1, 13),
          "DG=3 Arr=0 Row=2 EID:Slot=- DID=- Type=DRIVE State=Msng BT=- Size=1.090 TB PDC=- "
          "PI=- SED=- GF3=- FSpace=- TR=N",
          // The next span's row is its own, not the missing drive's: its
          // drives are all online, whatever the span before it lacks.
          "DG=3 Arr=1 Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(3, 1, 0, 14), driveRow(3, 1, 1, 15), driveRow(3, 1, 2, 16)}},
        {"RAID 50 whose second array is missing",
         "config/missing_member_and_array.json",
         1,
         1,
         false,
         false,
         false,
         false,
         {"DG=1 Arr=- Row=- EID:Slot=- DID=- Type=RAID50 State=OfLn BT=N Size=4.363 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          // The span that has all its drives is whole, though the drive is not.
          "DG=1 Arr=0 Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(1, 0, 0, 3), driveRow(1, 0, 1, 4), driveRow(1, 0, 2, 5),
          "DG=1 Arr=1 Row=- EID:Slot=- DID=- Type=RAID5 State=Misng BT=N Size=0 KB PDC=dflt "
          "PI=N SED=N GF3=dflt FSpace=N TR=N"}},
        {"a rebuilding member",
         "config/missing_member_and_array.json",
         2,
         2,
         false,
         false,
         false,
         false,
         {"DG=2 Arr=- Row=- EID:Slot=- DID=- Type=RAID1 State=Dgrd BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=2 Arr=0 Row=- EID:Slot=- DID=- Type=RAID1 State=Dgrd BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(2, 0, 0, 6), driveRow(2, 0, 1, 7, "Rbld")}},
        {"a foreign report",
         "snapshot/disk_group_sizes.json",
         2,
         7,
         false,
         false,
         true,
         false,
         {"DG=7 Arr=- Row=- EID:Slot=- DID=- Type=RAID10 State=Frgn BT=N Size=2.181 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=7 Arr=0 Row=- EID:Slot=- DID=- Type=RAID1 State=Frgn BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(7, 0, 0, 8), driveRow(7, 0, 1, 9),
          "DG=7 Arr=1 Row=- EID:Slot=- DID=- Type=RAID1 State=Frgn BT=N Size=1.090 TB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          driveRow(7, 1, 0, 10), driveRow(7, 1, 1, 11),
          "DG=7 Arr=- Row=- EID:Slot=250:18 DID=18 Type=DRIVE State=Frgn BT=- Size=1.090 TB "
          "PDC=- PI=- SED=- GF3=- FSpace=- TR=N"}},
        {"an SSD-cache report of an ordinary virtual drive",
         "snapshot/disk_group_sizes.json",
         0,
         0,
         false,
         true,
         false,
         false,
         {}},
        {"OEM wording: the group and array sizes in binary units",
         "config/raid_levels.json",
         2,
         2,
         false,
         false,
         false,
         true,
         {"DG=2 Arr=- Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=2.181 TiB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N",
          "DG=2 Arr=0 Row=- EID:Slot=- DID=- Type=RAID5 State=Optl BT=N Size=2.181 TiB "
          "PDC=dflt PI=N SED=N GF3=dflt FSpace=N TR=N"}},
    };
    for (const TopologyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(fixture(c.fixture));
        const std::string out = host.run([&c] {
            // Capabilities and wording are set before the snapshot is taken. The capabilities are
            // left alone unless the case asks for enhanced RAID 1E, while isOEMzr is assigned for
            // each case, so the wording cannot carry over from the one before.
            if (c.enhancedRaid1E) {
                Caps caps;
                caps.enhancedRaid1E = true;
                useCaps(caps);
            }
            isOEMzr = c.oem;
            int status = -100;
            RaidManager* rm = snapshot(&status);
            DiskGroup* dg = rm ? dgAt(rm, c.dg) : nullptr;
            if (!dg)
                return std::string("no disk group");
            json::Array rows;
            // The group is looked up by c.dg but labelled with c.shown, so the DG column follows
            // the caller and not the position in the list.
            dg->getDgTopology(rows, c.shown, c.ambertide, 0, c.foreign);
            return rowsText(rows);
        });
        std::vector<std::string> expected = c.rows;
        if (c.oem) {
            // Only the group and array rows are compared.
            const size_t cut = out.find('\n', out.find('\n') + 1);
            // The search for a second newline starts one past the first, so cut ends the text
            // after two rows, the group and the array. If there is no second newline, cut is npos
            // and substr keeps everything. Drive rows are therefore not checked under the OEM
            // wording.
            EXPECT_EQ(out.substr(0, cut), join(expected, "\n"));
        } else {
            EXPECT_EQ(out, join(expected, "\n"));
        }
    }
}

// Needs neither a controller nor arrays: a bare group is enough to print the legend.
TEST(DiskGroupTopology, LegendInBothWordings) {
    SimHost host(Json::object());
    const std::string out = host.run([] {
        DiskGroup* dg = static_cast<DiskGroup*>(
            DiskGroup::create(new DgData(nullptr, new DiskGroupId(0)), nullptr));
        // The flag takes effect when getlegend is called, not when the group is made, so one
        // object gives both wordings.
        isOEMzr = false;
        const std::string plain = dg->getlegend();
        isOEMzr = true;
        const std::string oem = dg->getlegend();
        delete dg;
        return plain + "--\n" + oem;
    });
    EXPECT_EQ(out,
              "DG=Disk Group Index|Arr=Array Index|Row=Row Index|EID=Enclosure Device ID\n"
              "DID=Device ID|Type=Drive or RAID Type|Onln=Online|Rbld=Rebuild|Optl=Optimal\n"
              "Dgrd=Degraded|Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
              "PDC=PD Cache|PI=Protection Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
              "GF3=Glowfade 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
              "TR=Transport Ready\n"
              "--\n"
              "DG=Array|VD=Logical Drive|Slot=Drive Bay No|Span=Span Index|Row=Row Index|"
              "EID=Enclosure Device ID\n"
              "DID=Device ID|Type=Physical Drive or RAID Type|Onln=Online|Rbld=Rebuild|"
              "Optl=Optimal|Dgrd=Degraded\n"
              "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
              "PDC=Drive Cache|PI=Data Integrity Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
              "GF3=Glowfade 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
              "TR=Transport Ready\n");
}

// Of the values tried, 1, 2, 6 and 254 have texts of their own and the rest, 255 included, fall
// back to dflt. Values 5 and 7 are not covered.
TEST(DiskGroupTopology, PowerSavingPolicyTexts) {
    const std::vector<std::pair<U8, const char*>> cases = {
        {0, "dflt"},    {1, "auto"}, {2, "max"},    {3, "dflt"},   {4, "dflt"},
        {6, "maxnchc"}, {8, "dflt"}, {254, "none"}, {255, "dflt"},
    };
    // The cast in the message makes the value print as a number; a U8 would be streamed as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(getpowpolstr(c.first), c.second) << int(c.first);
}
