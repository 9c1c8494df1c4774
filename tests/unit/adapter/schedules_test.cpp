// Patrol read and the consistency-check schedule of the controller data
// object against the simulated firmware: runs that start, progress, pause and
// stop and schedules that move on as the host clock moves (under libfaketime),
// start times at the edges of the firmware epoch and across daylight saving,
// exclusion lists in both record forms and the lists a record cannot hold,
// refused writes, and what the firmware itself refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/System/System.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/FakeClock.h"

using namespace adaptertest;

namespace {

// Fault rules plant this status on an opcode, and the tests expect it back from the adapter
// unchanged. It differs from the 3 the simulated firmware gives for a bad schedule write, so the
// two kinds of refusal can't be confused.
constexpr int kRefused = 4;
constexpr const char* kUtc = "UTC0";
// POSIX zone text, where the sign is reversed: CET-1 lies one hour ahead of UTC. Summer time runs
// from the last Sunday of March to the last Sunday of October, the 5 in each rule meaning the last
// such week.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kMaxExtLDs = "0x00000020";  // adapterOperations3.supportMaxExtLDs

// The argument widens to long long, so a U8 state prints as digits rather than as a character, and
// a negative status such as -1 keeps its sign.
std::string s(long long v) {
    return std::to_string(v);
}

// Gives "4:77" for status 4 and value 77. The value must come in by reference: in after(get(&x),
// x) the compiler may evaluate the arguments in either order, and a copy could be taken before the
// read has filled x.
template <typename T>
std::string after(int status, const T& value) {
    return s(status) + ":" + s(static_cast<long long>(value));
}

// The zone belongs to the whole process, and tzset makes the C library take up the new TZ. The
// tests call this at the start of a run, before the adapter converts a time.
void useZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
}

// Takes the year and month as people write them: 2025, 7 becomes tm_year 125, tm_mon 6. An isdst
// of -1 leaves it to mktime to decide whether summer time applies. The weekday and day of the year
// stay 0, so they must not be relied on.
tm wallClock(int year, int month, int day, int hour, int minute, int second, int isdst = -1) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = isdst;
    return t;
}

// Uses the same form as the simulator's "nextStart" strings, so both can be compared as text. A tm
// left zeroed prints as "1900-01-00 00:00:00", which shows up a read that filled nothing.
std::string dateText(const tm& t) {
    char buf[64];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

// Keeps the list's own order, so {3, 200} gives "3,200". An empty list gives an empty string,
// which is why some expected texts end in a blank.
std::string listText(const ArrayList<U16>& list) {
    std::string out;
    for (U16 i = 0; i < list.getCount(); ++i)
        out += (i ? "," : "") + s(list.get(i));
    return out;
}

void fill(ArrayList<U16>& list, const std::vector<U16>& ids) {
    for (U16 id : ids)
        list.add(id);
}

// The data object with the held compact patrol-read record in reach.
class Probe : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;
    // Prints the first n raw entries whatever the record's count says, so values left over behind
    // the count become visible. With no record held, the loop never starts and the result is "
    // count -1". n must stay within the record's array.
    std::string compactEntries(int n) const {
        std::string out;
        for (int i = 0; kxPrProp_ && i < n; ++i)
            out += (i ? "," : "") + s(kxPrProp_->excludedLD[i]);
        return out + " count " + s(kxPrProp_ ? kxPrProp_->excludeLdCount : -1);
    }
};

using Probed = ProbedAdapter<Probe>;

Probed probed() {
    return probedAdapter<Probe>();
}

// A member of the first controller as the simulator saved it; null when absent.
Json member(const Json& state, const char* key) {
    // Returns a copy, because callers pass the temporary from host.state() and a reference into it
    // would dangle. The contains test comes first since operator[] on a const object must not be
    // given an absent key.
    const Json& ctrl = state["controllers"][0];
    return ctrl.contains(key) ? ctrl[key] : Json();
}

// The patrol-read state of a run: state code, drives done, completed runs.
std::string prNow(Probed& p) {
    // The drives done come from the raw status record, the other figures from the Adapter's
    // getters, so one line shows where the two differ: a paused run has done=2 but complete=0.
    KX_PR_STATUS st{};
    // No state the tests expect is 99, so a failed getPrState would show as state=99.
    U8 state = 99;
    const int status = p.data->getPrStatus(&st);
    // Judged by what it leaves: a failed read keeps the value set before.
    (void)p.adapter->getPrState(&state);
    return s(status) + " state=" + s(state) + " done=" + s(st.numPdDone) +
           " complete=" + s(p.adapter->getPrNumPdComplete()) +
           " runs=" + s(p.adapter->getPrNumIteration());
}

}  // namespace

