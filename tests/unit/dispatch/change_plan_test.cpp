// A command over several targets changes nothing until every target is
// judged, and each row names its own target and what became of it.
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
    std::string name, message;
    int status;
    bool operator==(const Row& o) const {
        return name == o.name && message == o.message && status == o.status;
    }
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.name << ", " << r.message << ", " << r.status << "}";
}

struct Recorder {
    std::vector<Row> rows;
    changeplan::Plan plan{"drive", [this](const std::string& n, const std::string& m, int s) {
                              rows.push_back({n, m, s});
                          }};
    void add(std::initializer_list<const char*> names) {
        for (const char* n : names)
            plan.add(n);
    }
};

TEST(ChangePlan, AReadThatFailsEndsTheCommandBeforeAnyChange) {
    Recorder r;
    r.add({"/c0/e252/s0", "/c0/e252/s1", "/c0/e252/s2"});
    EXPECT_TRUE(r.plan.read(0, 0, "the drive's information"));
    EXPECT_FALSE(r.plan.read(1, 3, "the drive's information"));
    r.plan.read(1, 4, "the drive's allowed operations");  // later reads of it are not named
    ASSERT_FALSE(r.plan.judged());
    ASSERT_TRUE(r.plan.endUnjudged());
    const std::vector<Row> want = {
        {"/c0/e252/s0", "Not changed: another drive could not be judged.", -1},
        {"/c0/e252/s1", "Failed to read the drive's information (status 3)", 3},
        {"/c0/e252/s2", "Not changed: another drive could not be judged.", -1},
    };
    EXPECT_EQ(r.rows, want);
    EXPECT_EQ(r.plan.overall(), 3);
    EXPECT_EQ(r.plan.changed(), 0u);
}

TEST(ChangePlan, AForetoldRefusalChangesNothingOfTheCommand) {
    Recorder r;
    r.add({"a", "b"});
    r.plan.refuse(1, "RAID 0 has no consistency check");
    ASSERT_TRUE(r.plan.endUnjudged());
    const std::vector<Row> want = {{"a", "Not changed: another drive is refused.", -1},
                                   {"b", "RAID 0 has no consistency check", -1}};
    EXPECT_EQ(r.rows, want);
    EXPECT_EQ(r.plan.overall(), 255);
}

TEST(ChangePlan, ASharedReadNamesItselfInEveryRow) {
    Recorder r;
    r.add({"a", "b"});
    r.plan.readForAll(0x8017, "the controller's information");
    ASSERT_TRUE(r.plan.endUnjudged());
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1].message, "Failed to read the controller's information (status 0x8017)");
    EXPECT_EQ(r.plan.overall(), 0x8017);  // kept whole, never its low byte
}

TEST(ChangePlan, TargetsNotFoundChangeNothing) {
    Recorder r;
    r.add({"a"});
    r.plan.refusedOutside(-1);
    EXPECT_TRUE(r.plan.endUnjudged());
    EXPECT_EQ(r.plan.overall(), 255);
}

TEST(ChangePlan, ChangesRunInOrderAndARefusalStopsOrNotAsAsked) {
    struct Case {
        changeplan::AfterRefusal after;
        std::vector<Row> want;
        size_t tried;
    };
    const Case cases[] = {
        {changeplan::AfterRefusal::GoOn,
         {{"a", "-", 0}, {"b", "busy", 0x0C}, {"c", "-", 0}, {"d", "already so", 0}},
         3},
        {changeplan::AfterRefusal::Stop,
         {{"a", "-", 0},
          {"b", "busy", 0x0C},
          {"c", "Not changed: the command stopped when b was refused.", -1},
          {"d", "Not changed: the command stopped when b was refused.", -1}},
         2},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.add({"a", "b", "c", "d"});
        r.plan.leave(3, "already so");
        ASSERT_TRUE(r.plan.judged());
        EXPECT_FALSE(r.plan.endUnjudged());
        size_t tried = 0;
        r.plan.change(
            [&](size_t i) {
                ++tried;
                return i == 1 ? changeplan::Outcome::failed(0x0C, "busy")
                              : changeplan::Outcome::done();
            },
            c.after);
        EXPECT_EQ(r.rows, c.want);
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(r.plan.overall(), 0x0C);  // the refusal's, not the rows not tried
    }
}

