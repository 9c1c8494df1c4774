// Behind the control node an adapter's family (IT or integrated RAID) is
// the type its adapter information gives; the tool numbers the RAID
// controllers, then the IT adapters, then the IR adapters. An instance whose
// adapter information neither library could read may be of either family,
// so every number whose owner depends on it answers that failure, and no
// adapter ever answers under a number that, with nothing failing, is
// another's. Each row fails one instance's reads on a host as a first run
// left it; under every number a report, a delete, a setting and two drive
// changes are tried, and the adapters' kept state must not move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::resultBlocks;
using nlohmann::json;

// What a number answers: the adapter's product and PCI address, or null
// for the failure of an adapter that could not be placed.
struct Under {
    const char* product;
    const char* pciAddress;
};
constexpr Under kFails = {nullptr, nullptr};
constexpr Under kIt = {"HBA 9600-16i", "00:3b:00:00"};
constexpr Under kIrBus94 = {"RAID 9600-8i IR", "00:5e:00:00"};
constexpr Under kIrBus175 = {"RAID 9600-8i IR", "00:af:00:00"};

struct Row {
    const char* name;
    const char* fixture;
    const char* hvkFaults;
    std::vector<Under> numbers;  // /c2 on
    int unread = -1;             // the instance no library could read, which the failures name
    bool cut = false;            // its adapter information came back cut rather than refused
};

// What every number that depends on the unread instance answers.
std::string failureText(const Row& row) {
    return std::string("Failed to get controller information (status 0x8017): ") +
           (row.cut ? "the driver's adapter information record was not read whole; " : "") +
           "the family of the adapter at /dev/quinto3ctl instance " + std::to_string(row.unread) +
           " could not be read (status 0x8017), so the numbers that depend on it are not certain.";
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    // Unfailed, each adapter under its own number.
    {"IT and two IR", "node-it-two-ir", "[]", {kIt, kIrBus94, kIrBus175}},
    {"IR before IT", "node-ir-before-it", "[]", {kIt, kIrBus94}},
    // The last instance unread: if it were IT it would be /c3 and the first
    // IR adapter /c4; the IT adapter before it keeps /c2.
    {"third of IT and two IR unread", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":2,"ioctl":"0xC05C4C11","errno":"EIO"}])", {kIt, kFails, kFails}, 2},
    {"third of IT and two IR answered empty", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":2,"ioctl":"0xC05C4C11","shortData":0}])", {kIt, kFails, kFails}, 2, true},
    {"second of IT and two IR unread", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","errno":"EIO"}])", {kIt, kFails, kFails}, 1},
    // The IR adapter at minor 0 unread: the IT adapter is /c2 or /c3.
    {"IR before IT, the IR unread", "node-ir-before-it",
     R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","errno":"EIO"}])", {kFails, kFails}, 0},
    {"IR before IT, the IT unread", "node-ir-before-it",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","errno":"EIO"}])", {kFails, kFails}, 1},
    // One library told there is no device at the instance, the other not
    // able to read it: it is there, of no known family. (Taken for no
    // device, the second IR adapter had answered as /c3.)
    {"second of IT and two IR unread, then no device", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":1,"errno":"EIO"},
         {"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":2,"errno":19}])",
     {kIt, kFails, kFails}, 1},
    {"second of IT and two IR no device, then unread", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":1,"errno":6},
         {"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":2,"errno":"EIO"}])",
     {kIt, kFails, kFails}, 1},
    // Both libraries told there is no device at the instance: nothing is
    // there, and the adapter after it takes its number.
    {"second of IT and two IR no device to both", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","errno":19}])", {kIt, kIrBus175}},
    // Only the HBA library's read fails (the IR library asks first and read
    // it whole as an IR adapter): the HBA library leaves it, every number
    // is certain.
    {"IR read whole by its own library only", "node-it-two-ir",
     R"([{"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":3,"times":2,"shortData":0}])",
     {kIt, kIrBus94, kIrBus175}},
};

class NodeFamily : public testing::TestWithParam<Row> {};

TEST_P(NodeFamily, NoAdapterAnswersUnderAnotherOnesNumber) {
    const Row& row = GetParam();
    const e2e::HvkHost host(e2e::hvkFixture(row.fixture));
    ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
    const std::string before = e2e::fileText(host.simDir + "/hvk-state.json");
    host.faults(row.hvkFaults);
    bool anyFails = false;
    std::string failures;  // what the host report's description names
    for (size_t i = 0; i < row.numbers.size(); ++i) {
        const int n = int(i) + 2;
        const std::string c = "/c" + std::to_string(n);
        SCOPED_TRACE(c);
        const Under& under = row.numbers[i];
        const e2e::RunResult r = host.run({c, "show", "J"});
        EXPECT_XML_OK(r);
        const std::vector<json> blocks = resultBlocks(r);
        ASSERT_EQ(blocks.size(), 1u) << r.out;
        const json& status = blocks[0]["Command Status"];
        EXPECT_EQ(status.value("Controller", -1), n) << r.out;
        if (under.product != nullptr) {
            EXPECT_EQ(status.value("Status", ""), "Success") << r.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""), under.product) << r.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("PCI Address", ""), under.pciAddress) << r.out;
            EXPECT_EQ(r.exitCode, 0);
            continue;
        }
        anyFails = true;
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        // The failure says which instance could not be read.
        EXPECT_EQ(status.value("Description", ""), failureText(row)) << r.out;
        failures += (failures.empty() ? "" : " ") + std::string("Controller ") + std::to_string(n) + ": " +
                    failureText(row);
        EXPECT_NE(r.exitCode, 0);
        e2e::expectAdapterChangesFailUnder(host, c);
    }
    // Nothing any adapter keeps changed.
    EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
    // The host report counts every number and fails when one failed.
    const e2e::RunResult show = host.run({"show", "J"});
    const std::vector<json> blocks = resultBlocks(show);
    ASSERT_EQ(blocks.size(), 1u) << show.out;
    EXPECT_EQ(blocks[0]["Response Data"].value("Number of Controllers", -1), int(row.numbers.size()) + 2)
        << show.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), anyFails ? "Failure" : "Success") << show.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""), anyFails ? failures : "None") << show.out;
    EXPECT_EQ(show.exitCode != 0, anyFails);
    // No number past them.
    const std::string past = "/c" + std::to_string(row.numbers.size() + 2);
    const e2e::RunResult none = host.run({past + "/v0", "del", "force", "J"});
    EXPECT_NE(none.exitCode, 0);
    EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, NodeFamily, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return e2e::caseName(info.param.name); });

}  // namespace
