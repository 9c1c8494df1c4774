// The default host's devices answer the pass-through requests of the SAS
// domain: SCSI faults as drives and adapters raise them, SECURITY PROTOCOL
// IN, SATA command FISes, SMP frames to the expander, SEP slot status,
// expander phys and the driver's device-handle map.
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Devices = DefaultHostTest;

// Sends raw requests to the default host's first adapter and checks the answers byte by byte. The
// helpers scsi, sata, smp and sep each fill a message, send it and return the Mpi with its reply,
// data and sense buffers, leaving the checks to the caller. MPI fields are read as little-endian,
// SCSI data and SMP frames as big-endian. The fixture opens h_ in a session of its own; a test
// that ends that session must open the channel again before it sends more.
constexpr uint16_t kSasHdd = 0x0013, kSataSsd = 0x0017, kSedSsd = 0x0019, kExpander = 0x0011;
constexpr uint64_t kExpanderAddress = 0x500062B20A5C487FULL;
constexpr uint64_t kEnclosureId = 0x50015B21400A3F3EULL;


// Returns the request whatever became of it; callers look at SCSI status in reply byte 12, SCSI
// state in byte 13 and the IOC status.
Mpi scsi(hvk::HvkMgmtHandle h, uint16_t handle, std::vector<uint8_t> cdb, uint32_t length) {
    Mpi m = scsiRead(handle, cdb, length);
    m.send(h);
    return m;
}

// Byte 4 asks for 96 bytes, the same length the tests pass as the data buffer, so a full answer is
// no underrun.
const std::vector<uint8_t> kInquiry = {0x12, 0, 0, 0, 96, 0};

TEST_F(Devices, SecurityProtocolInAnswersSelfEncryptingDrivesOnly) {
    // Byte 1 selects the protocol and bytes 2 and 3 the page. Bit 0x80 of byte 4 makes the length
    // count in units of 512 bytes, so a length of 1 asks for 512.
    const std::vector<uint8_t> cdb = {0xA2, 0x01, 0x00, 0x01, 0x80, 0, 0, 0, 0, 1, 0, 0};
    Mpi sed = scsi(h_, kSedSsd, cdb, 512);
    ASSERT_EQ(sed.reply[12], 0x00);
    // TCG Level 0 discovery: header, then TPer, Locking and Opal SSC 2 features.
    const uint32_t length = static_cast<uint32_t>(be(sed.dataIn, 0, 4));
    // The length field leaves out its own 4 bytes: 100 bytes in all give 96. The features follow
    // the 48-byte header at 48, 64 and 80.
    EXPECT_EQ(length, 48u + 16 + 16 + 20 - 4);
    EXPECT_EQ(be(sed.dataIn, 4, 4), 1u);
    EXPECT_EQ(be(sed.dataIn, 48, 2), 0x0001u);
    EXPECT_EQ(be(sed.dataIn, 64, 2), 0x0002u);
    EXPECT_EQ(sed.dataIn[68] & 0x03, 0x03);  // locking supported and enabled
    EXPECT_EQ(be(sed.dataIn, 80, 2), 0x0203u);
    EXPECT_EQ(sed.iocStatus(), 0x0045) << "512 bytes asked, fewer returned";

    Mpi plain = scsi(h_, kSasHdd, cdb, 512);
    EXPECT_EQ(plain.reply[12], 0x02);
    EXPECT_EQ(plain.reply[13], 0x01);
    // In fixed-format sense the low half of byte 2 is the key, here 5 for an illegal request, and
    // byte 12 is the additional code.
    EXPECT_EQ(plain.sense[2] & 0x0F, 0x05);
    EXPECT_EQ(plain.sense[12], 0x20) << "an invalid command to a drive without security";

    std::vector<uint8_t> otherProtocol = cdb;
    otherProtocol[1] = 0x02;
    Mpi field = scsi(h_, kSedSsd, otherProtocol, 512);
    // 0x24 is an invalid field in the command, not the 0x20 of an unknown command: the drive knows
    // the opcode but not this protocol.
    EXPECT_EQ(field.sense[12], 0x24);
}

