// The integrated-RAID library's page access: its read and write rules, the
// nominal length table, the page getters, the RAID action request, and the
// RAID configuration, volume and physical-disk readers with the questions
// the rest of the library asks of them.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjConfigPage.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrRaidPages.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"

using irctrl::Json;
using irctrl::kCtrl;
using qjcore::QJ_IR_CMD_PARAM_T;

namespace {

using Buffer = std::unique_ptr<U8, decltype(&std::free)>;

// The block comes from calloc because the page readers take a U8** and may put another block in
// its place, and whichever one comes back is given to std::free. It starts zeroed, so bytes that a
// reader leaves alone read as 0.
Buffer buffer(size_t n) { return Buffer(static_cast<U8*>(std::calloc(1, n)), &std::free); }

// Runs a reader that may hand back a different buffer.
template <typename Read>
U32 into(Buffer& b, Read read) {
    // Ownership leaves the unique_ptr before the call, so a block that the reader frees or
    // replaces is not freed a second time here. The reset adopts whatever pointer is left, after a
    // failed read as well, so callers can look at the status alone.
    U8* raw = b.release();
    U32 rc = read(&raw);
    b.reset(raw);
    return rc;
}

// Returns only the status; the page read is dropped with the local buffer. The buffer is exactly
// `nominal` bytes long, the same length the reader is told, so the two cannot drift apart. The
// default of 76 is the size this test file also uses for manufacturing page 0.
U32 readWith(U8 action, U8 type, U8 number, U8 ext = 0, U32 nominal = 76) {
    Buffer b = buffer(nominal);
    return into(b, [&](U8** p) { return qjir::ReadPage(kCtrl, type, number, ext, 0, nominal, action, p); });
}

// Lists the action codes of the configuration requests logged since the mark `from`, in the order
// they were sent. In the checks below 0 is the header request, 1 a read of the current page, 4 a
// write to NVRAM and 5 a read of the defaults.
std::vector<int> actionsFrom(size_t from) {
    std::vector<int> out;
    for (const Json& l : irctrl::configs(from))
        out.push_back(l["action"].get<int>());
    return out;
}

// Copies the value out rather than casting the pointer, so an odd offset or the buffer's type does
// no harm. The value has the host's byte order, and nothing checks the range: offset plus
// sizeof(T) must lie inside the buffer.
template <typename T>
T at(const U8* p, size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// Everything but the controller is zero, and zero is not "unset" for all fields: target id 0 is
// the first volume. A test therefore fills in the fields its reader selects by, such as 0xFF in
// physDiskNumOrLun to look a disk up by handle.
qjir::DEVICE_SELECTION selection() {
    qjir::DEVICE_SELECTION s;
    std::memset(&s, 0, sizeof s);
    s.ctrlId = kCtrl;
    return s;
}

}  // namespace

// ---- the nominal length table ------------------------------------------------------------------

TEST(IrPageLengths, CellsOfTheTableAndNothingOutsideIt) {
    struct Case {
        U8 type, number;
        U32 bytes;
    };
    // A length of 0 means that the table has no such page. The rows also probe the edges: type
    // 0x1A has its last cell at number 31 (12 bytes), while number 32 and types 31 and 0xFF lie
    // outside the table and must give 0 rather than a neighbouring cell.
    const Case cases[] = {
        {0x00, 0, 20},  {0x00, 2, 0},    {0x00, 11, 48}, {0x01, 6, 60},  {0x02, 2, 112}, {0x08, 1, 64},
        {0x09, 4, 108}, {0x09, 10, 8},   {0x09, 31, 8},  {0x0A, 0, 120}, {0x10, 8, 20},  {0x13, 4, 40},
        {0x14, 0, 68},  {0x16, 0, 56},   {0x19, 1, 156}, {0x1A, 0, 12},  {0x1A, 31, 12}, {0x03, 0, 0},
        {0x1A, 32, 0},  {31, 0, 0},      {0xFF, 0, 0},   {0x16, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, qjir::getConfigurationPageSize(c.type, c.number)) << int(c.type) << "/" << int(c.number);
    // Counts the filled cells among all 31 * 32 = 992, which catches a page added or dropped that
    // the sampled rows above miss. A deliberate change to the set of pages has to change the 110
    // too.
    U32 cells = 0;
    for (U32 t = 0; t < 31; ++t)
        for (U32 n = 0; n < 32; ++n)
            cells += qjir::getConfigurationPageSize(U8(t), U8(n)) != 0;
    EXPECT_EQ(110u, cells);
}

TEST(IrPages, IocPage6NeedsTheVersionAndTheRaidCapability) {
    struct Case {
        U16 msgVersion, headerVersion;
        U32 capabilities;
        bool present;
    };
    // The rows sit on both sides of each limit. Message version 0x0106 is enough alone; 0x0105
    // also needs header version 0x0D00, so 0x0CFF fails by one; 0x0104 fails however high its
    // header version is. The last row has good versions, but 0x0FFF lacks the capability bit
    // 0x1000.
    const Case cases[] = {
        {0x0206, 0x0000, 0x1000, true},  {0x0106, 0x0000, 0x1000, true}, {0x0105, 0x0D00, 0x1000, true},
        {0x0105, 0x0CFF, 0x1000, false}, {0x0104, 0xFF00, 0x1000, false}, {0x0206, 0x2A00, 0x0FFF, false},
    };
    for (const Case& c : cases) {
        KX_MPI2_IOC_FACTS_REPLY_MSG facts{};
        facts.MsgVersion = c.msgVersion;
        facts.HeaderVersion = c.headerVersion;
        facts.IOCCapabilities = c.capabilities;
        EXPECT_EQ(c.present, qjir::IsIOCPage6(facts)) << std::hex << c.msgVersion << " " << c.headerVersion;
    }
}

TEST(IrPages, TextsOfThisLibrary) {
    // The text for 0x4A is matched byte for byte, so any change to its wording shows here. For
    // 0x22 this library must give the same text as the core's own function.
    EXPECT_STREQ("Task Managment Failed", qjir::translateIocStatus(0x4A));
    EXPECT_STREQ(qjcore::translateIocStatus(0x22), qjir::translateIocStatus(0x22));
    // Sixteen hex digits and the terminating null. The address is written in lower case without a
    // prefix and padded with zeros, so 0x1 still fills all sixteen places.
    char text[17];
    qjir::FormatSASAddr(0x500062B20A5C9000ULL, text);
    EXPECT_STREQ("500062b20a5c9000", text);
    qjir::FormatSASAddr(0x1ULL, text);
    EXPECT_STREQ("0000000000000001", text);
}

// ---- reads and writes --------------------------------------------------------------------------

namespace {
void readActions() {
    irctrl::start();
    // Marked after the start, because the start sends configuration requests of its own that must
    // not count here.
    const size_t m = irctrl::mark();
    // Writes and the default action are no reads here: nothing is sent.
    for (U8 action : {U8(2), U8(3), U8(4), U8(7)})
        EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), readWith(action, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 0))
            << int(action);
    EXPECT_TRUE(irctrl::configs(m).empty());
    EXPECT_EQ(0u, readWith(KX_MPI2_CONFIG_ACTION_READ_DEFAULT, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 0));
    // Only the last request is checked, since a header request may go out ahead of the read
    // itself.
    EXPECT_EQ(5, actionsFrom(m).back());
}
}  // namespace
TEST(IrPages, OnlyReadActionsAreRead) { IR_ISOLATED(readActions); }

