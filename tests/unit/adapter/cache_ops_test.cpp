// Cache, automatic-configuration and monitoring requests against the
// simulator: pinned cache, the SSD cache's virtual drives, flush and
// counters, the automatic-configuration parameters, drive performance
// monitoring and the memory-scrub patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "tests/unit/adapter/PeriphSupport.h"

using namespace periphtest;

namespace {

// The tests below quote these numbers in their expected strings and transcripts, so a changed
// value has to be followed through there. Target 70 lies beyond bit 63 and needs the extended
// bitmap. The allowed options 0x0025 set bits 0, 2 and 5, so option 2 can be written while option
// 6 is refused.
Json cacheController() {
    return adaptertest::oneController(
        {{"virtualDrives", {{{"targetId", 0}}, {{"targetId", 1}}, {{"targetId", 3}}, {{"targetId", 70}}}},
         {"pinnedCache", {3, 70}},
         {"sscd", {{"targetIds", {0, 1, 3}}, {"windowSize", 1024}, {"forceFlushCount", 5}, {"dirtyWindows", 12}}},
         {"autoConfig", {{"option", 0}, {"allowedOptions", "0x0025"}, {"seqNum", 7}}},
         {"capabilities", {{"adapterOperations5", "0x10000000"}}},  // supportDPMExt
         {"dpm",
          {{"started", false},
           {"longCmds", 3},
           {"cmdCount", 9},
           {"histogram", {{{"value", 5}, {"unit", "ms"}}, {{"value", 2}}}}}},
         {"memScrub",
          {{"patterns",
            {{{"name", "Ones"}}, {{"name", "Zeros"}}, {{"name", "Checker"}}, {{"name", "Address"}}}}}}});
}

// The body is copied into a const closure, so it must be callable as const, and it must return
// std::string to match the fallback branch. Results leave the simulator run as that one string and
// are compared after host.run has returned.
template <typename Body>
std::string run(const SimHost& host, Body body) {
    return host.run([body] {
        auto data = dataObject();
        // With no controller the body is not entered, and the text "no controller" fails the
        // caller's comparison instead of a null object being dereferenced.
        return data ? body(*data) : std::string("no controller");
    });
}

}  // namespace

namespace {

// The request part of a transcript line, without the status.
std::vector<std::string> requestsOnly(const SimHost& host, U32 opcode) {
    std::vector<std::string> out;
    // The status is the last word of a transcript line, so cutting at the last space turns "...
    // none 0 0" into "... none 0". This suits checks where the status differs between cases or is
    // judged elsewhere.
    for (const std::string& line : sent(host, opcode))
        out.push_back(line.substr(0, line.rfind(' ')));
    return out;
}

}  // namespace

TEST(AdapterCacheOps, SsdCacheFlushCountersAndForcedFlushRequests) {
    SimHost host(cacheController());
    const std::string out = run(host, [](AdapterDataOxu& d) {
        json::Array rows;
        std::string text = std::to_string(d.showSSCDFlush(rows));
        // The option 0x1234 loses its high byte on the way: the request starts 04 34. The call
        // after it, with the flag true and 0x0102, starts 07 02.
        text += " " + std::to_string(d.sscForceFlush(false, 0x1234));
        text += " " + std::to_string(d.sscForceFlush(true, 0x0102));
        return text + " " + dumpArray(rows);
    });
    // The rows were filled before the two flushes, so they show 5 and 12 even though they are
    // dumped after the simulator has moved on to 7 and 0.
    EXPECT_EQ(out, "0 0 0 [\n  {\n    ForceFlushCount = 5\n    CurrentDirtyWindows = 12\n  }\n]");
    // Each forced flush is counted and leaves no dirty window behind.
    EXPECT_EQ(liveController(host.state())["sscd"]["forceFlushCount"], 7);
    EXPECT_EQ(liveController(host.state())["sscd"]["dirtyWindows"], 0);
    // Byte 0 names the SSD cache (4) or every cache (7), byte 1 the low byte
    // of the option; no data travels.
    EXPECT_EQ(requestsOnly(host, KX_DCMD_CTRL_CACHE_FLUSH),
              (std::vector<std::string>{"043400000000000000000000 none 0",
                                        "070200000000000000000000 none 0"}));
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_SSC_FLUSH_STATUS),
              (std::vector<std::string>{"000000000000000000000000 read 24 0"}));
    // A failed report adds nothing to the caller's array.
    SimHost refused(withFaults(cacheController(), failOn(KX_DCMD_CTRL_SSC_FLUSH_STATUS, 1)));
    EXPECT_EQ(run(refused, [](AdapterDataOxu& d) {
        json::Array rows;
        const int status = d.showSSCDFlush(rows);
        return std::to_string(status) + " " + dumpArray(rows);
    }),
              "4 [\n]");
}

