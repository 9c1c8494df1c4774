// What a new virtual drive may be, as the simulated controller's records say:
// the drive and span counts of each RAID level (with the rules of OEM code 2
// and of controllers that announce the RAID 1E layouts), the limits and their
// fallbacks, the lists offered, the default write policy, and the questions
// answered by firmware commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "tests/unit/adapter/AdapterHarness.h"

using namespace adaptertest;

namespace {

constexpr int kRefused = 4;
constexpr U8 kUnknownLevel = 0x7F;

// Capability words as the scenario gives them.
constexpr U32 kRaid1eRlq0 = 0x400;     // raidLevels.raidLevel_1E_RLQ0
constexpr U32 kRaid00Unsupported = 0x200;
constexpr U32 kUnevenSpans = 0x100000;  // adapterOperations2.supportUnevenSpans
constexpr U32 kExtendedSsc = 0x800000;  // adapterOperations3.supportExtendedSSCSize
constexpr U32 kBbu = 0x80;              // adapterOperations.bbu
constexpr U32 kWritePolicy = 0x2;       // ldOperations.writePolicy

std::string s(int v) {
    return std::to_string(v);
}

std::string hexWord(U32 v) {
    char out[16];
    std::snprintf(out, sizeof(out), "0x%X", v);
    return out;
}

std::string listText(int status, ArrayList<U8>* list) {
    std::unique_ptr<ArrayList<U8>> owned(list);
    if (status != 0)
        return "status " + s(status) + (list ? " with a list" : "");
    std::string text;
    for (U16 i = 0; list && i < list->getCount(); ++i)
        text += (i ? " " : "") + s(list->get(i));
    return text;
}

Json faultOn(U32 opcode, int call) {
    return {{"opcode", opcode}, {"status", kRefused}, {"call", call}};
}

// Every RAID level code of the tool, and one it does not know.
const U8 kLevels[] = {RAID_0, RAID_1, RAID_5, RAID_6, RAID_EC, RAID_10,
                      RAID_50, RAID_60, RAID_1E, RAID_00, kUnknownLevel};

// Each level's word differs, so each answer names the word it came from; the
// RAID 1E_RLQ0 maximum does not fit 8 bits (266 reads as 10).
const Json kPdsForRaidLevels = {
    {"0", {{"min", 1}, {"max", 32}}},      {"1", {{"min", 2}, {"max", 2}}},
    {"5", {{"min", 3}, {"max", 31}}},      {"1E", {{"min", 3}, {"max", 30}}},
    {"6", {{"min", 3}, {"max", 29}}},      {"10", {{"min", 4}, {"max", 64}}},
    {"50", {{"min", 6}, {"max", 256}}},    {"60", {{"min", 12}, {"max", 288}}},
    {"1E_RLQ0", {{"min", 2}, {"max", 266}}}, {"1E0_RLQ0", {{"min", 4}, {"max", 240}}}};

Json rulesController(int oem, U32 raidLevels, U32 maxSpans, U32 ops2 = 0) {
    return oneController(
        {{"oem", oem},
         {"limits", {{"maxArms", 24}, {"maxSpans", maxSpans}, {"pdsForRaidLevels", kPdsForRaidLevels}}},
         {"capabilities", {{"raidLevels", hexWord(raidLevels)}, {"adapterOperations2", hexWord(ops2)}}}});
}

// The data object with the held controller information in reach, for the
// few counts the scenario format does not carry.
class Probe : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;
    int poke(const std::function<void(KX_CTRL_INFO&)>& change) {
        const int status = getCtlrInfo();
        if (status == 0)
            change(*kxCtrlInfoPtr_);
        return status;
    }
};

}  // namespace

