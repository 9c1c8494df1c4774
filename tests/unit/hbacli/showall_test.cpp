// /cx show all of an HBA from one scripted adapter: the sections in their
// order, which step's failure the command reports, and the early print of a
// failed PCI read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtAlCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

using ojson = nlohmann::ordered_json;

struct ReportedShowAll : ITSwCtAlCp {
    // As the root processor runs it: the result holders emptied first, the
    // block printed after.
    int process(CpController* c, ParsedObject* p) override {
        objObj.Clear();
        arrStat.Clear();
        return handleOuput(ITSwCtAlCp::process(c, p), errorDesc);
    }
};

template <class Field, size_t N>
void setText(Field (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// An IT adapter with one enclosure (device 2) and one SAS disk in it
// (device 9); each answer can be made to fail.
struct Adapter {
    KX_CTRL_INFO info{};
    KX_CTRL_PROP prop{};
    KX_DRV_PCI_INFORMATION pci{};
    KX_DRV_DRIVER_VERSION driver{};
    KX_ENCL_LIST encls{};
    KX_PD_INFO disk{}, enclDevice{};
    U32 pciStatus = 0, driverStatus = 0, enclStatus = 0, pdListStatus = 0;
    int pciFailures = 0;

    Adapter() {
        info.pci.devId = 0xFFFF;  // no chip of the table
        info.pci.chipRevision[0] = 'B';
        info.pci.chipRevision[1] = '0';
        setText(info.productName, "HBA 9600-16i");
        setText(info.packageVersion, "30.00.00.00");
        info.hostInterface.PCIE = 1;
        info.hostInterface.portAddr[0] = 0x500605B00ABC0DEFULL;
        info.deviceInterface.SAS_12G = 1;
        info.maxConcurrentCmds = 128;
        info.adapterOperations.supportSecurity = 1;
        info.adapterOperations.supportEnclEnumeration = 1;
        info.pdMixSupport.ctrlSupportsSAS = 1;
        info.pdMixSupport.ctrlSupportsSATA = 1;
        prop.spinupDriveCount = 2;
        prop.spinupDelay = 6;
        pci.busNumber = 0x3B;
        pci.domainID = 1;
        setText(driver.driverName, "kxsas3");
        setText(driver.driverVersion, "40.00.00.00");
        encls.count = 1;
        encls.encl[0].deviceId = 2;
        encls.encl[0].type = 2;
        encls.encl[0].slotCount = 8;
        encls.encl[0].pdCount = 1;
        encls.encl[0].psCount = 2;
        encls.encl[0].enclConnectorIndex = 255;
        enclDevice.ref.deviceId = 2;
        enclDevice.enclDeviceId = 2;
        enclDevice.scsiDevType = 13;
        std::memcpy(enclDevice.inquiryData + 8, "VENDOR  ENCL PRODUCT    0001", 28);
        disk.ref.deviceId = 9;
        disk.enclDeviceId = 2;
        disk.slotNumber = 0;
        disk.state.intf = 2;
        disk.interfaceType = 2;
        disk.rawSize = 2048;
        disk.pathInfo.count = 1;
        disk.pathInfo.sasAddr[0] = 0x5000C500AAAA0001ULL;
        std::memcpy(disk.inquiryData + 8, "VENDOR  DISK PRODUCT    R001", 28);
    }

    // The controller names platform security; its pages are refused.
    void platformSec() { info.adapterOperationExt.adapterOperations5.supportPlatformSec = 1; }

    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE) {
                switch (p->cmd) {
                    case QJ_GET_CTRL_INFO:
                        std::memcpy(p->pData, &info, sizeof(info));
                        return 0;
                    case QJ_GET_CTRL_PROPERTIES:
                        std::memcpy(p->pData, &prop, sizeof(prop));
                        return 0;
                    case QJ_GET_PCI_INFO:
                        if (pciStatus != 0)
                            ++pciFailures;
                        else
                            std::memcpy(p->pData, &pci, sizeof(pci));
                        return pciStatus;
                    case QJ_GET_DRIVER_VER:
                        if (driverStatus == 0)
                            std::memcpy(p->pData, &driver, sizeof(driver));
                        return driverStatus;
                    case QJ_GET_ENCL_LIST:
                        std::memcpy(p->pData, &encls, std::min<size_t>(p->dataSize, sizeof(encls)));
                        return enclStatus;
                    case QJ_GET_PD_LIST: {
                        if (pdListStatus != 0)
                            return pdListStatus;
                        auto* list = static_cast<KX_PD_LIST*>(p->pData);
                        list->count = 2;
                        list->size = 8 + 2 * sizeof(KX_PD_ADDRESS);
                        list->addr[0].deviceId = 2;
                        list->addr[0].enclDeviceId = 2;
                        (&list->addr[0])[1].deviceId = 9;
                        (&list->addr[0])[1].enclDeviceId = 2;
                        return 0;
                    }
                }
            }
            if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
                const U16 id = p->pdRef.deviceId;
                std::memcpy(p->pData, id == 2 ? &enclDevice : &disk, sizeof(KX_PD_INFO));
                return 0;
            }
            if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
                KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
                auto* inIn = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
                if (inIn->opCode == 0x07040000 &&
                    head->pageType == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING &&
                    head->pageNumber == 5) {
                    U8* page = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
                    auto* man5 = reinterpret_cast<MPI2_CONFIG_PAGE_MAN_5*>(page);
                    man5->Header.PageLength = 8;
                    man5->Header.PageNumber = 5;
                    man5->NumPhys = 16;
                    return 0;
                }
            }
            // Drive pass-through and connector tables: refused.
            return 0x800E;
        });
    }
};

