// The detail report of one HBA drive, from scripted controller, drive and
// enclosure records and drive answers: the members a report has, their
// order, and what a failed read leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdDetail.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

using hbaclitest::flat;

// A SAS disk in slot 4 of enclosure 2, on a controller that enumerates
// enclosures; each case changes a few fields.
struct Host {
    KX_CTRL_INFO ctrl{};
    KX_PD_INFO pd{};
    KX_ENCL_LIST encls{};
    // When not 0, the enclosure list request returns this and leaves the caller's buffer
    // unwritten.
    U32 enclStatus = 0;
    // Whether ATA IDENTIFY DEVICE is answered. While false, SATA drives fail it like any other
    // SCSI request.
    bool answerSata = false;

    Host() {
        ctrl.adapterOperations.supportEnclEnumeration = 1;
        pd.ref.deviceId = 9;
        pd.ref.seqNum = 3;
        // Matches the one listed enclosure below, so the drive's place can be looked up.
        pd.enclDeviceId = 2;
        pd.slotNumber = 4;
        // The record carries the interface in two fields; cases that change one change the other
        // with it.
        pd.state.intf = 2;
        pd.interfaceType = 2;
        // Sizes are in blocks. At 512 bytes each, 2048 make 1 MB, 1024 make 512 KB and 2000 make
        // 1000 KB.
        pd.rawSize = 2048;
        pd.coercedSize = 1024;
        pd.nonCoercedSize = 2000;
        // Two different speeds, so the port tests can tell which one a port was given.
        pd.linkSpeed = KX_PD_SPEED_12G;
        pd.linkSpeedOther = KX_PD_SPEED_6G;
        pd.deviceSpeed = KX_PD_SPEED_12G;
        pd.pathInfo.count = 1;
        // Bits 0 and 2 are set, which the report prints as ports '0 2 '.
        pd.connectedPortBitmap = 0x05;
        pd.pathInfo.sasAddr[0] = 0x5000C500AAAA0001ULL;
        // With 255 in the connector indexes, the report has an empty connector name.
        pd.pathInfo.connectorIndex[0] = 255;
        pd.pathInfo.connectorIndex[1] = 255;
        // Standard INQUIRY layout from byte 8: vendor 8, product 16, revision 4, then a
        // 15-character serial, 43 bytes in all. The blanks are padding and must stay, or the later
        // fields move.
        std::memcpy(pd.inquiryData + 8, "VENDOR  PRODUCT NAME 1  REV1SERIAL-FROM-INQ", 43);
        encls.count = 1;
        encls.encl[0].deviceId = 2;
        encls.encl[0].type = 2;
        encls.encl[0].enclPosition = 1;
        encls.encl[0].enclConnectorIndex = 255;
    }

    // The handler reads the fields of this Host at each request, so the object must outlive the
    // calls, and a case has to make its changes before report() runs.
    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO) {
                std::memcpy(p->pData, &ctrl, sizeof(ctrl));
                return 0;
            }
            if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
                std::memcpy(p->pData, &pd, sizeof(pd));
                return 0;
            }
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_ENCL_LIST) {
                // The caller's buffer may be smaller than the full list, so no more than its size
                // is copied.
                if (enclStatus == 0)
                    std::memcpy(p->pData, &encls, std::min<size_t>(p->dataSize, sizeof(encls)));
                return enclStatus;
            }
            if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_SCSI_PASSTHRU) {
                auto* head = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
                U8* data = static_cast<U8*>(p->pData) + QJ_SCSI_PASSTHRU_HEAD_SIZE;
                if (head->cdb[0] == 0xA1 && answerSata) {
                    // IDENTIFY DEVICE: serial words 10-19, firmware 23-26,
                    // model 27-46, two characters a word, high first.
                    auto words = [&](size_t at, const char* text, size_t bytes) {
                        for (size_t i = 0; i < bytes; i += 2) {
                            data[at + i] = static_cast<U8>(text[i + 1]);
                            data[at + i + 1] = static_cast<U8>(text[i]);
                        }
                    };
                    words(20, "SATASERIAL          ", 20);
                    words(46, "FW01    ", 8);
                    words(54, "SATA MODEL X                            ", 40);
                    return 0;
                }
                // Other SCSI requests fail, plain inquiries included, so identity fields come from
                // the drive record and the inquiry dump holds no data.
                return 0x8104;
            }
            // Identify, connector tables and anything else: refused.
            return 0x800E;
        });
        // A controller record, once read, is kept for later calls. Reading it again through the
        // new handler, and clearing the drive list, keeps one case from seeing the records of the
        // case before. Both must come after the reset.
        KX_CTRL_INFO read;
        getQjCtrlInfo(15, 0, &read, true);
        clearPdInfoList();
    }
};

