// The adapters' replies are judged before anything is taken from them, on
// the management channel and on the control node alike: a reply that did
// not arrive, a facts reply cut before its status and a PCI configuration
// space the system's utility printed short are failures of what needed
// them, never a Success built on the zeros of an area nothing wrote. Before,
// the control node's reply area was not marked, so a RAID action that got
// no reply read as IOC status 0 and "/c3/v0 del force" said "VD Delete
// successful" with the volume still there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

std::string keptState(const e2e::HvkHost& host) { return e2e::fileText(host.simDir + "/hvk-state.json"); }

std::string statusOf(const json& block) { return block["Command Status"].value("Status", ""); }
std::string descriptionOf(const json& block) { return block["Command Status"].value("Description", ""); }

// The stand-in's lines from `from` on that a fault rule answered.
int faulted(const e2e::HvkHost& host, size_t from) {
    int n = 0;
    for (const json& line : host.transcript(from))
        n += line.contains("fault") ? 1 : 0;
    return n;
}

// The first value of `key` anywhere in a document ("" for none).
std::string valueOf(const json& doc, const std::string& key) {
    if (doc.is_object()) {
        for (const auto& [name, value] : doc.items()) {
            if (name == key && value.is_string())
                return value.get<std::string>();
            const std::string inner = valueOf(value, key);
            if (!inner.empty())
                return inner;
        }
    } else if (doc.is_array()) {
        for (const json& value : doc) {
            const std::string inner = valueOf(value, key);
            if (!inner.empty())
                return inner;
        }
    }
    return "";
}

struct Case {
    const char* what;
    const char* fixture;
    const char* rules;
};