namespace {
void sasIoUnit1AsksItsHeader() {
    irctrl::start();
    size_t m = irctrl::mark();
    for (int i = 0; i < 2; ++i) {
        // Asked each time rather than answered from the run's reads, so that
        // what goes out shows the lengths rule.
        qjcore::QJDropAllReads(qjir::IrChannel());
        Buffer b = buffer(32);
        ASSERT_EQ(0u, into(b, [&](U8** p) { return qjir::GetSasIOUnitPage1(kCtrl, p); }));
    }
    // Two calls, each a header request (0) followed by the read (1). If the length were kept from
    // the first call, the second would send the read alone and the list would be 0, 1, 1.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1}), actionsFrom(m));
    // Another page's length is kept after its first read.
    m = irctrl::mark();
    for (int i = 0; i < 2; ++i) {
        // Asked each time rather than answered from the run's reads, so that
        // what goes out shows the lengths rule.
        qjcore::QJDropAllReads(qjir::IrChannel());
        Buffer b = buffer(20);
        ASSERT_EQ(0u, into(b, [&](U8** p) { return qjir::GetIoUnitPage0(kCtrl, p); }));
    }
    EXPECT_EQ(1, actionsFrom(m).back());
    // Three requests for two calls: the first call needs the header, the second goes straight to
    // the page. Dropping the kept reads in the loop does not drop the kept length, or there would
    // be four.
    EXPECT_EQ(3u, actionsFrom(m).size());
}
}  // namespace
TEST(IrPages, SasIoUnitPage1AlwaysAsksItsHeader) { IR_ISOLATED(sasIoUnit1AsksItsHeader); }

