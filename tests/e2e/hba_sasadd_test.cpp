// /c2 set sasadd and set sasaddhi/sasaddlow on the IT host: the WWIDs (and
// device names) each form and method leaves in the NVRAM copy of
// manufacturing page 5, the controller reset after the write in the
// transcript (the addresses current after it), and refusals that leave the
// page as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

const std::string kItHost = std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json";

// The IT fixture with phys 0-3 in port 0, 4-7 in port 1 and 8-15 in port 2
// in SAS IO unit page 1.
std::string hostWithPorts() {
    std::ifstream in(kItHost);
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0) {
                    json& page = adapter["pages"]["15/0x10/1"];
                    std::string hex = page["current"];
                    for (int phy = 0; phy < 16; ++phy) {
                        char port[3];
                        std::snprintf(port, sizeof(port), "%02x", phy < 4 ? 0 : phy < 8 ? 1 : 2);
                        hex.replace(static_cast<size_t>(2 * (20 + 12 * phy)), 2, port);
                    }
                    page["current"] = hex;
                }
    const std::string path = e2e::makeTempDir() + "/ports-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

struct Host : e2e::HvkHost {
    Host() : HvkHost(kItHost) {}

    json page5() const {
        return adapterState().value("pages", json::object()).value("9/5", json::object());
    }
    // The transcript's page 5 writes and resets, in order: "w" and "R".
    std::string writesAndResets() const {
        std::string order;
        for (const json& l : transcript()) {
            if (l.value("kind", "") == "invoke" && l.value("callback", 0) == 22)
                order += 'R';
            if (l.value("action", -1) == 4 && l.value("pageNumber", -1) == 5)
                order += 'w';
        }
        return order;
    }
};

// The 64-bit little-endian value at a byte offset of a page image in hex.
unsigned long long u64At(const std::string& image, size_t at) {
    std::string hex;
    for (char c : image)
        if (c != ' ')
            hex += c;
    unsigned long long v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | std::stoull(hex.substr(2 * (at + static_cast<size_t>(i)), 2), nullptr, 16);
    return v;
}

