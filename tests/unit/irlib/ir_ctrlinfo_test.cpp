// The integrated-RAID library's controller information: KX_CTRL_INFO over
// variants of IOC page 6 and manufacturing pages 4 and 10, properties and
// manufacturing defaults, the emulated firmware commands and their
// configuration-page pass-throughs, PHYs and connectors, health, and the
// helpers: stripe codes, chip names, the PCI bus type, the extended-image
// chain.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrPages.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"

using irctrl::Json;
using irctrl::kCtrl;

namespace {

// Copies the value byte by byte in the machine's own order, so `at` need not be aligned. Nothing
// checks the range: `at` plus the size of T must stay within the vector. T decides how many bytes
// change, so callers name it, as in put<U32>.
template <typename T>
void put(std::vector<U8>& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// Changes bytes of one of the adapter's pages.
void patchPage(Json& ir, const std::string& key, const std::function<void(std::vector<U8>&)>& change) {
    // The page goes from hex text to bytes and back, and the "current" text alone is replaced, so
    // the page's attribute and version stay as the fixture gave them. The page must already be
    // there, since pageBytes throws on an unknown key. This edits the host description, so it has
    // to run before the library is initialised.
    std::vector<U8> bytes = irctrl::pageBytes(ir, key);
    change(bytes);
    ir["pages"][key]["current"] = irtest::hex(bytes);
}

// The adapter without volume support: IOC page 6 and the facts say 0.
void noVolumes(Json& ir) {
    ir["iocFacts"]["maxVolumes"] = 0;
    // The volume and spare entries go along with the limit, so that the description does not list
    // volumes on an adapter whose maximum is 0.
    ir.erase("volumes");
    ir.erase("hotSpares");
    // Byte 22 of IOC page 6 is the page's own volume limit; it has to agree with the facts above.
    patchPage(ir, "1/6", [](std::vector<U8>& p) { p[22] = 0; });
}

// Asks for the controller record through the library's command entry. With a null `status` a
// failing call is reported here; with a pointer the code is handed to the caller, who must check
// it, and the record comes back either way.
std::unique_ptr<KX_CTRL_INFO> ctrlInfo(U32* status = nullptr) {
    auto info = std::make_unique<KX_CTRL_INFO>();
    // The 0xEE fill makes a field that the library leaves unwritten differ from a field it sets to
    // 0. Without it, the many checks for 0 could pass on memory that happened to be clear.
    std::memset(info.get(), 0xEE, sizeof *info);
    const U32 rc = irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl, info.get(), sizeof *info);
    if (status != nullptr)
        *status = rc;
    else
        EXPECT_EQ(0u, rc);
    return info;
}

// A DCMD pass-through of the tool: `opcode` over `length` bytes at `data`.
U32 dcmd(U32 opcode, void* data, U32 length, U8 modify = 0, U32 dataSize = sizeof(QJ_DCMD_INPUT_T)) {
    // Two lengths are in play: `length` is the size of the command's data, while `dataSize` is the
    // size of the input record that describes it, and a test can make either one wrong alone. The
    // modify flag travels in the first byte parameter, outside the input record.
    QJ_DCMD_INPUT_T in{};
    in.opCode = opcode;
    in.dataTransferLength = length;
    in.pData = data;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PASSTHRU_CMD_TYPE;
    p.cmd = QJ_DCMD_PASSTHRU;
    p.ctrlId = kCtrl;
    p.cmdParam_1b[0] = modify;
    p.pData = &in;
    p.dataSize = dataSize;
    return qjir::ProcessLibCommandIR3(&p);
}

// The configuration-page pass-through record with room for `pageBytes`.
struct ConfigPage {
    std::vector<U8> bytes;
    // Head and page body share one zeroed buffer, and size() counts both. page() and body() point
    // into the vector, so it must not be resized while either pointer is in use.
    explicit ConfigPage(U32 pageBytes) : bytes(KX_SAS_CONFIG_PAGE_HEAD + pageBytes, 0) {}
    KX_SAS_CONFIG_PAGE* page() { return reinterpret_cast<KX_SAS_CONFIG_PAGE*>(bytes.data()); }
    U8* body() { return bytes.data() + KX_SAS_CONFIG_PAGE_HEAD; }
    U32 size() const { return U32(bytes.size()); }
};

}  // namespace

// ---- the controller record ---------------------------------------------------------------------

