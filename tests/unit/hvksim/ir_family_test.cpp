// Integrated-RAID adapters as their driver presents them: the IR interface
// signature and callback table only, adapter type 6 on both roads, the IOC
// facts and IOC page 6 the IR library reads first.
#include "libmods/DataPro/KxMpiRaid.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// Adds nothing to SimTest: the tests start their own scenarios, some of them two in a row.
class IrFamily : public SimTest {};

TEST_F(IrFamily, OnlyTheIrSignatureAndTableOpenAnIrAdapter) {
    start(fixture("ir-adapter.json"));
    // Minor 1 is the IR adapter and minor 0 the IT one. A row opens when table and adapter are of
    // the same kind and the table names no diagnostic callback.
    struct Case {
        const char* what;
        bool irLibrary;
        int minor;
        bool withDiagCallback;
        bool opens;
    };
    const Case cases[] = {
        {"IR table on the IR adapter", true, 1, false, true},
        {"HBA table on the IR adapter", false, 1, false, false},
        {"IR table on the IT adapter", true, 0, false, false},
        {"IR table naming a diagnostic callback", true, 1, true, false},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the diagnostic row rewrites entry 9 of the table and
        // later rows must not inherit that.
        Library lib(c.irLibrary);
        if (c.withDiagCallback) {
            // Entry 9 (callback 26) becomes diagnostic callback 28: still 11 entries.
            lib.table[9].callbackId = 28;
            lib.table[9].numParams = 2;
            lib.table[9].paramSizes[0] = 16;
            lib.table[9].paramSizes[1] = 8;
        }
        hvk::HvkMgmtHandle h = 0;
        // Init returns 0 on success. Just the opened handles are destroyed, since a refused init
        // yields none to close.
        const bool opened = hvk::hvk_MgmtUserInit(&lib.forMinor(c.minor), 0, &h) == 0;
        EXPECT_EQ(opened, c.opens) << c.what;
        if (opened)
            hvk::hvk_MgmtUserDestroy(h);
    }
    // The first logged init belongs to the first row, so the version compared is that of the IR
    // table.
    const std::vector<Json> inits = linesOf("mgmtInit");
    ASSERT_FALSE(inits.empty());
    EXPECT_EQ(inits.front()["version"], "0xFA010000");
}

TEST_F(IrFamily, AdapterTypeSixOnTheChannelAndOnTheNode) {
    start(fixture("ir-adapter.json"));
    Library lib(true);
    const hvk::HvkMgmtHandle h = lib.open(1);
    ASSERT_NE(h, 0u);
    KX_DRV_IOC_INFO info{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, &info, nullptr), 0);
    EXPECT_EQ(info.info.adapterType, 6u);
    EXPECT_EQ(info.info.pciBus[0], 94);

    start(fixture("ir-node-only.json"));
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    // The same buffer carries the request in and the answer out: byte 0 names the instance, and
    // the adapter type comes back at offset 12.
    uint8_t node[92] = {0};
    node[0] = 1;  // the second instance
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, node), 0);
    uint32_t type = 0;
    std::memcpy(&type, node + 12, 4);
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(hvk::hvkClose(fd), 0);
}

TEST_F(IrFamily, FactsAndIocPage6CarryTheRaidLimits) {
    start(fixture("ir-adapter.json"));
    Library lib(true);
    const hvk::HvkMgmtHandle h = lib.open(1);
    ASSERT_NE(h, 0u);
    Mpi facts;
    // A facts request is 12 zero bytes but for the function in byte 3.
    facts.message.assign(12, 0);
    facts.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    facts.send(h);
    ASSERT_EQ(facts.rc, 0);
    KX_MPI2_IOC_FACTS_REPLY_MSG f;
    std::memcpy(&f, facts.reply.data(), sizeof f);
    EXPECT_NE(f.IOCCapabilities & 0x1000, 0u);  // integrated RAID
    EXPECT_EQ(f.ProductID, 0x2223);
    EXPECT_EQ(f.MaxVolumes, 2);
    // The same number the other tests use as the handle of the first volume, so changing it in the
    // scenario affects them too.
    EXPECT_EQ(f.MaxDevHandle, 1106);
    EXPECT_GE(f.MsgVersion, 0x0206);

    Mpi p6 = readPage(h, 1, 1, 6);
    ASSERT_EQ(p6.iocStatus(), 0);
    // The exact size is asserted before the copy, so the memcpy below cannot read past the data.
    ASSERT_EQ(p6.dataIn.size(), sizeof(KX_MPI2_CONFIG_PAGE_IOC_6));
    KX_MPI2_CONFIG_PAGE_IOC_6 page;
    std::memcpy(&page, p6.dataIn.data(), sizeof page);
    EXPECT_EQ(page.CapabilitiesFlags, 0x0Fu);
    EXPECT_EQ(page.MaxVolumes, 2);
    EXPECT_EQ(page.MaxPhysDisks, 8);
    EXPECT_EQ(page.MaxGlobalHotSpares, 2);
    EXPECT_EQ(page.MinDrivesRAID0, 2);
    EXPECT_EQ(page.MaxDrivesRAID0, 8);
    EXPECT_EQ(page.MinDrivesRAID1, 2);
    EXPECT_EQ(page.MaxDrivesRAID1, 2);
    EXPECT_EQ(page.MinDrivesRAID1E, 3);
    EXPECT_EQ(page.MaxDrivesRAID1E, 8);
    // A single bit is set, so one stripe size is on offer.
    EXPECT_EQ(page.SupportedStripeSizeMapRAID0, 0x80u);  // 64 KiB

    Mpi p10 = readPage(h, 1, 9, 10);
    ASSERT_EQ(p10.iocStatus(), 0);
    ASSERT_EQ(p10.dataIn.size(), sizeof(KX_MPI2_CONFIG_PAGE_MAN_10));
    EXPECT_NE(p10.dataIn[4], 0);         // an OEM identifier
    EXPECT_EQ(p10.dataIn[13] & 0x01, 0);  // no protection information
    Mpi p4 = readPage(h, 1, 9, 4);
    ASSERT_EQ(p4.iocStatus(), 0);
    EXPECT_EQ(p4.dataIn.size(), sizeof(KX_MPI2_CONFIG_PAGE_MAN_4));

    // An adapter that allows no volumes still serves IOC page 6 with status 0; the limit in it is
    // simply 0.
    start(fixture("ir-maxvolumes0.json"));
    Library again(true);
    const hvk::HvkMgmtHandle h0 = again.open(1);
    // A fresh library and handle go with the fresh scenario; `h` belongs to the earlier session.
    ASSERT_NE(h0, 0u);
    Mpi zero = readPage(h0, 1, 1, 6);
    ASSERT_EQ(zero.iocStatus(), 0);
    EXPECT_EQ(zero.dataIn[22], 0);  // MaxVolumes
}

}  // namespace
}  // namespace hvksimtest
