// Numbering of the HBA adapters when one of them cannot be read: the IT
// adapter whose IOC page 0 read fails keeps /c2, is listed with its failure,
// every command addressed to it fails with that status, and nothing meant
// for it reaches the integrated-RAID adapter after it (/c3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::resultBlocks;
using nlohmann::json;

constexpr const char* kItPage0Fails =
    R"([{"kind":"mpi","adapter":0,"pageKey":"1/0","iocStatus":"0x0004"}])";
constexpr const char* kUnread = "Failed to get controller information (status 0x4004).";

TEST(HbaNumbering, AnAdapterThatCannotBeReadKeepsItsNumber) {
    struct Block {
        int controller;
        const char* status;
        const char* description;  // null: not checked
        const char* product;      // null: none
    };
    const Block it2 = {2, "Failure", kUnread, nullptr};
    const Block ir3 = {3, "Success", nullptr, "RAID 9600-8i IR"};
    struct Case {
        std::vector<std::string> args;
        std::vector<Block> blocks;
        int exitCode;  // the read's status 0x4004 exits with its low byte
    };
    const Case cases[] = {
        {{"/call", "show", "J"},
         {{0, "Success", nullptr, "KX RAID 9660-16i Tri-Mode"},
          {1, "Success", nullptr, "KX RAID 9540-8i"},
          it2,
          ir3},
         4},
        {{"/c2", "show", "J"}, {it2}, 4},
        {{"/c3", "show", "J"}, {ir3}, 0},
        {{"/c2,3", "show", "J"}, {it2, ir3}, 4},
        {{"/c2", "set", "tracernumber=T1", "J"}, {it2}, 4},
        {{"/c2", "show", "all", "J"}, {it2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const e2e::HvkHost host(e2e::hvkFixture("default-host"));
        host.faults(kItPage0Fails);
        const e2e::RunResult r = host.run(c.args);
        const std::vector<json> blocks = resultBlocks(r);
        ASSERT_EQ(blocks.size(), c.blocks.size()) << r.out;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const json status = blocks[i].value("Command Status", json::object());
            EXPECT_EQ(status.value("Controller", -1), c.blocks[i].controller) << r.out;
            EXPECT_EQ(status.value("Status", ""), c.blocks[i].status) << r.out;
            if (c.blocks[i].description) {
                EXPECT_EQ(status.value("Description", ""), c.blocks[i].description);
            }
            const json response = blocks[i].value("Response Data", json::object());
            if (c.blocks[i].product) {
                EXPECT_EQ(response.value("Product Name", ""), c.blocks[i].product) << r.out;
            } else {
                EXPECT_TRUE(response.empty()) << r.out;
            }
        }
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(host.configPageWrites(), 0);
    }
}

TEST(HbaNumbering, TheSystemReportCountsTheAdapterAndFails) {
    const e2e::HvkHost host(e2e::hvkFixture("default-host"));
    host.faults(kItPage0Fails);
    const e2e::RunResult r = host.run({"show", "J"});
    json doc;
    EXPECT_ONE_JSON(r, doc);
    const json block = doc.value("Controllers", json::array()).at(0);
    EXPECT_EQ(block["Command Status"].value("Status", ""), "Failure") << r.out;
    EXPECT_EQ(block["Response Data"].value("Number of Controllers", 0), 4) << r.out;
    // Each adapter has its row under its own number, the one that did not
    // answer marked failed with its status.
    const json rows = block["Response Data"].value("IT System Overview", json::array());
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0].value("Ctl", -1), 2);
    EXPECT_EQ(rows[0].value("Model", ""), "Failed (status 0x4004)") << r.out;
    EXPECT_EQ(rows[1].value("Ctl", -1), 3);
    EXPECT_EQ(rows[1].value("Model", ""), "RAID 9600-8i IR") << r.out;
    EXPECT_EQ(r.exitCode, 4);
}

