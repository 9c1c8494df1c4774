// SMART data and the SMART command transport against simulated drives, and
// the NAND maker of a model text.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using passthru::drive;
using simchild::SimHost;

// The last argument selects the transport: 3 sends drive 10 an STP request and 2 sends drive 5 a
// SCSI one, while 1 and 4 return 0 for drive 4 without sending anything, so drive 4 appears in
// neither request list.
TEST(PdSmart, RawSmartDataByInterface) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        U8 sata[512] = {};
        // In SMART READ DATA the attribute table starts at byte 2 with 12 bytes per entry, so the
        // second entry begins at byte 14. Its raw value starts 5 bytes in, low byte first: bytes
        // 19 and 20 give 100 hours.
        text << drive(ctrl, 10)->PdSmartInfo(sata, sizeof(sata), 3);
        // The second attribute entry is power-on hours.
        text << " id " << int(sata[2 + 12]) << " raw "
             << (sata[2 + 12 + 5] | sata[2 + 12 + 6] << 8);
        U8 sas[64] = {};
        text << " | " << drive(ctrl, 5)->PdSmartInfo(sas, sizeof(sas), 2) << " page " << int(sas[0])
             << " asc " << int(sas[8]);
        U8 none[16] = {};
        text << " | " << drive(ctrl, 4)->PdSmartInfo(none, sizeof(none), 1) << " "
             << drive(ctrl, 4)->PdSmartInfo(none, sizeof(none), 4);
        return text.str();
    });
    // Drive 5 predicts a failure: failure prediction threshold exceeded (5Dh).
    EXPECT_EQ(out, "0 id 9 raw 100 | 0 page 47 asc 93 | 0 0");
    // The FIS reads as command B0h (SMART), feature D0h (READ DATA), the 4Fh and C2h signature
    // that SMART requires in LBA mid and high, and a count of 1 sector.
    EXPECT_EQ(simchild::join(passthru::requests(host, "stp")),
              "stp 10 2780b0d0004fc2100000000001 read 512 17");
    // The whole page is asked for whatever the caller keeps of it.
    EXPECT_EQ(simchild::join(passthru::requests(host, "scsi")),
              "scsi 5 4d006f00000000020000 read 64 0");
}

TEST(PdSmart, SataDrivesAnswerStpAndAtaPassThroughAlike) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        U8 viaStp[512] = {}, viaSat[512] = {};
        const int stp = drive(ctrl, 11)->PdSmartInfo(viaStp, sizeof(viaStp), 3);
        // SMART READ DATA through ATA PASS-THROUGH(16), PIO data-in.
        U8 cdb[16] = {0x85, 0x08, 0x0E, 0x00, 0xD0, 0x00, 0x01, 0x00,
                      0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00};
        // The CDB carries the same registers as the STP FIS: feature D0h in byte 4, count 1 in
        // byte 6, 4Fh and C2h in bytes 10 and 12, command B0h in byte 14.
        DcdbOxuDpParams sat(OXU_CMD_OP_PD_SCSI, 11, 0, 16, cdb, 512, viaSat, OXU_DIR_READ, 0,
                            nullptr, 0, 0);
        const int satStatus = ctrl->execute(&sat);
        // Both buffers start zeroed, so two commands that moved no data would also compare equal.
        // That is why both statuses are printed beside the comparison.
        return std::to_string(stp) + " " + std::to_string(satStatus) + " " +
               (std::memcmp(viaStp, viaSat, 512) == 0 ? "same" : "differ");
    });
    EXPECT_EQ(out, "0 0 same");
}

