// The phy reports against a scripted adapter: the request of the error
// counters, pages whose counts claim more entries than they hold, the PCIe
// link of each phy read once per run of phys, the early refusals, and the
// event and rate texts.
#include <gtest/gtest.h>

#include "phy_cp_fixture.h"

namespace {

using nlohmann::ordered_json;
using namespace phytest;

constexpr U8 kPhyType = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY;
constexpr U8 kLinkType = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK;
constexpr U8 kLanesType = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT;

std::vector<U8> phy1(U32 a, U32 b, U32 c, U32 d, size_t bytes = 28) {
    std::vector<U8> p = extPage(kPhyType, 1, bytes);
    put32(p, 12, a);
    put32(p, 16, b);
    put32(p, 20, c);
    put32(p, 24, d);
    p.resize(bytes);
    return p;
}

// An event log page (SAS PHY page 2 or PCIe link page 2): `count` claimed,
// the entries given held.
std::vector<U8> eventLog(U8 extType, U8 count, const std::vector<std::pair<U8, U32>>& events) {
    std::vector<U8> p = extPage(extType, 2, 16 + 8 * events.size());
    put8(p, 12, count);
    for (size_t i = 0; i < events.size(); ++i) {
        put8(p, 16 + 8 * i, events[i].first);
        put32(p, 16 + 8 * i + 4, events[i].second);
    }
    return p;
}

// PCIe IO unit page 0 with a link per lane; `count` claimed.
std::vector<U8> lanes(U8 count, const std::vector<U8>& links) {
    std::vector<U8> p = extPage(kLanesType, 0, 16 + 20 * links.size());
    put8(p, 12, count);
    for (size_t i = 0; i < links.size(); ++i)
        put8(p, 16 + 20 * i, links[i]);
    return p;
}

TEST(HbaPhyCounters, EachPhyIsAHeaderAndAReadOfItsOwnRequest) {
    PhyAdapter adapter;
    basicAdapter(adapter, 4, 4, 4);
    adapter.setExt(kPhyType, 1, 1, phy1(3, 1, 2, 1));
    // Phy 2's page is shorter than the counters: no row, the phy fails.
    adapter.setExt(kPhyType, 1, 2, phy1(9, 9, 9, 9, 24));
    Command command;
    command.phys({1, 2, 3, 7}).add(TOKEN_PHY_ERROR_COUNTERS);
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, -1);

    const std::vector<Request> sent = adapter.pageRequests(kPhyType, 1);
    ASSERT_EQ(sent.size(), 5u) << "phy 3 has no page: its header fails";
    for (size_t i = 0; i < 2; ++i) {
        const Request& header = sent[2 * i];
        const Request& read = sent[2 * i + 1];
        EXPECT_EQ(header.action, 0);
        EXPECT_EQ(header.recordBytes, 59u);
        EXPECT_EQ(header.pageVersion, 1);
        EXPECT_EQ(header.pageLength, 4);
        EXPECT_EQ(header.pageAddress, i + 1);
        EXPECT_EQ(read.action, 1);
        EXPECT_EQ(read.extPageLength, 0);
        EXPECT_EQ(read.recordBytes, 31u + read.pageLength * 4u);
    }
    EXPECT_EQ(r.block["Response Data"]["Phy Info"].dump(),
              R"([{"PhyNo":1,"InvldDwrdCount":3,"RungDispartyErrCnt":1,"LosOfDwrdSynCnt":2,)"
              R"("PhyResetPrbCnt":1}])");
    EXPECT_FALSE(r.block["Response Data"].contains("Link Info")) << "named phys read no links";
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]["ErrMsg"], "error reading phy error counters");
    EXPECT_EQ(failed[0]["ErrCd"], static_cast<int>(kNoSuchPage));
    EXPECT_EQ(failed[1]["ErrMsg"], "Invalid PHY Number 7. ");
}

TEST(HbaPhyCounters, AllPhysAddTheLinksThatAnswerAndNoneWithoutPhyRows) {
    PhyAdapter adapter;
    basicAdapter(adapter, 2, 2, 2);
    adapter.setExt(kPhyType, 1, 0, phy1(0, 0, 0, 0));
    adapter.setExt(kPhyType, 1, 1, phy1(1, 0, 0, 0));
    std::vector<U8> link = extPage(kLinkType, 1, 24);
    put32(link, 12, 5);
    put16(link, 16, 1);
    adapter.setExt(kLinkType, 1, 0x10000008, link);
    Command command;
    command.allPhys().add(TOKEN_PHY_ERROR_COUNTERS);
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(adapter.pageRequests(kLinkType, 1).size(), 256u + 1) << "every link probed";
    EXPECT_EQ(r.block["Response Data"]["Link Info"].dump(),
              R"([{"LinkNo":8,"Correctable Error Count":5,"Non Fatal Error Count":1,)"
              R"("Fatal Error Count":0}])");

    PhyAdapter noCounters;
    basicAdapter(noCounters, 2, 2, 2);
    noCounters.setExt(kLinkType, 1, 0x10000008, link);
    const Result none = runOn(noCounters, command);
    EXPECT_EQ(none.status, -1);
    EXPECT_FALSE(none.block.contains("Response Data")) << none.printed;
}