TEST(HbaNumbering, TheAdapterIsBackUnderItsNumberOnceItAnswers) {
    const e2e::HvkHost host(e2e::hvkFixture("default-host"));
    host.faults(kItPage0Fails);
    EXPECT_EQ(host.run({"/c2", "show", "J"}).exitCode, 4);
    host.faults("[]");
    const e2e::RunResult r = host.run({"/c2", "show", "J"});
    const std::vector<json> blocks = resultBlocks(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""), "HBA 9600-16i") << r.out;
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace

namespace {

// Hosts of many adapters hold on each what every adapter of the family
// holds: each adapter is discovered and answers under its number, and one
// whose manufacturing page 0 is missing fails naming that page.
TEST(HbaNumbering, EveryAdapterOfAManyAdapterHostAnswers) {
    struct Case {
        const char* fixture;
        size_t adapters;  // the IT adapters the host's libraries manage
    };
    for (const Case& c : {Case{"adapters-65", 64}, Case{"unmanaged-minor2", 2}}) {
        SCOPED_TRACE(c.fixture);
        const e2e::HvkHost host(e2e::hvkFixture(c.fixture));
        const e2e::RunResult r = host.run({"/call", "show", "J"});
        size_t answered = 0;
        for (const json& block : resultBlocks(r)) {
            const json status = block.value("Command Status", json::object());
            EXPECT_EQ(status.value("Status", ""), "Success") << status;
            if (block.value("Response Data", json::object()).value("Product Name", "").find("HBA") == 0)
                ++answered;
        }
        EXPECT_EQ(answered, c.adapters) << r.out;
        EXPECT_EQ(r.exitCode, 0);
    }
    const e2e::HvkHost host(e2e::hvkFixture("unmanaged-minor2"));
    host.faults(R"([{"kind":"mpi","minor":5,"pageKey":"9/0","iocStatus":"0x0022"}])");
    const e2e::RunResult r = host.run({"/call", "show", "J"});
    const std::vector<json> blocks = resultBlocks(r);
    ASSERT_FALSE(blocks.empty()) << r.out;
    const json last = blocks.back().value("Command Status", json::object());
    EXPECT_EQ(last.value("Status", ""), "Failure") << r.out;
    EXPECT_NE(last.value("Description", "").find("configuration page 9/0, which every adapter holds, answered invalid page"),
              std::string::npos)
        << last;
    EXPECT_NE(r.exitCode, 0);
}

}  // namespace