TEST(HbaSasAdd, EachFormAndMethodProgramsThePhysAndResets) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ports;
        unsigned long long base;
        const char* shown;
        bool deviceNames;
        // The WWID of phy i is base + step(i).
        int (*step)(int phy);
    };
    auto position = [](int phy) { return phy; };
    auto byPort = [](int phy) { return phy < 4 ? 0 : phy < 8 ? 1 : 2; };
    const Case cases[] = {
        {"whole, by position", {"sasadd=5a1b2c3d4e5f6070"}, false, 0x5A1B2C3D4E5F6070ull,
         "5a1b2c3d4e5f6070", false, position},
        {"high and low, by position", {"sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070"}, false,
         0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070", false, position},
        {"whole, by port", {"sasadd=5a1b2c3d4e5f6070", "methodport"}, true,
         0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070", false, byPort},
        {"high and low, by port", {"sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070", "methodport"},
         true, 0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070", false, byPort},
        {"whole, with device names", {"sasadd=5a1b2c3d4e5f6070", "devicename"}, false,
         0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070", true, position},
        {"high and low, with device names",
         {"sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070", "devicename"}, false, 0x5A1B2C3D4E5F6070ull,
         "5a1b2c3d4e5f6070", true, position},
        {"a short low part", {"sasaddhi=5a1b2c3", "sasaddlow=d4e5f"}, false,
         0x5A1B2C30000D4E5Full, "5a1b2c3d4e5f", false, position},
        {"0x before the whole form", {"sasadd=0x5a1b2c3d4e5f60"}, false, 0x005A1B2C3D4E5F60ull,
         "0x5a1b2c3d4e5f60", false, position},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        if (c.ports)
            host.scenario = hostWithPorts();
        ASSERT_EQ(host.run({"/c2", "show"}).exitCode, 0);
        const std::string oldImage = host.page5().value("current", "");
        std::vector<std::string> args = {"/c2", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Success") << r.out;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(block["Response Data"]["Controller Properties"],
                  json::array({{{"Ctrl_Prop", "SAS Address"}, {"Value", c.shown}}}));
        EXPECT_EQ(host.writesAndResets(), "wR");
        const json page = host.page5();
        // The reset has made the new addresses current.
        const std::string image = page.value("nvram", page.value("current", ""));
        EXPECT_EQ(page.value("current", ""), image);
        for (int phy = 0; phy < 16; ++phy) {
            const size_t entry = 16 + 16 * static_cast<size_t>(phy);
            EXPECT_EQ(u64At(image, entry), c.base + static_cast<unsigned long long>(c.step(phy)))
                << phy;
            EXPECT_EQ(u64At(image, entry + 8),
                      c.deviceNames ? c.base : u64At(oldImage, entry + 8))
                << phy;
        }
    }
}

// The reset after the write starts the firmware again on the new page: its
// own device on each phy carries the new address, as the phys and the
// controller's summary show.
TEST(HbaSasAdd, AfterTheResetThePhysCarryTheNewAddresses) {
    Host host;
    ASSERT_EQ(host.run({"/c2", "set", "sasadd=5a1b2c3d4e5f6070"}).exitCode, 0);
    for (const auto& [phy, address] : std::vector<std::pair<std::string, std::string>>{
             {"0", "5A1B2C3D4E5F6070"}, {"3", "5A1B2C3D4E5F6073"}, {"8", "5A1B2C3D4E5F6078"}}) {
        SCOPED_TRACE(phy);
        const e2e::RunResult r = host.run({"/c2/p" + phy, "show", "J"});
        const json row = e2e::blockOf(r)["Response Data"]["Test Link State"][0];
        EXPECT_EQ(row["HBASASADDR"], address) << r.out;
    }
    const json summary = e2e::blockOf(host.run({"/c2", "show", "J"}))["Response Data"];
    EXPECT_EQ(summary["SAS Address"], " 5a1b2c3d4e5f6070");
}

TEST(HbaSasAdd, ARefusedAddressChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* description;
    };
    const Case cases[] = {
        {{"sasadd=5a1b2c3d4e5f607"}, "Invalid SAS Address \n"},
        {{"sasaddhi=5a1b2c", "sasaddlow=d4e5f6070"},
         "Partial SAS Address should be 7 hex digits only\n"},
        {{"sasadd=5a1b2c3d4e5f607z"}, "Invalid SAS Address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Host host;
        ASSERT_EQ(host.run({"/c2", "show"}).exitCode, 0);
        const json before = host.page5();
        std::vector<std::string> args = {"/c2", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::RunResult text = host.run(args);
        EXPECT_XML_OK(text);
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure") << r.out;
        EXPECT_EQ(block["Command Status"]["Description"], c.description);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(host.writesAndResets(), "");
        EXPECT_EQ(host.page5(), before);
    }
}

TEST(HbaSasAdd, AFailedWriteIsAFailureRowAndNoReset) {
    Host host;
    ASSERT_EQ(host.run({"/c2", "show"}).exitCode, 0);
    const json before = host.page5();
    std::ofstream(host.simDir + "/hvk-faults.json")
        << json::array({{{"kind", "mpi"}, {"function", "0x04"}, {"pageKey", "9/5"},
                         {"action", 4}, {"iocStatus", "0x0022"}}})
               .dump();
    const e2e::RunResult r = host.run({"/c2", "set", "sasadd=5a1b2c3d4e5f6070", "J"});
    const json status = e2e::blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
    ASSERT_TRUE(status.contains("Detailed Status")) << r.out;
    EXPECT_EQ(status["Detailed Status"][0]["Ctrl_Prop"], "SAS Address");
    EXPECT_EQ(status["Detailed Status"][0]["ErrMsg"], "Failed to programmed SAS Address ");
    EXPECT_EQ(host.writesAndResets(), "w");
    EXPECT_EQ(host.page5(), before);
}

// A reset that fails after the write leaves the new address in NVRAM: the
// page read back says so, and the command fails with that text; where the
// read back cannot tell, the failure is the reset's alone.
TEST(HbaSasAdd, AFailedResetSaysWhetherTheAddressIsStored) {
    const json resetFails = {{"kind", "invoke"}, {"adapter", 0}, {"callback", 22}, {"errno", "EIO"}};
    struct Case {
        const char* name;
        json faults;
        std::string description;
    };
    const Case cases[] = {
        {"the page is read back", json::array({resetFails}),
         "The SAS address is stored and takes effect at the next reset: the controller reset "
         "failed."},
        {"the read back fails too",
         json::array({resetFails, {{"kind", "mpi"}, {"function", "0x04"}, {"pageKey", "9/5"},
                                   {"action", 6}, {"call", 2}, {"iocStatus", "0x0022"}}}),
         "Reset Controller failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        std::ofstream(host.simDir + "/hvk-faults.json") << c.faults.dump();
        const e2e::RunResult r = host.run({"/c2", "set", "sasadd=5a1b2c3d4e5f6070", "J"});
        std::ofstream(host.simDir + "/hvk-faults.json") << "[]";
        EXPECT_XML_OK(r);
        const json status = e2e::blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(status.value("Description", ""), c.description) << r.out;
        EXPECT_EQ(host.writesAndResets(), "wR");
        // The address waits in NVRAM and runs from the next reset.
        EXPECT_EQ(u64At(host.page5().value("nvram", ""), 16), 0x5A1B2C3D4E5F6070ull);
        ASSERT_EQ(host.run({"/c2", "restart"}).exitCode, 0);
        EXPECT_EQ(u64At(host.page5().value("current", ""), 16), 0x5A1B2C3D4E5F6070ull);
    }
}

TEST(HbaSasAdd, OutputsMatchTheirGoldenFiles) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"/c2", "set", "sasadd=5a1b2c3d4e5f6070"}, "sasadd_whole.txt"},
        {{"/c2", "set", "sasaddhi=5a1b2c3", "sasaddlow=d4e5f6070", "J"}, "sasadd_high_low_J.txt"},
        {{"/c2", "set", "sasadd=5a1b2c3d4e5f607"}, "sasadd_invalid.txt"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.second);
        Host host;
        const e2e::RunResult r = host.run(run.first);
        EXPECT_XML_OK(r);
        EXPECT_GOLDEN("hba/" + run.second, e2e::hostNeutral(r));
    }
}

}  // namespace
