// Background operations of integrated-RAID volumes: progress from the
// virtual clock, completion before the next request with the firmware's log
// entries and RAID operation events, starts and stops, the scenario checks
// of `operations`, and members pulled or failed on the timeline.
#include <algorithm>
#include <mutex>

#include "libmods/DataPro/KxMpiRaid.h"
#include "sim/hvk/HvkIrOps.h"
#include "sim/hvk/HvkSim.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// 0x0452, which appears low byte first in event and log data, as 52 04.
constexpr uint16_t kVolumeHandle = 1106;
// Has to agree with the index in irOf() and liveIr(), which pick the same adapter out of the
// documents.
constexpr int kIrMinor = 1;
constexpr uint32_t kRaidOperationMask = 1u << 0x14;

Json fixtureDoc(const std::string& name) {
    std::ifstream in(fixture(name));
    return Json::parse(in);
}
Json& irOf(Json& doc) { return doc[0]["value"]["adapters"][1]; }

// The fixture with the driver logging RAID operation events, so that the
// ring keeps their data.
std::string withEventRing(const std::string& name) {
    Json doc = fixtureDoc(name);
    // Bit 0x14 of the first word, 1 << 20 = 0x00100000, stands for event 0x0014, the one
    // progressEvents() looks for. Without it the records would lack the data that function
    // decodes.
    irOf(doc)["events"]["driver"]["mask"] = {"0x00100000", "0x00000000", "0x00000000",
                                             "0x00000000"};
    return doc.dump();
}

// Returns a parsed copy of the current state, so a value taken before a request or a clock step
// does not follow later changes.
Json liveIr() { return Json::parse(hvksim::state())["adapters"][1]; }

// Gives the codes of the entries from index `from` on. Callers pass the log's length noted after
// opening, which leaves out what the scenario already held.
std::vector<uint32_t> logCodes(const Json& ir, size_t from) {
    std::vector<uint32_t> out;
    const Json& entries = ir["events"]["log"]["entries"];
    for (size_t i = from; i < entries.size(); ++i)
        out.push_back(entries[i]["code"].get<uint32_t>());
    return out;
}

// One RAID operation event, decoded from its hex text: volume handle at offset 0, operation at 4,
// percent at 5 and elapsed seconds at 8.
struct Progress {
    uint16_t volume;
    uint8_t operation, percent;
    uint32_t elapsed;
};
std::vector<Progress> progressEvents(const Json& ir) {
    std::vector<Progress> out;
    for (const Json& r : ir["events"]["driver"]["records"]) {
        if (r.value("event", "") != "0x0014")
            continue;
        std::vector<uint8_t> d;
        // Two digits make a byte, so "5204" gives 0x52 and 0x04. Comparing i + 1 with the size
        // keeps an empty string from entering the loop and ignores an odd last digit.
        for (size_t i = 0; i + 1 < r["data"].get<std::string>().size(); i += 2)
            d.push_back(static_cast<uint8_t>(std::stoi(r["data"].get<std::string>().substr(i, 2), nullptr, 16)));
        out.push_back({le16(d, 0), d[4], d[5], le32(d, 8)});
    }
    return out;
}

Mpi raidAction(uint8_t action, uint16_t volume) {
    Mpi m;
    // Full request size with every other field zero; a message cut short is answered with 0x0007.
    m.message.assign(sizeof(KX_MPI2_RAID_ACTION_REQUEST), 0);
    m.message[0] = action;
    m.message[3] = KX_MPI2_FUNCTION_RAID_ACTION;
    std::memcpy(m.message.data() + 4, &volume, 2);
    return m;
}

