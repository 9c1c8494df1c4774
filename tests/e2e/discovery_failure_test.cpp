// A step of discovery that fails for a controller that is there keeps it in
// its place and number: it is listed with its failure, every command
// addressed to it fails with that status, and nothing meant for it reaches
// the controller after it. Where the failed step is the one that tells
// whether the tool numbers the adapter at all (an unmanaged type or a PCIe
// switch is left out), the number after it is not certain either and
// fails too. Each row fails one step; each runs, on the host
// as a first run left it, a report of the host, the failed controller's own
// report, the next one's, a setting and a volume delete addressed to the
// failed controller's number.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::resultBlocks;
using nlohmann::json;

// A request of the adapters' stand-in that changes what an adapter holds.
bool changesAnAdapter(const json& line) {
    const std::string kind = line.value("kind", "");
    const std::string function = line.value("function", "");
    const int action = line.value("action", -1);
    if (kind == "invoke")
        return line.value("callback", 0) == 22;  // hard reset
    if (kind == "ioctl")
        return line.value("ioctl", "") == "0xC00C4C18";
    if (kind != "mpi")
        return false;
    // RAID action 0x01 reads the progress of the volume's operations.
    return (function == "0x04" && (action == 2 || action == 3 || action == 4)) ||
           (function == "0x15" && line.value("raidAction", "") != "0x01") || function == "0x09" ||
           function == "0x1B" || (function == "0x18" && line.value("sepAction", -1) == 0);
}

// What a changing request was, shortly.
std::string changeText(const json& line) {
    std::string text = line.value("kind", "");
    for (const char* member : {"adapter", "ctrlId", "function", "raidAction", "action", "callback", "opcode"})
        if (line.contains(member))
            text += std::string(" ") + member + "=" + line[member].dump();
    return text;
}

// The changing requests since the marks (line counts of the two transcripts),
// to the adapters and to the RAID controllers.
std::vector<std::string> changesSince(const e2e::HvkHost& host, size_t hvkMark, size_t raidMark) {
    std::vector<std::string> changes;
    const std::vector<json> hvk = host.transcript();
    for (size_t i = hvkMark; i < hvk.size(); ++i)
        if (changesAnAdapter(hvk[i]))
            changes.push_back(changeText(hvk[i]));
    const std::vector<json> raid = e2e::transcript(host.simDir);
    for (size_t i = raidMark; i < raid.size(); ++i)
        if (raid[i].value("changed", false))
            changes.push_back(changeText(raid[i]));
    return changes;
}

// The integrated-RAID adapter's part of the adapters' kept state.
constexpr int kIrMinor = 1;
std::string irAdapterState(const e2e::HvkHost& host) { return host.adapterState(kIrMinor).dump(); }

constexpr unsigned kNoStatus = 0xFFFFFFFF;

struct Step {
    const char* name;
    const char* scenario;    // an HBA fixture; null: the built-in host
    const char* hvkFaults;   // hvk-faults.json
    const char* raidFaults;  // faults.json
    int failed;              // the number of the controller that failed
    unsigned status;         // what it fails with (kNoStatus: none of a library's)
    bool listFailed;         // the RAID library gave no list: no number is known
    const char* why = nullptr;  // the record the failure names, when one came back cut
    // Whether the tool numbers the adapter at all is not known: what every
    // number from it on also names, and the next number fails too.
    const char* unknown = nullptr;
};

constexpr const char* kIocInfoCut = "the driver's IOC information record was not read whole";
constexpr const char* kParametersCut = "the driver's parameters record was not read whole";
constexpr const char* kAdapterInfoCut = "the driver's adapter information record was not read whole";
constexpr const char* kDevicePageCut =
    "configuration page 15/0x12/0 was not read whole: it arrived shorter than its header declares";

// The HBA library leaves out unmanaged types and PCIe switches: an adapter
// that could not be told from them leaves every number after it unsure.
constexpr const char* kKindUnknown =
    "the kind of the adapter at minor 0 could not be read (status 0x8017), so the numbers that depend on it are "
    "not certain";
constexpr const char* kSwitchUnknown =
    "whether the adapter at minor 0 is a PCIe switch could not be read (status 0x4004), so the numbers that "
    "depend on it are not certain";
constexpr const char* kNodeSwitchUnknown =
    "whether the adapter at /dev/quinto3ctl instance 0 is a PCIe switch could not be read (status 0x8017), so "
    "the numbers that depend on it are not certain";

// Every error a driver may answer an open, an ioctl or a callback with.
constexpr int kDriverErrors[] = {EIO,    ENODEV, ENXIO,  EBUSY, EAGAIN, EINTR,
                                 ENOMEM, EFAULT, EACCES, EPERM, ENOTTY, ETIMEDOUT};

// Named by its step in the test's name and its messages.
void PrintTo(const Step& step, std::ostream* os) { *os << step.name; }

constexpr int kIt = 2;    // the IT adapter's number on the built-in host
constexpr int kRaid0 = 0; // the first RAID controller's
constexpr int kRaid1 = 1;

// The built-in host's controllers by number, as their own reports name them.
const char* const kProducts[] = {"KX RAID 9660-16i Tri-Mode", "KX RAID 9540-8i", "HBA 9600-16i",
                                 "RAID 9600-8i IR"};

