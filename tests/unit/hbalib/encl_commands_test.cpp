// The enclosure commands through the library's entry against the stand-in's
// enclosure processors, judged by the records returned and by the
// transcript: what is refused sends nothing, what is sent is as long as the
// enclosure's own page. Each case runs in a process of its own.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl0 = 0x05000000;

std::string fixture(const char* name) { return std::string(TOVRANE_FIXTURES "/hvk/") + name; }

void start(const char* name) {
    startLibraryHost("encl", fixture(name));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
}

U32 enclCmd(U8 cmd, U16 deviceId, void* data, U32* size, U8 param0 = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_ENCL_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = kCtrl0;
    p.pdRef.deviceId = deviceId;
    p.cmdParam_1b[0] = param0;
    p.pData = data;
    p.dataSize = *size;
    const U32 rval = ProcessLibCommandIT(&p);
    *size = p.dataSize;
    return rval;
}

std::unique_ptr<KX_ENCL_LIST> standardList(U32* rval) {
    auto list = std::make_unique<KX_ENCL_LIST>();
    *rval = libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_ENCL_LIST, kCtrl0, list.get(), sizeof *list);
    return list;
}

std::vector<U8> extendedList(U32 room, U32* rval) {
    std::vector<U8> bytes(room, 0xEE);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_GET_ENCL_LIST;
    p.ctrlId = kCtrl0;
    p.cmdParam_1b[0] = 1;
    p.pData = bytes.data();
    p.dataSize = room;
    *rval = ProcessLibCommandIT(&p);
    return bytes;
}

size_t sendDiagnostics(size_t from) { return lines({{"opcode", "0x1D"}}, from).size(); }