// Tests choose their scenario through open(). They then look at the adapter from two sides:
// requests on `h_` show what a driver's client sees, while onAdapter() and liveIr() reach the
// simulator's own state.
class IrOperations : public SimTest {
  protected:
    void open(const std::string& scenario) {
        start(scenario);
        h_ = lib_.open(kIrMinor);
        // A failed assertion here ends open() but not the test that called it.
        ASSERT_NE(h_, 0u);
    }
    // The indicator action: total and remaining blocks, flags, elapsed.
    Mpi indicator() {
        Mpi m = raidAction(KX_MPI2_RAID_ACTION_INDICATOR_STRUCT, kVolumeHandle);
        m.send(h_);
        return m;
    }
    uint32_t volumeFlags() {
        Mpi p = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, 0x10000000 | kVolumeHandle);
        // The volume's status flags stand at offset 8 of the page, where the bits for a running
        // operation are found.
        return le32(p.dataIn, 8);
    }
    // Runs `f` on the live adapter of the IR minor under the session lock,
    // as a RAID action handler does.
    template <typename F>
    auto onAdapter(F f) {
        // Held until `f` returns. The reference handed to `f` points into the session, so `f`
        // should return a plain value and not keep the reference.
        std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
        hvksim::Session& s = hvksim::session();
        hvksim::Json* a = hvksim::adapterAt(s, hvksim::adapterByMinor(s, kIrMinor));
        return f(s, *a);
    }
    Library lib_{true};
    hvk::HvkMgmtHandle h_ = 0;
};

TEST_F(IrOperations, ARebuildAdvancesWithTheClockAndCompletesBeforeTheNextRequest) {
    open(withEventRing("ir-rebuilding.json"));
    // Noted after opening, so the later comparison covers entries added by the rebuild alone.
    const size_t logBefore = liveIr()["events"]["log"]["entries"].size();
    // Half of the hour's resync was done at the start.
    Mpi r = indicator();
    ASSERT_EQ(r.iocStatus(), 0);
    const uint64_t total = le64(r.reply, 20);
    EXPECT_GT(total, 0u);
    // Written as a subtraction because the done half is rounded down: of 5 blocks 2 are done and 3
    // remain, while total / 2 would say 2.
    EXPECT_EQ(le64(r.reply, 28), total - total / 2);
    EXPECT_EQ(le32(r.reply, 36) & KX_MPI2_RAID_VOL_FLAGS_OP_MASK, KX_MPI2_RAID_VOL_FLAGS_OP_RESYNC);
    EXPECT_EQ(le32(r.reply, 40), 1800u);
    EXPECT_NE(volumeFlags() & KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS, 0u);

    // 20 minutes on: 83 % (the event tells the latest tenth reached).
    hvksim::advanceClockMs(1200 * 1000);
    r = indicator();
    EXPECT_EQ(le32(r.reply, 40), 3000u);
    EXPECT_TRUE(liveIr()["volumes"][0].contains("operations"));

    // The rest of the hour: done before the next request is answered.
    hvksim::advanceClockMs(600 * 1000);
    r = indicator();
    EXPECT_EQ(le64(r.reply, 20), 0u);
    EXPECT_EQ(le32(r.reply, 36), 0u);
    EXPECT_EQ(volumeFlags() & KX_MPI2_RAIDVOL0_STATUS_FLAG_RESYNC_IN_PROGRESS, 0u);
    // Taken after the indicator request, by which time the completion must show in the volume, its
    // members and the log.
    const Json ir = liveIr();
    EXPECT_FALSE(ir["volumes"][0].contains("operations"));
    EXPECT_EQ(ir["volumes"][0]["state"], "optimal");
    EXPECT_EQ(ir["volumes"][0]["memberStates"], Json({"optimal", "optimal"}));
    // Rebuild done and the member's state (drive 0x000B), then the volume's.
    EXPECT_EQ(logCodes(ir, logBefore), (std::vector<uint32_t>{15, 21, 12}));
    const Json& last = ir["events"]["log"]["entries"].back();
    EXPECT_EQ(last["args"].get<std::string>().substr(0, 4), "5204");  // the volume's handle
    std::vector<uint8_t> percents;
    for (const Progress& p : progressEvents(ir)) {
        EXPECT_EQ(p.volume, kVolumeHandle);
        EXPECT_EQ(p.operation, 0);  // resync
        percents.push_back(p.percent);
    }
    // 50 from the first request, 80 after the jump to 83 %, 100 at completion; the tenths in
    // between are not made up afterwards.
    EXPECT_EQ(percents, (std::vector<uint8_t>{50, 80, 100}));
    EXPECT_EQ(progressEvents(ir).back().elapsed, 3600u) << "the whole run at its end";

    // Kept between runs: the next session finds the volume optimal.
    hvksim::endSession();
    EXPECT_EQ(stateFile()["adapters"][1]["volumes"][0]["state"], "optimal");
}