const Step kSteps[] = {
    // The HBA library's discovery of the IT adapter. The integrated-RAID
    // library opens its channels first; an open of the IT adapter with its
    // signature finds no such instance.
    {"channel open", nullptr, R"([{"kind":"mgmtInit","adapter":0,"errno":"EIO"}])", nullptr, kIt, 0x8017, false,
     nullptr, kKindUnknown},
    {"begin", nullptr, R"([{"kind":"begin","minor":0,"beginFails":true}])", nullptr, kIt, 0x8017, false, nullptr,
     kKindUnknown},
    {"IOC information at the open", nullptr, R"([{"kind":"invoke","adapter":0,"callback":16,"errno":"EIO"}])",
     nullptr, kIt, 0x8017, false, nullptr, kKindUnknown},
    {"IOC information of the location", nullptr,
     R"([{"kind":"invoke","adapter":0,"callback":16,"call":2,"errno":"EIO"}])", nullptr, kIt, 0x8017, false},
    {"driver parameters", nullptr, R"([{"kind":"invoke","adapter":0,"callback":26,"errno":"EIO"}])", nullptr, kIt,
     0x8017, false, nullptr, kKindUnknown},
    {"port facts", nullptr, R"([{"kind":"mpi","adapter":0,"function":"0x05","iocStatus":"0x0004"}])", nullptr, kIt,
     0x4004, false, nullptr, kSwitchUnknown},
    {"IOC facts", nullptr, R"([{"kind":"mpi","adapter":0,"function":"0x03","call":1,"iocStatus":"0x0004"}])",
     nullptr, kIt, 0x4004, false},
    {"firmware region read", nullptr, R"([{"kind":"mpi","adapter":0,"function":"0x12","call":1,"errno":"EIO"}])",
     nullptr, kIt, 0x8017, false},
    {"device page in the walk", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x12/0","call":3,"errno":"EIO"}])", nullptr, kIt, 0x8017, false},
    {"device page without a reply", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x12/0","call":2,"noReply":true}])", nullptr, kIt, 0x8017, false},
    {"enclosure page", nullptr, R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x15/0","call":1,"iocStatus":"0x0004"}])",
     nullptr, kIt, 0x4004, false},
    // Only a device page's "no such page" ends the walk: the same answer
    // for the enclosure a device names, or any other failure of a later
    // device's page, had left the devices after it out of a report that
    // said Success.
    {"enclosure page answering no such page", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x15/0","call":1,"iocStatus":"0x0022"}])", nullptr, kIt, 0x4022,
     false},
    {"enclosure page read answering no such page", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x15/0","action":1,"call":1,"iocStatus":"0x0022"}])", nullptr, kIt,
     0x4022, false},
    {"device page of a later device", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x12/0","action":1,"call":5,"iocStatus":"0x0004"}])", nullptr, kIt,
     0x4004, false},
    {"device page of a later device cut short", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x12/0","action":1,"call":5,"times":2,"shortData":20}])", nullptr,
     kIt, 0x8111, false, kDevicePageCut},
    {"SAS IO unit page 0", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x10/0","call":1,"iocStatus":"0x0004"}])", nullptr, kIt, 0x4004,
     false},
    {"SAS phy page 0", nullptr, R"([{"kind":"mpi","adapter":0,"pageKey":"15/0x13/0","call":1,"iocStatus":"0x0004"}])",
     nullptr, kIt, 0x4004, false},
    {"IOC page 0", nullptr, R"([{"kind":"mpi","adapter":0,"pageKey":"1/0","call":1,"iocStatus":"0x0004"}])", nullptr,
     kIt, 0x4004, false},
    {"manufacturing page 7 of the drive list", nullptr,
     R"([{"kind":"mpi","adapter":0,"pageKey":"9/7","call":1,"iocStatus":"0x0004"}])", nullptr, kIt, 0x4004, false},
    // Driver records that arrive empty or cut short, asked once more and
    // cut again: nothing is numbered or judged from them (an IOC
    // information left zero reads as an adapter of no type, which was let
    // go, and the IR adapter took /c2).
    {"IOC information empty", nullptr, R"([{"kind":"invoke","adapter":0,"callback":16,"shortData":0}])", nullptr,
     kIt, 0x8017, false, kIocInfoCut, kKindUnknown},
    {"IOC information cut at half", nullptr, R"([{"kind":"invoke","adapter":0,"callback":16,"shortData":46}])",
     nullptr, kIt, 0x8017, false, kIocInfoCut, kKindUnknown},
    {"IOC information of the location empty", nullptr,
     R"([{"kind":"invoke","adapter":0,"callback":16,"call":2,"times":2,"shortData":0}])", nullptr, kIt, 0x8017,
     false, kIocInfoCut},
    {"driver parameters empty", nullptr, R"([{"kind":"invoke","adapter":0,"callback":26,"shortData":0}])", nullptr,
     kIt, 0x8017, false, kParametersCut, kKindUnknown},
    {"driver parameters cut at half", nullptr, R"([{"kind":"invoke","adapter":0,"callback":26,"shortData":10}])",
     nullptr, kIt, 0x8017, false, kParametersCut, kKindUnknown},
    // Behind the control node both libraries ask every instance; the
    // integrated-RAID library asks first, so the IT adapter's second
    // adapter information is the HBA library's, the third its location.
    {"node: adapter information", "ir-node-only",
     R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":2,"errno":"EIO"}])", nullptr, kIt, 0x8017, false,
     nullptr, kNodeSwitchUnknown},
    {"node: adapter information of the location", "ir-node-only",
     R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":3,"errno":"EIO"}])", nullptr, kIt, 0x8017, false},
    {"node: adapter information empty", "ir-node-only",
     R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":2,"times":2,"shortData":0}])", nullptr, kIt, 0x8017,
     false, kAdapterInfoCut, kNodeSwitchUnknown},
    {"node: adapter information cut at half", "ir-node-only",
     R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":2,"times":2,"shortData":40}])", nullptr, kIt,
     0x8017, false, kAdapterInfoCut, kNodeSwitchUnknown},
    {"node: IOC facts", "ir-node-only", R"([{"kind":"mpi","adapter":0,"function":"0x03","iocStatus":"0x0004"}])",
     nullptr, kIt, 0x4004, false},
    // The RAID library's controllers.
    {"RAID: controller information", nullptr, nullptr, R"([{"cmdType":1,"cmd":0,"ctrlId":0,"status":"0x8017"}])",
     kRaid0, 0x8017, false},
    {"RAID: readiness", nullptr, nullptr, R"([{"opcode":"0x010E8481","ctrlId":3,"status":3}])", kRaid1, 0x3, false},
    {"RAID: library start", nullptr, nullptr, R"([{"cmdType":0,"cmd":0,"status":"0x8017"}])", kRaid0, 0x8017, true},
    {"RAID: controller list", nullptr, nullptr, R"([{"cmdType":0,"cmd":3,"status":"0x8017"}])", kRaid0, 0x8017, true},
    // Status 1 is the library's own answer when a library is there, not the
    // "not sent" of a host without one.
    {"RAID: controller list answering 1", nullptr, nullptr, R"([{"cmdType":0,"cmd":3,"status":1}])", kRaid0, 0x1,
     true},
    // Answered without its second entry: the first controller would have
    // been numbered twice.
    {"RAID: controller list cut short", nullptr, nullptr, R"([{"cmdType":0,"cmd":3,"shortData":8}])", kRaid0,
     kNoStatus, true},
    // Answered without its count, or with half of it: how many controllers
    // there are is not known, nor that there are none (the IT adapter had
    // taken /c0).
    {"RAID: controller list empty", nullptr, nullptr, R"([{"cmdType":0,"cmd":3,"shortData":0}])", kRaid0, kNoStatus,
     true},
    {"RAID: controller list with half its count", nullptr, nullptr, R"([{"cmdType":0,"cmd":3,"shortData":1}])",
     kRaid0, kNoStatus, true},
};

