// Boot drive and drive states on the default host's HBAs. set bootdrive=on|off
// rewrites BIOS page 2 in the adapter's NVRAM (the kept page asserted byte by
// byte; current only after a restart): the form the IOC page 8 mapping mode
// picks, the alternate device given up, another drive's request left alone,
// and every refusal leaving the page as it was. The volume form records
// nothing and says so. set offline / online take an integrated-RAID member
// out and back, and the rebuild that follows ends on the virtual clock.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using json = nlohmann::json;

constexpr int kIt = 0;  // minor of /c2
constexpr int kIr = 1;  // minor of /c3

// BIOS page 2 offsets (after the page header at 0).
constexpr size_t kReqForm = 28, kReqDevice = 32, kReqSlot = 48;
constexpr size_t kAltForm = 56, kAltDevice = 60, kAltSlot = 76;
constexpr size_t kCurForm = 84, kCurDevice = 88, kCurSlot = 104;

// The drives the tests name, as the default host has them.
constexpr unsigned long long kC3E5S0Address = 0x5000C500A1B2D001ULL;
constexpr unsigned long long kC2EnclosureId = 0x50015B21400A3F3EULL;
constexpr unsigned long long kC3EnclosureId = 0x50015B21400A4F3EULL;

using Bytes = std::vector<unsigned>;

Bytes bytesOf(const std::string& text) {
    std::string hex;
    for (char c : text)
        if (c != ' ')
            hex += c;
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(static_cast<unsigned>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}


std::string hexOf(const Bytes& b) {
    std::string out;
    char two[3];
    for (unsigned v : b) {
        std::snprintf(two, sizeof two, "%02x", v & 0xFF);
        out += two;
    }
    return out;
}

unsigned long long le(const Bytes& b, size_t at, size_t n) {
    unsigned long long v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<unsigned long long>(at + i < b.size() ? b[at + i] : 0) << (8 * i);
    return v;
}

void put(Bytes& b, size_t at, size_t n, unsigned long long v) {
    for (size_t i = 0; i < n; ++i)
        b.at(at + i) = static_cast<unsigned>(v >> (8 * i) & 0xFF);
}

// The default host with pages of the adapter at `minor` changed: `bios`
// gets BIOS page 2's bytes, `ioc8Flags` (when not negative) IOC page 8's
// Flags.
std::string hostWith(int minor, const std::function<void(Bytes&)>& bios, int ioc8Flags = -1) {
    std::ifstream in(e2e::hvkFixture("default-host"));
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == minor) {
                    json& pages = adapter["pages"];
                    if (bios) {
                        Bytes b = bytesOf(pages["2/2"]["current"].get<std::string>());
                        bios(b);
                        pages["2/2"]["current"] = hexOf(b);
                    }
                    if (ioc8Flags >= 0) {
                        Bytes b = bytesOf(pages["1/8"]["current"].get<std::string>());
                        put(b, 12, 2, static_cast<unsigned>(ioc8Flags));
                        pages["1/8"]["current"] = hexOf(b);
                    }
                }
    const std::string path = e2e::makeTempDir() + "/boot-host.json";
    std::ofstream(path) << patch.dump(1);
    return path;
}

const std::string& defaultHost() {
    static const std::string path = e2e::hvkFixture("default-host");
    return path;
}

// BIOS page 2 of the adapter at `minor` in the kept state: `which` is
// "current" or "nvram" (the NVRAM copy defaults to the current one).
Bytes keptBios(const e2e::HvkHost& host, int minor, const char* which) {
    const json page = host.adapterState(minor)["pages"]["2/2"];
    const std::string nvram = page.value("nvram", "");
    Bytes b = bytesOf(std::string(which) == "nvram" && !nvram.empty() ? nvram
                                                                      : page.value("current", ""));
    // The header is the stand-in's; the page's own bytes are compared.
    std::fill(b.begin(), b.begin() + std::min<size_t>(4, b.size()), 0u);
    return b;
}

