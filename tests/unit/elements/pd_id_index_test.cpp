// The index that finds drives by device id must answer as the walks of a
// drive list in order do, and ask a drive for its id whenever a walk would
// have to read its record again (a drive whose record could not be read yet).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/PdIdIndex.h"
#include "tests/unit/builders/FakeElements.h"

namespace {

// A drive whose record answers after `failures` failed reads; reads that find
// the record held cost nothing and are not counted.
class ScriptedPd : public fakes::UnansweredPd {
  public:
    ScriptedPd(std::optional<U16> id, int failures) : id_(id), failures_(failures) {}
    int getDeviceId(U16* value) override {
        if (!held_) {
            ++reads_;
            if (!id_ || failures_-- > 0)
                return -1;
            held_ = true;
        }
        *value = *id_;
        return 0;
    }
    int reads() const { return reads_; }

  private:
    std::optional<U16> id_;
    int failures_;
    bool held_ = false;
    int reads_ = 0;
};

// A drive of the script: its id (none: it never answers), how often its
// record fails first, or no drive at all in the list entry.
struct Entry {
    std::optional<U16> id;
    int failures = 0;
    bool present = true;
};

struct Drives {
    explicit Drives(std::vector<Entry> script) : list(4) {
        for (const Entry& e : script) {
            if (!e.present) {
                data.push_back(nullptr);
                list.add(nullptr);
                continue;
            }
            data.push_back(new ScriptedPd(e.id, e.failures));
            facades.push_back(fakes::drive(data.back()));
            list.add(facades.back().get());
        }
    }
    int position(const PhysicalDevice* pd) const {
        for (U16 i = 0; i < list.getCount(); ++i)
            if (pd && list.get(i) == pd)
                return i;
        return -1;
    }
    std::vector<int> reads() const {
        std::vector<int> counts;
        for (const ScriptedPd* d : data)
            counts.push_back(d ? d->reads() : 0);
        return counts;
    }
    std::vector<ScriptedPd*> data;  // owned by the facades
    std::vector<std::unique_ptr<PhysicalDevice>> facades;
    PdList list;
};

// The walk that passes over drives without an id.
PhysicalDevice* walkPassingGaps(const PdList& list, U16 id) {
    for (U16 i = 0; i < list.getCount(); ++i) {
        PhysicalDevice* pd = list.get(i);
        U16 value = 0;
        if (pd && pd->getDeviceId(&value) == 0 && value == id)
            return pd;
    }
    return nullptr;
}

struct Case {
    std::string name;
    std::vector<Entry> drives;
    std::vector<U16> lookups;
};

class PdIdIndexMatchesTheWalks : public ::testing::TestWithParam<Case> {};

TEST_P(PdIdIndexMatchesTheWalks, AnswersAndRecordReads) {
    const Case& c = GetParam();
    for (bool stopAtGap : {false, true}) {
        Drives walked(c.drives), indexed(c.drives);
        raidelem::PdIdIndex index;
        for (U16 id : c.lookups) {
            PhysicalDevice* expected = stopAtGap ? raidelem::findPdById(&walked.list, id)
                                                 : walkPassingGaps(walked.list, id);
            PhysicalDevice* found = stopAtGap ? index.firstBeforeGap(&indexed.list, id)
                                              : index.first(&indexed.list, id);
            EXPECT_EQ(indexed.position(found), walked.position(expected))
                << (stopAtGap ? "stopping" : "passing") << " lookup " << id;
            EXPECT_EQ(indexed.reads(), walked.reads())
                << (stopAtGap ? "stopping" : "passing") << " after lookup " << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PdIdIndexMatchesTheWalks,
    ::testing::Values(
        Case{"Readable", {{5}, {9}, {7}}, {7, 5, 8, 9, 7}},
        Case{"DuplicateIdsGiveTheFirst", {{5}, {6}, {5}}, {5, 6, 5}},
        Case{"RecordFailingOnce", {{5}, {6, 1}, {7}}, {7, 7, 6, 5, 6}},
        Case{"RecordNeverReadable", {{5}, {std::nullopt}, {7}}, {7, 5, 7, 3}},
        Case{"EmptyEntry", {{5}, {0, 0, false}, {7}}, {7, 5, 7}},
        Case{"FailuresOnBothSidesOfAMatch", {{4, 2}, {5}, {6, 1}, {7}}, {5, 7, 7, 4, 6, 4}},
        Case{"MissingIdWalksEverything", {{1, 1}, {2}, {3, 2}}, {9, 9, 2, 9, 3}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PdIdIndex, FollowsAListThatGrowsAndForgetsOneReset) {
    Drives drives(std::vector<Entry>{{5}, {6}});
    raidelem::PdIdIndex index;
    EXPECT_EQ(index.first(&drives.list, 7), nullptr);
    auto later = std::make_unique<ScriptedPd>(7, 0);
    ScriptedPd* laterData = later.get();
    auto laterPd = fakes::drive(later.release());
    drives.list.add(laterPd.get());
    EXPECT_EQ(index.firstBeforeGap(&drives.list, 7), laterPd.get());
    EXPECT_EQ(laterData->reads(), 1);

    // Another list in the place of the first: nothing of the first is kept.
    Drives other(std::vector<Entry>{{7}});
    index.reset();
    EXPECT_EQ(index.first(&other.list, 5), nullptr);
    EXPECT_EQ(index.first(&other.list, 7), other.list.get(0));
}

TEST(PdIdIndex, KnowsWhetherAWalkMetADriveWithoutId) {
    Drives drives(std::vector<Entry>{{5}, {6, 1}, {7}});
    raidelem::PdIdIndex index;
    index.first(&drives.list, 5);
    EXPECT_FALSE(index.hasGaps());
    index.first(&drives.list, 7);
    EXPECT_TRUE(index.hasGaps());
    index.first(&drives.list, 6);  // its record reads now
    EXPECT_FALSE(index.hasGaps());
}

}  // namespace