// What a failed step is said to be, and why when a record came back cut.
std::string failureText(const Step& step) {
    const char* what = step.listFailed ? "the controller list" : "controller information";
    char text[96];
    if (step.status == kNoStatus)
        std::snprintf(text, sizeof text, "Failed to get %s", what);
    else
        std::snprintf(text, sizeof text, "Failed to get %s (status 0x%X)", what, step.status);
    std::string notes = step.why ? step.why : "";
    if (step.unknown)
        notes += (notes.empty() ? "" : "; ") + std::string(step.unknown);
    return std::string(text) + (notes.empty() ? "" : ": " + notes) + ".";
}

// The step as the number after the failed one answers it when that number is
// not certain: the same notes, with the status of an adapter not read.
Step unsureNext(const Step& step) {
    Step next = step;
    next.status = 0x8017;
    return next;
}

// A command addressed to number n: Failure under that number with the status.
void expectFailedUnder(const e2e::RunResult& r, int n, const Step& step) {
    const std::vector<json> blocks = resultBlocks(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    const json status = blocks[0]["Command Status"];
    EXPECT_EQ(status.value("Controller", -1), n) << r.out;
    EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
    EXPECT_EQ(status.value("Description", ""), failureText(step)) << r.out;
    EXPECT_EQ(r.exitCode, step.status == kNoStatus ? 1 : int(step.status & 0xFF)) << r.out;
}

class DiscoveryFailure : public testing::TestWithParam<Step> {};

TEST_P(DiscoveryFailure, AControllerThatWasNotReadKeepsItsNumberAndNothingReachesAnother) {
    const Step& step = GetParam();
    const e2e::HvkHost host(step.scenario ? e2e::hvkFixture(step.scenario) : "");
    ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
    const std::string irBefore = irAdapterState(host);
    const std::string hvkBefore = e2e::fileText(host.simDir + "/hvk-state.json");
    const std::string raidBefore = e2e::fileText(host.simDir + "/state.json");
    ASSERT_EQ(host.adapterState(kIrMinor).value("family", ""), "ir");
    if (step.hvkFaults)
        host.faults(step.hvkFaults);
    if (step.raidFaults)
        std::ofstream(host.simDir + "/faults.json") << step.raidFaults;
    const int n = step.failed;
    const std::string self = "/c" + std::to_string(n);
    const std::string next = "/c" + std::to_string(n + 1);
    // A setting and a delete the controller under that number would take.
    const std::vector<std::string> set = n == kIt ? std::vector<std::string>{self, "set", "tracernumber=T1", "J"}
                                                  : std::vector<std::string>{self, "set", "rebuildrate=31", "J"};
    const std::vector<std::vector<std::string>> commands = {
        {"show", "J"}, {self, "show", "J"}, {next, "show", "J"}, set, {self + "/v0", "del", "force", "J"}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const size_t hvkMark = host.transcript().size();
        const size_t raidMark = e2e::transcript(host.simDir).size();
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        if (args[0] == "show") {
            const std::vector<json> blocks = resultBlocks(r);
            ASSERT_EQ(blocks.size(), 1u) << r.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << r.out;
            // Counted with the failed one; with no list, none.
            EXPECT_EQ(blocks[0]["Response Data"].value("Number of Controllers", -1), step.listFailed ? 0 : 4)
                << r.out;
            EXPECT_NE(r.exitCode, 0);
            // The description says which controller, or which list, failed.
            const std::string failed = failureText(step);
            const std::string after = step.unknown ? " Controller " + std::to_string(n + 1) + ": " +
                                                         failureText(unsureNext(step))
                                                   : "";
            EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""),
                      step.listFailed ? failed : "Controller " + std::to_string(n) + ": " + failed + after)
                << r.out;
        } else if (args[0] == next && step.unknown) {
            expectFailedUnder(r, n + 1, unsureNext(step));
        } else if (args[0] == next && !step.listFailed) {
            // The controller after it is still itself.
            const std::vector<json> blocks = resultBlocks(r);
            ASSERT_EQ(blocks.size(), 1u) << r.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Controller", -1), n + 1) << r.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""), kProducts[n + 1]) << r.out;
            EXPECT_EQ(r.exitCode, 0) << r.out;
        } else if (args[0] == next) {
            expectFailedUnder(r, n + 1, step);
        } else {
            expectFailedUnder(r, n, step);
        }
        EXPECT_EQ(changesSince(host, hvkMark, raidMark), std::vector<std::string>()) << r.out;
        // Nothing the host keeps changed: the adapters' state byte for
        // byte, the integrated-RAID adapter's part named on its own.
        EXPECT_EQ(irAdapterState(host), irBefore);
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), hvkBefore);
        EXPECT_EQ(e2e::fileText(host.simDir + "/state.json"), raidBefore);
    }
}