namespace {
void failuresAreStatuses() {
    irctrl::start();
    struct Case {
        const char* what;
        const char* rule;
        U32 want;
    };
    // A status from the firmware is passed on by adding it to the library's base, so 32 becomes
    // base | 0x20 and 34 becomes base | 0x22. With no reply there is no firmware status to pass
    // on, and the result is the general command failure. The rules match action 1 only, so the
    // header request is left to succeed.
    const Case cases[] = {
        {"not ready", R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"iocStatus":32,"logInfo":983041})",
         qjcore::QJ_IOC_STATUS_BASE | 0x20},
        {"no reply", R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"noReply":true})",
         QJ_STATUS_OS_CMD_FAILED},
        {"no such page", R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"iocStatus":34})",
         qjcore::QJ_IOC_STATUS_BASE | 0x22},
    };
    for (const Case& c : cases) {
        // The three rules match the same page and action, so the previous one has to go before the
        // next is set.
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        // Sent again, not answered from the reads the run made before it.
        qjcore::QJDropAllReads(qjir::IrChannel());
        Buffer b = buffer(76);
        EXPECT_EQ(c.want, into(b, [&](U8** p) { return qjir::GetManufacturingPage0(kCtrl, p); })) << c.what;
    }
    hvksim::clearFaults();
    // Function 21 is 0x15, the RAID action request, so this checks that a lost reply is reported
    // on that path as it is for page reads.
    hvksim::injectFault(R"({"kind":"mpi","function":21,"noReply":true})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    QJ_IR_CMD_PARAM_T rec{};
    rec.ctrlId = kCtrl;
    rec.request.raw[0] = KX_MPI2_RAID_ACTION_INDICATOR_STRUCT;
    const U16 volume = 1106;
    std::memcpy(rec.request.raw + 4, &volume, 2);
    EXPECT_EQ(U32(QJ_STATUS_OS_CMD_FAILED), qjir::RaidActionRequest(&rec));
}
}  // namespace
TEST(IrPages, FailuresAreStatusesNeverSuccess) { IR_ISOLATED(failuresAreStatuses); }

namespace {
void writeTakesTheWholePage() {
    irctrl::start();
    std::vector<U8> page(108, 0);
    // Each byte after the first eight holds its own index (8 to 107), so a page written shifted or
    // cut short would differ when it is read back.
    for (size_t i = 8; i < page.size(); ++i)
        page[i] = U8(i);
    QJ_IR_CMD_PARAM_T rec{};
    rec.ctrlId = kCtrl;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
    rec.request.config.Header.PageNumber = 4;
    rec.pData = page.data();
    rec.dataLen = 100;  // shorter than the page
    size_t m = irctrl::mark();
    // The page is 108 bytes and the caller offers 100. The library learns the real length from the
    // header request and then refuses, so the log holds that one request and no write.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), qjir::WriteConfigPage(&rec, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM));
    EXPECT_EQ((std::vector<int>{0}), actionsFrom(m));
    // With room for the page the header goes first and the whole page after it.
    std::memcpy(page.data(), &rec.request.config.Header, 4);
    rec.dataLen = 108;
    m = irctrl::mark();
    ASSERT_EQ(0u, qjir::WriteConfigPage(&rec, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM));
    const std::vector<Json> sent = irctrl::configs(m);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0, sent[0]["action"]);
    EXPECT_EQ(4, sent[1]["action"]);
    // The write carries the page's full 108 bytes, as the adapter's header gives the length, not
    // some part of them.
    EXPECT_EQ(108, sent[1]["dataOut"]);
    // Read back with the NVRAM action to match the write. The comparison skips the first eight
    // bytes, which the pattern above did not fill.
    Buffer back = buffer(108);
    ASSERT_EQ(0u, into(back, [&](U8** p) {
                  return qjir::ReadPage(kCtrl, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 4, 0, 0, 108,
                                        KX_MPI2_CONFIG_ACTION_READ_NVRAM, p);
              }));
    EXPECT_EQ(0, std::memcmp(back.get() + 8, page.data() + 8, 100));
}
}  // namespace
TEST(IrPages, WriteAsksTheHeaderAndWritesTheWholePage) { IR_ISOLATED(writeTakesTheWholePage); }

namespace {
void missingDelaysAreFilled() {
    irctrl::start();
    Buffer b = buffer(32);
    U32 length = 0;
    ASSERT_EQ(0u, into(b, [&](U8** p) { return qjir::GetSasIOUnitPage1(kCtrl, p, &length); }));
    // Bytes 18 and 19 are changed next and the page goes back with this length, so it must reach
    // at least to byte 19 for the change to be sent.
    ASSERT_GE(length, 20u);
    b.get()[18] = 0;
    b.get()[19] = 0;
    // A zero in either byte counts as missing and is filled in on the way out: byte 18 becomes 60
    // and byte 19 becomes 25. The check is made on a fresh read, not on the caller's buffer.
    ASSERT_EQ(0u, qjir::SetIOUnitPage1(kCtrl, b.get(), length));
    Buffer back = buffer(32);
    ASSERT_EQ(0u, into(back, [&](U8** p) { return qjir::GetSasIOUnitPage1(kCtrl, p); }));
    EXPECT_EQ(60, back.get()[18]);
    EXPECT_EQ(25, back.get()[19]);
}
}  // namespace
TEST(IrPages, SetIoUnitPage1FillsMissingDelays) { IR_ISOLATED(missingDelaysAreFilled); }