TEST(AdapterCacheOps, PinnedCacheBitsAndDiscard) {
    SimHost host(cacheController());
    const std::string out = run(host, [](AdapterDataOxu& d) {
        U64 shortForm = 0;
        KX_LD_BITMAP map;
        std::memset(&map, 0, sizeof(map));
        // Statuses and values alternate in the text. The short form has one bit per target, so
        // pinned target 3 gives 8.
        std::string text = std::to_string(d.getPreservedCacheVDBits(&shortForm));
        text += " " + std::to_string(shortForm) + " ";
        text += std::to_string(d.getPreservedCacheVDBitsExt(map));
        // Word 1 of the extended map starts at target 64, so target 70 is its bit 6, value 64.
        text += " " + std::to_string(map.d[1]) + " ";
        text += std::to_string(d.clearPreservedCacheData(3)) + " ";
        // Drive 1 exists but has nothing pinned, and the discard is refused with 12. The discard
        // of target 3 before it succeeded, which is why the next extended read finds word 0 empty.
        text += std::to_string(d.clearPreservedCacheData(1)) + " ";
        text += std::to_string(d.getPreservedCacheVDBitsExt(map));
        text += " " + std::to_string(map.d[0]);
        return text;
    });
    // Target 70 is past the 64 bits of the short form.
    EXPECT_EQ(out, "0 8 0 64 0 12 0 0");
    EXPECT_EQ(liveController(host.state())["pinnedCache"], Json::parse("[70]"));
    // The transport's extended-target-id byte rides along (byte 0, byte 2).
    EXPECT_EQ(sent(host, KX_DCMD_LD_GET_PINNED_LIST),
              (std::vector<std::string>{"010000000000000000000000 read 8 0",
                                        "010000000000000000000000 read 32 0",
                                        "010000000000000000000000 read 32 0"}));
    // Byte 0 carries target 3. The refused discard for drive 1 is judged by the 12 in the text,
    // not by its transcript line.
    EXPECT_EQ(sent(host, KX_DCMD_LD_DISCARD_PINNED)[0], "030101000000000000000000 none 0 0");
}

TEST(AdapterCacheOps, SsdCacheTargetListsReadInOneOrTwoPasses) {
    SimHost host(cacheController());
    const std::string out = run(host, [](AdapterDataOxu& d) {
        std::string text;
        // 0xFF brings back the whole configured list. 70 is a virtual drive but not a member of
        // that list, and the answer is an empty list with status 0 rather than an error.
        for (U8 target : {U8(0xFF), U8(70)}) {
            // Reset to null in each round so that the check below tells whether this call handed
            // over a list. The caller owns the list and frees it as the U8 array it was allocated
            // as.
            KX_LD_TARGETID_LIST* list = nullptr;
            text += std::to_string(d.getSscdTargetIds(&list, target));
            if (list) {
                text += " count " + std::to_string(list->count) + ":";
                for (U32 i = 0; i < list->count; ++i)
                    text += " " + std::to_string(kxTargetIdAt(list, i));
                delete[] reinterpret_cast<U8*>(list);
            }
            text += "\n";
        }
        return text;
    });
    // The second line shows a list that is present with count 0. The first 16-byte answer is then
    // complete, so no further request follows it.
    EXPECT_EQ(out, "0 count 3: 0 1 3\n0 count 0:\n");
    // Three ids: a second request of 3 × 16 bytes with the same target id.
    EXPECT_EQ(sent(host, KX_DCMD_LD_SSCD_GET_LDS),
              (std::vector<std::string>{"ff0000000100000000000000 read 16 0",
                                        "ff0000000100000000000000 read 48 0",
                                        "460000000100000000000000 read 16 0"}));
}

