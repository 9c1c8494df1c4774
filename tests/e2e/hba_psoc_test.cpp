// /c2 download psoc of the IT adapter through the real binary and the
// stand-in's bootloader: the dual image goes into the inactive application
// and takes over after its verify; the single image is written in place;
// each failing bootloader ends the run failed, with the bootloader left and
// the bus given back; a damaged image sends nothing to the bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"
#include "tests/support/PsocImageBuilder.h"

namespace {

using e2e::blockOf;
using nlohmann::json;

const char* const kSuccess =
    "CRITICAL! PSoC programming successful. Please power cycle the system for changes to take "
    "effect.";

std::string imageFile(const std::vector<uint8_t>& image) {
    const std::string path = e2e::makeTempDir() + "/psoc.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return path;
}

e2e::RunResult download(const e2e::HvkHost& host, const std::vector<uint8_t>& image) {
    return host.run({"/c2", "download", "psoc", "file=" + imageFile(image), "J"});
}

// The bus actions and bootloader commands of every run so far.
struct Bus {
    std::vector<std::string> actions, commands;
};
Bus bus(const e2e::HvkHost& host) {
    Bus b;
    for (const json& line : host.transcript()) {
        if (!line.contains("istwiAction"))
            continue;
        b.actions.push_back(line["istwiAction"]);
        if (line.contains("psocCommand"))
            b.commands.push_back(line["psocCommand"]);
    }
    return b;
}

// The bootloader commands end with the exit and the one question after it
// that finds the application running (an idle bus).
bool endsLeft(const std::vector<std::string>& commands) {
    return commands.size() >= 2 && commands[commands.size() - 2] == "0x3B" &&
           commands.back() == "0x32";
}

json psocKept(const e2e::HvkHost& host) {
    return host.adapterState().value("images", json::object()).value("psoc", json::object());
}

bool active(const json& psoc, size_t app) {
    return psoc["bootloader"]["applications"][app].value("active", false);
}

TEST(HbaPsoc, DualImageTakesOverAfterItsVerify) {
    e2e::HvkHost host(e2e::hvkFixture("default-host"));
    const e2e::RunResult r = download(host, psocbuild::defaultDualImage());
    EXPECT_XML_OK(r);
    const json status = blockOf(r)["Command Status"];
    EXPECT_EQ(status["Status"], "Success") << r.out;
    EXPECT_EQ(status["Description"], kSuccess);
    EXPECT_EQ(r.exitCode, 0);
    const json psoc = psocKept(host);
    EXPECT_TRUE(active(psoc, 1));
    EXPECT_FALSE(active(psoc, 0));
    EXPECT_EQ(psoc["bootloader"]["applications"][1]["rows"].size(), 24u);
    EXPECT_FALSE(psoc.value("reserved", true));
    EXPECT_FALSE(psoc["bootloader"].value("entered", false));
    const Bus b = bus(host);
    ASSERT_FALSE(b.commands.empty());
    EXPECT_EQ(b.commands.front(), "0x38");
    EXPECT_TRUE(endsLeft(b.commands));

    // The next image goes into application 0, which no longer runs.
    const e2e::RunResult again = download(host, psocbuild::defaultDualImage(9));
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_TRUE(active(psocKept(host), 0));
}

TEST(HbaPsoc, SingleImageIsWrittenInPlace) {
    e2e::HvkHost host(e2e::hvkFixture("psoc-single"));
    const e2e::RunResult r = download(host, psocbuild::defaultSingleImage());
    EXPECT_XML_OK(r);
    EXPECT_EQ(blockOf(r)["Command Status"]["Description"], kSuccess) << r.out;
    EXPECT_EQ(r.exitCode, 0);
    const json psoc = psocKept(host);
    EXPECT_EQ(psoc["bootloader"]["applications"][0]["rows"].size(), 48u);
    EXPECT_FALSE(psoc.value("reserved", true));
}

struct FailingBootloader {
    const char* fixture;
    bool started;       // the bootloader was entered, so it is left again
    const char* taken;  // what the description adds of the rows the bootloader took
};

TEST(HbaPsoc, FailingBootloadersEndFailedWithTheBusReleased) {
    const FailingBootloader cases[] = {
        {"psoc-silent", false, ""},
        {"psoc-wrong-silicon", false, ""},
        {"psoc-keyed", false, ""},
        {"psoc-protected-row", true, ""},
        {"psoc-status-fails", true, ""},
        {"psoc-verify-fails", true,
         " Application 1 took 24 rows and failed its verify; application 0 is active again."},
    };
    for (const FailingBootloader& c : cases) {
        SCOPED_TRACE(c.fixture);
        e2e::HvkHost host(e2e::hvkFixture(c.fixture));
        const e2e::RunResult r = download(host, psocbuild::defaultDualImage());
        EXPECT_XML_OK(r);
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_EQ(status["Description"], std::string("PSoC programming failed.") + c.taken);
        EXPECT_NE(r.exitCode, 0);
        const json psoc = psocKept(host);
        EXPECT_FALSE(psoc.value("reserved", true)) << "the bus is given back";
        EXPECT_TRUE(active(psoc, 0)) << "the running application stays";
        EXPECT_FALSE(psoc["bootloader"].value("entered", false)) << "the bootloader is left";
        const Bus b = bus(host);
        EXPECT_EQ(std::count(b.commands.begin(), b.commands.end(), "0x38"), c.started ? 1 : 10);
        if (c.started) {
            EXPECT_TRUE(endsLeft(b.commands));
            EXPECT_FALSE(psoc["bootloader"].value("entered", false));
        }
    }
}

// The exit packet that does not reach the bootloader, sent twice, leaves the
// PSoC in it, running no application: the download fails and says so and
// what the bootloader took, with the bus given back.
TEST(HbaPsoc, ABootloaderNotLeftFailsTheDownload) {
    // Which bus write carries the exit, as a clean run sends it.
    size_t exitWrite = 0;
    {
        e2e::HvkHost clean(e2e::hvkFixture("default-host"));
        ASSERT_EQ(download(clean, psocbuild::defaultDualImage()).exitCode, 0);
        size_t writes = 0;
        for (const json& line : clean.transcript()) {
            if (line.value("istwiAction", "") != "0x02")
                continue;
            ++writes;
            if (line.value("psocCommand", "") == "0x3B")
                exitWrite = writes;
        }
        ASSERT_NE(exitWrite, 0u);
    }
    for (const char* effect : {R"("errno":"EBUSY")", R"("noReply":true)"}) {
        SCOPED_TRACE(effect);
        e2e::HvkHost host(e2e::hvkFixture("default-host"));
        host.faults(std::string(R"([{"kind":"mpi","function":"0x17","opcode":2,"call":)") +
                    std::to_string(exitWrite) + R"(,"times":2,)" + effect + "}]");
        const e2e::RunResult r = download(host, psocbuild::defaultDualImage());
        host.faults("[]");
        EXPECT_XML_OK(r);
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure") << r.out;
        EXPECT_EQ(status["Description"],
                  "PSoC programming failed: the PSoC bootloader could not be seen to have been "
                  "left; if it was not, the PSoC runs no application until the system is power "
                  "cycled. Application 1 was written, verified and set active.");
        EXPECT_NE(r.exitCode, 0);
        const json psoc = psocKept(host);
        EXPECT_TRUE(psoc["bootloader"].value("entered", false)) << psoc.dump();
        EXPECT_FALSE(psoc.value("reserved", true)) << "the bus is given back";
    }
}

// A bus access that fails once is made once more: a refused or unanswered
// write never reached the bootloader and a failed read left its answer
// waiting, so the run ends as a clean one. An answer that stays cut is no
// start, and the bootloader it entered is left again.
// Which write or read (counted apart, as a rule naming the action counts
// them) carries a bootloader command, or the answer read right after it, in
// a clean run.
struct BusCalls {
    std::map<std::string, size_t> writeOf, answerOf;
};
BusCalls busCallsOfACleanRun() {
    BusCalls calls;
    e2e::HvkHost clean(e2e::hvkFixture("default-host"));
    EXPECT_EQ(download(clean, psocbuild::defaultDualImage()).exitCode, 0);
    size_t writes = 0, reads = 0;
    std::string last;
    for (const json& line : clean.transcript()) {
        const std::string action = line.value("istwiAction", "");
        if (action == "0x02") {
            ++writes;
            last = line.value("psocCommand", "");
            calls.writeOf[last] = writes;
        } else if (action == "0x01" && line.value("adapter", -1) == 0) {
            ++reads;
            calls.answerOf[last] = reads;
        }
    }
    return calls;
}

TEST(HbaPsoc, ABusAccessThatFailsOnceIsMadeAgain) {
    BusCalls bc = busCallsOfACleanRun();
    auto& writeOf = bc.writeOf;
    auto& answerOf = bc.answerOf;
    const auto call = [](size_t n) { return std::to_string(n); };
    const struct {
        const char* what;
        std::string rule;
        bool succeeds;
    } cases[] = {
        {"the exit write refused once",
         R"("opcode":2,"call":)" + call(writeOf["0x3B"]) + R"(,"errno":"EBUSY")", true},
        {"the set active answer unread once",
         R"("opcode":1,"call":)" + call(answerOf["0x36"]) + R"(,"errno":"ENOTTY")", true},
        {"the question after the exit unanswered once",
         R"("opcode":1,"call":)" + call(answerOf["0x32"]) + R"(,"noReply":true)", true},
        {"every answer cut from the enter's",
         R"("opcode":1,"call":)" + call(answerOf["0x38"]) + R"(,"times":100000,"shortData":7)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::HvkHost host(e2e::hvkFixture("default-host"));
        host.faults(R"([{"kind":"mpi","adapter":0,"function":"0x17",)" + c.rule + "}]");
        const e2e::RunResult r = download(host, psocbuild::defaultDualImage());
        std::ifstream firedFile(host.simDir + "/hvk-faults-fired.json");
        const json fired = json::parse(firedFile, nullptr, false);
        host.faults("[]");
        EXPECT_XML_OK(r);
        EXPECT_GE(fired.at(0).value("fired", 0), 1) << fired.dump();
        EXPECT_EQ(r.exitCode == 0, c.succeeds) << r.out;
        const json psoc = psocKept(host);
        EXPECT_EQ(active(psoc, 1), c.succeeds) << psoc.dump();
        EXPECT_NE(active(psoc, 0), c.succeeds);
        EXPECT_FALSE(psoc["bootloader"].value("entered", false)) << psoc.dump();
        EXPECT_FALSE(psoc.value("reserved", true));
    }
}

// A run that fails after rows went out says what the bootloader took of it
// and which application is active.
TEST(HbaPsoc, AFailureAfterTheRowsSaysWhatTheBootloaderTook) {
    BusCalls bc = busCallsOfACleanRun();
    const struct {
        const char* what;
        std::string rule;
        bool newActive;
        const char* taken;
    } cases[] = {
        {"the set active refused",
         R"("opcode":2,"call":)" + std::to_string(bc.writeOf["0x36"]) +
             R"(,"times":2,"iocStatus":"0x0004")",
         false, "Application 1 took 24 rows; whether it was set active could not be told."},
        {"the set active answer never heard",
         R"("opcode":1,"call":)" + std::to_string(bc.answerOf["0x36"]) + R"(,"times":2,"noReply":true)",
         true, "Application 1 took 24 rows; whether it was set active could not be told."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::HvkHost host(e2e::hvkFixture("default-host"));
        host.faults(R"([{"kind":"mpi","adapter":0,"function":"0x17",)" + c.rule + "}]");
        const e2e::RunResult r = download(host, psocbuild::defaultDualImage());
        host.faults("[]");
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = blockOf(r)["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        EXPECT_EQ(status["Description"], std::string("PSoC programming failed. ") + c.taken);
        const json psoc = psocKept(host);
        EXPECT_EQ(active(psoc, 1), c.newActive) << psoc.dump();
        EXPECT_FALSE(psoc["bootloader"].value("entered", false));
        EXPECT_FALSE(psoc.value("reserved", true));
    }
}

TEST(HbaPsoc, DamagedImageSendsNothingToTheBus) {
    e2e::HvkHost host(e2e::hvkFixture("default-host"));
    psocbuild::DualImage d;
    d.app0 = psocbuild::application(psocbuild::kApp0First, psocbuild::kApp0Last, 1).text();
    d.app1 = psocbuild::application(psocbuild::kApp1First, psocbuild::kApp1Last, 2).text();
    d.secondOffset = 0x7FFFFFF0u;
    const e2e::RunResult r = download(host, psocbuild::dualImage(d));
    EXPECT_XML_OK(r);
    EXPECT_EQ(blockOf(r)["Command Status"]["Description"], "PSoC programming failed.");
    EXPECT_NE(r.exitCode, 0);
    for (const std::string& a : bus(host).actions)
        EXPECT_NE(a, "0x02") << "no packet was written";
}

// The bus reservation is the run's: a run whose release fails leaves the
// next runs free to reserve, so they still show the PSoC's identity.
TEST(HbaPsoc, AFailedReleaseLeavesTheNextRunsTheirPsocLines) {
    e2e::HvkHost host(e2e::hvkFixture("default-host"));
    auto psocLines = [&] {
        const json data = blockOf(host.run({"/c2", "show", "J"}))["Response Data"];
        return std::make_pair(data.value("PSOC FW Version", ""), data.value("PSOC Part Number", ""));
    };
    const auto shown = std::make_pair(std::string("0x0007"), std::string("12345"));
    ASSERT_EQ(psocLines(), shown);
    host.faults(R"([{"kind":"mpi","function":"0x17","opcode":17,"iocStatus":"0x0004"}])");
    host.run({"/c2", "show"});
    const Bus b = bus(host);
    ASSERT_NE(std::find(b.actions.begin(), b.actions.end(), "0x11"), b.actions.end());
    host.faults("[]");
    EXPECT_EQ(psocLines(), shown);
    EXPECT_EQ(psocLines(), shown);
    EXPECT_FALSE(psocKept(host).value("reserved", false));
}

}  // namespace
