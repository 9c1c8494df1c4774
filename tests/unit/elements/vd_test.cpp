// The virtual-drive facade and its firmware data object over the simulator's
// configurations: sizes and levels per RAID layout, spans, foreign and spare
// walks, the deferred property write and the checks on allowed operations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "tests/unit/elements/ElementsHarness.h"

namespace {

// Runs body in a child over the host's first controller and its elements.
std::string onElements(const elemtest::SimHost& host,
                       const std::function<std::string(elemtest::Elements*)>& body) {
    // The elements live until body returns, so body must hand back text and keep no pointer into
    // them. Without a controller or a configuration body is not called, and the text returned
    // instead fails the caller's comparison.
    return host.run([&] {
        Controller* ctrl = elemtest::firstController();
        auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
        if (!e)
            return std::string("no configuration");
        return body(e.get());
    });
}

using elemtest::Json;

// The cast to const selects the read-only lookup, although callers pass a row they can change. The
// cell must be a json::String, which the second cast does not check.
std::string cell(json::Object& row, const char* name) {
    const json::UnknownElement& value = static_cast<const json::Object&>(row)[name];
    return static_cast<const json::String&>(value).Value();
}

// "targetId level size=firmware TYPE State" per virtual drive.
std::string describeVds(const elemtest::Elements& e) {
    std::ostringstream text;
    for (const auto& vd : e.vds) {
        const U16 tid = static_cast<VdId*>(vd->getId())->getTargetId();
        // The two sizes start out different, so if neither call writes its result the line reads
        // "size!=fw" and the case fails instead of matching by accident.
        U64 size = 0, firmware = 1;
        U8 prl = 0, state = 0;
        const int s1 = vd->getSize(&size);
        vd->getPrl(&prl);
        vd->getState(&state);
        json::Object row;
        const int s2 = vd->getVdInfo(row);
        vd->getSscVdSize(&firmware);
        // The last two digits are the statuses of getSize and getVdInfo, so a good line ends in
        // "00". The size from the configuration must equal the size obtained through getSscVdSize.
        text << tid << " prl " << int(prl) << " " << (size == firmware ? "size=fw" : "size!=fw")
             << " " << cell(row, "TYPE") << " " << cell(row, "State") << " " << s1 << s2 << "\n";
    }
    return text.str();
}

struct LayoutCase {
    const char* fixture;
    const char* want;
};

TEST(VirtualDisk, SizesAndLevelsPerLayout) {
    // The level code is that of a single span, and spanning shows only in the type: "5 prl 1 ...
    // RAID10" and "6 prl 5 ... RAID50". In the configuration with missing parts the drives keep
    // their levels and sizes, and only the state changes to Dgrd or OfLn.
    const LayoutCase cases[] = {
        {"config/raid_levels.json",
         "0 prl 0 size=fw RAID0 Optl 00\n1 prl 1 size=fw RAID1 Optl 00\n"
         "2 prl 5 size=fw RAID5 Optl 00\n3 prl 5 size=fw RAID5 Optl 00\n"
         "4 prl 6 size=fw RAID6 Optl 00\n5 prl 1 size=fw RAID10 Optl 00\n"
         "6 prl 5 size=fw RAID50 Optl 00\n"},
        {"config/extended_arrays.json",
         "0 prl 1 size=fw RAID10 Optl 00\n1 prl 1 size=fw RAID1 Optl 00\n"},
        {"config/raid1e_layouts.json",
         "0 prl 1 size=fw RAID1 Optl 00\n1 prl 1 size=fw RAID10 Optl 00\n"},
        {"config/missing_member_and_array.json",
         "0 prl 5 size=fw RAID5 Dgrd 00\n1 prl 5 size=fw RAID50 OfLn 00\n"
         "2 prl 1 size=fw RAID1 Dgrd 00\n"},
    };
    for (const LayoutCase& c : cases) {
        elemtest::SimHost host(elemtest::fixture(c.fixture));
        const std::string out = host.run([] {
            Controller* ctrl = elemtest::firstController();
            auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
            return e ? describeVds(*e) : std::string("no configuration");
        });
        EXPECT_EQ(out, c.want) << c.fixture;
    }
}

TEST(VirtualDisk, ConfigurationEntryAnswersWithoutRequests) {
    elemtest::SimHost host(elemtest::fixture("config/raid_levels.json"));
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        std::ostringstream text;
        VirtualDisk* r5a = e->vd(2);
        VirtualDisk* r5b = e->vd(3);
        VirtualDisk* r6 = e->vd(4);
        U64 start = 0, blocks = 0, data = 0, parity = 0;
        char* name = nullptr;
        U8 cache = 0;
        // Drives 2 and 3 share an array. The second must start at the block count of the first,
        // which holds when the first begins at block 0 and no gap lies between them. Requiring a
        // start above 0 rules out two zeros that would compare equal.
        r5b->getStartBlock(&start);
        r5a->getNumOfBlocks(&blocks, 0);
        text << (start == blocks && start > 0 ? "slices follow" : "slices overlap");
        // This overload splits the size into data and parity. Data is twice the parity for a RAID
        // 5 over three drives (two parts data, one part parity) and equal to it for a RAID 6 over
        // four (two and two).
        r5a->getSize(data, parity);
        text << " r5 " << (data == 2 * parity) << " ";
        r6->getSize(data, parity);
        text << "r6 " << (data == parity) << " ";
        text << r5a->getName(&name) << r5a->getDefaultCachePolicy(&cache) << " ";
        // Spans count from 0, so index 1 on a drive with one span is out of range and answers -1.
        text << (r5a->getNumOfBlocks(&blocks, 1) == -1 ? "one span" : "two spans");
        return text.str();
    });
    EXPECT_EQ(out, "slices follow r5 1 r6 1 00 one span");
    // Names, sizes, blocks and the cache policy all came from the configuration entry: no
    // information request reached the firmware.
    EXPECT_TRUE(host.dcmds(KX_DCMD_LD_GET_INFO).empty());
}