// Each row is a test of its own, named for its step.
INSTANTIATE_TEST_SUITE_P(Steps, DiscoveryFailure, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<Step>& info) { return e2e::caseName(info.param.name); });

// A driver record cut once is asked again, and the answer that arrives
// whole is the one used: every adapter is read and in its place, and a
// delete under the IT adapter's number leaves the IR adapter's volume.
TEST(DiscoveryFailureOnce, ARecordCutOnceIsAskedAgain) {
    struct Case {
        const char* scenario;
        const char* faults;
        const char* record;  // the transcript's name of the request
    };
    const Case cases[] = {
        {nullptr, R"([{"kind":"invoke","adapter":0,"callback":16,"call":1,"shortData":0}])", "callback"},
        {nullptr, R"([{"kind":"invoke","adapter":0,"callback":26,"call":1,"shortData":0}])", "callback"},
        {"ir-node-only", R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":2,"shortData":0}])", "ioctl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        const e2e::HvkHost host(c.scenario ? e2e::hvkFixture(c.scenario) : "");
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const std::string irBefore = irAdapterState(host);
        host.faults(c.faults);
        const size_t mark = host.transcript().size();
        const e2e::RunResult show = host.run({"show", "J"});
        const std::vector<json> blocks = resultBlocks(show);
        ASSERT_EQ(blocks.size(), 1u) << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Success") << show.out;
        EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview"), (std::vector<long>{2, 3}))
            << show.out;
        EXPECT_EQ(show.exitCode, 0);
        // The cut answer and the one asked after it.
        int cut = 0;
        for (const json& line : host.transcript(mark))
            if (line.value("fault", "") == "shortData 0" && line.contains(c.record))
                ++cut;
        EXPECT_EQ(cut, 1);
        host.faults(c.faults);
        const e2e::RunResult it = host.run({"/c2", "show", "J"});
        EXPECT_EQ(resultBlocks(it).at(0)["Response Data"].value("Product Name", ""), "HBA 9600-16i") << it.out;
        host.faults(c.faults);
        host.run({"/c2/v0", "del", "force", "J"});
        EXPECT_EQ(irAdapterState(host), irBefore);
    }
}

// A record whose real last byte is the reader's first mark is asked once
// more, with another mark, and taken whole: the IT adapter's configuration
// space ending in 0xA5 is read from the driver (each read twice), never
// taken for cut and asked of the system's utility instead.
TEST(DiscoveryFailureOnce, ARecordEndingInTheMarkIsTakenWhole) {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json doc = json::parse(in);
    std::string space(512, '0');
    space.replace(0, 8, "3C1FE600");  // vendor and device
    space.replace(510, 2, "A5");
    doc[0]["value"]["adapters"][0]["configSpace"] = space;
    const std::string scenario = e2e::makeTempDir() + "/last-byte-a5.json";
    std::ofstream(scenario) << doc.dump();
    const e2e::HvkHost host(scenario);
    const e2e::RunResult r = host.run({"/c2", "show", "J"});
    const std::vector<json> blocks = resultBlocks(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Success") << r.out;
    EXPECT_EQ(r.exitCode, 0);
    int reads = 0;
    for (const json& line : host.transcript()) {
        if (line.value("callback", 0) == 17 && line.value("adapter", -1) == 0)
            ++reads;
        EXPECT_EQ(line.value("program", "").find("pci-info"), std::string::npos) << line.dump();
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(reads % 2, 0);
}

// Every adapter's IOC information answered empty: neither adapter is read,
// each keeps its number, and no change addressed to either reaches one (the
// IR adapter had answered as /c2).
TEST(DiscoveryFailureAll, NoAdapterReadMeansNoChangeUnderAnyNumber) {
    const e2e::HvkHost host("");
    ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
    const std::string before = e2e::fileText(host.simDir + "/hvk-state.json");
    host.faults(R"([{"kind":"invoke","callback":16,"shortData":0}])");
    for (const char* c : {"/c2", "/c3", "/c4"}) {
        e2e::expectAdapterChangesFailUnder(host, c);
    }
    EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
    // Both stand in the host report in their places, and both are named.
    const e2e::RunResult show = host.run({"show", "J"});
    const std::vector<json> blocks = resultBlocks(show);
    ASSERT_EQ(blocks.size(), 1u) << show.out;
    const json rows = blocks[0]["Response Data"].value("IT System Overview", json::array());
    ASSERT_EQ(rows.size(), 2u) << show.out;
    EXPECT_EQ(rows[0].value("Ctl", -1), 2);
    EXPECT_EQ(rows[1].value("Ctl", -1), 3);
    EXPECT_EQ(rows[1].value("Model", ""), "Failed (status 0x8017)") << show.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""),
              std::string("Controller 2: Failed to get controller information (status 0x8017): ") + kIocInfoCut +
                  "; " + kKindUnknown + ". Controller 3: Failed to get controller information (status 0x8017): " +
                  kIocInfoCut + "; " + kKindUnknown + ".")
        << show.out;
}

// The control node that is there but cannot be looked at (its stat) or
// opened, whatever error either answers: neither library can tell its adapters, so no adapter number is
// known. Every number past the RAID controllers fails with that status, and
// the host report says so, where both libraries had listed nothing and the
// report had said Success without the adapters.
TEST(DiscoveryFailureNode, AControlNodeThatCannotBeReachedFailsEveryAdapterNumber) {
    const Step unreachable{"control node", "ir-node-only", nullptr, nullptr, kIt, 0x8017, true};
    for (const int call : {1, 2}) {
        for (const int error : kDriverErrors) {
            SCOPED_TRACE(std::string(call == 1 ? "stat " : "open ") + std::to_string(error));
            const e2e::HvkHost host(e2e::hvkFixture(unreachable.scenario));
            ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
            const std::string hvkBefore = e2e::fileText(host.simDir + "/hvk-state.json");
            host.faults(R"([{"kind":"fs","program":"/dev/quinto3ctl","call":)" + std::to_string(call) +
                        R"(,"errno":)" + std::to_string(error) + "}]");
            const e2e::RunResult show = host.run({"show", "J"});
            const std::vector<json> blocks = resultBlocks(show);
            ASSERT_EQ(blocks.size(), 1u) << show.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << show.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""), failureText(unreachable)) << show.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("Number of Controllers", -1), 2) << show.out;
            EXPECT_NE(show.exitCode, 0);
            EXPECT_EQ(host.run({"/c0", "show", "J"}).exitCode, 0) << "the RAID controllers answer";
            for (const int n : {kIt, kIt + 1}) {
                const std::string c = "/c" + std::to_string(n);
                expectFailedUnder(host.run({c, "show", "J"}), n, unreachable);
                expectFailedUnder(host.run({c + "/v0", "del", "force", "J"}), n, unreachable);
            }
            EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), hvkBefore);
        }
    }
}