namespace {
void recordOfTheFixture() {
    irctrl::start();
    const auto info = ctrlInfo();
    EXPECT_EQ(0x1F3C, info->pci.vendorId);
    EXPECT_EQ(0x00E6, info->pci.devId);
    // The name follows from device 0x00E6 at revision 0, the same pair that ChipRevisionNames
    // expects to give "X0". Two characters are compared, without a terminator.
    EXPECT_EQ(0, std::memcmp(info->pci.chipRevision, "X0", 2));
    EXPECT_EQ(1, info->hostInterface.PCIE);  // the stand-in's capability list
    EXPECT_EQ(0, info->hostInterface.PCIX);
    EXPECT_EQ(1, info->hostInterface.portCount);
    EXPECT_EQ(1, info->deviceInterface.SATA_1_5G);
    EXPECT_EQ(0, info->deviceInterface.SATA_6G);
    EXPECT_EQ(8, info->deviceInterface.portCount);
    EXPECT_EQ(0, info->adapterOperations.supportMoreThan8Phys);
    // The name has 15 characters, so comparing 16 also checks that it ends there.
    EXPECT_EQ(0, std::strncmp(info->productName, "RAID 9600-8i IR", 16));
    EXPECT_EQ(0, std::strncmp(info->serialNo, "SP31205678", 16));
    EXPECT_EQ(2, info->maxLDs);
    EXPECT_EQ(1, info->maxLdsPerArray);
    EXPECT_EQ(2, info->partitionsInDDF);
    EXPECT_EQ(1, info->hwPresent.nvram);
    EXPECT_EQ(1, info->hwPresent.flash);
    // One RAID 1 volume, optimal, of two good members.
    EXPECT_EQ(1, info->ldPresentCount);
    EXPECT_EQ(0, info->ldDegradedCount);
    EXPECT_EQ(0, info->ldOfflineCount);
    EXPECT_EQ(0, info->pdDiskFailedCount);
    EXPECT_EQ(0, info->pdDiskPredFailureCount);
    EXPECT_EQ(1, info->raidLevels.raidLevel_0);
    EXPECT_EQ(1, info->raidLevels.raidLevel_1);
    EXPECT_EQ(1, info->raidLevels.raidLevel_1E);
    EXPECT_EQ(1, info->raidLevels.raidLevel_1E_RLQ0);
    EXPECT_EQ(1, info->raidLevels.raidLevel_00_unsupported);
    // The limits of IOC page 6: RAID 0 2-8, RAID 1 2, RAID 1E 3-8, 64 KiB.
    EXPECT_EQ(2, info->pdsForRaidLevels.minPdRaidLevel_0);
    EXPECT_EQ(8, info->pdsForRaidLevels.maxPdRaidLevel_0);
    EXPECT_EQ(2, info->pdsForRaidLevels.minPdRaidLevel_1);
    EXPECT_EQ(2, info->pdsForRaidLevels.maxPdRaidLevel_1);
    EXPECT_EQ(3, info->pdsForRaidLevels.minPdRaidLevel_1E);
    EXPECT_EQ(8, info->pdsForRaidLevels.maxPdRaidLevel_1E);
    EXPECT_EQ(3, info->pdsForRaidLevels.minPdRaidLevel_1E_RLQ0);
    // The code is the exponent of a count of 512-byte sectors: 2^7 = 128 sectors make 64 KiB.
    // Minimum and maximum agree because the page offers a single stripe size.
    EXPECT_EQ(7, info->stripeSizeOptions.min);
    EXPECT_EQ(7, info->stripeSizeOptions.max);
    EXPECT_EQ(2, info->maxGlobalHSPs);
    EXPECT_EQ(8, info->maxArms);
    EXPECT_EQ(1, info->maxSpans);
    EXPECT_EQ(2, info->maxArrays);
    // This size depends on manufacturing page 4 being readable; recordFailures expects 64 when
    // that read fails.
    EXPECT_EQ(512, info->ddfSize);
    EXPECT_EQ(1, info->adapterOperations.foreignConfigImport);
    EXPECT_EQ(1, info->adapterOperations.globalHotSpares);
    EXPECT_EQ(1, info->adapterOperations.supportMultipath);
    EXPECT_EQ(1, info->adapterOperations.supportOddEveninRAID1E);
    EXPECT_EQ(1, info->adapterOperations.supportOCEwithNoDriveAddition);
    EXPECT_EQ(1, info->adapterOperations.supportAllowedOps);
    EXPECT_EQ(1, info->adapterOperations.supportEnclEnumeration);
    EXPECT_EQ(0, info->adapterOperations2.supportPIcontroller);
    EXPECT_EQ(1, info->adapterOperations2.supportExtEnclDrvCount);
    EXPECT_EQ(1, info->ldOperations.diskCachePolicy);
    EXPECT_EQ(1, info->pdOperations.forceOnline);
    EXPECT_EQ(1, info->adapterStatus.supportPdFwDownload);
    // The properties of manufacturing page 4 (resync rate 0x80).
    EXPECT_EQ(0x80, info->properties.rebuildRate);
    EXPECT_EQ(1, info->properties.loadBalanceMode);
    // The running firmware's header (FWVersion 0x18000100) and IO unit page 0.
    std::string app, nvdata;
    // The count comes from the library, so the loop is also held to 8 entries, lest a wrong count
    // lead past the component table.
    for (U32 i = 0; i < info->imageComponentCount && i < 8; ++i) {
        // The fourth character compared is a blank, so a longer name that merely begins with APP
        // does not match.
        if (std::strncmp(info->imageComponent[i].name, "APP ", 4) == 0)
            app = info->imageComponent[i].version;
        if (std::strncmp(info->imageComponent[i].name, "NVDATA", 6) == 0)
            nvdata = info->imageComponent[i].version;
    }
    // Each byte of the version word is printed as a two-digit decimal: 0x18000100 gives 24, 00, 01
    // and 00.
    EXPECT_EQ("24.00.01.00", app);
    EXPECT_FALSE(nvdata.empty());
    EXPECT_STREQ("24.00.01.00", info->packageVersion);
    EXPECT_GT(info->flashSize, 0);
}
}  // namespace
TEST(IrCtrlInfo, RecordOfTheFixture) { IR_ISOLATED(recordOfTheFixture); }