// Event logs are walked only as far as the page holds entries, whatever
// its count says; a slot of code 0 is unused and fails nothing.
TEST(HbaPhyEvents, LogsAreWalkedOnlyAsFarAsThePageHolds) {
    PhyAdapter adapter;
    basicAdapter(adapter, 4, 4, 4);
    adapter.setExt(kPhyType, 2, 0, eventLog(kPhyType, 200, {{0x01, 4}, {0x7F, 1}}));
    adapter.setExt(kPhyType, 2, 1, eventLog(kPhyType, 3, {{0x03, 1}, {0x00, 0}}));
    adapter.setExt(kPhyType, 2, 2, eventLog(kPhyType, 9, {}));
    // Lanes: the page counts 40 lanes and holds 3 (phys 0-2 on link 4).
    adapter.setExt(kLanesType, 0, 0, lanes(40, {4, 4, 4}));
    adapter.setExt(kLinkType, 2, 0x10000004, eventLog(kLinkType, 50, {{0x02, 0}, {0x00, 0}, {0x13, 0}}));
    Command command;
    command.phys({0, 1, 2, 3}).add(TOKEN_PHY_EVENTS);
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.block["Response Data"]["SAS Link Event Info"].dump(),
              R"([{"Phy No":0,"Event Data":"Invalid Dword","Event Info":"0x00000004"},)"
              R"({"Phy No":0,"Event Data":"Event #7f","Event Info":"0x00000001"},)"
              R"({"Phy No":1,"Event Data":"Loss Dword Sync","Event Info":"0x00000001"}])");
    EXPECT_EQ(r.block["Response Data"]["PCIE Link Event Info"].dump(),
              R"([{"Link No":4,"Event Data":"Non-Fatal error","Event Info":"0x00000002"},)"
              R"({"Link No":4,"Event Data":"Event #13","Event Info":"0x00000013"}])");
    EXPECT_EQ(adapter.pageRequests(kLinkType, 2).size(), 2u) << "link 4 read once (header, page)";
    // Phy 1's log ends in an unused slot: its event and no failure. Phy 2's
    // holds nothing; phy 3 has no log page and no lane entry: no row.
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].dump(), R"({"PhyNo":2,"Status":"Failure","ErrCd":255,)"
                                R"("ErrMsg":"SAS Phy Events are not configured"})");
}

// Consecutive phys on one link read its events once; a link met again after
// another is read again; link 99 first reads nothing. A link failure row
// built after a phy failure row keeps that row's phy.
TEST(HbaPhyEvents, EachRunOfPhysOnALinkReadsItsEventsOnce) {
    PhyAdapter adapter;
    basicAdapter(adapter, 5, 5, 5);
    for (U32 phy = 0; phy < 5; ++phy)
        adapter.setExt(kPhyType, 2, phy, eventLog(kPhyType, 1, {{0x01, phy}}));
    adapter.setExt(kLanesType, 0, 0, lanes(5, {99, 0, 0, 1, 0}));
    adapter.setExt(kLinkType, 2, 0x10000000, eventLog(kLinkType, 1, {{0x01, 0}}));
    adapter.setExt(kLinkType, 2, 0x10000001, eventLog(kLinkType, 0, {}));
    Command command;
    command.phys({7, 0, 1, 2, 3, 4}).add(TOKEN_PHY_EVENTS);
    const Result r = runOn(adapter, command);
    std::vector<U32> linksRead;
    for (const Request& q : adapter.pageRequests(kLinkType, 2))
        if (q.action == 1)
            linksRead.push_back(q.pageAddress & 0xFF);
    EXPECT_EQ(linksRead, (std::vector<U32>{0, 1, 0}));
    EXPECT_EQ(r.block["Response Data"]["PCIE Link Event Info"].size(), 2u);
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].dump(), R"({"PhyNo":7,"Status":"Failure","ErrCd":255,)"
                                R"("ErrMsg":"PCIe Link Events are not configured","Link No":1})");
}