// The same on the integrated-RAID adapter itself, the last of the host: its
// volume is never deleted on a half-read adapter.
TEST(DiscoveryFailureIr, AnIntegratedRaidAdapterThatWasNotReadKeepsItsVolume) {
    const char* const faults[] = {
        R"([{"kind":"begin","minor":1,"beginFails":true}])",
        R"([{"kind":"invoke","adapter":1,"callback":16,"call":2,"errno":"EIO"}])",
        R"([{"kind":"mpi","adapter":1,"pageKey":"1/6","iocStatus":"0x0004"}])",
        R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x12/0","call":2,"errno":"EIO"}])",
        R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x12/0","action":1,"call":4,"noReply":true}])",
        R"([{"kind":"mpi","adapter":1,"pageKey":"15/0x15/0","call":1,"iocStatus":"0x0022"}])",
    };
    for (const char* rules : faults) {
        SCOPED_TRACE(rules);
        const e2e::HvkHost host("");
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const std::string irBefore = irAdapterState(host);
        host.faults(rules);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"/c3", "show", "J"}, {"/c3/v0", "del", "force", "J"},
              {"/c3", "set", "tracernumber=T1", "J"}}) {
            const size_t hvkMark = host.transcript().size();
            const size_t raidMark = e2e::transcript(host.simDir).size();
            const e2e::RunResult r = host.run(args);
            const std::vector<json> blocks = resultBlocks(r);
            ASSERT_EQ(blocks.size(), 1u) << r.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Controller", -1), 3) << r.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << r.out;
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(changesSince(host, hvkMark, raidMark), std::vector<std::string>()) << r.out;
            EXPECT_EQ(irAdapterState(host), irBefore);
        }
        // The IT adapter before it is untouched by its failure.
        const e2e::RunResult it = host.run({"/c2", "show", "J"});
        EXPECT_EQ(resultBlocks(it).at(0)["Response Data"].value("Product Name", ""), "HBA 9600-16i") << it.out;
        EXPECT_EQ(it.exitCode, 0);
    }
}

