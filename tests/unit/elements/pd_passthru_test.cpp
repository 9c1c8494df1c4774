// The drive data object's pass-through reads against simulated drives: the
// bytes each read sends (from the simulator's transcript) and what it makes
// of the drive's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using passthru::drive;
using simchild::SimHost;

// Each read first asks for 40h = 64 bytes. Drives 4 and 260 fit in that, while drive 7 needs a
// second request for 48h = 72 bytes, which is why it appears twice in the transcript.
TEST(PdPassThru, UnitSerialIsReadWholeEvenWhenLongerThanOneAnswer) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        // 260 is 104h, whose low byte is 4: an id cut to eight bits would return drive 4's serial.
        for (U16 id : {4, 7, 260}) {
            char serial[64];
            // With the buffer full of x, a serial that was not terminated by the method would show
            // up with x characters behind it.
            std::memset(serial, 'x', sizeof(serial));
            drive(ctrl, id)->getVPDPage80SNo(serial);
            text << id << "=" << serial << "\n";
        }
        return text.str();
    });
    // The 72-character page is cut to the 63 characters the output holds.
    EXPECT_EQ(out,
              "4=VAH1N3JL\n"
              "7=VAH1T0MB-7X2Q9L4M8K-3J6H5G1F0D-9S8A7Z6Y5X-4W3V2U1T0S-9R8Q7P6O5N\n"
              "260=X0E0A01TTL4F\n");
    // Device 260 is reached by its own id, not as device 4.
    EXPECT_EQ(simchild::join(passthru::requests(host, "scsi")),
              "scsi 4 120180004000 read 256 0 "
              "scsi 7 120180004000 read 256 0 scsi 7 120180004800 read 256 0 "
              "scsi 260 120180004000 read 256 0");
}

// The digits are the answers in call order. The SAS drive has page 80h and log page 18h but not
// C0h, the SATA drive has log page 10h but not 18h, and the absent drive gives 0.
TEST(PdPassThru, SupportedPageChecksReadTheDrivesLists) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto sas = drive(ctrl, 4);
        auto sata = drive(ctrl, 10);
        text << sas->isDrivePageSupported(0x80) << sas->isDrivePageSupported(0xC0)
             << sas->isDriveLogPageSupported(0x18) << sata->isDriveLogPageSupported(0x18)
             << sata->isDriveLogPageSupported(0x10) << drive(ctrl, 99)->isDrivePageSupported(0x80);
        // The starting text tells a method that writes N/A from one that leaves the buffer alone.
        // A drive without page C0h still returns status 0, so a caller has to look at the text.
        char vendor[32] = "untouched";
        const int status = sas->getSASDriveInqInfo(vendor);
        text << " " << status << " " << vendor;
        // Drive 260 has page C0h: its printable bytes 4 to 11.
        text << " " << drive(ctrl, 260)->getSASDriveInqInfo(vendor) << " " << vendor;
        return text.str();
    });
    // Drive 99 does not exist: the failed request answers false.
    EXPECT_EQ(out, "101010 0 N/A 0 TXK2-FW");
    const auto sent = passthru::requests(host, "scsi 4");
    // Stops the test here if too little was sent, since index 2 is read below.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "scsi 4 12010000200000000000 read 32 0");
    EXPECT_EQ(sent[2], "scsi 4 4d004000000000002000 read 32 0");
    // This is again a request for the list of supported pages, page 00h, but in a 6-byte command,
    // where isDrivePageSupported sent ten bytes. Being the last one to drive 4, it shows that
    // getSASDriveInqInfo went no further once C0h was missing from the list.
    EXPECT_EQ(sent.back(), "scsi 4 120100002000 read 256 0") << "no page C0h asked for";
}

// One drive and what getPDPowerOnHours must return for it. With ignore set, the method relies on
// what the drive has already logged; without it, a new self-test is started first. That is why
// drive 4 appears twice with different hours.
struct PohCase {
    U16 deviceId;
    bool ignore;
    int status;
    U64 hours;
    const char* message;
};

