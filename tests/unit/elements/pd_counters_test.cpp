// Drive error counters, the temperature page and the performance records
// against simulated drives: what is sent, what comes back, what a reset
// changes in the drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using passthru::drive;
using simchild::SimHost;

// Reads and resets drive counters, temperature and performance data on a simulated host, then
// compares the text a body returns with the requests the host recorded. Each test finishes its
// scenario before it builds the host, runs the body through passthru::onController, and looks at
// the recorded requests afterwards. Raw SCSI and SMP responses are big-endian, so bytes 00 00 01
// 02 read as 258 here. Outputs are preset to marker values, which shows whether a failing call
// wrote to them.
U32 be32(const U8* p) {
    return static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 |
           static_cast<U32>(p[2]) << 8 | p[3];
}

// SAS: the four PHY counters of the protocol-specific port page; SATA: the
// ICRC counter (id 1) of the PHY event counters log.
std::string counters(PdDataOxu& pd) {
    // Null beforehand, so the failure text can tell whether a buffer was handed out along with an
    // error status.
    U8* data = nullptr;
    const int status = pd.getDrvErrCounters(&data);
    if (status != 0)
        return "status " + std::to_string(status) + (data ? " with data" : "");
    std::ostringstream text;
    // The first byte selects the layout: 0x18 is the SAS page. Its PHY entry starts at byte 12 and
    // the counters 32 bytes further on, so they fill bytes 44 to 59 of the buffer.
    if (data[0] == 0x18) {
        const U8* phy = data + 8 + 4;
        text << be32(phy + 32) << "/" << be32(phy + 36) << "/" << be32(phy + 40) << "/"
             << be32(phy + 44);
    } else {
        // The SATA log is little-endian, unlike the SAS page: bytes 01 10 give 0x1001, which is
        // 4097, with the counter id 1 in its low bits.
        text << "icrc " << (data[4] | data[5] << 8) << ":" << (data[6] | data[7] << 8);
    }
    // The caller owns the buffer and must use delete[]; the one from getPhyEnclErrorCounters goes
    // back through std::free instead.
    delete[] data;
    return text.str();
}

TEST(PdCounters, DrivePhyCountersAreReadAndReset) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto sas = drive(ctrl, 4);
        auto sata = drive(ctrl, 10);
        text << counters(*sas) << " " << counters(*sata) << " " << counters(*drive(ctrl, 12));
        text << " | " << sas->resetDrvErrCounters() << " " << sata->resetDrvErrCounters() << " "
             << drive(ctrl, 12)->resetDrvErrCounters();
        // The same two objects are asked again, so the zeros show that a read after a reset does
        // not return the earlier counts. For SATA only the value drops from 4 to 0; the id stays
        // 4097.
        text << " | " << counters(*sas) << " " << counters(*sata);
        return text.str();
    });
    // The NVMe drive has no PHY counters: -1 without a request.
    EXPECT_EQ(out, "17/5/2/1 icrc 4097:4 status -1 | 0 0 -1 | 0/0/0/0 icrc 4097:0");
    // The SAS reset is a single LOG SELECT (4c) whose second byte, 02, asks for the parameters to
    // be reset.
    EXPECT_EQ(simchild::join(passthru::requests(host, "scsi 4 4c")),
              "scsi 4 4c024000000000000000 write 512 0");
    const auto sata = passthru::requests(host, "scsi 10");
    // Read, reset and read again make three. The reset is itself a read of the log and differs in
    // one byte, 01 in place of 00.
    ASSERT_EQ(sata.size(), 3u);
    EXPECT_EQ(sata[0], "scsi 10 85080e00000001001100000000002f00 read 512 0");
    EXPECT_EQ(sata[1], "scsi 10 85080e00010001001100000000002f00 read 512 0");
    // In 0x58 the page code 0x18 is combined with 0x40, which asks for cumulative values; 0200
    // further on is the length, 512.
    EXPECT_EQ(passthru::requests(host, "scsi 4 4d")[0], "scsi 4 4d005800000000020000 read 512 0");
    EXPECT_TRUE(passthru::requests(host, "scsi 12").empty());
}

TEST(PdCounters, ControllerDriveAndSlotCounters) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto pd = drive(ctrl, 4);
        // -5 marks an output that was not written, as both still are after the refused call for
        // drive 300.
        int driveCount = -5, slotCount = -5;
        text << pd->getCableDrvErrCounters(&driveCount, &slotCount) << " " << driveCount << " "
             << slotCount;
        // Type 3 also returns 0 although it sends nothing, so the status alone does not show that
        // a reset took place.
        text << " | " << pd->resetCableDrvErrCounters(1) << " " << pd->resetCableDrvErrCounters(2)
             << " " << pd->resetCableDrvErrCounters(3);
        text << " | " << pd->getCableDrvErrCounters(&driveCount, &slotCount) << " " << driveCount
             << " " << slotCount;
        driveCount = slotCount = -5;
        text << " | " << drive(ctrl, 300)->getCableDrvErrCounters(&driveCount, &slotCount) << " "
             << driveCount << " " << slotCount;
        return text.str();
    });
    // Device 300 has no place in the 256 counters: -1 after the drive read,
    // without the slot read.
    EXPECT_EQ(out, "0 7 9 | 0 0 0 | 0 0 0 | -1 -5 -5");
    const auto stats = host.dcmds(KX_DCMD_PD_ERROR_STATS);
    // Reads by drive and by slot, the two resets (type 3 sends nothing),
    // then the reads again and drive 300's one read.
    ASSERT_EQ(stats.size(), 7u);
    EXPECT_EQ(stats[0], "0x02020200/00/516/0");
    EXPECT_EQ(stats[2], "0x02020200/01/0/0");
}

