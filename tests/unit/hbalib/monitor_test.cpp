// The enclosure monitor and the drive firmware-revision list against the
// stand-in's enclosure processor: what discovery records, the events one
// comparison stores when power supplies and temperatures change, the
// monitor thread's polls, restarts and stop, a pass that would raise more
// events than the store holds, and polls that meet cache rebuilds. Each
// case runs in a process of its own.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/common/source/ItEventMonitor.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;
using qjit::QJ_IT_PD_INFO_T;

namespace {

constexpr U32 kCtrl0 = 0x05000000;
constexpr const char* kSep = "0x0012";

void failOnViolation(const char* taking, U8 takingRank, const char* held, U8 heldRank) {
    ADD_FAILURE() << "lock order: " << taking << " (" << int(takingRank) << ") under " << held << " ("
                  << int(heldRank) << ")";
}

Json defaultHost() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json");
    return Json::parse(in);
}

// The default host with the element groups of its enclosure processor
// changed by `edit`.
std::string hostWith(const std::function<void(Json& groups)>& edit) {
    Json patch = defaultHost();
    Json& groups = patch[0]["value"]["adapters"][0]["targets"][kSep]["ses"]["groups"];
    edit(groups);
    return patch.dump();
}

Json* groupOf(Json& groups, int type) {
    for (Json& g : groups)
        if (g["type"] == type)
            return &g;
    return nullptr;
}

void start(const std::string& scenario) {
    qjcore::QJSetRankChecking(true);
    qjcore::QJSetRankViolationHandler(failOnViolation);
    startLibraryHost("monitor", scenario);
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

QJ_IT_PD_INFO_T enclosure() {
    QJ_IT_PD_INFO_T e{};
    for (bool more = qjit::GetFirstPD(kCtrl0, &e); more; more = qjit::GetNextPD(kCtrl0, e.deviceId, &e))
        if (e.deviceId == e.enclDeviceId && e.enclType == 1)
            return e;
    ADD_FAILURE() << "no enclosure managed through SES";
    return e;
}

U32 setPolling(S16 seconds) {
    QJ_LIB_PARAMETERS_T p{};
    EXPECT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_PARAMETERS, 0, &p, sizeof p), 0u);
    p.enclPollingInterval = seconds;
    return libCmd(QJ_SYSTEM_CMD_TYPE, QJ_SET_LIB_PARAMETERS, 0, &p, sizeof p);
}

U32 enclCmd(U8 cmd, U16 deviceId, void* data, U32 size, U8 param0 = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_ENCL_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = kCtrl0;
    p.pdRef.deviceId = deviceId;
    p.cmdParam_1b[0] = param0;
    p.pData = data;
    p.dataSize = size;
    return ProcessLibCommandIT(&p);
}

// New temperature warning limits (degrees + 20, as the pages carry them).
U32 warningLimits(U16 id, U8 high, U8 low) {
    QJ_ENCL_SET_ELEM_DATA_T limits{};
    limits.highWarning = high;
    limits.lowWarning = low;
    return enclCmd(QJ_SET_ENCL_ELEMENT, id, &limits, sizeof limits, QJ_SES_TEMP_SENSOR);
}

// Every power supply on again: the overall control element with RQST ON.
U32 powerOn(U16 id) {
    QJ_ENCL_CONFIG_T config;
    if (U32 rc = qjit::FireEnclConfig(kCtrl0, id, &config))
        return rc;
    std::vector<U8> status(2048, 0);
    U32 received = 0;
    if (U32 rc = qjit::GetEnclosurePages(kCtrl0, id, 2, 2048, status.data(), &received))
        return rc;
    const U32 length = (U32(status[2]) << 8 | status[3]) + 4;
    std::vector<U8> control(length, 0);
    std::memcpy(control.data(), status.data(), 8);
    const U32 overall = qjit::SESEnclGetElemOffset(&config, QJ_SES_POWER_SUPPLY, 0) - 4;
    control[overall] = 0x80;
    control[overall + 3] = 0x20;
    return qjit::SetEnclosurePages(kCtrl0, id, length, control.data());
}

struct Seen {
    U32 code;
    U32 index;
    bool operator==(const Seen& o) const { return code == o.code && index == o.index; }
};
std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << "{" << s.code << ", " << s.index << "}"; }

std::vector<Seen> stored(size_t from = 0) {
    std::vector<Seen> out;
    const qjit::QjStoreSnapshot snap = qjit::EventStoreSnapshot(0);
    for (size_t i = from; i < snap.records.size(); ++i)
        out.push_back({snap.records[i].code, snap.records[i].args.pdIndex.index});
    return out;
}