// A phy below page 5's count that SAS IO unit page 0 holds no entry for has
// no row; phys it holds are reported.
TEST(HbaPhyTable, APhyWithoutAnIoUnitEntryFailsWithoutRequests) {
    PhyAdapter adapter;
    basicAdapter(adapter, 8, 2, 8);
    std::vector<U8> phy0 = extPage(kPhyType, 0, 32);
    adapter.setExt(kPhyType, 0, 1, phy0);
    adapter.setExt(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0, 0x20000002,
                   extPage(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0, 56));
    Command command;
    command.phys({1, 5, 40}).add(TOKEN_PHY_SHOW);
    const Result r = runOn(adapter, command);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(adapter.pageRequests(kPhyType, 0).size() == 2u) << "only phy 1 is read";
    const ordered_json rows = r.block["Response Data"]["Test Link State"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["PhyNo"], 1);
    EXPECT_EQ(rows[0]["SASLinkSpeed"], "12.0 Gbps");
    EXPECT_EQ(rows[0]["HBASASADDR"], "0000000000000000");
    EXPECT_EQ(rows[0]["APhy"], "-") << "nothing attached";
    const ordered_json failed = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].dump(), R"({"Phy":"/c2/p5","Status":"Failure","ErrCd":255,)"
                                R"("ErrMsg":"Failed to get Phy information"})");
    EXPECT_EQ(failed[1]["ErrMsg"], "Invalid phy");
}

TEST(HbaPhyCommon, EarlyRefusalsAndUnreadPagesEndTheCommand) {
    struct Case {
        const char* name;
        std::vector<std::pair<U16, std::string>> options;
        bool unit0, man5;
        int status;
        const char* description;
        bool sent;
    };
    const Case cases[] = {
        {"show all", {{TOKEN_ALL, ""}}, true, true, -1, "Un-supported command", false},
        {"set linkspeed", {{TOKEN_PHY_LINK_SPEED, "3"}}, true, true, -1, "Un-supported command",
         false},
        {"no IO unit page 0", {{TOKEN_PHY_SHOW, ""}}, false, true, -1,
         "Unable to retrieve SASIOUnitPage0 information", true},
        {"no manufacturing page 5", {{TOKEN_PHY_SHOW, ""}}, true, false, -1,
         "Unable to retrieve man page information", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhyAdapter adapter;
        basicAdapter(adapter, 8, 8, 8);
        if (!c.unit0)
            adapter.pages.erase(PageKey(15, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0, 0));
        if (!c.man5)
            adapter.pages.erase(PageKey(9, 0, 5, 0));
        Command command;
        command.phys({0});
        for (const auto& o : c.options)
            command.add(o.first, o.second);
        const Result r = runOn(adapter, command);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.block["Command Status"]["Description"], c.description);
        EXPECT_EQ(!adapter.requests.empty(), c.sent);
    }
}

TEST(HbaPhyTexts, RatesAndEventNames) {
    const std::pair<U8, const char*> rates[] = {
        {0, "Unknown"},  {1, "Phy disabled"}, {2, "Link Down"}, {3, "N/A"},
        {7, "N/A"},      {8, "1.5 Gbps"},     {9, "3.0 Gbps"},  {10, "6.0 Gbps"},
        {11, "12.0 Gbps"}, {12, "N/A"},       {15, "N/A"}};
    for (const auto& r : rates)
        EXPECT_STREQ(ITCtPhyCp::GetSASPhyLinkSpeed(r.first), r.second) << int(r.first);

    size_t phyNames = 0, linkNames = 0;
    while (sCorvinaStringsEventTypes[phyNames].Msg)
        ++phyNames;
    while (sPciLinkEventCode[linkNames].Msg)
        ++linkNames;
    EXPECT_EQ(phyNames, 36u);
    EXPECT_EQ(linkNames, 18u);
    EXPECT_EQ(ITCtPhyCp::cmniGetConstString(sCorvinaStringsEventTypes, 0xD2, "Event"), "Rx AIP");
    EXPECT_EQ(ITCtPhyCp::cmniGetConstString(sCorvinaStringsEventTypes, 0x2A, "Event"),
              "Connection");
    EXPECT_EQ(ITCtPhyCp::cmniGetConstString(sPciLinkEventCode, 0x0B, "Event"),
              "LTSMM Rx L0S state");
    EXPECT_EQ(ITCtPhyCp::cmniGetConstString(sPciLinkEventCode, 0x13, "Event"), "Event #13");
    EXPECT_EQ(ITCtPhyCp::cmniGetConstString(sCorvinaStringsEventTypes, 0x62, "Event"),
              "Event #62");
}

}  // namespace
