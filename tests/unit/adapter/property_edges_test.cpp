// What each property accessor does to the held records, byte by byte: the
// shared byte 36, the inverted and multi-bit fields, the setter that changes
// three switches, the performance-tuner pairs and the setters that only ask
// for a write. Nothing here reaches the controller: every case changes the
// copy a fresh data object read, and the diff is taken before any end call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "tests/unit/adapter/PropsTestSupport.h"

using namespace adaptertest;
using namespace propstest;

namespace {

std::string s(long v) {
    return std::to_string(v);
}

// Changed bytes of the held records as "b<offset>:<old>><new>" for the basic
// record and "e<offset>:..." for the extended one.
std::string diff(const std::string& before, const std::string& after, char tag) {
    std::string out;
    for (size_t i = 0; i + 1 < before.size() && i + 1 < after.size(); i += 2) {
        if (before.compare(i, 2, after, i, 2) != 0)
            out += std::string(out.empty() ? "" : " ") + tag + s(static_cast<long>(i / 2)) + ":" +
                   before.substr(i, 2) + ">" + after.substr(i, 2);
    }
    return out;
}

template <typename T>
std::string read(Adapter& a, int (Adapter::*fn)(T*)) {
    U32 v = 0;
    const int status = get<T>(fn).read(a, v);
    return status == 0 ? s(v) : "status " + s(status);
}

}  // namespace

TEST(ControllerPropertyEdges, AccessorsChangeExactlyTheirBits) {
    struct Case {
        const char* name;
        std::function<std::string(Adapter&)> act;
        const char* result;
        const char* changes;  // then the two dirty flags, basic and second block
    };
    using A = Adapter;
    const Case cases[] = {
        {"cluster byte keeps the value, getter says on",
         [](A& a) {
             return cat({s(a.setclusterState(5)), " ", read<U8>(a, &A::getclusterState)});
         },
         "0 1", "b16:00>05 10"},
        {"only bit 0 of the JBOD value counts",
         [](A& a) {
             U32 v = 2;
             return cat({s(a.setJBODState(&v)), " ", read<U32>(a, &A::getJBODState)});
         },
         "0 0", " 10"},
        {"all copyback on: the whole value counts",
         [](A& a) {
             U32 v = 2;
             return s(a.setAllCopyback(&v));
         },
         "0", "b32:11>32 10"},
        {"all copyback off",
         [](A& a) {
             U32 v = 0;
             return s(a.setAllCopyback(&v));
         },
         "0", " 10"},
        {"the 64-drive limit is the cleared ignore bit",
         [](A& a) {
             bool restricted = false;
             const int set = a.setLDRestriction(true);
             const int got = a.getLDRestriction(restricted);
             return cat({s(set), " ", s(got), "/", s(restricted)});
         },
         "0 0/1", "b35:08>00 10"},
        {"a disable switch is delivered as it is",
         [](A& a) { return read<U32>(a, &A::getNCQState); }, "1", " 00"},
        {"locate by drive activity is bit 15",
         [](A& a) {
             return cat({s(a.setUseDiskActivityForLocate(1)), " ",
                         read<U8>(a, &A::isDiskActivityUsedForLocate)});
         },
         "0 1", "b33:00>80 10"},
        {"a view space of 0xFF switches bits 0-7 on",
         [](A& a) {
             bool bypass = false;
             return cat({s(a.setDefaultViewSpace(0xFF)), " ", read<U8>(a, &A::getLargeIOSupport),
                         " ", read<U8>(a, &A::getAutoSnapshotSpace), " ",
                         s(a.getParityReadCacheByPass(&bypass)), "/", s(bypass)});
         },
         "0 1 255 0/1", "b36:00>ff 10"},
        {"a switch of byte 36 is seen by both space values",
         [](A& a) {
             return cat({s(a.setLargeIOSupport(1)), " ", read<U8>(a, &A::getDefaultViewSpace), " ",
                         read<U8>(a, &A::getAutoSnapshotSpace)});
         },
         "0 1 1", "b36:00>01 10"},
        {"unmap: 0 switches it off, any other value on",
         [](A& a) {
             return cat({s(a.setScsiUnmap(0)), " ", read<U8>(a, &A::getScsiUnmap), " ",
                         s(a.setScsiUnmap(2)), " ", read<U8>(a, &A::getScsiUnmap)});
         },
         "0 0 0 1", " 10"},
        {"reference clock keeps three bits and leaves its neighbours",
         [](A& a) {
             return cat({s(a.setReferenceClockSetting(9)), " ",
                         read<U8>(a, &A::getReferenceClockSetting), " ",
                         read<U8>(a, &A::getPerstSetting)});
         },
         "0 1 5", "b37:d1>d3 10"},
        {"performance mode keeps two bits", [](A& a) { return s(a.setPerfMode(6)); }, "0",
         "b47:00>02 10"},
        {"tuner pair of mode 1", [](A& a) { return s(a.setPerfTunerValue(1, 8, 4)); }, "0",
         "b50:00>08 b51:00>04 10"},
        {"a mode past the four pairs is refused",
         [](A& a) {
             return cat({s(a.setPerfTunerValue(4, 8, 4)), s(a.setPerfTunerValue(255, 1, 1))});
         },
         "-1-1", " 00"},
        {"error threshold keeps two bits at 4-5",
         [](A& a) {
             return cat(
                 {s(a.setPDDgdErrorThreshold(7)), " ", read<U8>(a, &A::getPDDgdErrorThreshold)});
         },
         "0 3", "b61:00>30 10"},
        {"an unchanged value still asks for the write",
         [](A& a) {
             U8 rate = 30;
             return s(a.setRebuildRate(&rate));
         },
         "0", " 10"},
        {"automatic snapshot settings change no byte",
         [](A& a) {
             bool supported = false;
             const int got = a.isAutoSnapshotSupported(&supported);
             const int gotDelete = a.isAutoDeleteLastSnapshotSupported(&supported);
             return cat({s(got), s(gotDelete), "/", s(supported), " ",
                         s(a.setAutoSnapshotSupport(true)),
                         s(a.setAutoDeleteLastSnapshotSupport(false))});
         },
         "00/0 00", " 10"},
        {"second-block fields change the extended record only",
         [](A& a) {
             return cat({s(a.setEnablePdSpindownAtShutdown(3)), s(a.setAutoSelectBootDrive(3)), " ",
                         read<U8>(a, &A::getAutoSelectBootDrive)});
         },
         "00 1", "e66:00>03 e68:00>02 01"},
    };
    SimHost host(oneController(
        {{"capabilities", everythingAnnounced()},
         {"properties",
          {{"rebuildRate", 30},
           {"OnOffProperties",
            {{"copyBackDisabled", true}, {"disableNCQ", true}, {"ignore64ldRestriction", true}}},
           {"OnOffProperties2",
            {{"overrideSlowArrayThresholds", true},
             {"pciePERSTOverride", 5},
             {"captureSODPLLogs", true}}}}}}));
    const std::string out = host.run([&] {
        std::string text;
        for (const Case& c : cases) {
            Probed p = probed();
            if (!p.data || p.adapter->beginCtlrPropUpdate() != 0)
                return std::string("no adapter");
            const std::string basic = p.data->basicBytes();
            const std::string ext = p.data->extBytes();
            const std::string result = c.act(*p.adapter);
            std::string changes = diff(basic, p.data->basicBytes(), 'b');
            const std::string extChanges = diff(ext, p.data->extBytes(), 'e');
            changes += (changes.empty() || extChanges.empty() ? "" : " ") + extChanges;
            text += std::string(c.name) + ": " + result + " | " + changes + " " + p.data->flags() +
                    "\n";
        }
        return text;
    });
    std::string expected;
    for (const Case& c : cases)
        expected += std::string(c.name) + ": " + c.result + " | " + c.changes + "\n";
    EXPECT_EQ(out, expected);
    // Accessors send nothing of their own.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).empty());
}