// Waits (in real time, bounded) until the monitor has ended `n` more polls;
// the stand-in's clock moves on by itself while every thread waits.
bool waitCycles(U64 from, U64 n) {
    for (int i = 0; i < 4000; ++i) {
        if (qjit::EnclosureMonitorCycles() >= from + n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool waitThreads(U32 n) {
    for (int i = 0; i < 4000; ++i) {
        if (qjit::EnclosureMonitorThreads() == n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

size_t statusReads(size_t from) {
    size_t n = 0;
    for (const Json& l : lines({{"opcode", "0x1C"}}, from))
        if (l["cdb"].get<std::string>().substr(4, 2) == "02")
            ++n;
    return n;
}

// Ends the case's process, its failures written out first.
void finish() {
    std::fflush(stdout);
    endIsolatedCase();
}

void exitLibrary() { EXPECT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB), 0u); }

// ---- discovery ------------------------------------------------------------

// Discovery reads each enclosure's status once and each disk's revision; a
// comparison right after finds nothing changed.
void discoveryRecords() {
    start(defaultHost().dump());
    EXPECT_GE(statusReads(0), 1u) << "the enclosure's first status";
    const QJ_IT_PD_INFO_T e = enclosure();
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_NE(ctrl->prevEnclStatus[e.enclIndex], nullptr);

    const Json state = Json::parse(hvksim::state());
    const Json& targets = state["adapters"][0]["targets"];
    U32 disks = 0;
    QJ_IT_PD_INFO_T d{};
    for (bool more = qjit::GetFirstPD(kCtrl0, &d); more; more = qjit::GetNextPD(kCtrl0, d.deviceId, &d)) {
        if (d.scsiDevType != 0)
            continue;
        ++disks;
        char key[8];
        std::snprintf(key, sizeof key, "0x%04X", d.devHandle);
        const std::string revision = targets[key]["revision"].get<std::string>();
        const std::string last4 = revision.substr(revision.size() > 4 ? revision.size() - 4 : 0);
        bool found = false;
        for (U32 k = 0; k < ctrl->pdFwRevCount; ++k)
            if (ctrl->pdFwRev[k].sasAddress == d.sasAddr[0]) {
                found = true;
                EXPECT_EQ(std::string(ctrl->pdFwRev[k].revision), last4) << key;
            }
        EXPECT_TRUE(found) << key;
    }
    EXPECT_GT(disks, 0u);
    EXPECT_EQ(ctrl->pdFwRevCount, disks) << "disks only, each once";

    ASSERT_EQ(qjit::getEnclosureFault(kCtrl0, e.deviceId, U8(e.enclIndex)), 0u);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(qjit::getEnclosureFault(kCtrl0, e.deviceId, 32), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(qjit::getEnclosureFault(0x05000007, e.deviceId, 1), U32(QJ_STATUS_INVALID_DATA_PTR));
    EXPECT_EQ(qjit::initEnclosureStatus(kCtrl0, e.deviceId, 40), U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(qjit::initPdFwRevList(0x05000007, 0), U32(QJ_STATUS_INVALID_CTRL));

    // A full list takes no more and keeps what it holds.
    const U32 full = U32(sizeof ctrl->pdFwRev / sizeof ctrl->pdFwRev[0]);
    for (U32 k = ctrl->pdFwRevCount; k < full; ++k) {
        ctrl->pdFwRev[k] = ctrl->pdFwRev[0];
        ctrl->pdFwRev[k].sasAddress = 0x5000000000000000ull + k;
    }
    ctrl->pdFwRevCount = full;
    QJ_IT_PD_INFO_T disk{};
    for (bool more = qjit::GetFirstPD(kCtrl0, &disk); more && disk.scsiDevType != 0;
         more = qjit::GetNextPD(kCtrl0, disk.deviceId, &disk)) {
    }
    ASSERT_EQ(disk.scsiDevType, 0u);
    EXPECT_EQ(qjit::initPdFwRevList(kCtrl0, disk.deviceId), 0u);
    EXPECT_EQ(ctrl->pdFwRevCount, full);
    EXPECT_EQ(ctrl->pdFwRev[full - 1].sasAddress, 0x5000000000000000ull + full - 1);
    exitLibrary();
    finish();
}
TEST(Monitor, DiscoveryRecordsStatusAndRevisions) { QJ_ISOLATED(discoveryRecords()); }

// The revision comparison: a stored revision that differs from the
// drive's INQUIRY is replaced and raises one event 300; drives that left
// the list leave the revision list, and come back as new entries.
void revisionComparison() {
    start(defaultHost().dump());
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    ASSERT_NE(ctrl, nullptr);
    std::vector<U8> bytes(qjit::QJ_ENCL_PD_LIST_SIZE, 0);
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, bytes.data(), U32(bytes.size())), 0u);
    const auto* list = reinterpret_cast<const KX_PD_LIST*>(bytes.data());
    const U32 disks = ctrl->pdFwRevCount;
    ASSERT_GT(disks, 1u);
    std::vector<KX_EVT_DETAIL> events;
    EXPECT_EQ(qjit::monitorPdFwRev(kCtrl0, list, &events), 0u);
    EXPECT_TRUE(events.empty()) << "nothing changed since discovery";

    // The revision the library holds for the first disk is an older one.
    const std::string current = ctrl->pdFwRev[0].revision;
    const U64 address = ctrl->pdFwRev[0].sasAddress;
    std::memcpy(ctrl->pdFwRev[0].revision, "OLD1", 4);
    EXPECT_EQ(qjit::monitorPdFwRev(kCtrl0, list, &events), 0u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 300u);
    EXPECT_EQ(events[0].cl.kxEventClassLocale.locale, 2);
    EXPECT_EQ(events[0].argType, 10);
    QJ_IT_PD_INFO_T d{};
    ASSERT_TRUE(qjit::GetPdInfoBySasAddress(kCtrl0, address, &d));
    EXPECT_EQ(events[0].args.pd.deviceId, d.deviceId);
    char text[64];
    std::snprintf(text, sizeof text, "Microcode update completed on PD %02x(e%d/s%d)", d.deviceId,
                  int(U8(d.enclIndex)), int(d.slotNumber));
    EXPECT_STREQ(events[0].description, text);
    EXPECT_EQ(std::string(ctrl->pdFwRev[0].revision), current) << "the new revision is kept";
    EXPECT_EQ(qjit::monitorPdFwRev(kCtrl0, list, &events), 0u);
    EXPECT_EQ(events.size(), 1u) << "an unchanged revision raises nothing";

    // A list without that disk drops its revision; the full list adds it again.
    std::vector<U8> fewer(bytes);
    auto* shorter = reinterpret_cast<KX_PD_LIST*>(fewer.data());
    U32 kept = 0;
    for (U32 i = 0; i < list->count; ++i)
        if (kxPdListEntry(list, i)->sasAddr[0] != address)
            *kxPdListEntry(shorter, kept++) = *kxPdListEntry(list, i);
    shorter->count = kept;
    EXPECT_EQ(qjit::monitorPdFwRev(kCtrl0, shorter, &events), 0u);
    EXPECT_EQ(ctrl->pdFwRevCount, disks - 1);
    EXPECT_EQ(qjit::monitorPdFwRev(kCtrl0, list, &events), 0u);
    EXPECT_EQ(ctrl->pdFwRevCount, disks);
    EXPECT_EQ(ctrl->pdFwRev[disks - 1].sasAddress, address) << "appended as a new entry";
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(qjit::monitorPdFwRev(0x05000007, list, &events), U32(QJ_STATUS_INVALID_CTRL));
    exitLibrary();
    finish();
}
TEST(Monitor, RevisionChangesRaiseOneEvent) { QJ_ISOLATED(revisionComparison()); }

// ---- one comparison at a time -------------------------------------------

// Power supplies switched off and on, temperatures past their warning and
// back: each comparison stores its events, numbered in turn; a state that
// stays raises nothing more, except the temperature warnings.
void changesOfTheDefaultEnclosure() {
    start(defaultHost().dump());
    const QJ_IT_PD_INFO_T e = enclosure();
    const U16 id = e.deviceId;
    const U8 index = U8(e.enclIndex);
    auto poll = [&] { EXPECT_EQ(qjit::getEnclosureFault(kCtrl0, id, index), 0u); };

    ASSERT_EQ(enclCmd(QJ_SHUTDOWN_ENCL, id, nullptr, 0), 0u);
    poll();
    EXPECT_EQ(stored(), (std::vector<Seen>{{204, 0}, {204, 1}}));
    poll();
    EXPECT_EQ(stored().size(), 2u) << "a supply that stays off is raised once";
    ASSERT_EQ(powerOn(id), 0u);
    poll();
    EXPECT_EQ(stored(2), (std::vector<Seen>{{205, 0}, {205, 1}}));

    // The sensors read 51 and 48 (degrees + 20): a high warning of 40 is passed.
    ASSERT_EQ(warningLimits(id, 40, 25), 0u);
    poll();
    poll();
    EXPECT_EQ(stored(4), (std::vector<Seen>{{179, 0}, {179, 1}, {179, 0}, {179, 1}}));
    ASSERT_EQ(warningLimits(id, 70, 25), 0u);
    poll();
    poll();
    EXPECT_EQ(stored(8), (std::vector<Seen>{{233, 0}, {233, 1}}));

    const qjit::QjStoreSnapshot snap = qjit::EventStoreSnapshot(0);
    ASSERT_EQ(snap.records.size(), 10u);
    for (size_t i = 0; i < snap.records.size(); ++i)
        EXPECT_EQ(snap.records[i].seqNum, snap.records[0].seqNum + i);
    const KX_EVT_DETAIL& off = snap.records[0];
    EXPECT_EQ(off.cl.kxEventClassLocale.locale, 4);
    EXPECT_EQ(off.cl.kxEventClassLocale.eventClass, 1);
    EXPECT_EQ(off.argType, 23);
    EXPECT_EQ(off.args.pdIndex.pd.deviceId, id);
    EXPECT_EQ(off.args.pdIndex.pd.enclIndex, index);
    char text[128];
    std::snprintf(text, sizeof text, "Enclosure %x Power supply 0 switched off", index);
    EXPECT_STREQ(off.description, text);
    EXPECT_EQ(snap.records[8].cl.kxEventClassLocale.eventClass, 0) << "back to normal is information";
    exitLibrary();
    finish();
}
TEST(Monitor, ChangesOfTheDefaultEnclosure) { QJ_ISOLATED(changesOfTheDefaultEnclosure()); }

// ---- the thread -----------------------------------------------------------

// Polling off at start: no thread. Turned on, the first poll runs at once
// and the next after the interval; the store holds the latest pass; exit
// stops and joins the thread.
void pollsAndStops() {
    start(defaultHost().dump());
    EXPECT_FALSE(qjit::EnclosureMonitorStarted());
    const QJ_IT_PD_INFO_T e = enclosure();
    ASSERT_EQ(warningLimits(e.deviceId, 40, 25), 0u);
    const U64 c0 = qjit::EnclosureMonitorCycles();
    const uint64_t t0 = hvksim::clockMs();
    ASSERT_EQ(setPolling(15), 0u);
    EXPECT_TRUE(qjit::EnclosureMonitorStarted());
    ASSERT_TRUE(waitCycles(c0, 2));
    EXPECT_GE(hvksim::clockMs(), t0 + 15000) << "the second poll waits the interval";
    const qjit::QjStoreSnapshot snap = qjit::EventStoreSnapshot(0);
    ASSERT_EQ(snap.records.size(), 2u) << "the latest pass alone";
    EXPECT_EQ(snap.records[0].code, 179u);
    EXPECT_EQ(snap.records[1].code, 179u);
    EXPECT_GE(snap.nextSeq, 4u) << "two passes numbered";
    exitLibrary();
    EXPECT_FALSE(qjit::EnclosureMonitorStarted());
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 0u);
    finish();
}
TEST(Monitor, PollsAtTheIntervalAndStopsAtExit) { QJ_ISOLATED(pollsAndStops()); }

// Interval 0, 15, 0, 15: the running thread is kept (or, once it has
// ended, joined before the next starts); never two.
void intervalSequence() {
    start(defaultHost().dump());
    U32 most = 0;
    auto sample = [&most] { most = std::max(most, qjit::EnclosureMonitorThreads()); };
    ASSERT_EQ(setPolling(15), 0u);
    sample();
    ASSERT_EQ(setPolling(0), 0u);
    sample();
    ASSERT_EQ(setPolling(15), 0u);
    sample();
    const U64 c0 = qjit::EnclosureMonitorCycles();
    for (U64 k = 1; k <= 3; ++k) {
        ASSERT_TRUE(waitCycles(c0, k));
        sample();
    }
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 1u);

    // Off until the thread has ended, then on: a new thread, one again.
    ASSERT_EQ(setPolling(0), 0u);
    ASSERT_TRUE(waitThreads(0)) << "interval 0 ends the thread at its next check";
    EXPECT_TRUE(qjit::EnclosureMonitorStarted()) << "ended, not yet joined";
    ASSERT_EQ(setPolling(15), 0u);
    const U64 c1 = qjit::EnclosureMonitorCycles();
    for (U64 k = 1; k <= 2; ++k) {
        ASSERT_TRUE(waitCycles(c1, k));
        sample();
    }
    EXPECT_EQ(most, 1u);
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 1u);
    exitLibrary();
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 0u);
    finish();
}
TEST(Monitor, IntervalZeroFifteenZeroFifteenLeavesOneThread) { QJ_ISOLATED(intervalSequence()); }

