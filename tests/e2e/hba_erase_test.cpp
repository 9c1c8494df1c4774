// /c2 erase of the IT adapter: perconfpage cleans the persistent pages but
// the manufacturing ones back to their defaults, which the adapter takes at
// its next reset; every other region is refused without a request; a clean
// the adapter refuses fails the command with its exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using e2e::blockOf;
using nlohmann::json;

std::string squeezed(const std::string& hex) {
    std::string s;
    for (char c : hex)
        if (c != ' ')
            s += c;
    return s;
}

// BIOS page 2 (boot devices, persistent) and manufacturing page 2 of the IT
// fixture, each given a default that differs from what it holds in byte 16.
struct Page {
    const char* key;
    std::string now;
    std::string byDefault;
};
Page gBios2{"2/2", "", ""};
Page gMan2{"9/2", "", ""};

std::string eraseHost() {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    for (Page* page : {&gBios2, &gMan2}) {
                        json& p = adapter["pages"][page->key];
                        page->now = squeezed(p.value("current", ""));
                        page->byDefault = page->now;
                        page->byDefault.replace(32, 2,
                                                page->now.substr(32, 2) == "5a" ? "a5" : "5a");
                        p["attribute"] = "persistent";
                        p.erase("nvram");
                        p["default"] = page->byDefault;
                    }
    const std::string path = e2e::makeTempDir() + "/erase-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

// The body (past the header, which the stand-in writes itself) of a page
// image.
std::string body(const std::string& hexImage) {
    const std::string hex = squeezed(hexImage);
    return hex.size() < 16 ? "" : hex.substr(16);
}

// The body of a copy of a page as the adapter holds it after the last run:
// from the kept state, or from the scenario while none was kept. An NVRAM
// copy never written is the current one.
std::string kept(const e2e::HvkHost& host, const char* page, const char* which) {
    json pages = host.adapterState().value("pages", json::object());
    if (pages.empty()) {
        std::ifstream in(host.scenario);
        for (const json& op : json::parse(in))
            if (op.value("path", "") == "/hvk")
                for (const json& adapter : op["value"]["adapters"])
                    if (adapter.value("minor", -1) == 0)
                        pages = adapter["pages"];
    }
    if (!pages.contains(page))
        return "";
    const json& p = pages[page];
    return body(p.value(which, p.value("current", "")));
}

size_t cleansSent(const e2e::HvkHost& host) {
    size_t n = 0;
    for (const json& line : host.transcript())
        if (line.value("function", "") == "0x17" && line.value("tool", "") == "0x00")
            ++n;
    return n;
}

TEST(HbaErase, PerconfpageTakesEffectAtTheNextReset) {
    e2e::HvkHost host(eraseHost());
    const e2e::RunResult r = host.run({"/c2", "erase", "perconfpage"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string text = e2e::payload(r.out);
    const size_t wait = text.find("Erasing.Please wait...");
    const size_t block = text.find("Status = Success");
    ASSERT_NE(wait, std::string::npos) << text;
    ASSERT_NE(block, std::string::npos) << text;
    EXPECT_LT(wait, block) << "the wait message comes before the status block";
    EXPECT_NE(
        text.find("PERCONFPAGE Erase Successful. Please reset the controller for the changes to "
                  "take effect."),
        std::string::npos)
        << text;

    // One clean of the pages but the manufacturing ones.
    std::vector<json> cleans;
    for (const json& line : host.transcript())
        if (line.value("function", "") == "0x17" && line.value("tool", "") == "0x00")
            cleans.push_back(line);
    ASSERT_EQ(cleans.size(), 1u);
    EXPECT_EQ(cleans[0]["cleanFlags"], "0x20000000");

    // The defaults wait in NVRAM; the adapter runs on the old values.
    EXPECT_EQ(kept(host, "2/2", "nvram"), body(gBios2.byDefault));
    EXPECT_EQ(kept(host, "2/2", "current"), body(gBios2.now));
    EXPECT_EQ(kept(host, "9/2", "nvram"), body(gMan2.now));

    const e2e::RunResult restart = host.run({"/c2", "restart"});
    ASSERT_EQ(restart.exitCode, 0) << restart.out;
    EXPECT_EQ(kept(host, "2/2", "current"), body(gBios2.byDefault));
    EXPECT_EQ(kept(host, "9/2", "current"), body(gMan2.now)) << "manufacturing pages stay";
}

TEST(HbaErase, PerconfpageWithJKeepsTheMessageOutOfTheDocument) {
    e2e::HvkHost host(eraseHost());
    const e2e::RunResult r = host.run({"/c2", "erase", "perconfpage", "J"});
    const json status = blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Success");
    EXPECT_EQ(status["Description"],
              "PERCONFPAGE Erase Successful. Please reset the controller for the changes to take "
              "effect.");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(cleansSent(host), 1u);
}

TEST(HbaErase, OtherRegionsAreRefusedAndNothingIsSent) {
    for (const char* region : {"nvsram", "fwbackup", "mpb", "bootservices", "kxfw"}) {
        SCOPED_TRACE(region);
        e2e::HvkHost host(eraseHost());
        const e2e::RunResult r = host.run({"/c2", "erase", region, "J"});
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_EQ(status["Description"], "Unsupported erase option");
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(e2e::payload(r.out).find("Erasing"), std::string::npos);
        EXPECT_EQ(cleansSent(host), 0u);
        EXPECT_EQ(kept(host, "2/2", "nvram"), body(gBios2.now)) << "nothing changed";
    }
}

// A clean the adapter refuses, whatever its status, fails the command and
// changes no page.
TEST(HbaErase, ARefusedCleanFailsTheCommand) {
    for (const char* iocStatus : {"0x0007", "0x0004", "0x0002"}) {
        SCOPED_TRACE(iocStatus);
        e2e::HvkHost host(eraseHost());
        host.faults(std::string(R"({"kind":"mpi","function":"0x17","iocStatus":")") + iocStatus +
                    "\"}");
        const e2e::RunResult r = host.run({"/c2", "erase", "perconfpage", "J"});
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_EQ(status["Description"], "Erase operation Failed");
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(cleansSent(host), 1u);
        EXPECT_EQ(kept(host, "2/2", "nvram"), body(gBios2.now)) << "nothing changed";
        const e2e::RunResult restart = host.run({"/c2", "restart"});
        ASSERT_EQ(restart.exitCode, 0) << restart.out;
        EXPECT_EQ(kept(host, "2/2", "current"), body(gBios2.now));
    }
}

}  // namespace
