// The phy operations against a scripted adapter: the three requests of a
// state change and the page they write, a phy the page holds no entry for,
// the reset commands, the refusals on integrated-RAID controllers, and the
// comparison of negotiated rates.
#include <gtest/gtest.h>

#include "phy_cp_fixture.h"

namespace {

using nlohmann::ordered_json;
using namespace phytest;

constexpr U8 kUnitType = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;

TEST(HbaPhyState, AStateChangeIsAHeaderAReadAndOneWriteOfThePageWithEachPhysBitChanged) {
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 8, 8);
    const std::vector<U8> before = *adapter.find(15, kUnitType, 1, 0);
    Command command;
    command.phys({3, 5}).add(TOKEN_STATE, "off");
    const Result r = runOn(adapter, command);
    ASSERT_EQ(r.status, 0) << r.printed;

    const std::vector<Request> sent = adapter.pageRequests(kUnitType, 1);
    ASSERT_EQ(sent.size(), 3u) << "header, read and one write for every phy";
    const U32 pageBytes = static_cast<U32>(before.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const Request& q = sent[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(q.action, std::vector<U8>({0, 1, 2})[i % 3]);
        EXPECT_EQ(q.opCode, 0x07040000u);
        EXPECT_EQ(q.flags, 3);
        EXPECT_EQ(q.selector, 1);
        EXPECT_EQ(q.dataSize, 36u);
        EXPECT_EQ(q.pageType, 15);
        EXPECT_EQ(q.pageVersion, 9);
        EXPECT_EQ(q.mpiGenVersion, 1);
        EXPECT_EQ(q.pageAddress, 0u);
        EXPECT_EQ(q.recordBytes, i % 3 == 0 ? 63u : 31 + pageBytes);
        EXPECT_EQ(q.pageLength, i % 3 == 0 ? 4 : pageBytes / 4);
    }
    EXPECT_EQ(sent[1].extPageLength, pageBytes / 4);

    // The write is the page as read with each named phy's disable bit set.
    std::vector<U8> expected = before;
    expected[22 + 12 * 3] |= 0x08;
    expected[22 + 12 * 5] |= 0x08;
    EXPECT_EQ(std::vector<U8>(sent[2].bytes.begin(), sent[2].bytes.begin() + pageBytes), expected);

    const ordered_json rows = r.block["Response Data"]["Phy Info"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].dump(), R"({"PhyNo":3,"Operation":"OFF","Description":"Success"})");
}

TEST(HbaPhyState, OnIsTypedInAnyCaseAndAnythingElseDisables) {
    struct Case {
        const char* typed;
        const char* operation;
        bool disabled;
    };
    const Case cases[] = {{"On", "ON", false}, {"ON", "ON", false}, {"on", "ON", false},
                          {"off", "OFF", true}, {"Onn", "ONN", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PhyAdapter adapter;
        basicAdapter(adapter, 8, 8, 8);
        (*adapter.find(15, kUnitType, 1, 0))[22 + 12 * 2] = c.disabled ? 0x00 : 0x08;
        Command command;
        command.phys({2}).add(TOKEN_STATE, c.typed);
        const Result r = runOn(adapter, command);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ((*adapter.find(15, kUnitType, 1, 0))[22 + 12 * 2], c.disabled ? 0x08 : 0x00);
        EXPECT_EQ(r.block["Response Data"]["Phy Info"][0]["Operation"], c.operation);
    }
}

// A page 1 that counts more phys than its length holds is not whole: the
// named phys and all phys alike fail with the page read once and nothing
// written, rather than change the entries it happens to hold.
TEST(HbaPhyState, APageOneCountingPhysItDoesNotHoldWritesNothing) {
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 8, 4);  // page 1 claims 8 phys, holds 4
    Command command;
    command.phys({2, 6}).add(TOKEN_STATE, "off");
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, 255) << r.printed;
    const std::vector<Request> sent = adapter.pageRequests(kUnitType, 1);
    ASSERT_EQ(sent.size(), 2u) << "the page is read once and not written";
    EXPECT_EQ(sent[1].action, 1);
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 2u) << r.printed;
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(failed[i]["ErrMsg"], "Failed to read SAS IO unit page 1 (status -1)") << i;

    PhyAdapter all;
    basicAdapter(all, 8, 8, 4);
    const std::vector<U8> before = *all.find(15, kUnitType, 1, 0);
    Command allOff;
    allOff.allPhys().add(TOKEN_STATE, "off");
    const Result ra = runOn(all, allOff);
    EXPECT_NE(ra.status, 0) << ra.printed;
    EXPECT_EQ(*all.find(15, kUnitType, 1, 0), before);
    const std::vector<Request> allSent = all.pageRequests(kUnitType, 1);
    EXPECT_TRUE(std::none_of(allSent.begin(), allSent.end(),
                             [](const Request& q) { return q.action == 2; }));
}

