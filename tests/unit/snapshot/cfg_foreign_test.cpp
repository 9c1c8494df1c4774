// Foreign configurations found on drives moved from another controller, the
// foreign drives of no foreign array, clearing the configuration and deleting
// one virtual drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/unit/snapshot/SnapshotHarness.h"

using namespace snaptest;

namespace {

const char* kForeign = "vdcommit/foreign.json";

std::string str(long long v) {
    return std::to_string(v);
}

// The foreign record of `index` as the firmware answers it.
std::string foreignRecord(U8 index, bool afterImport) {
    Controller* ctrl = firstController();
    std::vector<U8> buf(4096, 0);
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = index;
    // Goes straight to the controller instead of through RaidManager, so an index the library
    // would turn down still reaches the firmware and its status can be seen.
    DcmdOxuDpParams request(
        afterImport ? KX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT : KX_DCMD_CFG_FOREIGN_READ, mbox,
        buf.data(), static_cast<U32>(buf.size()), 0, 0, static_cast<U32>(buf.size()));
    const int status = ctrl->execute(&request);
    if (status != 0)
        return "status " + str(status);
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(buf.data());
    std::string text = "arrays";
    for (U32 i = 0; i < cfg->arrayCount; ++i)
        text += " " + str(kxConfigArray(cfg, i)->arrayRef);
    text += " lds";
    // Each virtual drive shows as target id, @ and the array of its first span, so 3@1 is target
    // id 3 on array 1. Further spans are not printed.
    for (U32 i = 0; i < cfg->logDrvCount; ++i)
        text += " " + str(kxConfigLd(cfg, i)->properties.ldRef.targetId) + "@" +
                str(kxConfigLd(cfg, i)->span[0].arrayRef);
    return text;
}

}  // namespace

TEST(ForeignConfigurations, ScanReadAndClearByIndex) {
    SimHost host(fixture(kForeign));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        // Starts at 9 so that the expected 0 proves getFrnCfgCount wrote the scan status.
        U8 scan = 9;
        const int count = rm->getFrnCfgCount(&scan);
        RmCfg* cfg = nullptr;
        const int read = rm->getFrnRmCfg(&cfg, 0, 0);
        // Asked before the delete, since the caller owns the configuration it is handed. The null
        // test turns a read without a result into "own" instead of a crash.
        const bool foreign = cfg && cfg->isFrnCfg();
        delete cfg;
        RmCfg* preview = nullptr;
        // With 1, 1 the after-import command goes out for index 1; the call above with 0, 0 used
        // the plain read for index 0.
        const int previewed = rm->getFrnRmCfg(&preview, 1, 1);
        delete preview;
        // Only two configurations: index 2 names none.
        const int clearTwo = rm->clearFrnCfg(2);
        return str(count) + " " + str(scan) + " / " + str(read) + (foreign ? " foreign" : " own") +
               " / " + str(previewed) + " / " + str(clearTwo);
    }),
              "2 0 / 0 foreign / 0 / -1");
    EXPECT_EQ(host.dcmds(KX_DCMD_CFG_FOREIGN_READ),
              (std::vector<std::string>{"0x04060200/00/872/0", "0x04060200/00/576/0"}));
    EXPECT_EQ(host.dcmds(KX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT),
              (std::vector<std::string>{"0x04060300/01/872/0", "0x04060300/01/576/0"}));
    // Index 2 was refused with -1 inside the library, so no clear command may have been sent.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CFG_FOREIGN_CLEAR).empty());
}

// Compares the record as stored with the record as an import would number it. Configuration 0 is
// stored with array 0 and target id 0, both taken here, so its preview moves to array 1 and, past
// 0, 1 and the held 2, to target id 3. Index 255 puts both configurations into one record.
TEST(ForeignConfigurations, PreviewTakesTheReferencesOfAnImport) {
    SimHost host(fixture(kForeign));
    // The own configuration holds array 0 and target ids 0 and 1; 2 is held.
    EXPECT_EQ(host.run([] { return foreignRecord(0, false) + " / " + foreignRecord(0, true); }),
              "arrays 0 lds 0@0 / arrays 1 lds 3@1");
    EXPECT_EQ(host.run([] { return foreignRecord(255, false) + " / " + foreignRecord(255, true); }),
              "arrays 0 1 lds 0@0 1@1 / arrays 1 2 lds 3@1 4@2");
    EXPECT_EQ(host.run([] { return foreignRecord(2, false); }),
              "status " + str(OXU_STAT_INVALID_PARAMETER));
}

// A successful import shortens the foreign list, so index 0 names a different configuration the
// second time. That one fails with the lock status and has to stay listed.
TEST(ForeignConfigurations, ImportJoinsTheConfigurationAndLockedOnesStay) {
    SimHost host(fixture(kForeign));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        const int first = rm->importFrnCfg(0);
        // What was the second configuration is the first one now: locked.
        const int locked = rm->importFrnCfg(0);
        return str(first) + " " + str(locked);
    }),
              "0 " + str(OXU_STAT_LOCK_KEY_INVALID));
    const Json c = host.state()["controllers"][0];
    ASSERT_EQ(c["diskGroups"].size(), 2u);
    EXPECT_EQ(c["diskGroups"][1]["spans"][0], Json::parse("[4, 5]"));
    EXPECT_EQ(c["virtualDrives"].back()["targetId"], 3);
    EXPECT_EQ(c["virtualDrives"].back()["name"], "moved");
    ASSERT_EQ(c["foreignConfigs"].size(), 1u);
    EXPECT_TRUE(c["foreignConfigs"][0]["locked"].get<bool>());
    // Read back as the controller's own.
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        U8 vds = 0;
        rm->getVdCount(&vds);
        // A null pointer is accepted when the scan status is not wanted. The expected "3 1" is two
        // own virtual drives plus the imported one, and the locked configuration left over.
        return str(vds) + " " + str(rm->getFrnCfgCount(nullptr));
    }),
              "3 1");
}