namespace {
void iocPage6Refusals() {
    // Message version 0x0105 needs header version 0x0D00 or later for IOC page 6. With 0x0C00 the
    // facts alone rule the page out, so the refusal needs no request.
    irctrl::start([](Json& ir) { ir["iocFacts"]["msgVersion"] = "0x0105"; ir["iocFacts"]["headerVersion"] = "0x0C00"; });
    const size_t m = irctrl::mark();
    Buffer b = buffer(60);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE), into(b, [&](U8** p) { return qjir::GetIOCPage6(kCtrl, p); }));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CTRL), into(b, [&](U8** p) { return qjir::GetIOCPage6(kCtrl + 5, p); }));
    EXPECT_TRUE(irctrl::configs(m).empty());
}
}  // namespace
TEST(IrPages, IocPage6IsRefusedWithoutAsking) { IR_ISOLATED(iocPage6Refusals); }

// ---- RAID actions ------------------------------------------------------------------------------

namespace {
void raidActions() {
    irctrl::start();
    const U16 volume = 1106;  // the first volume's handle: MaxDevHandle
    QJ_IR_CMD_PARAM_T rec{};
    rec.ctrlId = kCtrl;
    rec.request.raw[0] = KX_MPI2_RAID_ACTION_INDICATOR_STRUCT;
    rec.request.raw[3] = 0x04;  // the request's own function is not trusted
    std::memcpy(rec.request.raw + 4, &volume, 2);
    size_t m = irctrl::mark();
    ASSERT_EQ(0u, qjir::RaidActionRequest(&rec));
    // Filtering on function 0x15 is itself a check: the record asked for function 0x04, so a line
    // is found only if the library put in the RAID action function.
    std::vector<Json> sent = irctrl::linesFrom(m, {{"kind", "mpi"}, {"function", "0x15"}});
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("0x01", sent[0]["raidAction"]);
    // 1106 is 0x0452 (4 * 256 + 5 * 16 + 2); the handle was copied into bytes 4 and 5 of the
    // request.
    EXPECT_EQ("0x0452", sent[0]["volDevHandle"]);
    EXPECT_EQ(20, sent[0]["msgSize"]);
    // The reply comes back in the same record. It repeats the action in byte 0 and the volume's
    // handle in bytes 4 and 5, which ties it to the request.
    EXPECT_EQ(KX_MPI2_RAID_ACTION_INDICATOR_STRUCT, rec.reply[0]);
    EXPECT_EQ(volume, at<U16>(rec.reply, 4));

    // Data to the adapter travels as the caller gave it.
    std::vector<U8> data(16, 0);
    // The data names the volume in bytes 0 and 1 and the member in bytes 2 and 3. With direction 1
    // it goes out to the adapter, which the log shows as 16 bytes of dataOut.
    const U16 member = 0x000A;
    std::memcpy(data.data(), &volume, 2);
    std::memcpy(data.data() + 2, &member, 2);
    data[4] = 2;
    QJ_IR_CMD_PARAM_T compat{};
    compat.ctrlId = kCtrl;
    compat.request.raw[0] = KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK;
    std::memcpy(compat.request.raw + 4, &volume, 2);
    compat.pData = data.data();
    compat.dataLen = 16;
    compat.direction = 1;
    m = irctrl::mark();
    EXPECT_EQ(0u, qjir::RaidActionRequest(&compat));
    sent = irctrl::linesFrom(m, {{"kind", "mpi"}, {"function", "0x15"}});
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(16, sent[0]["dataOut"]);

    // An action the firmware refuses is its status.
    QJ_IR_CMD_PARAM_T other{};
    other.ctrlId = kCtrl;
    other.request.raw[0] = 0x7E;
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE + 0x0001, qjir::RaidActionRequest(&other));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::RaidActionRequest(nullptr));
}
}  // namespace
TEST(IrPages, RaidActionRequest) { IR_ISOLATED(raidActions); }

// ---- RAID configuration readers ----------------------------------------------------------------