Bytes scenarioBios(const std::string& scenario, int minor) {
    std::ifstream in(scenario);
    const json patch = json::parse(in);
    for (const json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (const json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == minor)
                    return bytesOf(adapter["pages"]["2/2"]["current"].get<std::string>());
    return {};
}

// NVRAM writes (CONFIG action 4) of BIOS page 2 in the transcript.
int biosWrites(const e2e::HvkHost& host) {
    int writes = 0;
    for (const json& l : host.transcript())
        if (l.value("kind", "") == "mpi" && l.value("action", -1) == 4 &&
            (l.value("pageType", 0) & 0x0F) == 2 && l.value("pageNumber", -1) == 2)
            ++writes;
    return writes;
}

// RAID ACTION requests (MPI function 0x15) in the transcript.
int raidActions(const e2e::HvkHost& host) {
    int n = 0;
    for (const json& l : host.transcript())
        if (l.value("kind", "") == "mpi" && l.value("function", "") == "0x15")
            ++n;
    return n;
}

struct Outcome {
    std::string status, description;
    json rows;  // "Detailed Status"
};

Outcome outcomeOf(const e2e::RunResult& r) {
    const json block = e2e::blockOf(r);
    const json status = block.value("Command Status", json::object());
    return {status.value("Status", ""), status.value("Description", ""),
            status.value("Detailed Status", json())};
}

void expectHonestExit(const e2e::RunResult& r) {
    const Outcome o = outcomeOf(r);
    if (o.status == "Success")
        EXPECT_EQ(r.exitCode, 0) << r.out;
    else
        EXPECT_NE(r.exitCode, 0) << r.out;
}

// A detailed-status row; the rows show -1 as 255.
json row(const char* drive, int code, const char* text) {
    return {{"Drive", drive}, {"Status", code == 0 ? "Success" : "Failure"},
            {"ErrCd", code == -1 ? 255 : code}, {"ErrMsg", text}};
}

const char* const kReboot = "Please reboot the system for the changes to take effect.";

// Runs `args` with J and checks that it failed as the case says: its exit
// code, its description and, unless `rows` is null, its rows ("Detailed
// Status", absent when the case holds none).
void expectFailure(const e2e::HvkHost& host, std::vector<std::string> args, int exitCode,
                   const std::string& description, const json* rows) {
    args.push_back("J");
    const e2e::RunResult r = host.run(args);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, exitCode) << r.out;
    const Outcome o = outcomeOf(r);
    EXPECT_EQ(o.status, "Failure");
    EXPECT_EQ(o.description, description);
    if (rows) {
        EXPECT_EQ(o.rows, *rows);
    }
}

// --- bootdrive: what lands in NVRAM --------------------------------------

struct BootCase {
    const char* what;
    int minor;
    std::function<std::string()> scenario;
    std::vector<std::string> args;
    int writes;  // BIOS page 2 NVRAM writes sent
    // What the NVRAM copy holds afterwards, given the page the scenario had.
    std::function<void(const Bytes& before, const Bytes& after)> check;
};