TEST(VirtualDisk, MissingArrayIsNotForeign) {
    elemtest::SimHost host(elemtest::fixture("config/missing_member_and_array.json"));
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        std::string text;
        for (const auto& vd : e->vds) {
            // Starts as true so that a call which leaves it alone shows up as 1. The drives with
            // missing members or a missing array must all come back as not foreign.
            bool foreign = true;
            const int status = vd->isVdForeign(&foreign);
            text += std::to_string(status) + "/" + std::to_string(foreign) + " ";
        }
        return text;
    });
    EXPECT_EQ(out, "0/0 0/0 0/0 ");
}

TEST(VirtualDisk, DedicatedSparesListedOnce) {
    elemtest::SimHost host(elemtest::fixture("config/spares.json"));
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        std::ostringstream text;
        for (const auto& vd : e->vds) {
            // The list can stay null when a drive has no dedicated spares, so the loop tests the
            // pointer before the count.
            ArrayList<Spare*>* spares = nullptr;
            text << vd->getDedHspList(&spares) << ":";
            for (U16 i = 0; spares && i < spares->getCount(); ++i) {
                PhysicalDevice* pd = nullptr;
                U16 id = 0;
                spares->get(i)->getPd(&pd);
                pd->getDeviceId(&id);
                text << " " << id;
            }
            // The second call must give the very same list. This shows that the drive keeps it
            // after the first call, so callers do not get a list of their own to delete.
            ArrayList<Spare*>* again = nullptr;
            vd->getDedHspList(&again);
            text << (again == spares ? " kept; " : " rebuilt; ");
        }
        return text.str();
    });
    // Spares 8 and 9 are each dedicated to more than one array, yet each appears once under a
    // drive. Device 7 is a global spare and is not listed at all.
    EXPECT_EQ(out, "0: 8 9 kept; 0: 9 kept; ");

    elemtest::SimHost plain(elemtest::fixture("config/raid_levels.json"));
    const std::string none = plain.run([] {
        Controller* ctrl = elemtest::firstController();
        auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
        // Starts as a pointer that is neither null nor usable, so a null afterwards can only have
        // been written by the call. It is compared and not dereferenced. Having no dedicated
        // spares is a success: status 0 and a null list.
        ArrayList<Spare*>* spares = reinterpret_cast<ArrayList<Spare*>*>(0x1);
        const int status = e ? e->vds[0]->getDedHspList(&spares) : -99;
        return std::to_string(status) + " " + std::to_string(spares == nullptr);
    });
    EXPECT_EQ(none, "0 1");
}