// What fault rules make of SCSI IO: the drive's answers (sense, another
// status, sense that was lost) and the adapter's (an IOCStatus, after moving
// part of the data when it names a TransferCount).
TEST_F(Devices, ScsiFaultsAnswerForTheDriveOrTheAdapter) {
    // Each row pairs one fault rule with the whole answer it must cause. A rule with sense gives
    // key, code and qualifier, so 02/04/01 puts 0x02 in the third sense byte behind the response
    // code 0x70.
    struct Case {
        const char* name;
        const char* rule;
        uint8_t scsiStatus, scsiState;
        uint16_t iocStatus;
        uint32_t transferCount;
        std::vector<uint8_t> senseHead;  // first bytes of the sense buffer
    } cases[] = {
        {"becoming ready", R"({"kind":"mpi","opcode":"0x12","sense":"02/04/01"})", 0x02, 0x01, 0,
         0, {0x70, 0x00, 0x02}},
        {"a response code no format has", R"({"kind":"mpi","sense":"05/20/00","senseCode":"0x7F"})",
         0x02, 0x01, 0, 0, {0x7F, 0x00, 0x05}},
        {"busy", R"({"kind":"mpi","opcode":"0x12","scsiStatus":8})", 0x08, 0x00, 0, 0, {0x00}},
        {"sense not returned", R"({"kind":"mpi","noAutosense":true})", 0x02, 0x02, 0, 0, {0x00}},
        {"underrun with a count", R"({"kind":"mpi","iocStatus":"0x0045","transferCount":36})", 0x00,
         0x00, 0x0045, 36, {0x00}},
        {"device not there", R"({"kind":"mpi","devHandle":"0x0013","iocStatus":"0x0043"})", 0x00,
         0x00, 0x0043, 0, {0x00}},
        {"IOC terminated", R"({"kind":"mpi","iocStatus":"0x004B"})", 0x00, 0x00, 0x004B, 0, {0x00}},
        {"externally terminated", R"({"kind":"mpi","iocStatus":"0x004C"})", 0x00, 0x00, 0x004C, 0,
         {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's rule, which could otherwise answer this request too.
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        Mpi m = scsi(h_, kSasHdd, kInquiry, 96);
        EXPECT_EQ(m.reply[12], c.scsiStatus);
        EXPECT_EQ(m.reply[13], c.scsiState);
        EXPECT_EQ(m.iocStatus(), c.iocStatus);
        EXPECT_EQ(le32(m.reply, 20), c.transferCount);
        // Compares as many bytes as the row lists. The buffer starts out zeroed, so a lone 0x00
        // means that no response code was written.
        EXPECT_EQ(std::vector<uint8_t>(m.sense.begin(), m.sense.begin() + c.senseHead.size()),
                  c.senseHead);
        // With 36 bytes moved, the vendor text that starts at byte 8 of the INQUIRY data has
        // arrived in spite of the underrun.
        if (c.transferCount) {
            EXPECT_EQ(std::string(m.dataIn.begin() + 8, m.dataIn.begin() + 14), "KORVEN");
        }
    }
    // A rule for one device leaves the others alone.
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"mpi","devHandle":"0x0013","iocStatus":"0x0043"})");
    EXPECT_EQ(scsi(h_, kSataSsd, kInquiry, 96).iocStatus(), 0);
}

TEST_F(Devices, NotReadyForAsManyTimesAsTheRuleSays) {
    // The rule is used up after two matches, so the third TEST UNIT READY succeeds.
    hvksim::injectFault(R"({"kind":"mpi","opcode":"0x00","sense":"02/04/01","times":2})");
    const std::vector<uint8_t> tur = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(scsi(h_, kSasHdd, tur, 0).reply[12], 0x02);
    EXPECT_EQ(scsi(h_, kSasHdd, tur, 0).reply[12], 0x02);
    EXPECT_EQ(scsi(h_, kSasHdd, tur, 0).reply[12], 0x00);
}

