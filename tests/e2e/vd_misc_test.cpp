// Expansion, preserved cache, mirror join and disk-group settings against a
// simulated host: each change followed by what the host then holds, and the
// refusals with their texts, exit codes and an unchanged host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using e2e::SimHost;
using nlohmann::json;

constexpr const char* kReconsStart = "0x03070100";
constexpr const char* kDiscardPinned = "0x030D0100";
constexpr const char* kMirrorJoin = "0x03110300";
constexpr const char* kT0 = "2026-03-02 09:00:00";
constexpr const char* kT4h = "2026-03-02 13:00:00";

std::string scenario() {
    return std::string(TOVRANE_FIXTURES) + "/sim/vdmisc/host.json";
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// One command of a sequence with the exit code it must end with.
struct Step {
    std::vector<std::string> args;
    int exitCode;
    const char* when = kT0;
};

// Runs the steps on one host; their payloads, each headed by its command.
std::string follow(const SimHost& host, const std::vector<Step>& steps) {
    std::string text;
    for (const Step& s : steps) {
        SCOPED_TRACE(joined(s.args));
        const e2e::RunResult r = host.run(s.args, s.when);
        EXPECT_XML_OK(r);
        if (s.args.back() == "J") {
            json doc;
            EXPECT_ONE_JSON(r, doc);
        }
        EXPECT_EQ(r.exitCode, s.exitCode) << r.out;
        text += "== " + joined(s.args) + "\n" + e2e::hostIndependentPayload(r.out);
    }
    return text;
}

const json& controller0(const json& state) {
    return state["controllers"][0];
}

const json* virtualDrive(const json& state, int targetId) {
    for (const json& vd : controller0(state)["virtualDrives"]) {
        if (vd.value("targetId", -1) == targetId)
            return &vd;
    }
    return nullptr;
}

// Refused commands: each leaves the host exactly as it was and sends none of
// the requests that would change it.
void checkRefusals(const char* golden, const std::vector<Step>& steps,
                   const std::vector<std::string>& changeOpcodes) {
    SimHost host(scenario());
    host.run({"/c0", "show"}, kT0);
    const std::string before = host.stateText();
    EXPECT_GOLDEN(golden, follow(host, steps));
    EXPECT_EQ(host.stateText(), before);
    for (const std::string& opcode : changeOpcodes)
        EXPECT_TRUE(host.mailboxes(opcode).empty()) << opcode;
}

TEST(VdExpansion, GrowsTheDriveByItsShareOfTheFreeSpace) {
    SimHost host(scenario());
    const std::string text = follow(host, {
                                              {{"/c0/vall", "show", "expansion"}, 0},
                                              {{"/c0/v0", "show", "expansion", "J"}, 0},
                                              {{"/c0/v0", "expand", "size=500GB"}, 0},
                                              {{"/c0/v0", "show", "migrate"}, 0},
                                              {{"/c0/v0", "show"}, 0, kT4h},
                                          });
    EXPECT_GOLDEN("vdmisc/expansion_grows.txt", text);
    // One reconstruction, naming the three members, growing by 42 % of the
    // 1268842496 blocks each drive has left.
    EXPECT_EQ(host.mailboxes(kReconsStart).size(), 1u);
    const json state = host.state();
    const json* vd = virtualDrive(state, 0);
    ASSERT_NE(vd, nullptr);
    // The firmware keeps whole strips, so the new size is at most that.
    const unsigned long long grown = 2ULL * (1073741824ULL + 1268842496ULL * 42 / 100);
    EXPECT_LE(vd->value("blocks", 0ULL), grown);
    EXPECT_GT(vd->value("blocks", 0ULL), grown - 2 * 1024 * 1024);
}

TEST(VdExpansion, ExpandArrayResizesTheArrayFirst) {
    SimHost host(scenario());
    const e2e::RunResult r = host.run({"/c0/v0", "expand", "size=1TB", "expandarray", "J"}, kT0);
    json doc;
    EXPECT_ONE_JSON(r, doc);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(host.mailboxes("0x04060000").size(), 1u);
    EXPECT_EQ(host.mailboxes(kReconsStart).size(), 1u);
    const json row = doc["Controllers"][0]["Response Data"]["EXPANSION RESULT"][0];
    EXPECT_EQ(row.value("%FreSpc", 0), 85);  // 2147483648 of 2537684992 blocks, rounded up
}

// The array grows before the reconstruction is asked for, and its growth
// cannot be taken back: a reconstruction the firmware refuses then is a
// Failure whose row says the array was expanded.
TEST(VdExpansion, ARefusedReconstructionSaysTheArrayGrew) {
    SimHost host(scenario());
    host.run({"/c0", "show"}, kT0);
    host.faults(json::array({{{"opcode", kReconsStart}, {"status", 3}}}));
    const e2e::RunResult r = host.run({"/c0/v0", "expand", "size=1TB", "expandarray", "J"}, kT0);
    json doc;
    EXPECT_ONE_JSON(r, doc);
    EXPECT_NE(r.exitCode, 0) << r.out;
    const json& status = doc["Controllers"][0]["Command Status"];
    EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
    ASSERT_EQ(status["Detailed Status"].size(), 1u) << r.out;
    EXPECT_EQ(status["Detailed Status"][0].value("Status", ""), "Array expanded; invalid arguments ");
    EXPECT_EQ(host.mailboxes("0x04060000").size(), 1u);
}

TEST(VdExpansion, RefusalsLeaveTheHostAsItWas) {
    checkRefusals("vdmisc/expansion_refusals.txt",
                  {
                      {{"/c1/v0", "expand", "size=1GB"}, 255},
                      {{"/c1/vall", "show", "expansion"}, 255},
                      {{"/c0/v0", "expand", "size=0"}, 255},
                      {{"/c0/vall", "expand", "size=10TB"}, 255},
                      {{"/c0/v3", "expand", "size=1GB"}, 255},
                      {{"/c0/v3,7", "show", "expansion"}, 255},
                      {{"/c0/v1", "show", "expansion"}, 0},
                      // A VD that fills its drive and a request below one of
                      // its 4096-byte blocks: nothing to share out.
                      {{"/c0/v5", "expand", "size=1KB", "expandarray"}, 255},
                      {{"/c0/vall", "expand", "size=10TB", "J"}, 255},
                  },
                  {kReconsStart});
}

TEST(PreservedCache, ShownAndDiscarded) {
    SimHost host(scenario());
    const std::string text =
        follow(host, {
                         {{"/c0", "show", "preservedcache"}, 0},
                         {{"/c0", "show", "preservedcache", "J"}, 0},
                         {{"/c0/v4", "delete", "preservedcache", "force"}, 0},
                         {{"/c0/vall", "delete", "preservedcache"}, 0},
                         {{"/c0", "show", "preservedcache"}, 0},
                         {{"/c0/v0", "delete", "preservedcache"}, 0},
                     });
    EXPECT_GOLDEN("vdmisc/preserved_cache.txt", text);
    const json state = host.state();
    EXPECT_TRUE(controller0(state)["pinnedCache"].empty());
    // The offline drive went with its cache; the others stay.
    EXPECT_EQ(virtualDrive(state, 4), nullptr);
    EXPECT_NE(virtualDrive(state, 0), nullptr);
}

TEST(PreservedCache, EveryIdOfVallGetsItsResultAndAFailureIsNeverExitZero) {
    SimHost host(scenario());
    host.run({"/c0", "show"}, kT0);
    // The first discard fails with a library status whose low byte is 0.
    host.faults(json::array({{{"opcode", kDiscardPinned}, {"call", 1}, {"status", "0x8100"}}}));
    const std::string text = follow(host, {
                                              {{"/c0/vall", "delete", "preservedcache"}, 255},
                                              {{"/c0/v2", "delete", "preservedcache", "J"}, 255},
                                          });
    EXPECT_GOLDEN("vdmisc/preserved_cache_failures.txt", text);
    EXPECT_EQ(host.mailboxes(kDiscardPinned).size(), 3u);
    std::vector<int> left;
    const json state = host.state();
    for (const json& id : controller0(state)["pinnedCache"])
        left.push_back(id.get<int>());
    EXPECT_EQ(left, std::vector<int>({0}));
}

TEST(Mirror, SplitIsRefusedAndTheBrokenHalfJoinsAgain) {
    checkRefusals("vdmisc/mirror_refusals.txt",
                  {
                      {{"/c0/dall", "split", "mirror"}, 255},
                      {{"/c0/d1", "split", "mirror", "J"}, 255},
                      {{"/c1/d0", "add", "mirror", "src=0"}, 255},
                      {{"/c0/d1", "add", "mirror", "src=3"}, 255},
                      {{"/c0/d1", "add", "mirror", "src=1"}, 255},
                      {{"/c0/d0,7", "add", "mirror", "src=0"}, 255},
                  },
                  {kMirrorJoin});

    SimHost host(scenario());
    const std::string text = follow(host, {
                                              {{"/c0/d1", "add", "mirror", "src=0"}, 0},
                                              {{"/c0/vall", "show"}, 0},
                                              {{"/c0/dall", "add", "mirror", "src=0", "J"}, 255},
                                          });
    EXPECT_GOLDEN("vdmisc/mirror_join.txt", text);
    const json state = host.state();
    const json& group = controller0(state)["diskGroups"][1];
    EXPECT_EQ(group["raid"], "1");
    EXPECT_EQ(group["spans"], json::parse("[[3, 4]]"));
    EXPECT_FALSE(group.contains("brokenMirror"));
}

TEST(DiskGroupSettings, SecureHideShowAndTransport) {
    SimHost host(scenario());
    const std::string text =
        follow(host, {
                         {{"/c0/d2", "set", "security=on"}, 0},
                         {{"/c0/d2", "set", "hidden=on", "J"}, 0},
                         {{"/c0/vall", "show"}, 0},
                         {{"/c0/d2", "set", "hidden=off"}, 0},
                         {{"/c0/d0", "set", "transport=on", "EDHSP=off", "SDHSP=off"}, 0},
                         {{"/c0/vall", "show"}, 0},
                         {{"/c0/d0", "set", "transport=off"}, 0},
                     });
    EXPECT_GOLDEN("vdmisc/dg_settings.txt", text);
    const json state = host.state();
    EXPECT_TRUE(virtualDrive(state, 2)->value("secured", false));
    EXPECT_EQ(virtualDrive(state, 2)->value("access", "rw"), "rw");
    EXPECT_EQ(virtualDrive(state, 0)->value("access", "rw"), "rw");
    // Transport option 1: no dedicated spares go along.
    const std::vector<std::string> sent = host.mailboxes("0x03040070");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(8, 8), "01000000");
}

TEST(DiskGroupSettings, RefusalsLeaveTheHostAsItWas) {
    checkRefusals("vdmisc/dg_settings_refusals.txt",
                  {
                      {{"/c0/d2", "set", "security=off"}, 255},
                      {{"/c0/d6", "set", "hidden=on"}, 255},
                      {{"/c1/dall", "set", "hidden=on"}, 255},
                      {{"/c1/d0", "set", "transport=off"}, 255},
                      {{"/c0/d2", "set", "transport=on", "SDHSP=on", "J"}, 255},
                      // Drives that do not encrypt themselves cannot be secured.
                      {{"/c0/d0,2", "set", "security=off"}, 255},
                      {{"/c0/d0", "set", "security=on"}, 255},
                  },
                  {"0x03040020", "0x03040070"});
}

}  // namespace
