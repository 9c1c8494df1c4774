// The builder of a virtual drive on unconfigured drives, over the snapshot of a
// simulated controller: the usable drives, the levels they allow, the drive
// filters, the span checks, the sizes and the last check before the commit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "tests/unit/builders/FakeElements.h"
#include "tests/unit/rules/SnapshotHost.h"

using namespace snaptest;

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

// The codes come out in decimal with a space between them. A null list and an empty one both give
// an empty text, so a line that ends in the codes then ends in a blank, as in "5 -1 ".
std::string codes(const ArrayList<U8>* list) {
    std::string text;
    for (U16 i = 0; list && i < list->getCount(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(list->get(i));
    return text;
}

// In a child: a builder over the snapshot of the host's controller, with its
// usable drives listed.
std::unique_ptr<UnCfgdVdOnFreshPd> builder(RaidManager** rmP = nullptr) {
    // Without a snapshot there is no manager to ask for a controller. The null returned here
    // reaches the tests as "no builder", so a failed setup shows up in the compared text instead
    // of crashing the child.
    RaidManager* rm = snapshot();
    if (!rm)
        return nullptr;
    if (rmP)
        *rmP = rm;
    // The listing is asked for its effect on the builder, so both its status and the local pointer
    // are dropped here. The list is not deleted by the caller, unlike the level list that
    // getConfigurableRaidLevelList hands out.
    std::unique_ptr<UnCfgdVdOnFreshPd> b(UnCfgdVdOnFreshPd::create(rm->getController()));
    PdList* usable = nullptr;
    if (b)
        b->getConfigurablePdList(&usable);
    return b;
}

// Limits of the levels the size cases use, beside the fixture's own.
Json withLevelLimits(Json extra = Json::object()) {
    // merge_patch lets the caller's entries win: a level named in extra replaces or extends the
    // limits set here, and the others stay. Both spellings of RAID 1E get the same 3 to 32 drives.
    Json pds = {{"1E", {{"min", 3}, {"max", 32}}}, {"1E_RLQ0", {{"min", 3}, {"max", 32}}}};
    pds.merge_patch(extra);
    return {{"limits", {{"pdsForRaidLevels", pds}}}};
}

}  // namespace

TEST(FreshBuilder, CreationNeedsEveryDefault) {
    // writeBack 3 is no write policy the request knows.
    const Json unreadable = {{"records", {{"KX_MFC_DEFAULTS", "0000000000000000000007000301"}}}};
    // The second case differs from the first only in the record. One default that cannot be read
    // is enough for create() to give no builder at all, rather than one with a gap in its
    // policies.
    const std::pair<Json, const char*> cases[] = {{Json::object(), "builder"},
                                                  {unreadable, "none"}};
    for (const auto& c : cases) {
        SimHost host(scenario("fresh_sas_and_sata", c.first));
        // The lambda runs in a child and hands its findings back as text. The comparison therefore
        // stands outside it, and so a failed setup is reported as a text of its own.
        const std::string out = host.run([] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            std::unique_ptr<UnCfgdVdOnFreshPd> b(UnCfgdVdOnFreshPd::create(rm->getController()));
            return std::string(b ? "builder" : "none");
        });
        EXPECT_EQ(out, c.second);
    }
}

TEST(FreshBuilder, RequestTakesTheControllerDefaults) {
    // Strip 7, write back, read ahead, no write cache on a bad pack, cached I/O.
    const Json mfc = {{"oem", 7},
                      {"records", {{"KX_MFC_DEFAULTS", "00000000000000000000070001010001"}}}};
    SimHost host(scenario("fresh_sas_and_sata", mfc));
    const std::string out = host.run([] {
        auto b = builder();
        if (!b)
            return std::string("no builder");
        // Each start value differs from the value expected at the end, so a getter that writes
        // nothing cannot pass by accident: 0 against strip 7, 9 against the four zeros and 0
        // against disk cache policy 2.
        U8 strip = 0, wr = 9, rd = 9, bbu = 9, io = 9, dc = 0;
        b->getStrpSz(&strip);
        b->getWrPolicy(&wr);
        b->getRdPolicy(&rd);
        b->getWriteCacheBadBBU(&bbu);
        b->getCachePolicy(&io);
        b->getDcPolicy(&dc);
        return join({std::to_string(strip), std::to_string(wr), std::to_string(rd),
                     std::to_string(bbu), std::to_string(io), std::to_string(dc)});
    });
    // OEM 7 switches the drives' own caches off.
    EXPECT_EQ(out, "7 0 0 0 0 2");
}

