// The integrated-RAID enclosure commands on the stand-in's backplane (an
// SES processor of 8 slots, drives in slots 0-4): page 1 kept as received,
// both enclosure lists, the two status records with short buffers, the
// temperature limits refused and sent, power-off, and the device checks.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEnclosure.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/irlib/ir_encl_fixture.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irencl::kCtrl;
using irencl::sepId;
using irencl::start;

// A drive's device id.
U16 driveId() {
    // Picks the first cached device whose id differs from its enclosure's id. The enclosure
    // processor is passed over because it carries its own id as enclDeviceId.
    qjir::QJ_IR_PD_INFO_T e{};
    for (bool more = qjir::GetFirstPD(kCtrl, &e); more;
         more = qjir::GetNextPD(kCtrl, e.deviceId, &e))
        if (e.deviceId != e.enclDeviceId)
            return e.deviceId;
    // Unlike irencl::deviceOf, an empty result records no test failure here, so the caller's
    // expectation has to catch it.
    return 0xFFFF;
}

// Runs one library command on kCtrl from a zeroed parameter block. size goes in as the buffer's
// length and comes back as the dataSize the library left, after a refusal too, so callers set it
// again before the next call unless they want the reported value.
U32 cmd(U8 type, U8 c, U16 deviceId, void* data, U32* size, U8 param0 = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = c;
    p.ctrlId = kCtrl;
    p.pdRef.deviceId = deviceId;
    // The meaning depends on the command: for QJ_GET_ENCL_LIST, 1 asks for the extended list and 0
    // for the standard one; for QJ_SET_ENCL_ELEMENT it is the element type.
    p.cmdParam_1b[0] = param0;
    p.pData = data;
    p.dataSize = *size;
    const U32 rc = qjir::ProcessLibCommandIR3(&p);
    *size = p.dataSize;
    return rc;
}

// Counts the SEND DIAGNOSTIC commands (opcode 0x1D) in the transcript from index from on. Take the
// transcript's size before a command and pass it here to count what that command sent.
size_t sends(size_t from) {
    size_t n = 0, i = 0;
    for (const std::string& text : hvksim::transcript()) {
        if (i++ < from)
            continue;
        // Parsing without exceptions turns a malformed line into a discarded value. The is_object
        // test must come first, since value() throws on anything but an object.
        const irtest::Json line = irtest::Json::parse(text, nullptr, false);
        n += line.is_object() && line.value("function", "") == "0x00" &&
             line.value("opcode", "") == "0x1D";
    }
    return n;
}

