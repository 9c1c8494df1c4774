// Questions about the controller as a whole: its overall status, empty array
// positions, SSD caching and the operating-system check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapshot.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

// Puts controller-wide questions to RaidManager against simulated controllers, with special
// attention to what it answers when a command fails. A test picks a fixture, sometimes edits its
// JSON, and sets faults before host.run, so that the snapshot taken inside the run already meets
// the failure. The answers come back as one string and are compared outside the run. A failed
// request must not look like the good answer: it has to give a non-zero status, or a non-zero
// result from the operating-system check.
TEST(ControllerQueries, StatusOfTheControllerAsAWhole) {
    struct Case {
        const char* name;
        Json scenario;
        const char* faults;
        int expected;
    };
    const std::vector<Case> cases = {
        {"healthy", fixture("vdcommit/free_drives.json"), "[]", 0},
        // Degraded and offline virtual drives, an unconfigured-bad drive.
        {"needs attention", fixture("config/missing_member_and_array.json"), "[]", 1},
        {"controller unreadable", fixture("vdcommit/free_drives.json"),
         R"([{"opcode": "0x01010000", "status": 45}])", 45},
        // A failure whose low byte is zero must not read as "Optimal".
        {"failure without a low byte", fixture("vdcommit/free_drives.json"),
         R"([{"opcode": "0x01010000", "status": 256}])", 0xFF},
        {"enclosure list unreadable", fixture("vdcommit/free_drives.json"),
         R"([{"opcode": "0x09010000", "status": 45}])", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        host.setFaults(Json::parse(c.faults));
        EXPECT_EQ(host.run([] {
            int status = 0;
            RaidManager* rm = snapshot(&status);
            // A failing status comes back as it is when its low byte is not zero, 45 as 45. For
            // 256 the low byte is 0, which would equal healthy, so 0xFF is expected.
            return std::to_string(rm->getControllerStatus());
        }),
                  std::to_string(c.expected));
    }
}

TEST(ControllerQueries, MissingDrivePositionsByArrayReference) {
    // Arrays 0, 1 and 3 are in the record; array 2 is missing, and the RAID 5
    // of array 0 has lost its second member.
    SimHost host(fixture("config/missing_member_and_array.json"));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        std::string text;
        // Pairs of array reference and position. Of these, only the lost second member of array 0
        // counts as missing; position 3 lies past the end of that array and reference 9 names no
        // array, and both answer N.
        const std::vector<std::pair<U16, U8>> asks = {{0, 1}, {0, 0}, {0, 3},
                                                      {3, 1}, {1, 2}, {9, 0}};
        for (const auto& a : asks)
            text += (rm->isDriveMissing(a.first, a.second) ? "Y" : "N");
        return text;
    }),
              "YNNNNN");
}

TEST(ControllerQueries, SsdCachingOfTheControllerAndOfOneDrive) {
    Json sc = fixture("vdcommit/free_drives.json");
    sc["controllers"][0]["sscd"] = {{"targetIds", {1}}};
    SimHost host(sc);
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        // These start as the opposite of what is expected, and the bytes below as 9, so an answer
        // that was never written fails the test.
        bool one = false, zero = true;
        U8 state = 9, count = 9;
        const int s1 = rm->getSSDCachingStatus(1, &one);
        const int s2 = rm->getSSDCachingStatus(0, &zero);
        const int s3 = rm->getAmbertideState(&state);
        const int s4 = rm->getATVdCount(&count);
        KX_LD_TARGETID_LIST* list = nullptr;
        const int s5 = rm->getSscdTargetIdsList(&list, 0xFF);
        const std::string ids = list ? std::to_string(list->count) : "none";
        // The caller releases the list, with free and not delete, and reads its count first. A
        // null list is fine here.
        std::free(list);
        return std::to_string(s1) + (one ? "Y" : "N") + " " + std::to_string(s2) +
               (zero ? "Y" : "N") + " " + std::to_string(s3) + "/" + std::to_string(state) + " " +
               std::to_string(s4) + "/" + std::to_string(count) + " " + std::to_string(s5) + "/" +
               ids;
    }),
              "0Y 0N 0/0 0/0 0/1");
}

