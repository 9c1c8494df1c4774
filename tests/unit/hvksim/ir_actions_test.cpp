// RAID ACTION and RAID SCSI IO of the integrated-RAID firmware, and the
// scenario checks of an adapter's RAID configuration.
#include "libmods/DataPro/KxMpiRaid.h"
#include "sim/hvk/HvkSim.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// 1106 is 0x0452, the number the IOC facts of the same scenario give as MaxDevHandle. The tests
// use kVolumeHandle - 1 as a handle that no volume answers to.
constexpr uint16_t kVolumeHandle = 1106;

// Parses the file anew on every call, so a test can edit its copy, or a loop its copy per pass,
// without the change reaching the next one.
Json irFixture() {
    std::ifstream in(fixture("ir-adapter.json"));
    return Json::parse(in);
}
// Returns a reference into `doc`, so edits land in the document that is later dumped; `doc` has to
// outlive it. Index 1 is the IR adapter, index 0 the IT one.
Json& irAdapter(Json& doc) { return doc[0]["value"]["adapters"][1]; }

// Builds the 16 data bytes of a compatibility check: the volume's handle at offset 0 and the
// candidate's at offset 2, the rest zero but for byte 4. Volume 0 means a drive judged on its own.
std::vector<uint8_t> compatibility(uint16_t volume, uint16_t candidate) {
    std::vector<uint8_t> d(16, 0);
    std::memcpy(d.data(), &volume, 2);
    std::memcpy(d.data() + 2, &candidate, 2);
    d[4] = 2;
    return d;
}

using IrActions = IrAdapterTest;

TEST_F(IrActions, IndicatorOfAnIdleAndOfARunningVolume) {
    open(fixture("ir-adapter.json"));
    Mpi idle = send(raidAction(KX_MPI2_RAID_ACTION_INDICATOR_STRUCT, kVolumeHandle, 0, 0));
    ASSERT_EQ(idle.iocStatus(), 0);
    EXPECT_EQ(idle.reply[3], KX_MPI2_FUNCTION_RAID_ACTION);
    EXPECT_EQ(idle.reply[2], 11);  // 44 bytes
    // In this reply offset 20 holds the operation's total blocks, 28 the remaining ones and 36 the
    // flags; an idle volume has zero for total and flags.
    EXPECT_EQ(le64(idle.reply, 20), 0u);
    EXPECT_EQ(le32(idle.reply, 36), 0u);
    EXPECT_EQ(send(raidAction(1, kVolumeHandle - 1, 0, 0)).iocStatus(), 0x0007);

    // A consistency check started at the clock's first second that runs for
    // a very long time, and one that has long finished.
    for (bool done : {false, true}) {
        Json doc = irFixture();
        // Both runs start in 2000 and differ in duration alone: 1 second is long over, while
        // 0xFFFFFFFF seconds are about 136 years, so that run is still under way whatever today's
        // clock says.
        irAdapter(doc)["volumes"][0]["operations"] = {
            {"cc", {{"duration", done ? 1 : 0xFFFFFFFFu},
                    {"run", {{"state", "running"}, {"startedAt", "2000-01-01 00:00:00"}, {"workDone", 0}}}}}};
        open(doc.dump());
        Mpi r = send(raidAction(KX_MPI2_RAID_ACTION_INDICATOR_STRUCT, kVolumeHandle, 0, 0));
        ASSERT_EQ(r.iocStatus(), 0);
        // The page address carries the handle in its low 16 bits, and 0x10000000 selects
        // addressing by handle.
        Mpi p0 = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0,
                          0x10000000 | kVolumeHandle);
        // Offset 0x10 holds the address of the last block, so the count is one more: a last
        // address of 999999 means 1000000 blocks.
        const uint64_t blocks = le64(p0.dataIn, 0x10) + 1;
        const bool flagged = (le32(p0.dataIn, 8) & KX_MPI2_RAIDVOL0_STATUS_FLAG_CC_IN_PROGRESS) != 0;
        if (done) {
            EXPECT_EQ(le64(r.reply, 20), 0u);
            EXPECT_FALSE(flagged);
        } else {
            EXPECT_EQ(le64(r.reply, 20), blocks);
            // The remaining count depends on the clock, so it is held to an upper bound and not to
            // a value.
            EXPECT_LE(le64(r.reply, 28), blocks);
            EXPECT_EQ(le32(r.reply, 36) & KX_MPI2_RAID_VOL_FLAGS_OP_MASK,
                      KX_MPI2_RAID_VOL_FLAGS_OP_CONSISTENCY_CHECK);
            EXPECT_TRUE(flagged);
        }
    }
}

