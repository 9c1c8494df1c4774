// The integrated-RAID library's events on the stand-in: every firmware log
// code of a table of cases becomes its record (code, arguments, text), the
// driver's RAID operation, diagnostic-trigger and topology events reach a
// registered callback, the catalogue and the time zone rule, and the event
// commands' checks.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

using irtest::Json;

constexpr U32 kIr = 0x04000000u;  // the integrated-RAID adapter (minor 1)
constexpr int kIrMinor = 1;
constexpr U64 kStamp = 1767603600000ULL;

// An integrated-RAID fixture (the default host's, or the one behind the
// control node only), with `events` on its IR adapter.
Json irHost(const Json& events, const char* fixture = "ir-adapter.json") {
    std::ifstream in(std::string(TOVRANE_SOURCE_DIR) + "/tests/fixtures/hvk/" + fixture);
    Json doc = Json::parse(in);
    Json hvk = doc[0]["value"];
    for (Json& a : hvk["adapters"])
        if (a.value("family", "") == "ir")
            a["events"] = events;
    return {{"hvk", hvk}};
}

struct LogCase {
    std::string name;
    U32 logCode;
    std::string data;
    std::string code;  // "-": no record
    std::string args;
    std::string text;
};

std::vector<LogCase> logCases() {
    std::ifstream in(std::string(TOVRANE_SOURCE_DIR) + "/tests/unit/irlib/ir_event_log_cases.tsv");
    std::vector<LogCase> out;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, '\t'))
            cells.push_back(cell);
        cells.resize(6);
        out.push_back({cells[0], U32(std::stoul(cells[1])), cells[2], cells[3], cells[4], cells[5]});
    }
    return out;
}