namespace {
void configurationPages() {
    irctrl::start();
    // The reader starts from a null pointer and supplies the page itself. The caller then owns it,
    // hence the Buffer wrapped around it straight after the call.
    U8* raw = nullptr;
    ASSERT_EQ(0u, qjir::GetRaidConfigPage(kCtrl, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, &raw));
    Buffer page(raw, &std::free);
    const auto* cfg = reinterpret_cast<const KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0*>(page.get());
    EXPECT_EQ(1, cfg->NumVolumes);
    EXPECT_EQ(1, cfg->NumHotSpares);
    EXPECT_EQ(2, cfg->NumPhysDisks);
    ASSERT_EQ(4, cfg->NumElements);  // the volume, its two members, the spare
    // An element takes 8 bytes, so e + 24 is the fourth one, the spare. The low four bits of its
    // first word give the kind (0 for a volume, 2 for a hot spare), and the next word holds the
    // device handle.
    const U8* e = page.get() + qjir::QJ_IR_RAID_CONFIG_FIRST_ELEMENT;
    EXPECT_EQ(0, at<U16>(e, 0) & 0xF);
    EXPECT_EQ(1106, at<U16>(e, 2));
    EXPECT_EQ(2, at<U16>(e + 24, 0) & 0xF);

    // The first configuration by the get-next form, then none after it: an
    // empty page, not a failure.
    ASSERT_EQ(0u, qjir::GetRaidConfigPage(kCtrl, 0xFF, &raw));
    // `raw` still held this page's block when it went into the call, so the reader could keep that
    // block or swap it. A reset alone would free the old block even when `raw` still points at it,
    // so the pointer is released first.
    page.release();
    page.reset(raw);
    const U8 configNum = page.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigNum)];
    EXPECT_EQ(4, page.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)]);
    // The number of the configuration just read asks for the one after it; 0xFF above asked for
    // the first. The end of the list is status 0 with zero counts, so a walk has to stop on
    // NumElements, not on a failure.
    ASSERT_EQ(0u, qjir::GetRaidConfigPage(kCtrl, configNum, &raw));
    page.release();
    page.reset(raw);
    EXPECT_EQ(0, page.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements)]);
    EXPECT_EQ(0, page.get()[offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumVolumes)]);
    // Any other failure stays one.
    hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"15/0x16/0","action":1,"iocStatus":2})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE | 0x02, qjir::GetRaidConfigPage(kCtrl, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, &raw));
    page.release();
    page.reset(raw);
}
}  // namespace
TEST(IrRaidPages, ConfigurationPageActiveAndGetNext) { IR_ISOLATED(configurationPages); }

// The count is the smaller of what byte 44 claims and what fits after the first 48 bytes at 8
// bytes each. With a claim of 200, a length of 200 gives (200 - 48) / 8 = 19, and 55 gives 0
// because no element is complete. Lengths under 48 must give 0 and not wrap in the unsigned
// subtraction.
TEST(IrRaidPages, ElementCountStaysInsideThePage) {
    std::vector<U8> page(200, 0);
    page[44] = 200;
    struct Case {
        U32 length;
        U32 elements;
    };
    const Case cases[] = {{0, 0}, {44, 0}, {48, 0}, {55, 0}, {56, 1}, {63, 1}, {64, 2}, {200, 19}};
    for (const Case& c : cases)
        EXPECT_EQ(c.elements, qjir::RaidConfigElements(page.data(), c.length)) << c.length;
    // Now the claim is the smaller number, 3 against room for 19, so it decides. A null page
    // counts as having no elements whatever the length.
    page[44] = 3;
    EXPECT_EQ(3u, qjir::RaidConfigElements(page.data(), 200));
    EXPECT_EQ(0u, qjir::RaidConfigElements(nullptr, 200));
}

namespace {
void itRulesReadNothing() {
    // Takes away everything that speaks of RAID: no volumes allowed by the facts, no volume or
    // spare set up, and byte 22 of IOC page 6 cleared. That page stays readable, and it is what
    // tells the library that volumes are not supported.
    irctrl::start([](Json& ir) {
        ir["iocFacts"]["maxVolumes"] = 0;
        ir.erase("volumes");
        ir.erase("hotSpares");
        std::vector<U8> p6 = irctrl::pageBytes(ir, "1/6");
        p6[22] = 0;
        ir["pages"]["1/6"]["current"] = irtest::hex(p6);
    });
    const size_t m = irctrl::mark();
    U8* raw = nullptr;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE), qjir::GetRaidConfigPage(kCtrl, KX_MPI2_RAID_CONFIG_PGAD_ACTIVE, &raw));
    // Freed after the refusal as well; if the reader left the pointer null, free does nothing.
    std::free(raw);
    qjir::DEVICE_SELECTION s = selection();
    Buffer b = buffer(120);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE), into(b, [&](U8** p) { return qjir::GetPhysDiskPage0(&s, p); }));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE), into(b, [&](U8** p) { return qjir::GetRaidVolumePage0(&s, p); }));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CONFIG_PAGE), into(b, [&](U8** p) { return qjir::GetRaidVolumePage1(&s, p); }));
    U8 out = 0;
    EXPECT_EQ(0u, qjir::IsPdHSPByTargetId(kCtrl, 0x000C, &out));
    // Left uninitialised on purpose to the test: the values checked below must have been set by
    // the call. "No volume" is target id 0xFFFF and type 0xFF, since target id 0 is a real volume.
    qjir::QJ_PD_VOLUME_INFO_T info;
    EXPECT_EQ(0u, qjir::GetPDVolumeInfo(kCtrl, 0x000A, &info));
    EXPECT_EQ(0u, info.membership);
    EXPECT_EQ(0xFFFF, info.volTargetId);
    EXPECT_EQ(0xFF, info.volumeType);
    // Only IOC page 6 was read, to learn that volumes are not supported.
    for (const Json& l : irctrl::configs(m))
        EXPECT_EQ(1, l["pageType"]) << l.dump();
}
}  // namespace
TEST(IrRaidPages, ItRulesReadNoRaidPage) { IR_ISOLATED(itRulesReadNothing); }