namespace {

// A page every adapter of the family holds that answers invalid page is no
// answer of the adapter's make-up: that adapter fails naming the page, keeps
// its number, and the other adapter answers under its own.
TEST(HbaNumbering, AnAlwaysHeldPageAnsweringInvalidPageFailsItsAdapter) {
    struct Case {
        int adapter;       // position on the host: 0 the IT adapter (/c2), 1 the IR adapter (/c3)
        const char* page;  // the page's key as the stand-in names it
    };
    const Case cases[] = {
        {0, "1/0"}, {0, "9/0"}, {0, "15/0x10/0"},
        {1, "1/0"}, {1, "9/0"}, {1, "15/0x10/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.adapter) + " " + c.page);
        const e2e::HvkHost host(e2e::hvkFixture("default-host"));
        host.faults(json::array({{{"kind", "mpi"}, {"adapter", c.adapter}, {"pageKey", c.page}, {"iocStatus", "0x0022"}}})
                        .dump());
        const e2e::RunResult r = host.run({"/c2,3", "show", "J"});
        const std::vector<json> blocks = resultBlocks(r);
        ASSERT_EQ(blocks.size(), 2u) << r.out;
        for (int i = 0; i < 2; ++i) {
            const json status = blocks[i].value("Command Status", json::object());
            EXPECT_EQ(status.value("Controller", -1), 2 + i) << r.out;
            if (i == c.adapter) {
                EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
                EXPECT_NE(status.value("Description", "").find(std::string("configuration page ") + c.page +
                                                               ", which every adapter holds, answered invalid page"),
                          std::string::npos)
                    << status;
            } else {
                EXPECT_EQ(status.value("Status", ""), "Success") << r.out;
                EXPECT_EQ(blocks[i].value("Response Data", json::object()).value("Product Name", ""),
                          i == 0 ? "HBA 9600-16i" : "RAID 9600-8i IR")
                    << r.out;
            }
        }
        EXPECT_NE(r.exitCode, 0);
    }
}

}  // namespace

namespace {

// What a number answers: the adapter's product and PCI address, or null for
// a number that is not certain.
struct Under {
    const char* product;
    const char* pciAddress;
};
constexpr Under kNotCertain = {nullptr, nullptr};

// Every number from /c2 on answers as `numbers` says, the host report lists
// `listed` adapters (those of a list that is not whole are not listed), and
// no change under a number that is not certain reaches an adapter.
void expectNumbers(const e2e::HvkHost& host, const std::vector<Under>& numbers, const std::string& why,
                   size_t listed) {
    const std::string before = e2e::fileText(host.simDir + "/hvk-state.json");
    bool anyFails = false;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::string c = "/c" + std::to_string(i + 2);
        SCOPED_TRACE(c);
        const e2e::RunResult r = host.run({c, "show", "J"});
        EXPECT_XML_OK(r);
        const std::vector<json> blocks = resultBlocks(r);
        ASSERT_EQ(blocks.size(), 1u) << r.out;
        const json& status = blocks[0]["Command Status"];
        EXPECT_EQ(status.value("Controller", -1), int(i) + 2) << r.out;
        if (numbers[i].product != nullptr) {
            EXPECT_EQ(status.value("Status", ""), "Success") << r.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("Product Name", ""), numbers[i].product) << r.out;
            EXPECT_EQ(blocks[0]["Response Data"].value("PCI Address", ""), numbers[i].pciAddress) << r.out;
            EXPECT_EQ(r.exitCode, 0);
            continue;
        }
        anyFails = true;
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        // The failure names the adapter whose kind is not known.
        EXPECT_NE(status.value("Description", "").find(why), std::string::npos) << r.out;
        EXPECT_NE(r.exitCode, 0);
        e2e::expectAdapterChangesFailUnder(host, c);
    }
    EXPECT_EQ(e2e::fileText(host.simDir + "/hvk-state.json"), before);
    const e2e::RunResult show = host.run({"show", "J"});
    const std::vector<json> blocks = resultBlocks(show);
    ASSERT_EQ(blocks.size(), 1u) << show.out;
    EXPECT_EQ(e2e::controllersIn(blocks[0]["Response Data"], "IT System Overview").size(), listed)
        << show.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), anyFails ? "Failure" : "Success") << show.out;
    EXPECT_EQ(show.exitCode != 0, anyFails) << show.out;
}

// The HBA library leaves out an instance of an unmanaged type and a PCIe
// switch. When it cannot read whether an instance is one (its open, begin or
// IOC information fails; its PORT FACTS fail), that instance keeps its place
// failed and no number after it is given: each fails naming the adapter,
// and the numbers before it answer. (The unmanaged adapter at minor 2 had
// been listed as a failed /c3, so the adapter at minor 5, /c3 of a clean
// run, answered as /c4 and a setting there wrote it with Success; the
// switch had moved the IT adapter after it the same way.)
TEST(HbaNumbering, NoNumberAfterAnAdapterOfUnknownKindIsGiven) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* rules;
        std::vector<Under> numbers;  // /c2 on
        const char* why;
    };
    const Under minor0 = {"HBA 9600-16i", "00:10:00:00"};
    const Under minor5 = {"HBA 9600-16i", "00:15:00:00"};
    const Under it = {"HBA 9600-16i", "00:3b:00:00"};
    const char* unknownMinor2 =
        "the kind of the adapter at minor 2 could not be read (status 0x8017), so the numbers that depend on it "
        "are not certain";
    const Case cases[] = {
        {"unmanaged: clean", "unmanaged-minor2", "[]", {minor0, minor5}, ""},
        {"unmanaged: open fails", "unmanaged-minor2", R"([{"kind":"mgmtInit","adapter":1,"call":1,"errno":"EIO"}])",
         {minor0, kNotCertain, kNotCertain}, unknownMinor2},
        {"unmanaged: begin fails", "unmanaged-minor2", R"([{"kind":"begin","adapter":1,"beginFails":true}])",
         {minor0, kNotCertain, kNotCertain}, unknownMinor2},
        {"unmanaged: IOC information cut", "unmanaged-minor2",
         R"([{"kind":"invoke","adapter":1,"callback":16,"shortData":0}])", {minor0, kNotCertain, kNotCertain},
         unknownMinor2},
        {"switch: clean", "pcie-switch-before-it", "[]", {it}, ""},
        {"switch: port facts fail", "pcie-switch-before-it",
         R"([{"kind":"mpi","adapter":0,"function":"0x05","iocStatus":"0x0004"}])", {kNotCertain, kNotCertain},
         "whether the adapter at minor 0 is a PCIe switch could not be read (status 0x4004), so the numbers that "
         "depend on it are not certain"},
        {"switch: port facts answered by another reply", "pcie-switch-before-it",
         R"([{"kind":"mpi","adapter":0,"function":"0x05","otherReply":true}])", {kNotCertain, kNotCertain},
         "whether the adapter at minor 0 is a PCIe switch could not be read (status 0x8017)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::HvkHost host(e2e::hvkFixture(c.fixture));
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        host.faults(c.rules);
        expectNumbers(host, c.numbers, c.why, c.numbers.size());
    }
}

