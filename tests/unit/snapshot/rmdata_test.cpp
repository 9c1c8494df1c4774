// The configuration data object behind the manager: its counts and health
// checks, the drive objects it makes on request, the virtual-drive lookups
// and sort, the drives of one virtual drive and the foreign marks of a
// configuration read as foreign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"
#include "tests/unit/snapshot/SnapshotText.h"

using namespace snaptest;

namespace {

std::string flag(bool value) {
    return value ? "Y" : "N";
}

}  // namespace

TEST(ConfigurationData, CountsAndHealth) {
    struct Case {
        const char* fixture;
        bool preset;  // the caller presets the health flags; the checks only clear them
        const char* expected;
    };
    const std::vector<Case> cases = {
        // The enclosure device is no drive.
        {"config/raid_levels.json", true,
         "pd 0 21 vd 0 7 nonopt 0 0 vdopt 0 Y pdopt 0 Y locked 0 0 0 0"},
        // A degraded, an offline and a rebuilding virtual drive; an
        // unconfigured-bad drive.
        {"config/missing_member_and_array.json", true,
         "pd 0 8 vd 0 3 nonopt 0 3 vdopt 0 N pdopt 0 N locked 0 0 0 0"},
        {"config/no_virtual_drives_one_spare.json", true,
         "pd 0 4 vd 0 0 nonopt 0 0 vdopt 0 Y pdopt 0 Y locked 0 0 0 0"},
        {"config/no_virtual_drives_one_spare.json", false,
         "pd 0 4 vd 0 0 nonopt 0 0 vdopt 0 N pdopt 0 N locked 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.preset ? " preset" : " cleared"));
        SimHost host(fixture(c.fixture));
        const bool preset = c.preset;
        EXPECT_EQ(host.run([preset] {
            int status = -100;
            RaidManager* rm = snapshot(&status);
            U16 pds = 0, nonOpt = 0, locked = 7, ekm = 7;
            U8 vds = 0;
            bool vdOpt = preset, pdOpt = preset;
            const int s1 = rm->getPdCount(&pds);
            const int s2 = rm->getVdCount(&vds);
            const int s3 = rm->getNonOptVdCount(&nonOpt);
            const int s4 = rm->isVdOptimal(&vdOpt);
            const int s5 = rm->isPdOptimal(&pdOpt);
            const int s6 = rm->getLockedForeignPDCount(&locked);
            const int s7 = rm->getEKMLockedFrgPDCnt(&ekm);
            return "pd " + std::to_string(s1) + " " + std::to_string(pds) + " vd " +
                   std::to_string(s2) + " " + std::to_string(vds) + " nonopt " +
                   std::to_string(s3) + " " + std::to_string(nonOpt) + " vdopt " +
                   std::to_string(s4) + " " + flag(vdOpt) + " pdopt " + std::to_string(s5) + " " +
                   flag(pdOpt) + " locked " + std::to_string(s6) + " " + std::to_string(locked) +
                   " " + std::to_string(s7) + " " + std::to_string(ekm);
        }),
                  c.expected);
    }
}

TEST(ConfigurationData, DriveObjectsMadeOnRequestAreKept) {
    SimHost host(fixture("config/raid_levels.json"));
    EXPECT_EQ(host.run([] {
        Controller* ctrl = firstController();
        RaidManager* rm = RaidManager::getInstance(ctrl);
        // No snapshot yet: the data object makes the drive and keeps it.
        EnclSlotId at(250, 3);
        PhysicalDevice* first = rm->getPd(&at);
        PhysicalDevice* again = rm->getPd(&at);
        U16 id = 0;
        if (first)
            first->getDeviceId(&id);
        std::string text = std::to_string(id) + (first && first == again ? " kept" : " lost");
        // An empty slot holds nothing to make.
        EnclSlotId nowhere(250, 40);
        text += rm->getPd(&nowhere) ? " slot40" : " none";
        rm->initialize();
        // A device id the firmware does not list still gets an object, named
        // by its device id alone.
        PhysicalDevice* unknown = rm->getPd(static_cast<U16>(0x1234));
        const PdIdOxu* pid = unknown ? dynamic_cast<const PdIdOxu*>(unknown->getId()) : nullptr;
        if (pid)
            text += " " + std::to_string(pid->getEnclIndex()) + "/" +
                    std::to_string(pid->getSlotNumber()) + "/" +
                    std::to_string(pid->getDeviceId()) + "/" +
                    std::to_string(pid->getEnclDeviceId());
        return text;
    }),
              "3 kept none 255/255/4660/65535");
}

TEST(ConfigurationData, ListedDrivesOutliveManyUnlistedOnes) {
    SimHost host(fixture("config/raid_levels.json"));
    EXPECT_EQ(host.run([] {
        Controller* ctrl = firstController();
        RaidManager* rm = RaidManager::getInstance(ctrl);
        rm->initialize();
        EnclSlotId at(250, 3);
        PhysicalDevice* listed = rm->getPd(&at);
        U16 listedId = 0;
        if (listed)
            listed->getDeviceId(&listedId);
        // Far more drives the firmware does not list than the list had room
        // for: it grows under the lookups, keeping what it held.
        std::vector<PhysicalDevice*> made;
        for (U16 id = 0x1000; id < 0x1000 + 300; ++id)
            made.push_back(rm->getPd(id));
        int distinct = 0;
        for (size_t n = 0; n < made.size(); ++n)
            distinct += made[n] && (n == 0 || made[n] != made[n - 1]) ? 1 : 0;
        return std::to_string(distinct) +
               (listed && rm->getPd(listedId) == listed && rm->getPd(&at) == listed ? " kept"
                                                                                    : " lost");
    }),
              "300 kept");
}

TEST(ConfigurationData, VirtualDriveLookupsAndSort) {
    SimHost host(fixture("config/stopped_drives_held_target_ids.json"));
    EXPECT_EQ(host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        std::string text;
        // Two virtual drives: there is no third one, and 255 names none.
        for (U8 display : {U8(2), U8(255)}) {
            VdIdOxu* id = new VdIdOxu(display, display, 0xFFFF);
            VirtualDisk* vd = nullptr;
            text += std::to_string(rm->getVd(id, &vd)) + (vd ? "made " : "none ");
            delete id;
        }
        // Sorted by display id, in place.
        VdList list(4);
        for (U16 target : {U16(5), U16(0), U16(3)})
            list.add(static_cast<VirtualDisk*>(
                VirtualDisk::create(new VdDataOxu(nullptr, new VdIdOxu(0, target, 1)), nullptr)));
        rm->sortVdList(&list);
        text += vdIds(&list);
        for (U16 i = 0; i < list.getCount(); ++i)
            delete list.get(i);
        return text;
    }),
              "-1none -1none 0/0 3/3 5/5");
}