const BootCase kBootCases[] = {
    {"mapping mode 0 asks for the drive by its SAS address", kIr, [] { return defaultHost(); },
     {"/c3/e5/s0", "set", "bootdrive=on"}, 1,
     [](const Bytes& before, const Bytes& after) {
         EXPECT_EQ(after.at(kReqForm), 5u);
         EXPECT_EQ(le(after, kReqDevice, 8), kC3E5S0Address);
         // The current boot device is the firmware's to set.
         EXPECT_EQ(le(after, kCurForm, 1), le(before, kCurForm, 1));
         EXPECT_EQ(le(after, kCurDevice, 8), le(before, kCurDevice, 8));
     }},
    {"mapping mode 1 asks for the enclosure and slot", kIr,
     [] { return hostWith(kIr, nullptr, 0x0002); }, {"/c3/e5/s3", "set", "bootdrive=on"}, 1,
     [](const Bytes&, const Bytes& after) {
         EXPECT_EQ(after.at(kReqForm), 6u);
         EXPECT_EQ(le(after, kReqDevice, 8), kC3EnclosureId);
         EXPECT_EQ(le(after, kReqSlot, 2), 3u);
     }},
    {"the alternate device gives its place up first", kIr,
     [] {
         return hostWith(kIr, [](Bytes& b) {
             b.at(kAltForm) = 5;
             put(b, kAltDevice, 8, kC3E5S0Address);
         });
     },
     {"/c3/e5/s0", "set", "bootdrive=on"}, 1,
     [](const Bytes&, const Bytes& after) {
         EXPECT_EQ(after.at(kAltForm), 0u);
         EXPECT_EQ(le(after, kAltDevice, 8), 0u);
         EXPECT_EQ(after.at(kReqForm), 5u);
         EXPECT_EQ(le(after, kReqDevice, 8), kC3E5S0Address);
     }},
    {"another drive as alternate stays so", kIr,
     [] {
         return hostWith(kIr, [](Bytes& b) {
             b.at(kAltForm) = 6;
             put(b, kAltDevice, 8, kC3EnclosureId);
             put(b, kAltSlot, 2, 4);
         });
     },
     {"/c3/e5/s0", "set", "bootdrive=on"}, 1,
     [](const Bytes& before, const Bytes& after) {
         for (size_t at = kAltForm; at < kCurForm; ++at)
             EXPECT_EQ(after.at(at), before.at(at)) << "byte " << at;
     }},
    {"off: the requested drive in an enclosure", kIt, [] { return defaultHost(); },
     {"/c2/e0/s0", "set", "bootdrive=off"}, 1,
     [](const Bytes& before, const Bytes& after) {
         EXPECT_EQ(le(before, kReqDevice, 8), kC2EnclosureId) << "the scenario asks for e0/s0";
         for (size_t at : {kReqForm, kCurForm})
             EXPECT_EQ(after.at(at), 0u) << "byte " << at;
         for (size_t at : {kReqDevice, kCurDevice})
             EXPECT_EQ(le(after, at, 8), 0u) << "byte " << at;
         for (size_t at : {kReqSlot, kCurSlot})
             EXPECT_EQ(le(after, at, 2), 0u) << "byte " << at;
     }},
    {"off: by SAS address", kIr,
     [] {
         return hostWith(kIr, [](Bytes& b) {
             b.at(kReqForm) = 5;
             put(b, kReqDevice, 8, kC3E5S0Address);
         });
     },
     {"/c3/e5/s0", "set", "bootdrive=off"}, 1,
     [](const Bytes&, const Bytes& after) {
         EXPECT_EQ(after.at(kReqForm), 0u);
         EXPECT_EQ(le(after, kReqDevice, 8), 0u);
     }},
    {"off of a drive in no enclosure", kIt,
     [] {
         return hostWith(kIt, [](Bytes& b) {
             b.at(kReqForm) = 6;
             put(b, kReqDevice, 8, 0);
             put(b, kReqSlot, 2, 8);
         });
     },
     {"/c2/s8", "set", "bootdrive=off"}, 1,
     [](const Bytes&, const Bytes& after) {
         EXPECT_EQ(after.at(kReqForm), 0u);
         EXPECT_EQ(le(after, kReqSlot, 2), 0u);
     }},
};

TEST(IrDriveState, BootDriveLandsInNvramAndIsCurrentAfterRestart) {
    for (const BootCase& c : kBootCases) {
        SCOPED_TRACE(c.what);
        const std::string scenario = c.scenario();
        e2e::HvkHost host(scenario);
        const Bytes before = scenarioBios(scenario, c.minor);
        ASSERT_EQ(before.size(), 112u);
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const Outcome o = outcomeOf(r);
        EXPECT_EQ(o.status, "Success");
        EXPECT_EQ(o.description, kReboot);
        EXPECT_EQ(biosWrites(host), c.writes);
        const Bytes after = keptBios(host, c.minor, "nvram");
        ASSERT_EQ(after.size(), 112u);
        c.check(before, after);
        EXPECT_EQ(keptBios(host, c.minor, "current"), before) << "current until the reset";
        const std::string ctrl = c.minor == kIr ? "/c3" : "/c2";
        ASSERT_EQ(host.run({ctrl, "restart"}).exitCode, 0);
        EXPECT_EQ(keptBios(host, c.minor, "current"), after);
    }
}