TEST_F(IrActions, CompatibilityCheckJudgesTheCandidate) {
    Json doc = irFixture();
    // Drive 0x000D is listed here so that the row judging it alone expects OEM attributes of 3,
    // where the other rows expect 0.
    irAdapter(doc)["piDrives"] = {"0x000D"};
    open(doc.dump());
    // `status` is the fate of the request and `state` the verdict on the drive. The SATA SSD row
    // shows the difference: the request succeeds with status 0 while the state is 1. Rows with a
    // non-zero status leave the last three fields at 0, and these are not compared.
    struct Case {
        const char* what;
        uint16_t volume, candidate;
        size_t dataBytes;
        uint16_t status;
        uint8_t state;
        uint32_t generic, oem;
    };
    const uint32_t sasHdd = KX_MPI2_RAID_COMPAT_GENATTRIB_SAS | KX_MPI2_RAID_COMPAT_GENATTRIB_HDD;
    const uint32_t sataSsd = KX_MPI2_RAID_COMPAT_GENATTRIB_SATA | KX_MPI2_RAID_COMPAT_GENATTRIB_SSD;
    const Case cases[] = {
        {"a member against its volume", kVolumeHandle, 0x000A, 16, 0, 0, sasHdd, 0},
        {"a drive alone", 0, 0x000D, 16, 0, 0, sasHdd, 3},
        {"a SATA SSD against a SAS volume", kVolumeHandle, 0x000E, 16, 0, 1, sataSsd, 0},
        {"the enclosure processor", 0, 0x000F, 16, 0x0007, 0, 0, 0},
        {"no such volume", kVolumeHandle - 1, 0x000A, 16, 0x0007, 0, 0, 0},
        {"data too short", kVolumeHandle, 0x000A, 8, 0x0007, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = compatibility(c.volume, c.candidate);
        // Cutting 16 bytes to 8 keeps both handles, which fill the first four, so the short row
        // can be refused for its length alone.
        data.resize(c.dataBytes);
        Mpi r = send(raidAction(KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK, c.volume, 0, 0, data));
        EXPECT_EQ(r.iocStatus(), c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(r.reply[20], c.state) << c.what;
            EXPECT_EQ(le32(r.reply, 24), c.generic) << c.what;
            EXPECT_EQ(le32(r.reply, 28), c.oem) << c.what;
        }
    }
}

// Two kinds of refusal are kept apart throughout: 0x0007 for a known action with a bad argument or
// length, and 0x0001 for an action or function the adapter does not have.
TEST_F(IrActions, FirmwareUpdateModeIsKeptAndOtherActionsAreRefused) {
    open(fixture("ir-adapter.json"));
    EXPECT_EQ(send(raidAction(KX_MPI2_RAID_ACTION_DEVICE_FW_UPDATE_MODE, 0, 1, 0x0A01)).iocStatus(), 0);
    EXPECT_EQ(send(raidAction(0x15, 0, 9, 0x0A01)).iocStatus(), 0x0007);  // no disk 9
    EXPECT_EQ(send(raidAction(0x15, 0, 0, 0x0A02)).iocStatus(), 0x0007);  // neither on nor off
    // Actions the firmware does not have (the RAID engine's are judged in
    // ir_raid_engine_test.cpp).
    for (uint8_t other : {0x04, 0x0C, 0x20, 0x24})
        EXPECT_EQ(send(raidAction(other, kVolumeHandle, 0, 0)).iocStatus(), 0x0001) << int(other);
    Mpi shortMessage = raidAction(0x01, kVolumeHandle, 0, 0);
    // Twelve bytes still hold the action, the function and the volume's handle, so this known
    // action is turned down for its size, with 0x0007.
    shortMessage.message.resize(12);
    EXPECT_EQ(send(shortMessage).iocStatus(), 0x0007);
    // The state file is read after the session has ended, which checks what is kept between runs
    // and not the live state. `h_` is closed from here on, so the IT part opens a handle of its
    // own.
    hvk::hvk_MgmtUserDestroy(h_);
    hvksim::endSession();
    const Json kept = stateFile()["adapters"][1];
    ASSERT_TRUE(kept.contains("fwUpdateMode"));
    EXPECT_TRUE(kept["fwUpdateMode"].contains("1"));
    EXPECT_FALSE(kept["fwUpdateMode"].contains("9"));
    // The count also covers disk 0, whose request with 0x0A02 was refused and must not have left
    // an entry.
    EXPECT_EQ(kept["fwUpdateMode"].size(), 1u);

    // The IT adapter knows no RAID action and no RAID SCSI IO.
    start(fixture("ir-adapter.json"));
    Library it;
    const hvk::HvkMgmtHandle h = it.open(0);
    ASSERT_NE(h, 0u);
    Mpi r = raidAction(0x01, 0, 0, 0);
    r.send(h);
    EXPECT_EQ(r.iocStatus(), 0x0001);
    Mpi io = scsiRead(0x0013, {0x12, 0, 0, 0, 36, 0}, 36);
    // Changing byte 3 turns an ordinary SCSI IO message into a RAID SCSI IO; the INQUIRY command
    // and its 36-byte length stay as they are.
    io.message[3] = KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH;
    io.send(h);
    EXPECT_EQ(io.iocStatus(), 0x0001);
}

// A disk's role decides which function reaches it: members and spares answer to RAID SCSI IO,
// unconfigured drives and the enclosure processor to plain SCSI IO. The wrong pairing gives
// 0x0043.
TEST_F(IrActions, RaidScsiIoReachesPhysicalDisksOnly) {
    open(fixture("ir-adapter.json"));
    struct Case {
        const char* what;
        uint16_t handle;
        bool raid;
        uint16_t status;
    };
    const Case cases[] = {
        {"member through RAID SCSI IO", 0x000A, true, 0},
        {"spare through RAID SCSI IO", 0x000C, true, 0},
        {"unconfigured drive through RAID SCSI IO", 0x000D, true, 0x0043},
        {"member through SCSI IO", 0x000B, false, 0x0043},
        {"spare through SCSI IO", 0x000C, false, 0x0043},
        {"unconfigured drive through SCSI IO", 0x000D, false, 0},
        {"enclosure processor through SCSI IO", 0x000F, false, 0},
    };
    // Counted before the loop, so that the transcript checks below see the loop's requests and
    // none from opening the adapter.
    const size_t from = transcriptLines().size();
    for (const Case& c : cases) {
        Mpi io = scsiRead(c.handle, {0x12, 0, 0, 0, 36, 0}, 36);
        if (c.raid)
            io.message[3] = KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH;
        io.send(h_);
        EXPECT_EQ(io.iocStatus(), c.status) << c.what;
        EXPECT_EQ(io.reply[3], io.message[3]) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(io.reply[12], 0) << c.what;  // GOOD
            EXPECT_EQ(le32(io.reply, 20), 36u) << c.what;
        }
    }
    const std::vector<Json> lines = linesOf("mpi", from);
    // One line per case, so refused requests are logged too. Index 3 is the fourth row, member
    // 0x000B through plain SCSI IO.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0]["function"], "0x16");
    EXPECT_EQ(lines[0]["devHandle"], "0x000A");
    EXPECT_EQ(lines[0]["opcode"], "0x12");
    EXPECT_EQ(lines[3]["iocStatus"], "0x0043");
}