TEST(Spare, ReportsItsKindAndArrays) {
    elemtest::SimHost host(elemtest::fixture("config/spares.json"));
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        std::ostringstream text;
        for (U16 id : {7, 8, 9}) {
            json::Object row;
            e->pd(id)->getSpareInfo(row);
            text << id << ": " << cell(row, "Type") << "|" << cell(row, "Enclosure Affinity") << "|"
                 << cell(row, "Revertible");
            // The column exists only for dedicated spares. It is looked for first, because the
            // global spare 7 has no such cell to read.
            if (row.Find("Dedicated Array(s)") != row.End())
                text << "|" << cell(row, "Dedicated Array(s)");
            text << "\n";
        }
        // Index 2 is the spare on device 9: its text shows enclosure affinity and arrays 0, 1, 2,
        // the same as the last row above it.
        text << e->spares[2]->toString();
        return text.str();
    });
    EXPECT_EQ(
        out,
        "7: Global Hot Spare|No|No\n"
        "8: Dedicated Hot Spare|No|Yes|0, 1\n"
        "9: Dedicated Hot Spare|Yes|No|0, 1, 2\n"
        "Hotspare Information: \nType: Dedicated, with enclosure affinity\nArray #: 0, 1, 2\n");
}

TEST(VirtualDisk, PropertyWriteKeepsChangesUntilTheFirmwareHasThem) {
    elemtest::SimHost host(Json{});
    // Fails the first property write only, as the request log checked below shows: the first entry
    // ends in 45 and the second in 0.
    host.setFaults(Json::parse(R"([{"opcode": "0x03040000", "call": 1, "status": 45}])"));
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        VirtualDisk* vd = e->vd(0);
        std::ostringstream text;
        // An update that changed nothing succeeds without a write. Only two writes are logged in
        // the whole test, and both belong to the changes made next.
        text << vd->beginUpdate() << vd->endUpdate() << " ";
        text << vd->setName("TwentyCharacterName!") << vd->setdefaultCachePolicy(0) << " ";
        // The setters only record changes; endUpdate sends them. The first attempt fails with 45
        // and keeps them, the second sends them again and succeeds, and the third has nothing left
        // to send, so it returns 0 without a request.
        text << vd->endUpdate() << " " << vd->endUpdate() << " " << vd->endUpdate() << " ";
        char* name = nullptr;
        vd->getName(&name);
        text << name;
        return text.str();
    });
    // The name given has 20 characters and is kept to its first 15, in the drive's own record as
    // well as in the firmware's.
    EXPECT_EQ(out, "00 00 45 0 0 TwentyCharacter");
    // The properties were read once and reused for all updates, including the retry.
    EXPECT_EQ(host.dcmds(KX_DCMD_LD_GET_INFO).size(), 1u);
    EXPECT_EQ(elemtest::join(host.dcmds(KX_DCMD_LD_SET_PROPERTIES)),
              "0x03040000/00/32/45 0x03040000/00/32/0");
    const Json vd = host.state()["controllers"][0]["virtualDrives"][0];
    EXPECT_EQ(vd["name"], "TwentyCharacter");
    // The default cache policy of 0 has neither write back nor read ahead set, so the simulator
    // holds write through and no read ahead.
    EXPECT_EQ(vd["writePolicy"], "wt");
    EXPECT_EQ(vd["readPolicy"], "nora");
}