// Every error a driver may answer, wherever the libraries reach an adapter:
// on the management channel its open, its IOC information and a message;
// behind the control node its adapter information (the HBA library's read
// after the integrated-RAID library had read the instance whole, and an
// integrated-RAID instance's first read, before the HBA library reads it
// whole) and a message. An instance that answered, or that the other
// library read whole, is there: it keeps its number, marked failed, the host
// report says Failure with every adapter in its place, and a delete under
// its number changes nothing. ("No such device" and "no such address" had
// let the IR adapter take /c2, where the delete took its volume, or had
// dropped the IR adapter from a report that said Success.)
TEST(DiscoveryFailureErrno, AnAdapterThatAnsweredAnyDriverErrorKeepsItsNumber) {
    struct Place {
        const char* name;
        const char* scenario;  // null: the built-in host (management channel)
        const char* rule;      // one fault rule on every call, its errno left open
        int failed;            // the number that must answer the failure
    };
    const Place places[] = {
        {"channel open", nullptr, R"({"kind":"mgmtInit","adapter":0,"errno":)", kIt},
        {"IR channel open", nullptr, R"({"kind":"mgmtInit","adapter":1,"errno":)", kIt + 1},
        {"IOC information", nullptr, R"({"kind":"invoke","adapter":0,"callback":16,"errno":)", kIt},
        {"IR IOC information", nullptr, R"({"kind":"invoke","adapter":1,"callback":16,"errno":)",
         kIt + 1},
        {"IOC facts", nullptr, R"({"kind":"mpi","adapter":0,"function":"0x03","errno":)", kIt},
        {"node: adapter information", "ir-node-only",
         R"({"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":2,"errno":)", kIt},
        {"node: adapter information of the location, after it answered", "ir-node-only",
         R"({"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":3,"errno":)", kIt},
        {"node: IR adapter information of the location, after it answered", "ir-node-only",
         R"({"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":2,"errno":)", kIt + 1},
        {"node: IR adapter information first", "ir-node-only",
         R"({"kind":"ioctl","adapter":1,"ioctl":"0xC05C4C11","call":1,"errno":)", kIt + 1},
        {"node: IOC facts", "ir-node-only", R"({"kind":"mpi","adapter":0,"function":"0x03","errno":)", kIt},
    };
    for (const Place& place : places) {
        for (const int error : kDriverErrors) {
            const std::string rule = std::string("[") + place.rule + std::to_string(error) + "}]";
            SCOPED_TRACE(std::string(place.name) + " " + rule);
            const e2e::HvkHost host(place.scenario ? e2e::hvkFixture(place.scenario) : "");
            ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
            const std::string hvkBefore = e2e::fileText(host.simDir + "/hvk-state.json");
            const std::string raidBefore = e2e::fileText(host.simDir + "/state.json");
            host.faults(rule);
            const size_t mark = host.transcript().size();
            const e2e::RunResult show = host.run({"show", "J"});
            EXPECT_XML_OK(show);
            bool fired = false;
            for (const json& line : host.transcript(mark))
                fired = fired || line.contains("fault");
            EXPECT_TRUE(fired) << "the rule never fired";
            const std::vector<json> blocks = resultBlocks(show);
            ASSERT_EQ(blocks.size(), 1u) << show.out;
            EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << show.out;
            EXPECT_NE(show.exitCode, 0);
            const json rows = blocks[0]["Response Data"].value("IT System Overview", json::array());
            EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview"), (std::vector<long>{2, 3}))
                << show.out;
            // A driver busy at every asking leaves no status of its own.
            for (const json& row : rows)
                if (row.value("Ctl", -1) == place.failed) {
                    EXPECT_EQ(row.value("Model", "").rfind("Failed", 0), 0u) << show.out;
                }
            host.faults(rule);
            const std::string self = "/c" + std::to_string(place.failed);
            const e2e::RunResult del = host.run({self + "/v0", "del", "force", "J"});
            const std::vector<json> delBlocks = resultBlocks(del);
            ASSERT_EQ(delBlocks.size(), 1u) << del.out;
            EXPECT_EQ(delBlocks[0]["Command Status"].value("Controller", -1), place.failed) << del.out;
            EXPECT_EQ(delBlocks[0]["Command Status"].value("Status", ""), "Failure") << del.out;
            EXPECT_NE(del.exitCode, 0);
            // Both volumes of the IR adapter, and everything else the host
            // keeps, as before.
            EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), hvkBefore);
            EXPECT_EQ(e2e::fileText(host.simDir + "/state.json"), raidBefore);
        }
    }
}

