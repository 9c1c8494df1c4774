// Outside judges of the simulated drives' bytes: sg3_utils decodes the
// inquiry data, VPD, log and mode pages a SAS drive answers, and hdparm the
// IDENTIFY DEVICE data of a SATA drive, from files; both must find the
// scenario's model, serial, capacity and temperature, as the tool's own
// reads of the same bytes do.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/PassThruTranscript.h"

namespace {

using passthru::drive;
using simchild::SimHost;

// Output and exit status of a shell command.
std::string shell(const std::string& command, int* status = nullptr) {
    // The tool's error text is folded into its output, so a failed EXPECT that prints the output
    // also shows why the tool refused. The status handed back is the raw value from pclose: zero
    // stands for a clean exit, but other values are not plain exit codes. If popen fails, the
    // status is not written and the caller keeps its old value.
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int rc = ::pclose(p);
    if (status)
        *status = rc;
    return out;
}

// The shell prints the path of a tool it finds and nothing for one it lacks, so finding the name
// in the output is the answer.
bool have(const char* tool) {
    return shell(std::string("command -v ") + tool).find(tool) != std::string::npos;
}

// ASCII hex, sixteen bytes a line, as sg3_utils reads it.
void writeHex(const std::string& path, const std::vector<U8>& bytes) {
    std::ofstream out(path);
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof(cell), "%02x", bytes[i]);
        out << cell << ((i % 16 == 15) ? "\n" : " ");
    }
    // Ends a last row that is shorter than sixteen bytes. After a full row it adds an empty line,
    // and an empty vector, as scsiRead returns on failure, leaves a file with just this line
    // break.
    out << "\n";
}

// IDENTIFY data as hdparm --Istdin reads it: 256 little-endian words in hex.
void writeIdentify(const std::string& path, const std::vector<U8>& id) {
    std::ofstream out(path);
    char word[6];
    for (size_t w = 0; w < 256; ++w) {
        // The shift binds tighter than the OR, so the second byte becomes the high half: bytes 40h
        // 04h are written as 0440. The vector must hold 512 bytes, since the last word reads index
        // 511.
        std::snprintf(word, sizeof(word), "%04x", id[2 * w] | id[2 * w + 1] << 8);
        out << word << ((w % 8 == 7) ? "\n" : " ");
    }
}

std::vector<U8> scsiRead(Controller* ctrl, U16 target, std::vector<U8> cdb, U32 len) {
    std::vector<U8> data(len, 0);
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, target, 0, static_cast<U8>(cdb.size()), cdb.data(),
                            len, data.data(), OXU_DIR_READ, 0, nullptr, 0, 0);
    if (ctrl->execute(&request) != 0)
        return {};
    // Only what the answer itself says it holds.
    size_t used = len;
    // Each answer carries its own length, counted from a different place: a VPD or log page counts
    // what follows its 4-byte header, standard inquiry data what follows byte 4, and mode data
    // what follows its first two bytes. A serial page with eight characters gives 4 + 8 = 12
    // bytes.
    if (cdb[0] == 0x12)
        used = (cdb[1] & 1) ? 4u + (data[2] << 8 | data[3]) : 5u + data[4];
    else if (cdb[0] == 0x4D)
        used = 4u + (data[2] << 8 | data[3]);
    else if (cdb[0] == 0x5A)
        used = 2u + (data[0] << 8 | data[1]);
    // A drive may announce more than was asked for, so the length is capped at the buffer. Below
    // the cap, the zeros left from the buffer's initial fill are dropped, so that the decoders are
    // not given bytes the drive never sent.
    data.resize(used < len ? used : len);
    return data;
}

