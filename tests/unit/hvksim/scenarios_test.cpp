// The device-model fixtures show what they are named for, read through the
// firmware as the library reads them: device and enclosure pages, PCIe
// pages, and what the drives answer.
#include <functional>
#include <map>
#include <string>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {


// One device page of a get-next walk, as the cache reads it.
struct Dev {
    uint16_t handle, slot, enclosure;
    uint64_t address;
    // Device information bits. The SAS tests take 0x4000 as the mark of an enclosure processor
    // (SEP); the PCIe test reads the low four bits as the device type.
    uint32_t info;
    uint8_t port;
    std::string connector;
    // The whole page, for fields that only one of the two page types has, such as the PCIe link
    // widths at bytes 37 and 38.
    std::vector<uint8_t> page;
};

// The end devices the cache would take (SAS), or every PCIe device.
std::vector<Dev> walk(hvk::HvkMgmtHandle h, uint8_t extType) {
    std::vector<Dev> out;
    // 0xFFFF asks for the first device; after that each request carries the handle last returned
    // and gets the one following it.
    uint32_t handle = 0xFFFF;
    // Bounds the walk, so that a handle returned twice cannot loop for ever. The largest fixture
    // here has 304 devices to take, well below 2000.
    for (int guard = 0; guard < 2000; ++guard) {
        Mpi r = config(1, 15, 0, extType, handle, 56);
        r.send(h);
        // A failing status is how the walk learns that no device follows.
        if (r.iocStatus() != 0)
            break;
        const std::vector<uint8_t>& p = r.dataIn;
        // Moved on before the filter below; a skipped device would otherwise be asked for again
        // until the guard ran out.
        handle = le16(p, 24);
        const uint32_t info = le32(p, 28);
        const bool pcie = extType == 0x1D;
        // A SAS device is taken only if its low three bits are 1 (an end device) and at least one
        // of the 0x6680 bits, among them the SEP's 0x4000, is set. PCIe devices are taken
        // unfiltered.
        if (!pcie && ((info & 7) != 1 || !(info & 0x6680)))
            continue;
        // Handle, slot, enclosure and address are at the same offsets in both page types; the port
        // (26 or 34) and the connector name (44 or 48) are not.
        out.push_back({le16(p, 24), le16(p, 8), le16(p, 10), le64(p, 12), info, p[pcie ? 26 : 34],
                       str(p, pcie ? 44 : 48, 2), p});
    }
    return out;
}

Mpi scsi(hvk::HvkMgmtHandle h, uint16_t handle, std::vector<uint8_t> cdb, uint32_t length) {
    Mpi m = scsiRead(handle, cdb, length);
    m.send(h);
    return m;
}

// An NVMe admin command encapsulated for the adapter, reading `dataIn` bytes.
Mpi nvme(hvk::HvkMgmtHandle h, uint16_t handle, uint8_t opcode, uint32_t cdw10, uint32_t nsid,
         uint32_t dataIn) {
    Mpi m;
    // A 32-byte request followed by the 64-byte NVMe command. Offsets from 32 on lie in the
    // command: 36 is its namespace id at 4 and 72 its CDW10 at 40.
    m.message.assign(32 + 64, 0);
    std::memcpy(m.message.data(), &handle, 2);
    m.message[3] = KX_MPI2_FUNCTION_NVME_ENCAPSULATED;
    m.message[4] = 64;
    m.message[26] = 0x12;  // read, admin queue
    std::memcpy(m.message.data() + 28, &dataIn, 4);
    m.message[32] = opcode;
    // Stored low byte first as 0x1234, a value the test can recognise when an error completion
    // returns it.
    m.message[34] = 0x34, m.message[35] = 0x12;  // command id
    std::memcpy(m.message.data() + 36, &nsid, 4);
    std::memcpy(m.message.data() + 72, &cdw10, 4);
    m.dataIn.assign(dataIn, 0);
    // Filled with 0xEE so that a buffer nobody wrote can be told from one that was filled with
    // zeros.
    m.sense.assign(32, 0xEE);
    m.reply.assign(24, 0);
    m.send(h);
    return m;
}

class Scenarios : public SimTest {
  protected:
    // Uses EXPECT because gtest's fatal assertions need a function returning void. On failure the
    // test goes on with handle 0.
    hvk::HvkMgmtHandle open(const std::string& name) {
        start(fixture(name));
        const hvk::HvkMgmtHandle h = lib_.open(0);
        EXPECT_NE(h, 0u) << name;
        return h;
    }
    Library lib_;
};

