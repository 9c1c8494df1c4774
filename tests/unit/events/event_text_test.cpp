// The text block of one controller event: the header lines, the time line in
// the local zone, and the argument lines of each argument type.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "tests/support/ZoneGuard.h"

namespace {

using testsupport::ZoneGuard;

KX_EVT_DETAIL event(U8 argType) {
    KX_EVT_DETAIL e;
    std::memset(&e, 0, sizeof(e));
    e.seqNum = 0x1234;
    e.timeStamp = 0xFF00012C;  // 300 s after power-on
    e.code = 0x72;
    e.cl.kxEventClassLocale.locale = 0x20;
    e.cl.kxEventClassLocale.eventClass = -1;
    e.argType = argType;
    std::strcpy(e.description, "An event");
    return e;
}

const std::string kHeader =
    "\n\nseqNum: 0x00001234\n"
    "Seconds since last reboot: 300\n"
    "Code: 0x00000072\nClass: -1\nLocale: 0x20\n"
    "Event Description: An event\n"
    "Event Data:\n===========\n";

const std::string kPd = "Device ID: 10\nEnclosure Index: 252\nSlot Number: 3\n";

void setPd(KX_EVT_ARG_PD& pd) {
    pd.deviceId = 10;
    pd.enclIndex = 252;
    pd.slotNumber = 3;
}

std::string body(const KX_EVT_DETAIL& e, evttext::Form form = evttext::Form::Console,
                 bool oem = false) {
    const std::string text = evttext::eventBlockText(e, form, oem);
    if (text.compare(0, kHeader.size(), kHeader) != 0 && !oem)
        ADD_FAILURE() << "header differs:\n" << text;
    return oem ? text : text.substr(kHeader.size() < text.size() ? kHeader.size() : text.size());
}

struct ArgCase {
    const char* name;
    U8 argType;
    std::function<void(KX_EVT_ARGS_UNION&)> fill;
    std::string expected;
};

TEST(EventText, HeaderInBothWordings) {
    KX_EVT_DETAIL e = event(KX_EVT_ARGS_NONE);
    EXPECT_EQ(evttext::eventBlockText(e, evttext::Form::Console, false), kHeader + "None\n");
    EXPECT_EQ(evttext::eventBlockText(e, evttext::Form::Console, true),
              "\n\nseqNum: 4660\n"
              "Seconds since last reboot: 300\n"
              "Code: 114\nClass: -1\nLocale: 32\n"
              "Event Description: An event\n"
              "Event Data:\n===========\nNone\n");
    // The description is cut at 127 characters even without its terminator.
    std::memset(e.description, 'd', sizeof(e.description));
    EXPECT_NE(evttext::eventBlockText(e, evttext::Form::Console, false)
                  .find("Event Description: " + std::string(127, 'd') + "\nEvent Data"),
              std::string::npos);
}

TEST(EventText, TimeLineInTheLocalZone) {
    {
        ZoneGuard zone("UTC");
        EXPECT_EQ(evttext::timeLine(0), "Time: Sat Jan  1 00:00:00 2000\n\n");
        EXPECT_EQ(evttext::timeLine(0xFF000000), "Seconds since last reboot: 0\n");
        EXPECT_EQ(evttext::timeLine(0xFFFFFFFF), "Seconds since last reboot: 16777215\n");
    }
    {
        ZoneGuard zone("Europe/Berlin");
        EXPECT_EQ(evttext::dstShiftSeconds(), 3600);
        EXPECT_EQ(evttext::timeLine(0), "Time: Sat Jan  1 00:00:00 2000\n\n");
        // 2000-07-01 12:00 counted as standard time: the plain conversion says
        // 13:00 summer time, shown one shift earlier.
        const U32 july = (182 * 86400) + 12 * 3600;
        EXPECT_EQ(evttext::timeLine(july), "Time: Sat Jul  1 12:00:00 2000\n\n");
    }
}

TEST(EventText, ArgumentLinesOfEachType) {
    ZoneGuard zone("UTC");
    std::string cdbBytes, senseBytes;
    for (int i = 0; i < 16; ++i)
        cdbBytes += i == 0 ? "0028 " : "0000 ";
    for (int i = 0; i < 64; ++i)
        senseBytes += i == 63 ? "00ff " : i == 0 ? "0070 " : "0000 ";
    const std::vector<ArgCase> cases = {
        {"cdb and sense, every byte whatever the lengths", KX_EVT_ARGS_CDB_SENSE,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.cdbSense.pd);
             a.cdbSense.cdbLength = 2;
             a.cdbSense.senseLength = 200;
             a.cdbSense.cdb[0] = 0x28;
             a.cdbSense.sense[0] = 0x70;
             a.cdbSense.sense[63] = 0xFF;
         },
         kPd + "CDB Length: 2\nCDB Data:\n" + cdbBytes + "\nSense Length: 200\nSense Data:\n" +
             senseBytes + "\n"},
        {"ld", KX_EVT_ARGS_LD, [](KX_EVT_ARGS_UNION& a) { a.ld.targetId = 7; }, "Target Id: 7\n"},
        {"ld count", KX_EVT_ARGS_LD_COUNT,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldCount.count = 3;
             a.ldCount.ld.targetId = 1;
         },
         "LD Count: 3\nTarget Id: 1\n"},
        {"ld lba", KX_EVT_ARGS_LD_LBA,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldLba.lba = 0x123456789ULL;
             a.ldLba.ld.targetId = 2;
         },
         "LBA: 4886718345\nTarget Id: 2\n"},
        {"ld owner", KX_EVT_ARGS_LD_OWNER,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldOwner.prevOwner = 1;
             a.ldOwner.newOwner = 2;
         },
         "Previous Owner: 1\nNew Owner: 2\nTarget Id: 0\n"},
        {"vd lba then pd lba, then the drives", KX_EVT_ARGS_LD_LBA_PD_LBA,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldLbaPdLba.ldLba = 100;
             a.ldLbaPdLba.pdLba = 200;
             a.ldLbaPdLba.ld.targetId = 4;
             setPd(a.ldLbaPdLba.pd);
         },
         "VD LBA: 100\nPD LBA: 200\nTarget Id: 4\n" + kPd},
        {"ld progress is not printed", KX_EVT_ARGS_LD_PROG, [](KX_EVT_ARGS_UNION&) {}, "None\n"},
        {"ld state", KX_EVT_ARGS_LD_STATE,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldState.ld.targetId = 1;
             a.ldState.prevState = 3;
             a.ldState.newState = 1;
         },
         "Target Id: 1\nPrevious state: 3\nNew state: 1\n"},
        {"ld strip", KX_EVT_ARGS_LD_STRIP,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldStrip.ld.targetId = 1;
             a.ldStrip.strip = 640;
         },
         "Target Id: 1\nStrip: 640\n"},
        {"pd", KX_EVT_ARGS_PD, [](KX_EVT_ARGS_UNION& a) { setPd(a.pd); }, kPd},
        {"pd error", KX_EVT_ARGS_PD_ERR,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdErr.pd);
             a.pdErr.err = 5;
         },
         kPd + "Error: 5\n"},
        {"pd lba", KX_EVT_ARGS_PD_LBA,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdLba.pd);
             a.pdLba.lba = 9;
         },
         kPd + "LBA: 9\n"},
        {"pd lba ld", KX_EVT_ARGS_PD_LBA_LD,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdLbaLd.pd);
             a.pdLbaLd.ld.targetId = 6;
             a.pdLbaLd.lba = 8;
         },
         kPd + "Target Id: 6\nLBA: 8\n"},
        {"pd progress prints nothing", KX_EVT_ARGS_PD_PROG,
         [](KX_EVT_ARGS_UNION& a) { setPd(a.pdProg.pd); }, ""},
        {"pd state", KX_EVT_ARGS_PD_STATE,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdState.pd);
             a.pdState.prevState = 0;
             a.pdState.newState = 24;
         },
         kPd + "Previous state: 0\nNew state: 24\n"},
        {"pci", KX_EVT_ARGS_PCI,
         [](KX_EVT_ARGS_UNION& a) {
             a.pci.vendorId = 0x1f3c;
             a.pci.deviceId = 0xe2;
             a.pci.subVendorId = 0x1f3c;
             a.pci.subDeviceId = 0x4010;
         },
         "VendorId: 1f3c\nDeviceId: e2\nSubVendorId: 1f3c\nSubDeviceId: 4010\n"},
        {"rate", KX_EVT_ARGS_RATE, [](KX_EVT_ARGS_UNION& a) { a.rate = 30; }, "Rate: 30\n"},
        {"string held to 96 characters", KX_EVT_ARGS_STR,
         [](KX_EVT_ARGS_UNION& a) { std::memset(a.str, 's', sizeof(a.str)); },
         "String: " + std::string(96, 's') + "\n"},
        {"time: the clock as it reads", KX_EVT_ARGS_TIME,
         [](KX_EVT_ARGS_UNION& a) {
             a.time.rtc = 86400 + 3661;
             a.time.elapsedSeconds = 18;
         },
         "Elapsed Time since power-on: 18\nTime: Sun Jan  2 01:01:01 2000\n\n"},
        {"ecc", KX_EVT_ARGS_ECC,
         [](KX_EVT_ARGS_UNION& a) {
             a.ecc.ecar = 0xABC;
             a.ecc.elog = 1;
             std::memset(a.ecc.str, 'e', sizeof(a.ecc.str));
         },
         "ECAR Register: 0x00000abc\nELOG Register: 0x00000001\nDescription: " +
             std::string(64, 'e') + "\n"},
        {"ld properties before and after", KX_EVT_ARGS_LD_PROP,
         [](KX_EVT_ARGS_UNION& a) {
             a.ldProp.ld.targetId = 1;
             a.ldProp.prevProp.accessPolicy = 0;
             a.ldProp.prevProp.currentCachePolicy = 1;
             a.ldProp.prevProp.defaultCachePolicy = 2;
             a.ldProp.prevProp.diskCachePolicy = 3;
             std::strcpy(a.ldProp.prevProp.name, "old");
             a.ldProp.newProp.noBGI = 1;
             std::memset(a.ldProp.newProp.name, 'n', sizeof(a.ldProp.newProp.name));
         },
         "Target Id: 1\nPrevious LD Properties\nAccess Policy: 0\nCurrent Cache Policy: 1\n"
         "Default Cache Policy: 2\nDisk Cache Policy: 3\nName: old\nNoBgi: 0\n"
         "New LD Properties\nAccess Policy: 0\nCurrent Cache Policy: 0\n"
         "Default Cache Policy: 0\nDisk Cache Policy: 0\nName: " +
             std::string(16, 'n') + "\nNoBgi: 1\n"},
        {"spare with two arrays", KX_EVT_ARGS_PD_SPARE,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdSpare.pd);
             a.pdSpare.spare.spareType.isDedicated = 1;
             a.pdSpare.spare.spareType.isEnclAffinity = 1;
             a.pdSpare.spare.arrayCount = 2;
             a.pdSpare.spare.arrayRef[0] = 0;
             a.pdSpare.spare.arrayRef[1] = 5;
         },
         kPd + "Spare Type: Dedicated  Enclosure Affinity\nArrays Dedicated to:0 5 \n"},
        {"spare without arrays", KX_EVT_ARGS_PD_SPARE,
         [](KX_EVT_ARGS_UNION& a) { setPd(a.pdSpare.pd); },
         kPd + "Spare Type:   \nArrays Dedicated to:\n"},
        {"spare claiming more than 16 arrays", KX_EVT_ARGS_PD_SPARE,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdSpare.pd);
             a.pdSpare.spare.spareType.isRevertible = 1;
             a.pdSpare.spare.arrayCount = 200;
             for (int i = 0; i < 16; ++i)
                 a.pdSpare.spare.arrayRef[i] = static_cast<U16>(i);
         },
         kPd + "Spare Type:  Revertible \nArrays Dedicated to:0 1 2 3 4 5 6 7 8 9 10 11 12 13 "
               "14 15 \n"},
        {"pd index", KX_EVT_ARGS_PD_INDEX,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdIndex.pd);
             a.pdIndex.index = 4000000000u;
         },
         kPd + "Index: 4000000000\n"},
        {"diagnostic pass", KX_EVT_ARGS_DIAG_PASS,
         [](KX_EVT_ARGS_UNION& a) {
             a.diagPass.passCount = 3;
             std::strcpy(a.diagPass.str, "memory");
         },
         "Pass Count: 3\nDiag Name : memory\n"},
        {"diagnostic failure", KX_EVT_ARGS_DIAG_FAIL,
         [](KX_EVT_ARGS_UNION& a) {
             a.diagFail.passCount = 1;
             a.diagFail.offset = 4096;
             a.diagFail.goodData = 0xAA;
             a.diagFail.badData = 0x55;
             std::strcpy(a.diagFail.str, "cache");
         },
         "Pass Count: 1\nOffset of Failure: 4096\nGood Data: 170\nBad Data: 85\n"
         "Diag Name : cache\n"},
        {"bad and remapped lba", KX_EVT_ARGS_PD_LBA_LBA,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdLbaLba.pd);
             a.pdLbaLba.pdLba1 = 0x100000000ULL;
             a.pdLbaLba.pdLba2 = 7;
         },
         kPd + "Bad LBA     : 4294967296\nRemapped LBA: 7\n"},
        {"port and phy", KX_EVT_ARGS_PORT_PHY,
         [](KX_EVT_ARGS_UNION& a) {
             a.portPhy.port = 1;
             a.portPhy.phy = 6;
         },
         "Port: 1\nPhy : 6\n"},
        {"missing drive", KX_EVT_ARGS_PD_MISSING,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdMissing.pd);
             a.pdMissing.ar = 2;
             a.pdMissing.row = 1;
         },
         kPd + "Array: 2\nRow: 1\n"},
        {"drive address", KX_EVT_ARGS_PD_ADDRESS,
         [](KX_EVT_ARGS_UNION& a) {
             a.pdAddr.deviceId = 13;
             a.pdAddr.enclDeviceId = 252;
             a.pdAddr.enclIndex = 1;
             a.pdAddr.slotNumber = 6;
             a.pdAddr.sasAddr[0] = 0x5000c500a1b2c3d6ULL;
         },
         "Device ID: 13\nEnclosure Device ID: 252\nEnclosure Index: 1\nSlot Number: 6\n"
         "SAS Address 1: 5000c500a1b2c3d6\nSAS Address 2: 0\n"},
        {"redundant path alone", KX_EVT_ARGS_PD_PATHINFO,
         [](KX_EVT_ARGS_UNION& a) {
             setPd(a.pdPathInfo.pd);
             a.pdPathInfo.path = 1;
         },
         "Redundant path is 1 \n"},
        {"ld properties of the other kind", KX_EVT_ARGS_LD_PROP_PS, [](KX_EVT_ARGS_UNION&) {},
         "None\n"},
        {"bitmap", KX_EVT_ARGS_BITMAP, [](KX_EVT_ARGS_UNION&) {}, "None\n"},
        {"enclosure and slot", KX_EVT_ARGS_ENCLID_SLOTID, [](KX_EVT_ARGS_UNION&) {}, "None\n"},
        {"a type beyond the table", 200, [](KX_EVT_ARGS_UNION&) {}, "None\n"},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.name);
        KX_EVT_DETAIL e = event(c.argType);
        c.fill(e.args);
        EXPECT_EQ(body(e), c.expected);
        // The file form is the same block.
        EXPECT_EQ(body(e, evttext::Form::File), c.expected);
    }
}