TEST(AdapterCacheOps, SsdCacheTargetListIsReplacedAndJudged) {
    struct Case {
        const char* name;
        std::vector<U8> ids;
        Json faults;
        int expected;
        // The simulator's drive list after the call: the new ids if the write was accepted, the
        // scenario's [0,1,3] if it was refused.
        Json kept;
    };
    // Target 2 is missing from the scenario's drives 0, 1, 3 and 70. The library status 0x8001 is
    // expected as 32769; cut to its low byte it would arrive as 1.
    const Case cases[] = {
        {"configured drives", {3, 0}, Json::array(), 0, Json::parse("[3,0]")},
        {"a drive that is not there", {2}, Json::array(), 12, Json::parse("[0,1,3]")},
        {"an id twice", {1, 1}, Json::array(), 3, Json::parse("[0,1,3]")},
        // A library status goes up whole, not as its low byte.
        {"library refusal", {3}, {failOn(KX_DCMD_LD_SSCD_SET_LDS, 1, 0x8001)}, 0x8001,
         Json::parse("[0,1,3]")},
    };
    for (const Case& c : cases) {
        // Each case gets its own simulator, because an accepted write replaces the list that the
        // refused cases expect to find unchanged.
        SimHost host(withFaults(cacheController(), c.faults));
        const std::string out = run(host, [&c](AdapterDataOxu& d) {
            std::vector<U8> bytes(16, 0);
            // The list opens with two 32-bit words, its size in bytes and the number of ids, which
            // fill bytes 0 to 7.
            const U32 head[2] = {16, static_cast<U32>(c.ids.size())};
            std::memcpy(bytes.data(), head, sizeof(head));
            // The ids are single bytes from offset 11 on, so {3, 0} lands in bytes 11 and 12. The
            // 16-byte buffer has room for five at most, and std::copy does not check that.
            std::copy(c.ids.begin(), c.ids.end(), bytes.begin() + 11);
            return std::to_string(d.setSscdTargetIds(reinterpret_cast<KX_LD_TARGETID_LIST*>(bytes.data())));
        });
        EXPECT_EQ(out, std::to_string(c.expected)) << c.name;
        EXPECT_EQ(liveController(host.state())["sscd"]["targetIds"], c.kept) << c.name;
        // One request goes out in each case, even for the missing and the repeated drive, so the
        // data object leaves that judgement to the firmware.
        EXPECT_EQ(requestsOnly(host, KX_DCMD_LD_SSCD_SET_LDS),
                  (std::vector<std::string>{"ff0000000000000000000000 write 16"}))
            << c.name;
    }
}