namespace {
void pageReaders() {
    irctrl::start([](Json& ir) { ir["volumes"][0]["name"] = "mirror"; });
    qjir::DEVICE_SELECTION s = selection();
    Buffer disk = buffer(120);
    s.physDiskNumOrLun = 1;
    ASSERT_EQ(0u, into(disk, [&](U8** p) { return qjir::GetPhysDiskPage0(&s, p); }));
    const U16 handle = at<U16>(disk.get(), 4);
    EXPECT_EQ(0x000B, handle);
    // The same disk by its handle.
    Buffer byHandle = buffer(120);
    // 0xFF in the number field makes the reader go by devHandle. The page address then carries
    // form 2 in its top digit and the handle in the low 16 bits, 0x2000000B, and the page found
    // names disk 1 again.
    s.physDiskNumOrLun = 0xFF;
    s.devHandle = handle;
    ASSERT_EQ(0u, into(byHandle, [&](U8** p) { return qjir::GetPhysDiskPage0(&s, p); }));
    EXPECT_EQ(1, byHandle.get()[7]);
    std::vector<Json> sent = irctrl::configs(0);
    EXPECT_EQ("0x2000000B", sent.back()["pageAddress"]);

    Buffer paths = buffer(36);
    s.physDiskNumOrLun = 1;
    ASSERT_EQ(0u, into(paths, [&](U8** p) { return qjir::GetPhysDiskPage1(&s, p); }));
    EXPECT_EQ(1, paths.get()[4]);

    // Volume page 0 by handle and by the next-volume form.
    Buffer vol = buffer(44);
    qjir::DEVICE_SELECTION v = selection();
    v.devHandle = 1106;
    v.pageForm = qjir::QJ_IR_PAGE_FORM_HANDLE;
    ASSERT_EQ(0u, into(vol, [&](U8** p) { return qjir::GetRaidVolumePage0(&v, p); }));
    EXPECT_EQ("0x10000452", irctrl::configs(0).back()["pageAddress"]);
    EXPECT_EQ(2, vol.get()[7]);  // RAID 1
    EXPECT_EQ(2, vol.get()[0x24]);
    EXPECT_EQ(0u, into(vol, [&](U8** p) { return qjir::GetActiveRaidVolumePage0(&v, p); }));
    // The same healthy volume passes the active reader and is turned down by the inactive one, so
    // a caller must be ready for this status although the page itself was readable.
    EXPECT_EQ(U32(QJ_STATUS_VOLUME_FAILED), into(vol, [&](U8** p) { return qjir::GetInactiveRaidVolumePage0(&v, p); }));
    // 0xFFFF with the next-volume form starts the walk before the first volume. The address is
    // 0x0000FFFF, and the page that comes back is that of handle 1106.
    v.devHandle = 0xFFFF;
    v.pageForm = qjir::QJ_IR_PAGE_FORM_NEXT;
    // The start-up walked the volumes this way: asked afresh, the address is seen.
    qjcore::QJDropAllReads(qjir::IrChannel());
    ASSERT_EQ(0u, into(vol, [&](U8** p) { return qjir::GetRaidVolumePage0(&v, p); }));
    EXPECT_EQ("0x0000FFFF", irctrl::configs(0).back()["pageAddress"]);
    EXPECT_EQ(1106, at<U16>(vol.get(), 4));

    // Volume page 1 by the volume's target id (the first volume is target 0).
    Buffer name = buffer(64);
    // Volume pages are addressed by handle, so the reader first has to turn target id 0 into 1106;
    // the logged address 0x10000452 shows that it did.
    qjir::DEVICE_SELECTION t = selection();
    t.targetId = 0;
    ASSERT_EQ(0u, into(name, [&](U8** p) { return qjir::GetRaidVolumePage1(&t, p); }));
    EXPECT_EQ("0x10000452", irctrl::configs(0).back()["pageAddress"]);
    // Seven bytes: the six letters and the terminating null, so a longer name would not pass.
    EXPECT_EQ(0, std::memcmp(name.get() + 0x20, "mirror", 7));
}
}  // namespace
TEST(IrRaidPages, ReadersAddressTheirPages) { IR_ISOLATED(pageReaders); }