TEST(HbaPhyState, AllPhysIsOneWriteAndOneRowWithTheLibraryStatus) {
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 8, 8);
    adapter.writeAnswer = 0x4020;
    Command command;
    command.allPhys().add(TOKEN_STATE, "on");
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, 0x4020);
    EXPECT_EQ(adapter.pageRequests(kUnitType, 1).size(), 3u);
    EXPECT_EQ(r.block["Response Data"]["Phy Info"].dump(),
              R"([{"Phy":"/c2/pall","Status":"Failure","ErrCd":16416,"ErrMsg":"Failed"}])");
    EXPECT_EQ(r.block["Command Status"]["Status"], "Failure");
}

TEST(HbaPhyReset, EachFormSendsItsOperationPerPhyAndRowsItsOutcomeAndAMissingPhyRefusesAll) {
    struct Case {
        const char* name;
        U16 token;
        U8 operation;
        const char* text;
        const char* failure;
    };
    const Case cases[] = {
        {"reset", TOKEN_RESET, 1, "reset", "Reset Phy failed"},
        {"hard", TOKEN_HARD, 2, "hard reset", "Reset Phy failed"},
        {"errorlog", TOKEN_ERRORLOG, 3, "reset errorlog", "Reset Phy events failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhyAdapter adapter;
        basicAdapter(adapter, 8, 8, 8);
        adapter.resetAnswers[1] = 0x4007;
        Command command;
        command.phys({0, 1}).add(c.token);
        const Result r = runOn(adapter, command);
        EXPECT_EQ(r.status, -1);
        const std::vector<Request> resets = adapter.resets();
        ASSERT_EQ(resets.size(), 2u);
        for (size_t i = 0; i < resets.size(); ++i) {
            EXPECT_EQ(resets[i].selector, c.operation);
            EXPECT_EQ(resets[i].param1, i);
            EXPECT_EQ(resets[i].dataSize, 0u);
        }
        const ordered_json ok = r.block["Response Data"]["Phy Info"];
        ASSERT_EQ(ok.size(), 1u) << r.printed;
        EXPECT_EQ(ok[0]["Operation"], c.text);
        const ordered_json failed = r.block["Command Status"]["Detailed Status"];
        ASSERT_EQ(failed.size(), 1u) << r.printed;
        EXPECT_EQ(failed[0]["ErrMsg"], c.failure);
        EXPECT_EQ(failed[0]["ErrCd"], 0x4007);

        // A phy the adapter does not have refuses the list before any reset.
        PhyAdapter other;
        basicAdapter(other, 8, 8, 8);
        Command withMissing;
        withMissing.phys({0, 1, 9}).add(c.token);
        const Result refused = runOn(other, withMissing);
        EXPECT_NE(refused.status, 0);
        EXPECT_TRUE(other.resets().empty());
        const std::string rows = refused.block["Command Status"]["Detailed Status"].dump();
        EXPECT_NE(rows.find("Invalid PHY Number 9. "), std::string::npos) << refused.printed;
        EXPECT_NE(rows.find("Not changed: another phy is refused."), std::string::npos)
            << refused.printed;
        EXPECT_EQ(r.block["Command Status"]["Description"], "Reset Phy");
    }
}

// On an integrated-RAID controller set state and both resets are refused
// before any request; reset errorlog reaches the library, whose refusal
// makes a failure row per phy.
TEST(HbaPhyOnIr, OperationsAreRefusedBeforeAnyRequestButErrorlogIsSent) {
    for (U16 token : {TOKEN_STATE, TOKEN_RESET, TOKEN_HARD}) {
        SCOPED_TRACE(token);
        PhyAdapter adapter;
        basicAdapter(adapter, 8, 8, 8);
        Command command;
        command.phys({0}).add(token, token == TOKEN_STATE ? "off" : "");
        const Result r = runOn(adapter, command, ControllerId::LIB_KIND_IR3);
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(adapter.requests.empty());
        EXPECT_EQ(r.block["Command Status"]["Description"], "Un-supported Command");
    }
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 8, 8);
    adapter.resetAnswers[0] = adapter.resetAnswers[1] = 0x800E;
    Command command;
    command.phys({0, 1}).add(TOKEN_ERRORLOG);
    const Result r = runOn(adapter, command, ControllerId::LIB_KIND_IR3);
    EXPECT_EQ(r.status, -1);
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 2u);
    for (const ordered_json& row : failed) {
        EXPECT_EQ(row["ErrMsg"], "Reset Phy events failed");
        EXPECT_EQ(row["ErrCd"], 32782);
    }
}