TEST(ConfigurationData, DrivesOfOneVirtualDrive) {
    SimHost host(fixture("config/raid_levels.json"));
    EXPECT_EQ(host.run([] {
        int status = -100;
        RaidManager* rm = snapshot(&status);
        std::string text;
        // The RAID 10 span by span, a slice of the RAID 5, and a target id
        // that no virtual drive has.
        for (U8 target : {U8(5), U8(3), U8(9)}) {
            PdList list(4);
            const int s = rm->getPdListInLd(&list, target);
            text += std::to_string(s) + ":" + deviceIds(&list) + " ";
        }
        return text + std::to_string(rm->getPdListInLd(nullptr, 5));
    }),
              "0:11 12 13 14 0:4 5 6 0:- -1");
}

TEST(ConfigurationData, ForeignReadingMarksTheMembers) {
    Json scenario = fixture("config/raid_levels.json");
    // The firmware's sequence number 0 marks a member it no longer trusts.
    scenario["controllers"][0]["drives"][1]["seqNum"] = 0;
    SimHost host(scenario);
    EXPECT_EQ(host.run([] {
        useCaps(Caps());
        int status = -100;
        RaidManager* rm = snapshot(&status);
        RmDataOxu* data = capData();
        KX_CONFIG_DATA* record = nullptr;
        if (!rm || !data || OxuData::getInstance(rm->getController())->getKxCfgData(&record, false))
            return std::string("no record");
        RmCfg* foreign = nullptr;
        const int built = data->createRmCfg(record, &foreign, true);
        std::string text = std::to_string(built) + " ";
        for (U16 id : {U16(0), U16(1), U16(2)}) {
            PhysicalDevice* pd = rm->getPd(id);
            U16 state = 0;
            pd->getFrnFwState(&state);
            text += std::to_string(id) + ":" + std::to_string(state) + (pd->isStale() ? "s " : " ");
        }
        delete foreign;
        return text;
    }),
              "0 0:24 1:24s 2:24 ");
}

// A record whose dedicated spare serves an array the record does not hold: the
// build fails, and the drives it had linked point back to the arrays they had
// rather than into the configuration it threw away.
TEST(ConfigurationData, AFailedBuildLeavesNoLinksBehind) {
    SimHost host(fixture("config/raid_levels.json"));
    EXPECT_EQ(host.run([] {
        useCaps(Caps());
        int status = -100;
        RaidManager* rm = snapshot(&status);
        RmDataOxu* data = capData();
        if (!rm || !data)
            return std::string("no snapshot");
        std::vector<U8> bytes(KX_CONFIG_HEADER_SIZE + sizeof(KX_ARRAY) + sizeof(KX_LD_CONFIG) +
                              sizeof(KX_SPARE));
        KX_CONFIG_DATA* record = reinterpret_cast<KX_CONFIG_DATA*>(bytes.data());
        record->arrayCount = 1;
        record->arraySize = sizeof(KX_ARRAY);
        record->logDrvCount = 1;
        record->logDrvSize = sizeof(KX_LD_CONFIG);
        record->sparesCount = 1;
        record->sparesSize = sizeof(KX_SPARE);
        record->size = static_cast<U32>(bytes.size());
        KX_ARRAY* array = kxConfigArray(record, 0);
        array->size = 1000;
        array->numDrives = 2;
        array->arrayRef = 0;
        array->pd[0].ref.deviceId = 0;
        array->pd[1].ref.deviceId = 1;
        KX_LD_CONFIG* ld = kxConfigLd(record, 0);
        ld->params.PRL = 1;
        ld->params.spanDepth = 1;
        ld->params.numDrives = 2;
        ld->span[0].arrayRef = 0;
        ld->span[0].numBlocks = 1000;
        KX_SPARE* spare = kxConfigSpare(record, 0);
        spare->ref.deviceId = 2;
        spare->spareType.isDedicated = 1;
        spare->arrayCount = 1;
        spare->arrayRef[0] = 7;

        ReArrayList* own = nullptr;
        rm->getArrayList(&own);
        RmCfg* cfg = nullptr;
        const int built = data->createRmCfg(record, &cfg, false);
        std::string text = std::to_string(built) + (cfg ? " handed" : " kept");
        // Drives 0 and 1 are in the snapshot's first array, drive 2 in its
        // second: that is where they point again.
        const U16 ownArray[3] = {0, 0, 1};
        for (U16 id : {U16(0), U16(1), U16(2)}) {
            Array* linked = nullptr;
            rm->getPd(id)->getArray(&linked);
            text += linked == own->get(ownArray[id]) ? " restored" : " changed";
        }
        return text;
    }),
              "-1 kept restored restored restored");
}