// Zero says that no operating system was found, so it may be given when the blocks were really
// read or there is no virtual drive at all. A read that fails with status 45 must give something
// else.
TEST(ControllerQueries, OperatingSystemCheckFailsClosed) {
    struct Case {
        const char* name;
        Json scenario;
        const char* faults;
        bool expectZero;
    };
    Json empty = fixture("vdcommit/free_drives.json");
    empty["controllers"][0].erase("virtualDrives");
    const std::vector<Case> cases = {
        {"no virtual drives", empty, "[]", true},
        {"virtual drives without partitions", fixture("vdcommit/free_drives.json"), "[]", true},
        // A drive whose blocks cannot be read is not taken for an empty one.
        {"blocks unreadable", fixture("vdcommit/free_drives.json"),
         R"([{"cmdType": 6, "cmd": 0, "status": 45}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.scenario);
        host.setFaults(Json::parse(c.faults));
        const std::string got = host.run([] {
            int status = 0;
            RaidManager* rm = snapshot(&status);
            return std::to_string(rm->isAnyVDhasOS());
        });
        if (c.expectZero) {
            EXPECT_EQ(got, "0");
        } else {
            // The exact value on failure is left open; it must differ from 0.
            EXPECT_NE(got, "0");
        }
    }
}

// The template of a drive not made yet answers from its own records; the
// snapshot requests go out as the caller built them, and a controller
// without snapshots does not know them.
TEST(ControllerQueries, TemplateDriveAndSnapshotRequests) {
    SimHost host(Json{});
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        VirtualDisk* vd = nullptr;
        // The expected text opens with "0 255 5 5 1": the return status, target id 255, PRL 5,
        // current cache policy 5 and default cache policy 1.
        std::string t = std::to_string(rm->getEmptyVd(&vd, 5, 7, 0x05, 0x01, 1));
        U8 prl = 0, current = 0, dflt = 0;
        if (vd) {
            vd->getPrl(&prl);
            vd->getCurrentCachePolicy(&current);
            vd->getDefaultCachePolicy(&dflt);
            t += " " + std::to_string(static_cast<VdId*>(vd->getId())->getTargetId()) + " " + std::to_string(prl) +
                 " " + std::to_string(current) + " " + std::to_string(dflt);
        }
        delete vd;
        // Without a place to put the drive the call returns -1.
        t += " " + std::to_string(rm->getEmptyVd(nullptr, 5, 7, 0, 0, 0));
        KX_LD_SNAPSHOT_PIT_VIEW_PARAMS params{};
        t += " " + std::to_string(rm->takeSnapshot(0x00010001, &params, 0));
        t += " " + std::to_string(rm->takeSnapshot(0x00010001, nullptr, 0));
        KX_LD_VIEW_INFO view{};
        t += " " + std::to_string(rm->getViewInfo(4, &view));
        KX_LD_SNAPSHOT_ALL_INFO* info = nullptr;
        t += " " + std::to_string(rm->getSnapshotInfo(1, &info));
        return t;
    }),
              "0 255 5 5 1 -1 2 -1 2 -1");
    // One command although takeSnapshot ran twice: the call with null params returned -1 without
    // sending. The last field is 2, the same status the caller got.
    EXPECT_EQ(simchild::join(host.dcmds(KX_DCMD_LD_SNAPSHOT_PIT_CREATE)), "0x030F0300/01/72/2");
    EXPECT_EQ(simchild::join(host.dcmds(KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO)), "0x030F0900/04/144/2");

    // A controller with snapshots: no drive has them enabled, no view exists.
    Json state = host.state();
    // The second host starts from the first one's state with another capability word, and its
    // answers are no longer the 2 of an unknown command.
    state["controllers"][0]["capabilities"]["adapterOperations"] = "0x55745FBF";
    SimHost snapshots(state);
    EXPECT_EQ(snapshots.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        KX_LD_SNAPSHOT_PIT_VIEW_PARAMS params{};
        KX_LD_VIEW_INFO view{};
        // The two references differ in their upper half and are refused differently: 50 for
        // 0x00010001 and 4 for 0x00090001. The unknown view 4 gives 12.
        return std::to_string(rm->takeSnapshot(0x00010001, &params, 0)) + " " +
               std::to_string(rm->takeSnapshot(0x00090001, &params, 0)) + " " +
               std::to_string(rm->getViewInfo(4, &view));
    }),
              "50 4 12");
}