namespace {
// One changed adapter and what its record must show: `change` edits the host description before
// the library starts, `check` looks at the finished record, and `what` names the case in a
// failure.
struct Variant {
    const char* what;
    std::function<void(Json&)> change;
    std::function<void(const KX_CTRL_INFO&)> check;
};

// The first entry has to stay the one without volume support, because runVariant makes an extra
// check for index 0. Add new variants after it.
const Variant kVariants[] = {
    {"MaxVolumes 0: IT rules", noVolumes,
     [](const KX_CTRL_INFO& i) {
         // The volume limits, RAID levels and spares all fall to 0, while multipath support below
         // stays on, so the zeroes are a choice by firmware kind and not an empty record.
         EXPECT_EQ(0, i.maxLDs);
         EXPECT_EQ(0, i.partitionsInDDF);
         EXPECT_EQ(0, i.raidLevels.raidLevel_0);
         EXPECT_EQ(0, i.raidLevels.raidLevel_1);
         EXPECT_EQ(0, i.raidLevels.raidLevel_1E);
         EXPECT_EQ(1, i.adapterOperations.supportMultipath);
         EXPECT_EQ(0, i.adapterOperations.foreignConfigImport);
         EXPECT_EQ(0, i.adapterOperations.globalHotSpares);
         EXPECT_EQ(0, i.hwPresent.nvram);
         EXPECT_EQ(0, i.stripeSizeOptions.min);
         EXPECT_EQ(0, i.maxArrays);
         EXPECT_EQ(0, i.ldPresentCount);
         // IT firmware's properties.
         EXPECT_EQ(1, i.properties.disableAutoRebuild);
         // The unchanged adapter reports 0x80 here, from a manufacturing page 4 that this variant
         // does not touch, so the page's rate is passed over when there is no volume support.
         EXPECT_EQ(0, i.properties.rebuildRate);
     }},
    {"manufacturing page 4 takes RAID 0 and RAID 1E away",
     [](Json& ir) { patchPage(ir, "9/4", [](std::vector<U8>& p) { p[8] = 0x08 | 0x20; }); },
     [](const KX_CTRL_INFO& i) {
         EXPECT_EQ(0, i.raidLevels.raidLevel_0);
         EXPECT_EQ(1, i.raidLevels.raidLevel_1);
         EXPECT_EQ(0, i.raidLevels.raidLevel_1E);
         // The RLQ0 form of RAID 1E goes away together with RAID 1E itself.
         EXPECT_EQ(0, i.raidLevels.raidLevel_1E_RLQ0);
     }},
    {"IOC page 6 without RAID 1",
     [](Json& ir) { patchPage(ir, "1/6", [](std::vector<U8>& p) { p[4] = 0x07; }); },
     [](const KX_CTRL_INFO& i) {
         // The value 0x07 keeps the low three bits of byte 4 and clears the rest, which takes RAID
         // 1 away and leaves RAID 0 and RAID 1E in place.
         EXPECT_EQ(1, i.raidLevels.raidLevel_0);
         EXPECT_EQ(0, i.raidLevels.raidLevel_1);
         EXPECT_EQ(1, i.raidLevels.raidLevel_1E);
     }},
    {"OEM switches of manufacturing page 10",
     [](Json& ir) { patchPage(ir, "9/10", [](std::vector<U8>& p) { p[12] = 0x03; p[13] = 0x01; }); },
     [](const KX_CTRL_INFO& i) {
         // The two low bits of byte 12 switch features off, while bit 0 of byte 13 switches
         // protection information on, both as a capability and as a property. This works with the
         // fixture's own byte 4; the next variant clears that byte.
         EXPECT_EQ(0, i.adapterOperations.supportOddEveninRAID1E);
         EXPECT_EQ(0, i.adapterOperations.supportOCEwithNoDriveAddition);
         EXPECT_EQ(1, i.adapterOperations2.supportPIcontroller);
         EXPECT_EQ(1, i.properties.OnOffProperties.enablePI);
     }},
    {"switches without an OEM count for nothing",
     [](Json& ir) { patchPage(ir, "9/10", [](std::vector<U8>& p) { p[4] = 0; p[12] = 0x03; p[13] = 0x01; }); },
     [](const KX_CTRL_INFO& i) {
         // Bytes 12 and 13 hold the same switches as in the variant before, but byte 4 is 0, so
         // the features keep the values they have in the unchanged adapter.
         EXPECT_EQ(1, i.adapterOperations.supportOddEveninRAID1E);
         EXPECT_EQ(1, i.adapterOperations.supportOCEwithNoDriveAddition);
         EXPECT_EQ(0, i.adapterOperations2.supportPIcontroller);
     }},
    {"a 16 KiB stripe and other limits",
     [](Json& ir) {
         patchPage(ir, "1/6", [](std::vector<U8>& p) {
             // The word at 28 is a bit map of stripe sizes. 0x20 is bit 5, and 2^5 = 32 sectors of
             // 512 bytes make 16 KiB, hence the code 5 expected below.
             put<U32>(p, 28, 0x20);
             // Byte 8 carries the largest RAID 0 drive count, byte 12 the smallest, and byte 20
             // the number of global hot spares.
             p[8] = 10;
             p[12] = 3;
             p[20] = 1;
         });
     },
     [](const KX_CTRL_INFO& i) {
         EXPECT_EQ(5, i.stripeSizeOptions.min);
         EXPECT_EQ(5, i.stripeSizeOptions.max);
         EXPECT_EQ(3, i.pdsForRaidLevels.minPdRaidLevel_0);
         EXPECT_EQ(10, i.pdsForRaidLevels.maxPdRaidLevel_0);
         // The widest array grows from 8 to 10 along with the RAID 0 maximum.
         EXPECT_EQ(10, i.maxArms);
         EXPECT_EQ(1, i.maxGlobalHSPs);
     }},
    {"firmware too old for IOC page 6",
     [](Json& ir) {
         // With these versions the record is still delivered with status 0, but the volume limits
         // and levels read as though the adapter had no volume support, even though page 6 itself
         // is unchanged.
         ir["iocFacts"]["msgVersion"] = "0x0105";
         ir["iocFacts"]["headerVersion"] = "0x0C00";
     },
     [](const KX_CTRL_INFO& i) {
         EXPECT_EQ(0, i.maxLDs);
         EXPECT_EQ(0, i.raidLevels.raidLevel_1);
         EXPECT_EQ(1, i.adapterOperations.supportMultipath);
     }},
    {"a degraded volume with an offline member",
     [](Json& ir) {
         ir["volumes"][0]["state"] = "degraded";
         ir["volumes"][0]["memberStates"] = {"optimal", "offline"};
     },
     [](const KX_CTRL_INFO& i) {
         // The volume counts as present as well as degraded; the two counts are not exclusive. The
         // offline member is the one drive counted as failed.
         EXPECT_EQ(1, i.ldPresentCount);
         EXPECT_EQ(1, i.ldDegradedCount);
         EXPECT_EQ(0, i.ldOfflineCount);
         EXPECT_EQ(1, i.pdDiskFailedCount);
     }},
    {"a failed volume",
     [](Json& ir) {
         ir["volumes"][0]["state"] = "failed";
         ir["volumes"][0]["memberStates"] = {"missing", "offline"};
     },
     [](const KX_CTRL_INFO& i) {
         // A failed volume is still present and is counted as offline. Missing and offline members
         // both count as failed drives, hence 2.
         EXPECT_EQ(1, i.ldPresentCount);
         EXPECT_EQ(1, i.ldOfflineCount);
         EXPECT_EQ(2, i.pdDiskFailedCount);
     }},
    {"NVDATA default and persistent versions differ",
     [](Json& ir) {
         patchPage(ir, "0/0", [](std::vector<U8>& p) {
             // The word at 12 is the default version and the one at 16 the persistent version.
             // 0x0A000200 prints as 10.00.02.00. Because the two differ, the record names both.
             put<U32>(p, 12, 0x0A000200);
             put<U32>(p, 16, 0x0A000300);
         });
     },
     [](const KX_CTRL_INFO& i) {
         std::string nvdata;
         for (U32 n = 0; n < i.imageComponentCount && n < 8; ++n)
             if (std::strncmp(i.imageComponent[n].name, "NVDATA", 6) == 0)
                 nvdata.assign(i.imageComponent[n].version, strnlen(i.imageComponent[n].version, 32));
         // The text is kept to the 32 characters the record's field holds.
         EXPECT_EQ(std::string("10.00.02.00 (default) 10.00.03.00 (persistent)").substr(0, 32), nvdata);
     }},
    {"no serial number: the first phy's address",
     [](Json& ir) { patchPage(ir, "9/0", [](std::vector<U8>& p) { std::memset(p.data() + 60, 0, 16); }); },
     [](const KX_CTRL_INFO& i) {
         // Sixteen hex digits fill the compared part of the serial number and leave no room for a
         // terminator there. The bounded string supplies one, so strlen cannot run on into the
         // next field.
         EXPECT_EQ(16u, std::strlen(std::string(i.serialNo, 16).c_str()));
         char text[17];
         qjir::FormatSASAddr(i.hostInterface.portAddr[0], text);
         EXPECT_EQ(0, std::strncmp(i.serialNo, text, 16));
     }},
};

void runVariant(size_t n) {
    irctrl::start(kVariants[n].change);
    // Marked after the start, so the requests of the initialisation do not count in the check
    // below.
    const size_t m = irctrl::mark();
    const auto info = ctrlInfo();
    kVariants[n].check(*info);
    // Page type 15 and the extended type 0x16 are folded into one number, 15 * 256 + 22 = 3862, so
    // a single comparison covers both. A request that lacks a member counts as 0 there and cannot
    // match.
    if (n == 0) {
        // Without volume support no RAID page is asked.
        for (const Json& l : irctrl::configs(m))
            EXPECT_NE(15 * 256 + 0x16, l.value("pageType", 0) * 256 + l.value("extPageType", 0)) << l.dump();
    }
}
}  // namespace