TEST(ChangePlan, AllChangedIsSuccess) {
    Recorder r;
    r.add({"a", "b"});
    r.plan.change([](size_t) { return changeplan::Outcome::done(); },
                  changeplan::AfterRefusal::GoOn);
    EXPECT_EQ(r.plan.overall(), 0);
    EXPECT_EQ(r.plan.changed(), 2u);
}

// One request carrying every target's change is sent once, and what became
// of it is the row of each target it carried; a target left keeps its row.
TEST(ChangePlan, AChangeSentTogetherIsEveryCarriedTargetsRow) {
    const struct {
        changeplan::Outcome outcome;
        std::vector<Row> want;
        int overall;
        size_t changed;
    } cases[] = {
        {changeplan::Outcome::done(),
         {{"a", "-", 0}, {"b", "already so", 0}, {"c", "-", 0}},
         0,
         2},
        {changeplan::Outcome::failed(0x4004, "page not written"),
         {{"a", "page not written", 0x4004}, {"b", "already so", 0}, {"c", "page not written", 0x4004}},
         0x4004,
         0},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.add({"a", "b", "c"});
        r.plan.leave(1, "already so");
        int sent = 0;
        r.plan.changeTogether([&] {
            ++sent;
            return c.outcome;
        });
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(r.rows, c.want);
        EXPECT_EQ(r.plan.overall(), c.overall);
        EXPECT_EQ(r.plan.changed(), c.changed);
    }
    // Every target left: nothing is sent.
    Recorder r;
    r.add({"a"});
    r.plan.leave(0, "already so");
    bool sent = false;
    r.plan.changeTogether([&] {
        sent = true;
        return changeplan::Outcome::done();
    });
    EXPECT_FALSE(sent);
    EXPECT_EQ(r.rows, (std::vector<Row>{{"a", "already so", 0}}));
}

TEST(ChangePlan, AFailureWithoutAStatusIsNoSuccess) {
    EXPECT_EQ(changeplan::Outcome::failed(0, "x").status, -1);
    EXPECT_EQ(changeplan::keptStatus(-1), 255);
    EXPECT_EQ(changeplan::keptStatus(0x8111), 0x8111);
}

}  // namespace

namespace {

// The rows a processor's selection wrote (a target named and not found)
// refuse the command with the processor's status; without them a judged
// plan goes on to its changes.
TEST(ChangePlan, RowsTheSelectionLeftEndTheCommandWithItsStatus) {
    struct Case {
        bool selectionLeftRows;
        bool ends;
        int overall;
        std::vector<Row> want;
    };
    const Case cases[] = {
        {false, false, 0, {}},
        {true, true, 255, {{"a", "Not changed: another drive is refused.", -1}}},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.add({"a"});
        EXPECT_EQ(r.plan.endUnjudged(c.selectionLeftRows, 255), c.ends);
        EXPECT_EQ(r.plan.overall(), c.overall);
        EXPECT_EQ(r.rows, c.want);
    }
    // A read that failed is still the command's status beside them.
    Recorder r;
    r.add({"a"});
    r.plan.read(0, 0x8017, "the drive's information");
    EXPECT_TRUE(r.plan.endUnjudged(true, 255));
    EXPECT_EQ(r.plan.overall(), 0x8017);
}

// A read whose row is the processor's own text: the first failure names the
// target, a later read of another kind does not replace it.
TEST(ChangePlan, AReadMayCarryTheRowItsDocumentsGive) {
    Recorder r;
    r.add({"/c2/e0/s0", "/c2/e0/s1"});
    EXPECT_TRUE(r.plan.readWithRow(0, 0, "Failed to get PD Info"));
    EXPECT_FALSE(r.plan.readWithRow(1, 0x8017, "Failed to get PD Info"));
    r.plan.read(1, 3, "the drive's logical units");
    ASSERT_TRUE(r.plan.endUnjudged());
    const std::vector<Row> want = {
        {"/c2/e0/s0", "Not changed: another drive could not be judged.", -1},
        {"/c2/e0/s1", "Failed to get PD Info", 0x8017},
    };
    EXPECT_EQ(r.rows, want);
    EXPECT_EQ(r.plan.overall(), 0x8017);

    // A plain read that failed first keeps the plan's own text.
    Recorder plain;
    plain.add({"a"});
    plain.plan.read(0, 4, "the drive's information");
    plain.plan.readWithRow(0, 5, "Failed to get PD Info");
    ASSERT_TRUE(plain.plan.endUnjudged());
    EXPECT_EQ(plain.rows, std::vector<Row>({{"a", "Failed to read the drive's information (status 4)", 4}}));
}

}  // namespace