TEST(PdPassThru, PowerOnHoursFromTheSelfTestLogAndTheSmartData) {
    // The self-test log keeps the hours in two bytes, high byte first: 12h 00h is 18 * 256 = 4608.
    // For drive 10 the milliseconds are added to the hours: 7,200,000 ms are 2 hours, so 100
    // becomes 102.
    const PohCase cases[] = {
        {4, true, 0, 4608, ""},  // newest self-test at hours 12h 00h
        {5, true, 0, 5, ""},     // 00h 05h
        {6, true, 0, 0, ""},     // no hours, short self-test passed
        {7, true, -1, 0, "Unable to retrieve accumulated power on hours from the drive"},
        {10, true, 0, 102, ""},                    // 100 hours and 7,200,000 ms
        {4, false, 0, 21342, ""},                  // the self-test run now logs the current hours
        {11, false, 0, 8760, ""},                  // SATA: attribute 9 after the self-test
        {13, false, -1, 0, "Un-supported drive"},  // SATA behind a bridge, after the self-test
        // Beyond the STP record's 8-bit target id: refused before it is sent.
        {300, true, -1, 0, "Unable to retrieve accumulated power on hours from the drive"},
    };
    for (const PohCase& c : cases) {
        // A fresh host for each case, because a self-test changes the drive's log and the
        // transcript must hold the requests of one case alone.
        SimHost host(passthru::scenario());
        const std::string out = passthru::onController(host, [&c](Controller* ctrl) {
            U64 hours = 0;
            std::string message;
            const int status =
                drive(ctrl, c.deviceId)->getPDPowerOnHours(&hours, message, c.ignore);
            return std::to_string(status) + " " + std::to_string(hours) + " " + message;
        });
        SCOPED_TRACE("drive " + std::to_string(c.deviceId));
        EXPECT_EQ(out, std::to_string(c.status) + " " + std::to_string(c.hours) + " " + c.message);
        // Both checks below work in two directions: with ignore set the command must be absent,
        // and without it the command must be present. Drive 13 is therefore required to have run
        // the self-test even though it ends as unsupported.
        const std::string sent = simchild::join(passthru::requests(host));
        // The skip option sends neither SEND DIAGNOSTIC nor REQUEST SENSE.
        EXPECT_EQ(sent.find(" 1d2000000000 none") == std::string::npos, c.ignore) << sent;
        EXPECT_EQ(sent.find(" 030000001400 read 256") == std::string::npos, c.ignore) << sent;
        if (c.deviceId == 13) {
            EXPECT_TRUE(passthru::requests(host, "stp").empty()) << sent;
        }
        // The SATA drives are asked with a SMART READ DATA command frame: B0h is the SMART
        // command, D0h the read-data feature, 4Fh C2h the signature SMART requires, and the
        // closing 01 a count of one sector.
        if (c.deviceId == 10 || c.deviceId == 11) {
            EXPECT_NE(sent.find("stp " + std::to_string(c.deviceId) +
                                " 2780b0d0004fc2000000000001 read 512 17"),
                      std::string::npos)
                << sent;
        }
        // 300 is 12Ch, and its low byte 2Ch is 44, the drive a shortened id would have reached.
        if (c.deviceId == 300) {
            EXPECT_EQ(passthru::requests(host, "stp").size(), 0u) << "nothing reaches drive 44";
        }
    }
}