TEST(IrDriveState, TheRequestedBootDriveIsReportedAfterTheRestart) {
    e2e::HvkHost host(defaultHost());
    auto requested = [&]() {
        return e2e::blockOf(host.run({"/c3", "show", "J"}))["Response Data"].value(
            "Requested Boot Drive", "");
    };
    EXPECT_EQ(requested(), "Not Set");
    ASSERT_EQ(host.run({"/c3/e5/s0", "set", "bootdrive=on"}).exitCode, 0);
    EXPECT_EQ(requested(), "Not Set") << "NVRAM only";
    ASSERT_EQ(host.run({"/c3", "restart"}).exitCode, 0);
    EXPECT_EQ(requested(), "/c3/e5/s0");
    // The other adapter's setting is its own.
    EXPECT_EQ(e2e::blockOf(host.run({"/c2", "show", "J"}))["Response Data"].value(
                  "Requested Boot Drive", ""),
              "/c2/e0/s0");
}

// --- bootdrive: refusals leave the page as it was -------------------------

struct Refusal {
    const char* what;
    std::function<std::string()> scenario;
    std::vector<std::string> args;
    const char* faults;  // stand-in fault rules, or null
    std::string description;
    json rows;
    int writes;  // BIOS page 2 NVRAM writes sent (a failing one included)
};

const Refusal kRefusals[] = {
    {"off for a drive that is not the requested one", [] { return defaultHost(); },
     {"/c2/e0/s1", "set", "bootdrive=off"}, nullptr, "Set Boot Drive off Failed.",
     json::array({row("/c2/e0/s1", -1, "Not a valid boot device.")}), 0},
    {"off outside an enclosure for an enclosure's slot of the same number",
     [] {
         return hostWith(kIt, [](Bytes& b) { put(b, kReqSlot, 2, 8); });  // e0's logical id, slot 8
     },
     {"/c2/s8", "set", "bootdrive=off"}, nullptr, "Set Boot Drive off Failed.",
     json::array({row("/c2/s8", -1, "Not a valid boot device.")}), 0},
    {"a mapping mode that names no form", [] { return hostWith(kIr, nullptr, 0x0004); },
     {"/c3/e5/s0", "set", "bootdrive=on"}, nullptr, "Set Boot Drive Failed.",
     json::array({row("/c3/e5/s0", -1, "Error setting boot device.")}), 0},
    {"a mapping mode that names no form, the drive the alternate",
     [] {
         return hostWith(
             kIr,
             [](Bytes& b) {
                 b.at(kAltForm) = 5;
                 put(b, kAltDevice, 8, kC3E5S0Address);
             },
             0x0004);
     },
     {"/c3/e5/s0", "set", "bootdrive=on"}, nullptr, "Set Boot Drive Failed.",
     json::array({row("/c3/e5/s0", -1, "Error setting boot device.")}), 0},
    {"two drives", [] { return defaultHost(); }, {"/c3/e5/s0,1", "set", "bootdrive=on"}, nullptr,
     "Only one drive can be set/unset as Boot Drive.", json(), 0},
    {"BIOS page 2 unreadable", [] { return defaultHost(); }, {"/c3/e5/s0", "set", "bootdrive=on"},
     R"([{"kind": "mpi", "minor": 1, "pageKey": "2/2", "action": 1, "iocStatus": "0x0022"}])",
     "None", json::array({row("/c3/e5/s0", 0x4022, "Unable to retrieve BIOS pages")}), 0},
    {"the first write fails", [] { return defaultHost(); }, {"/c3/e5/s0", "set", "bootdrive=on"},
     R"([{"kind": "mpi", "minor": 1, "pageKey": "2/2", "action": 4, "iocStatus": "0x0020"}])",
     "Set Boot Drive Failed.", json(), 1},
    {"IOC page 8 unreadable", [] { return defaultHost(); }, {"/c3/e5/s0", "set", "bootdrive=on"},
     R"([{"kind": "mpi", "minor": 1, "pageKey": "1/8", "iocStatus": "0x0022"}])",
     "Set Boot Drive Failed.",
     json::array({row("/c3/e5/s0", 0x8111, "Cannot retreive IOC Page 8.")}), 0},
    {"IOC page 8 unreadable, the drive the alternate",
     [] {
         return hostWith(kIr, [](Bytes& b) {
             b.at(kAltForm) = 5;
             put(b, kAltDevice, 8, kC3E5S0Address);
         });
     },
     {"/c3/e5/s0", "set", "bootdrive=on"},
     R"([{"kind": "mpi", "minor": 1, "pageKey": "1/8", "iocStatus": "0x0022"}])",
     "Set Boot Drive Failed.",
     json::array({row("/c3/e5/s0", 0x8111, "Cannot retreive IOC Page 8.")}), 0},
    {"IOC page 8 unreadable outside an enclosure", [] { return defaultHost(); },
     {"/c2/s8", "set", "bootdrive=on"},
     R"([{"kind": "mpi", "minor": 0, "pageKey": "1/8", "iocStatus": "0x0022"}])",
     "Set Boot Drive Failed.", json::array({row("/c2/s8", 0x8111, "Cannot retreive IOC Page 8.")}),
     0},
    {"off whose write fails", [] { return defaultHost(); }, {"/c2/e0/s0", "set", "bootdrive=off"},
     R"([{"kind": "mpi", "minor": 0, "pageKey": "2/2", "action": 4, "iocStatus": "0x0020"}])",
     kReboot, json(), 1},
    {"a drive that is not there", [] { return defaultHost(); }, {"/c3/e5/s7", "set", "bootdrive=on"},
     nullptr, "No drive found!", json::array({row("/c3/e5/s7", -1, "Drive not found")}), 0},
};

