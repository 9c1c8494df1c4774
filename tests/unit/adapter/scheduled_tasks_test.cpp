// The Scheduled Tasks section of the controller report: the built-in host's
// first board as a golden file (under libfaketime, in a zone with daylight
// saving), the interval and date texts, the branches of the OEM code, of a
// disabled schedule and of a controller without an energy pack, and what a
// failed read leaves in the section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/FakeClock.h"
#include "tests/unit/adapter/ReportDump.h"

using namespace adaptertest;

namespace {

const std::vector<std::string> kKeys = {
    "Consistency Check Reoccurrence", "Next Consistency check launch", "Patrol Read Reoccurrence",
    "Next Patrol Read launch",        "Battery learn Reoccurrence",    "Next Battery Learn"};

// The section of the first controller, built in a child under `tz`.
std::string section(const SimHost& host, const char* tz, bool names = false) {
    return host.run([tz, names] {
        ::setenv("TZ", tz, 1);
        ::tzset();
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        json::Object obj;
        const int status = adapter->getShowNextSchdTask(obj);
        return names ? memberNames(status, obj) : picked(status, obj, kKeys);
    });
}

// Schedules that do not move on by themselves, so the texts do not depend on
// the day the test runs.
Json still(Json patch) {
    Json base = {
        {"patrolRead",
         {{"mode", "manual"}, {"interval", 604800}, {"nextStart", "2025-03-15 02:30:00"}}},
        {"consistencyCheck",
         {{"mode", "sequential"}, {"interval", 604800}, {"nextStart", "2035-06-03 04:15:00"}}},
        {"energyPacks", Json::array({{{"kind", "battery"},
                                      {"learn",
                                       {{"mode", "disabled"},
                                        {"period", 2419200},
                                        {"nextStart", "2035-07-01 05:40:12"}}}}})}};
    base.merge_patch(patch);
    return oneController(base);
}

}  // namespace

TEST(AdapterScheduledTasks, BuiltInFirstBoard) {
    UNDER_FAKETIME("2025-03-10 10:00:00", "CET-1CEST,M3.5.0,M10.5.0/3");
    SimHost host(nullptr);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        json::Object obj;
        const int status = adapter->getShowNextSchdTask(obj);
        return "status " + std::to_string(status) + "\n" + dump(obj);
    });
    EXPECT_FIXTURE_GOLDEN("adapter/scheduled_tasks_builtin_ctrl0.txt", out);
}

TEST(AdapterScheduledTasks, IntervalAndDateTexts) {
    struct Case {
        Json patch;
        const char* expected;
    };
    const Case cases[] = {
        {Json::object(),
         "0|Consistency Check Reoccurrence=\"168 hrs\"|Next Consistency check launch=\"06/03/2035, "
         "04:00:00\"|Patrol Read Reoccurrence=\"168 hrs\"|Next Patrol Read launch=\"03/15/2025, "
         "02:00:00\"|Battery learn Reoccurrence=\"672 hrs\"|Next Battery Learn=\"07/01/2035, "
         "05:40:12\""},
        {{{"consistencyCheck", {{"interval", 4294967295u}}}, {"patrolRead", {{"interval", 0}}}},
         "0|Consistency Check Reoccurrence=\"Continuous\"|Next Consistency check launch=\"06/03/"
         "2035, 04:00:00\"|Patrol Read Reoccurrence=\"Unknown\"|Next Patrol Read launch=\"03/15/"
         "2025, 02:00:00\"|Battery learn Reoccurrence=\"672 hrs\"|Next Battery Learn=\"07/01/"
         "2035, 05:40:12\""},
        // Whole hours, the rest dropped; a zero schedule interval is not "Unknown".
        {{{"consistencyCheck", {{"interval", 5400}}}, {"patrolRead", {{"interval", 4294967295u}}}},
         "0|Consistency Check Reoccurrence=\"1 hrs\"|Next Consistency check launch=\"06/03/2035, "
         "04:00:00\"|Patrol Read Reoccurrence=\"Continuous\"|Next Patrol Read launch=\"03/15/"
         "2025, 02:00:00\"|Battery learn Reoccurrence=\"672 hrs\"|Next Battery Learn=\"07/01/"
         "2035, 05:40:12\""},
        {{{"consistencyCheck", {{"interval", 0}, {"mode", "disabled"}}},
          {"patrolRead", {{"interval", 86400}}}},
         "0|Consistency Check Reoccurrence=\"0 hrs\"|Next Consistency check launch=\"NA\"|Patrol "
         "Read Reoccurrence=\"24 hrs\"|Next Patrol Read launch=\"03/15/2025, 02:00:00\"|Battery "
         "learn Reoccurrence=\"672 hrs\"|Next Battery Learn=\"07/01/2035, 05:40:12\""},
        // Without an energy pack the battery keys say so; that is no failure.
        {{{"energyPacks", nullptr}},
         "0|Consistency Check Reoccurrence=\"168 hrs\"|Next Consistency check launch=\"06/03/2035, "
         "04:00:00\"|Patrol Read Reoccurrence=\"168 hrs\"|Next Patrol Read launch=\"03/15/2025, "
         "02:00:00\"|Battery learn Reoccurrence=\"NA\"|Next Battery Learn=\"NA\""},
    };
    for (const Case& c : cases) {
        SimHost host(still(c.patch));
        EXPECT_EQ(section(host, "UTC0"), c.expected) << c.patch.dump();
    }
}

TEST(AdapterScheduledTasks, OemCodeTwoLeavesTheNextLearnOut) {
    struct Case {
        int oem;
        const char* names;
    };
    const Case cases[] = {
        {2,
         "0|Consistency Check Reoccurrence,Next Consistency check launch,Patrol Read "
         "Reoccurrence,Next Patrol Read launch,Battery learn Reoccurrence"},
        {3,
         "0|Consistency Check Reoccurrence,Next Consistency check launch,Patrol Read "
         "Reoccurrence,Next Patrol Read launch,Battery learn Reoccurrence,Next Battery Learn"},
    };
    for (const Case& c : cases) {
        SimHost host(still({{"oem", c.oem}}));
        EXPECT_EQ(section(host, "UTC0", true), c.names) << c.oem;
    }
}

TEST(AdapterScheduledTasks, AFailedReadEndsTheSectionWithItsStatus) {
    struct Case {
        U32 opcode;
        int call;
        int status;
        const char* names;
    };
    const Case cases[] = {
        // A controller without consistency-check schedules.
        {KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, 1, OXU_STAT_INVALID_DCMD, "2|"},
        {KX_DCMD_CTRL_PR_GET_PROPERTIES, 1, 4,
         "4|Consistency Check Reoccurrence,Next Consistency check launch"},
        {0x010E8481, 1, 4, "4|"},
    };
    for (const Case& c : cases) {
        Json scenario = still(Json::object());
        scenario["faults"] = {{{"opcode", c.opcode}, {"call", c.call}, {"status", c.status}}};
        SimHost host(scenario);
        EXPECT_EQ(section(host, "UTC0", true), c.names) << c.opcode;
    }
}