TEST(PdPassThru, PowerOnHoursWaitsForASelfTestThatTakesTime) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        U64 hours = 0;
        std::string message;
        const int status = drive(ctrl, 7)->getPDPowerOnHours(&hours, message, false);
        return std::to_string(status) + " " + std::to_string(hours) + " " + message;
    });
    // Drive 7's built-in hours, logged when its two-second self-test ended.
    EXPECT_EQ(out, "0 27991 ");
    // Counts the REQUEST SENSE commands. At least two mean that the method polled until the
    // self-test was over and did not read the log after the first answer.
    const auto senses = passthru::requests(host, "scsi 7 0300");
    EXPECT_GE(senses.size(), 2u) << "asked again while the self-test ran";
    // The self-test result stays in the drive's log.
    const auto drives = host.state()["controllers"][0]["drives"];
    // The index is the drive's place in the scenario and not its device id: drive 7 stands fourth.
    // Entry 0 of its log is the newest.
    EXPECT_EQ(drives[3]["selfTestLog"][0]["hours"], 27991);
    EXPECT_TRUE(drives[3].find("operations") == drives[3].end()) << "the self-test has ended";
}

// The drive's own self-test, as SEND DIAGNOSTIC drives it: started, in
// progress (a second start refused), stopped, and logged.
TEST(PdPassThru, SelfTestStartsRunsAndIsStopped) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        // Sends one command to drive 5 and returns the status of execute. For commands without
        // data the pointer is null, the length 0 and the direction OXU_DIR_NONE, and all three
        // must agree.
        const auto send = [ctrl](std::vector<U8> cdb, U8* data, U32 len, U8 dir) {
            DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, 5, 0, static_cast<U8>(cdb.size()),
                                    cdb.data(), len, data, dir, 0, nullptr, 0, 0);
            return ctrl->execute(&request);
        };
        std::ostringstream text;
        U8 sense[18] = {};
        // The self-test code sits in the top three bits of byte 1: 40h is 010b, the extended test
        // in the background, 20h is 001b, the short one, and 80h is 100b, which aborts a running
        // test.
        text << send({0x1D, 0x40, 0, 0, 0, 0}, nullptr, 0, OXU_DIR_NONE);
        text << " " << (send({0x1D, 0x20, 0, 0, 0, 0}, nullptr, 0, OXU_DIR_NONE) != 0);
        send({0x03, 0, 0, 0, 18, 0}, sense, sizeof(sense), OXU_DIR_READ);
        // Sense key 2 with 4/9 means not ready, self-test in progress. The top bit of byte 15 says
        // that the progress bytes after it are valid.
        text << " sense " << int(sense[2] & 0x0F) << "/" << int(sense[12]) << "/" << int(sense[13])
             << " sksv " << int(sense[15] >> 7);
        text << " stop " << send({0x1D, 0x80, 0, 0, 0, 0}, nullptr, 0, OXU_DIR_NONE);
        // Filled with ones so that the sense key 0 expected next must come from the drive and
        // cannot be left over from the buffer.
        std::memset(sense, 0xFF, sizeof(sense));
        send({0x03, 0, 0, 0, 18, 0}, sense, sizeof(sense), OXU_DIR_READ);
        text << " sense " << int(sense[2] & 0x0F);
        U8 log[32] = {};
        send({0x4D, 0, 0x50, 0, 0, 0, 0, 0, 0x20, 0}, log, sizeof(log), OXU_DIR_READ);
        // Byte 8 follows 4 bytes of page header and 4 of parameter header, so it is the first byte
        // of the newest entry: the test code in the top three bits, the result in the low four.
        text << " newest " << std::hex << int(log[8]);
        return text.str();
    });
    // Extended (010b) then aborted by the client (result 1): 41h.
    EXPECT_EQ(out, "0 1 sense 2/4/9 sksv 1 stop 0 sense 0 newest 41");
    const auto drives = host.state()["controllers"][0]["drives"];
    // The aborted test joins the entry the drive had before. The refused start leaves none.
    EXPECT_EQ(drives[1]["selfTestLog"].size(), 2u);
}