TEST(IrRaidPages, MemberStateMapping) {
    struct Case {
        U8 diskState, offlineReason, start, want;
    };
    // The state is both input and output. Disk states 0 and 8 have no value of their own and keep
    // what the caller passed in, so it must be set beforehand. A state of 0x10 then becomes 0x11
    // for offline reasons 1, 3 and 6 but not for 2, while 0x18 stays as it is with reason 1.
    const Case cases[] = {
        {0, 0, 0, 0x00},    {0, 0, 0x10, 0x10}, {0, 1, 0x10, 0x11}, {1, 0, 0, 0x11},    {2, 0, 0, 0x10},
        {2, 1, 0, 0x11},    {2, 3, 0, 0x11},    {2, 6, 0, 0x11},    {2, 2, 0, 0x10},    {3, 0, 0, 0x18},
        {3, 1, 0, 0x18},    {4, 0, 0, 0x02},    {5, 0, 0, 0x14},    {6, 0, 0, 0x14},    {7, 0, 0, 0x18},
        {8, 0, 0x10, 0x10}, {8, 3, 0x10, 0x11}, {0xFF, 0, 0, 0x00},
    };
    for (const Case& c : cases) {
        KX_MPI2_CONFIG_PAGE_RD_PDISK_0 page{};
        page.PhysDiskState = c.diskState;
        page.OfflineReason = c.offlineReason;
        U8 state = c.start;
        qjir::MapPdState(&page, &state);
        EXPECT_EQ(c.want, state) << int(c.diskState) << "/" << int(c.offlineReason) << "/" << int(c.start);
    }
}

TEST(IrRaidPages, VolumeStateAndSize) {
    // Pairs of the firmware's volume state and the expected result. States 2, 3 and 6 come back as
    // the 7 the variable starts with.
    const U8 states[][2] = {{0, 0}, {1, 0}, {2, 7}, {3, 7}, {4, 2}, {5, 3}, {6, 7}};
    for (const auto& s : states) {
        U8 state = 7;
        qjir::MapLdState(s[0], &state);
        EXPECT_EQ(s[1], state) << int(s[0]);
    }
    KX_MPI2_CONFIG_PAGE_RAID_VOL_0 vol{};
    // MaxLBA is the address of the last block, so the size is one more: 999 gives 1000. A MaxLBA
    // of 0 means no size and gives 0, not 1. The last case is the largest whose sum still fits in
    // 64 bits.
    vol.MaxLBA = 999;
    EXPECT_EQ(1000u, qjir::GetVolumeSize(&vol));
    vol.MaxLBA = 0;
    EXPECT_EQ(0u, qjir::GetVolumeSize(&vol));
    vol.MaxLBA = ~0ULL - 1;
    EXPECT_EQ(~0ULL, qjir::GetVolumeSize(&vol));
}

namespace {
void membershipOfDrives() {
    irctrl::start();
    qjir::QJ_PD_VOLUME_INFO_T member;
    ASSERT_EQ(0u, qjir::GetPDVolumeInfo(kCtrl, 0x000B, &member));
    EXPECT_EQ(1u, member.membership);
    EXPECT_EQ(0, member.volTargetId);
    // The volume state and type are the firmware's own numbers, not mapped ones: 5 here is what
    // MapLdState turns into 3, and type 2 is RAID 1.
    EXPECT_EQ(5, member.volumeState);
    EXPECT_EQ(2, member.volumeType);
    EXPECT_EQ(0x000B, at<U16>(member.physDiskPage0, 4));
    EXPECT_GT(member.volumeMaxLBA, 0u);
    // 512 MiB of metadata on each member (the stand-in's choice).
    EXPECT_EQ(512u, member.metaDataSize);
    EXPECT_EQ(0u, member.badBlockTableFull);

    for (U16 target : {U16(0x000C), U16(0x000D)}) {
        // Neither the spare (0x000C) nor the unconfigured disk (0x000D) is in a volume, yet the
        // result is not 0. Callers have to tell this end of the walk from a real failure, which
        // VolumeInfoFailed does; the record holds the "no volume" values either way.
        qjir::QJ_PD_VOLUME_INFO_T none;
        // The walk ends at the page after the last volume, whose status says so.
        EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE | 0x22, qjir::GetPDVolumeInfo(kCtrl, target, &none)) << target;
        EXPECT_EQ(0u, none.membership);
        EXPECT_EQ(0xFFFF, none.volTargetId);
        EXPECT_EQ(0, none.volumeState);
        EXPECT_EQ(0xFF, none.volumeType);
    }
}
}  // namespace
TEST(IrRaidPages, VolumeMembershipOfADrive) { IR_ISOLATED(membershipOfDrives); }