// SATA pass-through: a host-to-device register FIS, its status FIS back.
Mpi sata(hvk::HvkMgmtHandle h, uint16_t handle, uint8_t command, uint16_t flags, uint32_t dataIn) {
    Mpi m;
    m.message.assign(48, 0);
    std::memcpy(m.message.data(), &handle, 2);
    m.message[3] = KX_MPI2_FUNCTION_SATA_PASSTHROUGH;
    std::memcpy(m.message.data() + 4, &flags, 2);
    std::memcpy(m.message.data() + 20, &dataIn, 4);
    // The FIS starts at byte 24: type 0x27 is a host-to-device register FIS, and 0x80 in its
    // second byte marks it as carrying a command.
    m.message[24] = 0x27;
    m.message[25] = 0x80;
    m.message[26] = command;
    m.dataIn.assign(dataIn, 0);
    m.send(h);
    return m;
}

TEST_F(Devices, SataPassThroughAnswersWithTheStatusFis) {
    Mpi id = sata(h_, kSataSsd, 0xEC, 0x0004, 512);
    ASSERT_EQ(id.iocStatus(), 0);
    EXPECT_EQ(id.reply[20], 0x34) << "a device-to-host register FIS";
    // The status FIS starts at reply byte 20, so its status is at 22 and its error at 23.
    EXPECT_EQ(id.reply[22], 0x50);
    EXPECT_EQ(le32(id.reply, 44), 512u);
    EXPECT_EQ(id.dataIn[510], 0xA5);

    // The drive refuses this command, yet the IOC status stays 0, because the request itself was
    // delivered. The refusal shows in the FIS: the error bit makes 0x50 into 0x51, and 0x04 means
    // aborted.
    Mpi aborted = sata(h_, kSataSsd, 0xB0, 0x0004, 512);
    EXPECT_EQ(aborted.iocStatus(), 0);
    EXPECT_EQ(aborted.reply[22], 0x51);
    EXPECT_EQ(aborted.reply[23], 0x04);
    EXPECT_EQ(le32(aborted.reply, 44), 0u);

    Mpi notRead = sata(h_, kSataSsd, 0xEC, 0x0002, 512);
    EXPECT_EQ(le32(notRead.reply, 44), 0u) << "no data in unless the flags say read";
    // A SAS drive cannot take a SATA request, so it is answered like a device that is not there.
    EXPECT_EQ(sata(h_, kSasHdd, 0xEC, 0x0004, 512).iocStatus(), 0x0043);
}

// An SMP frame to an address, request data immediate after the message.
Mpi smp(hvk::HvkMgmtHandle h, uint64_t address, std::vector<uint8_t> frame, size_t reply = 256) {
    Mpi m;
    m.message.assign(32, 0);
    m.message[0] = 0x80;
    m.message[1] = 0xFF;
    m.message[3] = KX_MPI2_FUNCTION_SMP_PASSTHROUGH;
    // Taken from the frame before padding, so the expander is told the true length.
    const uint16_t length = static_cast<uint16_t>(frame.size());
    std::memcpy(m.message.data() + 4, &length, 2);
    std::memcpy(m.message.data() + 16, &address, 8);
    m.message.insert(m.message.end(), frame.begin(), frame.end());
    // Rounds the message up to whole 32-bit words, since send counts its data offset in words: 33
    // bytes would become 36, while 32 + 4 stays 36.
    m.message.resize((m.message.size() + 3) & ~size_t{3}, 0);
    // The response frame comes back in the reply buffer from byte 24, so this size decides how
    // much of it fits. It must be at least 16, as send presets bytes 14 and 15.
    m.reply.assign(reply, 0);
    m.send(h);
    return m;
}

