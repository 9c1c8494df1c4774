// Controller self-tests against the simulator: the self-check with and
// without results, the PHY loopback test and its per-PHY report objects,
// and the requests and refusals of both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/PeriphSupport.h"

using namespace periphtest;

namespace {

// Bit 30 of the capability word, as the text a scenario takes. With it set the self-check request
// carries 1 in word 1; with "0x00000000" that word stays 0 and no results are built.
constexpr const char* kDiagResults = "0x40000000";  // adapterOperations2.supportDiagResults


// One entry passes, one fails, and one gives its test as the number 9 instead of a word.
// Reordering them changes the golden text.
Json selfCheckTests() {
    return {{"selfCheck",
             {{{"test", "XOR"}, {"name", "XOR engine"}, {"passed", true}},
              {{"test", "MEMORY"}, {"name", "Cache memory"}, {"passed", false}},
              {{"test", 9}, {"name", "Vendor test"}, {"passed", true}}}}};
}

// Joins the status and the dumped array into one string, so one comparison covers both. The array
// is dumped even when withArray is false; startDiag then gets a null pointer and the dump stays
// "[\n]".
std::string runSelfCheck(const SimHost& host, bool withArray) {
    return host.run([withArray] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        json::Array results;
        // 300 is 0x012c, which the mailbox shows low byte first as 2c010000.
        const int status = data->startDiag(300, withArray ? &results : nullptr);
        return std::to_string(status) + " " + dumpArray(results);
    });
}

}  // namespace

TEST(AdapterDiagnostics, SelfCheckReportsEachTestInTheAnswersOrder) {
    SimHost host(adaptertest::oneController(
        {{"capabilities", {{"adapterOperations2", kDiagResults}}}, {"diagnostics", selfCheckTests()}}));
    EXPECT_FIXTURE_GOLDEN("adapter/self_check_results.txt", runSelfCheck(host, true));
    // The whole duration in word 0, results asked for in word 1.
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_SELF_CHECK),
              (std::vector<std::string>{"2c0100000100000000000000 read 204800 0"}));
}

// Word 1 follows the capability, not the array: with no array given the request still asks for
// results (01000000). The 204800-byte read is the same in both cases.
TEST(AdapterDiagnostics, SelfCheckWithoutResultsOrArrayBuildsNothing) {
    struct Case {
        const char* name;
        const char* capability;
        bool withArray;
        const char* mbox;
    };
    const Case cases[] = {
        {"no results announced", "0x00000000", true, "2c0100000000000000000000"},
        {"no array given", kDiagResults, false, "2c0100000100000000000000"},
    };
    for (const Case& c : cases) {
        SimHost host(adaptertest::oneController({{"capabilities", {{"adapterOperations2", c.capability}}},
                                                 {"diagnostics", selfCheckTests()}}));
        EXPECT_EQ(runSelfCheck(host, c.withArray), "0 [\n]") << c.name;
        EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_SELF_CHECK),
                  (std::vector<std::string>{std::string(c.mbox) + " read 204800 0"}))
            << c.name;
    }
}

TEST(AdapterDiagnostics, SelfCheckFailuresAppendNothing) {
    // A refused self-check returns its status; without the controller
    // information nothing is sent at all.
    struct Case {
        U32 opcode;
        size_t selfChecks;
    };
    // Both faults carry status 0x39, which comes back as 57. The number of self-checks sent tells
    // them apart, because a failed KX_DCMD_CTRL_GET_INFO ends the call before the self-check goes
    // out.
    for (const Case c : {Case{KX_DCMD_CTRL_DIAG_SELF_CHECK, 1}, Case{KX_DCMD_CTRL_GET_INFO, 0}}) {
        SimHost host(withFaults(
            adaptertest::oneController({{"capabilities", {{"adapterOperations2", kDiagResults}}},
                                        {"diagnostics", selfCheckTests()}}),
            failOn(c.opcode, 1, 0x39)));
        EXPECT_EQ(runSelfCheck(host, true), "57 [\n]");
        EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_SELF_CHECK).size(), c.selfChecks);
    }
}