void configAndStatus() {
    start();
    const U16 sep = sepId();
    // Page 1 as received behind the 16-byte header.
    std::vector<U8> config(2048, 0);
    U32 size = 2048;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_CONFIG, sep, config.data(), &size));
    const auto* c = reinterpret_cast<const QJ_ENCL_CONFIG_T*>(config.data());
    EXPECT_EQ(1, config[16]) << "page code";
    // Byte 10 of the page is the number of type descriptor headers, and each takes 4 bytes.
    EXPECT_EQ(4u * config[16 + 10], c->typeDsrptHdrLen);
    EXPECT_EQ(0u, c->vendorSpecificLen);
    // 64 = 16 of record header + 8 of page header + a 40-byte enclosure descriptor, which has no
    // vendor-specific tail. The type header's second byte is its number of elements.
    EXPECT_EQ(23, config[64]) << "the first type header: array device slots";
    EXPECT_EQ(8, config[65]);
    // The 0xEE fill makes a header byte the command leaves unwritten show up in the comparison, as
    // config started out as zeros.
    std::vector<U8> head(16, 0xEE);
    size = 16;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_CONFIG, sep, head.data(), &size));
    EXPECT_EQ(0, std::memcmp(head.data(), config.data(), 16));

    // Status: 28 bytes give the header and the size needed.
    std::vector<U8> status(28, 0);
    size = 28;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS, sep, status.data(), &size));
    const U32 needed = size;
    const auto* s = reinterpret_cast<const QJ_ENCL_STATUS_T*>(status.data());
    EXPECT_EQ(8u, s->slotCount);
    EXPECT_EQ(2u, s->psCount);
    EXPECT_EQ(4u, s->fanCount);
    EXPECT_EQ(2u, s->tempSensorCount);
    // One 8-byte entry per element: 8 slots, 2 power supplies, 4 fans, 2 temperature sensors, 1
    // alarm and 1 SIM make 18, so 28 + 144 = 172 bytes.
    EXPECT_EQ(28u + 8 * (8 + 2 + 4 + 2 + 1 + 1), needed);
    status.assign(needed, 0);
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS, sep, status.data(), &size));
    // The assign above may have moved the buffer, so the pointer is taken again.
    s = reinterpret_cast<const QJ_ENCL_STATUS_T*>(status.data());
    EXPECT_EQ(QJ_SES_STATUS_OK, s->entry[0].status) << "slot 0 holds a drive";
    // Entries follow one another by type, slots first, so index 8 is the first one after the 8
    // slots.
    EXPECT_EQ(QJ_SES_STATUS_OK, s->entry[8].status) << "power supply 0";

    // The extended record counts every type, voltage sensors too.
    std::vector<U8> ex(4096, 0);
    size = 4096;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS_EX, sep, ex.data(), &size));
    const auto* x = reinterpret_cast<const QJ_ENCL_STATUS_EX_T*>(ex.data());
    // Element type codes start at 1, hence the index of type - 1.
    EXPECT_EQ(8, x->count[QJ_SES_ARRAY_DEVICE_SLOT - 1]);
    EXPECT_EQ(2, x->count[QJ_SES_VOLTAGE_SENSOR - 1]);
    // The two voltage sensors raise the 18 entries to 20: 132 + 160 = 292 bytes, reported back in
    // place of the 4096 passed in.
    EXPECT_EQ(132u + 8 * (8 + 2 + 4 + 2 + 1 + 1 + 2), size);

    // Sizes and devices refused.
    size = 27;
    // One byte less than the 28-byte header that was accepted above; 131 below is likewise one
    // under the extended record's 132.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS, sep, status.data(), &size));
    size = 131;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS_EX, sep, ex.data(), &size));
    size = 2048;
    // A drive is a known device but no enclosure, so the command is refused, whereas an id missing
    // from the cache gives "not found".
    EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD),
              cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_CONFIG, driveId(), config.data(), &size));
    size = 2048;
    EXPECT_EQ(U32(QJ_STATUS_DEVICE_NOT_FOUND),
              cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_CONFIG, 0x0F00, config.data(), &size));
}
TEST(IrEnclosure, ConfigurationAndStatus) {
    IR_ISOLATED(configAndStatus);
}