TEST(IrCtrlInfo, RecordOverPageVariants) {
    // Each variant starts a host of its own, since its change has to be in the description before
    // the library reads the pages.
    for (size_t n = 0; n < sizeof kVariants / sizeof kVariants[0]; ++n) {
        SCOPED_TRACE(kVariants[n].what);
        IR_ISOLATED([n] { runVariant(n); });
    }
}

namespace {
void recordFailures() {
    irctrl::start();
    struct Case {
        const char* what;
        const char* rule;
        // A failing IOC status comes back with 0x4000 added: 34 is 0x22 and gives 0x4022, and 2
        // gives 0x4002. A request without a reply ends in an operating-system error instead.
        U32 want;
    };
    // IOC page 0 and manufacturing pages 0 and 5 end the record; the RAID
    // pages and the optional ones only leave fields as they were.
    const Case cases[] = {
        {"IOC page 0", R"({"kind":"mpi","function":4,"pageKey":"1/0","action":1,"iocStatus":34})", 0x4022},
        {"manufacturing page 0", R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"iocStatus":2})", 0x4002},
        {"manufacturing page 5", R"({"kind":"mpi","function":4,"pageKey":"9/5","action":1,"noReply":true})",
         QJ_STATUS_OS_CMD_FAILED},
        {"RAID configuration page", R"({"kind":"mpi","function":4,"pageKey":"15/0x16/0","iocStatus":2})", 0},
        {"volume page", R"({"kind":"mpi","function":4,"pageKey":"8/0","iocStatus":2})", 0},
        {"manufacturing page 4", R"({"kind":"mpi","function":4,"pageKey":"9/4","iocStatus":2})", 0},
    };
    for (const Case& c : cases) {
        // The rule of the case before would otherwise still be in force, and a failure of a
        // required page would hide the result for an optional one.
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        // Sent again, not answered from the reads the run made before it.
        qjcore::QJDropAllReads(qjir::IrChannel());
        U32 rc = 0;
        // The status is taken over here so that an expected failure does not count as a test
        // failure inside ctrlInfo.
        const auto info = ctrlInfo(&rc);
        EXPECT_EQ(c.want, rc) << c.what;
        const std::string what = c.what;
        if (what == "RAID configuration page") {
            // The record was filled with 0xEE, so a 0 here was written by the library: no volume
            // is counted when the configuration page cannot be read.
            EXPECT_EQ(0, info->ldPresentCount);
        } else if (what == "manufacturing page 4") {
            // The size is 512 when manufacturing page 4 can be read.
            EXPECT_EQ(64, info->ddfSize);
        }
    }
    // The faults go first, so that the status below comes from the null data pointer and not from
    // a failing page.
    hvksim::clearFaults();
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl));
}
}  // namespace
TEST(IrCtrlInfo, RequiredAndOptionalPages) { IR_ISOLATED(recordFailures); }

// ---- properties and manufacturing defaults -----------------------------------------------------

namespace {
// Runs the same page changes under both kinds of firmware rules, so the differences in the results
// come from the missing volume support alone.
void properties(bool itRules) {
    irctrl::start([&](Json& ir) {
        if (itRules)
            noVolumes(ir);
        patchPage(ir, "9/4", [](std::vector<U8>& p) {
            // Sets bits 10 and 11 of the word at 8, which hold the coercion mode: 3 << 10 is 0xC00
            // and comes back as mode 3. The other bits of the word become 0.
            put<U32>(p, 8, 3u << 10);
            put<U32>(p, 80, 0x4);
            // This one byte supplies the rebuild, consistency-check and background-initialisation
            // rates, all expected as 30 below.
            p[101] = 30;
        });
        patchPage(ir, "9/10", [](std::vector<U8>& p) { p[12] = 0x04; p[13] = 0x01; });
    });
    KX_CTRL_PROP prop;
    std::memset(&prop, 0xEE, sizeof prop);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl, &prop, 63));
    // A buffer that is too short is refused before a byte of it is written.
    EXPECT_EQ(0xEE, reinterpret_cast<U8*>(&prop)[0]);
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, kCtrl, &prop, sizeof prop));
    // These three hold under both kinds of rules; the branches below hold the values that differ.
    EXPECT_EQ(1, prop.loadBalanceMode);
    EXPECT_EQ(1, prop.OnOffProperties.copyBackDisabled);
    EXPECT_EQ(1, prop.disableBatteryWarning);
    if (itRules) {
        EXPECT_EQ(1, prop.disableAutoRebuild);
        // The page says rate 30, mode 3 and protection information on, yet under IT rules each of
        // them reads as 0.
        EXPECT_EQ(0, prop.rebuildRate);
        EXPECT_EQ(0, prop.coercionMode);
        EXPECT_EQ(0, prop.OnOffProperties.enablePI);
    } else {
        EXPECT_EQ(30, prop.rebuildRate);
        EXPECT_EQ(30, prop.ccRate);
        EXPECT_EQ(30, prop.bgiRate);
        EXPECT_EQ(3, prop.coercionMode);
        EXPECT_EQ(1, prop.disableAutoRebuild);
        EXPECT_EQ(1, prop.OnOffProperties.enablePI);
    }
    // The record takes 76 bytes and the buffer has 80, so the last four show whether anything is
    // written past the record. A length of 75 is refused.
    std::vector<U8> defaults(80, 0xEE);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), dcmd(qjir::QJ_IR_DCMD_MFC_DEFAULTS_GET, defaults.data(), 75));
    ASSERT_EQ(0u, dcmd(qjir::QJ_IR_DCMD_MFC_DEFAULTS_GET, defaults.data(), 76));
    EXPECT_EQ(itRules ? 0 : 1, defaults[50]);  // treatR1EAsR10
    EXPECT_EQ(0, defaults[0]);
    EXPECT_EQ(0xEE, defaults[76]);
}
void irProperties() { properties(false); }
void itProperties() { properties(true); }
}  // namespace
TEST(IrCtrlInfo, PropertiesAndDefaultsByFirmware) {
    IR_ISOLATED(irProperties);
    IR_ISOLATED(itProperties);
}