TEST(AdapterSchedules, PatrolReadStartsProgressesPausesAndStopsOnTheHostClock) {
    UNDER_FAKETIME("2025-03-10 10:00:00", kUtc);
    // Three hard disks, two at a time, an hour each: two rounds, two hours.
    SimHost host(oneController(
        {{"patrolRead",
          {{"mode", "manual"}, {"maxConcurrentDrives", 2}, {"secondsPerDrive", 3600}}}}));
    // Each call moves the clock and then makes a run of its own, so progress has to come from what
    // the simulator saved and not from an adapter still in memory. Command 0 only looks; 1 starts,
    // 2 suspends, 3 resumes, 4 stops. The command's status is put before prNow's, so "0 0 state=2"
    // means sent with 0, then read with 0.
    auto at = [&](const std::string& when, int command) {
        // The clock has to move before the run begins, so that the adapter and the simulated
        // firmware both work from the new time.
        fakeclock::set(when);
        return host.run([command] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            Adapter* adapter = p.adapter.get();
            std::string sent;
            if (command == 1)
                sent = s(adapter->startPr()) + " ";
            if (command == 2)
                sent = s(adapter->suspendPr()) + " ";
            if (command == 3)
                sent = s(adapter->resumePr()) + " ";
            if (command == 4)
                sent = s(adapter->stopPr()) + " ";
            return sent + prNow(p);
        });
    };
    EXPECT_EQ(at("2025-03-10 10:00:00", 0), "0 state=0 done=0 complete=0 runs=0");
    EXPECT_EQ(at("2025-03-10 10:00:00", 1), "0 0 state=2 done=0 complete=0 runs=0");
    // 75 minutes in, the first pair of drives finished at 11:00 and the third is under way, hence
    // 2 done.
    EXPECT_EQ(at("2025-03-10 11:15:00", 0), "0 state=2 done=2 complete=2 runs=0");
    // Held by the user: the count stays, but none is reported as in progress.
    EXPECT_EQ(at("2025-03-10 11:15:00", 2), "0 0 state=4 done=2 complete=0 runs=0");
    // 45 minutes pass on the clock while the run is paused, and none of them count as progress.
    EXPECT_EQ(at("2025-03-10 12:00:00", 0), "0 state=4 done=2 complete=0 runs=0");
    EXPECT_EQ(at("2025-03-10 12:00:00", 2),
              s(OXU_STAT_WRONG_STATE) + " 0 state=4 done=2 complete=0 runs=0");
    EXPECT_EQ(at("2025-03-10 12:00:00", 3), "0 0 state=2 done=2 complete=2 runs=0");
    // 75 minutes were done before the pause; the run ends 45 minutes after it resumed.
    EXPECT_EQ(at("2025-03-10 12:44:59", 0), "0 state=2 done=2 complete=2 runs=0");
    // Finishing clears the drive count, returns a manual patrol read to state 0 and adds one to
    // the completed runs. One second earlier the run was still active.
    EXPECT_EQ(at("2025-03-10 12:45:00", 0), "0 state=0 done=0 complete=0 runs=1");
    EXPECT_EQ(at("2025-03-10 14:00:00", 1), "0 0 state=2 done=0 complete=0 runs=1");
    // A run stopped by command is not counted: runs stays at 1, although this second run had been
    // going for ten minutes.
    EXPECT_EQ(at("2025-03-10 14:10:00", 4), "0 0 state=0 done=0 complete=0 runs=1");
    // With no run under way, stop and resume are both refused with the wrong-state status, and the
    // status read after them is unchanged.
    EXPECT_EQ(at("2025-03-10 14:20:00", 4),
              s(OXU_STAT_WRONG_STATE) + " 0 state=0 done=0 complete=0 runs=1");
    EXPECT_EQ(at("2025-03-10 14:20:00", 3),
              s(OXU_STAT_WRONG_STATE) + " 0 state=0 done=0 complete=0 runs=1");
}

