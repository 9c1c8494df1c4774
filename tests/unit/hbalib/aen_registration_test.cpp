// Event registrations on the transcript: ids reused lowest-first, the
// refusals that leave everything as it was, the driver's event mask and
// log size, sequence information and the clear of the firmware log.
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/hbalib/aen_fixture.h"

using namespace aen_test;

namespace {

constexpr U64 kStamp = 1767603600000ULL;  // milliseconds since 1970

std::vector<LogEntry> entries(std::initializer_list<U16> numbers, U32 code = 4) {
    std::vector<LogEntry> out;
    for (U16 n : numbers)
        out.push_back({n, kStamp + n, code});
    return out;
}

Entry wanted(U32 seqNum) { return {kCtrl0, -2, 0xFFFF, seqNum}; }

void idsReusedLowestFirst() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2, 3})));
    // The library's own registration is in force and took no id.
    EXPECT_EQ(0u, registerOne(wanted(4)));
    EXPECT_EQ(1u, registerOne(wanted(4)));
    EXPECT_EQ(2u, registerOne(wanted(4)));
    EXPECT_EQ(0u, unregisterAen(0));
    EXPECT_EQ(3u, registerOne(wanted(4))) << "the next id was chosen before 0 was freed";
    EXPECT_EQ(0u, registerOne(wanted(4)));
    EXPECT_EQ(QJ_STATUS_AEN_UNKNOWN_ID, unregisterAen(0x77u));

    // The accepted controllers come back in request order.
    QJ_REG_AEN_INPUT_T in = request({{kOtherCtrl, 0, 0xFFFF, 4}, wanted(4)});
    QJ_REG_AEN_OUTPUT_T out;
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(0u, registerAen(&in, &out));
    EXPECT_EQ(1u, out.count);
    EXPECT_EQ(kCtrl0, out.ctrlId[0]);
    EXPECT_EQ(0u, out.ctrlId[1]) << "the unused entries are cleared";
    EXPECT_EQ(4u, out.regId);
    endIsolatedCase();
}

TEST(AenRegistrationTest, IdsAreReusedLowestFirst) { QJ_ISOLATED(idsReusedLowestFirst()); }

void refusalsTouchNothing() {
    checkLockOrder();
    startWithEvents(logJson(entries({1, 2, 3})));
    ASSERT_EQ(0u, registerOne(wanted(4)));
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        U32 count;  // the request's count (0: as many as entries)
        bool nullOut, nullIn, nullFunc;
        U32 dataSize;
        U32 status;
    };
    const Case cases[] = {
        {"every controller unknown", {{kOtherCtrl, 0, 0xFFFF, 0}}, 0, false, false, false, 264,
         QJ_STATUS_INVALID_CTRL},
        {"class 5", {{kCtrl0, 5, 0xFFFF, 0}}, 0, false, false, false, 264, QJ_STATUS_INVALID_CTRL},
        {"class -3", {{kCtrl0, -3, 0xFFFF, 0}}, 0, false, false, false, 264, QJ_STATUS_INVALID_CTRL},
        {"locale 0x0100", {{kCtrl0, 0, 0x0100, 0}}, 0, false, false, false, 264, QJ_STATUS_INVALID_CTRL},
        {"no entry", {}, 0, false, false, false, 264, QJ_STATUS_INVALID_CTRL},
        {"count above 64", {wanted(4)}, 65, false, false, false, 264, QJ_STATUS_AEN_REGISTRATION_REFUSED},
        {"answer below 264 bytes", {wanted(4)}, 0, false, false, false, 263, QJ_STATUS_INVALID_DATA_SIZE},
        {"no answer record", {wanted(4)}, 0, true, false, false, 264, QJ_STATUS_INVALID_DATA_PTR},
        {"no request", {wanted(4)}, 0, false, true, false, 264, QJ_STATUS_INVALID_DATA_PTR},
        {"no callback", {wanted(4)}, 0, false, false, true, 264, QJ_STATUS_INVALID_DATA_PTR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJ_REG_AEN_INPUT_T in = request(c.entries, c.nullFunc ? nullptr : collectCallback);
        if (c.count)
            in.count = c.count;
        QJ_REG_AEN_OUTPUT_T out{};
        out.regId = 0x1234;
        const size_t mark = hvksim::transcript().size();
        QJ_LIB_CMD_PARAM_T p{};
        p.cmdType = QJ_SYSTEM_CMD_TYPE;
        p.cmd = QJ_REGISTER_AEN;
        p.pCmdParam = c.nullIn ? nullptr : &in;
        p.pData = c.nullOut ? nullptr : &out;
        p.dataSize = c.dataSize;
        EXPECT_EQ(c.status, ProcessLibCommandIT(&p));
        EXPECT_EQ(0u, out.count);
        EXPECT_TRUE(lines({{"kind", "invoke"}, {"callback", 21}}, mark).empty())
            << "no source was read";
    }
    // Nothing was taken: the next registration gets the next id.
    EXPECT_EQ(1u, registerOne(wanted(4)));
    // Locale 0 is accepted though it matches no event.
    EXPECT_EQ(2u, registerOne({kCtrl0, 0, 0x0000, 4}));
    endIsolatedCase();
}