// ---- emulated firmware commands ----------------------------------------------------------------

namespace {
void dispatch() {
    irctrl::start();
    U8 data[512] = {};
    // The data length of 392 is sufficient here; it is the input record, declared as 35 bytes,
    // that is too short.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), dcmd(qjir::QJ_IR_DCMD_GET_PHY_CONNECTIONS, data, 392, 0, 35));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), dcmd(0x01400100, data, sizeof data));  // served by the HBA library only
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), dcmd(0x0C010000, data, sizeof data));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), dcmd(qjir::QJ_IR_DCMD_GET_CONNECTORS, data, 167));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), dcmd(qjir::QJ_IR_DCMD_GET_CONNECTORS, nullptr, 168));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), dcmd(qjir::QJ_IR_DCMD_GET_PHY_CONNECTIONS, data, 391));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), dcmd(qjir::QJ_IR_DCMD_GET_PHY_CONNECTIONS, nullptr, 392));
    // Built by hand because dcmd always supplies an input record, and this case needs the record
    // itself to be null.
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PASSTHRU_CMD_TYPE;
    p.cmd = QJ_DCMD_PASSTHRU;
    p.ctrlId = kCtrl;
    p.dataSize = sizeof(QJ_DCMD_INPUT_T);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::ProcessLibCommandIR3(&p));

    // Eight phys of one wide port to the backplane's expander.
    KX_SAS_PHY_CONNECTIONS phys;
    // The fill shows whether entries past the reported count are cleared: phy[8] must read 0
    // below, not 0xEE.
    std::memset(&phys, 0xEE, sizeof phys);
    ASSERT_EQ(0u, dcmd(qjir::QJ_IR_DCMD_GET_PHY_CONNECTIONS, &phys, sizeof phys));
    ASSERT_EQ(8u, phys.count);
    for (U32 i = 0; i < phys.count; ++i) {
        EXPECT_EQ(2u, phys.phy[i].attached.deviceType) << i;  // expander
        // All phys of a wide port carry the same address, so each is compared with the first.
        EXPECT_EQ(phys.phy[0].sasAddr, phys.phy[i].sasAddr) << i;
        EXPECT_EQ(0u, phys.phy[i].connectorIndex) << i;  // not set here
        EXPECT_EQ(0u, phys.phy[i].attached.sasPortNumberValid) << i;
    }
    EXPECT_EQ(0u, phys.phy[8].sasAddr);

    KX_SAS_CONNECTORS connectors;
    std::memset(&connectors, 0xEE, sizeof connectors);
    ASSERT_EQ(0u, dcmd(qjir::QJ_IR_DCMD_GET_CONNECTORS, &connectors, sizeof connectors));
    ASSERT_EQ(1u, connectors.count);
    // One bit for each phy: 0xFF covers phys 0 to 7 on the single connector.
    EXPECT_EQ(0xFF, connectors.connectors[0].quadPhyMap[0]);
    EXPECT_EQ(0, std::strncmp(connectors.connectors[0].name, "C0", 16));
    // The entry after the last connector is cleared too, although the count already excludes it.
    EXPECT_EQ(0, connectors.connectors[1].quadPhyMap[0]);
}
}  // namespace
TEST(IrCtrlInfo, EmulatedCommandsAndPhyRecords) { IR_ISOLATED(dispatch); }

namespace {
// dcmd is called without the modify flag here, which makes the pass-through read whatever action
// the record asks for.
void readOnlyPassThrough() {
    irctrl::start();
    struct Case {
        const char* what;
        U8 pageType, extPageType, pageNumber;
        U32 room;  // page bytes after the head
        U32 want;
    };
    // For manufacturing page 0 a room of 76 bytes is enough, since its last field, the serial
    // number, lies at 60 to 75. Rooms of 40 and 60 are refused with the same status.
    const Case cases[] = {
        {"manufacturing page 0", 0x09, 0, 0, 76, 0},
        {"no cell: page type 3", 0x03, 0, 0, 200, QJ_STATUS_INVALID_CONFIG_PAGE},
        {"room below the nominal length", 0x09, 0, 0, 40, QJ_STATUS_INVALID_DATA_SIZE},
        {"the page longer than the room after the head", 0x09, 0, 0, 60, QJ_STATUS_INVALID_DATA_SIZE},
        {"extended: SAS IO unit page 0", 0x0F, 0x10, 0, 400, 0},
        {"no cell: extended type 0x1B", 0x0F, 0x1B, 0, 400, QJ_STATUS_INVALID_CONFIG_PAGE},
    };
    for (const Case& c : cases) {
        ConfigPage cp(c.room);
        cp.page()->action = 0x07;  // not looked at
        cp.page()->pageType = c.pageType;
        cp.page()->extPageType = c.extPageType;
        cp.page()->pageNumber = c.pageNumber;
        const size_t m = irctrl::mark();
        EXPECT_EQ(c.want, dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, cp.bytes.data(), cp.size())) << c.what;
        // This can be empty for a successful case as well, because a page read earlier in the run
        // may be answered without a new request. The checks on it are therefore about what must
        // not be sent.
        const std::vector<Json> sent = irctrl::configs(m);
        // A page type the library has no entry for is refused before anything goes to the adapter.
        if (c.want == QJ_STATUS_INVALID_CONFIG_PAGE) {
            EXPECT_TRUE(sent.empty()) << c.what;
        }
        // Action 4 is the write to NVRAM, the last step in the sequence that modifyingPassThrough
        // expects.
        for (const Json& l : sent)
            EXPECT_NE(4, l["action"]) << c.what;
        if (c.want == 0 && c.pageType == 0x09) {
            EXPECT_EQ(0, std::memcmp(cp.body() + 28, "RAID 9600-8i IR", 15));
        }
    }
    // A null pointer with 31 bytes yields the size error, so the length is tested before the
    // pointer. With 32 bytes the null pointer shows, here as an invalid parameter and not as the
    // data-pointer status the other commands give.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, nullptr, 31));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, nullptr, 32));
}
}  // namespace
TEST(IrCtrlInfo, ReadOnlyConfigPagePassThrough) { IR_ISOLATED(readOnlyPassThrough); }