TEST(AdapterSchedules, SchedulesStartRunsByThemselvesAndNameTheNextStart) {
    UNDER_FAKETIME("2025-03-10 03:30:00", kUtc);
    // Both first starts lie in the past of the faked clock, so the firmware has to work out how
    // many runs fitted in between. 86400 seconds is a day and 604800 a week; 2 March 2025 is a
    // Sunday.
    SimHost host(oneController(
        {{"patrolRead",
          {{"mode", "auto"},
           {"interval", 86400},
           {"secondsPerDrive", 3600},
           {"nextStart", "2025-03-01 03:00:00"}}},
         {"virtualDrives", Json::array({{{"targetId", 0}}})},
         {"consistencyCheck",
          {{"mode", "sequential"}, {"interval", 604800}, {"nextStart", "2025-03-02 01:00:00"}}}}));
    auto look = [&](const std::string& when) {
        fakeclock::set(when);
        return host.run([] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            Adapter* adapter = p.adapter.get();
            // Zeroed, so that a start time the getter didn't fill would print as a date in 1900
            // and fail the comparison.
            tm pr{}, cc{};
            const int prStatus = adapter->getPatrolReadSchedStartTime(&pr);
            const int ccStatus = adapter->getCcSchedStartTime(&cc);
            U8 ccState = 99;
            U32 ccRuns = 99;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getCcSchedState(&ccState);
            (void)adapter->getCcSchedNumIteration(&ccRuns);
            return prNow(p) + " next=" + dateText(pr) + " " + s(prStatus) +
                   " | cc state=" + s(ccState) + " runs=" + s(ccRuns) + " next=" + dateText(cc) +
                   " " + s(ccStatus);
        });
    };
    // Daily from 1 March: the tenth run is under way, the next is tomorrow.
    EXPECT_EQ(look("2025-03-10 03:30:00"),
              "0 state=2 done=0 complete=0 runs=9 next=2025-03-11 03:00:00 0"
              " | cc state=1 runs=2 next=2025-03-16 01:00:00 0");
    // By 05:00 the tenth patrol read has ended and is counted. The state is now 1, a schedule
    // waiting for its next start, where a manual patrol read goes back to 0.
    EXPECT_EQ(look("2025-03-10 05:00:00"),
              "0 state=1 done=0 complete=0 runs=10 next=2025-03-11 03:00:00 0"
              " | cc state=1 runs=2 next=2025-03-16 01:00:00 0");
    // The weekly check runs two hours from Sunday 01:00.
    EXPECT_EQ(look("2025-03-16 02:00:00"),
              "0 state=1 done=0 complete=0 runs=15 next=2025-03-16 03:00:00 0"
              " | cc state=2 runs=2 next=2025-03-23 01:00:00 0");
}

// The firmware counts seconds from the start of 2000 in 32 bits. The highest count, 4294967295, is
// 49710 days, 6 hours, 28 minutes and 15 seconds, which ends on 7 February 2136 at 06:28:15. One
// second outside either end must be refused rather than wrap round to a valid date.
TEST(AdapterSchedules, StartTimesAreKeptFromTheEpochToWhatThirtyTwoBitsCount) {
    struct Case {
        tm when;
        int status;
        const char* stored;  // the controller's next start afterwards
    };
    // Refused times give -2 and leave the 2030 start the scenario began with, so an altered date
    // would show that something was written after all.
    const Case cases[] = {
        {wallClock(2000, 1, 1, 0, 0, 0), 0, "2000-01-01 00:00:00"},
        {wallClock(2000, 1, 1, 0, 0, 1), 0, "2000-01-01 00:00:01"},
        {wallClock(2136, 2, 7, 6, 28, 15), 0, "2136-02-07 06:28:15"},
        {wallClock(1999, 12, 31, 23, 59, 59), -2, "2030-06-01 00:00:00"},
        {wallClock(2136, 2, 7, 6, 28, 16), -2, "2030-06-01 00:00:00"},
    };
    for (const char* which : {"patrolRead", "consistencyCheck"}) {
        for (const Case& c : cases) {
            // Neither schedule may run by itself here. The firmware refuses a past start for one
            // that does, and the year 2000 has to be accepted to test the lower edge.
            SimHost host(oneController({{which,
                                         {{"mode", which[0] == 'p' ? "manual" : "disabled"},
                                          {"nextStart", "2030-06-01 00:00:00"}}}}));
            const std::string out = host.run([&] {
                useZone(kUtc);
                auto adapter = firstAdapter();
                if (!adapter)
                    return std::string("no adapter");
                return s(which[0] == 'p' ? adapter->setPrStartTime(&c.when)
                                         : adapter->setCcScStartTime(&c.when));
            });
            const U32 setOp = which[0] == 'p' ? KX_DCMD_CTRL_PR_SET_PROPERTIES
                                              : KX_DCMD_CTRL_CC_SCHEDULE_SET_PROPERTIES;
            EXPECT_EQ(out, s(c.status)) << which << " " << dateText(c.when);
            // The range is checked before the request goes out: an accepted time makes exactly one
            // write, a refused one makes none.
            EXPECT_EQ(host.dcmds(setOp).size(), c.status == 0 ? 1u : 0u) << which;
            EXPECT_EQ(member(host.state(), which)["nextStart"], c.stored)
                << which << " " << dateText(c.when);
        }
    }
}

