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