void lists() {
    start();
    const U16 sep = sepId();
    KX_ENCL_LIST list{};
    U32 size = sizeof list;
    ASSERT_EQ(0u, cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, &list, &size));
    ASSERT_EQ(1u, list.count);
    // A reference into list, compared with the extended entry further down, so list must not be
    // refilled before then.
    const KX_ENCL_INFO& e = list.encl[0];
    EXPECT_EQ(sep, e.deviceId);
    EXPECT_EQ(2, e.type) << "SES";
    EXPECT_EQ(8, e.slotCount);
    EXPECT_EQ(2, e.psCount);
    EXPECT_EQ(4, e.fanCount);
    EXPECT_EQ(2, e.tempSensorCount);
    EXPECT_EQ(1, e.alarmCount);
    EXPECT_EQ(1, e.SIMCount);
    EXPECT_EQ(5, e.pdCount);
    EXPECT_EQ(0, e.slotOffset);
    EXPECT_EQ(0, e.isFault);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_NE(0xFFFF, e.pdId[slot]) << slot;
    EXPECT_EQ(0xFFFF, e.pdId[5]);

    // Extended: 40 bytes tell the size; the whole list follows.
    std::vector<U8> ext(40, 0);
    size = 40;
    ASSERT_EQ(0u, cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, ext.data(), &size, 1));
    const U32 total = qjcore::GetField<U32>(ext.data(), 0);
    // 8 bytes of list header, 30 of fixed enclosure data and a 2-byte device id for each of the 8
    // slots: 54 in all. The entry's own size, checked below, leaves out the list header: 46.
    EXPECT_EQ(8u + 30 + 2 * 8, total);
    ext.assign(total, 0);
    size = total;
    ASSERT_EQ(0u, cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, ext.data(), &size, 1));
    const auto* x = reinterpret_cast<const KX_ENCL_LIST_EXT*>(ext.data());
    ASSERT_EQ(1u, x->count);
    EXPECT_EQ(46u, x->encl[0].sizeOfThisEnclInfo);
    EXPECT_EQ(sep, x->encl[0].deviceId);
    EXPECT_EQ(8, x->encl[0].slotCount);
    EXPECT_EQ(5, x->encl[0].pdCount);
    EXPECT_EQ(e.enclConnectorIndex, x->encl[0].enclConnectorIndex);
    EXPECT_NE(255, e.enclConnectorIndex) << "the backplane hangs off connector C0";
    const size_t ids = offsetof(KX_ENCL_LIST_EXT, encl) + offsetof(KX_ENCL_INFO_EXT, pdIdList);
    // Checks both directions: slots 0-4 must hold an id and slots 5-7 must read 0xFFFF.
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(slot < 5, qjcore::GetField<U16>(ext.data(), ids + 2 * slot) != 0xFFFF) << slot;

    size = 39;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, ext.data(), &size, 1));
    // The standard list has no short form: one byte less than the whole structure is refused.
    size = sizeof list - 1;
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, &list, &size));
}
TEST(IrEnclosure, StandardAndExtendedLists) {
    IR_ISOLATED(lists);
}

void controls() {
    start();
    const U16 sep = sepId();
    // Sensor 0's limits (raw, degrees + 20): high critical 80, low critical 20.
    struct Case {
        // high and low are the warning limits to set, want the return code, and sent the number of
        // SEND DIAGNOSTIC commands expected. A refused pair must not reach the enclosure.
        U8 high, low;
        U32 want;
        size_t sent;
    } cases[] = {
        {80, 30, QJ_STATUS_INVALID_PARAMETER, 0},  // high warning at the critical limit
        {60, 20, QJ_STATUS_INVALID_PARAMETER, 0},  // low warning at the critical limit
        {60, 30, 0, 1},
    };
    for (const Case& c : cases) {
        const size_t from = hvksim::transcript().size();
        QJ_ENCL_SET_ELEM_DATA_T limits{};
        limits.highWarning = c.high;
        limits.lowWarning = c.low;
        U32 size = sizeof limits;
        EXPECT_EQ(c.want, cmd(QJ_ENCL_CMD_TYPE, QJ_SET_ENCL_ELEMENT, sep, &limits, &size,
                              QJ_SES_TEMP_SENSOR))
            << int(c.high) << "/" << int(c.low);
        EXPECT_EQ(c.sent, sends(from)) << int(c.high) << "/" << int(c.low);
    }
    QJ_ENCL_SET_ELEM_DATA_T limits{};
    U32 size = sizeof limits;
    // Type 2 is a power supply in SES, which has no temperature limits to set.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_PARAMETER),
              cmd(QJ_ENCL_CMD_TYPE, QJ_SET_ENCL_ELEMENT, sep, &limits, &size, 2));
    size = 31;
    // Type 4 is the SES temperature sensor, so the refusal comes from the 31-byte size and not
    // from the type.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE),
              cmd(QJ_ENCL_CMD_TYPE, QJ_SET_ENCL_ELEMENT, sep, &limits, &size, 4));

    // Power-off: one SEND DIAGNOSTIC; the power supplies then report off.
    const size_t from = hvksim::transcript().size();
    size = 0;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_SHUTDOWN_ENCL, sep, nullptr, &size));
    EXPECT_EQ(1u, sends(from));
    std::vector<U8> status(4096, 0);
    size = 4096;
    ASSERT_EQ(0u, cmd(QJ_ENCL_CMD_TYPE, QJ_GET_ENCL_STATUS, sep, status.data(), &size));
    const auto* s = reinterpret_cast<const QJ_ENCL_STATUS_T*>(status.data());
    U8 ps0[4];
    std::memcpy(ps0, &s->entry[s->slotCount].element, 4);
    // In the SES power supply element, bit 4 of byte 3 is OFF.
    EXPECT_NE(0, ps0[3] & 0x10) << "power supply 0 off";
}
TEST(IrEnclosure, TemperatureLimitsAndPowerOff) {
    IR_ISOLATED(controls);
}

