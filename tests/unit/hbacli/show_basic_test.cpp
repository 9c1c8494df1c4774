// The basic block of /cx show on an HBA, from one scripted adapter: which
// record field becomes which member, in order, and what a failed read
// leaves. (The controller record is held for the whole run; each test
// refreshes it first, and the file sorts after helpers_test.cpp, whose first
// test must be the first to read it.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"

namespace {

using hbaclitest::flat;

// The text in the field, NUL-padded; a text as long as the field fills it
// without an end.
template <class Field, size_t N>
void setText(Field (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// An adapter answering the controller record, PCI and driver commands and
// the pages the block reads; each can be made to fail.
struct ShowAdapter {
    KX_CTRL_INFO info{};
    KX_DRV_PCI_INFORMATION pci{};
    KX_DRV_DRIVER_VERSION driver{};
    MPI2_CONFIG_PAGE_MAN_0 man0{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_49 page49{};
    CLI_CONFIG_PAGE_EXT_MFG_PAGE_52 page52{};
    U32 infoStatus = 0, pciStatus = 0, driverStatus = 0, man0Status = 0;

    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO) {
                std::memcpy(p->pData, &info, sizeof(info));
                return infoStatus;
            }
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_PCI_INFO) {
                if (pciStatus == 0)
                    std::memcpy(p->pData, &pci, sizeof(pci));
                return pciStatus;
            }
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_DRIVER_VER) {
                if (driverStatus == 0)
                    std::memcpy(p->pData, &driver, sizeof(driver));
                return driverStatus;
            }
            if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
                KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
                U8* page = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
                const U32 room = fakehba::transferLength(p) - KX_SAS_CONFIG_PAGE_HEAD;
                auto answer = [&](const void* bytes, size_t size) {
                    std::memcpy(page, bytes, std::min<size_t>(room, size));
                };
                if (head->pageType == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING &&
                    head->pageNumber == 0) {
                    answer(&man0, sizeof(man0));
                    return man0Status;
                }
                if (head->pageNumber == 49)
                    answer(&page49, sizeof(page49));
                else if (head->pageNumber == 52)
                    answer(&page52, sizeof(page52));
                return 0;
            }
            ADD_FAILURE() << "unexpected command " << int(p->cmdType) << "/" << int(p->cmd);
            return 0x800E;
        });
        KX_CTRL_INFO read;
        getQjCtrlInfo(15, 0, &read, true);
    }
};

void setComponent(KX_CTRL_INFO& info, int i, const char* name, const char* version) {
    setText(info.imageComponent[i].name, name);
    setText(info.imageComponent[i].version, version);
}

// A board that names everything the block can show.
ShowAdapter fullBoard() {
    ShowAdapter a;
    setText(a.info.productName, "HBA 9500-8i");
    a.info.hostInterface.portAddr[0] = 0x500605B00ABC0DEFULL;
    setText(a.info.packageVersion, "24.00.00.00");
    a.info.imageComponentCount = 6;
    setComponent(a.info, 0, "APP", "24.00.00.01");
    setComponent(a.info, 1, "BIOS", "09.47.00.00");
    setComponent(a.info, 2, "NVDATA", "0e.01.30.28");
    setComponent(a.info, 3, "OTHER", "1.0");
    setComponent(a.info, 4, "FCODE", "01.00.30.00");
    setComponent(a.info, 5, "APP", "24.00.00.02");  // replaces the first, in place
    auto& ops6 = a.info.adapterOperationExt.adapterOperations6;
    ops6.supportPSoCVersionInfo = 1;
    ops6.supportPSoCPartInfo = 1;
    ops6.supportPackageIncompatibilityReporting = 1;
    a.info.adapterStatus2.packageStampMismatchError = 1;
    a.info.adapterOperationExt.adapterOperations5.supportPlatformSec = 1;
    a.info.pSoC.firmwareVer = 0x1A2;
    setText(a.info.pSoC.partNumber, "CY8C4245");
    a.info.pci.vendorId = 0x1000;
    a.info.pci.devId = 0xE6;
    a.info.pci.subVendorId = 0x1000;
    a.info.pci.subDevId = 0x4010;
    a.pci.busNumber = 0x3B;
    a.pci.deviceNumber = 1;
    a.pci.functionNumber = 2;
    a.pci.domainID = 0x10;
    setText(a.driver.driverName, "kxsas3");
    setText(a.driver.driverVersion, "17.00.01.00");
    setText(a.man0.BoardName, "HBA 9500-8i");
    setText(a.man0.BoardTracerNumber, "SP12345678901234");  // all 16 bytes used
    a.page49.Flags = KX_PSEC_PROTOCOL_SPDM;
    a.page52.NumVersionRecords = 1;
    a.page52.VersionRecord[0].majorVer = 1;
    a.page52.VersionRecord[0].minorVer = 2;
    return a;
}