// What counts is the wall-clock time the user typed, in the zone of the host: 02:00 in July must
// read back as 02:00, though the offset from UTC is then two hours and not one.
TEST(AdapterSchedules, AStartTimeReadsBackAsTypedAcrossDaylightSaving) {
    // The dates may already have passed when the test runs, so both schedules are kept from
    // running by themselves; the firmware would otherwise refuse a past start.
    SimHost host(oneController(
        {{"patrolRead", {{"mode", "manual"}}}, {"consistencyCheck", {{"mode", "disabled"}}}}));
    struct Case {
        tm typed;
        const char* stored;
    };
    // The caller's daylight-saving flag is not looked at when setting.
    const Case cases[] = {
        {wallClock(2025, 7, 1, 2, 0, 0, 1), "2025-07-01 02:00:00"},
        {wallClock(2025, 7, 1, 2, 0, 0, 0), "2025-07-01 02:00:00"},
        {wallClock(2025, 1, 15, 2, 0, 0, -1), "2025-01-15 02:00:00"},
    };
    for (const Case& c : cases) {
        const std::string out = host.run([&] {
            useZone(kCentralEurope);
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            tm pr{}, cc{};
            // With the flag honoured, the July case marked 0 would mean 02:00 winter time, which
            // mktime turns into 03:00 summer time. Expecting 02:00 from the settings 1 and 0 alike
            // rules that out.
            const int set1 = adapter->setPrStartTime(&c.typed);
            const int set2 = adapter->setCcScStartTime(&c.typed);
            const int get1 = adapter->getPatrolReadSchedStartTime(&pr);
            const int get2 = adapter->getCcSchedStartTime(&cc);
            // Four statuses are run together without a separator, so "0000" is the one text that
            // means both writes and both reads succeeded.
            return s(set1) + s(set2) + s(get1) + s(get2) + " " + dateText(pr) + " " + dateText(cc);
        });
        EXPECT_EQ(out, std::string("0000 ") + c.stored + " " + c.stored) << c.stored;
        EXPECT_EQ(member(host.state(), "patrolRead")["nextStart"], c.stored);
    }
}