TEST_F(IrOperations, StartAndStopJudgeTheVolumesOperation) {
    // The event ring is needed here as well, for the final progress event of the initialisation.
    open(withEventRing("ir-adapter.json"));
    const size_t logBefore = liveIr()["events"]["log"]["entries"].size();
    using hvksim::IrOp;
    struct Step {
        const char* what;
        bool start;
        IrOp op;
        bool accepted;
    };
    // The order matters, since each step meets what the earlier ones left: the initialisation is
    // refused while the check runs and accepted at the end, once the check has been stopped.
    const Step steps[] = {
        {"a check starts on an idle volume", true, IrOp::ConsistencyCheck, true},
        {"a second operation waits", true, IrOp::Bgi, false},
        {"the same one again", true, IrOp::ConsistencyCheck, false},
        {"stopping what does not run", false, IrOp::Bgi, false},
        {"the check stops", false, IrOp::ConsistencyCheck, true},
        {"and only once", false, IrOp::ConsistencyCheck, false},
        {"an initialisation starts", true, IrOp::Bgi, true},
    };
    for (const Step& st : steps) {
        const bool got = onAdapter([&](hvksim::Session& s, hvksim::Json& a) {
            return st.start ? hvksim::irOpStart(s, a, 0, st.op) : hvksim::irOpStop(s, a, 0, st.op);
        });
        EXPECT_EQ(got, st.accepted) << st.what;
    }
    // An index past the volumes must be turned down with false.
    EXPECT_FALSE(onAdapter([](hvksim::Session& s, hvksim::Json& a) {
        return hvksim::irOpStart(s, a, 5, hvksim::IrOp::Bgi);
    })) << "no such volume";
    // Check started (49), stopped (55); initialisation started (47).
    const Json ir = liveIr();
    // Seven steps but three entries: the four refused ones leave no trace in the log.
    EXPECT_EQ(logCodes(ir, logBefore), (std::vector<uint32_t>{49, 55, 47}));
    EXPECT_TRUE(ir["volumes"][0]["operations"].contains("bgi"));
    // The initialisation's default run of two hours ends with its entry (48).
    hvksim::advanceClockMs(7200 * 1000);
    ASSERT_EQ(indicator().iocStatus(), 0);
    EXPECT_EQ(logCodes(liveIr(), logBefore), (std::vector<uint32_t>{49, 55, 47, 48}));
    const std::vector<Progress> events = progressEvents(liveIr());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().operation, 3);  // background initialisation
    EXPECT_EQ(events.back().percent, 100);
}

TEST_F(IrOperations, AnExpansionGrowsTheVolumeToItsShare) {
    Json doc = fixtureDoc("ir-adapter.json");
    // Sets a size well below what the members could hold, so that there is room to grow. The page
    // gives the last address, hence 999999.
    irOf(doc)["volumes"][0]["blocks"] = 1000000;
    open(doc.dump());
    auto maxLba = [&] {
        Mpi p = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, 0x10000000 | kVolumeHandle);
        return le64(p.dataIn, 0x10);
    };
    EXPECT_EQ(maxLba(), 999999u);
    ASSERT_TRUE(onAdapter([](hvksim::Session& s, hvksim::Json& a) {
        return hvksim::irOpStart(s, a, 0, hvksim::IrOp::Expansion);
    }));
    // The size stays as it was while the expansion is still running.
    EXPECT_EQ(maxLba(), 999999u);
    // Three hours, enough to end an expansion started with no duration of its own. The page read
    // in maxLba() is then the next request, so it must already show the new size.
    hvksim::advanceClockMs(10800 * 1000);
    EXPECT_GT(maxLba(), 999999u);
    const Json ir = liveIr();
    // The explicit size is gone once the expansion is done, so the volume is no longer held to the
    // 1000000 blocks set above.
    EXPECT_FALSE(ir["volumes"][0].contains("blocks"));
    EXPECT_EQ(ir["events"]["log"]["entries"].back()["code"], 62);
}

