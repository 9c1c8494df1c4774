// The integrated-RAID adapter /c3 of the default host: its reports against
// golden files (controller, enclosures, drives, PHYs, events), locate,
// restart and event deletion, and its firmware: a newer image flashed and
// running after the reset, refused images that leave the running firmware
// as it was, and the uploads of the firmware and NVDATA regions. The host
// clock stands still under libfaketime, so that times hold in the goldens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"
#include "tests/support/MpiImageBuilder.h"

namespace {

using json = nlohmann::ordered_json;

// Every run of an IrHost is pinned to this instant, so a golden that prints a time depends on it;
// a new value here means new goldens for those reports.
const char* const kNow = "2026-03-14 15:09:26";

// The default host in a state folder of its own, its runs at a stopped
// clock in UTC, each in a fresh working folder holding `files`.
struct IrHost : e2e::HvkHost {
    IrHost() : HvkHost(e2e::hvkFixture("default-host")) {}

    // Hides the base's run, so a plain host.run in these tests goes through the stopped clock.
    // `files` maps a file name to its contents; the command then names the file without a folder,
    // as file=ir.rom does.
    e2e::RunResult run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files = {}) const {
        return runStoppedAt(kNow, args, files);
    }
};

struct Status {
    std::string status, description;
};

// Needs the output of a run given J. An absent block or key comes back as empty text, so the
// caller's comparison fails with a readable message instead of an exception ending the test.
Status statusOf(const e2e::RunResult& r) {
    const nlohmann::json block = e2e::blockOf(r);
    const nlohmann::json status = block.value("Command Status", nlohmann::json::object());
    return {status.value("Status", ""), status.value("Description", "")};
}