TEST(ControllerPropertyEdges, TheWriteCarriesTheChangeAndEveryOtherByteAsRead) {
    SimHost host(nullptr);
    auto change = [](bool locate) {
        return [locate] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            std::string text = s(adapter->beginCtlrPropUpdate());
            if (locate)
                text += s(adapter->setUseDiskActivityForLocate(1));
            text += s(adapter->endCtlrPropUpdate());
            return text;
        };
    };
    EXPECT_EQ(host.run(change(false)), "00");
    const Json before = host.state()["controllers"][0]["properties"];
    EXPECT_EQ(host.run(change(true)), "000");
    Json after = host.state()["controllers"][0]["properties"];
    EXPECT_EQ(before["OnOffProperties"]["useDiskActivityForLocate"], false);
    EXPECT_EQ(after["OnOffProperties"]["useDiskActivityForLocate"], true);
    after["OnOffProperties"]["useDiskActivityForLocate"] = false;
    EXPECT_EQ(after, before);
}

TEST(ControllerPropertyEdges, SnapshotAndVirtualDriveLimitAnswers) {
    struct Case {
        const char* name;
        bool snapshot;
        bool extLds;
        U32 failing;  // opcode whose every read fails, or 0
        const char* expected;
    };
    const Case cases[] = {
        {"both announced", true, true, 0, "0/1 0/1 1"},
        {"neither announced", false, false, 0, "0/0 0/0 0"},
        // The support bit still comes through with the property read's status.
        {"property read refused", true, true, KX_DCMD_CTRL_PROPERTIES_GET, "4/1 4/1 0"},
        {"controller information refused", true, true, KX_DCMD_CTRL_GET_INFO, "4/- 4/- 0"},
    };
    for (const Case& c : cases) {
        Json scenario = oneController({{"capabilities", capabilityWords([&](KX_CTRL_INFO& i) {
                                            i.adapterOperations.supportSnapshot = c.snapshot;
                                            i.adapterOperations3.supportMaxExtLDs = c.extLds;
                                        })}});
        if (c.failing)
            scenario["faults"] = {{{"opcode", c.failing}, {"status", 4}}};
        SimHost host(scenario);
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            U32 state = 0xA5;
            U8 supported = 0xA5;
            const int s1 = adapter->getSnapshotState(&state);
            const int s2 = adapter->isSnapshotSupported(&supported);
            auto shown = [](U32 v) { return v == 0xA5 ? std::string("-") : s(v); };
            const bool extLds = adapter->isLDExtensionSupported();
            return s(s1) + "/" + shown(state) + " " + s(s2) + "/" + shown(supported) + " " +
                   s(extLds);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}