TEST(AdapterRaidLevelRules, DrivesPerSpanFollowEachLevelsWord) {
    struct Case {
        const char* name;
        int oem;
        U32 raidLevels;
        U32 maxSpans;
        const char* expected;  // level:min/max, in the order of kLevels
    };
    const char* plain = "0:1/32 1:2/2 5:3/31 6:3/29 17:3/30 32:2/24 33:3/24 34:6/24 35:2/10 "
                        "36:1/32 127:-1/-1";
    const Case cases[] = {
        {"plain", 0, 0, 8, plain},
        // RAID 1 takes its largest count from the RAID 1E_RLQ0 word.
        {"RAID 1E layouts", 0, kRaid1eRlq0, 8,
         "0:1/32 1:2/10 5:3/31 6:3/29 17:3/30 32:2/24 33:3/24 34:6/24 35:2/10 36:1/32 "
         "127:-1/-1"},
        // RAID 6 and 60 take 4 drives at least; RAID 10 keeps the arm limit.
        {"OEM 2", 2, 0, 8,
         "0:1/32 1:2/2 5:3/31 6:4/29 17:3/30 32:2/24 33:3/24 34:4/24 35:2/10 36:1/32 "
         "127:-1/-1"},
        // RAID 10 spans share the RAID 1E0_RLQ0 maximum: 240 / 8.
        {"OEM 2 with RAID 1E layouts", 2, kRaid1eRlq0, 8,
         "0:1/32 1:2/10 5:3/31 6:4/29 17:3/30 32:2/30 33:3/24 34:4/24 35:2/10 36:1/32 "
         "127:-1/-1"},
        // No span limit to divide by: the arm limit, as without the rule.
        {"OEM 2 with RAID 1E layouts and no span limit", 2, kRaid1eRlq0, 0,
         "0:1/32 1:2/10 5:3/31 6:4/29 17:3/30 32:2/24 33:3/24 34:4/24 35:2/10 36:1/32 "
         "127:-1/-1"},
        {"OEM 3", 3, 0, 8, plain},
    };
    for (const Case& c : cases) {
        SimHost host(rulesController(c.oem, c.raidLevels, c.maxSpans));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            std::string text;
            for (U8 level : kLevels) {
                U8 min = 0xEE, max = 0xEE;
                const int s1 = a->getMinPdPerSpan(&min, level);
                const int s2 = a->getMaxPdPerSpan(&max, level);
                // An unknown level leaves the outputs alone.
                if ((s1 != 0 && min != 0xEE) || (s2 != 0 && max != 0xEE))
                    return std::string("output written on failure");
                text += (text.empty() ? "" : " ") + s(level) + ":" + (s1 ? s(s1) : s(min)) + "/" +
                        (s2 ? s(s2) : s(max));
            }
            return text;
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(AdapterRaidLevelRules, SpanCountsFollowTheLevel) {
    struct Case {
        const char* name;
        U32 ops2;
        const char* expected;  // level:min/max
    };
    const Case cases[] = {
        {"even spans", 0,
         "0:1/1 1:1/1 5:1/1 6:1/1 17:1/1 32:2/8 33:2/8 34:2/8 35:1/1 36:2/8 127:1/1"},
        // Uneven spans let RAID 1 spread over several arrays.
        {"uneven spans", kUnevenSpans,
         "0:1/1 1:1/8 5:1/1 6:1/1 17:1/1 32:2/8 33:2/8 34:2/8 35:1/1 36:2/8 127:1/1"},
    };
    for (const Case& c : cases) {
        SimHost host(rulesController(0, 0, 8, c.ops2));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            std::string text;
            for (U8 level : kLevels) {
                U8 min = 0, max = 0;
                const int s1 = a->getMinSpanCount(&min, level);
                const int s2 = a->getMaxSpanCount(&max, level);
                text += (text.empty() ? "" : " ") + s(level) + ":" + (s1 ? s(s1) : s(min)) + "/" +
                        (s2 ? s(s2) : s(max));
            }
            return text;
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(AdapterRaidLevelRules, AnUnreadableControllerAnswersItsStatusAndWritesNothing) {
    SimHost host(oneController());
    host.setFaults(Json::array({{{"opcode", KX_DCMD_CTRL_GET_INFO}, {"status", kRefused}}}));
    const std::string out = host.run([] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        U8 v[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        U16 w = 0xEEEE;
        ArrayList<U8>* list = nullptr;
        std::string text = s(a->getMinPdPerSpan(&v[0], RAID_5)) + s(a->getMaxPdPerSpan(&v[1], RAID_5)) +
                           s(a->getMaxSpanCount(&v[2], RAID_10)) + s(a->getMaxAllowedVd(&v[3])) +
                           s(a->getPartitionsInDDF(&v[4])) + s(a->getMinStrpSz(&v[5])) +
                           s(a->getMaxConfigurablePDs(&w)) + s(a->getSupportedRaidLevels(&list)) +
                           s(a->getValidStrpSzLst(&list));
        for (U8 b : v)
            text += b == 0xEE ? "" : " written";
        text += w == 0xEEEE && !list ? "" : " written";
        // These need nothing from the controller.
        U8 min = 0;
        const int minStatus = a->getMinSpanCount(&min, RAID_50);
        text += " " + s(minStatus) + ":" + s(min);
        // Without the record the extended cache size is taken as supported and
        // no SSD-cache level as offered.
        text += std::string(" ") + (a->isSupportExtendedSSCSize() ? "ext" : "-") +
                (a->getSupportedRaidLevelsForBV(RAID_1) ? " bv" : " -");
        return text;
    });
    const std::string f = s(kRefused);
    EXPECT_EQ(out, f + f + f + f + f + f + f + f + f + " 0:2 ext -");
}

TEST(AdapterConfigLimits, LimitsAndTheirFallbacks) {
    struct Case {
        const char* name;
        std::function<void(KX_CTRL_INFO&)> set;
        const char* expected;
    };
    const Case cases[] = {
        {"as reported",
         [](KX_CTRL_INFO& i) {
             i.maxLdsPerArray = 12;
             i.partitionsInDDF = 6;
             i.maxConfigurablePds = 240;
         },
         "strip 7-11 vds 64 perArray 12 ddf 6 pds 240 ssc 1024/512"},
        {"nothing reported",
         [](KX_CTRL_INFO& i) {
             i.maxLdsPerArray = 0;
             i.partitionsInDDF = 0;
             i.maxConfigurablePds = 0;
         },
         "strip 7-11 vds 64 perArray 16 ddf 0 pds 16 ssc 1024/512"},
        // The partitions follow the per-array count when they are not reported.
        {"no partitions",
         [](KX_CTRL_INFO& i) {
             i.maxLdsPerArray = 12;
             i.partitionsInDDF = 0;
         },
         "strip 7-11 vds 64 perArray 12 ddf 12 pds 240 ssc 1024/512"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"limits",
                                     {{"stripeSizeMin", 7},
                                      {"stripeSizeMax", 11},
                                      {"maxLDs", 64},
                                      {"maxConfigurablePds", 240}}}}));
        const std::string out = host.run([&] {
            Controller* ctrl = firstController();
            if (!ctrl)
                return std::string("no controller");
            auto* probe = new Probe(ctrl, nullptr);
            std::unique_ptr<Adapter> a(static_cast<Adapter*>(Adapter::create(probe, ctrl)));
            probe->poke([&](KX_CTRL_INFO& i) {
                c.set(i);
                i.maxConfigurableSSCSize = 1024;
                i.currentSSCsize = 512;
            });
            U8 min = 0, max = 0, vds = 0, perArray = 0, ddf = 0;
            U16 pds = 0, sscMax = 0, sscNow = 0;
            const int st = a->getMinStrpSz(&min) | a->getMaxStrpSz(&max) |
                           a->getMaxAllowedVd(&vds) | a->getMaxLdPerArray(&perArray) |
                           a->getPartitionsInDDF(&ddf) | a->getMaxConfigurablePDs(&pds) |
                           a->getMaxConfigurableSSCSize(&sscMax) | a->getCurrentSSCSize(&sscNow);
            if (st != 0)
                return "status " + s(st);
            return "strip " + s(min) + "-" + s(max) + " vds " + s(vds) + " perArray " +
                   s(perArray) + " ddf " + s(ddf) + " pds " + s(pds) + " ssc " + s(sscMax) + "/" +
                   s(sscNow);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // One controller information read serves them all.
}

TEST(AdapterConfigLimits, ExtendedSscSizeFollowsItsBit) {
    for (U32 ops3 : {0u, kExtendedSsc}) {
        SimHost host(oneController({{"capabilities", {{"adapterOperations3", hexWord(ops3)}}}}));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            return a ? std::string(a->isSupportExtendedSSCSize() ? "yes" : "no") : "no adapter";
        });
        EXPECT_EQ(out, ops3 ? "yes" : "no");
    }
}

TEST(AdapterConfigLimits, OfferedListsFollowTheRecord) {
    struct Case {
        const char* name;
        U32 raidLevels;
        int stripMin;
        int stripMax;
        const char* levels;
        const char* strips;
    };
    const Case cases[] = {
        // Levels 0, 5 and 10 announced, RAID 00 not refused.
        {"0, 5, 10", 0x25, 7, 11, "0 5 36 32", "7 8 9 10 11"},
        {"RAID 00 refused", 0x25 | kRaid00Unsupported, 7, 7, "0 5 32", "7"},
        // RAID 1E is never offered as a level of its own.
        {"every level", 0xFF, 0, 2, "0 1 5 6 36 32 33 34", "0 1 2"},
        {"nothing", kRaid00Unsupported, 9, 7, "", ""},
    };
    for (const Case& c : cases) {
        SimHost host(oneController(
            {{"capabilities", {{"raidLevels", hexWord(c.raidLevels)}}},
             {"limits", {{"stripeSizeMin", c.stripMin}, {"stripeSizeMax", c.stripMax}}}}));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            ArrayList<U8>* levels = nullptr;
            ArrayList<U8>* strips = nullptr;
            const int s1 = a->getSupportedRaidLevels(&levels);
            const int s2 = a->getValidStrpSzLst(&strips);
            return listText(s1, levels) + "|" + listText(s2, strips);
        });
        EXPECT_EQ(out, std::string(c.levels) + "|" + c.strips) << c.name;
    }
    SimHost host(oneController());
    const std::string fixed = host.run([] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        ArrayList<U8>* wr = nullptr;
        ArrayList<U8>* rd = nullptr;
        ArrayList<U8>* cache = nullptr;
        const int s1 = a->getValidWrPolicyLst(&wr);
        const int s2 = a->getValidRdPolicyLst(&rd);
        const int s3 = a->getValidCachePolicy(&cache);
        return listText(s1, wr) + "|" + listText(s2, rd) + "|" + listText(s3, cache);
    });
    EXPECT_EQ(fixed, "1 0|2 0|1 0");
    // The fixed lists ask the controller nothing.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_GET_INFO).empty());
}