TEST(ReplyJudged, AVolumeDeleteWhoseActionGotNoReplyFailsAndKeepsTheVolume) {
    {
        // The clean delete changes the host, so that a kept host below says
        // the delete did not happen.
        const e2e::HvkHost host(e2e::hvkFixture("ir-node-only"));
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const std::string before = keptState(host);
        const e2e::RunResult r = host.run({"/c3/v0", "del", "force", "J"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(keptState(host), before);
    }
    const Case cases[] = {
        {"control node, the delete's action", "ir-node-only",
         R"([{"kind":"mpi","function":"0x15","call":2,"noReply":true}])"},
        {"control node, every action", "ir-node-only", R"([{"kind":"mpi","function":"0x15","noReply":true}])"},
        {"management channel, the delete's action", "default-host",
         R"([{"kind":"mpi","function":"0x15","call":2,"noReply":true}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::HvkHost host(e2e::hvkFixture(c.fixture));
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const std::string before = keptState(host);
        host.faults(c.rules);
        const size_t mark = host.transcriptLines();
        const e2e::RunResult r = host.run({"/c3/v0", "del", "force", "J"});
        e2e::expectOneFailureBlock(r);
        EXPECT_EQ(r.out.find("VD Delete successful"), std::string::npos) << r.out;
        EXPECT_EQ(keptState(host), before);
        EXPECT_GT(faulted(host, mark), 0);
    }
}

TEST(ReplyJudged, AManufacturingPageWithoutReplyFailsTheAdapter) {
    // The model comes from manufacturing page 0: without its reply the
    // adapter had been listed with an empty model and the report said
    // Success.
    const Case cases[] = {
        {"control node", "ir-node-only", R"([{"kind":"mpi","adapter":0,"pageKey":"9/0","noReply":true}])"},
        {"management channel", "default-host", R"([{"kind":"mpi","adapter":0,"pageKey":"9/0","noReply":true}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::HvkHost host(e2e::hvkFixture(c.fixture));
        host.faults(c.rules);
        const e2e::RunResult show = host.run({"show", "J"});
        const std::vector<json> blocks = e2e::resultBlocks(show);
        ASSERT_EQ(blocks.size(), 1u) << show.out;
        EXPECT_EQ(statusOf(blocks[0]), "Failure") << show.out;
        EXPECT_NE(descriptionOf(blocks[0]).find("Controller 2: Failed to get controller information (status 0x8017)"),
                  std::string::npos)
            << show.out;
        EXPECT_NE(show.exitCode, 0);
        const e2e::RunResult it = host.run({"/c2", "show", "J"});
        e2e::expectOneFailureBlock(it);
        // The other adapter is served as ever.
        const e2e::RunResult ir = host.run({"/c3", "show", "J"});
        EXPECT_EQ(ir.exitCode, 0) << ir.out;
    }
}

TEST(ReplyJudged, AFactsReplyCutBeforeItsStatusIsAskedAgain) {
    // Cut at 8 bytes the reply holds its function but not its status: the
    // control node had read the fill as status 0x25A5 and failed the adapter
    // at the first asking.
    const char* once = R"([{"kind":"mpi","adapter":0,"function":"0x03","shortData":8,"call":1}])";
    const char* always = R"([{"kind":"mpi","adapter":0,"function":"0x03","shortData":8}])";
    struct Row {
        const char* fixture;
        const char* rules;
        bool served;
    };
    const Row rows[] = {
        {"node-channel", once, true},
        {"default-host", once, true},
        {"node-channel", always, false},
        {"default-host", always, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + " " + row.rules);
        const e2e::HvkHost host(e2e::hvkFixture(row.fixture));
        host.faults(row.rules);
        const e2e::RunResult r = host.run({"/c2", "show", "J"});
        const std::vector<json> blocks = e2e::resultBlocks(r);
        ASSERT_EQ(blocks.size(), 1u) << r.out;
        int asked = 0;
        for (const json& line : host.transcript())
            asked += line.value("function", "") == "0x03" && line.value("adapter", -1) == 0 ? 1 : 0;
        if (row.served) {
            EXPECT_EQ(statusOf(blocks[0]), "Success") << r.out;
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""), "HBA 9600-16i") << r.out;
        } else {
            EXPECT_EQ(statusOf(blocks[0]), "Failure") << r.out;
            EXPECT_EQ(descriptionOf(blocks[0]),
                      "Failed to get controller information (status 0x8017): the IOC FACTS reply was not read whole.");
            EXPECT_NE(r.exitCode, 0);
        }
        EXPECT_GE(asked, 2);
    }
}

TEST(ReplyJudged, ThePciUtilitysOutputIsTakenOnlyWhole) {
    // The driver's PCI record of the integrated-RAID adapter comes back cut
    // on every asking, so the library asks the system's utility; what that
    // prints is the configuration space only when it is the whole 256 bytes.
    const char* cutRecord = R"({"kind":"ioctl","adapter":1,"ioctl":"0xC1184C11","shortData":100})";
    auto printing = [](const std::string& output) {
        return json{{"kind", "proc"}, {"program", "/usr/libexec/pci-info"}, {"output", output}}.dump();
    };
    const std::string outputs[] = {"", "short", std::string(255, 'x'), std::string(257, 'x')};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output.size());
        const e2e::HvkHost host(e2e::hvkFixture("ir-node-only"));
        host.faults(std::string("[") + cutRecord + "," + printing(output) + "]");
        const e2e::RunResult r = host.run({"/c3", "show", "all", "J"});
        e2e::expectOneFailureBlock(r);
        EXPECT_EQ(valueOf(e2e::resultBlocks(r), "Host Interface"), "") << r.out;
    }
    // The utility's own whole output serves.
    const e2e::HvkHost host(e2e::hvkFixture("ir-node-only"));
    host.faults(std::string("[") + cutRecord + "]");
    const e2e::RunResult r = host.run({"/c3", "show", "all", "J"});
    const std::vector<json> blocks = e2e::resultBlocks(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    EXPECT_EQ(statusOf(blocks[0]), "Success") << r.out;
    EXPECT_EQ(valueOf(blocks[0], "Host Interface"), "PCIE") << r.out;
    bool ran = false;
    for (const json& line : host.transcript())
        ran = ran || line.value("program", "") == "/usr/libexec/pci-info";
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

TEST(ReplyJudged, AVolumesProgressIsReadWholeOrNotAtAll) {
    // The progress of a rebuilding volume travels in the RAID action's
    // reply after its status: cut there, it had read as no progress at
    // all. Cut once, it is asked again and the report is the clean one.
    const std::string fixture = e2e::hvkFixture("ir-rebuilding");
    const std::vector<std::string> show = {"/c3/vall", "show", "all", "J"};
    std::string clean;
    {
        const e2e::HvkHost host(fixture);
        const e2e::RunResult r = host.run(show);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        clean = e2e::hostIndependentPayload(r.out);
    }
    {
        const e2e::HvkHost host(fixture);
        host.faults(R"([{"kind":"mpi","function":"0x15","shortData":24,"call":1}])");
        const e2e::RunResult r = host.run(show);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::hostIndependentPayload(r.out), clean);
        EXPECT_EQ(faulted(host, 0), 1);
    }
    {
        const e2e::HvkHost host(fixture);
        host.faults(R"([{"kind":"mpi","function":"0x15","shortData":24}])");
        const e2e::RunResult r = host.run(show);
        e2e::expectOneFailureBlock(r);
        EXPECT_NE(r.out.find("The reply to a RAID action was not read whole"), std::string::npos) << r.out;
    }
}

}  // namespace