TEST(IrDriveState, BootDriveRefusalsLeaveThePageAsItWas) {
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.what);
        const std::string scenario = c.scenario();
        e2e::HvkHost host(scenario);
        if (c.faults)
            host.faults(c.faults);
        const int minor = c.args[0].rfind("/c3", 0) == 0 ? kIr : kIt;
        std::vector<std::string> args = c.args;
        args.push_back("J");
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        expectHonestExit(r);
        const Outcome o = outcomeOf(r);
        EXPECT_EQ(o.status, "Failure") << r.out;
        EXPECT_EQ(o.description, c.description);
        if (!c.rows.is_null()) {
            EXPECT_EQ(o.rows, c.rows);
        } else if (c.faults) {
            EXPECT_EQ(o.rows.at(0).value("Status", ""), "Failure") << o.rows.dump();
        }
        EXPECT_EQ(biosWrites(host), c.writes);
        // Nothing kept changed (a write that went out carried the page as
        // read); a run that changed nothing keeps no state at all.
        const Bytes nvram = keptBios(host, minor, "nvram");
        if (!nvram.empty()) {
            EXPECT_EQ(nvram, scenarioBios(scenario, minor));
        }
    }
}

TEST(IrDriveState, BootDriveOutputMatchesItsGoldenFiles) {
    struct Case {
        std::vector<std::string> args;
        const char* golden;
        int exitCode;
    };
    const Case cases[] = {
        {{"/c3/e5/s0", "set", "bootdrive=on"}, "e5_s0_set_bootdrive_on", 0},
        {{"/c2/e0/s1", "set", "bootdrive=off"}, "c2_e0_s1_set_bootdrive_off", 255},
        {{"/c3/v0", "set", "bootdrive=on"}, "v0_set_bootdrive_on", 255},
    };
    for (const Case& c : cases)
        for (bool j : {false, true}) {
            SCOPED_TRACE(std::string(c.golden) + (j ? " J" : ""));
            e2e::HvkHost host(defaultHost());
            std::vector<std::string> args = c.args;
            if (j)
                args.push_back("J");
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            EXPECT_GOLDEN(std::string("ir/drive_state_") + c.golden + (j ? "_J" : "") + ".txt",
                          e2e::hostNeutral(r));
        }
}