// Built from the iterators, so zero bytes inside an image are kept and the length stays exact.
// Both the files handed to a run and the uploads compared later rely on that.
std::string asText(const std::vector<U8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The running firmware version /c3 show reports.
std::string firmwareVersion(const IrHost& host) {
    // Runs a show of its own on each call, which adds lines to the transcript; take transcript
    // positions after calling it. The result is empty when the report has no such field.
    const nlohmann::json block = e2e::blockOf(host.run({"/c3", "show", "J"}));
    return block.value("Response Data", nlohmann::json::object()).value("FW Version", "");
}

TEST(IrShow, ReportsMatchTheirGoldenFiles) {
    struct Case {
        std::vector<std::string> args;
        const char* golden;  // under golden/ir
    };
    const Case cases[] = {
        {{"/c3", "show"}, "c3_show"},
        {{"/c3", "show", "J"}, "c3_show_J"},
        {{"/c3", "show", "all"}, "c3_show_all"},
        {{"/c3/eall", "show", "all"}, "c3_eall_show_all"},
        {{"/c3/eall/sall", "show", "all"}, "c3_eall_sall_show_all"},
        {{"/c3/pall", "show"}, "c3_pall_show"},
        {{"/c3", "show", "events"}, "c3_show_events"},
        {{"/c3/e5/s2", "start", "locate"}, "c3_e5_s2_start_locate"},
        {{"/c3", "restart"}, "c3_restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // A host for each case, because locate, restart and the reports would otherwise share one
        // state and the goldens would depend on the order of the table.
        const IrHost host;
        const e2e::RunResult r = host.run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // The case named c3_show is compared with ir/c3_show.txt, after hostNeutral has been
        // applied to the run.
        EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutral(r));
    }
}

TEST(IrShow, CallShowListsTheIrAdapterAfterTheItAdapter) {
    const IrHost host;
    const e2e::RunResult r = host.run({"/call", "show", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> controllers;
    // With exceptions turned off, output that is not JSON gives a discarded value, which is no
    // object, so the next check fails and prints what the tool said.
    const nlohmann::json doc = nlohmann::json::parse(e2e::payload(r.out), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << r.out;
    for (const nlohmann::json& b : doc["Controllers"])
        controllers.push_back(b["Command Status"].value("Controller", nlohmann::json()).dump());
    const std::vector<std::string> expected = {"0", "1", "2", "3"};
    EXPECT_EQ(controllers, expected);
}

TEST(IrShow, DeletedEventsAreNoLongerShown) {
    const IrHost host;
    const e2e::RunResult before = host.run({"/c3", "show", "events"});
    ASSERT_EQ(before.exitCode, 0) << before.out;
    // The event has to be there first, or its absence after the deletion would prove nothing.
    EXPECT_NE(before.out.find("Created LD 00"), std::string::npos) << before.out;
    const e2e::RunResult del = host.run({"/c3", "delete", "events", "J"});
    EXPECT_EQ(del.exitCode, 0) << del.out;
    EXPECT_EQ(statusOf(del).description, "Delete Events Succeeded.");
    const e2e::RunResult after = host.run({"/c3", "show", "events"});
    EXPECT_EQ(after.exitCode, 0) << after.out;
    EXPECT_EQ(after.out.find("Created LD 00"), std::string::npos) << after.out;
}

TEST(IrShow, LocateSetsAndClearsTheSlotsIdentifyIndication) {
    const IrHost host;
    // The order matters: both runs share one host, so the stop meets the slot that the start has
    // just set.
    for (const char* verb : {"start", "stop"}) {
        SCOPED_TRACE(verb);
        const e2e::RunResult r = host.run({"/c3/e5/s2", verb, "locate", "J"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r).status, "Success") << r.out;
    }
    const e2e::RunResult missing = host.run({"/c3/e5/s7", "start", "locate", "J"});
    EXPECT_NE(missing.exitCode, 0) << missing.out;
    EXPECT_EQ(statusOf(missing).status, "Failure") << missing.out;
}

// --- firmware ------------------------------------------------------------------------------

// Kept out of line: inlined, gcc takes the default device list for unset.
[[gnu::noinline]] mpibuild::IrFirmware newer() {
    // A description the adapter accepts as it stands. The refusal cases start from it and alter
    // it, so fields not set here keep the builder's defaults.
    mpibuild::IrFirmware f;
    f.firmware = {25, 0, 0, 0};
    f.nvdata = {25, 0, 0, 0};
    f.size = 40000;
    return f;
}

TEST(IrFlash, ANewerImageRunsAfterTheReset) {
    const IrHost host;
    const std::string before = firmwareVersion(host);
    ASSERT_FALSE(before.empty());
    const e2e::RunResult r = host.run({"/c3", "download", "file=ir.rom", "J"},
                                      {{"ir.rom", asText(mpibuild::irFirmware(newer()))}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r).status, "Success") << r.out;
    // No restart is sent by the test: the version is read straight after the download command.
    // Each part is shown with two digits, so {25, 0, 0, 0} reads 25.00.00.00.
    EXPECT_EQ(firmwareVersion(host), "25.00.00.00");
    // The firmware region now holds the image flashed.
    const e2e::RunResult up = host.run({"/c3", "get", "firmware", "file=fw.bin", "J"});
    ASSERT_EQ(up.exitCode, 0) << up.out;
    ASSERT_TRUE(up.files.count("fw.bin"));
    // Building the image again must give the same bytes. The comparison covers the whole file, so
    // padding after the image would fail it too.
    EXPECT_EQ(up.files.at("fw.bin"), asText(mpibuild::irFirmware(newer())));
}

TEST(IrFlash, RefusedImagesLeaveTheRunningFirmware) {
    struct Case {
        const char* name;
        void (*damage)(mpibuild::IrFirmware&);
        bool noverchk;
    };
    const Case cases[] = {
        {"another product", [](mpibuild::IrFirmware& f) { f.productId = 0x2221; }, false},
        {"bad checksum", [](mpibuild::IrFirmware& f) { f.badChecksum = true; }, false},
        {"older without noverchk", [](mpibuild::IrFirmware& f) { f.firmware = {19, 0, 0, 0}; }, false},
        {"the same major with an older NVDATA", [](mpibuild::IrFirmware& f) {
             // The firmware version has to change as well, since newer() carries major 25 and this
             // case is about major 24 with NVDATA 9 behind it.
             f.firmware = {24, 0, 5, 0};
             f.nvdata = {9, 0, 0, 0};
         }, false},
        {"no supported device", [](mpibuild::IrFirmware& f) { f.devices = {{0x0097, 0, 0, 0xFF}}; }, false},
        {"NVDATA signature", [](mpibuild::IrFirmware& f) { f.nvdataSignature = 0x12345678; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IrHost host;
        const std::string before = firmwareVersion(host);
        mpibuild::IrFirmware f = newer();
        // Changes the description, not finished bytes; irFirmware builds the image from it
        // afterwards.
        c.damage(f);
        std::vector<std::string> args = {"/c3", "download", "file=ir.rom"};
        if (c.noverchk)
            args.push_back("noverchk");
        args.push_back("J");
        // Taken after the version read and before the download. If that read left 30 lines, the
        // loop below starts at index 30, the first line of the download.
        const size_t from = host.transcript().size();
        const e2e::RunResult r = host.run(args, {{"ir.rom", asText(mpibuild::irFirmware(f))}});
        EXPECT_NE(r.exitCode, 0) << r.out;
        const Status s = statusOf(r);
        EXPECT_EQ(s.status, "Failure") << r.out;
        EXPECT_FALSE(s.description.empty()) << r.out;
        // No FW DOWNLOAD reached the adapter, and it runs what it ran.
        const std::vector<nlohmann::json> lines = host.transcript();
        // Lines without a function compare as empty text and pass.
        for (size_t i = from; i < lines.size(); ++i)
            EXPECT_NE(lines[i].value("function", ""), "0x09") << lines[i].dump();
        EXPECT_EQ(firmwareVersion(host), before);
    }
}

TEST(IrFlash, AnOlderImageIsFlashedOnlyWithNoverchk) {
    const IrHost host;
    mpibuild::IrFirmware older;
    // Still above the lowest version the adapter takes (22).
    older.firmware = {23, 0, 0, 0};
    older.nvdata = {23, 0, 0, 0};
    const std::string image = asText(mpibuild::irFirmware(older));
    // The same image goes twice to the same host, so noverchk alone accounts for the different
    // outcome.
    const e2e::RunResult refused = host.run({"/c3", "download", "file=ir.rom", "J"}, {{"ir.rom", image}});
    EXPECT_NE(refused.exitCode, 0) << refused.out;
    const e2e::RunResult r =
        host.run({"/c3", "download", "file=ir.rom", "noverchk", "J"}, {{"ir.rom", image}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r).status, "Success") << r.out;
    EXPECT_EQ(firmwareVersion(host), "23.00.00.00");
}

TEST(IrFlash, UploadsHoldTheRegions) {
    const IrHost host;
    const e2e::RunResult fw = host.run({"/c3", "get", "firmware", "file=fw.bin", "J"});
    ASSERT_EQ(fw.exitCode, 0) << fw.out;
    // Checked before at(), which throws on a missing name.
    ASSERT_TRUE(fw.files.count("fw.bin"));
    const e2e::RunResult nv = host.run({"/c3", "get", "nvdata", "file=nv.bin", "J"});
    ASSERT_EQ(nv.exitCode, 0) << nv.out;
    ASSERT_TRUE(nv.files.count("nv.bin"));
    // The NVDATA upload is the NVDATA image the firmware region chains to.
    const std::string& region = fw.files.at("fw.bin");
    const std::string& nvdata = nv.files.at("nv.bin");
    // Searching for an empty string succeeds at position 0, so without this check an empty upload
    // would pass the search below.
    ASSERT_FALSE(nvdata.empty());
    // The position inside the region is left open; only an unbroken copy of the whole upload is
    // required.
    EXPECT_NE(region.find(nvdata), std::string::npos);
}

}  // namespace