namespace {
// Manufacturing page 4 through the pass-through with `action`.
U32 passMfg4(U8 modify, U8 action, ConfigPage& cp) {
    // Fills in the head and leaves the body alone, so the caller prepares the body before a write
    // and finds the page there after a read. The record may be used again with another action.
    cp.page()->action = action;
    cp.page()->pageType = 0x09;
    cp.page()->pageNumber = 4;
    return dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, cp.bytes.data(), cp.size(), modify);
}

void modifyingPassThrough() {
    irctrl::start();
    // The caller's bytes over the NVRAM image, written whole.
    ConfigPage write(108);
    std::vector<U8> before;
    {
        // The write replaces the whole page, so its image starts from what NVRAM holds now; two
        // bytes are then changed and the other 106 go back as they were.
        ConfigPage read(108);
        ASSERT_EQ(0u, passMfg4(1, KX_MPI2_CONFIG_ACTION_READ_NVRAM, read));
        before.assign(read.body(), read.body() + 108);
    }
    std::memcpy(write.body(), before.data(), 108);
    write.body()[101] = 0x33;
    write.body()[20] = 0x5A;
    // Asked again rather than answered from the run's reads, so that what
    // goes out shows the whole exchange.
    qjcore::QJDropAllReads(qjir::IrChannel());
    size_t m = irctrl::mark();
    ASSERT_EQ(0u, passMfg4(1, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM, write));
    std::vector<int> actions;
    for (const Json& l : irctrl::configs(m))
        actions.push_back(l["action"].get<int>());
    // A header request and an NVRAM read come first, then a header request and the write. The page
    // is thus known to be readable before it is changed.
    EXPECT_EQ((std::vector<int>{0, 6, 0, 4}), actions);
    ConfigPage nvram(108);
    ASSERT_EQ(0u, passMfg4(1, KX_MPI2_CONFIG_ACTION_READ_NVRAM, nvram));
    EXPECT_EQ(0x33, nvram.body()[101]);
    EXPECT_EQ(0x5A, nvram.body()[20]);
    // The current values stay as they were.
    ConfigPage current(108);
    ASSERT_EQ(0u, passMfg4(1, KX_MPI2_CONFIG_ACTION_READ_CURRENT, current));
    // `before` came from NVRAM, so this also relies on the fixture starting with equal NVRAM and
    // current bytes at 101.
    EXPECT_EQ(before[101], current.body()[101]);

    // Without the modify flag the same request only reads the current page.
    ConfigPage plain(108);
    std::memcpy(plain.body(), write.body(), 108);
    // A value found nowhere else, so the check below can tell a body replaced by the read from one
    // left as the caller wrote it.
    plain.body()[101] = 0x44;
    // Asked again rather than answered from the run's reads, so that what
    // goes out shows the whole exchange.
    qjcore::QJDropAllReads(qjir::IrChannel());
    m = irctrl::mark();
    ASSERT_EQ(0u, passMfg4(0, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM, plain));
    // Action 1 reads the current page. The write action in the record is ignored when the flag is
    // 0, and the caller's 0x44 is overwritten by the page's own byte.
    for (const Json& l : irctrl::configs(m))
        EXPECT_EQ(1, l["action"]);
    EXPECT_EQ(before[101], plain.body()[101]);

    // The header alone; then an action this pass-through does not perform.
    ConfigPage header(108);
    ASSERT_EQ(0u, passMfg4(1, KX_MPI2_CONFIG_ACTION_PAGE_HEADER, header));
    // Byte 1 of the header is the page length in 4-byte words, 108 / 4 = 27, and byte 2 is the
    // page number.
    EXPECT_EQ(108 / 4, header.body()[1]);
    EXPECT_EQ(4, header.body()[2]);
    for (U8 action : {U8(2), U8(3), U8(5), U8(9)}) {
        ConfigPage other(108);
        // Must be repeated in each round; otherwise the header could be answered from the round
        // before and the count of one request would not hold.
        qjcore::QJDropAllReads(qjir::IrChannel());
        m = irctrl::mark();
        EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), passMfg4(1, action, other)) << int(action);
        // The action is judged after the header has been fetched, so one request goes out even for
        // an action that is refused.
        EXPECT_EQ(1u, irctrl::configs(m).size()) << int(action);  // the header only
    }
    // A failed NVRAM read writes nothing.
    hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"9/4","action":6,"iocStatus":2})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    m = irctrl::mark();
    EXPECT_EQ(0x4002u, passMfg4(1, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM, write));
    // The failed read ends the exchange before the write, so NVRAM is not overwritten when its old
    // contents could not be read.
    for (const Json& l : irctrl::configs(m))
        EXPECT_NE(4, l["action"]);
    hvksim::clearFaults();
    // A page the adapter does not have, and a page read-only in NVRAM.
    ConfigPage none(64);
    // The head is filled in by hand because passMfg4 is tied to page 4.
    none.page()->pageType = 0x09;
    none.page()->pageNumber = 29;
    none.page()->action = 1;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE),
              dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, none.bytes.data(), none.size(), 1));
    ConfigPage mfg10(104);
    mfg10.page()->pageType = 0x09;
    mfg10.page()->pageNumber = 10;
    mfg10.page()->action = KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
    // This refusal comes from the adapter, not from a check in the library: IOC status 0x20 with
    // 0x4000 added.
    EXPECT_EQ(0x4020u, dcmd(qjir::QJ_IR_DCMD_CONFIG_PAGE_PASSTHROUGH, mfg10.bytes.data(), mfg10.size(), 1));
}
}  // namespace
TEST(IrCtrlInfo, ModifyingConfigPagePassThrough) { IR_ISOLATED(modifyingPassThrough); }

// ---- health ------------------------------------------------------------------------------------