struct ShowRun {
    int status = 0;
    std::string printed;
    ojson block;
    const ojson& controller() const { return block["Controllers"][0]; }
    std::vector<std::string> keys() const {
        std::vector<std::string> names;
        if (controller().contains("Response Data"))
            for (auto it = controller()["Response Data"].begin();
                 it != controller()["Response Data"].end(); ++it)
                names.push_back(it.key());
        return names;
    }
};

ShowRun run(Adapter& adapter, U8 kind = 15) {
    adapter.install();
    CmdObject cmd;
    ShowRun r;
    r.printed = hbaclitest::runProcessor<ReportedShowAll>(kind, cmd, &r.status);
    // The block is printed inside its XML envelope: entities stand for the
    // quotes.
    std::string text;
    const size_t at = r.printed.find('{');
    for (size_t i = at == std::string::npos ? r.printed.size() : at; i < r.printed.size(); ++i) {
        static const std::pair<const char*, char> entities[] = {
            {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
        bool replaced = false;
        for (const auto& e : entities) {
            const size_t n = std::strlen(e.first);
            if (r.printed.compare(i, n, e.first) == 0) {
                text += e.second;
                i += n - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            text += r.printed[i];
    }
    const size_t end = text.rfind('}');
    r.block = ojson::parse(text.substr(0, end == std::string::npos ? 0 : end + 1), nullptr, false);
    return r;
}

std::vector<std::string> keysOf(const ojson& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

TEST(HbaShowAll, SectionsComeInTheirOrder) {
    Adapter a;
    const ShowRun r = run(a);
    ASSERT_FALSE(r.block.is_discarded()) << r.printed;
    EXPECT_EQ(r.status, 0) << r.printed;
    EXPECT_EQ(r.controller()["Command Status"]["Status"], "Success");
    EXPECT_FALSE(r.controller()["Command Status"].contains("Detailed Status"));
    EXPECT_EQ(r.keys(), (std::vector<std::string>{
                            "Basics", "Version", "PCI Version", "Pending Images in Flash",
                            "Status", "Supported Adapter Operations", "Supported PD Operations",
                            "HwCfg", "Boot", "Capabilities", "Security Protocol properties",
                            "Enclosure Information", "Physical Device Information"}));
    const ojson& data = r.controller()["Response Data"];
    EXPECT_EQ(keysOf(data["Basics"]),
              (std::vector<std::string>{"Controller", "Adapter Type", "Model", "Serial Number",
                                        "Current System Date/time",
                                        "Concurrent commands supported", "SAS Address",
                                        "PCI Address"}));
    EXPECT_EQ(data["Basics"]["Controller"], 2);
    EXPECT_EQ(data["Basics"]["Adapter Type"], " UNKNOWN(B0)");
    EXPECT_EQ(data["Basics"]["Serial Number"], "NA");
    EXPECT_EQ(data["Basics"]["SAS Address"], " 500605b00abc0def");
    EXPECT_EQ(data["Basics"]["PCI Address"], "01:3b:00:00");
    // "Support Security" is written twice and keeps its first place.
    EXPECT_EQ(keysOf(data["Supported Adapter Operations"]),
              (std::vector<std::string>{
                  "Support more than 8 Phys", "Support Enclosure Enumeration",
                  "Support Allowed Operations", "Support Multipath", "Support Security",
                  "support EKM", "Support Secure Boot", "Support Platform Security",
                  "Support Package Stamp Mismatch Reporting", "Support PSOC Update",
                  "Support PSOC Part Information", "Support PSOC Version Information"}));
    EXPECT_EQ(data["Security Protocol properties"], ojson::parse(R"j({"Security Protocol":"None"})j"));
    EXPECT_EQ(data["Boot"], ojson::parse(R"j({"Max Drives to Spinup at One Time":2,
        "Maximum number of direct attached drives to spin up in 1 min":0,
        "Delay Among Spinup Groups (sec)":6})j"));
    EXPECT_EQ(data["Enclosure Information"],
              ojson::parse(R"j([{"EID":2,"State":"OK","Slots":8,"PD":1,"PS":2,"Fans":0,"TSs":0,
                  "Alms":0,"SIM":0,"ProdID":"ENCL PRODUCT","VendorSpecific":" "}])j"));
    // The enclosure device gets no detail, the disk does (the legend is
    // text output only).
    EXPECT_EQ(keysOf(data["Physical Device Information"]),
              (std::vector<std::string>{"Drive /c2/e2/s0",
                                        "Drive /c2/e2/s0 - Detailed Information"}));
    EXPECT_EQ(data["Capabilities"]["Supported Drives"], "SAS, SATA");
    EXPECT_FALSE(data["Capabilities"].contains("Max Number of VDs"));
}

// The command reports the step the detailed status holds: the most recent
// failing one. A failure is never reported as success.
TEST(HbaShowAll, TheMostRecentFailingStepIsTheCommands) {
    struct Case {
        const char* name;
        std::function<void(Adapter&)> fail;
        int status;
        const char* message;
        bool drives;
    };
    const Case cases[] = {
        {"none", [](Adapter&) {}, 0, nullptr, true},
        // (Controller record and properties are held for the run once
        // read; the security pages are read afresh.)
        {"platformSecurity", [](Adapter& a) { a.platformSec(); }, 0x800E,
         "Failed to get Security Protocol details", true},
        // Each drive's report needs the list too: no drive is reported.
        {"enclosures", [](Adapter& a) { a.enclStatus = 0x8105; }, 0x8105,
         "Failed to get Enclosure Info", false},
        {"drives", [](Adapter& a) { a.pdListStatus = 0x8005; }, 0x8005, "Failed to get PD Info",
         false},
        {"securityThenDrives",
         [](Adapter& a) {
             a.platformSec();
             a.pdListStatus = 0x8005;
         },
         0x8005, "Failed to get PD Info", false},
        {"driverVersion", [](Adapter& a) { a.driverStatus = 0x800B; }, 0x800B,
         "Failed to get Version Info", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adapter a;
        c.fail(a);
        const ShowRun r = run(a);
        ASSERT_FALSE(r.block.is_discarded()) << r.printed;
        EXPECT_EQ(r.status, c.status);
        const ojson& status = r.controller()["Command Status"];
        EXPECT_EQ(status["Status"], c.status ? "Failure" : "Success");
        if (c.message) {
            EXPECT_EQ(status["Detailed Status"],
                      ojson::parse(std::string(R"j([{"Ctrl":2,"Status":"Failed","ErrCd":)j") +
                                   std::to_string(c.status) + R"j(,"ErrMsg":")j" + c.message +
                                   R"j("}])j"));
        } else {
            EXPECT_FALSE(status.contains("Detailed Status"));
        }
        const std::vector<std::string> keys = r.keys();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "Physical Device Information"),
                  c.drives ? 1 : 0);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "Enclosure Information"),
                  a.enclStatus ? 0 : 1);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "Security Protocol properties"),
                  a.info.adapterOperationExt.adapterOperations5.supportPlatformSec ? 0 : 1);
        // A failed section keeps what was added before its read failed.
        if (a.driverStatus) {
            EXPECT_EQ(r.controller()["Response Data"]["Version"]["Driver Name"], "");
            EXPECT_EQ(r.controller()["Response Data"]["Version"]["Firmware Version"],
                      "30.00.00.00");
        }
    }
}