TEST(VirtualDisk, SettersNeedTheProperties) {
    elemtest::SimHost host(Json{});
    host.setFaults(Json::parse(R"([{"opcode": "0x03020000", "status": 45}])"));
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        // The drive is made from an id alone and not from the configuration, so it has no records
        // yet and must ask the firmware for them, which fails here.
        std::unique_ptr<VirtualDisk> vd(static_cast<VirtualDisk*>(
            VirtualDisk::create(new VdDataOxu(ctrl, new VdIdOxu(0, 0, 1)), ctrl)));
        std::ostringstream text;
        U8 state = 9;
        text << vd->setName("x") << " " << vd->beginUpdate() << " " << vd->setNoBgi(1) << " "
             << vd->endUpdate() << " " << vd->getState(&state) << " " << int(state);
        // A record that cannot be read answers no to every yes/no test.
        text << " " << vd->isVolumeEPD() << vd->isVdSSCD() << vd->isSnapshotEnabled()
             << vd->isPeerHasNoAccess();
        return text.str();
    });
    // The setters answer -1, while beginUpdate and getState pass on the firmware's 45. endUpdate
    // returns 0 because no change was recorded, and the state keeps its starting value of 9, as a
    // failed read does not write the result.
    EXPECT_EQ(out, "-1 45 -1 0 45 9 0000");
    EXPECT_TRUE(host.dcmds(KX_DCMD_LD_SET_PROPERTIES).empty());
}

struct VdCheckCase {
    // `adapterOperations` replaces the controller's capability word in the saved state, `faults`
    // is the simulator's fault list, and a "-" in `want` stands for an answer that has no value
    // because its status is not 0.
    const char* name;
    const char* adapterOperations;
    const char* faults;
    const char* want;
};

TEST(VirtualDisk, AllowedOperationChecks) {
    // The first two words differ in one bit, 0x00400000, and the answers are the same for both.
    // When the validation read fails, the calls that return a status pass on 45, while the secure
    // erase test, which returns only yes or no, answers no.
    const VdCheckCase cases[] = {
        {"validated", "0x15745FBF", "[]", "delete 0/1 erase 1 disablePI 0 cache 0/0"},
        {"not validated", "0x15345FBF", "[]", "delete 0/1 erase 1 disablePI 0 cache 0/0"},
        {"validation read fails", "0x15745FBF", R"([{"opcode": "0x030B0000", "status": 45}])",
         "delete 45/- erase 0 disablePI 0 cache 45/-"},
    };
    elemtest::SimHost builtIn(Json{});
    const std::string built =
        builtIn.run([] { return std::string(elemtest::firstController() ? "" : "no controller"); });
    const Json base = builtIn.state();
    // Stops the test before the cases index into the saved state. The text from the run is added
    // to the message to tell whether a controller was found.
    ASSERT_TRUE(base.is_object()) << built;
    for (const VdCheckCase& c : cases) {
        // Each case changes its own copy, so the base stays as it was saved.
        Json state = base;
        state["controllers"][0]["capabilities"]["adapterOperations"] = c.adapterOperations;
        elemtest::SimHost host(state);
        host.setFaults(Json::parse(c.faults));
        const std::string out = host.run([] {
            Controller* ctrl = elemtest::firstController();
            auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
            if (!e)
                return std::string("no configuration");
            VirtualDisk* vd = e->vd(0);
            // The value is printed only when the status is 0. After a failure it would just be the
            // starting false and could be taken for a real "no".
            auto answer = [](int status, bool value) {
                return std::to_string(status) + "/" +
                       (status == 0 ? std::to_string(value) : std::string("-"));
            };
            bool del = false, cache = false;
            const int s1 = vd->isVdValidToDelete(&del);
            const bool erase = vd->isStartSecureEraseAllowed();
            const bool disablePI = vd->isDisablePIAllowed();
            const int s2 = vd->canBeAsstdToSSC(&cache);
            return "delete " + answer(s1, del) + " erase " + std::to_string(erase) + " disablePI " +
                   std::to_string(disablePI) + " cache " + answer(s2, cache);
        });
        EXPECT_EQ(out, c.want) << c.name;
    }
}