TEST(AdapterSchedules, ExclusionListsInBothFormsAndWhatARecordCannotHold) {
    // The expected text holds the status of each patrol-read write, then the list read back and,
    // for the compact case, the raw entries. The stored text is the simulator's own list as JSON,
    // and writes counts the patrol-read requests sent.
    struct Case {
        const char* name;
        const char* ops3;
        std::vector<U16> first, second;
        const char* expected;  // statuses, list read back, held compact entries
        const char* stored;
        size_t writes;
    };
    // The ids 0 to 64 make 65 entries, more than the compact record takes. Each id is small, so
    // the length alone causes the refusal.
    std::vector<U16> tooMany;
    for (U16 i = 0; i < 65; ++i)
        tooMany.push_back(i);
    // The extended form hands {200, 3} back as "3,200", so a caller can't rely on the order it
    // gave. An id of 256 has the whole list refused, the valid 3 with it, instead of being dropped
    // or cut.
    const Case cases[] = {
        {"extended", kMaxExtLDs, {200, 3}, {}, "0 3,200", "[3,200]", 1},
        // The compact entries past the new count keep their old values.
        {"compact", "0x0", {1, 2, 3, 4, 5}, {7, 8}, "0 0 7,8 7,8,3,4,5 count 2", "[7,8]", 2},
        {"compact too long", "0x0", tooMany, {}, "-1 ", "[]", 0},
        {"extended id too big", kMaxExtLDs, {3, 256}, {}, "-1 ", "[]", 0},
    };
    for (const Case& c : cases) {
        // The firmware excludes only virtual drives it has.
        Json vds = Json::array();
        // Covers the ids of the two cases that reach the firmware. The refused lists also name ids
        // that aren't here, but those lists are never sent.
        for (int id : {0, 1, 2, 3, 4, 5, 7, 8, 200})
            vds.push_back({{"targetId", id}});
        // The empty arrays put the member into the saved state from the start, so an unsent list
        // is seen as "[]" and not as "null". The operations word picks the record form: with the
        // bit set the extended one, with "0x0" the compact one.
        SimHost host(
            oneController({{"capabilities", {{"adapterOperations3", c.ops3}}},
                           {"virtualDrives", vds},
                           {"patrolRead", {{"excludedVirtualDrives", Json::array()}}},
                           {"consistencyCheck", {{"excludedVirtualDrives", Json::array()}}}}));
        const std::string out = host.run([&] {
            Probed p = probed();
            if (!p.data)
                return std::string("no adapter");
            // The 4 is a starting size and no limit, since the list takes five ids in one case and
            // 65 in another.
            ArrayList<U16> first(4), second(4);
            fill(first, c.first);
            fill(second, c.second);
            std::string t = s(p.adapter->setPRSchedExcludedLdList(&first));
            if (!c.second.empty())
                t += " " + s(p.adapter->setPRSchedExcludedLdList(&second));
            // Taken before the list is read back, so that a read which replaced the held record
            // couldn't hide the old entries.
            const std::string held = p.data->compactEntries(5);
            ArrayList<U16> back(4);
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)p.adapter->getPRSchedExcludedLdList(&back);
            t += " " + listText(back);
            if (std::string(c.name) == "compact")
                t += " " + held;
            // The schedule's list goes the same way.
            ArrayList<U16> ccBack(4);
            // Passes whichever list patrol read was given last, so that both schedules should end
            // up with the same stored list.
            const int cc =
                p.adapter->setCcSchedMode(KX_CC_SCHEDULE_MODE_SEQUENTIAL,
                                          c.second.empty() ? &first : &second, nullptr, 0xFFFFFFFF);
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)p.adapter->getCcSchedExcludedLdList(&ccBack);
            return t + " | " + s(cc) + " " + listText(ccBack);
        });
        EXPECT_EQ(out.substr(0, out.find(" | ")), c.expected) << c.name;
        EXPECT_EQ(member(host.state(), "patrolRead")["excludedVirtualDrives"].dump(), c.stored)
            << c.name;
        EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_PR_SET_PROPERTIES).size(), c.writes) << c.name;
        EXPECT_EQ(member(host.state(), "consistencyCheck")["excludedVirtualDrives"].dump(),
                  c.stored)
            << c.name;
        // Skips the three characters of the separator and looks at two: "0 " is a status of 0 with
        // its blank, "-1" a refusal before sending.
        EXPECT_EQ(out.substr(out.find(" | ") + 3, 2), c.writes ? "0 " : "-1") << c.name;
    }
}

TEST(AdapterSchedules, IntervalsModesAndCountsGoToTheController) {
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 maxPd = 0, options = 0;
        // The changes have to add up in the held record: a later setter that sent stale settings
        // would undo the delay, drive count or option written before it. The values read back
        // afterwards and the saved state both show the sum.
        std::string t = s(adapter->setPrExecDelay(0)) + s(adapter->setCcScExecDelay(0)) +
                        s(adapter->setMaxConcurrentPD(6)) + s(adapter->setEPDPrStatus(2)) +
                        s(adapter->setPrMode(PR_OPMODE_MANUAL));
        t += " " + after(adapter->getMaxConcurrentPD(&maxPd), maxPd) + " " +
             after(adapter->getSSDPrStatus(&options), options) + " " + s(adapter->getPrMode()) +
             " " + s(adapter->getPrExecDelay()) + " " + s(adapter->getPrConcurrentPd());
        // Concurrent checks take the controller's virtual-drive count; an
        // interval of all ones leaves the interval.
        t += " " + s(adapter->setCcSchedMode(KX_CC_SCHEDULE_MODE_CONCURRENT, nullptr, nullptr,
                                             0xFFFFFFFF));
        return t;
    });
    EXPECT_EQ(out, "00000 0:6 0:2 1 0 6 0");
    const Json state = host.state();
    // member returns a temporary; binding it to a const reference keeps it alive to the end of the
    // test.
    const Json& pr = member(state, "patrolRead");
    EXPECT_EQ(pr["interval"], 0);
    EXPECT_EQ(pr["maxConcurrentDrives"], 6);
    EXPECT_EQ(pr["includeEpd"], true);
    EXPECT_EQ(pr["mode"], "manual");
    const Json& cc = member(state, "consistencyCheck");
    EXPECT_EQ(cc["mode"], "concurrent");
    EXPECT_EQ(cc["maxConcurrentVirtualDrives"], 240);
    EXPECT_EQ(cc["interval"], 4294967295u);
}