// Polling switched on and off from another thread while the monitor polls
// and the clock runs: at most one thread at any time, and exit joins it.
void restartsRacingPolls() {
    start(defaultHost().dump());
    std::atomic<U32> most{0};
    std::atomic<bool> done{false};
    std::thread toggler([&] {
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(setPolling(i % 2 == 0 ? 15 : 0), 0u);
            U32 now = qjit::EnclosureMonitorThreads();
            U32 seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done.store(true);
    });
    while (!done.load()) {
        hvksim::advanceClockMs(15000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    toggler.join();
    EXPECT_LE(most.load(), 1u);
    exitLibrary();
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 0u);
    EXPECT_FALSE(qjit::EnclosureMonitorStarted());
    finish();
}
TEST(Monitor, RestartsRacingPollsLeaveOneThread) { QJ_ISOLATED(restartsRacingPolls()); }

// 129 temperature sensors past their warning: each pass raises 129
// events; the store takes 128 and numbers no more.
void moreEventsThanTheStoreHolds() {
    start(hostWith([](Json& groups) {
        Json* temps = groupOf(groups, QJ_SES_TEMP_SENSOR);
        Json elements = Json::array();
        for (int i = 0; i < 129; ++i)
            elements.push_back({{"celsius", 60}, {"thresholds", {120, 60, 25, 20}}});
        (*temps)["elements"] = elements;
    }));
    const U64 c0 = qjit::EnclosureMonitorCycles();
    ASSERT_EQ(setPolling(10), 0u);
    ASSERT_TRUE(waitCycles(c0, 2));
    const qjit::QjStoreSnapshot first = qjit::EventStoreSnapshot(0);
    ASSERT_EQ(first.records.size(), qjit::QJ_STORE_RECORDS);
    for (U32 i = 0; i < qjit::QJ_STORE_RECORDS; ++i) {
        EXPECT_EQ(first.records[i].code, 179u);
        EXPECT_EQ(first.records[i].args.pdIndex.index, i);
    }
    EXPECT_EQ(first.nextSeq % qjit::QJ_STORE_RECORDS, 0u) << "128 numbered a pass";
    ASSERT_TRUE(waitCycles(qjit::EnclosureMonitorCycles(), 1));
    const qjit::QjStoreSnapshot later = qjit::EventStoreSnapshot(0);
    EXPECT_EQ(later.records.size(), qjit::QJ_STORE_RECORDS);
    EXPECT_EQ(later.nextSeq % qjit::QJ_STORE_RECORDS, 0u);
    EXPECT_GT(later.nextSeq, first.nextSeq);
    exitLibrary();
    finish();
}
TEST(Monitor, APassStopsAtTheStoresCapacity) { QJ_ISOLATED(moreEventsThanTheStoreHolds()); }

// The monitor polls while commands rebuild the device cache and a drive
// leaves: no lock taken out of order, nothing read from a cache being
// replaced (the ThreadSanitizer build judges that), and the thread is
// joined at exit.
void pollsDuringRebuilds() {
    start(defaultHost().dump());
    qjit::QJ_CTRL* ctrl = qjit::GetCtrl(kCtrl0);
    ASSERT_NE(ctrl, nullptr);
    const QJ_IT_PD_INFO_T e = enclosure();
    ASSERT_EQ(warningLimits(e.deviceId, 40, 25), 0u);
    const U64 c0 = qjit::EnclosureMonitorCycles();
    ASSERT_EQ(setPolling(10), 0u);
    std::vector<U8> list(qjit::QJ_ENCL_PD_LIST_SIZE);
    for (int i = 0; i < 40; ++i) {
        if (i == 10) {
            ASSERT_TRUE(hvksim::pullDevice(0, 0x0013));
        }
        hvksim::advanceClockMs(5000);
        {
            qjcore::QJMutexLock lock(qjit::GetCtrlMutex(ctrl));
            ASSERT_EQ(lock.status(), 0u);
            qjit::UpdateCtrlCache(ctrl);
        }
        EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, kCtrl0, list.data(), U32(list.size())), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(waitCycles(c0, 3));
    exitLibrary();
    EXPECT_EQ(qjit::EnclosureMonitorThreads(), 0u);
    EXPECT_EQ(qjcore::QJRankViolationCount(), 0u);
    finish();
}
TEST(Monitor, PollsWhileTheCacheIsRebuilt) { QJ_ISOLATED(pollsDuringRebuilds()); }

}  // namespace