// Lists the one foreign drive that belongs to no foreign array, device id 8, and then clears with
// 255, which removes the locked configuration too.
TEST(ForeignConfigurations, ClearAllAndOrphanDrives) {
    SimHost host(fixture(kForeign));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        PdList orphans(8);
        const int listed = rm->getOrphanPdList(&orphans);
        std::string ids;
        for (U16 i = 0; i < orphans.getCount(); ++i) {
            U16 id = 0;
            orphans.get(i)->getDeviceId(&id);
            ids += " " + str(id);
        }
        const int cleared = rm->clearFrnCfg(255);
        return str(listed) + ids + " / " + str(cleared) + " " + str(rm->getFrnCfgCount(nullptr));
    }),
              "0 8 / 0 0");
    EXPECT_FALSE(host.state()["controllers"][0].contains("foreignConfigs"));
}

// When the scan fails there is no count to check an index against, so clearing index 0 returns -1,
// while 255 needs no count and still goes out.
TEST(ForeignConfigurations, FailedScanRefusesAnIndexButNotAll) {
    // A library status whose low byte is 0 still reads as a failed scan.
    const std::pair<const char*, const char*> cases[] = {{"45", "-1 45 -1 0"},
                                                         {"\"0x8100\"", "-1 255 -1 0"}};
    for (const auto& c : cases) {
        SimHost host(fixture(kForeign));
        // The status text is pasted in as raw JSON, so 45 becomes a number and the quoted 0x8100 a
        // string. The low byte of 0x8100 is 0, which is why the scan status is expected as 255.
        host.setFaults(Json::parse(std::string(R"([{"opcode": "0x04060100", "status": )") +
                                   c.first + "}]"));
        EXPECT_EQ(host.run([] {
            int status = 0;
            RaidManager* rm = snapshot(&status);
            U8 scan = 0;
            const int count = rm->getFrnCfgCount(&scan);
            return str(count) + " " + str(scan) + " " + str(rm->clearFrnCfg(0)) + " " +
                   str(rm->clearFrnCfg(255));
        }),
                  c.second)
            << c.first;
        // One entry, for 255 (ff): the refused clear of index 0 sent nothing.
        EXPECT_EQ(host.dcmds(KX_DCMD_CFG_FOREIGN_CLEAR),
                  (std::vector<std::string>{"0x04060500/ff/0/0"}));
    }
}

// The force flag travels in the first mailbox byte, 01 or 00, and both forms empty the
// configuration.
TEST(OwnConfiguration, ClearForcedOrNot) {
    struct Case {
        bool force;
        const char* sent;
    };
    for (const Case& c : {Case{true, "0x04030000/01/0/0"}, Case{false, "0x04030000/00/0/0"}}) {
        SimHost host(fixture("vdcommit/free_drives.json"));
        const bool force = c.force;
        EXPECT_EQ(host.run([force] {
            int status = 0;
            RaidManager* rm = snapshot(&status);
            return str(rm->clearConfiguration(force));
        }),
                  "0");
        EXPECT_EQ(host.dcmds(KX_DCMD_CFG_CLEAR), (std::vector<std::string>{c.sent}));
        const Json state = host.state()["controllers"][0];
        EXPECT_FALSE(state.contains("diskGroups"));
        EXPECT_FALSE(state.contains("virtualDrives"));
    }
}

TEST(OwnConfiguration, DeleteOneVirtualDriveByItsReference) {
    SimHost host(fixture("vdcommit/free_drives.json"));
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        VdIdOxu one(1, 1, 0xFFFF), none(9, 9, 0xFFFF);
        // No drive has target id 9, so this returns -1 without a command; the single delete listed
        // below belongs to target id 1.
        const int missing = rm->deleteVd(&none, 0, 0, 0);
        const int deleted = rm->deleteVd(&one, 0, 1, 0);
        return str(missing) + " " + str(deleted);
    }),
              "-1 0");
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_DELETE), (std::vector<std::string>{"0x03090000/01/0/0"}));
    Json c = host.state()["controllers"][0];
    ASSERT_EQ(c["virtualDrives"].size(), 1u);
    EXPECT_EQ(c["diskGroups"].size(), 1u) << "the disk group keeps its other drive";
    // The last virtual drive of the group takes the group with it.
    EXPECT_EQ(host.run([] {
        int status = 0;
        RaidManager* rm = snapshot(&status);
        VdIdOxu zero(0, 0, 0xFFFF);
        return str(rm->deleteVd(&zero, 0, 0, 0));
    }),
              "0");
    c = host.state()["controllers"][0];
    EXPECT_TRUE(c["diskGroups"].empty());
    // A target id no virtual drive holds any more is refused.
    EXPECT_EQ(host.run([] {
        // Sent by hand because deleteVd refuses an unknown drive before it reaches the firmware,
        // and here the firmware's own refusal is wanted.
        Controller* ctrl = firstController();
        DCMD_MBOX mbox;
        std::memset(&mbox, 0, sizeof(mbox));
        mbox.b[0] = 0;
        mbox.b[2] = 7;
        DcmdOxuDpParams request(KX_DCMD_LD_DELETE, mbox, nullptr, 0, 0, 0, 0);
        return str(ctrl->execute(&request));
    }),
              str(OXU_STAT_DEVICE_NOT_FOUND));
}