struct CompareCase {
    const char* name;
    std::vector<int> phys;
    const char* value;
    int status;
    const char* description;
    std::vector<std::string> tests;  // Link_Test of each row
    size_t statusRows;               // Detailed Status rows (printed only on failure)
};

// Page 5 names 8 phys; page 0 holds entries for 6: phys 0-1 at 12 Gbps,
// 2 down, 3 disabled, 4 unknown, 5 at 1.5 Gbps.
TEST(HbaPhyCompare, RatesCompareAsTextsAndPhysWithoutEntriesAreInvalid) {
    const CompareCase cases[] = {
        {"pass", {0, 1}, "3", 0, "None", {"Passed", "Passed"}, 0},
        {"fail keeps status 0", {0, 2}, "0", 0, "None", {"Failed", "Passed"}, 0},
        {"disabled and unknown never match down", {3, 4}, "0", 0, "None", {"Failed", "Failed"},
         0},
        {"1.5 Gbps matches nothing", {5}, "1", 0, "None", {"Failed"}, 0},
        {"invalid phy", {0, 9}, "3", -1, "None", {"Passed"}, 2},
        {"no entry in page 0", {7}, "3", -1, "None", {}, 1},
        {"value 4", {0}, "4", -1, "Test Link State Failed.", {}, 0},
        {"value past a byte", {0}, "259", -1, "Test Link State Failed.", {}, 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhyAdapter adapter;
        adapter.setExt(kUnitType, 0, 0,
                       sasUnit0(8, 6, {{0, 0xBB}, {1, 0xBB}, {2, 0x22}, {3, 0x11}, {4, 0x00},
                                       {5, 0x88}}));
        adapter.pages[PageKey(9, 0, 5, 0)] = man5(8);
        Command command;
        command.phys(c.phys).add(TOKEN_COMPARE).add(TOKEN_PHY_LINK_SPEED, c.value);
        const Result r = runOn(adapter, command);
        EXPECT_EQ(r.status, c.status) << r.printed;
        EXPECT_EQ(r.block["Command Status"]["Description"], c.description);
        std::vector<std::string> tests;
        if (r.block.contains("Response Data"))
            for (const ordered_json& row : r.block["Response Data"]["Test Link State"])
                tests.push_back(row["Link_Test"]);
        EXPECT_EQ(tests, c.tests);
        const ordered_json detailed =
            r.block["Command Status"].value("Detailed Status", ordered_json::array());
        EXPECT_EQ(detailed.size(), c.statusRows);
        if (c.statusRows == 1) {
            EXPECT_EQ(detailed[0].dump(),
                      R"({"Phy":"/c2/p7","Status":"Failure","ErrCd":255,"ErrMsg":"Invalid phy"})");
        }
    }
}

TEST(HbaPhyCompare, AllPhysIsRefusedBeforeComparing) {
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 8, 8);
    Command command;
    command.allPhys().add(TOKEN_COMPARE).add(TOKEN_PHY_LINK_SPEED, "3");
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.block["Command Status"]["Description"], "Unsupported Command.");
    EXPECT_FALSE(r.block.contains("Response Data"));
}

}  // namespace