// A failed PCI read prints what was built so far at once; nothing later is
// printed, and the command still fails.
TEST(HbaShowAll, FailedPciReadPrintsAtOnce) {
    Adapter a;
    a.pciStatus = 0x8011;
    const ShowRun r = run(a);
    EXPECT_EQ(a.pciFailures, 2);  // the basics and the bus section both ask
    ASSERT_FALSE(r.block.is_discarded()) << r.printed;
    EXPECT_EQ(r.controller()["Command Status"]["Description"], "GetPciInfo Failed");
    EXPECT_EQ(r.controller()["Command Status"]["Status"], "Failure");
    EXPECT_FALSE(r.controller().contains("Response Data"));
    EXPECT_EQ(r.block["Controllers"].size(), 1u);
    EXPECT_EQ(r.status, 0x8011);
}

TEST(HbaShowAll, VersionRowsFollowTheImageComponents) {
    Adapter a;
    auto component = [&](int i, const char* name, const char* version) {
        setText(a.info.imageComponent[i].name, name);
        setText(a.info.imageComponent[i].version, version);
    };
    a.info.imageComponentCount = 7;
    component(0, "BIOS", "9.1");
    component(1, "APP", "30.1");
    component(2, "OTHER", "1.0");
    component(3, "BOOTLOAD", "2.0");
    component(4, "BTBL", "3.0");
    component(5, "NVDATA", "4.0");
    component(6, "APP", "30.2");
    a.info.pendingImageComponentCount = 2;
    setText(a.info.pendingImageComponent[0].name, "APP");
    setText(a.info.pendingImageComponent[1].name, "BIOS");
    a.info.deviceInterface.maxPciLinkSpeed = 5;
    a.info.adapterOperationExt.adapterOperations7.supportFwDowngradeGate = 1;
    a.info.minDownloadVersion = 0x01020304;
    const ShowRun r = run(a);
    const ojson& data = r.controller()["Response Data"];
    EXPECT_EQ(data["Version"], ojson::parse(R"j({"Firmware Package Build":"30.00.00.00",
        "Firmware Version":"30.2","Bios Version":"9.1","Bootloader Version":"2.0",
        "Boot Block Version":"3.0","NVDATA Version":"4.0","Driver Name":"kxsas3",
        "Driver Version":"40.00.00.00"})j"));
    EXPECT_EQ(data["Pending Images in Flash"]["Image name"], "APPBIOS");
    EXPECT_EQ(data["PCI Version"]["Device Interface"], "UNKNOWN");
    EXPECT_EQ(data["PCI Version"]["Host Interface"], "PCIE");
    EXPECT_EQ(data["Capabilities"]["Min Download Version"], "1.2.3.4");
}

TEST(HbaShowAll, IntegratedRaidShowsVolumeLimits) {
    Adapter a;
    a.info.maxLDs = 2;
    a.info.maxArms = 10;
    const ShowRun r = run(a, 16);
    const ojson& caps = r.controller()["Response Data"]["Capabilities"];
    EXPECT_EQ(keysOf(caps), (std::vector<std::string>{
                                "Supported Drives", "Enable JBOD", "Max Parallel Commands",
                                "Max SGE Count", "Max Data Transfer Size", "Max Arms Per VD",
                                "Max Spans Per VD", "Max Arrays", "Max VD per array",
                                "Max Number of VDs"}));
    EXPECT_EQ(caps["Max Number of VDs"], 2);
    EXPECT_EQ(caps["Enable JBOD"], "Not Allowed");
}

}  // namespace