// The calls follow the SCT protocol, where a command is written to log E0h and its data is then
// fetched from log E1h. SSDSmartSendCommand must therefore come before SSDSmartReadData, on the
// same drive.
TEST(PdSmart, SmartCommandTransport) {
    SimHost host(passthru::scenario());
    const std::string out = passthru::onController(host, [](Controller* ctrl) {
        std::ostringstream text;
        auto pd = drive(ctrl, 10);
        U8 buffer[512] = {};
        text << pd->HandleSmartCommand(PdDataOxu::IDENTIFY_DEVICE, false, buffer, 0);
        text << " " << pd->SmartGetCommandStatus(1);
        // Read the temperature history table: data tables, read, table 2.
        U8 command[512] = {0x05, 0x00, 0x01, 0x00, 0x02, 0x00};
        text << " " << pd->SSDSmartSendCommand(command, sizeof(command));
        U8 table[512] = {};
        // The circular buffer of the temperature history table starts at byte 34, so table[34] is
        // its first stored reading, 31 degrees here.
        text << " " << pd->SSDSmartReadData(table, sizeof(table)) << " temp " << int(table[34]);
        U8 vendor[512] = {};
        text << " " << pd->DiagIdentify(vendor);
        text << " sas " << drive(ctrl, 4)->SmartGetCommandStatus(1);
        return text.str();
    });
    // IDENTIFY_DEVICE goes out as a SMART FIS with feature 0 and is refused;
    // an action code the drive does not know is too.
    EXPECT_EQ(out, "1 0 0 0 temp 31 1 sas 1");
    const auto sent = passthru::requests(host, "stp 10");
    // The assertion stops the test before sent[4] could be read out of range. It is a lower bound
    // because more requests may follow the ones compared.
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[0], "stp 10 2780b000004fc2000000000000 none 0 0");
    // Feature D5h reads a log and D6h writes one, with the log address in the next byte: status is
    // read from E0h, the command is written to E0h, and the table is read from E1h.
    EXPECT_EQ(sent[1], "stp 10 2780b0d5e04fc2000000000001 read 512 17");
    EXPECT_EQ(sent[2], "stp 10 2780b0d6e04fc2000000000001 write 512 18");
    EXPECT_EQ(sent[4], "stp 10 2780b0d5e14fc2000000000001 read 512 17");
}

TEST(PdSmart, SmartSupportNeedsTheFirmwaresValidation) {
    struct Case {
        passthru::Json scenario;
        passthru::Json faults;
        bool supported;
    };
    const passthru::Json refusedOps =
        passthru::Json::array({{{"opcode", KX_DCMD_PD_GET_ALLOWED_OPS}, {"status", 3}}});
    // The third case uses the same host as the first, so only the refused operations read can turn
    // its answer from yes to no.
    const Case cases[] = {
        {passthru::Json{}, passthru::Json::array(), true},       // built-in host: validated
        {passthru::scenario(), passthru::Json::array(), false},  // no validation
        {passthru::Json{}, refusedOps, false},  // the allowed operations cannot be read
    };
    for (const Case& c : cases) {
        SimHost host(c.scenario);
        host.setFaults(c.faults);
        const std::string out = passthru::onController(host, [](Controller* ctrl) {
            return std::string(drive(ctrl, 10)->isSMARTSupported() ? "yes" : "no");
        });
        EXPECT_EQ(out, c.supported ? "yes" : "no");
    }
}

// The return value does not say that a maker was found: XY-X and TRAILING- return true yet leave
// the vendor text alone. Only the model without a hyphen returns false.
TEST(PdSmart, NandMakerFromTheModel) {
    struct Case {
        const char* model;
        bool answer;
        const char* vendor;
    };
    const Case cases[] = {
        {"MZ7LH960-G", true, "Samsung"},  {"SSDSC2KB-i", true, "Intel"},
        {"MTFDDAK-m", true, "Micron"},    {"SDLF1-S", true, "Sandisk"},
        {"KPM6-TX", true, "Toshiba"},     {"XY-X", true, "untouched"},
        {"NOHYPHEN", false, "untouched"}, {"TRAILING-", true, "untouched"},
    };
    PdDataOxu pd(nullptr, new PdIdOxu(255, 255, 1, 0xFFFF));
    for (const Case& c : cases) {
        // The vendor text is reset for each case, so a name left by the previous model cannot pass
        // for an answer.
        std::string vendor = "untouched", model = c.model;
        EXPECT_EQ(pd.getPdNandVendor(vendor, model), c.answer) << c.model;
        EXPECT_EQ(vendor, c.vendor) << c.model;
    }
}

}  // namespace