TEST(IrDriveState, TheVolumeFormRecordsNothingAndSaysSo) {
    struct Case {
        std::vector<std::string> args;
        const char* description;
        json rows;
        int exitCode;
    };
    const Case cases[] = {
        {{"/c3/v0", "set", "bootdrive=on"}, "None",
         json::array({{{"Drive", "/c3/v0"}, {"Status", "Failure"}, {"ErrCd", 255},
                       {"ErrMsg", "Set Boot VD failed"}}}),
         255},
        {{"/c3/v0", "set", "bootdrive=off"}, "None",
         json::array({{{"Drive", "/c3/v0"}, {"Status", "Failure"}, {"ErrCd", 255},
                       {"ErrMsg", "Set Boot VD failed"}}}),
         255},
        {{"/c3/v5", "set", "bootdrive=on"}, "None",
         json::array({{{"VD", "/c3/v5"}, {"Status", "Failure"}, {"ErrCd", 255},
                       {"ErrMsg", "VD not found"}}}),
         255},
        // The HBA library holds no volume list.
        {{"/c2/v0", "set", "bootdrive=on"}, "Failed to get VD information", json(), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        e2e::HvkHost host(defaultHost());
        expectFailure(host, c.args, c.exitCode, c.description, &c.rows);
        EXPECT_EQ(biosWrites(host), 0);
    }
}

// On two volumes: several volumes are refused before any is read, and a
// read the volume form makes failing (the volume's page, its progress, BIOS
// page 2) is the row and leaves the adapter as it was.
TEST(IrDriveState, TheVolumeFormOnTwoVolumesReadsFirstAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* faults;
        const char* description;
        json rows;
        int exitCode;
    };
    const char* const kTwo = "Only one VD can be set/unset as Boot Drive.";
    const Case cases[] = {
        {"two named", {"/c3/v0,1", "set", "bootdrive=on"}, nullptr, kTwo, json(), 255},
        {"every volume", {"/c3/vall", "set", "bootdrive=off"}, nullptr, kTwo, json(), 255},
        {"two options", {"/c3/v1", "set", "bootdrive=on", "wrcache=wb"}, nullptr, "None",
         json::array({row("/c3/v1", -1, "Set Boot VD failed")}), 255},
        {"volume page unread", {"/c3/v1", "set", "bootdrive=on"},
         R"([{"kind": "mpi", "minor": 1, "pageKey": "8/1", "action": 1, "iocStatus": "0x0022"}])",
         "None",
         json::array({row("/c3/v1", 0x4022, "Failed to read VD information (status 0x4022)")}),
         34},
        {"progress unread", {"/c3/v0", "set", "bootdrive=off"},
         R"([{"kind": "mpi", "minor": 1, "function": "0x15", "iocStatus": "0x0004"}])", "None",
         json::array({row("/c3/v0", 0x4004, "Failed to read VD information (status 0x4004)")}), 4},
        {"BIOS page 2 unread", {"/c3/v1", "set", "bootdrive=on"},
         R"([{"kind": "mpi", "minor": 1, "pageKey": "2/2", "action": 1, "iocStatus": "0x0022"}])",
         "None", json::array({row("/c3/v1", 0x4022, "Failed to read BIOS page 2 (status 0x4022)")}),
         34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::HvkHost host(e2e::hvkFixture("ir-two-volumes"));
        ASSERT_EQ(host.run({"/c3", "show"}).exitCode, 0);
        const json before = host.adapterState(kIr);
        if (c.faults)
            host.faults(c.faults);
        expectFailure(host, c.args, c.exitCode, c.description, &c.rows);
        EXPECT_EQ(biosWrites(host), 0);
        EXPECT_EQ(host.adapterState(kIr)["volumes"], before["volumes"]);
        EXPECT_EQ(host.adapterState(kIr)["pages"], before["pages"]);
    }
}

// --- offline, online and the rebuild --------------------------------------

json volumeState(const e2e::HvkHost& host) {
    const json ir = host.adapterState(kIr);
    return ir.contains("volumes") ? ir["volumes"][0] : json::object();
}

TEST(IrDriveState, OfflineOnlineAndTheRebuildToCompletion) {
    e2e::HvkHost host(defaultHost());
    auto step = [&](std::vector<std::string> args, const char* golden, int exitCode = 0) {
        SCOPED_TRACE(golden);
        const e2e::RunResult r = host.run(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, exitCode) << r.out;
        EXPECT_GOLDEN(std::string("ir/drive_state_") + golden + ".txt", e2e::hostNeutral(r));
    };
    step({"/c3/e5/s1", "set", "offline"}, "e5_s1_set_offline");
    EXPECT_EQ(volumeState(host).value("state", ""), "degraded");
    step({"/c3/vall", "show"}, "vall_show_offline");
    step({"/c3/e5/s1", "show"}, "e5_s1_show_offline");

    step({"/c3/e5/s1", "set", "online"}, "e5_s1_set_online");
    EXPECT_TRUE(volumeState(host)["operations"].contains("resync")) << volumeState(host).dump();
    step({"/c3/vall", "show"}, "vall_show_rebuilding");
    step({"/c3/e5/s1", "show"}, "e5_s1_show_rebuilding");

    // The resync runs 3600 s from where the online run left the clock, which
    // its own waits moved on a little: an hour and a bit ends it.
    const e2e::CtlResult moved = e2e::hvksimctl("--dir " + host.simDir + " advance 3900");
    ASSERT_EQ(moved.exitCode, 0) << moved.out;
    step({"/c3/vall", "show"}, "vall_show_rebuilt");
    step({"/c3/e5/s1", "show"}, "e5_s1_show_rebuilt");
    EXPECT_EQ(volumeState(host).value("state", ""), "optimal");
    EXPECT_FALSE(volumeState(host).contains("operations"));
}

TEST(IrDriveState, DriveStateRefusals) {
    struct Case {
        std::vector<std::string> args;
        std::string description;
        json rows;
        int exitCode;
        const char* faults = nullptr;
    };
    const Case cases[] = {
        // The HBA library's adapter has no volumes.
        {{"/c2/e0/sall", "set", "offline"}, "Unsupported command", json(), 255},
        // The adapter refuses the RAID action.
        // (0x4020: the IOC status as the library passes it up; the exit code
        // is its low byte.)
        {{"/c3/e5/s1", "set", "offline"}, "Set Drive Offline Failed.",
         json::array({row("/c3/e5/s1", 0x4020, "Set drive offline failed")}), 0x20,
         R"([{"kind": "mpi", "minor": 1, "function": "0x15", "iocStatus": "0x0020"}])"},
        // A named drive that is not there fails; only "every drive" may be empty.
        {{"/c3/e5/s7", "set", "online"}, "No drive found!",
         json::array({row("/c3/e5/s7", -1, "Drive not found")}), 255},
        // A drive named that is not there refuses the one that is.
        {{"/c3/e5/s1,7", "set", "offline"}, "Set Drive Offline Failed.",
         json::array({row("/c3/e5/s7", -1, "Drive not found"),
                      row("/c3/e5/s1", -1, "Not changed: another drive is refused.")}),
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2] + (c.faults ? " with faults" : ""));
        e2e::HvkHost host(defaultHost());
        if (c.faults)
            host.faults(c.faults);
        expectFailure(host, c.args, c.exitCode, c.description, c.rows.is_null() ? nullptr : &c.rows);
        if (c.faults) {
            // The adapter refused: the member is as it was.
            EXPECT_EQ(volumeState(host).value("state", "optimal"), "optimal");
        }
        if (c.args[0] == "/c2/e0/sall") {
            EXPECT_EQ(raidActions(host), 0);
        }
    }
}

}  // namespace