TEST(AdapterCacheOps, AutomaticConfigurationReadAndWrite) {
    SimHost host(cacheController());
    const std::string out = run(host, [](AdapterDataOxu& d) {
        std::string text;
        // Preset to a value the scenario does not hold, so the 0 in the text can only come from
        // the call.
        U8 option = 9;
        text += std::to_string(d.getAutoPDCache(&option));
        text += ":" + std::to_string(option) + " ";
        U8 wanted = KX_CFG_SINGLE_PD_R0;
        // Byte 0 of the request depends on the flag: 02 for true here, 01 for the false calls.
        text += std::to_string(d.setAutoPDCache(&wanted, true)) + " ";
        wanted = KX_CFG_SINGLE_PD_R0_SSC_R0;  // not among the allowed options
        text += std::to_string(d.setAutoPDCache(&wanted, false)) + " ";
        KX_AUTO_CFG_PARAMETER param;
        // Asking about one option sends 03 in byte 0, the option in byte 4 and the last flag in
        // byte 5. The sequence number comes back as 8: the scenario starts at 7 and the one
        // accepted write moved it on.
        text += std::to_string(d.getAutoConfigParam(&param, true, KX_CFG_EPD, false));
        text += ":" + std::to_string(param.autoCfgOption) + "/" + std::to_string(param.seqNum) + " ";
        // Option 6 has no bit in 0x0025, so the status is 3, and param is not printed for this
        // call.
        text += std::to_string(d.getAutoConfigParam(&param, true, KX_CFG_EPD_PASSTHROUGH, true)) + " ";
        text += std::to_string(d.getAutoConfigParam(&param, false, 0, false));
        text += ":" + std::to_string(param.autoCfgOption) + " ";
        // The number in force is 8, so a write that carries 1 fails with status 4 and option 2
        // stays.
        param.seqNum = 1;  // stale
        text += std::to_string(d.setAutoConfigParam(&param, false));
        return text;
    });
    EXPECT_EQ(out, "0:0 0 3 0:5/8 3 0:2 4");
    EXPECT_EQ(liveController(host.state())["autoConfig"]["option"], 2);
    EXPECT_EQ(sent(host, KX_DCMD_CFG_AUTOCFG),
              (std::vector<std::string>{
                  // The write's own read of what is in force is the first
                  // read again, answered without a second request.
                  "000000000000000000000000 both 16 0",
                  "020000000000000000000000 both 16 0", "000000000000000000000000 both 16 0",
                  "010000000000000000000000 both 16 3", "030000000500000000000000 both 16 0",
                  "030000000601000000000000 both 16 3", "000000000000000000000000 both 16 0",
                  "010000000000000000000000 both 16 4"}));
}

TEST(AdapterCacheOps, DrivePerformanceMonitoringStateAndClear) {
    // The rule refuses the third configuration read that reaches the simulator, which is the last
    // one in this test.
    SimHost host(withFaults(cacheController(), {failOn(KX_DCMD_DPM_GET_CFG, 3)}));
    const std::string out = run(host, [](AdapterDataOxu& d) {
        std::string text;
        U8 state = 9;
        auto cfg = std::make_unique<KX_DPM_CFG_EXT>();
        // For state 1 the second argument is not sent: byte 4 of the request is 00, not 09. For
        // state 2 it is sent, as 06 and later 01.
        text += std::to_string(d.setDPMState(1, 9)) + " ";
        // A caller that wants only the state may pass null for the configuration.
        text += std::to_string(d.getDPMCfg(&state, nullptr));
        text += ":" + std::to_string(state) + " ";
        text += std::to_string(d.setDPMState(2, 6)) + " ";
        text += std::to_string(d.getDPMCfg(&state, cfg.get()));
        // The scenario's unit "ms" is stored as 2, hence 3/5/2/9 in the expected text.
        text += ":" + std::to_string(cfg->longCmds) + "/" + std::to_string(cfg->histInfo[0].value) +
                "/" + std::to_string(cfg->histInfo[0].unit) + "/" + std::to_string(cfg->cmdCount) + " ";
        // After a change, so that the refused read reaches the firmware.
        text += std::to_string(d.setDPMState(2, 1)) + " ";
        // Preset again, so that the 0 after the refused read is seen to be written by the call and
        // not left over.
        state = 9;
        text += std::to_string(d.getDPMCfg(&state, cfg.get()));
        text += ":" + std::to_string(state);
        return text;
    });
    // A clear empties the statistics, not the configuration; the refused read
    // still reports a state: 0, nothing came back.
    EXPECT_EQ(out, "0 0:1 0 0:3/5/2/9 3 4:0");
    EXPECT_EQ(sent(host, KX_DCMD_DPM_CTRL),
              (std::vector<std::string>{"010000000000000001000000 none 0 0",
                                        "020000000600000001000000 none 0 0",
                                        "020000000100000001000000 none 0 3"}));
    EXPECT_EQ(sent(host, KX_DCMD_DPM_GET_CFG)[0], "000000000000000001000000 read 864 0");
}