TEST_F(Scenarios, TriModeNvmeDrivesOnPcieLanes) {
    const hvk::HvkMgmtHandle h = open("trimode.json");
    const std::vector<Dev> pcie = walk(h, 0x1D);
    ASSERT_EQ(pcie.size(), 2u);
    EXPECT_EQ(pcie[0].handle, 0x001A);
    EXPECT_EQ(pcie[0].info & 0x0F, 3u) << "NVMe";
    EXPECT_EQ(pcie[0].page[37], 4);  // max width
    EXPECT_EQ(pcie[0].page[38], 4);  // negotiated
    EXPECT_EQ(pcie[1].page[38], 2) << "the second drive runs at x2 of x4";
    EXPECT_EQ(pcie[0].page[39], 5) << "16 GT/s";
    EXPECT_EQ(pcie[0].enclosure, 1);
    // The top bits of the page address choose the lookup: 0x20000000 asks for exactly this handle,
    // where the walk's plain handle asks for the next one.
    Mpi ids = readPage(h, 1, 0x0F, 2, 0x1D, 0x20000000u | 0x001A);
    ASSERT_EQ(ids.iocStatus(), 0);
    EXPECT_EQ(le16(ids.dataIn, 24), 0x1E3B);
    EXPECT_EQ(le16(ids.dataIn, 26), 0xA824);
    EXPECT_EQ(ids.dataIn[32], 0x02);
    // Lanes 8-11 and 12-15 lead to the two drives.
    Mpi lanes = readPage(h, 1, 0x0F, 0, 0x1B);
    // Lane entries start at byte 16 and take 20 bytes each, with the attached handle 8 bytes in:
    // lane 8 has it at 16 + 160 + 8 = 184. Lane 7, just before the first drive's lanes, must have
    // none.
    EXPECT_EQ(le16(lanes.dataIn, 16 + 20 * 8 + 8), 0x001A);
    EXPECT_EQ(le16(lanes.dataIn, 16 + 20 * 15 + 8), 0x001B);
    EXPECT_EQ(le16(lanes.dataIn, 16 + 20 * 7 + 8), 0);

    // The drive's own identity, through NVMe and through SCSI translation.
    Mpi ctrl = nvme(h, 0x001A, 0x06, 1, 0, 4096);
    ASSERT_EQ(ctrl.iocStatus(), 0);
    EXPECT_EQ(le16(ctrl.dataIn, 0), 0x1E3B);
    EXPECT_EQ(str(ctrl.dataIn, 24, 20), "QV NVMe PM1735 3.2TB");
    EXPECT_EQ(str(ctrl.dataIn, 4, 14), "S55JNA0R401234");
    Mpi ns = nvme(h, 0x001A, 0x06, 0, 1, 4096);
    // In blocks: 6251233968 * 512 is about 3.2 * 10^12 bytes, matching the 3.2TB of the model
    // name.
    EXPECT_EQ(le64(ns.dataIn, 0), 6251233968ULL);
    EXPECT_EQ(ns.dataIn[130], 9) << "512-byte blocks";
    EXPECT_EQ(ctrl.sense[0], 0xEE) << "no error response for a command that succeeded";
    Mpi bad = nvme(h, 0x001A, 0x7F, 0, 0, 0);
    // The adapter delivered the command, so its own status is 0; the drive's refusal shows only in
    // the completion placed in the sense buffer.
    EXPECT_EQ(bad.iocStatus(), 0);
    EXPECT_EQ(le16(bad.sense, 12), 0x1234) << "the completion names the command";
    // Bit 0 of this word is the phase tag, not part of the status, hence the shift.
    EXPECT_EQ(le16(bad.sense, 14) >> 1, 0x0001) << "invalid opcode";
    EXPECT_EQ(le16(bad.reply, 20), 1);
    EXPECT_EQ(nvme(h, 0x0013, 0x06, 1, 0, 4096).iocStatus(), 0x0043) << "a SAS drive";
    Mpi inq = scsi(h, 0x001A, {0x12, 0, 0, 0, 96, 0}, 96);
    EXPECT_EQ(str(inq.dataIn, 8, 8), "NVMe    ");
    // The SCSI product field holds 16 characters, so the longer NVMe model name is cut after the
    // "3".
    EXPECT_EQ(str(inq.dataIn, 16, 16), "QV NVMe PM1735 3");
}