TEST_F(IrOperations, ScenarioOperationsAreChecked) {
    struct Case {
        const char* what;
        Json operations;
        bool valid;
    };
    // A valid run shared by most rows, so that such a row fails for the one thing its text names.
    const Json run = {{"state", "running"}, {"startedAt", "2026-01-05 08:00:00"}, {"workDone", 0}};
    // The two rows with reportedTenths mark its range: 3 is accepted and 10 is refused, as 100 %
    // belongs to the completion and not to a tenth of a running operation.
    const Case cases[] = {
        {"a running check", {{"cc", {{"duration", 60}, {"run", run}}}}, true},
        {"with its blocks and the tenths told", {{"oce", {{"duration", 60}, {"run", run}, {"totalBlocks", 5}, {"reportedTenths", 3}}}}, true},
        {"two at once", {{"cc", {{"duration", 60}, {"run", run}}}, {"bgi", {{"duration", 60}, {"run", run}}}}, false},
        {"an unknown operation", {{"rebuild", {{"duration", 60}, {"run", run}}}}, false},
        {"no duration", {{"cc", {{"run", run}}}}, false},
        {"a duration of 0", {{"cc", {{"duration", 0}, {"run", run}}}}, false},
        {"not running", {{"cc", {{"duration", 60}, {"run", {{"state", "idle"}}}}}}, false},
        {"a bad start time", {{"cc", {{"duration", 60}, {"run", {{"state", "running"}, {"startedAt", "yesterday"}}}}}}, false},
        {"an unknown member", {{"cc", {{"duration", 60}, {"run", run}, {"speed", 2}}}}, false},
        {"a tenth past 9", {{"cc", {{"duration", 60}, {"run", run}, {"reportedTenths", 10}}}}, false},
        {"not an object", Json::array(), false},
    };
    for (const Case& c : cases) {
        Json doc = fixtureDoc("ir-adapter.json");
        irOf(doc)["volumes"][0]["operations"] = c.operations;
        if (c.valid) {
            EXPECT_NO_THROW(start(doc.dump())) << c.what;
        } else {
            // The scenario must be refused at start, before an adapter can be opened; start()
            // passes this on as a std::runtime_error.
            EXPECT_THROW(start(doc.dump()), std::runtime_error) << c.what;
        }
    }
}