// Two conditions are tested with one scenario each: with the property off, the adapter answers -1
// and sends no patrol-read write; with it on, exactly one goes out and the option is stored.
TEST(AdapterSchedules, SsdInclusionNeedsSsdPatrolReadEnabledInTheProperties) {
    for (bool enabled : {false, true}) {
        SimHost host(oneController(
            {{"properties", {{"OnOffProperties", {{"SSDPatrolReadEnabled", enabled}}}}}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            return adapter ? s(adapter->setSSDPrStatus(KX_PR_OPTIONS_INCLUDE_SSD))
                           : std::string("no adapter");
        });
        EXPECT_EQ(out, enabled ? "0" : "-1");
        EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_PR_SET_PROPERTIES).size(), enabled ? 1u : 0u);
        const Json pr = member(host.state(), "patrolRead");
        // The value may be null when no patrol-read settings were saved, and value() throws on
        // anything but an object, so the type is tested first.
        EXPECT_EQ(pr.is_object() && pr.value("includeSsd", false), enabled);
    }
}

// The SSD check reads the controller properties afresh; a change made to
// the pending record before it still reaches the controller with the commit.
TEST(AdapterSchedules, TheSsdCheckKeepsAPendingPropertiesChange) {
    SimHost host(oneController({{"properties",
                                 {{"OnOffProperties",
                                   {{"SSDPatrolReadEnabled", false},
                                    {"prCorrectUnconfiguredAreas", true}}}}}}));
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U32 off = 0;
        // The SSD request in the middle is refused with -1 on purpose. Its look at the properties
        // must not throw away the pending change to prCorrectUnconfiguredAreas, which has not been
        // sent yet.
        std::string t = s(adapter->beginCtlrPropUpdate()) +
                        s(adapter->setPrCorrectUncfgdAreas(&off)) +
                        s(adapter->setSSDPrStatus(0)) + s(adapter->setSSDPatrolReadState(0));
        return t + " " + s(adapter->endCtlrPropUpdate());
    });
    EXPECT_EQ(out, "00-10 0");
    const Json onOff = member(host.state(), "properties")["OnOffProperties"];
    // The scenario began with true, so false here proves that the pending change outlived the
    // refused request and went out with endCtlrPropUpdate.
    EXPECT_EQ(onOff["prCorrectUnconfiguredAreas"], false);
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_PR_SET_PROPERTIES).size(), 0u);
}

// What the firmware refuses in a schedule write, with nothing kept: a drive
// count above what it configures, an interval of no whole hours, a patrol
// read longer than 65535 hours apart, a past start of a schedule that runs
// by itself, SSDs before the properties allow them, an excluded target id
// that is no virtual drive. A record sent back unchanged is taken.
TEST(AdapterSchedules, TheFirmwareJudgesWhatAScheduleWriteChanges) {
    struct Case {
        const char* name;
        const char* prMode;
        std::function<int(Adapter&)> write;
        int status;
    };
    // The clock is not faked in this test, so the two dates are set a century apart. 2120 is still
    // below the 2136 limit, so the adapter's own range check can't answer instead of the firmware.
    const tm past = wallClock(2020, 1, 1, 0, 0, 0);
    const tm future = wallClock(2120, 1, 1, 0, 0, 0);
    // 5400 seconds is an hour and a half, which isn't a whole number of hours. 65535 hours is
    // 235926000 seconds and 65536 hours is 235929600; both fit in 32 bits, so the refusal comes
    // from the count of hours and not from an overflow. The consistency check takes the longer
    // interval.
    const Case cases[] = {
        {"unchanged", "auto", [](Adapter& a) { return a.setPrMode(PR_OPMODE_AUTO); }, 0},
        {"32 drives", "auto", [](Adapter& a) { return a.setMaxConcurrentPD(32); }, 0},
        {"33 drives", "auto", [](Adapter& a) { return a.setMaxConcurrentPD(33); }, 3},
        {"90 minutes", "auto", [](Adapter& a) { return a.setPrExecDelay(5400); }, 3},
        {"65535 hours", "auto", [](Adapter& a) { return a.setPrExecDelay(65535u * 3600); }, 0},
        {"65536 hours", "auto", [](Adapter& a) { return a.setPrExecDelay(65536u * 3600); }, 3},
        {"cc 65536 hours", "auto", [](Adapter& a) { return a.setCcScExecDelay(65536u * 3600); },
         0},
        {"past start, auto", "auto", [&](Adapter& a) { return a.setPrStartTime(&past); }, 3},
        {"past start, manual", "manual", [&](Adapter& a) { return a.setPrStartTime(&past); }, 0},
        {"future start, auto", "auto", [&](Adapter& a) { return a.setPrStartTime(&future); }, 0},
        {"past cc start", "auto", [&](Adapter& a) { return a.setCcScStartTime(&past); }, 3},
        {"ssd", "auto", [](Adapter& a) { return a.setEPDPrStatus(KX_PR_OPTIONS_INCLUDE_SSD); }, 3},
        {"excluded 0", "auto",
         [](Adapter& a) {
             ArrayList<U16> ids(1);
             ids.add(0);
             return a.setPRSchedExcludedLdList(&ids);
         },
         0},
        {"excluded 9", "auto",
         [](Adapter& a) {
             ArrayList<U16> ids(1);
             ids.add(9);
             return a.setPRSchedExcludedLdList(&ids);
         },
         3},
        {"cc excluded 9", "auto",
         [](Adapter& a) {
             ArrayList<U16> ids(1);
             ids.add(9);
             return a.setCcSchedMode(KX_CC_SCHEDULE_MODE_SEQUENTIAL, &ids, nullptr, 0xFFFFFFFF);
         },
         3},
    };
    for (const Case& c : cases) {
        // Both schedules already have a start in 2130, so writes that change something else are
        // not refused over a past start. It differs from the 2120 of the accepted write.
        const Json scenario = oneController(
            {{"limits", {{"maxConfigurablePds", 32}}},
             {"patrolRead", {{"mode", c.prMode}, {"nextStart", "2130-01-01 00:00:00"}}},
             {"consistencyCheck", {{"mode", "sequential"}, {"nextStart", "2130-01-01 00:00:00"}}}});
        SimHost host(scenario);
        const std::string out = host.run([&] {
            useZone(kUtc);
            auto adapter = firstAdapter();
            return adapter ? s(c.write(*adapter)) : std::string("no adapter");
        });
        EXPECT_EQ(out, s(c.status)) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(member(host.state(), "patrolRead")["nextStart"], "2130-01-01 00:00:00")
                << c.name;
            // The second argument of value() stands in when the member is absent, so this passes
            // if nothing was saved or if the saved figure is 4. A stored 33 would fail. The
            // interval below is checked the same way.
            EXPECT_EQ(member(host.state(), "patrolRead").value("maxConcurrentDrives", 4), 4)
                << c.name;
            EXPECT_EQ(member(host.state(), "consistencyCheck").value("interval", 604800), 604800)
                << c.name;
            EXPECT_FALSE(member(host.state(), "patrolRead").contains("excludedVirtualDrives"))
                << c.name;
        }
    }
}