// The default host's expander enclosure: eight array device slots (seven
// drives), two power supplies, four fans, two temperature sensors, an
// alarm, a SIM and two voltage sensors.
void defaultHostCommands() {
    start("default-host.json");
    U32 rval = 1;
    auto list = standardList(&rval);
    ASSERT_EQ(rval, 0u);
    ASSERT_EQ(list->count, 1u);
    const KX_ENCL_INFO& e = list->encl[0];
    EXPECT_EQ(e.type, QJ_ENCL_TYPE_SES);
    EXPECT_EQ(e.slotCount, 8);
    EXPECT_EQ(e.psCount, 2);
    EXPECT_EQ(e.fanCount, 4);
    EXPECT_EQ(e.tempSensorCount, 2);
    EXPECT_EQ(e.alarmCount, 1);
    EXPECT_EQ(e.SIMCount, 1);
    EXPECT_EQ(e.pdCount, 7);
    EXPECT_EQ(e.pdId[7], 0xFFFF) << "the empty slot";
    EXPECT_EQ(e.isFault, 0);
    const U16 id = e.deviceId;

    // The extended list: a 40-byte buffer learns the size, a full one the entry.
    std::vector<U8> head = extendedList(40, &rval);
    ASSERT_EQ(rval, 0u);
    U32 total = 0;
    std::memcpy(&total, head.data(), 4);
    EXPECT_EQ(total, 8u + 30u + 2u * 8u);
    std::vector<U8> full = extendedList(total, &rval);
    ASSERT_EQ(rval, 0u);
    const auto* ext = reinterpret_cast<const KX_ENCL_LIST_EXT*>(full.data());
    EXPECT_EQ(ext->count, 1u);
    EXPECT_EQ(ext->encl[0].sizeOfThisEnclInfo, 46u);
    EXPECT_EQ(ext->encl[0].slotCount, 8);
    EXPECT_EQ(ext->encl[0].slotOffset, 0);
    EXPECT_EQ(ext->encl[0].pdCount, 7);
    EXPECT_EQ(ext->encl[0].psCount, 2);

    // Configuration: the header alone below the whole record.
    std::vector<U8> config(QJ_ENCL_CONFIG_SIZE, 0xEE);
    U32 size = 15;
    EXPECT_EQ(enclCmd(QJ_GET_ENCL_CONFIG, id, config.data(), &size), U32(QJ_STATUS_INVALID_DATA_SIZE));
    size = 2047;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_CONFIG, id, config.data(), &size), 0u);
    EXPECT_EQ(config[16], 0xEE) << "16 bytes only";
    size = QJ_ENCL_CONFIG_SIZE;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_CONFIG, id, config.data(), &size), 0u);
    const auto* c = reinterpret_cast<const QJ_ENCL_CONFIG_T*>(config.data());
    EXPECT_EQ(c->typeDsrptHdrLen, 4u * 7u);
    EXPECT_EQ(c->configPageHdr[0], 1);

    // Status: 28 bytes give the header and the size to ask for.
    std::vector<U8> status(2048, 0);
    size = 27;
    EXPECT_EQ(enclCmd(QJ_GET_ENCL_STATUS, id, status.data(), &size), U32(QJ_STATUS_INVALID_DATA_SIZE));
    size = 28;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS, id, status.data(), &size), 0u);
    EXPECT_EQ(size, 28u + 8u * (8 + 2 + 4 + 2 + 1 + 1));
    size = 2048;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS, id, status.data(), &size), 0u);
    const auto* s = reinterpret_cast<const QJ_ENCL_STATUS_T*>(status.data());
    EXPECT_EQ(s->entry[0].status, U32(QJ_SES_STATUS_OK)) << "a slot with a drive";
    EXPECT_EQ(s->entry[7].status, U32(QJ_SES_STATUS_NOT_INSTALLED)) << "the empty slot";
    EXPECT_EQ(s->entry[8].status, U32(QJ_SES_STATUS_OK)) << "the first power supply";

    // Extended status: below its 132-byte header nothing is read.
    std::vector<U8> statusEx(2048, 0);
    size_t mark = hvksim::transcript().size();
    size = 131;
    EXPECT_EQ(enclCmd(QJ_GET_ENCL_STATUS_EX, id, statusEx.data(), &size), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(hvksim::transcript().size(), mark);
    size = 132;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS_EX, id, statusEx.data(), &size), 0u);
    EXPECT_EQ(size, 132u + 8u * (8 + 2 + 4 + 2 + 1 + 1 + 2));
    size = 2048;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS_EX, id, statusEx.data(), &size), 0u);
    const auto* x = reinterpret_cast<const QJ_ENCL_STATUS_EX_T*>(statusEx.data());
    EXPECT_EQ(x->count[QJ_SES_VOLTAGE_SENSOR - 1], 2);
    // Voltage sensors follow the types 2-13: 2 + 4 + 2 + 1 + 1 entries.
    U8 v[4];
    std::memcpy(v, &x->entry[10].element, 4);
    EXPECT_EQ(v[2] | v[3] << 8, 502) << "5.02 V in units of 10 mV, host order";

    // Warning limits: refusals send nothing.
    QJ_ENCL_SET_ELEM_DATA_T limits{};
    struct Refusal {
        const char* name;
        U8 type, high, low;
        U32 size;
        bool data;
        U32 rval;
    } refusals[] = {
        {"high warning at high critical", 4, 80, 30, 32, true, QJ_STATUS_INVALID_PARAMETER},
        {"low warning at low critical", 4, 65, 20, 32, true, QJ_STATUS_INVALID_PARAMETER},
        {"not a temperature sensor", 3, 65, 30, 32, true, QJ_STATUS_INVALID_PARAMETER},
        {"short data", 4, 65, 30, 31, true, QJ_STATUS_INVALID_DATA_SIZE},
        {"no data", 4, 65, 30, 32, false, QJ_STATUS_INVALID_DATA_PTR},
    };
    for (const Refusal& r : refusals) {
        limits.highWarning = r.high;
        limits.lowWarning = r.low;
        mark = hvksim::transcript().size();
        size = r.size;
        EXPECT_EQ(enclCmd(QJ_SET_ENCL_ELEMENT, id, r.data ? &limits : nullptr, &size, r.type), r.rval) << r.name;
        EXPECT_EQ(sendDiagnostics(mark), 0u) << r.name;
    }
    limits.highWarning = 75;
    limits.lowWarning = 22;
    mark = hvksim::transcript().size();
    size = 32;
    ASSERT_EQ(enclCmd(QJ_SET_ENCL_ELEMENT, id, &limits, &size, 4), 0u);
    std::vector<Json> sent = lines({{"opcode", "0x1D"}}, mark);
    ASSERT_EQ(sent.size(), 1u);
    // Threshold Out: page header and one element per position (7 overall, 20 individual).
    EXPECT_EQ(sent[0]["dataLength"], 8 + 4 * (7 + 20));

    // Power-off: the page goes out with the enclosure's generation code (1),
    // which the enclosure accepts; the power supplies then report off.
    mark = hvksim::transcript().size();
    size = 0;
    ASSERT_EQ(enclCmd(QJ_SHUTDOWN_ENCL, id, nullptr, &size), 0u);
    sent = lines({{"opcode", "0x1D"}}, mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["cdb"], "1d1000007400");
    size = 2048;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS, id, status.data(), &size), 0u);
    EXPECT_NE(s->entry[8].element, 0u);

    size = 0;
    EXPECT_EQ(enclCmd(QJ_LOCATE_ENCL, id, nullptr, &size), U32(QJ_STATUS_INVALID_CMD));
    EXPECT_EQ(enclCmd(QJ_GET_ENCL_ELEMENT, id, nullptr, &size), U32(QJ_STATUS_INVALID_CMD));
    size = 2048;
    EXPECT_EQ(enclCmd(QJ_GET_ENCL_STATUS, 0x7FFF, status.data(), &size), U32(QJ_STATUS_DEVICE_NOT_FOUND));
    endIsolatedCase();
}
TEST(EnclCommands, DefaultHostEnclosure) {
    QJ_ISOLATED(defaultHostCommands());
}

