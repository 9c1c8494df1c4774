// One read per run: what the simulated firmware sees of a command, by its
// transcript. A record answered once is not asked for again until something
// other than a read went to its controller; a failed read is sent again.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// The request a line names, without what came back.
std::string requestKey(json line) {
    for (const char* k :
         {"status", "pid", "changed", "fault", "count", "scsiStatus", "sense", "senseKey"})
        line.erase(k);
    return line.dump();
}

bool answered(const json& line) {
    return line.value("status", -1) == 0 && line.value("scsiStatus", 0) == 0;
}

// Anything that hands the firmware data, tells it to act or changed it.
bool notARead(const json& line) {
    const std::string dir = line.value("dir", "");
    return line.value("changed", false) || dir == "write" || dir == "none";
}

struct Reads {
    std::vector<std::string> repeated;  // answered reads asked again with nothing between
    size_t sentAgainAfterAChange = 0;   // answered reads asked again after a change
};

Reads readsOf(const std::vector<json>& lines) {
    Reads r;
    std::set<std::string> sinceChange, ever;
    for (const json& line : lines) {
        if (notARead(line)) {
            sinceChange.clear();
            continue;
        }
        const std::string key = requestKey(line);
        if (sinceChange.count(key))
            r.repeated.push_back(key);
        else if (ever.count(key))
            ++r.sentAgainAfterAChange;
        if (answered(line)) {
            sinceChange.insert(key);
            ever.insert(key);
        }
    }
    return r;
}

TEST(ReadOnce, FullReportOfEveryControllerReadsEachRecordOnce) {
    std::string dir;
    const e2e::RunResult r = e2e::runOnHost({"/call", "show", "all", "J"}, {}, &dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::vector<json> lines = e2e::transcript(dir);
    ASSERT_GT(lines.size(), 20u);
    const Reads reads = readsOf(lines);
    EXPECT_TRUE(reads.repeated.empty())
        << reads.repeated.size() << " repeats, first " << reads.repeated.front();
}

TEST(ReadOnce, AChangeOfSeveralOptionsReadsNothingAgain) {
    // Every option is judged from one read of the virtual drive and sent in
    // one write, so nothing the run read is asked again after the change
    // (the library's cache sends a read again after a write: its own test).
    std::string dir;
    const e2e::RunResult r =
        e2e::runOnHost({"/c0/v0", "set", "wrcache=awb", "rdcache=nora"}, {}, &dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const Reads reads = readsOf(e2e::transcript(dir));
    EXPECT_TRUE(reads.repeated.empty()) << reads.repeated.front();
    EXPECT_EQ(reads.sentAgainAfterAChange, 0u);
}

TEST(ReadOnce, FailedReadIsSentAgain) {
    // The first drive record the run reads fails; the drive is read again
    // where the tool asks for it next, and the fault hit its first sending.
    std::string dir;
    e2e::FreshHost host;
    host.faults = json::array({{{"opcode", "0x02020000"}, {"call", 1}, {"status", 12}}});
    e2e::runOnHost({"/c0", "show", "zebLog"}, host, &dir);
    const std::vector<json> lines = e2e::transcript(dir);
    std::string failed;
    size_t sentAgain = 0;
    for (const json& line : lines) {
        if (line.value("opcode", "") != "0x02020000")
            continue;
        if (failed.empty()) {
            EXPECT_TRUE(line.contains("fault")) << line;
            failed = requestKey(line);
        } else if (requestKey(line) == failed) {
            ++sentAgain;
            EXPECT_EQ(line.value("status", -1), 0) << line;
        }
    }
    ASSERT_FALSE(failed.empty());
    // Sent again once, and then kept.
    EXPECT_EQ(sentAgain, 1u);
}

}  // namespace