TEST(PdPassThru, SataIdentifyAndRevisionStrings) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        U8 rev[80] = {};
        U8 count = 0;
        const int status = drive(ctrl, 10)->getSATAPDRevision(rev, &count);
        // The text is built from the count and not from a terminator: 20 characters of serial, 40
        // of model and 8 of firmware revision make 68, blanks included.
        return std::to_string(status) + " " + std::to_string(count) + " [" +
               std::string(reinterpret_cast<char*>(rev), count) + "]";
    });
    EXPECT_EQ(out, "0 68 [WD-WCC7K2DL5E91     WDCX WD40EFRX-68N32N0                   82.00A82]");
    // The single request is an ATA PASS-THROUGH command with ECh, IDENTIFY DEVICE, in byte 9. It
    // travels as a SCSI command, unlike the SMART reads, which appear in the transcript as stp.
    EXPECT_EQ(simchild::join(passthru::requests(host, "scsi")),
              "scsi 10 a1080b000000000000ec0000 read 512 0");
}

TEST(PdPassThru, WorldWideNameByInterface) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        for (U16 id : {4, 10, 12}) {
            // Zeroed for each drive, so a name that was not written would print as empty and not
            // repeat the one before.
            U8 wwn[512] = {};
            drive(ctrl, id)->getWWN(wwn);
            text << id << "=" << reinterpret_cast<char*>(wwn) << " ";
        }
        return text.str();
    });
    // SAS: the SCSI name string without "naa."; SATA and NVMe: the NAA
    // identifier in hexadecimal.
    EXPECT_EQ(out, "4=5000C50000000040 10=5000C500000000A0 12=5000C500F000000C ");
    EXPECT_TRUE(passthru::requests(host).empty()) << "built from the drive record alone";
}

TEST(PdPassThru, NvmeIdentifyControllerAndWidthCodes) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        nvme_identify_ctrl id;
        std::memset(&id, 0, sizeof(id));
        auto pd = drive(ctrl, 12);
        const int status = pd->getNVMeIdentityData(&id);
        std::ostringstream text;
        // The identify strings are padded with blanks and have no terminator, so each is taken
        // with the full size of its field.
        text << status << " [" << std::string(id.sn, sizeof(id.sn)) << "] ["
             << std::string(id.mn, sizeof(id.mn)) << "] [" << std::string(id.fr, sizeof(id.fr))
             << "] nn " << id.nn << " widths";
        // Codes 1 to 4 stand for 2 to the power of code - 1 lanes, so code 3 gives 4. The codes on
        // either side, 0 and 5, give 0.
        for (int code : {0, 1, 2, 3, 4, 5})
            text << " " << pd->getNVMeMaxWidth(code);
        nvme_identify_ctrl other;
        text << " sas " << drive(ctrl, 4)->getNVMeIdentityData(&other);
        return text.str();
    });
    // The refusal's exact status is not fixed by this test, so the comparison stops before it and
    // the next check merely demands that it is not 0.
    EXPECT_EQ(out.substr(0, out.find(" sas ")),
              "0 [S4YNNE0N801234      ] [KX NVMe PM1733 3.84TB                   ] [EPK98B5Q] "
              "nn 1 widths 0 1 2 4 8 0");
    EXPECT_EQ(out.find(" sas 0"), std::string::npos) << "a SAS drive refuses NVMe commands";
    EXPECT_EQ(passthru::requests(host, "nvme 12").at(0), "nvme 12 6 01000000 read 4096 50");
}