// The backplane's SAS enclosure page 0 with these Flags, ChassisSlot 3,
// EnclosureLevel 7 and byte 32 9: the extended list's position and subtype.
void positionFromEnclosurePage(U16 flags, U8 wantPosition, U8 wantSubtype, bool waits) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/ir-adapter.json");
    irtest::Json host = irtest::Json::parse(in);
    // Refers into host, so the edits below land in the document that is dumped for the session.
    // For a key the fixture lacks, operator[] inserts a null and get_ref throws.
    std::string& page =
        host[0]["value"]["adapters"][1]["pages"]["15/0x15/0"]["instances"]["0x0002"]["current"]
            .get_ref<std::string&>();
    // The page is stored as hex text, two digits a byte: put(29, 7) writes "07" at characters 58
    // and 59.
    auto put = [&page](size_t at, U8 v) {
        static const char* digits = "0123456789abcdef";
        page[2 * at] = digits[v >> 4];
        page[2 * at + 1] = digits[v & 15];
    };
    // Flags is little-endian: 0x00C1 goes in as C1, then 00.
    put(20, U8(flags));
    put(21, U8(flags >> 8));
    // The three candidate values differ, so the position returned tells which field it came from.
    put(28, 3);
    put(29, 7);
    put(32, 9);
    hvksim::startSession(irtest::runFolder(), host.dump());
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    std::vector<U8> ext(256, 0);
    U32 size = U32(ext.size());
    // Only the command's own pause moves the clock (no jump for the
    // library's waiting threads).
    hvksim::holdClock(true);
    const uint64_t t0 = hvksim::clockMs();
    ASSERT_EQ(0u, cmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, 0, ext.data(), &size, 1));
    const auto* x = reinterpret_cast<const KX_ENCL_LIST_EXT*>(ext.data());
    ASSERT_EQ(1u, x->count);
    EXPECT_EQ(wantPosition, x->encl[0].enclPosition);
    EXPECT_EQ(wantSubtype, x->encl[0].subtype);
    EXPECT_EQ(waits, hvksim::clockMs() - t0 >= 5000) << "page 0 read again after 5 s";
    hvksim::holdClock(false);
}

TEST(IrEnclosure, ExtendedListPositionAndSubtype) {
    struct Case {
        U16 flags;
        // Bit 0 alone does not settle the subtype: 0x0001, 0x0021 and 0x0081 all have it set and
        // expect 5, 2 and 0.
        U8 position, subtype;
        bool waits;
    } cases[] = {
        {0x0021, 3, 2, false},  // chassis slot valid
        {0x0081, 9, 0, false},  // bit 7: byte 32
        {0x00C1, 7, 0, true},   // bits 7 and 6: again after 5 s, the level
        {0x0001, 7, 5, false},  // managed through the adapter: virtual SES
        {0x0004, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto run = [&c] { positionFromEnclosurePage(c.flags, c.position, c.subtype, c.waits); };
        IR_ISOLATED(run);
    }
}

TEST(IrEnclosure, HealthCounters) {
    QJ_ENCL_ELEM_HEALTH_T h{};
    // Code 1 comes twice to show that the counters add up. Codes 0, 8 and 15 must leave the
    // counters checked below untouched.
    for (U8 code : {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 15})
        qjir::FillEnclElemHealth(code, &h);
    EXPECT_EQ(2, h.ok);
    EXPECT_EQ(1, h.critical);
    EXPECT_EQ(1, h.nonCritical);
    EXPECT_EQ(1, h.unrecoverable);
    EXPECT_EQ(1, h.notInstalled);
    EXPECT_EQ(1, h.unknown);
    EXPECT_EQ(1, h.notAvailable);
}

}  // namespace
