// Foreign configurations of the integrated-RAID adapter /c3: /c3/fall show
// [all] and import preview against golden files, import and del on the
// stand-in (its volumes after, the RAID ACTIONs sent, every configuration
// judged before the first change), nothing foreign, and an adapter without volume support.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ir_delete_foreign_host.h"

namespace {

using json = nlohmann::json;
using e2e::IrCmdHost;

constexpr const char* kImportAction = "0x11";
constexpr const char* kClearAction = "0x03";

TEST(IrForeign, ShowAndPreviewMatchTheirGoldenFiles) {
    struct Case {
        std::vector<std::string> args;
        const char* golden;
    };
    // fv0 is the one importable foreign volume; its two drives sit behind a
    // second expander. A preview lists the adapter's own volume beside it
    // and never the drives, even with all.
    const Case cases[] = {
        {{"/c3/fall", "show"}, "fall_show"},
        {{"/c3/fall", "show", "all"}, "fall_show_all"},
        {{"/c3/fall", "show", "all", "J"}, "fall_show_all_J"},
        {{"/c3/fall", "import", "preview"}, "fall_import_preview"},
        {{"/c3/fall", "import", "preview", "J"}, "fall_import_preview_J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const IrCmdHost host("ir-foreign");
        const e2e::RunResult r = host.run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(std::string("ir/") + c.golden + ".txt", e2e::hostNeutralPayload(r));
        // Show and preview change nothing.
        EXPECT_TRUE(host.raidActions().empty());
    }
}

TEST(IrForeign, ShowListsVolumesAndWithAllTheDrives) {
    const IrCmdHost host("ir-foreign");
    const json plain = e2e::blockOf(host.run({"/c3/fall", "show", "J"}));
    const json all = e2e::blockOf(host.run({"/c3/fall", "show", "all", "J"}));
    const json preview = e2e::blockOf(host.run({"/c3/fall", "import", "preview", "J"}));
    for (const json* block : {&plain, &all, &preview})
        EXPECT_EQ((*block)["Command Status"].value("Description", ""),
                  "Operation on foreign configuration Succeeded");
    ASSERT_EQ(plain["Response Data"]["Foreign VD List"].size(), 1u) << plain.dump();
    EXPECT_EQ(plain["Response Data"]["Foreign VD List"][0].value("Name", ""), "fv0");
    EXPECT_FALSE(plain["Response Data"]["Foreign VD List"][0].contains("Size"));
    EXPECT_FALSE(plain["Response Data"].contains("Foreign Drive List"));
    ASSERT_EQ(all["Response Data"]["Foreign Drive List"].size(), 2u) << all.dump();
    // The library's device ids of the foreign volume's two drives.
    EXPECT_EQ(all["Response Data"]["Foreign Drive List"][0].value("DID", -1), 6);
    EXPECT_EQ(all["Response Data"]["Foreign Drive List"][1].value("DID", -1), 7);
    EXPECT_FALSE(preview["Response Data"].contains("Foreign Drive List")) << preview.dump();
    ASSERT_EQ(preview["Response Data"]["Foreign VD List"].size(), 2u) << preview.dump();
}

TEST(IrForeign, ImportMakesTheForeignVolumeTheAdaptersOwn) {
    const IrCmdHost host("ir-foreign");
    const e2e::RunResult r = host.run({"/c3/fall", "import", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json status = e2e::statusOf(r);
    EXPECT_EQ(status.value("Status", ""), "Success");
    EXPECT_EQ(status.value("Description", ""), "Operation on foreign configuration Succeeded");
    EXPECT_EQ(host.raidActions(), std::vector<std::string>{kImportAction});
    EXPECT_EQ(host.volumeNames(), (std::vector<std::string>{"v0", "fv0"}));
    // Nothing importable is left.
    const json after = e2e::statusOf(host.run({"/c3/fall", "show", "J"}));
    EXPECT_EQ(after.value("Description", ""), "Couldn't find any foreign Configuration");
}

// Every foreign configuration is read before the first import, and an
// import past the volumes the adapter holds is refused before any: ten
// foreign volumes (a scan keeps eight) on an adapter of two volumes import
// none. A refusal after an earlier import is its own row, the others are
// still imported; an import whose reply was lost after the adapter acted is
// read again and its row says it is imported.
TEST(IrForeign, EveryConfigurationIsJudgedBeforeTheFirstImport) {
    const char* const notJudged = "Not changed: another foreign configuration could not be judged.";
    const char* const refused = "Not changed: another foreign configuration is refused.";
    const char* const room = "The controller holds at most 2 volumes";
    struct Case {
        const char* name;
        const char* fixture;
        const char* faults;  // on the IR adapter's RAID ACTIONs: reads 1-3, then the imports
        std::vector<std::string> rows;
        size_t imports;  // activations sent (a failed one among them)
        std::vector<std::string> volumes;
    };
    const std::vector<Case> cases = {
        {"past the adapter's room", "ir-foreign-ten", nullptr,
         {refused, room, room, room, room, room, room, room}, 0, {"v0"}},
        {"the second read fails", "ir-foreign-three", R"({"call":2,"iocStatus":"0x0004"})",
         {notJudged, "Failed to read foreign configuration (status 0x4004)", notJudged}, 0, {"v0"}},
        {"the second import is refused", "ir-foreign-three", R"({"call":5,"iocStatus":"0x0004"})",
         {"-", "Failed to import the foreign configuration: Invalid data", "-"}, 3,
         {"v0", "fv0", "fv2"}},
        {"the second import's reply is lost", "ir-foreign-three", R"({"call":5,"lostReply":true})",
         {"-", "Foreign configuration imported; its answer failed (status 0x8017)", "-"}, 3,
         {"v0", "fv0", "fv1", "fv2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IrCmdHost host(c.fixture);
        if (c.faults) {
            std::string rule = c.faults;
            rule.insert(1, R"("kind":"mpi","minor":1,"function":"0x15",)");
            host.faults("[" + rule + "]");
        }
        const e2e::RunResult r = host.run({"/c3/fall", "import", "J"});
        EXPECT_XML_OK(r);
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(status.value("Description", ""), "Foreign import failed");
        const json rows = status.value("Detailed Status", json::array());
        ASSERT_EQ(rows.size(), c.rows.size()) << r.out;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].value("Drive", ""), "/c3/f" + std::to_string(i));
            EXPECT_EQ(rows[i].value("ErrMsg", ""), c.rows[i]) << i;
        }
        EXPECT_EQ(host.raidActions(), std::vector<std::string>(c.imports, kImportAction));
        host.faults("[]");
        EXPECT_EQ(host.volumeNames(), c.volumes);
    }
}

TEST(IrForeign, EveryConfigurationOfSeveralIsImported) {
    const IrCmdHost host("ir-foreign-three");
    const e2e::RunResult r = host.run({"/c3/fall", "import", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""),
              "Operation on foreign configuration Succeeded");
    EXPECT_EQ(host.raidActions(), std::vector<std::string>(3, kImportAction));
    EXPECT_EQ(host.volumeNames(), (std::vector<std::string>{"v0", "fv0", "fv1", "fv2"}));
}

TEST(IrForeign, DeleteClearsEveryConfigurationOfTheScanInOrder) {
    const IrCmdHost host("ir-foreign-ten");
    const e2e::RunResult r = host.run({"/c3/fall", "del", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(e2e::statusOf(r).value("Description", ""),
              "Operation on foreign configuration Succeeded");
    EXPECT_EQ(host.raidActions(), std::vector<std::string>(8, kClearAction));
    // The two the scan did not keep are found by the next one.
    const json left = e2e::blockOf(host.run({"/c3/fall", "show", "J"}));
    EXPECT_EQ(left["Response Data"]["Foreign VD List"].size(), 1u) << left.dump();
    EXPECT_EQ(host.volumeNames(), std::vector<std::string>{"v0"});
}

// Every foreign configuration is read before the first is cleared: the
// second read failing clears none. A clear the firmware refuses after others
// is its own row with the reason; the others are still cleared. A clear
// whose reply was lost after the adapter acted is read again and its row
// says it is gone.
TEST(IrForeign, EveryConfigurationIsJudgedBeforeTheFirstClear) {
    struct Case {
        int call;  // the RAID ACTION failed: reads 1-8, then the clears
        const char* fault;
        std::string f1Row;
        size_t clears;  // clears sent (the failed one among them)
    };
    const std::vector<Case> cases = {
        {2, R"("iocStatus":"0x0004")", "Failed to read foreign configuration (status 0x4004)", 0},
        {10, R"("iocStatus":"0x0004")", "Failed to delete the foreign configuration: Invalid data",
         8},
        {10, R"("lostReply":true)", "Foreign configuration deleted; its answer failed (status 0x8017)",
         8},
    };
    for (const char* form : {"/c3/fall", "/c3/f0"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form) + " call " + std::to_string(c.call) + " " + c.fault);
            const IrCmdHost host("ir-foreign-ten");
            host.faults(R"([{"kind":"mpi","function":"0x15","call":)" + std::to_string(c.call) +
                        "," + c.fault + "}]");
            const e2e::RunResult r = host.run({form, "del", "J"});
            const json block = e2e::blockOf(r);
            const json status = block["Command Status"];
            EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(status.value("Description", ""), "Foreign delete failed");
            const json rows = status.value("Detailed Status", json::array());
            ASSERT_EQ(rows.size(), 8u) << r.out;
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].value("Drive", ""), "/c3/f" + std::to_string(i));
                const std::string expected =
                    i == 1 ? c.f1Row
                    : c.clears == 0 ? "Not changed: another foreign configuration could not be judged."
                                    : "-";
                EXPECT_EQ(rows[i].value("ErrMsg", ""), expected);
            }
            size_t clears = 0;
            for (const std::string& action : host.raidActions())
                clears += action == kClearAction;
            EXPECT_EQ(clears, c.clears);
        }
    }
}