// A RAID controller list whose count disagrees with its entries is not
// whole: one written past the count (the count one short, or 0, of the two
// entries), or an entry of zeros past the last that the library then calls
// no controller of its own (the count one more, on a host whose RAID
// controllers are at library indexes 1 and 3). No number from the first it
// cannot vouch for is given out: each answers the list's failure, the host
// report says Failure, and no change under any of them reaches a controller
// or an adapter. (The IR adapter had answered as /c2 with a count of 1 and
// as /c1 with 0, and lost its volume to a delete there; the entry of zeros
// had been kept as a failed controller, moving every adapter up by one.)
TEST(DiscoveryFailureList, ACountThatDisagreesWithItsEntriesGivesOutNoNumberPastWhatItVouchesFor) {
    struct Case {
        const char* name;
        const char* scenario;  // null: the built-in host
        int count;             // the count the list reports
        int vouched;           // the numbers before this one stay as they were
        int numbers;           // how many numbers the host has
        std::vector<std::vector<std::string>> changes;
    };
    const Case cases[] = {
        {"one short", nullptr, 1, 0, 4,
         {{"/c2/v0", "del", "force", "J"}, {"/c1/v0", "del", "force", "J"}, {"/c0/v0", "del", "force", "J"}}},
        {"none", nullptr, 0, 0, 4,
         {{"/c1/v0", "del", "force", "J"}, {"/c0/v0", "del", "force", "J"}, {"/c0", "set", "rebuildrate=31", "J"}}},
        {"one more", "raid-1-3-it-ir-ir", 3, 2, 5,
         {{"/c4/v0", "del", "force", "J"},
          {"/c4/e5/s0", "set", "offline", "J"},
          {"/c3/v0", "del", "force", "J"},
          {"/c2", "set", "tracernumber=T1", "J"}}},
        {"the most the list holds", "raid-1-3-it-ir-ir", 64, 0, 5,
         {{"/c4/v0", "del", "force", "J"}, {"/c3/v0", "del", "force", "J"}}},
    };
    const std::string listFailure = "Failed to get the controller list.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::HvkHost host(c.scenario ? e2e::hvkFixture(c.scenario) : "");
        const e2e::RunResult clean = host.run({"show", "J"});
        ASSERT_EQ(clean.exitCode, 0) << clean.out;
        ASSERT_EQ(resultBlocks(clean).at(0)["Response Data"].value("Number of Controllers", -1), c.numbers);
        const std::string hvkBefore = e2e::fileText(host.simDir + "/hvk-state.json");
        const std::string raidBefore = e2e::fileText(host.simDir + "/state.json");
        std::ofstream(host.simDir + "/faults.json")
            << R"([{"cmdType":0,"cmd":3,"listCount":)" + std::to_string(c.count) + "}]";
        const e2e::RunResult show = host.run({"show", "J"});
        EXPECT_XML_OK(show);
        const std::vector<json> blocks = resultBlocks(show);
        ASSERT_EQ(blocks.size(), 1u) << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Description", ""), listFailure) << show.out;
        EXPECT_EQ(blocks[0]["Response Data"].value("Number of Controllers", -1), c.vouched) << show.out;
        EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview"), std::vector<long>())
            << show.out;
        EXPECT_NE(show.exitCode, 0);
        for (int n = 0; n < c.numbers; ++n) {
            const e2e::RunResult r = host.run({"/c" + std::to_string(n), "show", "J"});
            SCOPED_TRACE("/c" + std::to_string(n) + " show");
            const std::vector<json> own = resultBlocks(r);
            ASSERT_EQ(own.size(), 1u) << r.out;
            EXPECT_EQ(own[0]["Command Status"].value("Controller", -1), n) << r.out;
            if (n < c.vouched) {
                EXPECT_EQ(own[0]["Command Status"].value("Status", ""), "Success") << r.out;
                EXPECT_EQ(r.exitCode, 0);
            } else {
                EXPECT_EQ(own[0]["Command Status"].value("Status", ""), "Failure") << r.out;
                EXPECT_EQ(own[0]["Command Status"].value("Description", ""), listFailure) << r.out;
                EXPECT_EQ(r.exitCode, 1);
            }
        }
        for (const std::vector<std::string>& args : c.changes) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            const e2e::RunResult r = host.run(args);
            const std::vector<json> own = resultBlocks(r);
            ASSERT_EQ(own.size(), 1u) << r.out;
            EXPECT_EQ(own[0]["Command Status"].value("Status", ""), "Failure") << r.out;
            EXPECT_EQ(own[0]["Command Status"].value("Description", ""), listFailure) << r.out;
            EXPECT_EQ(r.exitCode, 1);
        }
        // Every volume, drive and setting of both sides as before.
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), hvkBefore);
        EXPECT_EQ(e2e::fileText(host.simDir + "/state.json"), raidBefore);
    }
}

