// SSD-cache (Ambertide) virtual drives on a simulated board that has an SSD
// cache: the cache drive built from SSDs with the virtual drives it is to
// serve, one row per association, a failed association failing the command,
// a new regular virtual drive joining the pool ("cachevd"), and the
// refusals, each with its text, a non-zero exit and the state unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/addvd_runs.h"

namespace {

using nlohmann::json;
using namespace addvdruns;

std::string cacheHost() {
    return fixture("ssd_cache");
}

// GB in 512-byte blocks.
constexpr unsigned long long kGb = 1ULL << 21;

}  // namespace

TEST(AddVdCache, ResultRowsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"cache_with_pool",
         {"/c0", "add", "vd", "ambertide", "r1", "drives=252:4,5", "wb", "assignvds=0,1"},
         0},
        {"cache_pool_one_failing",
         {"/c0", "add", "vd", "ambertide", "r1", "drives=252:4,5", "assignvds=0,7,1"},
         255},
        {"cache_not_ssd", {"/c0", "add", "vd", "cc", "r0", "drives=252:2"}, 255},
    };
    for (const Case& c : cases)
        e2e::expectGoldenRuns(std::string("addvd_cache/") + c.golden, c.args, cacheHost(),
                              c.exitCode);
}

TEST(AddVdCache, CacheDriveServesTheNamedVirtualDrives) {
    e2e::SimHost host(cacheHost());
    const e2e::RunResult r = host.run(
        {"/c0", "add", "vd", "ambertide", "r1", "drives=252:4,5", "wb", "assignvds=0,1", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json status = commandStatus(r);
    EXPECT_EQ(status["Status"], "Success");
    EXPECT_EQ(status["Description"], "Add VD Succeeded.");
    // The association rows are shown although the command succeeded.
    ASSERT_EQ(status["Detailed Status"].size(), 2u) << status.dump(1);
    for (size_t i = 0; i < 2; ++i) {
        const json& row = status["Detailed Status"][i];
        EXPECT_EQ(row["VD"], static_cast<int>(i));
        EXPECT_EQ(row["Property"], "SSDCaching");
        EXPECT_EQ(row["Value"], "On");
        EXPECT_EQ(row["Status"], "Success");
        EXPECT_EQ(row["ErrMsg"], "-");
    }

    // A RAID 1 cache drive of the two SSDs, as large as the controller
    // allows (512 GB), and a pool of the two virtual drives.
    const json ctrl = host.state()["controllers"][0];
    ASSERT_EQ(ctrl["diskGroups"].size(), 2u);
    EXPECT_EQ(ctrl["diskGroups"][1]["raid"], "1");
    EXPECT_EQ(ctrl["diskGroups"][1]["spans"], json::parse("[[16,17]]"));
    const json& cache = ctrl["virtualDrives"].back();
    EXPECT_EQ(cache["ssdCache"], "simple");
    EXPECT_EQ(cache["targetId"], 2);
    EXPECT_EQ(cache["blocks"], 512 * kGb);
    EXPECT_EQ(cache["writePolicy"], "wb");
    EXPECT_EQ(ctrl["sscd"]["targetIds"], json::parse("[0,1]"));

    // The reports show the cache drive and the drives it caches.
    const e2e::RunResult list = host.run({"/c0/vall", "show", "J"});
    json block;
    FIRST_JSON_BLOCK(list, block);
    const json& vds = block["Response Data"]["Virtual Drives"];
    ASSERT_EQ(vds.size(), 3u) << block.dump(1);
    EXPECT_EQ(vds[2]["TYPE"], "Amb1");
    EXPECT_EQ(vds[0]["Amb"], "RW");
    EXPECT_EQ(vds[1]["Amb"], "RW");
    const e2e::RunResult show = host.run({"/c0", "show"});
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_NE(show.out.find("Virtual Drives = 3"), std::string::npos) << show.out;

    // The cache is now at its largest: a second one is refused.
    const std::string before = host.stateText();
    const e2e::RunResult again = host.run({"/c0", "add", "vd", "cc", "r0", "drives=252:6"});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.out.find("Description = Maximum Ambertide size is already configured"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(host.stateText(), before);
}

// One association that fails makes the command fail and says which; the
// others still join the pool, and the cache drive stays.
TEST(AddVdCache, FailedAssociationFailsTheCommandAndIsNamed) {
    e2e::SimHost host(cacheHost());
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "ambertide", "r1", "drives=252:4,5", "assignvds=0,7,1", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json status = commandStatus(r);
    EXPECT_EQ(status["Status"], "Failure");
    EXPECT_EQ(status["Description"], "SSD caching could not be enabled on VD 7");
    const json& rows = status["Detailed Status"];
    ASSERT_EQ(rows.size(), 3u) << status.dump(1);
    EXPECT_EQ(rows[0]["Status"], "Success");
    EXPECT_EQ(rows[1]["VD"], 7);
    EXPECT_EQ(rows[1]["Status"], "Failed");
    EXPECT_EQ(rows[1]["ErrMsg"], "Invalid VD Number.");
    // The last one succeeded; the command's status is still the failure.
    EXPECT_EQ(rows[2]["Status"], "Success");
    const json ctrl = host.state()["controllers"][0];
    EXPECT_EQ(ctrl["virtualDrives"].back()["ssdCache"], "simple");
    EXPECT_EQ(ctrl["sscd"]["targetIds"], json::parse("[0,1]"));
}

// A second cache drive beside one of 100 GB: it takes what is left of the
// 512 GB, and naming a drive already in the pool or a cache drive gives a
// failed row each while the rest join.
TEST(AddVdCache, SecondCacheDriveAndAssociationRefusals) {
    e2e::SimHost host(fixture("ssd_cache_in_use"));
    const e2e::RunResult r =
        host.run({"/c0", "add", "vd", "cc", "r1", "drives=252:5,6", "assignvds=0,2,1", "J"});
    EXPECT_EQ(r.exitCode, 255) << r.out;
    const json status = commandStatus(r);
    EXPECT_EQ(status["Description"], "SSD caching could not be enabled on VD 0,2");
    const json& rows = status["Detailed Status"];
    ASSERT_EQ(rows.size(), 3u) << status.dump(1);
    EXPECT_EQ(rows[0]["ErrMsg"], "SSD Caching is already enabled");
    EXPECT_EQ(rows[1]["ErrMsg"], "VD is part of Cache pool");
    EXPECT_EQ(rows[2]["Status"], "Success");
    const json ctrl = host.state()["controllers"][0];
    const json& made = ctrl["virtualDrives"].back();
    EXPECT_EQ(made["ssdCache"], "simple");
    EXPECT_EQ(made["blocks"], 412 * kGb);
    EXPECT_EQ(ctrl["sscd"]["targetIds"], json::parse("[0,1]"));
}

// The firmware refusing the new pool: the row carries its status and text,
// the command fails with that status whole (a library status too), and the
// pool stays as it was.
TEST(AddVdCache, PoolRefusedByTheFirmware) {
    struct Case {
        const char* status;
        int errCd;
        const char* errMsg;
    };
    const Case cases[] = {
        {"50", 50,
         "device state doesn't support requested command, Could not associate VD to cache pool"},
        {"0x8100", 0x8100, "Could not associate VD to cache pool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        e2e::SimHost host(cacheHost());
        host.faults(json::parse(std::string(R"([{"opcode": ")") + kSetPool +
                                R"(", "call": 1, "status": ")" + c.status + R"("}])"));
        const e2e::RunResult r =
            host.run({"/c0", "add", "vd", "cc", "r1", "drives=252:4,5", "assignvds=1", "J"});
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json status = commandStatus(r);
        EXPECT_EQ(status["Status"], "Failure");
        const json& row = status["Detailed Status"][0];
        EXPECT_EQ(row["Status"], "Failed");
        EXPECT_EQ(row["ErrCd"], c.errCd);
        EXPECT_EQ(row["ErrMsg"], c.errMsg);
        const json ctrl = host.state()["controllers"][0];
        EXPECT_EQ(ctrl["virtualDrives"].back()["ssdCache"], "simple");
        EXPECT_FALSE(ctrl.contains("sscd") && ctrl["sscd"].contains("targetIds") &&
                     !ctrl["sscd"]["targetIds"].empty())
            << ctrl.dump();
    }
}

// "cachevd" on a regular new virtual drive adds it to the pool of the first
// cache drive.
TEST(AddVdCache, NewVirtualDriveJoinsThePool) {
    e2e::SimHost host(cacheHost());
    ASSERT_EQ(host.run({"/c0", "add", "vd", "cc", "r1", "drives=252:4,5"}).exitCode, 0);
    const e2e::RunResult r = host.run({"/c0", "add", "vd", "r0", "drives=252:2", "cachevd"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json ctrl = host.state()["controllers"][0];
    ASSERT_EQ(ctrl["virtualDrives"].size(), 4u);
    EXPECT_EQ(ctrl["virtualDrives"].back()["targetId"], 3);
    EXPECT_EQ(ctrl["sscd"]["targetIds"], json::parse("[3]"));
}

TEST(AddVdCache, RefusalsLeaveTheHostAsItWas) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool builtInHost;  // else the board with an SSD cache
        const char* description;
    };
    const Case cases[] = {
        {"a hard disk among the SSDs",
         {"/c0", "add", "vd", "ambertide", "r1", "drives=252:2,4"},
         false,
         "Some of the PDs specified are not SSD"},
        {"a level the cache does not take",
         {"/c0", "add", "vd", "ambertide", "r6", "drives=252:4-6"},
         false,
         "Invalid RAID level specified for creating ambertide VD"},
        {"too few drives for the level",
         {"/c0", "add", "vd", "ambertide", "r5", "drives=252:4,5"},
         false,
         "Cannot create configuration with 2 drive(s)"},
        {"an unknown drive",
         {"/c0", "add", "vd", "ambertide", "r1", "drives=252:4,99"},
         false,
         "Invalid PDs specified"},
        {"a controller without an SSD cache",
         {"/c0", "add", "vd", "ambertide", "r1", "drives=252:7,8"},
         true,
         "Ambertide is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        e2e::SimHost host(c.builtInHost ? std::string() : cacheHost());
        ASSERT_EQ(host.run({"/c0", "show"}).exitCode, 0);
        const std::string before = host.stateText();
        for (bool j : {false, true}) {
            std::vector<std::string> args = c.args;
            if (j)
                args.push_back("J");
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_NE(r.exitCode, 0) << r.out;
            if (j) {
                const json status = commandStatus(r);
                EXPECT_EQ(status["Status"], "Failure");
                EXPECT_EQ(status["Description"], c.description);
            } else {
                EXPECT_NE(e2e::payload(r.out).find(std::string("Description = ") + c.description),
                          std::string::npos)
                    << r.out;
            }
        }
        EXPECT_EQ(host.stateText(), before);
        EXPECT_EQ(requestsOf(host, kCfgAdd), 0);
        EXPECT_EQ(requestsOf(host, kSetPool), 0);
    }
}