// What a clear needs is read while judging: from the first clear to the
// last the adapter is sent the clears alone, so that no read failing between
// them can stop the command half-way.
TEST(IrForeign, NothingIsReadBetweenTheClears) {
    for (const char* form : {"/c3/fall", "/c3/f0"}) {
        SCOPED_TRACE(form);
        const IrCmdHost host("ir-foreign-ten");
        const e2e::RunResult r = host.run({form, "del", "J"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::vector<json> between;
        size_t clears = 0;
        for (const json& line : host.transcript()) {
            const bool clear = line.value("function", "") == "0x15" &&
                               line.value("raidAction", json()) == json(kClearAction);
            if (clear && ++clears == 8)
                break;
            // The adapter's own event lines are no request.
            if (clears > 0 && !clear && line.contains("function"))
                between.push_back(line);
        }
        EXPECT_EQ(clears, 8u);
        EXPECT_TRUE(between.empty()) << json(between).dump();
    }
}

TEST(IrForeign, NothingForeignIsASuccessThatReadsNoConfiguration) {
    const IrCmdHost host;
    for (const char* form : {"show", "del", "import"}) {
        SCOPED_TRACE(form);
        const e2e::RunResult r = host.run({"/c3/fall", form, "J"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const json status = e2e::statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Success");
        EXPECT_EQ(status.value("Description", ""), "Couldn't find any foreign Configuration");
    }
    EXPECT_EQ(host.helperCalls({"/c3/fall", "show", "all"}, "getForeignCfgCount"), 1);
    EXPECT_EQ(host.helperCalls({"/c3/fall", "show", "all"}, "readForeignConfig"), 0);
    EXPECT_TRUE(host.raidActions().empty());
}

TEST(IrForeign, AnAdapterWithoutVolumeSupportIsRefused) {
    const IrCmdHost host;
    for (const char* form : {"show", "del", "import"}) {
        SCOPED_TRACE(form);
        const e2e::RunResult r = host.run({"/c2/fall", form, "J"});
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(e2e::statusOf(r).value("Description", ""), "Unsupported command");
    }
    EXPECT_EQ(host.helperCalls({"/c2/fall", "show"}, "getForeignCfgCount"), 0);
}

}  // namespace