TEST(VirtualDisk, ProgressOfAnIdleDrive) {
    elemtest::SimHost host(Json{});
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        VD_PROGRESS progress;
        // Filled with ones so that the zeros checked later must have been written by the calls.
        // For the same reason `cc` starts as true and both words start as 1.
        std::memset(&progress, 0xFF, sizeof(progress));
        bool cc = true;
        PD_PROGRESS pdProgress;
        std::memset(&pdProgress, 0xFF, sizeof(pdProgress));
        U32 active = 1, pdActive = 1;
        const int s1 = e->vd(0)->getProgress(&progress);
        // Copies the first 32 bits of the record as one number, so a single zero shows that none
        // of the activity flags in that word is set.
        std::memcpy(&active, &progress, sizeof(active));
        const int s2 = e->vd(0)->isCCInProgress(&cc);
        const int s3 = e->pd(8)->getProgress(&pdProgress);
        std::memcpy(&pdActive, &pdProgress, sizeof(pdActive));
        return std::to_string(s1) + std::to_string(active) + std::to_string(s2) +
               std::to_string(cc) + std::to_string(s3) + std::to_string(pdActive);
    });
    // Six zeros: a status and a value for the drive's progress, for the consistency check and for
    // the physical device's progress, in that order.
    EXPECT_EQ(out, "000000");
}

TEST(Array, ResizeToItsSmallestMember) {
    elemtest::SimHost host(Json{});
    const std::string out = onElements(host, [&](elemtest::Elements* e) {
        // The starting values differ, so the comparison can succeed only if the calls fill them
        // in.
        U64 minimum = 0, size = 1;
        e->arrays[0]->getMinPdSzInArr(&minimum);
        e->arrays[0]->getSize(&size);
        return std::to_string(minimum == size) + " " + std::to_string(e->arrays[0]->reSizeArray());
    });
    EXPECT_EQ(out, "1 0");
    // The array already has the size of its smallest member, and the resize is still sent to the
    // firmware and accepted.
    EXPECT_EQ(elemtest::join(host.dcmds(KX_DCMD_CFG_RESIZE_ARRAY)), "0x04060000/00/288/0");
}

TEST(Array, EnhancedRaid1ESpansUseTheirOwnBlocks) {
    elemtest::SimHost host(elemtest::fixture("config/raid1e_layouts.json"));
    const std::string out = host.run([] {
        // Set before the controller is opened and the elements are built. The 16 is the number
        // that getMaxVdAllowedOnArray gives back at the end of the test.
        elemtest::useAdapterAnswers({true, false, 16});
        Controller* ctrl = elemtest::firstController();
        auto e = ctrl ? elemtest::buildElements(ctrl) : nullptr;
        if (!e)
            return std::string("no configuration");
        std::ostringstream text;
        VirtualDisk* uneven = e->vd(1);
        U64 start = 0, blocks = 0;
        // Start and block count of the drive itself are the yardstick for the entries found in
        // each of its arrays below.
        uneven->getStartBlock(&start);
        uneven->getNumOfBlocks(&blocks, 0);
        ArrayList<Span*>* spans = nullptr;
        uneven->getSpanList(&spans);
        for (U16 i = 0; i < spans->getCount(); ++i) {
            Array* array = nullptr;
            spans->get(i)->getArray(&array);
            ArrayList<ArraySpaceInfo*>* usage = nullptr;
            text << array->getSpaceUsageInfo(&usage);
            for (U16 k = 0; usage && k < usage->getCount(); ++k) {
                ArraySpaceInfo* s = usage->get(k);
                // An array's usage list can hold entries that belong to something else; those are
                // passed over. Each array must show one entry of this drive with the same start
                // and length as the drive reports.
                if (s->getVd() == uneven)
                    text << (s->getStartBlock() == start && s->getNumberOfBlocks() == blocks
                                 ? " own blocks"
                                 : " other blocks");
                // The caller owns what getSpaceUsageInfo hands out: each entry is deleted after
                // its last use, matching or not, and the list itself after the loop.
                delete s;
            }
            delete usage;
            text << ";";
        }
        U8 maxVd = 0;
        text << e->arrays[0]->getMaxVdAllowedOnArray(&maxVd) << "/" << int(maxVd);
        return text.str();
    });
    EXPECT_EQ(out, "0 own blocks;0 own blocks;0/16");
}

}  // namespace