namespace {
void hotSpares() {
    irctrl::start();
    U8 out = 0;
    // The return value mixes an answer with statuses: 1 is a spare, 0 is not, and anything else is
    // an error. Callers must compare with 1 rather than test for non-zero.
    EXPECT_EQ(1u, qjir::IsPdHSPByTargetId(kCtrl, 0x000C, &out));
    EXPECT_EQ(2, out);  // physical disks: the two members, then the spare
    out = 0;
    EXPECT_EQ(0u, qjir::IsPdHSPByTargetId(kCtrl, 0x000A, &out));
    // `out` is written on a "no" too, but then it is no physical disk number, so it should be used
    // as one only when the call returned 1.
    EXPECT_EQ(0x0A, out);  // its handle, from the cache
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::IsPdHSPByTargetId(kCtrl, 0xFFFF, &out));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::IsPdHSP(kCtrl, 0xFFFF, &out));
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER), qjir::IsPdHSP(kCtrl, 200, &out));
}
}  // namespace
TEST(IrRaidPages, HotSpareMembership) { IR_ISOLATED(hotSpares); }

// Only the adapter's end of a list ends a walk quietly: a page that cannot
// be read leaves the drive's membership unknown, and its status is the
// answer (the walks went on as if the drive were in no volume and no spare).
namespace {
void unreadPages() {
    irctrl::start();
    U8 out = 0;
    qjir::QJ_PD_VOLUME_INFO_T vi;
    // The starting point without a fault: for a drive in no volume the walk ends with the
    // adapter's "no such page" status, and that does not count as failed.
    EXPECT_FALSE(qjir::VolumeInfoFailed(qjir::GetPDVolumeInfo(kCtrl, 0x000D, &vi)));
    // These are the two pages the spare lookup depends on: the RAID configuration and the physical
    // disk page. Each is made to fail alone, and both the spare and a volume member must then get
    // the error, not a "no".
    for (const char* pageKey : {"15/0x16/0", "10/0"}) {
        SCOPED_TRACE(pageKey);
        hvksim::injectFault(std::string(R"({"kind":"mpi","function":4,"pageKey":")") + pageKey +
                            R"(","iocStatus":2})");
        qjcore::QJDropAllReads(qjir::IrChannel());
        EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE | 0x02, qjir::IsPdHSPByTargetId(kCtrl, 0x000C, &out));
        EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE | 0x02, qjir::IsPdHSPByTargetId(kCtrl, 0x000A, &out));
        hvksim::clearFaults();
    }
    // The membership walk reads the volume page and the physical disk page instead. The drive is
    // in no volume, so reading on past the failure would have ended in the same quiet status as
    // the check at the top.
    for (const char* pageKey : {"8/0", "10/0"}) {
        SCOPED_TRACE(pageKey);
        hvksim::injectFault(std::string(R"({"kind":"mpi","function":4,"pageKey":")") + pageKey +
                            R"(","iocStatus":2})");
        qjcore::QJDropAllReads(qjir::IrChannel());
        const U32 rc = qjir::GetPDVolumeInfo(kCtrl, 0x000D, &vi);
        EXPECT_EQ(qjcore::QJ_IOC_STATUS_BASE | 0x02, rc);
        EXPECT_TRUE(qjir::VolumeInfoFailed(rc));
        hvksim::clearFaults();
    }
}
}  // namespace
TEST(IrRaidPages, AnUnreadPageIsNoEndOfTheWalk) {
    IR_ISOLATED(unreadPages);
}

namespace {
void rebuildActive(const char* operation, const char* state, U8 want) {
    // The volume's state and operation are put in before the library starts. A null `operation`
    // adds none, which is the idle case.
    irctrl::start([&](Json& ir) {
        ir["volumes"][0]["state"] = state;
        if (operation != nullptr)
            ir["volumes"][0]["operations"] = {
                {operation, {{"duration", 3600},
                             {"run", {{"state", "running"}, {"startedAt", "2026-01-05 09:00:00"}, {"workDone", 0}}}}}};
    });
    // Neither 0 nor 1, so a call that returns success without writing the answer is caught even
    // when 0 is expected.
    U8 active = 0xEE;
    ASSERT_EQ(0u, qjir::IsLdRebuildActive(kCtrl, 0, &active));
    EXPECT_EQ(want, active);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::IsLdRebuildActive(kCtrl, 0, nullptr));
}
void resyncRunning() { rebuildActive("resync", "degraded", 1); }
// A consistency check runs over the volume as a resync does, but it must not be reported as a
// rebuild.
void consistencyRunning() { rebuildActive("cc", "optimal", 0); }
void idle() { rebuildActive(nullptr, "optimal", 0); }
}  // namespace
TEST(IrRaidPages, RebuildActiveWhileAResyncRuns) {
    IR_ISOLATED(resyncRunning);
    IR_ISOLATED(consistencyRunning);
    IR_ISOLATED(idle);
}
