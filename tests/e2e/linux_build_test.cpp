// A build for a real host (the linux binding of the platform seam) on a
// machine where neither the installed RAID access library nor the adapter
// driver is: the tool finds no controller at all, not even with the
// simulated library lying beside it, says nothing of the library it did not
// find, and leaves no stand-in state behind. A library that is there and
// will not serve is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/SpawnProcess.h"

namespace fs = std::filesystem;

namespace {

TEST(LinuxBuild, TheSimulatedRaidLibraryBesideTheToolIsNotLoaded) {
#ifndef TOVRANE_RAID_REDIRECT
    GTEST_SKIP() << "a development build loads the simulated library from beside the tool";
#else
    if (fs::exists("/opt/tovrane/lib64/libcorbelix.so"))
        GTEST_SKIP() << "this machine has the RAID access library installed";
    // The build keeps the simulated library out of the tool's folder...
    EXPECT_FALSE(fs::exists(fs::path(TOVRANE_BIN).parent_path() / "libcorbelix.so"));

    // ...and a copy of the tool with the library put beside it by hand does
    // not take it either.
    const fs::path bin = e2e::makeTempDir();
    fs::copy_file(TOVRANE_BIN, bin / "tovrane");
    fs::copy_file(TOVRANE_SIM_RAID_LIBRARY, bin / "libcorbelix.so");
    const std::string home = e2e::makeTempDir();
    const std::string work = e2e::makeTempDir();
    for (const char* command : {"help", "show", "/call show"}) {
        SCOPED_TRACE(command);
        const std::string args = std::string(command) + " J";
        std::vector<std::string> argv = {(bin / "tovrane").string()};
        for (size_t at = 0; at < args.size();) {
            const size_t space = args.find(' ', at);
            argv.push_back(args.substr(at, space - at));
            at = space == std::string::npos ? args.size() : space + 1;
        }
        const testsupport::Spawned r = testsupport::spawnAndWait(
            argv,
            testsupport::childEnvironment({"HOME=" + home, "XDG_STATE_HOME=" + home + "/state"},
                                          {"TOVRANE_SIM_DIR", "TOVRANE_SIM_SCENARIO", "LD_PRELOAD"}),
            work, "", 120);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(e2e::xmlProblems(r.out), "") << r.out;
        // No simulated RAID controller, no simulated adapter.
        EXPECT_EQ(r.out.find("KXRAID"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\"Ctl\""), std::string::npos) << r.out;
        // A host without the RAID access library is an ordinary host.
        EXPECT_EQ(r.err, "");
    }
    // The stand-in's state folder (under XDG_STATE_HOME, else the home
    // folder) was never made.
    EXPECT_FALSE(fs::exists(fs::path(home) / "state" / "tovrane-sim"));
    EXPECT_FALSE(fs::exists(fs::path(home) / ".local"));
#endif
}

TEST(LinuxBuild, AnInstalledLibraryThatDoesNotServeIsReported) {
#ifndef TOVRANE_RAID_REDIRECT
    GTEST_SKIP() << "the installed library's path is handed another file only in this build";
#else
    if (fs::exists("/opt/tovrane/lib64/libcorbelix.so"))
        GTEST_SKIP() << "this machine has the RAID access library installed";
    const fs::path dir = e2e::makeTempDir();
    const fs::path notLibrary = dir / "libcorbelix.so";
    { std::ofstream(notLibrary) << "not a shared object\n"; }
    struct Case {
        const char* what;
        std::string file;      // what the installed path holds
        const char* reported;  // a part of the one line on standard error
    };
    const Case cases[] = {
        {"a file that is no shared object", notLibrary.string(), "libcorbelix.so"},
        // A shared object of the build that has no entry of the library.
        {"a library without the entry", TOVRANE_RAID_REDIRECT, "no entry ProcessLibCommand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::RunOptions options;
        options.env["TOVRANE_TEST_RAID_LIBRARY"] = c.file;
        const e2e::RunResult r = e2e::run({"show", "J"}, options);
        EXPECT_EQ(e2e::xmlProblems(r.out), "") << r.out;
        EXPECT_EQ(r.out.find("KXRAID"), std::string::npos) << r.out;
        // The report leads standard error (the shut-down of a library
        // without its entry adds a line of its own).
        EXPECT_NE(r.err.find(c.reported), std::string::npos) << r.err;
        EXPECT_LT(r.err.find(c.reported), r.err.find('\n')) << r.err;
    }
#endif
}

}  // namespace
