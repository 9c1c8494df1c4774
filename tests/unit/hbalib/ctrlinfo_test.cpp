// The controller information record and the controller reset through the
// library's entry, on an initialised library over the stand-in (each case in
// a process of its own: the library's exit is final).
#include <unistd.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace transport_test;

namespace {

// The id that initOne expects for the one controller of these cases; the later commands are
// addressed to it.
constexpr U32 kCtrl0 = 0x05000000;

// The adapter of these cases: a 24-phy board whose pages say what the record
// should hold.
Json infoAdapter() {
    Json a = itAdapter(0);
    // The argument 0x1F3D comes back as pci.subVendorId in the record case.
    std::vector<U8> ioc0 = iocPage0(0x1F3D);
    // The page is 76 bytes long: the product name fills 28 to 43 and the serial number 60 to 75,
    // each with exactly 16 characters and no terminator. The serial number thus runs to the very
    // end of the page, and the record case checks that both still come back as proper C strings.
    std::vector<U8> man0(76, 0);
    std::memcpy(man0.data() + 28, "Tovrane HBA 9600", 16);
    std::memcpy(man0.data() + 60, "SP01234567890123", 16);
    // A 16-byte head and 24 entries of 16 bytes, 400 bytes in all. Byte 4 holds the entry count,
    // and the address put at 16 is the start of the first entry, which the record case expects in
    // hostInterface.portAddr[0].
    std::vector<U8> man5(16 + 24 * 16, 0);
    man5[4] = 24;
    put<U64>(man5, 16, 0x500605B00000AB00ULL);
    std::vector<U8> man9(356, 0);
    put<U16>(man9, 14, 0x0010);
    std::vector<U8> pcie0(16 + 2 * 20, 0);
    pcie0[12] = 2;
    // Two entries of 12 bytes after a 20-byte head, matching the count of 2 in byte 12 of the page
    // before. Byte 3 of the entries, at 23 and 35, differs on purpose (0x30 and 0x40); the record
    // case expects a maxPciLinkSpeed of 3.
    std::vector<U8> pcie1(20 + 2 * 12, 0);
    pcie1[20 + 3] = 0x30;
    pcie1[20 + 12 + 3] = 0x40;
    // These keys are the same strings that a fault rule names as its pageKey, so a change here
    // must be made in the PageFailure rows too.
    a["pages"]["1/0"] = {{"current", hex(ioc0)}};
    a["pages"]["9/0"] = {{"current", hex(man0)}};
    a["pages"]["9/5"] = {{"current", hex(man5)}};
    a["pages"]["9/9"] = {{"current", hex(man9)}};
    a["pages"]["15/0x1B/0"] = {{"current", hex(pcie0)}};
    a["pages"]["15/0x1B/1"] = {{"current", hex(pcie1)}};
    // A persistent page with a change waiting in NVRAM.
    a["pages"]["15/0x10/1"] = {{"attribute", "persistent"},
                               {"current", hex(pageBytes(32, 3))},
                               {"nvram", hex(pageBytes(32, 4))}};
    return a;
}

void startHost(const std::string& scenario) { startLibraryHost("info", scenario); }

// An ASSERT leaves only the function it stands in, so after a failure here the calling case still
// runs on.
void initOne() {
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
    ASSERT_EQ(list.ctrlId[0], kCtrl0);
}

void buildsTheRecordFromThePages() {
    startHost(host(Json::array({infoAdapter()})));
    initOne();
    // make_unique zeroes the record, so a flag expected as 1 below must have been set by the
    // library.
    auto info = std::make_unique<KX_CTRL_INFO>();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), 0u);
    EXPECT_EQ(info->pci.vendorId, 0x1F3C);
    EXPECT_EQ(info->pci.devId, 0x00E6);
    EXPECT_EQ(info->pci.subVendorId, 0x1F3D);
    EXPECT_EQ(info->pci.subDevId, 0x4050);
    // Compared by a length of two, so the check needs no terminator in the field. The name agrees
    // with the row for device 0xE6, revision 0 in ChipRevisionNames.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pci.chipRevision), 2), "A0");
    EXPECT_EQ(info->adapterOperationExt.adapterOperations5.supportSecureBoot, 1u);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations5.supportPCIe, 1u);
    EXPECT_EQ(info->adapterOperationExt.adapterOperations5.supportNvmeWidths, 1u);
    EXPECT_EQ(info->deviceInterface.maxPciLinkSpeed, 3);
    EXPECT_EQ(info->hostInterface.PCIE, 1);
    EXPECT_EQ(info->hostInterface.portCount, 1);
    EXPECT_EQ(info->hostInterface.portAddr[0], 0x500605B00000AB00ULL);
    EXPECT_EQ(info->deviceInterface.SAS_12G, 1);
    EXPECT_EQ(info->deviceInterface.SAS_22_5G, 0);
    EXPECT_EQ(std::string(info->productName), "Tovrane HBA 9600");
    EXPECT_EQ(std::string(info->serialNo), "SP01234567890123");
    // The board's 24 phys exceed both 8 and 16, so both flags are expected together.
    EXPECT_EQ(info->adapterOperations.supportMoreThan8Phys, 1u);
    EXPECT_EQ(info->adapterOperations3.supportMoreThan16Phys, 1u);
    EXPECT_EQ(info->adapterOperations2.supportExtEnclDrvCount, 1u);
    EXPECT_EQ(info->hwPresent.flash, 1u);
    EXPECT_EQ(info->maxConcurrentCmds, 1024);
    EXPECT_EQ(info->maxSGECount, 128);
    EXPECT_EQ(info->maxRequestSize, 32u);
    EXPECT_EQ(info->maxPds, 256);
    EXPECT_EQ(info->pdOperations.supportLinkSpeedPhysical, 1u);
    EXPECT_EQ(info->pdOperations.supportPDFWWriteBuffer16, 1u);
    endIsolatedCase();
}
TEST(CtrlInfo, BuildsTheRecordFromThePages) { QJ_ISOLATED(buildsTheRecordFromThePages()); }

