// PSoC programming through the HBA library and the stand-in's bootloader:
// the dual image writes the inactive application, activates and verifies
// it; the single image writes and releases; every failure after a start
// leaves the bootloader and gives the channel back; an image whose headers
// point outside it, or whose data file cannot be read, sends nothing. Each
// case runs in a process of its own (the library's state is per process).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/CpMgmt/CmdPro/psoc/PsocProgramming.h"
#include "sim/hvk/HvkSimTest.h"
#include "tests/support/PsocImageBuilder.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

namespace {

using Json = nlohmann::json;
using namespace psocbuild;

constexpr unsigned kCtrl = 0x05000000;

std::string fixture(const char* name) {
    return std::string(TOVRANE_FIXTURES "/hvk/") + name;
}

// The default host with these JSON Patch operations on /hvk applied.
std::string defaultHostWith(const Json& patch) {
    std::ifstream in(fixture("default-host.json"));
    Json ops = Json::parse(in);
    for (const Json& op : patch)
        ops.push_back(op);
    return ops.dump();
}

void startHost(const std::string& scenario) {
    const std::string dir = qjtest::scratchFolder("psoc");
    std::ofstream(std::filesystem::path(dir) / "corbelixconfit.ini")
        << "DEBUGLEVEL=2\nDEBUGDIR=" << dir << "\n";
    std::filesystem::current_path(dir);
    hvksim::startSession(dir, scenario);
}

// What the run sent on the PSoC's bus and what the adapter kept.
struct Seen {
    std::vector<std::string> actions;   // ISTWI actions in order
    std::vector<std::string> commands;  // bootloader commands of the writes
    Json psoc;
};

Seen seen() {
    Seen s;
    for (const std::string& text : hvksim::transcript()) {
        const Json l = Json::parse(text, nullptr, false);
        if (!l.is_object() || !l.contains("istwiAction"))
            continue;
        s.actions.push_back(l["istwiAction"]);
        if (l.contains("psocCommand"))
            s.commands.push_back(l["psocCommand"]);
    }
    s.psoc = Json::parse(hvksim::state())["adapters"][0]["images"]["psoc"];
    return s;
}

size_t count(const std::vector<std::string>& v, const char* x) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), std::string(x)));
}