TEST(PdCounters, ExpanderPhyErrorLogTemperaturePageAndRecordTemperature) {
    passthru::Json scenario = passthru::scenario();
    // Eight PHYs are numbered 0 to 7, so the loop below asks for one that exists (2) and one that
    // does not (9).
    scenario["controllers"][0]["enclosures"][0]["phyCount"] = 8;
    scenario["controllers"][0]["enclosures"][0]["phyErrors"] = {{"invalidDwords", 11},
                                                                {"phyResets", 3}};
    SimHost host(scenario);
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto pd = drive(ctrl, 4);
        for (U8 phy : {2, 9}) {
            U8* data = nullptr;
            // The call returns 0 for both PHYs. Only byte 2 of the response, the SMP function
            // result, tells them apart: 0 for PHY 2 and 16 for PHY 9.
            const int status = pd->getPhyEnclErrorCounters(0x500062B2001A4CBFULL, phy, &data, 0, 0);
            text << status << ":" << (data ? int(data[2]) : -1) << ":"
                 << (data ? be32(data + 12) : 0) << ":" << (data ? be32(data + 24) : 0) << " ";
            std::free(data);
        }
        U8 page[32] = {};
        // Byte 0 is the page code, 13 (0x0D), and byte 9 the temperature. The drive's own
        // temperature value must agree with the page at 36.
        text << pd->getPdTemparatureData(page) << " " << int(page[0]) << " " << int(page[9]);
        U8 temperature = 0;
        text << " " << pd->getPdTemperatureValue(&temperature) << " " << int(temperature);
        return text.str();
    });
    // PHY 9 of 8 does not exist: the response says so, and still reaches the caller.
    EXPECT_EQ(out, "0:0:11:3 0:16:0:0 0 13 36 0 36");
    EXPECT_EQ(passthru::requests(host, "scsi 4 4d00")[0], "scsi 4 4d004d00000000002000 read 32 0");
}

TEST(PdCounters, PerformanceRecords) {
    // Monitoring since 2000, keeping three long-time commands a drive.
    passthru::Json scenario = passthru::scenario();
    scenario["controllers"][0]["capabilities"]["adapterOperations5"] = "0x10000000";
    scenario["controllers"][0]["dpm"] = {{"started", true}, {"runningSince", 0}, {"longCmds", 3},
                                         {"tUnits", 1000}};
    SimHost host(scenario);
    // The fault hits the second request of this opcode, so the first summary succeeds and the
    // second returns 3. Another request of the opcode placed before them would move the failure.
    host.setFaults(passthru::Json::array({{{"opcode", "0x0A020000"}, {"call", 2}, {"status", 3}}}));
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto pd = drive(ctrl, 4);
        KX_DPM_SUMMARY_EXT sum;
        // With every byte set to 0xAB, a field that was not written reads 0xABABABAB, which the
        // failed call below relies on.
        std::memset(&sum, 0xAB, sizeof(sum));
        text << pd->getDpmDataSum(KX_DPM_DATA_TYPE_SUMMARY, &sum) << " " << sum.runAvg.iops;
        KX_DPM_SUMMARY_EXT failed;
        std::memset(&failed, 0xAB, sizeof(failed));
        text << " " << pd->getDpmDataSum(KX_DPM_DATA_TYPE_SUMMARY, &failed) << " "
             << (failed.runAvg.iops == 0xABABABABu ? "untouched" : "written");
        // Room for four entries although three are kept, so the last one must come back with
        // opcode 0. The first and third show 40, which is 0x28.
        KX_DPM_DATA_EX_EXT cmds[4];
        text << " " << pd->getDpmDataLCT(cmds, 0);
        text << " " << pd->getDpmDataLCT(cmds, 4) << " " << cmds[0].baseInfo.opCode << " "
             << cmds[2].baseInfo.opCode << " " << cmds[3].baseInfo.opCode;
        U64 bins[KX_DPM_HISTOGRAM_BINS];
        // Compares two bins rather than exact counts, so only the rough shape of the histogram is
        // fixed.
        text << " " << pd->getDpmHistDataSum(bins) << " " << (bins[18] > bins[40]);
        return text.str();
    });
    // Three slow commands kept, READs (0x28) all.
    EXPECT_EQ(out, "0 200 3 untouched -1 0 40 40 0 0 1");
    const auto dpm = host.dcmds(KX_DCMD_DPM_GET_DATA);
    // Two summaries, one command list and one histogram; index 1 is the summary that failed, so
    // the list is at 2 and the histogram at 3.
    ASSERT_EQ(dpm.size(), 4u) << "a count of 0 sends nothing";
    EXPECT_EQ(dpm[0], "0x0A020000/04/256/0");
    EXPECT_EQ(dpm[2], "0x0A020000/04/320/0");
    EXPECT_EQ(dpm[3], "0x0A020000/04/800/0");
}

}  // namespace