namespace {

// Four loopback entries stand against a table of eight PHYs. 4000000000 fits an unsigned 32-bit
// number but not a signed one, so a signed conversion would show as negative. The second entry
// fails on an enabled PHY, the third on a disabled one.
Json loopbackController() {
    return adaptertest::oneController(
        {{"records", phyTable(8)},
         {"diagnostics",
          {{"phyLoopback",
            {{{"linkRate", 8}, {"invalidDword", 4000000000u}, {"disparityErrors", 2}},
             {{"linkRate", 3}, {"passed", false}, {"phyResetProblem", 1}},
             {{"disabled", true}, {"passed", false}},
             {{"linkRate", 16}, {"lossDwordSync", 7}}}}}}});
}

std::string runLoopback(const SimHost& host, U32 duration) {
    return host.run([duration] {
        auto data = dataObject();
        if (!data)
            return std::string("no controller");
        json::Array results;
        // Starts as false, so "passed" in the output means the call itself wrote true.
        bool passed = false;
        const int status = data->startDiagPhyLoopBackTest(duration, &results, &passed);
        return std::to_string(status) + (passed ? " passed " : " failed ") + dumpArray(results);
    });
}

}  // namespace

TEST(AdapterDiagnostics, LoopbackReportsTestedPhysAndWhetherAllPassed) {
    SimHost host(loopbackController());
    // The disabled PHY is left out and its failure does not count.
    EXPECT_FIXTURE_GOLDEN("adapter/phy_loopback_results.txt", runLoopback(host, 44));
    // 72 + 8 × 24 bytes for the table's eight PHYs; the duration in byte 0.
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_PHY_LOOPBACK),
              (std::vector<std::string>{"2c0000000000000000000000 read 264 0"}));
}

// The flag reads true after a failure too, so a caller must look at the status first. The
// request's size depends on the PHY count, so the PHY table is read before the test is sent; if
// that read fails, its status 4 is returned and no loopback goes out.
TEST(AdapterDiagnostics, LoopbackRefusalsKeepTheStatusTrueAndSendNoTest) {
    struct Case {
        const char* name;
        U32 duration;
        Json faults;
        const char* expected;
        size_t loopbacks;
    };
    const Case cases[] = {
        // 300 s would go out as its low 8 bits, 44 s.
        {"duration past a byte", 300, Json::array(), "-1 passed [\n]", 0},
        {"PHY table unreadable", 60, {failOn(KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, 1)},
         "4 passed [\n]", 0},
        {"test refused", 60, {failOn(KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, 1, 0x39)}, "57 passed [\n]", 1},
    };
    for (const Case& c : cases) {
        SimHost host(withFaults(loopbackController(), c.faults));
        EXPECT_EQ(runLoopback(host, c.duration), c.expected) << c.name;
        EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_PHY_LOOPBACK).size(), c.loopbacks) << c.name;
    }
}

// Builds the request by hand to choose the size it claims. The transfer is 96 bytes both times, 72
// + 24 for one PHY; the first four bytes claim 96, then 120, which would be 72 + 2 × 24. The
// answers are status 0 and status 3.
TEST(AdapterDiagnostics, FirmwareRefusesALoopbackBufferThatMisstatesItsSize) {
    SimHost host(loopbackController());
    const std::string out = host.run([] {
        Controller* ctrl = adaptertest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::string text;
        for (U32 claimed : {96u, 120u}) {
            // Zeroed anew for each claim, so the 0 read from byte 69 after the refusal cannot be
            // left over from the first pass.
            U8 buffer[96] = {};
            std::memcpy(buffer, &claimed, sizeof(claimed));
            DCMD_MBOX mbox;
            std::memset(&mbox, 0, sizeof(mbox));
            mbox.b[0] = 10;
            DcmdOxuDpPrvParams request(KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, mbox, buffer, sizeof(buffer),
                                       0, 0, sizeof(buffer));
            const int status = ctrl->execute(&request);
            text += std::to_string(status) + ":" + std::to_string(buffer[69]) + " ";
        }
        return text;
    });
    // A size that is the transfer gets the one PHY entry that fits.
    EXPECT_EQ(out, "0:1 3:0 ");
}