// Ends a case run in a process of its own: the session ends as the
// process's end would end it, and the process leaves without its exit
// handlers (the library's exit is final).
void endCase() {
    hvksim::endSession();
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

int run(std::vector<uint8_t> image) {
    return psoc::PSOCProgramming(kCtrl, image.empty() ? nullptr : image.data(), image.size());
}

const Json& app(const Seen& s, size_t i) {
    return s.psoc["bootloader"]["applications"][i];
}

// After a start every path leaves the bootloader (dual) and releases.
void expectLeftAndReleased(const Seen& s) {
    EXPECT_FALSE(s.psoc.value("reserved", true));
    EXPECT_FALSE(s.psoc["bootloader"].value("entered", false));
    EXPECT_FALSE(s.commands.empty());
    // The exit, and the one question after it that meets an idle bus.
    if (s.commands.size() >= 2) {
        EXPECT_EQ(s.commands[s.commands.size() - 2], "0x3B");
        EXPECT_EQ(s.commands.back(), "0x32");
    }
}

TEST(PsocProgramming, DualImageWritesTheInactiveApplication) {
    QJ_ISOLATED({
        startHost(fixture("default-host.json"));
        EXPECT_EQ(run(defaultDualImage()), 0);
        const Seen s = seen();
        expectLeftAndReleased(s);
        EXPECT_TRUE(app(s, 1).value("active", false));
        EXPECT_FALSE(app(s, 0).value("active", true));
        EXPECT_TRUE(app(s, 1).value("valid", false));
        EXPECT_EQ(app(s, 1)["rows"].size(), 24u);
        EXPECT_FALSE(app(s, 0).contains("rows"));
        // One start, both statuses read, set active, verify, exit.
        EXPECT_EQ(count(s.commands, "0x38"), 1u);
        EXPECT_EQ(count(s.commands, "0x33"), 2u);
        EXPECT_EQ(count(s.commands, "0x36"), 1u);
        EXPECT_EQ(count(s.commands, "0x31"), 1u);
        EXPECT_EQ(count(s.commands, "0x39"), 24u);
        EXPECT_EQ(count(s.commands, "0x3A"), 24u);
        EXPECT_EQ(s.actions.empty() ? "" : s.actions.front(), "0x10");
        EXPECT_EQ(s.actions.empty() ? "" : s.actions.back(), "0x11");
        endCase();
    });
}

TEST(PsocProgramming, DualImageWithApplicationOneActiveWritesApplicationZero) {
    QJ_ISOLATED({
        startHost(defaultHostWith(Json::parse(
            R"([{"op":"replace","path":"/hvk/adapters/0/images/psoc/bootloader/applications/0/active","value":false},
                {"op":"replace","path":"/hvk/adapters/0/images/psoc/bootloader/applications/1/active","value":true}])")));
        EXPECT_EQ(run(defaultDualImage()), 0);
        const Seen s = seen();
        expectLeftAndReleased(s);
        EXPECT_TRUE(app(s, 0).value("active", false));
        EXPECT_EQ(app(s, 0)["rows"].size(), 24u);
        // The active one's status is never read: the loop ends with the write.
        EXPECT_EQ(count(s.commands, "0x33"), 1u);
        endCase();
    });
}

TEST(PsocProgramming, SingleImageWritesAndReleases) {
    QJ_ISOLATED({
        startHost(fixture("psoc-single.json"));
        EXPECT_EQ(run(defaultSingleImage()), 0);
        const Seen s = seen();
        EXPECT_FALSE(s.psoc.value("reserved", true));
        EXPECT_EQ(app(s, 0)["rows"].size(), 48u);
        // No application status, activation, verify or exit.
        for (const char* c : {"0x31", "0x33", "0x36", "0x3B"})
            EXPECT_EQ(count(s.commands, c), 0u) << c;
        EXPECT_EQ(s.actions.empty() ? "" : s.actions.back(), "0x11");
        endCase();
    });
}

// Failures of a run that reached the bootloader, or tried to.
struct FailureCase {
    const char* name;
    const char* scenario;  // a fixture, or null for the built-in host
    const char* fault;     // a stand-in rule, or null
    bool single;
    size_t starts;  // enter packets sent
    bool leaves;    // the exit packet is sent
};

const FailureCase kFailures[] = {
    {"bootloader silent", "psoc-silent.json", nullptr, false, 10, false},
    {"wrong silicon", "psoc-wrong-silicon.json", nullptr, false, 10, false},
    {"bootloader asks for a key", "psoc-keyed.json", nullptr, false, 10, false},
    {"protected row in the inactive application", "psoc-protected-row.json", nullptr, false, 1,
     true},
    {"application status read fails", "psoc-status-fails.json", nullptr, false, 1, true},
    {"application verify fails", "psoc-verify-fails.json", nullptr, false, 1, true},
    {"adapter refuses a write and its resend while rows go out", nullptr,
     R"({"kind":"mpi","function":"0x17","opcode":2,"call":40,"times":2,"iocStatus":"0x0004"})",
     false, 1, true},
    {"single image: the final release fails", "psoc-single.json",
     R"({"kind":"mpi","function":"0x17","opcode":17,"call":2,"iocStatus":"0x0004"})", true, 1,
     false},
};

void failure(const FailureCase& c) {
    startHost(fixture(c.scenario ? c.scenario : "default-host.json"));
    if (c.fault)
        hvksim::injectFault(c.fault);
    const uint64_t before = hvksim::clockMs();
    EXPECT_EQ(run(c.single ? defaultSingleImage() : defaultDualImage()), -1);
    const Seen s = seen();
    EXPECT_EQ(count(s.commands, "0x38"), c.starts);
    if (c.starts == 10) {
        // Each failed start is followed by a release and a pause of a second.
        // (The library's start reads the PSoC's part number first, with a
        // reservation of its own.)
        const auto firstWrite = std::find(s.actions.begin(), s.actions.end(), "0x02");
        EXPECT_EQ(std::count(firstWrite, s.actions.end(), "0x11"), 10);
        EXPECT_GE(hvksim::clockMs() - before, 10000u);
        EXPECT_FALSE(s.psoc.value("reserved", true));
    }
    if (c.leaves)
        expectLeftAndReleased(s);
    if (!c.single) {
        // The application that ran before still runs.
        EXPECT_TRUE(app(s, 0).value("active", false));
        EXPECT_FALSE(app(s, 1).value("active", true));
    }
    if (::testing::Test::HasFailure()) {
        std::string sent;
        for (const std::string& x : s.commands)
            sent += x + " ";
        std::string acts;
        for (const std::string& x : s.actions)
            acts += x + " ";
        std::fprintf(stderr, "%s: commands %s\nactions %s\nclock %llu\n", c.name, sent.c_str(),
                     acts.c_str(), static_cast<unsigned long long>(hvksim::clockMs() - before));
    }
    endCase();
}

TEST(PsocProgramming, FailuresEndWithTheChannelReleased) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(failure(c));
    }
}

