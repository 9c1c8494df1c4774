// A change on the integrated-RAID adapter /c3 is followed by a rescan of the
// host: when every rescan fails, the change is made all the same, and the
// command fails with the status and text that say so, never with Success
// nor with a plain failure that hides the change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

constexpr int kIr = 1;  // minor of /c3
const char* const kMade =
    "The change is made; the host's view was not rescanned. Rescan the host to see it.";

TEST(IrRescan, AChangeWhoseRescanFailsIsMadeAndSaidSo) {
    struct Case {
        const char* name;
        std::vector<std::string> setup;  // a clean change first, or none
        std::vector<std::string> command;
        size_t volumes;     // the adapter's volumes afterwards
        bool inRow;         // the text is the target's row, else the description
    };
    const Case cases[] = {
        {"a volume deleted", {}, {"/c3/v0", "del", "force"}, 0, true},
        {"the configuration cleared", {}, {"/c3", "delete", "config", "force"}, 0, false},
        {"a volume added", {"/c3/v0", "del", "force"}, {"/c3", "add", "vd", "r1", "drives=5:0,1"},
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::HvkHost host(e2e::hvkFixture("default-host"));
        if (!c.setup.empty()) {
            ASSERT_EQ(host.run(c.setup).exitCode, 0);
        }
        host.faults(R"([{"kind":"storage","program":"rescan","errno":"EIO"}])");
        std::vector<std::string> args = c.command;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        host.faults("[]");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0xF0) << r.out;
        const json status = e2e::blockOf(r)["Command Status"];
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        if (c.inRow) {
            ASSERT_EQ(status["Detailed Status"].size(), 1u) << r.out;
            EXPECT_EQ(status["Detailed Status"][0].value("ErrMsg", ""), kMade);
            EXPECT_EQ(status["Detailed Status"][0].value("ErrCd", 0), 0x81F0);
        } else {
            EXPECT_EQ(status.value("Description", ""), kMade);
        }
        EXPECT_EQ(host.adapterState(kIr).value("volumes", json::array()).size(), c.volumes);
    }
}

}  // namespace