class DriveDetail : public ::testing::Test {
  protected:
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    // Runs one report from start to end and returns it as flat text. The status is checked against
    // `expect` without stopping, so the text still reaches the caller's own checks.
    std::string report(Host& host, int kind = 15, int expect = 0) {
        QjItCtrlId id(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
        id.setControllerType(static_cast<U8>(kind));
        std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
        // Installed just before the report, so calling report() again with the same Host picks up
        // fields changed in between.
        host.install();
        json::Object out;
        EXPECT_EQ(qjPdInfoDetail(controller.get(), out, host.pd.ref.deviceId, "", false), expect);
        return flat(out);
    }
    static bool has(const std::string& text, const std::string& piece) {
        return text.find(piece) != std::string::npos;
    }
};

TEST_F(DriveDetail, DiskReportHasRowLegendAndFourParts) {
    Host host;
    const std::string text = report(host);
    // The three members in order, and the detail's four parts in order.
    const size_t row = text.find("Drive /c2/e2/s4=[{");
    // In the flat text, members are joined by ';', so the leading one shows that the legend is not
    // the first member.
    const size_t legend = text.find(";Legacy Message='");
    const size_t detail = text.find(";Drive /c2/e2/s4 - Detailed Information={");
    // Asserted before the order is compared and before substr(), which throws when given npos.
    ASSERT_NE(row, std::string::npos) << text;
    ASSERT_NE(legend, std::string::npos);
    ASSERT_NE(detail, std::string::npos);
    EXPECT_LT(row, legend);
    EXPECT_LT(legend, detail);
    // Starts at the detail, so the pieces below cannot match in the row or the legend.
    const std::string inside = text.substr(detail);
    EXPECT_TRUE(has(inside,
                    "{Drive /c2/e2/s4 State={Shield Counter='N/A';Media Error Count='N/A';"
                    "Other Error Count='N/A';Predictive Failure Count='N/A';"
                    "S.M.A.R.T alert flagged by drive='N/A'};Drive /c2/e2/s4 Device attributes={"))
        << inside;
    // The record gives no block size, so sectors count as 512 bytes. The vendor and product keep
    // their padding blanks.
    EXPECT_TRUE(has(inside,
                    "Device attributes={Manufacturer Id='VENDOR  ';Model Number='PRODUCT NAME 1  ';"
                    "NAND Vendor='NA';SN='SERIAL-FROM-INQ';WWN='NA';Firmware Revision='REV1';"
                    "Raw size='1.000 MB [0x800 Sectors]';Coerced size='512 KB [0x400 Sectors]';"
                    "Non Coerced size='1000 KB [0x7d0 Sectors]';Device Speed='12.0Gb/s';"
                    "Link Speed='12.0Gb/s';Sector Size='512B';Config ID='NA';"
                    "Number of Blocks=2048;Connector Name=''}"))
        << inside;
    // With a single path, Multipath is 'No' and one port is listed, at the drive's own link speed.
    EXPECT_TRUE(has(inside,
                    "Policies/Settings={Enclosure position='1';Connected Port Number='0 2 ';"
                    "Sequence Number=3;Commissioned Spare='No';Emergency Spare='No';"
                    "Last Predictive Failure Event Sequence Number='N/A';"
                    "Successful diagnostics completion on='N/A';SED Capable='N/A';"
                    "SED Enabled='N/A';Secured='N/A';Needs EKM Attention='N/A';PI Eligible='N/A';"
                    "Certified='N/A';Wide Port Capable='N/A';Multipath='No';Port Information=["
                    "{Port=0;Status='Active';Linkspeed='12.0Gb/s';SAS address='0x5000c500aaaa0001'}]}"))
        << inside;
    // A failed inquiry read leaves 128 zero bytes in the dump.
    std::string zeros;
    // The record's inquiry data is not zero, so this dump can only come from the failed read. The
    // closing brace in the check makes it the last member of its part.
    for (int i = 0; i < 128; ++i)
        zeros += "00 ";
    EXPECT_TRUE(has(inside, ";Inquiry Data='" + zeros + "'}")) << inside;
}

// Sizes count every block at its size; a sector size that is no whole KiB
// is told in bytes.
TEST_F(DriveDetail, SizesFollowTheBlockSize) {
    // A block size with the raw size and sector size it must print.
    struct Case {
        U16 block;
        const char* raw;
        const char* sector;
    };
    // A block size of 0 counts as 512. With 520, 2048 blocks are 1064960 bytes or 1.015625 MB,
    // printed as 1.015: the digits are cut, not rounded.
    const Case cases[] = {
        {0, "1.000 MB [0x800 Sectors]", "512B"},
        {512, "1.000 MB [0x800 Sectors]", "512B"},
        {520, "1.015 MB [0x800 Sectors]", "520B"},
        {528, "1.031 MB [0x800 Sectors]", "528B"},
        {4096, "8.000 MB [0x800 Sectors]", "4 KB"},
        {2048, "4.000 MB [0x800 Sectors]", "2 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        // A fresh Host each round, so no change carries over from the case before.
        Host host;
        host.pd.userDataBlockSize = c.block;
        const std::string text = report(host);
        EXPECT_TRUE(has(text, std::string("Raw size='") + c.raw + "'")) << text;
        EXPECT_TRUE(has(text, std::string("Sector Size='") + c.sector + "'")) << text;
    }
}

TEST_F(DriveDetail, PortsFollowTheBrokenPaths) {
    struct Case {
        // One bit per path: 1 means path 0 is broken, 2 means path 1.
        unsigned broken;
        const char* ports;
    };
    // The working path has linkSpeed and the other linkSpeedOther. With path 0 broken, port 1
    // therefore shows 12.0Gb/s and port 0 becomes 'Passive' at 6.0Gb/s, while the addresses stay
    // with their ports.
    const Case cases[] = {
        {0, "{Port=0;Status='Active';Linkspeed='12.0Gb/s';SAS address='0x1'},"
            "{Port=1;Status='Active';Linkspeed='6.0Gb/s';SAS address='0x2'}"},
        {2, "{Port=0;Status='Active';Linkspeed='12.0Gb/s';SAS address='0x1'},"
            "{Port=1;Status='Passive';Linkspeed='6.0Gb/s';SAS address='0x2'}"},
        {1, "{Port=0;Status='Passive';Linkspeed='6.0Gb/s';SAS address='0x1'},"
            "{Port=1;Status='Active';Linkspeed='12.0Gb/s';SAS address='0x2'}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        Host host;
        host.pd.pathInfo.count = 2;
        host.pd.pathInfo.isPathBroken = c.broken;
        host.pd.pathInfo.sasAddr[0] = 1;
        host.pd.pathInfo.sasAddr[1] = 2;
        const std::string text = report(host);
        EXPECT_TRUE(has(text, std::string("Multipath='Yes';Port Information=[") + c.ports + "]"))
            << text;
    }
    // With no paths the member stays in the report as an empty array.
    Host none;
    none.pd.pathInfo.count = 0;
    EXPECT_TRUE(has(report(none), "Port Information=[]"));
}

TEST_F(DriveDetail, PlaceOfTheDrive) {
    struct Case {
        const char* name;
        std::function<void(Host&)> change;
        const char* piece;
        // Whether the report should have the "IOM Port number" member; none of the places listed
        // here gives one.
        bool iomPort;
    };
    // An enclosure id of 0xFFFF means the drive sits in none, and the /e part drops out of its
    // name. The position is then '-', or 'Unavailable' when the controller cannot enumerate
    // enclosures. An enclosure missing from the list still keeps its number in the name.
    const Case cases[] = {
        {"direct", [](Host& h) { h.pd.enclDeviceId = 0xFFFF; },
         "Drive /c2/s4 Policies/Settings={Enclosure position='-'", false},
        {"directNoEnumeration",
         [](Host& h) {
             h.pd.enclDeviceId = 0xFFFF;
             h.ctrl.adapterOperations.supportEnclEnumeration = 0;
         },
         "Drive /c2/s4 Policies/Settings={Enclosure position='Unavailable'", false},
        {"unlisted", [](Host& h) { h.pd.enclDeviceId = 7; },
         "Drive /c2/e7/s4 Policies/Settings={Enclosure position='-'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        c.change(host);
        const std::string text = report(host);
        EXPECT_TRUE(has(text, c.piece)) << text;
        EXPECT_EQ(has(text, "IOM Port number"), c.iomPort);
    }
}

TEST_F(DriveDetail, NoReportForEnclosuresAndOtherDevices) {
    Host own;
    // A device whose enclosure id is its own id is the enclosure itself. It gives an empty report
    // with status 0, not an error.
    own.pd.enclDeviceId = own.pd.ref.deviceId;
    EXPECT_EQ(report(own), "{}");
    for (U8 type : {3, 13, 7}) {
        Host host;
        host.pd.scsiDevType = type;
        // The cast prints the type as a number; a U8 would go into the message as a character.
        EXPECT_EQ(report(host), "{}") << int(type);
    }
}

TEST_F(DriveDetail, FailedEnclosureListIsReturnedWithNothingAdded) {
    // (The controller record is held for the run once read, so only the
    // enclosure list can fail here.)
    Host encl;
    // The library's status comes back unchanged, and the output object stays empty rather than
    // half filled.
    encl.enclStatus = 0x8105;
    EXPECT_EQ(report(encl, 15, 0x8105), "{}");
}

TEST_F(DriveDetail, TapeReportIsOneFlatObject) {
    Host host;
    host.pd.scsiDevType = 1;
    // Printed as State='JBOD'.
    host.pd.fwState = 64;
    host.pd.linkSpeed = KX_PD_SPEED_PCIE_8GT;  // no tape speed
    // Compared as a whole, so any extra member, such as the row or the legend of a disk report,
    // would fail the test.
    EXPECT_EQ(report(host),
              "{Tape Drive /c2/e2/s4={Device Id=9;Slot No=4;SCSI Device Type='Tape';"
              "SAS address='0x5000c500aaaa0001';Interface Type='SAS';Link Speed='Unknown';"
              "Manufacturer Id='VENDOR  ';Model Number='PRODUCT NAME 1  ';SN='SERIAL-FROM-INQ';"
              "Firmware Revision='REV1';State='JBOD';Inquiry Data='" +
                  [] {
                      std::string zeros;
                      for (int i = 0; i < 128; ++i)
                          zeros += "00 ";
                      return zeros;
                  }() +
                  "'}}");
}

TEST_F(DriveDetail, SataIdentityGivesModelAndFirmware) {
    Host host;
    host.pd.state.intf = 3;
    host.pd.interfaceType = 3;
    host.answerSata = true;
    std::string text = report(host);
    // The 40-character model loses its trailing blanks, while the 8-character firmware below keeps
    // them.
    EXPECT_TRUE(has(text, "Model Number='SATA MODEL X'")) << text;
    EXPECT_TRUE(has(text, "Firmware Revision='FW01    '")) << text;
    EXPECT_TRUE(has(text, "NCQ setting='N/A'")) << text;
    // Without the identity: the inquiry's product and revision.
    host.answerSata = false;
    text = report(host);
    EXPECT_TRUE(has(text, "Model Number='PRODUCT NAME 1  '")) << text;
    EXPECT_TRUE(has(text, "Firmware Revision='REV1'")) << text;
}

TEST_F(DriveDetail, NvmeWithoutIdentifyTakesTheInquiry) {
    Host host;
    // The NVMe identify request is refused by the host's handler, so the model must come from the
    // inquiry data in the record.
    host.pd.state.intf = 5;
    host.pd.interfaceType = 5;
    host.pd.linkSpeed = KX_PD_SPEED_PCIE_8GT;
    host.pd.deviceSpeed = KX_PD_SPEED_PCIE_8GT;
    const std::string text = report(host);
    EXPECT_TRUE(has(text, "Model Number='PRODUCT NAME 1  '")) << text;
    // PCIe speeds are given in GT/s, for the drive as well as for its port.
    EXPECT_TRUE(has(text, "Device Speed='8.0GT/s';Link Speed='8.0GT/s'")) << text;
    EXPECT_TRUE(has(text, "Linkspeed='8.0GT/s'")) << text;
}

TEST_F(DriveDetail, SecurityAndDiagnosticsMembers) {
    Host host;
    // Needed along with the drive's own valid flag set below; the default host has neither, and
    // its SED members read 'N/A'.
    host.ctrl.adapterOperations.supportSecurity = 1;
    host.pd.security.securityInfoValidHBA = 1;
    // Gives FDE Type='None', yet SED Capable is still 'Yes', because that follows fdeCapable.
    host.pd.security.fdeType = 5;
    host.pd.security.fdeCapable = 1;
    // Printed as month-day-year and time without leading zeros, with a line break inside the
    // value.
    host.pd.shieldDiagCompletionTime = {2024, 3, 4, 5, 6, 7, 0};
    const std::string text = report(host);
    // In this report 'Locked' follows SED Enabled directly, where the default one has Secured and
    // Needs EKM Attention.
    EXPECT_TRUE(has(text,
                    "Successful diagnostics completion on='3-4-2024  5:6:7\n';FDE Type='None';"
                    "SED Capable='Yes';SED Enabled='No';Locked='No';PI Eligible='N/A'"))
        << text;
}

TEST_F(DriveDetail, IntegratedRaidControllerNamesNoConnector) {
    Host host;
    host.pd.properties.piEligible = 1;
    // The BBM member appears only with this flag set: the default host's report goes straight from
    // Other Error Count to Predictive Failure Count.
    host.pd.bbmErr.bbmErrCountSupported = 1;
    host.pd.bbmErr.bbmErrCount = 17;
    // Kind 16 gives the connector name as 'N/A', where the same connector indexes give an empty
    // name under kind 15.
    const std::string text = report(host, 16);
    EXPECT_TRUE(has(text, "Connector Name='N/A'")) << text;
    EXPECT_TRUE(has(text, "PI Eligible='Yes'")) << text;
    EXPECT_TRUE(has(text, "Other Error Count='N/A';BBM Error Count=17;")) << text;
}

}  // namespace