// Behind the control node each library looks at the node and opens it, the
// integrated-RAID library first. A node one library opened is there for the
// other whatever its own look is told: the HBA library told it is not there
// still finds the IT adapter, and every number is a clean run's (the IT
// adapter had been dropped, the IR adapters had answered as /c2 and /c3, and
// a delete under /c3 had taken the volume of the one a clean run numbers
// /c4). Told so before the other library opened it, the integrated-RAID
// library lists nothing it can vouch for: its numbers fail.
TEST(HbaNumbering, AControlNodeOneLibraryOpenedIsThereForTheOther) {
    const Under it = {"HBA 9600-16i", "00:3b:00:00"};
    const Under ir94 = {"RAID 9600-8i IR", "00:5e:00:00"};
    const Under ir175 = {"RAID 9600-8i IR", "00:af:00:00"};
    struct Case {
        int call;  // the look of the library: 1 the integrated-RAID library's, 2 the HBA library's
        const char* error;
        std::vector<Under> numbers;
        size_t listed;
    };
    const Case cases[] = {
        {2, "ENOENT", {it, ir94, ir175}, 3},
        {2, "ENOTDIR", {it, ir94, ir175}, 3},
        {1, "ENOENT", {it, kNotCertain, kNotCertain}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.call) + " " + c.error);
        const e2e::HvkHost host(e2e::hvkFixture("node-it-two-ir"));
        ASSERT_EQ(host.run({"show", "J"}).exitCode, 0);
        const json rule = {{"kind", "fs"},      {"program", "/dev/quinto3ctl"}, {"operation", "stat"},
                           {"call", c.call},    {"errno", c.error}};
        host.faults(json::array({rule}).dump());
        expectNumbers(host, c.numbers, "/dev/quinto3ctl was said not to be there and was then opened", c.listed);
        if (c.numbers[1].product == nullptr)
            continue;
        // Each delete takes its own adapter's volume and nothing else.
        const json itBefore = host.adapterState(0);
        const json secondBefore = host.adapterState(2);
        const e2e::RunResult first = host.run({"/c3/v0", "del", "force", "J"});
        EXPECT_EQ(first.exitCode, 0) << first.out;
        EXPECT_EQ(host.adapterState(1).value("volumes", json::array()).size(), 0u) << first.out;
        EXPECT_EQ(host.adapterState(2), secondBefore);
        const e2e::RunResult second = host.run({"/c4/v0", "del", "force", "J"});
        EXPECT_EQ(second.exitCode, 0) << second.out;
        EXPECT_EQ(host.adapterState(2).value("volumes", json::array()).size(), 0u) << second.out;
        EXPECT_EQ(host.adapterState(0), itBefore);
    }
}

}  // namespace