// Which pages the record cannot do without.
struct PageFailure {
    const char* pageKey;
    U32 status;  // of the record: the page's own, or 0 when the record goes on
};

void pageFailure(PageFailure c) {
    startHost(host(Json::array({infoAdapter()})));
    initOne();
    // The rule is added after initOne, so the library's start still gets good pages. Its iocStatus
    // 0x22 reaches the caller as 0x4022 for a page the record needs.
    Json rule = {{"kind", "mpi"}, {"function", 4}, {"pageKey", c.pageKey}, {"action", 1}, {"iocStatus", 0x22}};
    hvksim::injectFault(rule.dump());
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    auto info = std::make_unique<KX_CTRL_INFO>();
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl0, info.get(), sizeof *info), c.status)
        << c.pageKey;
    if (c.status == 0) {
        // The record goes on without the page, so fields that come from elsewhere must still be
        // filled.
        EXPECT_EQ(info->pci.devId, 0x00E6);
    }
    endIsolatedCase();
}

TEST(CtrlInfo, AMissingPageStopsTheRecordOnlyWhereItMust) {
    for (PageFailure c : {PageFailure{"1/0", 0x4022}, PageFailure{"9/0", 0x4022}, PageFailure{"9/5", 0x4022},
                          PageFailure{"9/9", 0}, PageFailure{"15/0x1B/1", 0}})
        QJ_ISOLATED(pageFailure(c));
}

void resetsOnceAndMakesNvramCurrent() {
    startHost(host(Json::array({infoAdapter()})));
    initOne();
    // Taken after the start, so that invocations made during initialisation are not counted as the
    // reset's.
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, 26, kCtrl0), 0u);
    EXPECT_EQ(lines({{"kind", "invoke"}, {"callback", 22}}, mark).size(), 1u);
    Json state = Json::parse(hvksim::state());
    // infoAdapter gives this page a current copy that differs from its NVRAM copy; they can agree
    // here only if the reset made the waiting change current.
    EXPECT_EQ(state["adapters"][0]["pages"]["15/0x10/1"]["current"],
              state["adapters"][0]["pages"]["15/0x10/1"]["nvram"]);
    endIsolatedCase();
}
TEST(CtrlInfo, ResetInvokesTheHardResetOnce) { QJ_ISOLATED(resetsOnceAndMakesNvramCurrent()); }

void aRefusedResetIsReported() {
    startHost(host(Json::array({infoAdapter()})));
    initOne();
    hvksim::injectFault(R"({"kind":"invoke","callback":22,"errno":"EIO"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    // Any non-zero status will do; the case does not fix which one an EIO becomes.
    EXPECT_NE(libCmd(QJ_CTRL_CMD_TYPE, 26, kCtrl0), 0u);
    endIsolatedCase();
}
TEST(CtrlInfo, ARefusedResetIsReported) { QJ_ISOLATED(aRefusedResetIsReported()); }

struct ChipCase {
    U16 deviceId;
    U8 revision;
    const char* name;
};
TEST(CtrlInfo, ChipRevisionNames) {
    // The name depends on the device as well as the revision: revision 1 is A1 for 0xC4 but A0 for
    // 0xD1, and revision 3 is X3 for 0xE2 but C0 for 0xD2. Revision 0x1F still gives a
    // two-character name, X1.
    for (ChipCase c : {ChipCase{0xC4, 1, "A1"}, ChipCase{0xE2, 3, "X3"}, ChipCase{0x50, 0, "X0"},
                       ChipCase{0xAA, 2, "C0"}, ChipCase{0xAF, 3, "X3"}, ChipCase{0xD1, 1, "A0"},
                       ChipCase{0xD2, 3, "C0"}, ChipCase{0xE6, 0, "A0"}, ChipCase{0xC9, 0x1F, "X1"}}) {
        // Room for two characters and the terminator; zeroed, so the text is ended even if two
        // characters are all that is written.
        char text[3] = {};
        EXPECT_EQ(qjit::GetChipName(c.deviceId, c.revision, text), 0u);
        EXPECT_STREQ(text, c.name) << std::hex << c.deviceId << " " << int(c.revision);
    }
}

}  // namespace