namespace {
void health() {
    irctrl::start([](Json& ir) {
        ir["volumes"][0]["state"] = "degraded";
        ir["volumes"][0]["memberStates"] = {"optimal", "offline"};
    });
    qjcore::QJ_CTRL_HEALTH_T h;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl, &h, 2069));
    ASSERT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl, &h, sizeof h));
    // The volume leaves the optimal count when it is degraded, and its offline member is the one
    // failed drive.
    EXPECT_EQ(0, h.optimalLds);
    EXPECT_EQ(1, h.degradedLds);
    EXPECT_EQ(1, h.failedPds);
    EXPECT_EQ(0, h.predFailurePds);
    EXPECT_EQ(1, h.enclCount);

    std::vector<U8> system(qjcore::QJ_SYSTEM_HEALTH_SIZE, 0xEE);
    // The pointer is null in both calls. The size one byte short is reported first, and the
    // pointer only once the size is right.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, nullptr, U32(system.size() - 1)));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR),
              irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, nullptr, U32(system.size())));
    ASSERT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, 0, system.data(), U32(system.size())));
    U32 count = 0;
    std::memcpy(&count, system.data(), 4);
    EXPECT_EQ(1u, count);
    // The system record is a 4-byte count followed by the controller records. The whole record is
    // compared, and `h` was not cleared beforehand, so both commands have to fill in every byte
    // and agree on it.
    EXPECT_EQ(0, std::memcmp(system.data() + 4, &h, sizeof h));
}
}  // namespace
TEST(IrCtrlInfo, HealthOfControllerAndSystem) { IR_ISOLATED(health); }

// ---- helpers -----------------------------------------------------------------------------------

TEST(IrCtrlInfo, StripeCodeOfASupportedStripeMap) {
    // The code is the position of the lowest bit set: 0xF0 gives 4 and 3 gives 0. An empty map has
    // no such bit and falls back to 7, which is 64 KiB.
    const U32 cases[][2] = {{0x80, 7}, {0x20, 5}, {0, 7}, {3, 0}, {0xF0, 4}, {0x80000000u, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], qjir::ConvertStripeToMRFormat(c[0])) << std::hex << c[0];
    EXPECT_EQ(512u, qjir::GetMetaDataSize(0));
}

TEST(IrCtrlInfo, ChipRevisionNames) {
    struct Case {
        U16 device;
        U8 revision;
        const char* name;
    };
    // Known pairs of device and revision have a stepping name, and the rule differs by family:
    // revision 1 is "B0" for 0x91 but "A1" for 0xC9. Other pairs get an X and the revision number,
    // such as "X3" for 0x97 at revision 3.
    const Case cases[] = {{0x90, 0, "A0"}, {0x91, 1, "B0"}, {0x94, 2, "C0"}, {0x97, 3, "X3"}, {0x92, 0, "X0"},
                          {0xC0, 0, "A0"}, {0xC9, 1, "A1"}, {0xC4, 2, "X2"}, {0xE6, 0, "X0"}, {0x98, 1, "X1"}};
    for (const Case& c : cases) {
        // The buffer starts without a terminator, so the comparison also depends on the function
        // writing one as the third character.
        char text[3] = {'?', '?', '?'};
        ASSERT_EQ(0u, qjir::GetChipName(c.device, c.revision, text));
        EXPECT_STREQ(c.name, text) << std::hex << c.device << " " << int(c.revision);
    }
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::GetChipName(0x90, 0, nullptr));
}