TEST(FreshBuilder, RaidLevelOfOem2MeansWriteBack) {
    // OEM 0 is the control case. The same calls leave write through (1) in place there, while OEM
    // 2 turns it into write back (0), so the change comes from the OEM and not from the level
    // alone.
    for (int oem : {2, 0}) {
        SimHost host(scenario("fresh_sas_and_sata", {{"oem", oem}}));
        const std::string out = host.run([] {
            auto b = builder();
            if (!b)
                return std::string("no builder");
            U8 wr = 9;
            // The policy has to be set before the level, because setRaidLevel is what overwrites
            // it. With the two calls swapped, the explicit write through would come last and the
            // rule would not be seen.
            b->setWrPolicy(WR_POLICY_WT);
            b->setRaidLevel(RAID_5);
            b->getWrPolicy(&wr);
            return std::to_string(wr);
        });
        EXPECT_EQ(out, oem == 2 ? "0" : "1") << "oem " << oem;
    }
}

TEST(FreshBuilder, UsableDrivesAndTheLevelsTheyAllow) {
    struct Case {
        const char* name;
        const char* fixture;
        bool ambertide;
        const char* expected;  // usable drive count, status, levels
    };
    // The fixture's five drives are three SAS and two SATA, so the best single kind has three:
    // enough for levels 0, 1 and 5, too few for the levels that need four. In the last case two
    // SAS drives are left once the NVMe drive is not counted, which rules out RAID 5 although
    // three drives are usable.
    const Case cases[] = {
        // Rotating SAS and SATA may not mix: three drives of one kind count.
        {"three SAS beside two SATA", "fresh_sas_and_sata", false, "5 0 0 1 5"},
        {"an SSD-cache drive needs SSDs", "fresh_sas_and_sata", true, "5 -1 "},
        {"an NVMe drive adds no count", "fresh_nvme_beside_sas", false, "3 0 0 1"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario(c.fixture));
        const bool ambertide = c.ambertide;
        const std::string out = host.run([ambertide] {
            RaidManager* rm = snapshot();
            if (!rm)
                return std::string("no snapshot");
            std::unique_ptr<UnCfgdVdOnFreshPd> b(UnCfgdVdOnFreshPd::create(rm->getController()));
            PdList* usable = nullptr;
            RaidLevelList* levels = nullptr;
            // The usable drives are listed before the levels are asked for, because the levels
            // follow from those drives. The lambda cannot go through builder() here, as it needs
            // the list itself for its count.
            if (!b || b->getConfigurablePdList(&usable) != 0)
                return std::string("no usable drives");
            const int status = b->getConfigurableRaidLevelList(&levels, ambertide);
            const std::string text = std::to_string(usable->getCount()) + " " +
                                     std::to_string(status) + " " + codes(levels);
            // The level list belongs to the caller and is deleted once its codes are in the text.
            // After a failed query the pointer may still be null, which delete accepts.
            delete levels;
            return text;
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FreshBuilder, NoUsableDriveLeavesNoList) {
    SimHost host(scenario("nothing_to_configure"));
    const std::string out = host.run([] {
        RaidManager* rm = snapshot();
        if (!rm)
            return std::string("no snapshot");
        std::unique_ptr<UnCfgdVdOnFreshPd> b(UnCfgdVdOnFreshPd::create(rm->getController()));
        if (!b)
            return std::string("no builder");
        // Both pointers start as null, so "none" in the result shows that the failed query left
        // the caller's pointer alone and did not hand out an empty list.
        PdList* usable = nullptr;
        RaidLevelList* levels = nullptr;
        U8 most = 0;
        const int s1 = b->getConfigurablePdList(&usable);
        const int s2 = b->getConfigurableRaidLevelList(&levels, false);
        // A level is set first, so that the -1 of the next query comes from the lack of drives and
        // not from a request without a level.
        b->setRaidLevel(RAID_1);
        const int s3 = b->getMaxPossiblePdPerSpan(&most);
        return join(
            {std::to_string(s1), usable ? "list" : "none", std::to_string(s2), std::to_string(s3)});
    });
    EXPECT_EQ(out, "-1 none -1 -1");
}

TEST(FreshBuilder, DriveCountFilterAndMostDrivesPerSpan) {
    struct Case {
        const char* fixture;
        U8 level;
        std::vector<U16> candidates;
        const char* expected;  // isPdValid of each candidate, then the most per span
    };
    // The two answers are separate. For RAID 6 every SAS and SATA candidate is refused, as neither
    // kind has enough drives, yet the most per span is still 5, the count of all usable drives.
    // For RAID 10 those five drives over two spans give 5 / 2 = 2. Three usable drives are too few
    // for RAID 6, and that is told by a most of 0 with status 0, not by a failure.
    const Case cases[] = {
        // SAS drives 0 and 2, SATA drive 3: two SATA drives are too few.
        {"fresh_sas_and_sata", RAID_5, {0, 2, 3}, "yes yes no 0 5"},
        {"fresh_sas_and_sata", RAID_10, {0, 2, 3}, "no no no 0 2"},  // two spans of two
        {"fresh_sas_and_sata", RAID_1, {0, 2, 3}, "yes yes yes 0 2"},
        {"fresh_sas_and_sata", RAID_6, {0, 2, 3}, "no no no 0 5"},
        // The NVMe drive 2 always passes; beside it the SAS drives count three.
        {"fresh_nvme_beside_sas", RAID_5, {0, 2}, "yes yes 0 3"},
        {"fresh_nvme_beside_sas", RAID_6, {0, 2}, "no yes 0 0"},
    };
    for (const Case& c : cases) {
        SimHost host(scenario(c.fixture));
        const std::string out = host.run([&c] {
            // The candidates are looked up in the manager whose controller the builder was made
            // for, so the builder judges drives of its own snapshot.
            RaidManager* rm = nullptr;
            auto b = builder(&rm);
            if (!b)
                return std::string("no builder");
            b->setRaidLevel(c.level);
            std::vector<std::string> parts;
            for (U16 id : c.candidates) {
                // An id the fixture does not have prints as "-". That shows up as a mismatch in
                // the text and keeps a null drive away from isPdValid.
                PhysicalDevice* pd = rm->getPd(id);
                parts.push_back(pd ? yesNo(b->isPdValid(pd)) : "-");
            }
            U8 most = 99;
            parts.push_back(std::to_string(b->getMaxPossiblePdPerSpan(&most)));
            parts.push_back(std::to_string(most));
            return join(parts);
        });
        EXPECT_EQ(out, c.expected) << c.fixture << " level " << int(c.level);
    }
}

TEST(FreshBuilder, AddingToTheLastSpan) {
    struct Case {
        const char* name;
        U8 level;
        U8 pdPerSpan;
        std::vector<std::vector<U16>> spans;
        U16 candidate;
        bool expected;
    };
    // Drives 0 to 2 are SAS and drive 3 is SATA. A full span means different things by level: RAID
    // 1 has one span here, so a third drive is refused, while RAID 10 takes it as the first drive
    // of a new span. The drives per span are 0 for RAID 5, where the cases do not depend on a span
    // being full.
    const Case cases[] = {
        {"the first drive", RAID_5, 0, {}, 3, true},
        {"a SAS drive beside SAS", RAID_5, 0, {{0}}, 1, true},
        {"a SATA drive beside SAS", RAID_5, 0, {{0}}, 3, false},
        {"a full RAID 1 span", RAID_1, 2, {{0, 1}}, 2, false},
        {"a full RAID 10 span opens the next", RAID_10, 2, {{0, 1}}, 2, true},
        {"room in a RAID 10 span", RAID_10, 2, {{0, 1}, {2}}, 1, true},
    };
    for (const Case& c : cases) {
        SimHost host(scenario("fresh_sas_and_sata"));
        const std::string out = host.run([&c] {
            RaidManager* rm = nullptr;
            auto b = builder(&rm);
            if (!b)
                return std::string("no builder");
            b->setRaidLevel(c.level);
            b->setPdPerSpan(c.pdPerSpan);
            // The outer list refers to the inner ones by plain pointer, and the vector of
            // unique_ptr owns them. They have to live until the check has run.
            PdListList outer(4);
            std::vector<std::unique_ptr<PdList>> lists;
            for (const auto& span : c.spans) {
                lists.emplace_back(new PdList(4));
                for (U16 id : span)
                    lists.back()->add(rm->getPd(id));
                outer.add(lists.back().get());
            }
            // getPdListList() gives access to the builder's own slot, and the test writes the
            // address of its list there. With no spans the slot is left as it was, which is how
            // the case of the first drive reaches the check.
            if (!c.spans.empty())
                *b->getPdListList() = &outer;
            // The slot is emptied straight after the check. The builder is declared before the
            // list and so is destroyed after it, and would otherwise be left pointing at a local
            // that is gone.
            const bool valid = b->isPdValidToAddToTheList(rm->getPd(c.candidate));
            *b->getPdListList() = nullptr;
            return yesNo(valid);
        });
        EXPECT_EQ(out, yesNo(c.expected)) << c.name;
    }
}

TEST(FreshBuilder, DrivesPerSpanOfAMirrorIsEven) {
    SimHost host(scenario("fresh_sas_and_sata"));
    const std::string out = host.run([] {
        auto b = builder();
        if (!b)
            return std::string("no builder");
        U8 before = 0, after = 0;
        // A fresh builder has no drives per span and says so with -1, not with a count of 0 and
        // success.
        const int unset = b->getPdPerSpan(&before);
        b->setPdPerSpan(5);
        b->getPdPerSpan(&before);
        // The rounding needs the level to be known when the count is set. The same 5 is kept as 5
        // while no level is set, and becomes 4 once the level is RAID 10, because a mirror needs
        // its drives in pairs.
        b->setRaidLevel(RAID_10);
        b->setPdPerSpan(5);
        b->getPdPerSpan(&after);
        return join({std::to_string(unset), std::to_string(before), std::to_string(after)});
    });
    EXPECT_EQ(out, "-1 5 4");
}

// The span checks and the sizes over drives of chosen sizes.
TEST(FreshBuilder, SpansAndSizesTableOfCases) {
    struct Case {
        const char* name;
        U8 level;
        U8 pdPerSpan;
        std::vector<std::vector<U64>> spans;  // drive sizes per span
        U64 requested;
        // validatePdLst status and answer; getAvailableVdSize status and size
        // (7 when none written); valid size status and size; commit status
        // and answer.
        const char* expected;
    };
    // Sizes are in 512-byte blocks, so a 64 KB strip is 128 of them. One drive of 1000000 blocks
    // holds 7812 whole strips, which is 999936 blocks. RAID 5 on three drives has two for data: 2
    // * 999936 = 1999872. RAID 50 on two spans of three has four: 3999744.
    const U64 m = 1000000;
    // A requested size is split over the data drives and each share is cut to whole strips. For
    // RAID 5, 1000000 / 2 = 500000 becomes 499968, so the size is 999936. For RAID 50, 3000000 / 4
    // = 750000 becomes 749952, so the size is 2999808. A request above the available size is cut
    // down to it with status 0, and it is the commit check that refuses it: 2000000 against
    // 1999872.
    const Case cases[] = {
        {"RAID 5, the smallest drive rounded to strips",
         RAID_5,
         0,
         {{m, m + 100, m + 200}},
         1999872,
         "0 yes 0 1999872 0 1999872 0 yes"},
        {"RAID 5, a smaller size",
         RAID_5,
         0,
         {{m, m + 100, m + 200}},
         m,
         "0 yes 0 1999872 0 999936 0 yes"},
        {"RAID 5, more than there is",
         RAID_5,
         0,
         {{m, m, m}},
         2000000,
         "0 yes 0 1999872 0 1999872 -1 no"},
        {"RAID 5, no size given", RAID_5, 0, {{m, m, m}}, 0, "0 yes 0 1999872 0 0 0 yes"},
        {"RAID 10 of 2 and 2", RAID_10, 2, {{m, m}, {m, m}}, 0, "0 yes 0 1999872 0 0 0 yes"},
        {"RAID 10 with an odd span", RAID_10, 2, {{m, m}, {m, m, m}}, 0, "-1 no -1 7 -1 7 -1 no"},
        // Nothing written: the size asked for (0) meets the 0 the caller starts from.
        {"RAID 10 without drives per span", RAID_10, 0, {{m, m}, {m, m}}, 0, "0 no 0 7 0 0 0 no"},
        {"RAID 50 of two spans",
         RAID_50,
         3,
         {{m, m, m}, {m, m, m}},
         3000000,
         "0 yes 0 3999744 0 2999808 0 yes"},
        {"RAID 1E at the available size",
         RAID_1E,
         0,
         {{m, m, m}},
         1499904,
         "0 yes 0 1499904 0 1499904 0 yes"},
        {"RAID 1E at another size", RAID_1E, 0, {{m, m, m}}, 1000000, "0 yes 0 1499904 -1 7 0 yes"},
        {"RAID EC at the available size",
         RAID_EC,
         0,
         {{m, m, m}},
         2999808,
         "0 yes 0 2999808 0 2999808 0 yes"},
        {"RAID 6 below its drive count", RAID_6, 0, {{m, m, m}}, 0, "-1 no -1 7 -1 7 -1 no"},
    };
    for (const Case& c : cases) {
        // The RAID 1E cases need the added limits. That level uses half of all drives, 3 * 999936
        // / 2 = 1499904, and accepts the available size only, while its commit check does not look
        // at that.
        SimHost host(scenario("fresh_sas_and_sata", withLevelLimits()));
        const std::string out = host.run([&c] {
            auto b = builder();
            if (!b)
                return std::string("no builder");
            // The strip size is set by hand because every expected size is a multiple of it; the
            // default of the controller's record would tie the table to the fixture.
            b->setStrpSz(STRP_SZ_64K);
            b->setRaidLevel(c.level);
            b->setPdPerSpan(c.pdPerSpan);
            // The spans are held by pointer, so the vector can grow without moving a fake whose
            // list is already in the outer one.
            std::vector<std::unique_ptr<fakes::Span>> spans;
            PdListList outer(4);
            for (const auto& sizes : c.spans) {
                spans.emplace_back(new fakes::Span(sizes));
                outer.add(spans.back()->get());
            }
            *b->getPdListList() = &outer;
            b->setSize(c.requested);
            bool valid = false;
            bool commit = false;
            U64 available = 7;
            U64 validSize = 7;
            // Status and answer have to be read together. RAID 10 without drives per span gives
            // status 0 with the answer no, and getAvailableVdSize then returns 0 without writing a
            // size.
            const int s1 = b->validatePdLst(&valid);
            const int s2 = b->getAvailableVdSize(&available);
            const int s3 = b->getValidVdSizeForUsrGvnSize(&validSize);
            const int s4 = b->configValidtoCommit(&commit);
            *b->getPdListList() = nullptr;
            return join({std::to_string(s1), yesNo(valid), std::to_string(s2),
                         std::to_string(available), std::to_string(s3), std::to_string(validSize),
                         std::to_string(s4), yesNo(commit)});
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(FreshBuilder, SpansWithoutDataDrivesGiveNoSizeInsteadOfDividingByNothing) {
    // A controller that reports no smallest count lets a one-drive RAID 5 span
    // through the span check.
    SimHost host(scenario(
        "fresh_sas_and_sata",
        withLevelLimits({{"5", {{"min", 0}, {"max", 32}}}, {"6", {{"min", 0}, {"max", 32}}}})));
    const std::string out = host.run([] {
        auto b = builder();
        if (!b)
            return std::string("no builder");
        std::string text;
        // One drive leaves RAID 5 with 1 - 1 = 0 data drives. RAID 6 would come to less than none,
        // so a test for zero alone would not cover it. Both levels run on the same builder, one
        // after the other.
        for (U8 level : {RAID_5, RAID_6}) {
            b->setRaidLevel(level);
            fakes::Span span({1000000});
            PdListList outer(4);
            outer.add(span.get());
            *b->getPdListList() = &outer;
            bool valid = false;
            U64 available = 7;
            U64 size = 7;
            const int s1 = b->validatePdLst(&valid);
            const int s2 = b->getAvailableVdSize(&available);
            // This variant takes the wanted size as an argument instead of reading the one held in
            // the request. Like the available size, it fails and leaves the 7 in place, although
            // validatePdLst has just said yes.
            const int s3 = b->getValidVdSizeForGvnSize(&size, 500000);
            *b->getPdListList() = nullptr;
            text += join({std::to_string(s1), yesNo(valid), std::to_string(s2),
                          std::to_string(available), std::to_string(s3), std::to_string(size)}) +
                    "; ";
        }
        return text;
    });
    EXPECT_EQ(out, "0 yes -1 7 -1 7; 0 yes -1 7 -1 7; ");
}

TEST(FreshBuilder, SmallestDriveOfAListAndOfAllLists) {
    SimHost host(scenario("fresh_sas_and_sata"));
    const std::string out = host.run([] {
        auto b = builder();
        if (!b)
            return std::string("no builder");
        // The smallest drive stands in the middle, so a search that looks at the first or the last
        // drive only would give 500 or 400. The second list has a higher minimum, 350, so 300 must
        // also win over all lists.
        fakes::Span first({500, 300, 400});
        fakes::Span second({350});
        fakes::Span empty({});
        PdListList all(4);
        all.add(first.get());
        all.add(second.get());
        PdListList withNull(4);
        withNull.add(nullptr);
        // An empty list gives 0 with success, so a caller has to take 0 as "no drive". A null list
        // among the lists is a failure instead, and the 7 stays.
        U64 a = 7, b1 = 7, c = 7, d = 7;
        const int s1 = b->getMinPdSzIntheLst(first.get(), &a);
        const int s2 = b->getMinPdSzIntheLst(empty.get(), &b1);
        const int s3 = b->getMinPdSzInAllLsts(&all, &c);
        const int s4 = b->getMinPdSzInAllLsts(&withNull, &d);
        return join({std::to_string(s1), std::to_string(a), std::to_string(s2), std::to_string(b1),
                     std::to_string(s3), std::to_string(c), std::to_string(s4), std::to_string(d)});
    });
    EXPECT_EQ(out, "0 300 0 0 0 300 -1 7");
}

TEST(FreshBuilder, DrivesByInterface) {
    SimHost host(scenario("fresh_sas_and_sata"));
    const std::string out = host.run([] {
        auto b = builder();
        if (!b)
            return std::string("no builder");
        PdList* sas = nullptr;
        PdList* sata = nullptr;
        b->getSasPdList(&sas);
        b->getSataPdList(&sata);
        const std::string text = std::to_string(sas ? sas->getCount() : 0) + " " +
                                 std::to_string(sata ? sata->getCount() : 0);
        // Both lists are handed over to the caller, who deletes them. Three and two add up to the
        // five usable drives of this fixture.
        delete sas;
        delete sata;
        return text;
    });
    EXPECT_EQ(out, "3 2");
}