std::string hexOf(const void* data, size_t n) {
    const U8* p = static_cast<const U8*>(data);
    return irtest::hex(std::vector<U8>(p, p + n));
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The drive placeholders of the table: @A-@D the drive word of handles
// 0x000A-0x000D (device id, enclosure 2, slot), @a-@d their device id as
// the texts print it.
std::string resolve(std::string s) {
    for (int i = 0; i < 4; ++i) {
        const S32 id = qjir::GetDeviceIdByTargetId(kIr, U16(0x000A + i));
        KX_EVT_ARG_PD pd;
        pd.deviceId = U16(id);
        pd.enclIndex = 2;
        pd.slotNumber = U8(i);
        char text[8];
        std::snprintf(text, sizeof text, "%02x", unsigned(pd.deviceId));
        replaceAll(s, std::string("@") + char('A' + i), hexOf(&pd, sizeof pd));
        replaceAll(s, std::string("@") + char('a' + i), text);
    }
    return s;
}

KX_EVT_CLASS_LOCALE everything() {
    KX_EVT_CLASS_LOCALE cl;
    cl.w = 0;
    cl.kxEventClassLocale.locale = 0xFFFF;
    cl.kxEventClassLocale.eventClass = -2;
    return cl;
}

void everyLogCodeMapsToItsRecord() {
    const std::vector<LogCase> cases = logCases();
    ASSERT_EQ(22u, cases.size());
    Json entries = Json::array();
    for (size_t i = 0; i < cases.size(); ++i)
        entries.push_back({{"sequence", i + 1}, {"timeStamp", kStamp}, {"code", cases[i].logCode},
                           {"args", cases[i].data}});
    irtest::startHost(irHost({{"log", {{"entries", entries}}}}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
    ASSERT_EQ(kIr, list.ctrlId[0]);

    std::vector<U8> buffer(kxEvtListSize(64), 0);
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_EVENT_CMD_TYPE;
    p.cmd = QJ_GET_EVENT_DETAILS;
    p.ctrlId = kIr;
    p.pData = buffer.data();
    p.dataSize = U32(buffer.size());
    p.evtRef.seqNum = 1;
    p.cmdParam_4b[0] = everything().w;
    ASSERT_EQ(0u, qjir::ProcessLibCommandIR3(&p));
    const auto* out = reinterpret_cast<const KX_EVT_LIST*>(buffer.data());
    std::map<U32, const KX_EVT_DETAIL*> bySeq;
    for (U32 i = 0; i < out->count; ++i)
        bySeq[out->event[i].seqNum] = &out->event[i];

    for (size_t i = 0; i < cases.size(); ++i) {
        const LogCase& c = cases[i];
        auto it = bySeq.find(U32(i + 1));
        if (c.code == "-") {
            EXPECT_EQ(bySeq.end(), it) << c.name << ": no record";
            continue;
        }
        ASSERT_NE(bySeq.end(), it) << c.name;
        const KX_EVT_DETAIL& r = *it->second;
        EXPECT_EQ(U32(std::stoul(c.code)), r.code) << c.name;
        const std::string args = resolve(c.args);
        EXPECT_EQ(args, hexOf(&r.args, args.size() / 2)) << c.name;
        std::string want = resolve(c.text);
        // A description holds at most 127 characters.
        want = want.substr(0, 127);
        EXPECT_EQ(want, std::string(r.description)) << c.name;
        const qjir::QJ_EVENT_DESCRIPTION* row = qjir::IrEventRow(r.code);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(row->locale, r.cl.kxEventClassLocale.locale) << c.name;
        EXPECT_EQ(row->eventClass, r.cl.kxEventClassLocale.eventClass) << c.name;
        EXPECT_EQ(U8(row->argType), r.argType) << c.name;
    }
    // The firmware's time stamp, in the host's zone.
    EXPECT_EQ(qjir::GetFwEventTime(kStamp), bySeq.begin()->second->timeStamp);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

TEST(IrEvents, EveryLogCodeMapsToItsRecord) { IR_ISOLATED(everyLogCodeMapsToItsRecord); }

// ---- driver events through a registration ---------------------------------------------------

std::mutex gReceivedMutex;
std::vector<QJ_AEN_NOTIFY_T> gReceived;

U32 collect(QJ_AEN_NOTIFY_T* n) {
    std::lock_guard<std::mutex> lock(gReceivedMutex);
    gReceived.push_back(*n);
    return 0;
}

std::vector<QJ_AEN_NOTIFY_T> received() {
    std::lock_guard<std::mutex> lock(gReceivedMutex);
    return gReceived;
}

// Waits (on the real clock, letting the virtual one run) for n records.
bool waitForRecords(size_t n) {
    for (int i = 0; i < 4000; ++i) {
        if (received().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

U32 registerAll(U32* regId) { return irtest::registerAen(kIr, collect, regId); }

void driverEventsReachTheCallback(const char* fixture) {
    irtest::startHost(irHost({{"log", {{"entries", Json::array()}}}}, fixture));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    U32 regId = 0xFFFF;
    ASSERT_EQ(0u, registerAll(&regId));
    EXPECT_EQ(0u, regId);
    // The driver was told to log the library's events.
    Json mask;
    for (const std::string& text : hvksim::transcript()) {
        const Json line = Json::parse(text, nullptr, false);
        if (line.is_object() && line.contains("mask"))
            mask = line["mask"];
    }
    EXPECT_EQ((Json::array({"0x30508000", "0x00000000", "0x00000000", "0x00004000"})), mask);

    // A consistency check at 50% after 90 s on the volume (handle 0x0452); a
    // rebuild of it whose drive is nowhere (no member rebuilds): nothing; a
    // diagnostic trigger; a wide-port link lost on phy 3 of port 1.
    hvksim::timelineStep(kIrMinor, R"({"do":"mpiEvent","code":20,"data":"52040000023200005a000000"})");
    hvksim::timelineStep(kIrMinor, R"({"do":"mpiEvent","code":20,"data":"520400000032000010000000"})");
    hvksim::timelineStep(kIrMinor, R"({"do":"mpiEvent","code":110,"data":"0102030405060708090a0b0c0d"})");
    hvksim::timelineStep(kIrMinor,
                         R"({"do":"mpiEvent","code":28,"data":"00000000000000000103000100000a03"})");
    hvksim::raiseNewEvents(kIrMinor);
    ASSERT_TRUE(waitForRecords(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<QJ_AEN_NOTIFY_T> got = received();
    ASSERT_EQ(3u, got.size());
    for (const QJ_AEN_NOTIFY_T& n : got) {
        EXPECT_EQ(kIr, n.ctrlId);
        EXPECT_EQ(regId, n.regId);
        EXPECT_EQ(QJ_AEN_FLAG_DRIVER_OR_STORE, n.flags);
    }
    EXPECT_EQ(65u, got[0].evtDetail.code);
    EXPECT_EQ(0u, got[0].evtDetail.args.ldProg.ld.targetId);
    EXPECT_EQ(32767u, got[0].evtDetail.args.ldProg.prog.progress) << "50% of 65535, rounded down";
    EXPECT_EQ(90u, got[0].evtDetail.args.ldProg.prog.elapsedSecs);
    EXPECT_STREQ("Consistency Check progress on LD 00 is 49.99%(90s)", got[0].evtDetail.description);
    EXPECT_EQ(0xFFFFu, got[1].evtDetail.code);
    EXPECT_EQ(2, got[1].evtDetail.cl.kxEventClassLocale.eventClass);
    EXPECT_EQ(0x0020u, got[1].evtDetail.cl.kxEventClassLocale.locale);
    EXPECT_EQ("0102030405060708090a0b0c00", hexOf(&got[1].evtDetail.args, 13)) << "12 bytes of event data";
    EXPECT_STREQ("Diagnostic trigger fired", got[1].evtDetail.description);
    EXPECT_EQ(223u, got[2].evtDetail.code);
    EXPECT_EQ(1u, got[2].evtDetail.args.portPhy.port);
    EXPECT_EQ(3u, got[2].evtDetail.args.portPhy.phy);

    // The callback has returned: the registration goes.
    U32 rc = 0;
    for (int i = 0; i < 1000; ++i) {
        rc = irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_UNREGISTER_AEN, 0);
        if (rc != QJ_STATUS_AEN_UNKNOWN_ID)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(0u, rc);
    EXPECT_EQ(U32(QJ_STATUS_AEN_UNKNOWN_ID), irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_UNREGISTER_AEN, 0));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

void onTheNativeChannel() { driverEventsReachTheCallback("ir-adapter.json"); }
// The poll thread on the control node brings them, and exit joins it.
void onTheControlNode() { driverEventsReachTheCallback("ir-node-only.json"); }

TEST(IrEvents, DriverEventsReachTheCallback) { IR_ISOLATED(onTheNativeChannel); }
TEST(IrEvents, DriverEventsReachTheCallbackThroughTheControlNode) { IR_ISOLATED(onTheControlNode); }

// The stand-in's IR firmware logs its entries with the drive's own enclosure
// and slot; what it logs reaches the callback as the cache names the drive.
void standInLogReachesTheCallback() {
    irtest::startHost(irHost({{"log", {{"entries", Json::array()}}}}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    U32 regId = 0;
    ASSERT_EQ(0u, registerAll(&regId));
    // Slot 1's member goes offline; a bad block of slot 3 is reassigned; a
    // rebuild reports progress on the volume while no member rebuilds.
    hvksim::timelineStep(kIrMinor, R"({"do":"irLog","code":21,"drive":"0x000B","prevState":7,"newState":2})");
    hvksim::timelineStep(kIrMinor, R"({"do":"irLog","code":31,"drive":"0x000D","lba":16,"lba2":32})");
    hvksim::timelineStep(kIrMinor, R"({"do":"raidOperation","volume":0,"operation":0,"percent":10,"elapsedS":5})");
    // A drive or volume the adapter does not have: nothing is logged.
    hvksim::timelineStep(kIrMinor, R"({"do":"irLog","code":13,"drive":"0x0077"})");
    hvksim::timelineStep(kIrMinor, R"({"do":"raidOperation","volume":1,"operation":2})");
    EXPECT_EQ(2u, irtest::lines({{"kind", "timeline"}, {"skipped", "no drive at the handle"}}).size() +
                      irtest::lines({{"kind", "timeline"}, {"skipped", "no such volume"}}).size());
    hvksim::raiseNewEvents(kIrMinor);
    ASSERT_TRUE(waitForRecords(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<QJ_AEN_NOTIFY_T> got = received();
    ASSERT_EQ(2u, got.size()) << "no record for the rebuild nobody runs";
    const S32 slot1 = qjir::GetDeviceIdByTargetId(kIr, 0x000B);
    const S32 slot3 = qjir::GetDeviceIdByTargetId(kIr, 0x000D);
    ASSERT_GE(slot1, 0);
    ASSERT_GE(slot3, 0);
    char want[128];
    EXPECT_EQ(114u, got[0].evtDetail.code);
    EXPECT_EQ(0u, got[0].flags) << "from the firmware log";
    EXPECT_EQ(U16(slot1), got[0].evtDetail.args.pdState.pd.deviceId);
    EXPECT_EQ(0x18u, got[0].evtDetail.args.pdState.prevState);
    EXPECT_EQ(0x10u, got[0].evtDetail.args.pdState.newState);
    std::snprintf(want, sizeof want, "State change on PD %02x(e2/s1) from ONLINE(18) to OFFLINE(10)", unsigned(slot1));
    EXPECT_STREQ(want, got[0].evtDetail.description);
    EXPECT_EQ(226u, got[1].evtDetail.code);
    std::snprintf(want, sizeof want, "Bad block reassigned on PD %02x(e2/s3) at 10 to 20", unsigned(slot3));
    EXPECT_STREQ(want, got[1].evtDetail.description);
    // The drive state change rebuilt the cache once (its SAS device walk).
    EXPECT_LE(1u, irtest::lines({{"kind", "mpi"}, {"function", "0x04"}, {"extPageType", 0x12}}).size());
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

TEST(IrEvents, StandInLogReachesTheCallback) { IR_ISOLATED(standInLogReachesTheCallback); }

// ---- the event commands' checks -----------------------------------------------------------------

void commandChecks() {
    irtest::startHost(irHost({{"log", {{"entries", Json::array({{{"sequence", 7}, {"timeStamp", 0},
                                                                  {"code", 2}}})}}}}));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    U8 buffer[300] = {};
    struct Case {
        const char* what;
        U8 type, cmd;
        void* data;
        U32 size;
        U32 want;
    };
    const Case cases[] = {
        {"register, short", 0, 1, buffer, 263, QJ_STATUS_INVALID_DATA_SIZE},
        {"register, no record", 0, 1, nullptr, 264, QJ_STATUS_INVALID_DATA_PTR},
        {"register, no request", 0, 1, buffer, 264, QJ_STATUS_INVALID_DATA_PTR},
        {"sequence, short", 7, 0, buffer, 19, QJ_STATUS_INVALID_DATA_SIZE},
        {"sequence, no record", 7, 0, nullptr, 20, QJ_STATUS_INVALID_DATA_PTR},
        {"details, no record", 7, 1, nullptr, 300, QJ_STATUS_INVALID_DATA_PTR},
        {"details, no room for one", 7, 1, buffer, kxEvtListSize(1) - 1, QJ_STATUS_INVALID_DATA_SIZE},
        {"unknown registration", 0, 2, nullptr, 0, QJ_STATUS_AEN_UNKNOWN_ID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, irtest::libCmd(c.type, c.cmd, c.type == 0 ? 0 : kIr, c.data, c.size)) << c.what;

    // The sequence numbers of the log; a clear empties it.
    KX_EVT_LOG_INFO info;
    ASSERT_EQ(0u, irtest::libCmd(QJ_EVENT_CMD_TYPE, QJ_GET_EVENT_SEQUENCE_INFO, kIr, &info, sizeof info));
    EXPECT_EQ(7u, info.newestSeqNum);
    EXPECT_EQ(7u, info.oldestSeqNum);
    EXPECT_EQ(7u, info.bootSeqNum) << "an entry of time 0 is a boot";
    ASSERT_EQ(0u, irtest::libCmd(QJ_EVENT_CMD_TYPE, QJ_CLEAR_EVENTS, kIr));
    ASSERT_EQ(0u, irtest::libCmd(QJ_EVENT_CMD_TYPE, QJ_GET_EVENT_SEQUENCE_INFO, kIr, &info, sizeof info));
    EXPECT_EQ(0u, info.newestSeqNum);
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

TEST(IrEvents, CommandChecks) { IR_ISOLATED(commandChecks); }

// ---- catalogue, texts and time -----------------------------------------------------------------

TEST(IrEvents, CatalogueHoldsRowsUpTo645WithItsOwnRow63) {
    const qjir::QJ_EVENT_DESCRIPTION* rows = qjir::qjir3_EventDescription();
    EXPECT_EQ(645u, rows[645].code);
    EXPECT_EQ(nullptr, qjir::IrEventRow(646));
    EXPECT_STREQ("Consistency Check found inconsistent parity on %s at strip %lx", rows[63].description);
    EXPECT_STREQ("Consistency Check found inconsistency on %s at strip %lx", qjcore::EventDescription[63].description);
    // A row this library adds its class and locale to, and a shared one.
    EXPECT_EQ(-1, rows[103].eventClass);
    EXPECT_EQ(0x0002u, rows[103].locale);
    EXPECT_EQ(U32(KX_EVT_ARGS_PD_PROG), rows[103].argType);
    EXPECT_STREQ("Rebuild progress on %s is %s", rows[103].description);
    EXPECT_EQ(qjcore::EventDescription[91].locale, rows[91].locale);
    // The diagnostic row is found by its code.
    ASSERT_NE(nullptr, qjir::IrEventRow(0xFFFF));
    EXPECT_STREQ("Diagnostic trigger fired", qjir::IrEventRow(0xFFFF)->description);
}

TEST(IrEvents, ArgumentTexts) {
    char t[32];
    const struct {
        U32 state;
        const char* pd;
        const char* ld;
    } states[] = {{0, "UNCONFIGURED_GOOD(0)", "OFFLINE(0)"}, {1, "UNCONFIGURED_BAD(1)", "PARTIALLY DEGRADED(1)"},
                  {2, "HOT SPARE(2)", "DEGRADED(2)"},        {3, "UNKNOWN(3)", "OPTIMAL(3)"},
                  {16, "OFFLINE(10)", "UNKNOWN(10)"},        {17, "FAILED(11)", "UNKNOWN(11)"},
                  {20, "REBUILD(14)", "UNKNOWN(14)"},        {24, "ONLINE(18)", "UNKNOWN(18)"}};
    for (const auto& s : states) {
        qjir::StrArgPdState(s.state, t);
        EXPECT_STREQ(s.pd, t);
        qjir::StrArgLdState(s.state, t);
        EXPECT_STREQ(s.ld, t);
    }
    qjir::StrArgProg(65535u | (12u << 16), t);
    EXPECT_STREQ("100.00%(12s)", t);
    qjir::StrArgProg(1u, t);
    EXPECT_STREQ("0.00%(0s)", t);
    // A text longer than a description is cut at 127 characters.
    char out[200];
    std::memset(out, 'x', sizeof out);
    qjir::GenerateDescStr(out, KX_EVT_ARGS_LD, "%s ................................................................"
                                               "....................................................................",
                          1, 0u);
    EXPECT_EQ(127u, std::strlen(out));
    EXPECT_EQ('x', out[128]) << "nothing past the terminator";
    // A count that does not fit the type leaves the buffer as it is.
    std::strcpy(out, "kept");
    qjir::GenerateDescStr(out, KX_EVT_ARGS_PD_STATE, "%s %s %s", 2, 0u, 0u);
    EXPECT_STREQ("kept", out);
}

void timeZoneRule() {
    ::setenv("TZ", "XST+1", 1);
    ::tzset();
    EXPECT_EQ(0u, qjir::GetFwEventTime(946688400000ULL)) << "3600 s west, no daylight saving";
    EXPECT_EQ(0xFF000000u | 5000u, qjir::GetFwEventTime(5000)) << "a time since power-on";
    ::setenv("TZ", "XST-2XDT,M1.1.0,M12.5.0", 1);
    ::tzset();
    // Two hours east, and summer time in force in June: three hours on.
    EXPECT_EQ(U64(1750000000) + 7200 + 3600, qjir::getLocalTime(1750000000));
}

TEST(IrEvents, TimeZoneRule) { IR_ISOLATED(timeZoneRule); }

}  // namespace