TEST_F(Scenarios, ADualPortedDriveInADualSepEnclosure) {
    const hvk::HvkMgmtHandle h = open("dualpath.json");
    const std::vector<Dev> devs = walk(h, 0x12);
    std::vector<Dev> seps, paths;
    for (const Dev& d : devs)
        (d.info & 0x4000 ? seps : paths).push_back(d);
    ASSERT_EQ(seps.size(), 2u);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(seps[0].slot, seps[1].slot);
    EXPECT_NE(seps[0].address, seps[1].address);
    EXPECT_EQ(paths[0].slot, 0);
    EXPECT_EQ(paths[1].slot, 0);
    EXPECT_NE(paths[0].enclosure, paths[1].enclosure);
    EXPECT_NE(paths[0].address, paths[1].address);
    EXPECT_EQ(paths[0].port, 0);
    EXPECT_EQ(paths[1].port, 1);
    EXPECT_EQ(paths[0].connector, "C0");
    EXPECT_EQ(paths[1].connector, "C1");
    // Both enclosure handles name one enclosure, each with its own SEP.
    Mpi e2 = readPage(h, 1, 0x0F, 0, 0x15, 0x10000000u | paths[0].enclosure);
    Mpi e3 = readPage(h, 1, 0x0F, 0, 0x15, 0x10000000u | paths[1].enclosure);
    EXPECT_EQ(le64(e2.dataIn, 12), le64(e3.dataIn, 12));
    EXPECT_EQ(le16(e2.dataIn, 30), seps[0].handle);
    EXPECT_EQ(le16(e3.dataIn, 30), seps[1].handle);
    // The one drive answers on both paths, each with its own port address.
    Mpi a = scsi(h, paths[0].handle, {0x12, 1, 0x80, 0, 64, 0}, 64);
    Mpi b = scsi(h, paths[1].handle, {0x12, 1, 0x80, 0, 64, 0}, 64);
    // Equal serial numbers are what shows that the two handles, with different addresses, reach
    // one drive.
    EXPECT_EQ(str(a.dataIn, 4, 8), str(b.dataIn, 4, 8));
}

TEST_F(Scenarios, AZonedEnclosureShowsItsSepTwice) {
    const hvk::HvkMgmtHandle h = open("zoned.json");
    const std::vector<Dev> devs = walk(h, 0x12);
    std::vector<Dev> seps;
    // Counts drives only, keyed by enclosure handle: four under handle 2 and three under 3.
    std::map<uint16_t, int> perEnclosure;
    for (const Dev& d : devs) {
        if (d.info & 0x4000)
            seps.push_back(d);
        else
            ++perEnclosure[d.enclosure];
    }
    ASSERT_EQ(seps.size(), 2u);
    EXPECT_EQ(seps[0].address, seps[1].address) << "one SEP under two enclosure handles";
    EXPECT_NE(seps[0].enclosure, seps[1].enclosure);
    EXPECT_EQ(perEnclosure, (std::map<uint16_t, int>{{2, 4}, {3, 3}}));
    Mpi second = readPage(h, 1, 0x0F, 0, 0x15, 0x10000000u | 3);
    EXPECT_EQ(le16(second.dataIn, 30), seps[1].handle);
}

TEST_F(Scenarios, AnSgpioBackplaneWithoutAnEnclosureProcessor) {
    const hvk::HvkMgmtHandle h = open("sgpio.json");
    const std::vector<Dev> devs = walk(h, 0x12);
    ASSERT_EQ(devs.size(), 4u);
    for (size_t i = 0; i < devs.size(); ++i) {
        EXPECT_EQ(devs[i].enclosure, 2);
        EXPECT_EQ(devs[i].slot, i);
        EXPECT_EQ(devs[i].info & 0x4000, 0u);
    }
    Mpi encl = readPage(h, 1, 0x0F, 0, 0x15, 0x10000000u | 2);
    EXPECT_EQ(le16(encl.dataIn, 20) & 0x0F, 2) << "management through SGPIO";
    // A SEP handle of 0 says there is no processor to address, which is why the request below goes
    // to the adapter.
    EXPECT_EQ(le16(encl.dataIn, 30), 0);
    // The adapter drives the slot indications itself.
    Mpi m;
    m.message.assign(32, 0);
    m.message[3] = KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    // Byte 28 is the slot and byte 30 the enclosure handle, so the request names slot 2 of
    // enclosure 2 and needs no device handle.
    m.message[4] = 1, m.message[5] = 1, m.message[28] = 2, m.message[30] = 2;
    m.reply.assign(32, 0);
    m.send(h);
    EXPECT_EQ(m.iocStatus(), 0);
}