TEST(AenRegistrationTest, RefusalsLeaveTheTableAsItWas) { QJ_ISOLATED(refusalsTouchNothing()); }

void sixtyFifthRefused() {
    checkLockOrder();
    startWithEvents(logJson(entries({1})));
    // The library's own registration is one of the 64.
    for (U32 i = 0; i < QJ_AEN_MAX_REGISTRATIONS - 1; ++i)
        ASSERT_EQ(i, registerOne(wanted(2))) << i;
    U32 status = 0;
    EXPECT_EQ(~0u, registerOne(wanted(2), &status));
    EXPECT_EQ(QJ_STATUS_AEN_REGISTRATION_REFUSED, status);
    ASSERT_EQ(0u, unregisterAen(10));
    EXPECT_EQ(63u, registerOne(wanted(2))) << "the id chosen before the table filled";
    EXPECT_EQ(~0u, registerOne(wanted(2), &status));
    EXPECT_EQ(QJ_STATUS_AEN_REGISTRATION_REFUSED, status);
    endIsolatedCase();
}

TEST(AenRegistrationTest, ASixtyFifthRegistrationIsRefused) { QJ_ISOLATED(sixtyFifthRefused()); }

// The first registration (the library's own, at init) sets the mask where
// it differs and learns the driver's log size; a driver that reports 0
// gets buffers for 200 events.
void maskAndLogSize() {
    checkLockOrder();
    struct Case {
        const char* what;
        Json driver;
        bool enables;
        U32 pageLength;
    };
    const Case cases[] = {
        {"a driver told nothing yet", ringJson({}, 0), true, 200 * 200},
        {"a driver keeping 20 records", ringJson({}, 20), true, 20 * 200},
        {"the mask already set",
         [] {
             Json d = ringJson({}, 50);
             d["mask"] = {"0x30408000", "0x000F0000", "0", "0"};
             return d;
         }(),
         false, 50 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(logJson(entries({1, 2})), c.driver);
            const std::vector<Json> enable = lines({{"kind", "invoke"}, {"callback", 20}});
            EXPECT_EQ(c.enables ? 1u : 0u, enable.size());
            if (!enable.empty()) {
                EXPECT_EQ(Json::array({"0x30408000", "0x000F0000", "0x00000000", "0x00000000"}),
                          enable[0]["mask"]);
            }
            const std::vector<Json> pages = lines({{"kind", "invoke"}, {"callback", 21}});
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(c.pageLength, pages.back()["length"].get<U32>());
            EXPECT_EQ(200u, qjit::MaxDriverEvents(kOtherCtrl)) << "an unknown driver: 200";
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(AenRegistrationTest, TheFirstRegistrationSetsTheMaskAndLearnsTheLogSize) {
    QJ_ISOLATED(maskAndLogSize());
}

// The log size is kept per driver instance: two drivers, two sizes. A
// driver whose event query fails keeps 200; the failure is the library
// registration's (and so initialisation's) status, and the library stays
// usable: the next registration starts the machinery again.
void sizesPerDriver() {
    checkLockOrder();
    Json a0 = itAdapter(0), a1 = itAdapter(1);
    a0["events"] = {{"driver", ringJson({}, 20)}, {"log", logJson(entries({1}))}};
    a1["events"] = {{"driver", ringJson({}, 50)}, {"log", logJson(entries({1}))}};
    hvksim::startSession(qjtest::scratchFolder("qjaen2"), host(Json::array({a0, a1})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list));
    ASSERT_EQ(2u, list.count);
    const std::vector<Json> pages = lines({{"kind", "invoke"}, {"callback", 21}});
    ASSERT_EQ(2u, pages.size());
    for (const Json& l : pages)
        EXPECT_EQ(l["adapter"] == 0 ? 20u * 200 : 50u * 200, l["length"].get<U32>()) << l.dump();
    EXPECT_EQ(20u, qjit::MaxDriverEvents(list.ctrlId[0]));
    EXPECT_EQ(50u, qjit::MaxDriverEvents(list.ctrlId[1]));
    endIsolatedCase();
}

TEST(AenRegistrationTest, EachDriverKeepsItsOwnLogSize) { QJ_ISOLATED(sizesPerDriver()); }

// At the library's start a driver whose event query (callback 19) or mask
// (20) fails is a failed step of that adapter's discovery: the start
// succeeds, that adapter keeps its place and answers the failure, its log
// size stays 200 (never 0), and the other adapter is registered and served.
// Once the fault is gone, a caller's registration starts the machinery again.
void failedStartStep(int callback) {
    checkLockOrder();
    Json a0 = itAdapter(0), a1 = itAdapter(1);
    a0["events"] = {{"driver", ringJson({}, 30)}, {"log", logJson(entries({1, 2}))}};
    a1["events"] = {{"driver", ringJson({}, 50)}, {"log", logJson(entries({1, 2, 3}))}};
    hvksim::startSession(qjtest::scratchFolder("qjaenq"), host(Json::array({a0, a1})));
    hvksim::injectFault(R"({"kind":"invoke","adapter":0,"callback":)" + std::to_string(callback) +
                        R"(,"errno":"EIO"})");
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(0u, libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list));
    ASSERT_EQ(2u, list.count) << "the failed adapter keeps its place";
    EXPECT_EQ(200u, qjit::MaxDriverEvents(list.ctrlId[0])) << "never 0";
    EXPECT_EQ(50u, qjit::MaxDriverEvents(list.ctrlId[1]));
    KX_EVT_LOG_INFO info{};
    EXPECT_EQ(U32(QJ_STATUS_OS_CMD_FAILED),
              eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, list.ctrlId[0], &info, sizeof info));
    info = {};
    EXPECT_EQ(0u, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, list.ctrlId[1], &info, sizeof info));
    EXPECT_EQ(3u, info.newestSeqNum);
    hvksim::clearFaults();
    const size_t mark = hvksim::transcript().size();
    EXPECT_EQ(0u, registerOne({list.ctrlId[1], -2, 0xFFFF, 4}));
    EXPECT_FALSE(lines({{"kind", "invoke"}, {"callback", 19}}, mark).empty())
        << "the machinery starts again";
    endIsolatedCase();
}

