// What the controller tells the builders: the RAID levels with their span and
// drive-count limits, the lists of strip sizes and policies, the defaults of
// the manufacturing record and the drive-mixing policy.
#include <gtest/gtest.h>

#include <string>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

// A null list gives an empty text, so a list that could not be read shows as "[]" between the
// brackets and differs from the expected codes.
std::string codes(const ArrayList<U8>* list) {
    std::string text;
    for (U16 i = 0; list && i < list->getCount(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(list->get(i));
    return text;
}

// In a child: the adapter of the controller's manager (no snapshot needed).
Adapter* adapter() {
    // Each step needs the one before it: the controller gives the manager, and the manager gives
    // the adapter. A failure at any of them ends in null, which the tests report as "no adapter".
    Controller* ctrl = firstController();
    RaidManager* rm = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
    Adapter* adp = nullptr;
    if (!rm || rm->getAdapter(&adp) != 0)
        return nullptr;
    return adp;
}

// "status value" of a limit query.
template <typename Query>
std::string limit(Query query) {
    // 99 is none of the limits expected below, so "-1 99" means that the query failed and wrote
    // nothing, while a value after -1 means that it wrote before failing.
    U8 value = 99;
    const int status = query(&value);
    return std::to_string(status) + " " + std::to_string(value);
}

}  // namespace

TEST(ControllerLimits, DrivesAndSpansPerLevel) {
    struct Case {
        const char* name;
        Json patch;
        const char* expected;
    };
    // Words of the fixture: RAID 6 at least 4, RAID 10 at least 4, RAID 1
    // exactly 2; 32 arms, 8 spans.
    const Case cases[] = {
        {"the fixture's limits", Json::object(),
         "min10 0 2 max10 0 32 min6 0 4 max1 0 2 maxSpans1 0 1 maxSpans50 0 8 minSpans50 0 2 "
         "minSpans7F 0 1 min7F -1 99"},
        {"OEM 2 raises the RAID 6 minimum",
         {{"oem", 2}, {"limits", {{"pdsForRaidLevels", {{"6", {{"min", 3}, {"max", 32}}}}}}}},
         "min10 0 2 max10 0 32 min6 0 4 max1 0 2 maxSpans1 0 1 maxSpans50 0 8 minSpans50 0 2 "
         "minSpans7F 0 1 min7F -1 99"},
        {"uneven spans let RAID 1 span; RAID 1E words for RAID 1",
         {{"capabilities", {{"adapterOperations2", "0x00100000"}, {"raidLevels", "0x00000677"}}},
          {"limits", {{"pdsForRaidLevels", {{"1E_RLQ0", {{"min", 2}, {"max", 16}}}}}}}},
         "min10 0 2 max10 0 32 min6 0 4 max1 0 16 maxSpans1 0 8 maxSpans50 0 8 minSpans50 0 2 "
         "minSpans7F 0 1 min7F -1 99"},
    };
    for (const Case& c : cases) {
        // Each case gets a host of its own, with the patch laid over the same fixture, so no limit
        // carries over from one case to the next.
        SimHost host(scenario("fresh_sas_and_sata", c.patch));
        const std::string out = host.run([] {
            Adapter* adp = adapter();
            if (!adp)
                return std::string("no adapter");
            return join({
                "min10",
                limit([&](U8* v) { return adp->getMinPdPerSpan(v, RAID_10); }),
                "max10",
                limit([&](U8* v) { return adp->getMaxPdPerSpan(v, RAID_10); }),
                "min6",
                limit([&](U8* v) { return adp->getMinPdPerSpan(v, RAID_6); }),
                "max1",
                limit([&](U8* v) { return adp->getMaxPdPerSpan(v, RAID_1); }),
                "maxSpans1",
                limit([&](U8* v) { return adp->getMaxSpanCount(v, RAID_1); }),
                "maxSpans50",
                limit([&](U8* v) { return adp->getMaxSpanCount(v, RAID_50); }),
                "minSpans50",
                limit([&](U8* v) { return adp->getMinSpanCount(v, RAID_50); }),
                "minSpans7F",
                limit([&](U8* v) { return adp->getMinSpanCount(v, 0x7F); }),
                "min7F",
                limit([&](U8* v) { return adp->getMinPdPerSpan(v, 0x7F); }),
            });
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ControllerLimits, Raid10SpanOfOem2SharesTheRaid1EWordAmongSpans) {
    // With 8 spans, the 64 drives of the word come to 64 / 8 = 8 per span. With 0 spans there is
    // nothing to divide by, and the answer falls back to 32.
    const std::pair<int, const char*> cases[] = {{8, "0 8"}, {0, "0 32"}};
    for (const auto& c : cases) {
        // OEM 2 with RAID 1E of qualifier 0 on spans: 64 drives over the spans;
        // a controller without a span limit keeps the arm limit.
        const Json patch = {{"oem", 2},
                            {"capabilities", {{"raidLevels", "0x00000A77"}}},
                            {"limits",
                             {{"maxSpans", c.first},
                              {"pdsForRaidLevels", {{"1E0_RLQ0", {{"min", 4}, {"max", 64}}}}}}}};
        SimHost host(scenario("fresh_sas_and_sata", patch));
        const std::string out = host.run([] {
            Adapter* adp = adapter();
            if (!adp)
                return std::string("no adapter");
            return limit([&](U8* v) { return adp->getMaxPdPerSpan(v, RAID_10); });
        });
        EXPECT_EQ(out, c.second) << "maxSpans " << c.first;
    }
}

TEST(ControllerLimits, ListsOfLevelsStripsAndPolicies) {
    // Levels 0, 5 and 10, RAID 00 not refused, SRL-03 set.
    SimHost host(
        scenario("fresh_sas_and_sata", {{"capabilities", {{"raidLevels", "0x00000125"}}}}));
    const std::string out = host.run([] {
        Adapter* adp = adapter();
        if (!adp)
            return std::string("no adapter");
        // The lists start as null because the statuses below are dropped. After a failed read the
        // pointer is then still null, which both codes() and delete accept.
        RaidLevelList* levels = nullptr;
        StrpSzList* strips = nullptr;
        WrPolicyList* wr = nullptr;
        RdPolicyList* rd = nullptr;
        CachePolicyList* io = nullptr;
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adp->getSupportedRaidLevels(&levels);
        (void)adp->getValidStrpSzLst(&strips);
        (void)adp->getValidWrPolicyLst(&wr);
        (void)adp->getValidRdPolicyLst(&rd);
        (void)adp->getValidCachePolicy(&io);
        // Each flag starts as the opposite of what is expected, so both answers show that the call
        // really wrote its result.
        bool srl03 = true;
        bool slicing = false;
        const int s1 = adp->isSRL03Supported(&srl03);
        const int s2 = adp->isSlicingSupportedWithSpanning(&slicing);
        // The codes are compared in the order in which the adapter lists them, so a change of
        // order fails the test as much as a missing entry. Strip codes 7 to 11 stand for 64 KB to
        // 1 MB, doubling at each step.
        const std::string text = "[" + codes(levels) + "] [" + codes(strips) + "] [" + codes(wr) +
                                 "] [" + codes(rd) + "] [" + codes(io) + "] " + std::to_string(s1) +
                                 (srl03 ? " srl03" : " no-srl03") + " " + std::to_string(s2) +
                                 (slicing ? " slicing" : " no-slicing");
        // The caller owns all five lists. They are deleted only after their codes have been copied
        // into the text.
        delete levels;
        delete strips;
        delete wr;
        delete rd;
        delete io;
        return text;
    });
    // SRL-03 is never offered, whatever the record says.
    EXPECT_EQ(out, "[0 5 36 32] [7 8 9 10 11] [1 0] [2 0] [1 0] 0 no-srl03 0 slicing");
}

TEST(ControllerLimits, ManufacturingDefaults) {
    struct Case {
        const char* name;
        const char* record;  // KX_MFC_DEFAULTS from byte 0, as hex
        int oem;
        const char* expected;  // strip, write, read, bad-pack and I/O policy; disk cache
    };
    // Each pair is a status and a value. The last case shows that failures differ: the write and
    // bad-pack policies leave the 99 untouched, while the read policy returns -1 and still writes
    // 5. A caller therefore has to look at the status before using the value. The disk cache
    // policy follows the OEM number: 2 for OEM 7, and 0 for OEM 0 and OEM 3.
    const Case cases[] = {
        {"all zero", "", 0, "0 0 0 1 0 2 0 0 0 1 0 0"},
        {"write back, read ahead, cached I/O, OEM 7", "00000000000000000000070001010001", 7,
         "0 7 0 0 0 0 0 0 0 0 0 2"},
        {"adaptive write, keep caching on a bad pack, OEM 3", "00000000000000000000090002020100", 3,
         "0 9 0 2 0 0 0 1 0 1 0 0"},
        {"codes outside the known ones", "00000000000000000000070003050200", 0,
         "0 7 -1 99 -1 5 -1 99 0 1 0 0"},
    };
    for (const Case& c : cases) {
        Json patch = {{"oem", c.oem}};
        if (*c.record)
            patch["records"] = {{"KX_MFC_DEFAULTS", c.record}};
        SimHost host(scenario("fresh_sas_and_sata", patch));
        const std::string out = host.run([] {
            Adapter* adp = adapter();
            if (!adp)
                return std::string("no adapter");
            // The order of the six queries is the order of the pairs in the table. A query added
            // here needs a pair at the same place in every case.
            return join({limit([&](U8* v) { return adp->getDefaultStrpSz(v); }),
                         limit([&](U8* v) { return adp->getDefaultWrPolicy(v); }),
                         limit([&](U8* v) { return adp->getDefaultRdPolicy(v); }),
                         limit([&](U8* v) { return adp->getDefaultWriteCacheBadBBU(v); }),
                         limit([&](U8* v) { return adp->getDefaultCachePolicy(v); }),
                         limit([&](U8* v) { return adp->getDefaultDiskCachePolicy(v); })});
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ControllerLimits, MixingPolicyAndCounts) {
    SimHost host(
        scenario("fresh_sas_and_sata", {{"limits", {{"maxLDs", 64}, {"maxLdsPerArray", 0}}}}));
    const std::string out = host.run([] {
        Adapter* adp = adapter();
        if (!adp)
            return std::string("no adapter");
        // The two flags expected to be set start as false and the two expected to be clear start
        // as true. As the statuses are dropped, this is what tells a real answer from a read that
        // failed.
        bool hddSsd = false, ssd = false, hdd = true, raid1E = true;
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adp->isAllowHDDSSDMix(&hddSsd);
        (void)adp->isAllowSSDMixInLd(&ssd);
        (void)adp->isAllowMixInLd(&hdd);
        (void)adp->isEnhancedRaid1Esupported(&raid1E);
        // A "-" keeps the place of a flag that is not set, so the position in the text says which
        // answer changed. The virtual drive limit of 64 is passed on as it is, while the array
        // limit of 0 is replaced.
        return join({hddSsd ? "hdd-ssd" : "-", ssd ? "ssd" : "-", hdd ? "hdd" : "-",
                     raid1E ? "r1e" : "-", adp->isCtrlGavroQuintora() ? "flash" : "-",
                     limit([&](U8* v) { return adp->getMaxAllowedVd(v); }),
                     limit([&](U8* v) { return adp->getMaxLdPerArray(v); }),
                     adp->isMultiSpanRaidLevel(RAID_00) ? "spanned" : "-",
                     adp->isMultiSpanRaidLevel(RAID_1) ? "spanned" : "-"});
    });
    // Rotating SAS and SATA drives may not mix on this controller; an array
    // limit of 0 means 16.
    EXPECT_EQ(out, "hdd-ssd ssd - - - 0 64 0 16 spanned -");
}