TEST(AdapterSchedules, ARefusedWriteLeavesTheControllersValuesInTheCache) {
    Json scenario = oneController({{"patrolRead", {{"mode", "auto"}, {"interval", 3600}}},
                                   {"consistencyCheck", {{"interval", 7200}}}});
    // The planted rules answer before the firmware weighs the interval: 60 seconds is no whole
    // hour and would otherwise give 3, not 4.
    scenario["faults"] = {
        {{"opcode", KX_DCMD_CTRL_PR_SET_PROPERTIES}, {"status", kRefused}},
        {{"opcode", KX_DCMD_CTRL_CC_SCHEDULE_SET_PROPERTIES}, {"status", kRefused}}};
    SimHost host(scenario);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U32 delay = 0;
        const int pr = adapter->setPrExecDelay(60);
        const int cc = adapter->setCcScExecDelay(60);
        const int get = adapter->getCcSchedExecDelay(&delay);
        return s(pr) + " " + s(adapter->getPrExecDelay()) + " " + s(cc) + " " + after(get, delay);
    });
    // Had the refused 60 stayed in the held records, it would show here in place of 3600 and 7200.
    EXPECT_EQ(out, "4 3600 4 0:7200");
    // The held schedule was read back after the refusal.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES).size(), 2u);
}

TEST(AdapterSchedules, AFailedStatusReadIsAFailureNotAState) {
    Json scenario = oneController();
    scenario["faults"] = {{{"opcode", KX_DCMD_CTRL_PR_GET_STATUS}, {"status", kRefused}},
                          {{"opcode", KX_DCMD_CTRL_CC_SCHEDULE_GET_STATUS}, {"status", kRefused}}};
    SimHost host(scenario);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        // 77 is none of the values a read would give here. A getter with an out-parameter must
        // return 4 and leave it; the two patrol-read getters that return their figure directly
        // have no status to give and fall back to 0.
        U8 prState = 77, ccState = 77, ldDone = 77;
        U32 runs = 77;
        return after(adapter->getPrState(&prState), prState) + " " +
               s(adapter->getPrNumIteration()) + " " + s(adapter->getPrNumPdComplete()) + " " +
               after(adapter->getCcSchedState(&ccState), ccState) + " " +
               after(adapter->getCcSchedNumIteration(&runs), runs) + " " +
               after(adapter->getCcSchedNumLdDone(&ldDone), ldDone);
    });
    EXPECT_EQ(out, "4:77 0 0 4:77 4:77 4:77");
}