TEST(AenRegistrationTest, AFailedDriverQueryAtTheStartFailsThatAdapterAlone) {
    QJ_ISOLATED(failedStartStep(19));
}
TEST(AenRegistrationTest, AFailedDriverMaskAtTheStartFailsThatAdapterAlone) {
    QJ_ISOLATED(failedStartStep(20));
}

void sequenceInformation() {
    checkLockOrder();
    struct Case {
        const char* what;
        Json log;
        KX_EVT_LOG_INFO info;
    };
    std::vector<LogEntry> booted = entries({65534, 65535, 0, 1});
    booted[3].timeStamp = 0;  // the newest entry: a boot
    std::vector<LogEntry> bootBeforeWrap = entries({65534, 65535, 0, 1});
    bootBeforeWrap[1].timeStamp = 0;  // sorted above the newest index
    const Case cases[] = {
        {"an empty log", logJson({}), {0, 0, 0, 0, 0}},
        {"one entry", logJson(entries({9})), {9, 9, 9, 0, 0}},
        {"a wrapped log with a boot", logJson(booted), {1, 65534, 65534, 1, 1}},
        {"a boot older than the wrap", logJson(bootBeforeWrap), {1, 65534, 65534, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(c.log);
            KX_EVT_LOG_INFO info;
            std::memset(&info, 0xEE, sizeof info);
            EXPECT_EQ(0u, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, &info, sizeof info));
            EXPECT_EQ(c.info.newestSeqNum, info.newestSeqNum);
            EXPECT_EQ(c.info.oldestSeqNum, info.oldestSeqNum);
            EXPECT_EQ(c.info.clearSeqNum, info.clearSeqNum);
            EXPECT_EQ(c.info.shutdownSeqNum, info.shutdownSeqNum);
            EXPECT_EQ(c.info.bootSeqNum, info.bootSeqNum);
            EXPECT_EQ(QJ_STATUS_INVALID_DATA_SIZE, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, &info, 19));
            EXPECT_EQ(QJ_STATUS_INVALID_DATA_PTR, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, nullptr, 20));
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(AenRegistrationTest, SequenceInformationOfTheFirmwareLog) { QJ_ISOLATED(sequenceInformation()); }

// Entries logged while the log page is read make it longer than its header
// said: it is read again for as long as it keeps growing, and the answer is
// the whole log as it stood at the last read.
void logGrowingWhileRead() {
    checkLockOrder();
    const struct {
        const char* what;
        U32 growths;
    } cases[] = {{"grows once", 1}, {"grows at three reads in a row", 3}, {"grows at twelve", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(logJson(entries({1, 2, 3})));
            hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"15/0x14/0","action":1,"logEntries":1,"times":)" +
                                std::to_string(c.growths) + "}");
            const size_t mark = hvksim::transcript().size();
            KX_EVT_LOG_INFO info{};
            EXPECT_EQ(0u, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, &info, sizeof info));
            EXPECT_EQ(3 + c.growths, info.newestSeqNum);
            EXPECT_EQ(1u, info.oldestSeqNum);
            const std::vector<Json> reads =
                lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 1}, {"extPageType", 0x14}}, mark);
            EXPECT_EQ(c.growths + 1, reads.size()) << "each growth is read again, the last read is whole";
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(AenRegistrationTest, ALogThatGrowsWhileReadIsReadUntilItStopsGrowing) {
    QJ_ISOLATED(logGrowingWhileRead());
}

void clearEvents() {
    checkLockOrder();
    for (bool changeable : {true, false}) {
        SCOPED_TRACE(changeable ? "a changeable log page" : "a read-only log page");
        pid_t child = fork();
        if (child == 0) {
            startWithEvents(logJson(entries({1, 2, 3}), changeable));
            const size_t mark = hvksim::transcript().size();
            EXPECT_EQ(0u, eventCommand(QJ_CLEAR_EVENTS, kCtrl0));
            const std::vector<Json> writes = lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 2}, {"extPageType", 0x14}}, mark);
            EXPECT_EQ(changeable ? 1u : 0u, writes.size());
            KX_EVT_LOG_INFO info{};
            EXPECT_EQ(0u, eventCommand(QJ_GET_EVENT_SEQUENCE_INFO, kCtrl0, &info, sizeof info));
            EXPECT_EQ(changeable ? 0u : 3u, info.newestSeqNum) << "the log is emptied only when it may be";
            endIsolatedCase();
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(AenRegistrationTest, ClearingEventsEmptiesAChangeableLog) { QJ_ISOLATED(clearEvents()); }

}  // namespace