// Images refused before anything goes to the adapter.
struct RefusedCase {
    const char* name;
    std::vector<uint8_t> image;
};

std::vector<RefusedCase> refusedImages() {
    const std::string a0 = application(kApp0First, kApp0Last, 1).text();
    const std::string a1 = application(kApp1First, kApp1Last, 2).text();
    auto dual = [&](auto change) {
        DualImage d;
        d.app0 = a0;
        d.app1 = a1;
        change(d);
        return dualImage(d);
    };
    auto single = [&](auto change) {
        SingleImage s;
        s.data = a0;
        change(s);
        return singleImage(s);
    };
    const std::vector<uint8_t> whole = dual([](DualImage&) {});
    DataFile otherRev = application(kApp1First, kApp1Last, 2);
    otherRev.siliconRev = 0x12;
    DataFile crc = application(kApp1First, kApp1Last, 2);
    crc.checksumType = 1;
    DataFile badHeader = application(kApp0First, kApp0Last, 1);
    badHeader.header = "1D8A1193110";
    DataFile longLine = application(kApp0First, kApp0Last, 1);
    longLine.rows[3].data.resize(800);  // 1 + 2 * 806 characters
    DataFile unknownType = application(kApp0First, kApp0Last, 1);
    unknownType.checksumType = 2;
    return {
        {"no image", {}},
        {"shorter than the layout name", std::vector<uint8_t>(10, 0)},
        {"neither layout", dual([](DualImage& d) { d.name = "PBLQ"; })},
        {"single: data past the image", single([](SingleImage& s) { s.dataSize = 0x100000; })},
        {"single: start past the image",
         single([](SingleImage& s) { s.startAddress = 0xFFFFFFF0u; })},
        {"single: no data", single([](SingleImage& s) { s.dataSize = 0; })},
        {"dual: shorter than the component header",
         std::vector<uint8_t>(whole.begin(), whole.begin() + 200)},
        {"dual: first header past the image",
         dual([](DualImage& d) { d.firstOffset = 0x7FFFFFFF; })},
        {"dual: first header inside the component header",
         dual([](DualImage& d) { d.firstOffset = 64; })},
        {"dual: second header back inside application 0",
         dual([](DualImage& d) { d.secondOffset = 256 + 64; })},
        {"dual: application 1 past the image",
         dual([](DualImage& d) { d.imageSize1 = 0x01000000; })},
        {"dual: an application of no data", dual([](DualImage& d) { d.imageSize0 = 64; })},
        {"dual: applications of two silicon revisions",
         dual([&](DualImage& d) { d.app1 = otherRev.text(); })},
        {"dual: applications of two checksum types",
         dual([&](DualImage& d) { d.app1 = crc.text(); })},
        {"header line not 12 digits", dual([&](DualImage& d) { d.app0 = badHeader.text(); })},
        {"unknown checksum type", dual([&](DualImage& d) {
             d.app0 = unknownType.text();
             d.app1 = unknownType.text();
         })},
        {"a line past 1536 characters", dual([&](DualImage& d) { d.app0 = longLine.text(); })},
    };
}

TEST(PsocProgramming, ImagesRefusedBeforeAnythingIsSent) {
    for (const RefusedCase& c : refusedImages()) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED({
            startHost(fixture("default-host.json"));
            EXPECT_EQ(run(c.image), -1);
            EXPECT_TRUE(seen().actions.empty());
            endCase();
        });
    }
}

}  // namespace