// The health record counts each group's element states by code.
void health() {
    start("default-host.json");
    auto h = std::make_unique<qjit::QJ_CTRL_HEALTH_T>();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl0, h.get(), sizeof *h), 0u);
    EXPECT_EQ(h->enclCount, 1);
    const U16 ok[4] = {2, 4, 2, 1};  // power supplies, fans, temperature sensors, SIMs
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(h->encl[0][g][0], ok[g]) << "group " << g;
        EXPECT_EQ(h->encl[0][g][7], 0);
    }
    EXPECT_EQ(h->encl[1][0][0], 0);
    endIsolatedCase();
}
TEST(EnclCommands, HealthCountsElementStates) {
    QJ_ISOLATED(health());
}

}  // namespace

namespace {

// Slots numbered 4 to 27: the drive in slot 30 is in neither list.
void slotsFromFour() {
    start("encl-slots4.json");
    U32 rval = 1;
    auto list = standardList(&rval);
    ASSERT_EQ(rval, 0u);
    ASSERT_EQ(list->count, 1u);
    EXPECT_EQ(list->encl[0].slotCount, 24);
    EXPECT_EQ(list->encl[0].slotOffset, 4);
    EXPECT_EQ(list->encl[0].pdCount, 3);
    EXPECT_NE(list->encl[0].pdId[0], 0xFFFF) << "slot 4";
    EXPECT_NE(list->encl[0].pdId[23], 0xFFFF) << "slot 27";
    std::vector<U8> head = extendedList(40, &rval);
    U32 total = 0;
    std::memcpy(&total, head.data(), 4);
    std::vector<U8> full = extendedList(total, &rval);
    ASSERT_EQ(rval, 0u);
    const auto* ext = reinterpret_cast<const KX_ENCL_LIST_EXT*>(full.data());
    EXPECT_EQ(ext->encl[0].slotCount, 24);
    EXPECT_EQ(ext->encl[0].slotOffset, 4);
    EXPECT_EQ(ext->encl[0].pdCount, 3);
    EXPECT_EQ(ext->encl[0].sizeOfThisEnclInfo, 30u + 2u * 24u);
    endIsolatedCase();
}
TEST(EnclCommands, SlotsFromFour) {
    QJ_ISOLATED(slotsFromFour());
}

// Two secondary subenclosures and a configuration change: a page other than
// 1 refused with UNIT ATTENTION is asked again after page 1 is read again;
// the lists carry no counts and thresholds are refused.
void twoSecondaries() {
    start("encl-two-secondary.json");
    const S32 id = qjit::GetDeviceIdByTargetId(kCtrl0, 0x0012);
    ASSERT_GE(id, 0);
    std::vector<U8> page(2048, 0);
    U32 received = 0;
    // Discovery's first read met the enclosure's own change report; the
    // next one is a change reported again.
    hvksim::injectFault(R"({"kind":"mpi","opcode":"0x1C","sense":"06/3F/00","call":1})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(qjit::GetEnclosurePages(kCtrl0, U16(id), 2, 2048, page.data(), &received), 0u);
    std::vector<std::string> pages;
    for (const Json& l : lines({{"opcode", "0x1C"}}, mark))
        pages.push_back(l["cdb"].get<std::string>().substr(4, 2));
    // Page 1 goes out once after the change: its second read is the same
    // request with nothing between, answered from the run's reads.
    EXPECT_EQ(pages, (std::vector<std::string>{"02", "01", "02"}));
    EXPECT_EQ(page[0], 2);
    EXPECT_GT(received, 8u);

    U32 rval = 1;
    auto list = standardList(&rval);
    ASSERT_EQ(rval, 0u);
    EXPECT_GT(list->encl[0].slotCount, 0);
    EXPECT_EQ(list->encl[0].psCount, 0);
    EXPECT_EQ(list->encl[0].tempSensorCount, 0);
    QJ_ENCL_SET_ELEM_DATA_T limits{};
    limits.highWarning = 60;
    limits.lowWarning = 22;
    mark = hvksim::transcript().size();
    U32 size = 32;
    EXPECT_EQ(enclCmd(QJ_SET_ENCL_ELEMENT, U16(id), &limits, &size, 4), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(sendDiagnostics(mark), 0u);
    std::vector<U8> status(2048, 0);
    size = 2048;
    ASSERT_EQ(enclCmd(QJ_GET_ENCL_STATUS, U16(id), status.data(), &size), 0u);
    const auto* s = reinterpret_cast<const QJ_ENCL_STATUS_T*>(status.data());
    EXPECT_GT(s->slotCount, 0u);
    EXPECT_EQ(s->psCount + s->fanCount + s->tempSensorCount + s->alarmCount + s->SIMCount, 0u);
    endIsolatedCase();
}
TEST(EnclCommands, TwoSecondarySubenclosures) {
    QJ_ISOLATED(twoSecondaries());
}

// A failed power supply and a hot sensor show in the health record.
void failing() {
    start("encl-failing.json");
    auto h = std::make_unique<qjit::QJ_CTRL_HEALTH_T>();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_HEALTH, kCtrl0, h.get(), sizeof *h), 0u);
    EXPECT_EQ(h->encl[0][0][0], 1) << "one power supply OK";
    EXPECT_EQ(h->encl[0][0][1], 1) << "one critical";
    EXPECT_EQ(h->encl[0][2][0], 1) << "one temperature sensor OK";
    EXPECT_EQ(h->encl[0][2][1] + h->encl[0][2][2], 1) << "the other past its limit";
    endIsolatedCase();
}
TEST(EnclCommands, FailingPowerSupplyAndHotSensor) {
    QJ_ISOLATED(failing());
}

}  // namespace