// Behind the control node, an integrated-RAID instance that its own library
// was told holds no device, but that the HBA library read whole, keeps its
// place before the next integrated-RAID adapter: the first keeps /c3, marked
// failed, and /c4 is still the second, whose volume a delete there takes
// while the first's stays. (The second had taken /c3, and its volume went
// to a delete meant for the first.)
TEST(DiscoveryFailureNodeOrder, AnInstanceTheOtherLibraryReadKeepsItsPlaceBeforeTheNextOfItsFamily) {
    std::ifstream in(e2e::hvkFixture("discovery-ir-it-ir"));
    json doc = json::parse(in);
    doc[0]["value"]["platform"]["nativeChannel"] = false;
    doc[0]["value"]["platform"]["controlNode"] = true;
    const std::string scenario = e2e::makeTempDir() + "/node-ir-it-ir.json";
    std::ofstream(scenario) << doc.dump();
    for (const int error : {ENODEV, ENXIO}) {
        SCOPED_TRACE(error);
        const e2e::HvkHost host(scenario);
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const json firstBefore = host.adapterState(0);
        const std::string raidBefore = e2e::fileText(host.simDir + "/state.json");
        ASSERT_EQ(host.adapterState(2).value("volumes", json::array()).size(), 1u);
        // The integrated-RAID library asks first.
        host.faults(R"([{"kind":"ioctl","adapter":0,"ioctl":"0xC05C4C11","call":1,"errno":)" +
                    std::to_string(error) + "}]");
        const e2e::RunResult show = host.run({"show", "J"});
        const std::vector<json> blocks = resultBlocks(show);
        ASSERT_EQ(blocks.size(), 1u) << show.out;
        EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << show.out;
        EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview"),
                  (std::vector<long>{2, 3, 4}))
            << show.out;
        const e2e::RunResult first = host.run({"/c3/v0", "del", "force", "J"});
        EXPECT_EQ(resultBlocks(first).at(0)["Command Status"].value("Status", ""), "Failure") << first.out;
        EXPECT_NE(first.exitCode, 0);
        EXPECT_EQ(host.adapterState(2).value("volumes", json::array()).size(), 1u) << first.out;
        const e2e::RunResult second = host.run({"/c4/v0", "del", "force", "J"});
        EXPECT_EQ(resultBlocks(second).at(0)["Command Status"].value("Status", ""), "Success") << second.out;
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(host.adapterState(2).value("volumes", json::array()).size(), 0u) << second.out;
        EXPECT_EQ(host.adapterState(0), firstBefore);
        EXPECT_EQ(e2e::fileText(host.simDir + "/state.json"), raidBefore);
    }
}

}  // namespace

// One later device of a host of two enclosures and NVMe drives, read in the
// walk of the IT adapter's start, each way its page can fail. A device page
// that answers "no such page" ends the list only where no phy of the
// adapter names a device past it, which on this host, whose drives hang on
// the adapter's phys, is only the walk's own end; that answer before a
// device a phy names, any other failure, and that answer for the enclosure
// a device names, fail the adapter: its report does not say Success with
// fewer drives, and a drive command under it reaches no drive.
TEST(DiscoveryFailureWalk, OnlyTheListsOwnEndEndsTheWalk) {
    struct Case {
        const char* name;
        const char* rule;
        unsigned status;
        const char* why;
    };
    const Case cases[] = {
        {"the list's end before an attached device",
         R"("pageKey":"15/0x12/0","action":1,"call":12,"iocStatus":"0x0022")", 0x8111, nullptr},
        {"another status", R"("pageKey":"15/0x12/0","action":1,"call":12,"iocStatus":"0x0004")", 0x4004, nullptr},
        {"a driver error", R"("pageKey":"15/0x12/0","action":1,"call":12,"errno":"EIO")", 0x8017, nullptr},
        {"no reply", R"("pageKey":"15/0x12/0","action":1,"call":12,"noReply":true)", 0x8017, nullptr},
        {"a cut page", R"("pageKey":"15/0x12/0","action":1,"call":12,"times":2,"shortData":20)", 0x8111,
         kDevicePageCut},
        {"its enclosure's page missing", R"("pageKey":"15/0x15/0","action":1,"call":1,"iocStatus":"0x0022")",
         0x4022, nullptr},
        {"its enclosure's page failing", R"("pageKey":"15/0x15/0","action":1,"call":1,"errno":"EIO")", 0x8017,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::HvkHost host(e2e::hvkFixture("trimode"));
        const e2e::RunResult clean = host.run({"/c2", "show", "J"});
        ASSERT_EQ(clean.exitCode, 0) << clean.out;
        const std::string before = e2e::fileText(host.simDir + "/hvk-state.json");
        host.faults(std::string(R"([{"kind":"mpi","adapter":0,)") + c.rule + "}]");
        const e2e::RunResult r = host.run({"/c2", "show", "J"});
        const std::vector<json> blocks = resultBlocks(r);
        ASSERT_EQ(blocks.size(), 1u) << r.out;
        const Step step{c.name, "trimode", nullptr, nullptr, kIt, c.status, false, c.why};
        expectFailedUnder(r, kIt, step);
        host.faults(std::string(R"([{"kind":"mpi","adapter":0,)") + c.rule + "}]");
        const size_t mark = host.transcript().size();
        expectFailedUnder(host.run({"/c2/s12", "download", "mode=F", "J"}), kIt, step);
        for (const json& line : host.transcript(mark))
            EXPECT_NE(line.value("function", ""), "0x00") << "a drive was sent " << line.dump();
        EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
    }
}