TEST(PdPassThru, NvmeHealthLogTellsTheDrivesStory) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        OXU_NVME_ENCAPSULATED capsule;
        std::memset(&capsule, 0, sizeof(capsule));
        // The capsule carries a raw 64-byte NVMe command. Command dword 10 starts at byte 40, with
        // the log page id in its low byte and the dword count from byte 42. The count is
        // zero-based: 127 means 128 dwords, or 512 bytes.
        capsule.revision = 1;
        capsule.NVMeEncapSize = 64;
        capsule.NVMeEncapCommand[0] = 0x02;   // Get Log Page
        capsule.NVMeEncapCommand[40] = 0x02;  // SMART / health information
        capsule.NVMeEncapCommand[42] = 127;   // 512 bytes, in dwords less one
        U8 log[512] = {};
        NvmeOxuDpParams request(OXU_CMD_OP_NVME, 12, sizeof(capsule),
                                reinterpret_cast<U8*>(&capsule), sizeof(log), log, OXU_DIR_READ, 0,
                                0, nullptr, 0, 0);
        const int status = ctrl->execute(&request);
        U8 temperature = 0;
        drive(ctrl, 12)->getPdTemperatureValue(&temperature);
        // The log is little-endian. Bytes 1 and 2 hold the temperature in kelvin: 311 - 273 = 38.
        // The hours start at byte 128, and three bytes of them are enough here: C4h 3Ch 00h is
        // 15556.
        return std::to_string(status) + " " + std::to_string((log[1] | log[2] << 8) - 273) + "C " +
               std::to_string(temperature) + "C spare " + std::to_string(log[3]) + " hours " +
               std::to_string(log[128] | log[129] << 8 | log[130] << 16);
    });
    // The temperature the drive record carries, in kelvin; the built-in hours
    // of device 12.
    EXPECT_EQ(out, "0 38C 38C spare 100 hours 15556");
}

struct PartitionCase {
    U16 deviceId;
    bool holdsData;
};

TEST(PdPassThru, PartitionScanFindsBootAndUserPartitions) {
    const PartitionCase cases[] = {
        {4, true},    // MBR with a Linux partition
        {6, true},    // GPT with an EFI system partition
        {5, false},   // blank
        {10, false},  // protective entry but no GPT header, after a user entry
    };
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [&cases](Controller* ctrl) {
        std::string text;
        // Adds one digit per drive in table order. The expected text is built from the same table,
        // so a new case needs no other change: the four drives here give 1100.
        for (const PartitionCase& c : cases)
            text += drive(ctrl, c.deviceId)->scanPdPartitions() ? "1" : "0";
        return text;
    });
    std::string want;
    for (const PartitionCase& c : cases)
        want += c.holdsData ? "1" : "0";
    EXPECT_EQ(out, want);
    const auto gpt = passthru::requests(host, "scsi 6");
    // 128 entries of 128 bytes fill 16384 bytes, or 32 blocks of 512. With block 0 and the header
    // that makes 34 reads of one block each. Bytes 2 to 5 of the commands hold the block number,
    // which counts 0, 1, 2 in the checks below.
    ASSERT_EQ(gpt.size(), 34u) << "block 0, the header and 32 blocks of 128 entries";
    EXPECT_EQ(gpt[0], "scsi 6 28000000000000000100 read 512 0");
    EXPECT_EQ(gpt[1], "scsi 6 28000000000100000100 read 512 0");
    EXPECT_EQ(gpt[2], "scsi 6 28000000000200000100 read 512 0") << "first of 32 entry blocks";
}

TEST(PdPassThru, VendorNameKeyIdAndHbaSerialOnARaidController) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        // Eight characters, padded with blanks, and the terminator. The SATA drive reports ATA
        // here and not its maker.
        char vendor[9];
        drive(ctrl, 4)->getPDVendorName(vendor);
        text << "[" << vendor << "]";
        drive(ctrl, 10)->getPDVendorName(vendor);
        text << "[" << vendor << "]";
        std::string key = "untouched";
        const int status = drive(ctrl, 4)->getKeyID(key);
        // A failed getKeyID must leave the caller's string as it was.
        text << " " << (status != 0) << " " << key;
        char serial[255];
        std::memset(serial, 'x', sizeof(serial));
        // The call reports success and yet yields an empty string. Because the buffer was full of
        // x, the empty text shows that the method wrote the terminator itself.
        text << " " << drive(ctrl, 4)->qjReadUnitSerialPage(serial, 0) << " [" << serial << "]";
        return text.str();
    });
    EXPECT_EQ(out, "[HGSTX   ][ATA     ] 1 untouched 0 []");
    // No drive was asked for any of these answers, neither the vendor names nor the refused key
    // and the empty serial.
    EXPECT_TRUE(passthru::requests(host).empty());
}

}  // namespace