TEST(AdapterConfigLimits, DefaultWritePolicyFollowsTheDefaultsAndTheEnergyPack) {
    struct Case {
        int writeBack;
        int cacheWhenBbuBad;
        bool bbu;
        int policy;
    };
    const Case cases[] = {
        {0, 0, false, WR_POLICY_WT},       {0, 1, true, WR_POLICY_WT},
        {1, 0, false, WR_POLICY_WT},       {1, 0, true, WR_POLICY_WB},
        {1, 1, false, WR_POLICY_FORCEDWB}, {1, 1, true, WR_POLICY_FORCEDWB},
        {2, 0, false, WR_POLICY_FORCEDWB}, {2, 0, true, WR_POLICY_FORCEDWB},
    };
    for (const Case& c : cases) {
        const std::string name =
            "W" + s(c.writeBack) + " C" + s(c.cacheWhenBbuBad) + (c.bbu ? " bbu" : "");
        SimHost host(oneController(
            {{"mfcDefaults", {{"writeBack", c.writeBack}, {"cacheWhenBBUBad", c.cacheWhenBbuBad}}},
             {"capabilities", {{"adapterOperations", hexWord(c.bbu ? kBbu : 0)}}}}));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            U8 policy = 0xEE;
            const int st = a->getWrPolicyDefaultChng(&policy);
            return st ? "status " + s(st) : s(policy);
        });
        EXPECT_EQ(out, s(c.policy)) << name;
    }
}