std::string member(const std::string& text, const std::string& name) {
    const size_t at = text.find(name + "=");
    if (at == std::string::npos)
        return "<none>";
    const size_t from = at + name.size() + 1;
    return text.substr(from, text.find_first_of(";}", from) - from);
}

TEST(HbaCtrlShow, BasicBlockMembersInOrder) {
    ShowAdapter a = fullBoard();
    a.install();
    ITSwCtPrCp cp;
    json::Object out;
    EXPECT_EQ(cp.getBasicCtrlInfo(15, 0, out), 0);
    std::string text = flat(out);
    const std::string time = member(text, "System Time");
    EXPECT_EQ(time.size(), std::string("'01/02/2026 03:04:05'").size()) << time;
    text.replace(text.find(time), time.size(), "'<now>'");
    EXPECT_EQ(text,
              "{Product Name='HBA 9500-8i';Serial Number='NA';SAS Address=' 500605b00abc0def';"
              "PCI Address='10:3b:01:02';System Time='<now>';FW Package Build='24.00.00.00';"
              "FW Version='24.00.00.02';BIOS Version='09.47.00.00';"
              "NVDATA Version='0e.01.30.28';FCODE Version='01.00.30.00';"
              "PSOC FW Version='0x01A2';PSOC Part Number='CY8C4245';Driver Name='kxsas3';"
              "Driver Version='17.00.01.00';Bus Number=59;Device Number=1;Function Number=2;"
              "Domain ID=16;Vendor Id=4096;Device Id=230;SubVendor Id=4096;SubDevice Id=16400;"
              "Board Name='HBA 9500-8i';Board Assembly='N/A';"
              "Board Tracer Number='SP12345678901234';Security Protocol='SPDM-1.02.00';"
              "Package Stamp Mismatch='Yes'}");
}

// What each failing read leaves: the PCI and driver reads zeroes, the board
// page the end of the block.
TEST(HbaCtrlShow, FailedReadsLeaveTheirShare) {
    struct Case {
        const char* name;
        void (*fail)(ShowAdapter&);
        int status;
        const char* present;
        const char* absent;
        const char* pciAddress;
    };
    const Case cases[] = {
        {"pci", [](ShowAdapter& a) { a.pciStatus = 0x800A; }, 0, "Board Name", "", "'00:00:00:00'"},
        {"driver", [](ShowAdapter& a) { a.driverStatus = 0x800E; }, 0, "Driver Name=''", "",
         "'10:3b:01:02'"},
        {"board page", [](ShowAdapter& a) { a.man0Status = 0x4022; }, 0x4022, "SubDevice Id",
         "Board Name", "'10:3b:01:02'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowAdapter a = fullBoard();
        c.fail(a);
        a.install();
        ITSwCtPrCp cp;
        json::Object out;
        EXPECT_EQ(cp.getBasicCtrlInfo(15, 0, out), c.status);
        const std::string text = flat(out);
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        if (*c.absent) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        }
        EXPECT_EQ(member(text, "PCI Address"), c.pciAddress);
    }
}

// Without the capability bits the optional members stay out, and a board
// without platform security names none.
TEST(HbaCtrlShow, OptionalMembersFollowTheirBits) {
    ShowAdapter a = fullBoard();
    a.info.adapterOperationExt.adapterOperations6 = {};
    a.info.adapterOperationExt.adapterOperations5.supportPlatformSec = 0;
    setText(a.info.serialNo, "SN1");
    a.install();
    ITSwCtPrCp cp;
    json::Object out;
    EXPECT_EQ(cp.getBasicCtrlInfo(15, 0, out), 0);
    const std::string text = flat(out);
    for (const char* absent : {"PSOC FW Version", "PSOC Part Number", "Package Stamp Mismatch"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_EQ(member(text, "Security Protocol"), "'None'");
    EXPECT_EQ(member(text, "Serial Number"), "'SN1'");
}

}  // namespace