TEST(IrScenario, ConfigurationsTheFirmwareCouldNotHold) {
    // `path` is a JSON pointer relative to the scenario's value, and `value` replaces or adds what
    // stands there.
    struct Case {
        const char* what;
        const char* path;
        Json value;
    };
    const Case cases[] = {
        {"volumes on an IT adapter", "/adapters/0/volumes", Json::array()},
        {"a RAID 1 of three", "/adapters/1/volumes/0/members",
         Json::array({"0x000A", "0x000B", "0x000D"})},
        {"a member that is no target", "/adapters/1/volumes/0/members",
         Json::array({"0x000A", "0x0030"})},
        {"a disk in a volume and a spare", "/adapters/1/hotSpares/0/handle", "0x000A"},
        {"an unknown volume state", "/adapters/1/volumes/0/state", "sleepy"},
        {"an unknown RAID level", "/adapters/1/volumes/0/raidLevel", "raid5"},
        {"a stripe that is no power of two", "/adapters/1/volumes/0/stripeKiB", 48},
        {"member states not one per member", "/adapters/1/volumes/0/memberStates",
         Json::array({"optimal"})},
        {"more volumes than maxVolumes", "/adapters/1/iocFacts/maxVolumes", 0},
        {"a volume handle that is a device's", "/adapters/1/iocFacts/maxDevHandle", 0x000F},
    };
    using SimJson = hvksim::Json;
    // The document passes from the harness's Json to hvksim::Json as text, here and for each
    // case's value.
    const SimJson base = SimJson::parse(irFixture()[0]["value"].dump());
    {
        // The unchanged scenario must pass first; otherwise the throws below would not prove that
        // the one altered value caused them.
        SimJson ok = base;
        EXPECT_NO_THROW(hvksim::validateHvk(ok));
    }
    for (const Case& c : cases) {
        SimJson hvk = base;
        // Indexing by pointer creates a missing last key, so a row can add a member as well as
        // replace one.
        hvk[SimJson::json_pointer(c.path)] = SimJson::parse(c.value.dump());
        EXPECT_THROW(hvksim::validateHvk(hvk), hvksim::ScenarioError) << c.what;
    }
}

}  // namespace
}  // namespace hvksimtest