TEST_F(Devices, SmpFramesReachTheExpanderByItsAddress) {
    Mpi general = smp(h_, kExpanderAddress, {0x40, 0x00, 0, 0});
    ASSERT_EQ(general.iocStatus(), 0);
    EXPECT_EQ(general.reply[13], 0);
    EXPECT_EQ(le16(general.reply, 4), 28u);
    EXPECT_EQ(general.reply[24], 0x41);
    EXPECT_EQ(general.reply[24 + 2], 0x00);  // accepted
    EXPECT_EQ(general.reply[24 + 3], 0x00) << "SAS-1.1 length when none was allocated";
    EXPECT_EQ(general.reply[24 + 9], 28);
    // SMP frames are big-endian, unlike the MPI reply around them.
    EXPECT_EQ(be(general.reply, 24 + 12, 8), kEnclosureId);

    // DISCOVER of expander phy 12: the SAS drive of slot 0.
    Mpi phy12 = smp(h_, kExpanderAddress, {0x40, 0x10, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0});
    ASSERT_EQ(phy12.reply[24 + 2], 0x00);
    EXPECT_EQ(phy12.reply[24 + 9], 12);
    EXPECT_EQ(phy12.reply[24 + 12] >> 4, 1) << "an end device";
    EXPECT_EQ(phy12.reply[24 + 15] & 0x08, 0x08) << "an SSP target";
    EXPECT_EQ(be(phy12.reply, 24 + 16, 8), kExpanderAddress);
    EXPECT_EQ(be(phy12.reply, 24 + 24, 8), 0x5000C500A1B2C301ULL);
    Mpi uplink = smp(h_, kExpanderAddress, {0x40, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(uplink.reply[24 + 14] & 0x08, 0x08) << "the adapter: an SSP initiator";

    // Byte 26 is the function result of the SMP frame, 24 + 2; it reports what the expander
    // thought of the request.
    EXPECT_EQ(smp(h_, kExpanderAddress, {0x40, 0x10, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0}).reply[26],
              0x10) << "phy does not exist";
    EXPECT_EQ(smp(h_, kExpanderAddress, {0x40, 0x91, 0, 0}).reply[26], 0x01);
    // Byte 13 belongs to the MPI reply instead and tells whether the frame reached anyone.
    EXPECT_EQ(smp(h_, 0x5000000000000001ULL, {0x40, 0x00, 0, 0}).reply[13], 0x03)
        << "nobody at that address";
    // Leaves 16 bytes for a longer response. The status reports the cut, but what fitted is still
    // delivered, including byte 9 of the frame.
    Mpi cut = smp(h_, kExpanderAddress, {0x40, 0x00, 0, 0}, 24 + 16);
    EXPECT_EQ(cut.iocStatus(), 0x0091);
    EXPECT_EQ(cut.reply[24 + 9], 28);
}

// Sends one slot request to an enclosure processor. Action 1 reads and 0 writes; with flags 1 the
// slot is named by enclosure and number, with 0 by the handle of the device in it. The slot status
// comes back at reply byte 20.
Mpi sep(hvk::HvkMgmtHandle h, uint8_t action, uint8_t flags, uint16_t encl, uint16_t slot,
        uint32_t status = 0, uint16_t devHandle = 0) {
    Mpi m;
    m.message.assign(32, 0);
    std::memcpy(m.message.data(), &devHandle, 2);
    m.message[3] = KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    m.message[4] = action;
    m.message[5] = flags;
    std::memcpy(m.message.data() + 12, &status, 4);
    std::memcpy(m.message.data() + 28, &slot, 2);
    std::memcpy(m.message.data() + 30, &encl, 2);
    m.reply.assign(32, 0);
    m.send(h);
    return m;
}

TEST_F(Devices, SepSlotStatusIsKeptAcrossRuns) {
    EXPECT_EQ(le32(sep(h_, 1, 1, 2, 3).reply, 20), 0u);
    Mpi write = sep(h_, 0, 1, 2, 3, 0x00020000);
    ASSERT_EQ(write.iocStatus(), 0);
    EXPECT_EQ(le32(sep(h_, 1, 1, 2, 3).reply, 20), 0x00020000u);
    EXPECT_EQ(le32(sep(h_, 1, 0, 0, 0, 0, 0x0016).reply, 20), 0x00020000u)
        << "the drive in slot 3 named by its handle";
    // The neighbouring slot stays at 0, so the write touched slot 3 alone.
    EXPECT_EQ(le32(sep(h_, 1, 1, 2, 4).reply, 20), 0u);

    // Ends the session before its state file is read and checks that the status was stored under
    // enclosure and slot.
    hvksim::endSession();
    ASSERT_EQ(stateFile()["adapters"][0]["slotStatus"]["0x0002/3"], "0x00020000");
    // The old handle went with its session, so a new channel is needed to see the kept status.
    h_ = lib_.open(0);
    EXPECT_EQ(le32(sep(h_, 1, 1, 2, 3).reply, 20), 0x00020000u);
}

// Enclosure 2 has eight slots, 0 to 7, so slot 8 is the first one refused. Every refusal here
// gives the same IOC status, 0x0007.
TEST_F(Devices, SepRefusesWhatNoEnclosureProcessorHolds) {
    struct Case {
        const char* name;
        uint8_t action, flags;
        uint16_t encl, slot;
    } cases[] = {{"past the last slot", 1, 1, 2, 8},
                 {"the adapter's own enclosure has no processor", 1, 1, 1, 8},
                 {"no such enclosure", 1, 1, 9, 0},
                 {"no such action", 2, 1, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(sep(h_, c.action, c.flags, c.encl, c.slot, 0x00020000).iocStatus(), 0x0007)
            << c.name;
    EXPECT_EQ(le32(sep(h_, 1, 1, 2, 0).reply, 20), 0u) << "a refused write changes nothing";
}

TEST_F(Devices, ExpanderPhysAndTheEnclosureProcessorsSlot) {
    // Expander page 1 by handle and phy: phy 12 holds the drive of slot 0.
    Mpi phy12 = readPage(h_, 1, 0x0F, 1, 0x11, 0x10000000u | 12u << 16 | kExpander);
    ASSERT_EQ(phy12.iocStatus(), 0);
    EXPECT_EQ(le16(phy12.dataIn, 18), kSasHdd);
    EXPECT_EQ(phy12.dataIn[31], 0xBB);
    // The address joins form, phy and handle: 0x10000000 | 16 << 16 | 0x0011 is 0x10100011.
    Mpi sataPhy = readPage(h_, 1, 0x0F, 1, 0x11, 0x10000000u | 16u << 16 | kExpander);
    EXPECT_EQ(sataPhy.dataIn[31], 0xBA) << "a SATA drive at 6 Gb/s, buffered at 12";
    // An address without a form bit asks for the entry after the given one, and 0xFFFF starts from
    // the beginning.
    Mpi walk = readPage(h_, 1, 0x0F, 1, 0x11, 0xFFFF);
    EXPECT_EQ(walk.dataIn[13], 0) << "the walk starts at phy 0 of the first expander";

    // The SEP has a slot of its own, after the drives'.
    Mpi sepPage = readPage(h_, 1, 0x0F, 0, 0x12, 0x20000000u | 0x0012);
    ASSERT_EQ(sepPage.iocStatus(), 0);
    // The drives' slots are 0 to 7, which makes this one 8.
    EXPECT_EQ(le16(sepPage.dataIn, 8), 8u);
    Mpi drive = readPage(h_, 1, 0x0F, 0, 0x12, 0x20000000u | kSasHdd);
    EXPECT_EQ(le16(drive.dataIn, 8), 0u);
}

TEST_F(Devices, TheDriverMapsHandlesToHostTargets) {
    auto map = [&](uint16_t handle) {
        KX_DRV_DEVICE_MAP m{};
        // Preset to a value no answer here uses, so fields the driver left unwritten would show
        // up.
        m.targetId = m.bus = 0x12345678;
        m.devHandle = handle;
        EXPECT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 23, 1, &m, nullptr), 0);
        return m;
    };
    const KX_DRV_DEVICE_MAP drive = map(kSasHdd);
    // The host's target number for a mapped drive equals its device handle, on bus 0.
    EXPECT_EQ(drive.targetId, kSasHdd);
    EXPECT_EQ(drive.bus, 0u);
    // The expander has a handle but is no target of the host, so both fields say that it is not
    // mapped.
    const KX_DRV_DEVICE_MAP expander = map(kExpander);
    EXPECT_EQ(expander.targetId, KX_DRV_DEVICE_NOT_MAPPED);
    EXPECT_EQ(expander.bus, KX_DRV_DEVICE_NOT_MAPPED);
}

// Needs a changed scenario, so it does without the fixture and starts, ends and clears away its
// session itself.
TEST(DevicesScenario, AHiddenDeviceStaysUnmapped) {
    std::ifstream in(fixture("default-host.json"));
    Json doc = Json::parse(in);
    doc[0]["value"]["adapters"][0]["targets"]["0x0013"]["hidden"] = true;
    const std::string dir = hvksim::freshFolder("hvksim", "DevicesScenario-Hidden");
    // Passes the edited scenario as JSON text, where the fixtures pass the path of a file.
    hvksim::startSession(dir, doc.dump());
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    KX_DRV_DEVICE_MAP m{};
    m.devHandle = kSasHdd;
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 23, 1, &m, nullptr), 0);
    EXPECT_EQ(m.targetId, KX_DRV_DEVICE_NOT_MAPPED);
    // The session ends before its folder is removed.
    hvksim::endSession();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// A pulled drive: gone from the walk, its target and its expander phy; the
// drives after it stay where they were, and so does the change across runs.
TEST_F(Devices, APulledDriveLeavesItsSlotEmpty) {
    ASSERT_TRUE(hvksim::pullDevice(0, 0x0014));
    EXPECT_FALSE(hvksim::pullDevice(0, 0x0014)) << "only once";
    EXPECT_FALSE(hvksim::pullDevice(5, 0x0013)) << "no adapter at minor 5";
    // Asks for the page by handle: 0x20000000 | 0x0014 names exactly the pulled drive, so the
    // answer is an error and not the next device.
    Mpi gone = config(1, 15, 0, 0x12, 0x20000000u | 0x0014, 56);
    gone.send(h_);
    EXPECT_EQ(gone.iocStatus(), 0x0022);
    // Without the form bit the same page is a walk: it returns the device after 0x0013, which is
    // now 0x0015.
    Mpi next = config(1, 15, 0, 0x12, 0x0013, 56);
    next.send(h_);
    EXPECT_EQ(le16(next.dataIn, 24), 0x0015) << "the walk steps over the pulled drive";
    Mpi inquiry = scsiRead(0x0014, {0x12, 0, 0, 0, 96, 0}, 96);
    inquiry.send(h_);
    EXPECT_EQ(inquiry.iocStatus(), 0x0043);
    // Phy 13 is where the pulled drive was attached; the phy still answers, but with 0 as the
    // attached handle.
    Mpi phy13 = readPage(h_, 1, 0x0F, 1, 0x11, 0x10000000u | 13u << 16 | 0x0011);
    EXPECT_EQ(le16(phy13.dataIn, 18), 0);
    // Ended first so that the state file read next holds the removal.
    hvksim::endSession();
    EXPECT_FALSE(stateFile()["adapters"][0]["targets"].contains("0x0014"));
}

}  // namespace
}  // namespace hvksimtest