TEST_F(Scenarios, DrivesThatAnswerOddly) {
    // The checks read the SCSI status from reply byte 12, where 0x02 is CHECK CONDITION and 0x08
    // busy. The sense key is the low half of sense byte 2, and byte 12 is the additional sense
    // code.
    struct Case {
        const char* fixture;
        uint16_t handle;
        std::vector<uint8_t> cdb;
        uint32_t length;
        std::function<void(const Mpi&)> check;
    } cases[] = {
        {"blocksize520.json", 0x0013, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0}, 32,
         [](const Mpi& m) { EXPECT_EQ(be(m.dataIn, 8, 4), 520u); }},
        {"unknown-device.json", 0x001B, {0x12, 0, 0, 0, 96, 0}, 96,
         [](const Mpi& m) {
             EXPECT_EQ(m.reply[12], 0x02);
             EXPECT_EQ(m.sense[2] & 0x0F, 0x04);
             EXPECT_EQ(m.sense[12], 0x44);
         }},
        {"inquiry-fails.json", 0x0014, {0x12, 0, 0, 0, 96, 0}, 96,
         [](const Mpi& m) { EXPECT_EQ(m.reply[12], 0x08) << "busy"; }},
        {"inquiry-fails.json", 0x0014, {0, 0, 0, 0, 0, 0}, 0,
         [](const Mpi& m) { EXPECT_EQ(m.reply[12], 0x00) << "other commands are answered"; }},
        {"default-host.json", 0x0012, {0x12, 0, 0, 0, 96, 0}, 96,
         [](const Mpi& m) { EXPECT_EQ(m.dataIn[0], 0x0D) << "the SEP: enclosure services"; }},
        {"default-host.json", 0x0012, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8,
         [](const Mpi& m) { EXPECT_EQ(m.sense[12], 0x20) << "no block commands"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const hvk::HvkMgmtHandle h = open(c.fixture);
        c.check(scsi(h, c.handle, c.cdb, c.length));
        // Each case has a session of its own, even when two neighbours use the same fixture.
        hvksim::endSession();
    }
}

TEST_F(Scenarios, MoreDevicesThanTheCacheKeeps) {
    const hvk::HvkMgmtHandle h = open("many-devices.json");
    const std::vector<Dev> devs = walk(h, 0x12);
    // 300 drives and 4 SEPs.
    EXPECT_EQ(devs.size(), 304u);
    int drives = 0;
    for (const Dev& d : devs)
        drives += !(d.info & 0x4000);
    EXPECT_EQ(drives, 300);
    // Asks the device at the far end of the walk, to show that the late entries can be addressed
    // and not just listed.
    Mpi last = scsi(h, devs.back().handle, {0x12, 0, 0, 0, 96, 0}, 96);
    EXPECT_EQ(str(last.dataIn, 8, 6), "KORVEN");
}

TEST_F(Scenarios, PropertiesLeftUnprogrammed) {
    const hvk::HvkMgmtHandle h = open("unprogrammed.json");
    Mpi mfg5 = readPage(h, 1, 9, 5);
    EXPECT_EQ(le64(mfg5.dataIn, 16), 0u) << "no SAS address";
    Mpi mfg0 = readPage(h, 1, 9, 0);
    EXPECT_EQ(mfg0.dataIn[60], 0) << "an empty tracer number";
    Mpi io7 = readPage(h, 1, 0, 7);
    EXPECT_EQ(io7.dataIn[18], 0);
    EXPECT_EQ(io7.dataIn[22], 0);
    // Action 0 fetches only the page header. Reply byte 21 is the page length in 4-byte words, so
    // 22 stands for 88 bytes.
    Mpi mfg11 = config(0, 9, 11);
    mfg11.send(h);
    EXPECT_EQ(mfg11.reply[21], 22) << "22 words";
}

}  // namespace
}  // namespace hvksimtest