TEST(AdapterConfigLimits, WritePoliciesOfferedForAChangeNeedAnEnergyPackAndTheFeature) {
    struct Case {
        const char* name;
        U32 ops;
        U32 ldOps;
        Json records;
        const char* expected;
    };
    KX_MFC_DEFAULTS unknownWriteBack{};
    unknownWriteBack.writeBack = 3;
    const Case cases[] = {
        {"both", kBbu, kWritePolicy, Json::object(), "1 0 3"},
        {"no energy pack", 0, kWritePolicy, Json::object(), "1"},
        {"no write-policy change", kBbu, 0, Json::object(), "1"},
        // An unreadable default fails the list.
        {"unknown default", kBbu, kWritePolicy,
         {{"KX_MFC_DEFAULTS", hexOf(&unknownWriteBack, sizeof(unknownWriteBack))}},
         "status -1"},
    };
    for (const Case& c : cases) {
        Json patch = {{"capabilities",
                       {{"adapterOperations", hexWord(c.ops)}, {"ldOperations", hexWord(c.ldOps)}}}};
        if (!c.records.empty())
            patch["records"] = c.records;
        SimHost host(oneController(patch));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            ArrayList<U8>* list = nullptr;
            const int st = a->getValidWrPolicyLstChng(&list);
            return listText(st, list);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(AdapterConfigLimits, SscLevelsNeedTheLevelAndItsCacheSupport) {
    struct Case {
        const char* name;
        U32 raidLevels;
        const char* expected;  // levels 0 1 5 1E 6
    };
    const Case cases[] = {
        {"levels without cache support", 0x0F | 0x1000, "- - - - -"},
        {"cache support without levels", 0x2000 | 0x4000 | 0x8000, "- - - - -"},
        // RAID 0 is supported unless refused.
        {"both", 0x1F | 0x2000 | 0x4000 | 0x8000, "0 1 5 1E -"},
        {"RAID 0 only", 0x01, "0 - - - -"},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"capabilities", {{"raidLevels", hexWord(c.raidLevels)}}}}));
        const std::string out = host.run([] {
            auto a = firstAdapter();
            if (!a)
                return std::string("no adapter");
            std::string text;
            const std::pair<U8, const char*> levels[] = {
                {RAID_0, "0"}, {RAID_1, "1"}, {RAID_5, "5"}, {RAID_1E, "1E"}, {RAID_6, "6"}};
            for (const auto& l : levels)
                text += std::string(text.empty() ? "" : " ") +
                        (a->getSupportedRaidLevelsForBV(l.first) ? l.second : "-");
            return text;
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(AdapterConfigLimits, CurrentSscSizeIsWrittenAlsoWhenTheReadFails) {
    SimHost host(oneController());
    host.setFaults(Json::array({faultOn(KX_DCMD_CFG_READ, 1)}));
    const std::string out = host.run([] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        U64 size = 77;
        const int s1 = a->getCurrentConfigSSCSize(&size);
        std::string text = s(s1) + ":" + std::to_string(size);
        size = 77;
        const int s2 = a->getCurrentConfigSSCSize(&size);
        return text + " " + s(s2) + ":" + std::to_string(size);
    });
    EXPECT_EQ(out, s(kRefused) + ":0 0:0");
    // The transport marks byte 0 of every configuration read; the refused
    // read is sent again.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CFG_READ)), "0x04010000/01/872/4 0x04010000/01/872/0");
}

TEST(AdapterConfigLimits, TargetIdsAbove63MeanTheControllerHasNo64VdLimit) {
    auto configured = [](std::vector<int> targets) {
        Json drives = Json::array();
        Json groups = Json::array();
        Json vds = Json::array();
        for (size_t i = 0; i < targets.size(); ++i) {
            const int a = static_cast<int>(20 + 2 * i);
            drives.push_back({{"deviceId", a}, {"blocks", 8000000000ULL}});
            drives.push_back({{"deviceId", a + 1}, {"blocks", 8000000000ULL}});
            groups.push_back({{"raid", 1}, {"spans", {{a, a + 1}}}});
            vds.push_back({{"targetId", targets[i]}, {"diskGroup", i}});
        }
        return oneController({{"drives", drives}, {"diskGroups", groups}, {"virtualDrives", vds}});
    };
    struct Case {
        const char* name;
        std::vector<int> targets;
        Json faults;
        bool expected;
        size_t requests;
    };
    // Up to five drives the list fits the 16 bytes of the first read, which
    // then answers the second.
    const Case cases[] = {
        {"ids up to 63", {0, 1, 2, 3, 4, 63}, Json::array(), false, 2},
        {"id 64", {0, 64}, Json::array(), true, 1},
        {"none", {}, Json::array(), false, 1},
        {"size unreadable", {0}, Json::array({faultOn(KX_DCMD_LD_LIST_QUERY, 1)}), true, 1},
        {"list unreadable", {0, 1, 2, 3, 4, 5}, Json::array({faultOn(KX_DCMD_LD_LIST_QUERY, 2)}), true, 2},
    };
    for (const Case& c : cases) {
        SimHost host(configured(c.targets));
        host.setFaults(c.faults);
        const std::string out = host.run([] {
            auto a = firstAdapter();
            return a ? std::string(a->isCtrlhas64VDLimit() ? "true" : "false") : "no adapter";
        });
        EXPECT_EQ(out, c.expected ? "true" : "false") << c.name;
        const auto sent = host.dcmds(KX_DCMD_LD_LIST_QUERY);
        ASSERT_EQ(sent.size(), c.requests) << c.name;
        // Byte 2 asks for the extended ids; the second read takes the size the first gave.
        EXPECT_EQ(sent[0].substr(0, 17), "0x03010100/00/16/") << c.name;
        // The list is never shorter than its 16-byte header.
        const int size = std::max(16, static_cast<int>(11 + c.targets.size()));
        if (c.requests == 2 && c.faults.empty()) {
            EXPECT_EQ(sent[1], "0x03010100/00/" + s(size) + "/0") << c.name;
        }
    }
}

TEST(AdapterConfigLimits, SpanListGoesOutAndComesBackFilled) {
    SimHost host(oneController({{"limits", {{"maxArms", 32}}},
                                {"drives", {{{"deviceId", 8}}, {{"deviceId", 9}}, {{"deviceId", 10}},
                                            {{"deviceId", 11}}}}}));
    const std::string out = host.run([] {
        auto a = firstAdapter();
        if (!a)
            return std::string("no adapter");
        const U16 ids[] = {8, 9, 10, 11};
        std::vector<U8> buffer(kxConfigSpanSize(4), 0);
        auto* rec = reinterpret_cast<KX_CONFIG_SPAN*>(buffer.data());
        rec->size = static_cast<U32>(buffer.size());
        rec->pdDeviceList.size = static_cast<U32>(kxConfigSpanListSize(4));
        std::memcpy(buffer.data() + offsetof(KX_CONFIG_SPAN, pdDeviceList) +
                        offsetof(KX_PD_DEVICEID_LIST, deviceId),
                    ids, sizeof(ids));
        const int st = a->getLDSpanList(&rec);
        return s(st) + " " + s(static_cast<int>(rec->spanCount)) + ": " + s(rec->pdPerSpan[0]) +
               " " + s(rec->pdPerSpan[1]);
    });
    EXPECT_EQ(out, "0 2: 2 2");
    // The record's size word is the transfer length.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_LD_GET_SPAN_LIST)), "0x03020200/00/34/0");
}