TEST(AdapterCacheOps, MemoryScrubPatternsAndTheChoice) {
    SimHost host(cacheController());
    const std::string out = run(host, [](AdapterDataOxu& d) {
        KX_PATTERN_LIST* list = nullptr;
        std::string text = std::to_string(d.getMemScrubPatterns(&list));
        if (list) {
            // The patterns follow an 8-byte header and take 64 bytes each. The first request of 72
            // bytes has room for one, the second asks for 8 + 4 × 64 = 264. Entry 3 is the last,
            // so its name shows that the second pass brought the whole list.
            text += " " + std::to_string(list->count) + " " +
                    reinterpret_cast<const char*>(reinterpret_cast<const KX_PATTERN*>(
                        reinterpret_cast<const U8*>(list) + 8)[3].patName);
            delete[] reinterpret_cast<U8*>(list);
        }
        // The pattern number travels as a bit in the word at byte 4: 3 becomes 08 and 4 becomes
        // 10. The firmware refuses the latter with 3, while 40 is turned down with -1 before
        // anything is sent, so the transcript has two lines.
        text += " " + std::to_string(d.setMemScrubPattern(3, true));
        text += " " + std::to_string(d.setMemScrubPattern(4, false));
        text += " " + std::to_string(d.setMemScrubPattern(40, false));
        return text;
    });
    // Pattern 4 is past the four listed; 40 is no bit of the word.
    EXPECT_EQ(out, "0 4 Address 0 3 -1");
    // The two refused choices leave the accepted pattern and its forced flag as they were.
    EXPECT_EQ(liveController(host.state())["memScrub"]["selected"], 3);
    EXPECT_EQ(liveController(host.state())["memScrub"]["forced"], true);
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET),
              (std::vector<std::string>{"000000000000000000000000 read 72 0",
                                        "000000000000000000000000 read 264 0"}));
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERN_SET),
              (std::vector<std::string>{"010000000800000000000000 none 0 0",
                                        "000000001000000000000000 none 0 3"}));
}

TEST(AdapterCacheOps, TwoPassListsWithNothingListedAskOnce) {
    // This controller has neither SSD cache drives nor scrub patterns configured by the test.
    SimHost host(adaptertest::oneController());
    EXPECT_EQ(run(host, [](AdapterDataOxu& d) {
        KX_LD_TARGETID_LIST* ids = nullptr;
        KX_PATTERN_LIST* pats = nullptr;
        std::string text = std::to_string(d.getSscdTargetIds(&ids, 0xFF));
        // 99 would mean that no list was handed over. The expected zeros therefore require a list
        // with count 0 from both calls, which the caller still has to free.
        text += " " + std::to_string(ids ? ids->count : 99) + " ";
        text += std::to_string(d.getMemScrubPatterns(&pats));
        text += " " + std::to_string(pats ? pats->count : 99);
        // delete[] accepts null, so the lists can be freed without a check even when a call hands
        // over none.
        delete[] reinterpret_cast<U8*>(ids);
        delete[] reinterpret_cast<U8*>(pats);
        return text;
    }),
              "0 0 0 0");
    EXPECT_EQ(sent(host, KX_DCMD_LD_SSCD_GET_LDS).size(), 1u);
    EXPECT_EQ(sent(host, KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET).size(), 1u);
}