TEST(EventText, OemWordingNamesTheBay) {
    KX_EVT_DETAIL e = event(KX_EVT_ARGS_PD);
    setPd(e.args.pd);
    const std::string text = body(e, evttext::Form::Console, true);
    EXPECT_NE(text.find("Device ID: 10\nEnclosure Index: 252\nBay Number: 3\n"), std::string::npos)
        << text;
    e = event(KX_EVT_ARGS_PD_ADDRESS);
    e.args.pdAddr.slotNumber = 6;
    EXPECT_NE(body(e, evttext::Form::Console, true).find("Bay Number: 6\nSAS Address 1: 0\n"),
              std::string::npos);
}

TEST(EventText, DegradedMediaOnTheConsoleOnly) {
    KX_EVT_DETAIL e = event(KX_EVT_ARGS_PD_DEGRADED_MEDIA);
    auto& m = e.args.pdDegradedMedia;
    setPd(m.pd);
    std::memcpy(m.pdInfo.vendor, "SEAGxx", 4);
    std::memcpy(m.pdInfo.model, "ST4000NM0035-1V4107xx", 16);
    std::memcpy(m.pdInfo.serialNumber, "ZC1A2B3Cxyzw", 10);
    m.pdInfo.capacity = 100;
    m.badMediaErrCount = 12;
    m.locality[0] = 4;
    m.locality[15] = 8;
    const std::string drive =
        "Vendor: SEAG\nModel: ST4000NM0035-1V4\nSerial No: ZC1A2B3Cxy\nCapacity :100 GB\n"
        "Bad Mediar error count: 12\nDevice ID: 10\nEnclosure ID: 252\nSlot Number: 3\n";
    std::string regions = "Error Localitiy Information\n";
    regions += "     Region 0 (0.00 GB to 6.25 GB) is errors 4\n";
    const std::string text = body(e);
    EXPECT_EQ(text.substr(0, drive.size() + regions.size()), drive + regions);
    EXPECT_NE(text.find("     Region 15 (93.75 GB to 100.00 GB) is errors 8\n"), std::string::npos)
        << text;
    EXPECT_EQ(body(e, evttext::Form::File), "None\n");

    m.errorRate = 1;
    m.pdInfo.unitsTB = 1;
    for (const auto& c : std::vector<std::pair<U16, std::string>>{
             {45, "45 Mins"}, {60, "1 Hours 0 Mins"}, {135, "2 Hours 15 Mins"}}) {
        m.timePeriod = c.first;
        const std::string rated = body(e);
        EXPECT_NE(rated.find("Capacity :100 TB\n"), std::string::npos);
        EXPECT_EQ(rated.substr(rated.find("Slot Number: 3\n") + 15),
                  "\t  Time Period " + c.second + "\n");
    }
}

TEST(EventText, FailedWriteEndsTheBlock) {
    KX_EVT_DETAIL e = event(KX_EVT_ARGS_CDB_SENSE);
    std::vector<std::string> pieces;
    int allowed = 3;
    const bool ok =
        evttext::eventBlock(e, evttext::Form::File, false, [&](const std::string& piece) {
            if (allowed-- <= 0)
                return false;
            pieces.push_back(piece);
            return true;
        });
    EXPECT_FALSE(ok);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[2], "Code: 0x00000072\nClass: -1\nLocale: 0x20\n");
    EXPECT_LT(allowed, 0);
    EXPECT_EQ(allowed, -1);  // nothing was offered after the refused piece
}

}  // namespace