TEST(PdOutsideDecoders, SgUtilsAndHdparmReadTheDrivesBytes) {
    // sg_modes is not asked for here, because its support for hex files is probed separately
    // further down.
    if (!have("sg_inq") || !have("sg_vpd") || !have("sg_logs") || !have("hdparm"))
        GTEST_SKIP()
            << "sg3-utils and hdparm are not installed (tools/ensure-deps.sh installs them)";
    SimHost host(passthru::scenario());
    const std::string dir = host.dir();
    const std::string out = passthru::onController(host, [&dir](Controller* ctrl) {
        writeHex(dir + "/inq.hex", scsiRead(ctrl, 4, {0x12, 0, 0, 0, 96, 0}, 96));
        writeHex(dir + "/vpd80.hex", scsiRead(ctrl, 4, {0x12, 1, 0x80, 0, 255, 0}, 255));
        writeHex(dir + "/vpd83.hex", scsiRead(ctrl, 4, {0x12, 1, 0x83, 0, 255, 0}, 255));
        // Byte 2 of LOG SENSE joins the page control 01b, current values, with the page code: 40h
        // + 0Dh = 4Dh for temperature, and 40h + 10h = 50h for the self-test results below. Bytes
        // 7 and 8 hold the allocation length and must agree with the last argument: 0100h is 256.
        writeHex(dir + "/temp.hex",
                 scsiRead(ctrl, 4, {0x4D, 0, 0x4D, 0, 0, 0, 0, 0x01, 0, 0}, 256));
        writeHex(dir + "/selftest.hex",
                 scsiRead(ctrl, 4, {0x4D, 0, 0x50, 0, 0, 0, 0, 0x02, 0, 0}, 512));
        writeHex(dir + "/modes.hex",
                 scsiRead(ctrl, 4, {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x01, 0, 0}, 256));
        std::vector<U8> id(512, 0);
        // Returning this text makes the comparison after the lambda fail with a readable reason.
        if (drive(ctrl, 10)->getSATAIdentifyData(id.data()) != 0)
            return std::string("no identify data");
        writeIdentify(dir + "/identify.txt", id);
        // The tool's own reading of the same drives.
        char serial[64];
        drive(ctrl, 4)->getVPDPage80SNo(serial);
        U8 temp[32] = {};
        // Byte 9 is the current temperature: 4 bytes of page header, 4 of parameter header and one
        // reserved byte come before it.
        drive(ctrl, 4)->getPdTemparatureData(temp);
        U8 rev[68];
        U8 count = 0;
        drive(ctrl, 10)->getSATAPDRevision(rev, &count);
        U8 wwnText[512] = {};
        drive(ctrl, 4)->getWWN(wwnText);
        return std::string(reinterpret_cast<char*>(wwnText)) + " " + std::string(serial) + " " +
               std::to_string(temp[9]) + " " + std::string(reinterpret_cast<char*>(rev) + 20, 21);
    });
    // The world-wide name is not spelled out here. It is cut off at the first blank, checked for
    // its sixteen digits, and later looked up in what sg_vpd makes of page 83h.
    const std::string wwn = out.substr(0, out.find(' '));
    EXPECT_EQ(out, wwn + " VAH1N3JL 36 WDCX WD40EFRX-68N32N0");
    EXPECT_EQ(wwn.size(), 16u);

    int rc = 0;
    const std::string inq = shell("sg_inq --inhex=" + dir + "/inq.hex", &rc);
    EXPECT_EQ(rc, 0) << inq;
    EXPECT_NE(inq.find("HGSTX"), std::string::npos) << inq;
    EXPECT_NE(inq.find("HUS728T8TAL5204"), std::string::npos) << inq;
    EXPECT_NE(inq.find("C414"), std::string::npos) << inq;

    const std::string serial = shell("sg_vpd --inhex=" + dir + "/vpd80.hex", &rc);
    EXPECT_EQ(rc, 0) << serial;
    EXPECT_NE(serial.find("Unit serial number: VAH1N3JL"), std::string::npos) << serial;
    const std::string ident = shell("sg_vpd --inhex=" + dir + "/vpd83.hex", &rc);
    EXPECT_EQ(rc, 0) << ident;
    EXPECT_NE(ident.find("designator type: NAA"), std::string::npos) << ident;
    EXPECT_NE(ident.find("SCSI name string:"), std::string::npos) << ident;
    // The name the tool shows as the drive's world-wide name.
    EXPECT_NE(ident.find("naa." + wwn), std::string::npos) << ident;

    const std::string temp = shell("sg_logs --in=" + dir + "/temp.hex", &rc);
    EXPECT_EQ(rc, 0) << temp;
    EXPECT_NE(temp.find("Current temperature = 36 C"), std::string::npos) << temp;
    const std::string selfTest = shell("sg_logs --in=" + dir + "/selftest.hex", &rc);
    EXPECT_EQ(rc, 0) << selfTest;
    // 4608 is 1200h, the hours stamped on the newest self-test.
    EXPECT_NE(selfTest.find("4608"), std::string::npos) << selfTest;

    if (shell("sg_modes --help").find("inhex") != std::string::npos) {
        const std::string modes = shell("sg_modes --inhex=" + dir + "/modes.hex", &rc);
        EXPECT_EQ(rc, 0) << modes;
        EXPECT_NE(modes.find("Caching"), std::string::npos) << modes;
    } else {
        std::printf("note: this sg_modes cannot read a file; the mode pages went unjudged\n");
    }

    const std::string identify = shell("hdparm --Istdin < " + dir + "/identify.txt", &rc);
    EXPECT_EQ(rc, 0) << identify;
    EXPECT_NE(identify.find("Model Number:       WDCX WD40EFRX-68N32N0"), std::string::npos)
        << identify;
    EXPECT_NE(identify.find("Serial Number:      WD-WCC7K2DL5E91"), std::string::npos) << identify;
    EXPECT_NE(identify.find("Firmware Revision:  82.00A82"), std::string::npos) << identify;
    // The capacity in 512-byte sectors: 7814037168 * 512 = 4,000,787,030,016 bytes. It exceeds 32
    // bits, so it also shows that the 48-bit sector count was filled in.
    EXPECT_NE(identify.find("7814037168"), std::string::npos) << identify;
    EXPECT_NE(identify.find("SMART feature set"), std::string::npos) << identify;
}

}  // namespace