TEST(IrCtrlInfo, BusTypeFromTheCapabilityList) {
    // cap(at, id, next) entries over an empty space; the pointer at 0x34.
    struct Cap {
        U8 at, id, next;
    };
    struct Case {
        const char* what;
        U8 first;
        std::vector<Cap> caps;
        U8 want;
    };
    // A place counts if it lies from 0x40, just after the 64-byte header, up to 0xFC, where the
    // last 4-byte entry fits. The walk takes the first PCI-X (0x07) or PCI Express (0x10) entry
    // and ends at a 0 pointer, at a place out of range, or when the list loops.
    const Case cases[] = {
        {"PCI Express after power management", 0x50, {{0x50, 0x01, 0x68}, {0x68, 0x10, 0x00}}, qjir::QJ_IR_BUS_PCIE},
        {"PCI-X", 0x40, {{0x40, 0x07, 0x00}}, qjir::QJ_IR_BUS_PCIX},
        {"the first of both wins", 0x40, {{0x40, 0x07, 0x60}, {0x60, 0x10, 0}}, qjir::QJ_IR_BUS_PCIX},
        {"the last capability is examined", 0x44, {{0x44, 0x05, 0x00}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"neither", 0x50, {{0x50, 0x01, 0x60}, {0x60, 0x05, 0x00}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"a loop ends", 0x50, {{0x50, 0x01, 0x60}, {0x60, 0x05, 0x50}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"a pointer into the header ends", 0x50, {{0x50, 0x01, 0x10}, {0x10, 0x10, 0}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"a pointer past 0xFC ends", 0x50, {{0x50, 0x01, 0xFE}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"a first pointer into the header", 0x20, {{0x20, 0x10, 0}}, qjir::QJ_IR_BUS_UNKNOWN},
        {"the last place holds one", 0xFC, {{0xFC, 0x10, 0}}, qjir::QJ_IR_BUS_PCIE},
        {"no list", 0x00, {}, qjir::QJ_IR_BUS_UNKNOWN},
    };
    for (const Case& c : cases) {
        U8 config[256] = {};
        config[0x34] = c.first;
        for (const Cap& cap : c.caps) {
            config[cap.at] = cap.id;
            // For an entry at 0xFF the pointer byte would fall at index 256, outside the array.
            if (cap.at < 0xFF)
                config[cap.at + 1] = cap.next;
        }
        EXPECT_EQ(c.want, qjir::PciBusTypeOfConfigSpace(config)) << c.what;
    }
}

namespace {
void hostileCapabilityList() {
    irctrl::start();
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"hostile":true})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    U8 bus = 0xEE;
    // The stand-in's looping list holds PCI Express before it loops.
    ASSERT_EQ(0u, qjir::GetPCIBusType(kCtrl, &bus));
    // The start value 0xEE is no result of the walk, so this shows that the type was really
    // written.
    EXPECT_EQ(qjir::QJ_IR_BUS_PCIE, bus);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), qjir::GetPCIBusType(kCtrl + 9, &bus));
}
}  // namespace
TEST(IrCtrlInfo, BusTypeOverTheDriversConfigurationSpace) { IR_ISOLATED(hostileCapabilityList); }

namespace {

// An MPI firmware image header (52 bytes at least) followed by extended
// images at the given offsets: {offset, type, size, next}.
struct Ext {
    // `at` and `next` are offsets from the start of the whole image, not from the entry before,
    // and a `next` of 0 ends the chain.
    U32 at;
    U8 type;
    U32 size;
    U32 next;
};
// Writes the signature word at 4, the offset of the first extended image at 48, and for each entry
// its type at 0, size at 8 and next offset at 12. Nothing is checked, so `size` must cover the
// header and every entry listed; `first` is free to point anywhere, which the broken-chain cases
// use.
std::vector<U8> image(U32 size, U32 first, const std::vector<Ext>& exts, U32 w1 = 0x5AEAA500) {
    std::vector<U8> b(size, 0);
    put<U32>(b, 4, w1);
    put<U32>(b, 48, first);
    for (const Ext& e : exts) {
        b[e.at] = e.type;
        put<U32>(b, e.at + 8, e.size);
        put<U32>(b, e.at + 12, e.next);
    }
    return b;
}

// The product identity of an NVDATA image at `at`: vendor, device, revision.
void nvdataFor(std::vector<U8>& b, U32 at, U16 vendor, U16 device, U8 revision) {
    // The count of 2 words at 92 places the record at 72, so for an image at 0x200 the vendor lies
    // at 0x270, the device at 0x272 and the revision at 0x278. All of it has to fit in the image's
    // own size, 0x100 here.
    put<U16>(b, at + 92, 2);  // the record at 2 * 4 + 64 = 72
    put<U16>(b, at + 72 + 40, vendor);
    put<U16>(b, at + 72 + 42, device);
    b[at + 72 + 48] = revision;
}

void extendedImages() {
    irctrl::start();
    const U8* found = nullptr;
    U32 size = 0;
    struct Case {
        const char* what;
        std::vector<U8> img;
        U8 type;
        U32 want;
        U32 at;  // where the answer lies
    };
    std::vector<U8> nvdata = image(1024, 0x100, {{0x100, 7, 0x80, 0x200}, {0x200, 3, 0x100, 0}});
    nvdataFor(nvdata, 0x200, 0x1F3C, 0x00E6, 0);
    // A copy with nothing but the device id changed, so a refusal can come from the identity
    // alone.
    std::vector<U8> otherChip = nvdata;
    nvdataFor(otherChip, 0x200, 0x1F3C, 0x00E7, 0);
    // The first NVDATA image carries revision 1 and the second revision 0, which is the adapter's.
    // The search must go on past an image of the right type whose identity does not fit, and
    // answer 0x300.
    std::vector<U8> twoNvdata = image(2048, 0x100, {{0x100, 3, 0x100, 0x300}, {0x300, 3, 0x100, 0}});
    nvdataFor(twoNvdata, 0x100, 0x1F3C, 0x00E6, 1);
    nvdataFor(twoNvdata, 0x300, 0x1F3C, 0x00E6, 0);
    // Here the signature is spread over the first four words, and the word at 4 replaces the one
    // that image() wrote.
    std::vector<U8> signed4 = image(512, 0x80, {{0x80, 7, 0x40, 0}});
    put<U32>(signed4, 0, 0xEA000000u);
    put<U32>(signed4, 4, 0x5AFAA55Au);
    put<U32>(signed4, 8, 0xA55AFAA5u);
    put<U32>(signed4, 12, 0x5AA55AFAu);
    std::vector<U8> pairOnly = signed4;
    // Three of the four words still match, and that is not enough for the chain to be followed.
    put<U32>(pairOnly, 12, 0);
    // The chain may only run forward: the entry pointing from 0x200 back to 0x100 hides a type 7
    // image that is really there. Every entry must also fit: at 0x3F8 just 8 of 1024 bytes remain
    // for a header whose next offset lies at 12, and a size of 0x400 at 0x100 would end at 0x500,
    // past 0x400.
    const Case cases[] = {
        {"supported devices, first in the chain", nvdata, 7, 0, 0x100},
        {"NVDATA for this chip", nvdata, 3, 0, 0x200},
        {"NVDATA for another chip", otherChip, 3, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"the NVDATA whose revision matches", twoNvdata, 3, 0, 0x300},
        {"a type not in the chain", nvdata, 5, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"the four signature words", signed4, 7, 0, 0x80},
        {"the pair without the next two", pairOnly, 7, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"a chain that loops", image(1024, 0x100, {{0x100, 1, 0x40, 0x180}, {0x180, 2, 0x40, 0x100}}), 7,
         QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"a chain that points back", image(1024, 0x200, {{0x200, 1, 0x40, 0x100}, {0x100, 7, 0x40, 0}}), 7,
         QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"a header past the end", image(1024, 0x3F8, {}), 7, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"an offset beyond the image", image(1024, 0x7FFFFFF0u, {}), 7, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"a size beyond the image", image(1024, 0x100, {{0x100, 7, 0x400, 0}}), 7, QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"no chain: the second word's bits", image(1024, 0x100, {{0x100, 7, 0x40, 0}}, 0x5AEAA502), 7,
         QJ_STATUS_IMAGE_NOT_FOUND, 0},
        {"shorter than its header", std::vector<U8>(40, 0), 7, QJ_STATUS_IMAGE_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        // A pointer that is neither null nor valid, so the null expected after a failure shows
        // that the function cleared it.
        found = reinterpret_cast<const U8*>(1);
        size = 0xEE;
        EXPECT_EQ(c.want, qjir::GetFirmwareExtendedImage(kCtrl, c.img.data(), U32(c.img.size()), &found, &size,
                                                         c.type))
            << c.what;
        if (c.want == 0) {
            EXPECT_EQ(c.img.data() + c.at, found) << c.what;
            // The size handed back is the one in the image's own header, not the distance to the
            // next image.
            EXPECT_EQ(qjcore::GetField<U32>(c.img.data(), c.at + 8), size) << c.what;
        } else {
            EXPECT_EQ(nullptr, found) << c.what;
        }
    }
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL),
              qjir::GetFirmwareExtendedImage(kCtrl + 3, nvdata.data(), 1024, &found, &size, 3));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::GetFirmwareExtendedImage(kCtrl, nullptr, 1024, &found, &size, 3));
    // Choosing an NVDATA image needs the identity of the chip, so a failing read of IOC page 0
    // ends the search with that status, and not with "image not found".
    hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"1/0","action":1,"iocStatus":2})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_EQ(0x4002u, qjir::GetFirmwareExtendedImage(kCtrl, nvdata.data(), 1024, &found, &size, 3));
}
}  // namespace
TEST(IrCtrlInfo, ExtendedImageChain) { IR_ISOLATED(extendedImages); }