// A member pulled or failed on the timeline: the volume's state, its
// members and whether a spare took over and rebuilds.
TEST_F(IrOperations, AMemberLostDegradesItsVolumeAndASpareTakesOver) {
    // `members` and `memberStates` run in parallel, and a spare takes the lost member's place in
    // the list: with 0x000B gone, {0x000A, 0x000B} becomes {0x000A, 0x000C}. With no usable spare
    // the lost handle stays, marked missing when pulled and offline when failed.
    struct Case {
        const char* what;
        const char* fixture;
        const char* step;
        uint16_t handle;
        const char* state;
        Json members, memberStates;
        bool rebuilds;
        bool spareLeft;
    };
    const Case cases[] = {
        {"a pulled RAID 1 member: the spare rebuilds", "ir-adapter.json", "drivePulled", 0x000B,
         "degraded", {"0x000A", "0x000C"}, {"optimal", "rebuilding"}, true, false},
        {"a failed RAID 1 member", "ir-adapter.json", "memberFailed", 0x000A, "degraded",
         {"0x000C", "0x000B"}, {"rebuilding", "optimal"}, true, false},
        {"no spare: the member stays missing", "ir-two-volumes.json", "drivePulled", 0x000B,
         "degraded", {"0x000A", "0x000B"}, {"optimal", "missing"}, false, false},
        {"RAID 0 fails and leaves the spare alone", "ir-raid0.json", "memberFailed", 0x000D,
         "failed", {"0x000A", "0x000B", "0x000D"}, {"optimal", "optimal", "offline"}, false,
         false},
        {"a spare of 4K blocks does not fit 512-byte members", "ir-adapter.json", "memberFailed",
         0x000B, "degraded", {"0x000A", "0x000B"}, {"optimal", "offline"}, false, true},
    };
    for (const Case& c : cases) {
        Json doc = fixtureDoc(c.fixture);
        // The row is recognised by "4K" in its description, so rewording that text would change
        // the scenario it runs.
        if (std::string(c.what).find("4K") != std::string::npos)
            irOf(doc)["targets"]["0x000C"]["blockSize"] = 4096;
        // Gives the RAID 0 scenario a spare, so the row can show that a level without redundancy
        // does not use it.
        if (std::string(c.fixture) == "ir-raid0.json")
            irOf(doc)["hotSpares"] = {{{"handle", "0x000C"}, {"pool", 1}}};
        open(doc.dump());
        hvksim::timelineStep(kIrMinor, Json({{"do", c.step}, {"devHandle", c.handle}}).dump());
        const Json v = liveIr()["volumes"][0];
        EXPECT_EQ(v["state"], c.state) << c.what;
        EXPECT_EQ(v["members"], c.members) << c.what;
        EXPECT_EQ(v["memberStates"], c.memberStates) << c.what;
        // The first test guards the second: `v` is const, and indexing a const object by a missing
        // key is undefined.
        EXPECT_EQ(v.contains("operations") && v["operations"].contains("resync"), c.rebuilds) << c.what;
        // The hotSpares key disappears with the last spare. For RAID 0 the fixture's name and not
        // `spareLeft` says that the spare added above remains.
        EXPECT_EQ(liveIr().contains("hotSpares"), c.spareLeft || std::string(c.fixture) == "ir-raid0.json") << c.what;
        // The spare is disk 2. In the pulled row it replaces the second member, giving {0, 2}; in
        // the failed row the first, giving {2, 1}.
        if (c.rebuilds) {
            // The spare keeps its physical disk number as a member.
            EXPECT_EQ(v["physDiskNums"], std::string(c.step) == "drivePulled" ? Json({0, 2}) : Json({2, 1}))
                << c.what;
        }
    }
    // A handle no volume holds changes nothing.
    open(fixture("ir-adapter.json"));
    const std::string before = hvksim::state();
    // 0x000D is an unconfigured drive of this scenario. The volumes alone are compared, so other
    // parts of the state may differ.
    hvksim::timelineStep(kIrMinor, R"({"do":"memberFailed","devHandle":"0x000D"})");
    Json after = Json::parse(hvksim::state());
    EXPECT_EQ(after["adapters"][1]["volumes"], Json::parse(before)["adapters"][1]["volumes"]);
}

// Every volume fixture is a host the stand-in runs from, and its volume
// page reads.
TEST_F(IrOperations, TheVolumeFixturesLoad) {
    for (const char* name :
         {"ir-degraded-spare.json", "ir-rebuilding.json", "ir-cc-running.json", "ir-raid1e-odd.json",
          "ir-raid1e-even.json", "ir-two-volumes.json", "ir-raid0.json", "ir-pi.json", "ir-4k.json",
          "ir-missing-member.json", "ir-foreign.json", "ir-foreign-ten.json"}) {
        // Adds the fixture's name to failures inside the loop, including an assertion that fails
        // within open().
        SCOPED_TRACE(name);
        open(fixture(name));
        // A fixture added to the list needs a volume with handle 1106 on minor 1 for this read to
        // succeed.
        Mpi p = readPage(h_, 1, KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME, 0, 0, 0x10000000 | kVolumeHandle);
        EXPECT_EQ(p.iocStatus(), 0);
    }
}

}  // namespace
}  // namespace hvksimtest