TEST(AdapterSchedules, TheScheduleIsSupportedOnlyWhenTheControllerAnswers) {
    struct Case {
        // A null fault stands for a controller that answers normally. The others fail the read in
        // three ways, by an unknown command, by being busy and by a plain refusal, and all three
        // must give "not supported".
        Json fault;
        bool supported;
    };
    const U32 op = KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES;
    const Case cases[] = {
        {Json(), true},
        {{{"opcode", op}, {"status", OXU_STAT_INVALID_DCMD}}, false},
        {{{"opcode", op}, {"busy", true}}, false},
        {{{"opcode", op}, {"status", kRefused}}, false},
    };
    for (const Case& c : cases) {
        Json scenario = oneController();
        // The first read succeeds and is held; after a wait the question
        // reads again.
        if (!c.fault.is_null()) {
            Json rule = c.fault;
            // The rule strikes on the second call of the opcode, which leaves the first read to
            // fill the held copy.
            rule["call"] = 2;
            // An explicit array keeps the rules a list even when there is just one.
            scenario["faults"] = Json::array({rule});
        }
        SimHost host(scenario);
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U8 mode = 0;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter->getCcSchedMode(&mode);
            System::getInstance()->sysSleep(0);
            return s(adapter->ccSchedSupported());
        });
        EXPECT_EQ(out, s(c.supported)) << c.fault.dump();
        // Two reads in each case, the successful one included, prove that the answer came from the
        // controller and not from the copy read before the wait.
        EXPECT_EQ(host.dcmds(op).size(), 2u) << c.fault.dump();
    }
}

TEST(AdapterSchedules, SimulatedFirmwareRefusesWhatAControllerWould) {
    SimHost host(oneController({{"patrolRead", {{"mode", "disabled"}}}}));
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        // Builds the request by hand and gives it straight to the controller, past the checks of
        // the adapter. The refusals are therefore the firmware's own. The rest of the mailbox
        // stays zero.
        auto send = [&](U32 opcode, U8 byte0, void* data, U32 size) {
            DCMD_MBOX mbox{};
            mbox.b[0] = byte0;
            DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(data), size, 0, 0, size);
            return s(ctrl->execute(&request));
        };
        KX_PR_PROPERTIES pr{};
        // This record is accepted, as the first 0 shows. Each bad one is a fresh copy of it with a
        // single field changed, so that field alone explains the 3.
        pr.opMode = PR_OPMODE_DISABLED;
        pr.maxPD = 1;
        std::string t = send(KX_DCMD_CTRL_PR_SET_PROPERTIES, 0, &pr, sizeof(pr));
        KX_PR_PROPERTIES bad = pr;
        bad.opMode = 3;
        t += " " + send(KX_DCMD_CTRL_PR_SET_PROPERTIES, 0, &bad, sizeof(bad));
        bad = pr;
        bad.maxPD = 0;
        t += " " + send(KX_DCMD_CTRL_PR_SET_PROPERTIES, 0, &bad, sizeof(bad));
        bad = pr;
        bad.excludeLdCount = 65;
        t += " " + send(KX_DCMD_CTRL_PR_SET_PROPERTIES, 0, &bad, sizeof(bad));
        // The extended form belongs to controllers with the extended count.
        KX_PR_PROPERTIES_EXT ext{};
        // A mailbox byte of 1 asks for the extended record.
        t += " " + send(KX_DCMD_CTRL_PR_GET_PROPERTIES, 1, &ext, sizeof(ext));
        KX_CC_SCHEDULE_PROPERTIES cc{};
        cc.opMode = KX_CC_SCHEDULE_MODE_CONCURRENT;  // with no virtual drive at a time
        t += " " + send(KX_DCMD_CTRL_CC_SCHEDULE_SET_PROPERTIES, 0, &cc, sizeof(cc));
        t += " " + send(KX_DCMD_CTRL_PR_SUSPEND_RESUME, 2, nullptr, 0);
        return t;
    });
    EXPECT_EQ(out, "0 3 3 3 3 3 3");
    // Patrol read the settings disable cannot be started.
    const std::string start = host.run([] {
        auto adapter = firstAdapter();
        return adapter ? s(adapter->startPr()) : std::string("no adapter");
    });
    // The first run stored the mode as disabled once more, and its refused writes left that in
    // force for this one.
    EXPECT_EQ(start, s(OXU_STAT_PR_DISABLED));
}
