// Selecting help entries: matching, the registry test, the promotion of a
// single syntax match to its detailed entry, and what each request prints.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/help/HelpCp.h"
#include "cli/TknZer/TokenIds.h"

namespace {

constexpr std::size_t kSyntaxCount = 390;

HelpCp::TAGS_LIST tagList(std::initializer_list<unsigned> tags) {
    HelpCp::TAGS_LIST list;
    for (unsigned t : tags)
        list.push_back(t);
    return list;
}

std::vector<unsigned> toVector(const HelpCp::TAGS_LIST& list) {
    std::vector<unsigned> v;
    for (auto it = list.begin(); it != list.end(); ++it)
        v.push_back(*it);
    return v;
}

// Every id served, as after the registration of the RAID-controller list.
bool noneUnserved(U16) {
    return false;
}

const HelpCp::HelpNode& entry(std::size_t index) {
    std::size_t count = 0;
    return HelpCp::database(count)[index];
}
const HelpCp::HelpNode& syntaxRow(int position) {
    return entry(position - 1);
}
const HelpCp::HelpNode& detailedRow(int position) {
    return entry(kSyntaxCount + position - 1);
}
const HelpCp::HelpNode& closingNote() {
    std::size_t count = 0;
    return HelpCp::database(count)[count - 1];
}

// The text that the given entries print, in the order given.
std::string printed(const std::vector<const HelpCp::HelpNode*>& nodes, bool detailed) {
    std::string text;
    for (const auto* n : nodes) {
        text += n->str;
        if (detailed)
            text += "\n\n";
    }
    return text;
}

// The entries a request selects, in database order, by the rule itself.
std::vector<const HelpCp::HelpNode*> selected(const HelpCp::TAGS_LIST& user,
                                              const HelpCp::Unserved& unserved) {
    std::size_t count = 0;
    const HelpCp::HelpNode* db = HelpCp::database(count);
    std::vector<const HelpCp::HelpNode*> out;
    for (std::size_t i = 0; i < count; ++i) {
        if (!HelpCp::isHidden(db[i], unserved) && HelpCp::matches(user, db[i]))
            out.push_back(&db[i]);
    }
    return out;
}

TEST(HelpMatch, EveryUserTagButTheAsteriskMustBeInTheEntry) {
    const auto& row6 = syntaxRow(6);  // ADD VD TAG_CTRL
    EXPECT_TRUE(HelpCp::matches(tagList({}), row6));
    EXPECT_TRUE(HelpCp::matches(tagList({TOKEN_VD, TOKEN_ADD}), row6));
    EXPECT_TRUE(HelpCp::matches(tagList({TOKEN_VD, TOKEN_VD, TOKEN_TAG_CMDSYTX}), row6));
    EXPECT_TRUE(HelpCp::matches(tagList({TOKEN_ASTERIX, TOKEN_TAG_CTRL}), row6));
    EXPECT_FALSE(HelpCp::matches(tagList({TOKEN_VD, TOKEN_TAG_SHOW}), row6));
    EXPECT_FALSE(HelpCp::matches(tagList({TOKEN_TAG_DETAILED}), row6));
    EXPECT_FALSE(HelpCp::matches(tagList({99999}), row6));  // not a token id
}

TEST(HelpMatch, AnEntryIsHiddenWhenNoProcessorServesItsId) {
    const auto& row6 = syntaxRow(6);  // id TOKEN_CPID_ADD_VD
    const auto& row1 = syntaxRow(1);  // no id
    std::vector<U16> asked;
    auto unservedAddVd = [&](U16 id) {
        asked.push_back(id);
        return id == TOKEN_CPID_ADD_VD;
    };
    EXPECT_TRUE(HelpCp::isHidden(row6, unservedAddVd));
    EXPECT_FALSE(HelpCp::isHidden(row6, noneUnserved));
    EXPECT_FALSE(HelpCp::isHidden(row1, unservedAddVd));
    // An entry without an id never asks the registry.
    EXPECT_EQ(asked, (std::vector<U16>{TOKEN_CPID_ADD_VD}));
}

struct Request {
    const char* name;
    std::vector<unsigned> tags;
    std::vector<int> syntaxRows = {};    // what it prints, in order
    std::vector<int> detailedRows = {};  // when the search is for detailed texts
    bool note = false;
    int status = 0;
};

void expectAnswer(const Request& r, const HelpCp::Unserved& unserved = noneUnserved) {
    SCOPED_TRACE(r.name);
    HelpCp::TAGS_LIST user;
    for (unsigned t : r.tags)
        user.push_back(t);
    HelpCp::Answer a = HelpCp::answer(user, false, false, unserved);
    std::vector<const HelpCp::HelpNode*> nodes;
    for (int p : r.syntaxRows)
        nodes.push_back(&syntaxRow(p));
    for (int p : r.detailedRows)
        nodes.push_back(&detailedRow(p));
    if (r.note)
        nodes.push_back(&closingNote());
    const bool detailed = !r.detailedRows.empty();
    std::string expected = printed(nodes, detailed);
    if (nodes.empty())
        expected = std::string(HelpCp::kNoMatch) + HelpCp::generalHelp();
    EXPECT_EQ(a.text, expected);
    EXPECT_EQ(a.status, r.status);
}

TEST(HelpAnswer, RequestsPrintTheirEntriesInDatabaseOrder) {
    const std::vector<Request> requests = {
        // cx show help
        {"controller show",
         {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX},
         {18,  19,  20,  22,  29,  33,  35,  42,  111, 112, 114, 128, 129, 130, 151, 152, 154,
          156, 158, 162, 164, 165, 167, 169, 171, 173, 175, 177, 179, 182, 183, 185, 187, 189,
          191, 193, 195, 197, 199, 201, 203, 208, 211, 213, 214, 216, 218, 220, 222, 224, 226,
          228, 230, 231, 233, 235, 237, 249, 252, 270, 275, 276, 277, 279, 285, 286, 288, 290,
          292, 294, 295, 297, 299, 302, 303, 306, 309, 312, 316, 318, 319, 322, 325, 348, 350,
          353, 357, 362, 364, 366, 368, 370, 371, 373, 383, 385, 387}},
        // /cx add vd help: four syntax lines, no promotion
        {"add vd", {TOKEN_TAG_CTRL, TOKEN_ADD, TOKEN_VD, TOKEN_TAG_CMDSYTX}, {6, 7, 8, 9}},
        // show events: two syntax lines
        {"show events",
         {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTS, TOKEN_TAG_CMDSYTX},
         {18, 19}},
        // the same words with verbose
        {"show events verbose",
         {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_EVENTS, TOKEN_TAG_DETAILED},
         {},
         {18, 19}},
        // sysinfo show: rows 2 and 3
        {"system show", {TOKEN_SYSINFO, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}, {2, 3}},
        // one syntax line singled out: its detailed entry instead
        {"controller show all",
         {TOKEN_TAG_CTRL, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX},
         {},
         {134}},
        {"phy show phyerrorcounters",
         {TOKEN_TAG_PHY, TOKEN_TAG_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_TAG_CMDSYTX},
         {},
         {12}},
        {"ir3 add vd", {TOKEN_TAG_IR3, TOKEN_ADD, TOKEN_VD, TOKEN_TAG_CMDSYTX}, {}, {5}},
        // three detailed entries with the same tags all print
        {"set patrolread verbose",
         {TOKEN_TAG_CTRL, TOKEN_TAG_SET, TOKEN_PATROLREAD, TOKEN_TAG_DETAILED},
         {},
         {313, 314, 315}},
        // singled out, but no detailed entry carries these tags
        {"/cx/phy show phyevents",
         {TOKEN_PHY, TOKEN_TAG_SHOW, TOKEN_PHY_EVENTS, TOKEN_TAG_CMDSYTX},
         {},
         {},
         false,
         -1},
        // an unknown tag value and a word that names nothing
        {"not a token", {99999, TOKEN_TAG_CMDSYTX}, {}, {}, false, -1},
        {"no such pair", {TOKEN_TAG_VD, TOKEN_FLASHERASE, TOKEN_TAG_CMDSYTX}, {}, {}, false, -1},
    };
    for (const auto& r : requests)
        expectAnswer(r);
}

TEST(HelpAnswer, HelpAloneListsEverySyntaxEntryThenTheNote) {
    HelpCp::TAGS_LIST user = tagList({TOKEN_TAG_CMDSYTX});
    HelpCp::Answer a = HelpCp::answer(user, false, false, noneUnserved);
    std::vector<const HelpCp::HelpNode*> nodes;
    for (int p = 1; p <= 390; ++p)
        nodes.push_back(&syntaxRow(p));
    nodes.push_back(&closingNote());
    EXPECT_EQ(a.text, printed(nodes, false));
    EXPECT_EQ(a.status, 0);
}

TEST(HelpAnswer, VerboseHelpListsEveryDetailedEntryThenTheNote) {
    HelpCp::TAGS_LIST user = tagList({TOKEN_TAG_DETAILED});
    HelpCp::Answer a = HelpCp::answer(user, false, false, noneUnserved);
    std::vector<const HelpCp::HelpNode*> nodes;
    for (int p = 1; p <= 393; ++p)
        nodes.push_back(&detailedRow(p));
    nodes.push_back(&closingNote());
    EXPECT_EQ(a.text, printed(nodes, true));
    EXPECT_EQ(a.status, 0);
}

TEST(HelpAnswer, AnHbaMarkSelectsOnlyMarkedEntriesAndNotTheNote) {
    for (unsigned mark : {TOKEN_TAG_IT, TOKEN_TAG_IR3}) {
        HelpCp::TAGS_LIST user = tagList({mark, TOKEN_TAG_CMDSYTX});
        auto expected = selected(user, noneUnserved);
        ASSERT_GT(expected.size(), 1u);
        for (const auto* n : expected) {
            bool marked = false;
            for (auto it = n->tags.tags.begin(); it != n->tags.tags.end(); ++it)
                marked = marked || *it == mark;
            EXPECT_TRUE(marked) << n->str;
            EXPECT_NE(n, &closingNote());
        }
        HelpCp::Answer a = HelpCp::answer(user, false, false, noneUnserved);
        EXPECT_EQ(a.text, printed(expected, false));
    }
    // help it: the IT-marked syntax lines, from the first to the last.
    HelpCp::TAGS_LIST it = tagList({TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX});
    auto itRows = selected(it, noneUnserved);
    EXPECT_EQ(itRows.size(), 89u);
    EXPECT_EQ(itRows.front(), &syntaxRow(1));
    EXPECT_EQ(itRows.back(), &syntaxRow(382));
}

TEST(HelpAnswer, AnAsteriskDoesNotNarrowTheSearch) {
    HelpCp::TAGS_LIST withStar = tagList({TOKEN_ASTERIX, TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX});
    HelpCp::TAGS_LIST without = tagList({TOKEN_TAG_IT, TOKEN_TAG_CMDSYTX});
    EXPECT_EQ(HelpCp::answer(withStar, false, false, noneUnserved).text,
              HelpCp::answer(without, false, false, noneUnserved).text);
}

TEST(HelpAnswer, EntriesOfUnservedCommandsAreLeftOut) {
    auto unservedAddVd = [](U16 id) { return id == TOKEN_CPID_ADD_VD; };
    // /cx add vd help with no processor for the command: nothing matches.
    expectAnswer({"add vd unserved",
                  {TOKEN_TAG_CTRL, TOKEN_ADD, TOKEN_VD, TOKEN_TAG_CMDSYTX},
                  {},
                  {},
                  false,
                  -1},
                 unservedAddVd);
    // The foreign-configuration rows disappear from a broader search.
    auto unservedForeign = [](U16 id) { return id == TOKEN_CPID_FOREIGN; };
    expectAnswer({"fall unserved", {TOKEN_FOREIGNALL, TOKEN_TAG_CMDSYTX}, {}, {}, false, -1},
                 unservedForeign);
    expectAnswer({"fall served", {TOKEN_FOREIGNALL, TOKEN_TAG_CMDSYTX}, {43, 44, 45}});
}

TEST(HelpAnswer, OnlyVisibleMatchesCountForThePromotion) {
    // cx jbod: the show row 158 and the set row 159. Without a processor for
    // the show, the set row is the one match and its detailed entry prints.
    auto unservedShow = [](U16 id) { return id == TOKEN_CPID_CTRL_INFO; };
    expectAnswer({"jbod without show", {TOKEN_TAG_CTRL, TOKEN_JBOD, TOKEN_TAG_CMDSYTX}, {}, {163}},
                 unservedShow);
    expectAnswer({"jbod", {TOKEN_TAG_CTRL, TOKEN_JBOD, TOKEN_TAG_CMDSYTX}, {158, 159}});
}

TEST(HelpPromotion, OnlyTheFirstSyntaxTagOfASingleMatchBecomesDetailed) {
    HelpCp::TAGS_LIST user =
        tagList({TOKEN_TAG_CTRL, TOKEN_TAG_CMDSYTX, TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX});
    EXPECT_EQ(HelpCp::promoteSingleMatch(user, noneUnserved), 1);
    EXPECT_EQ(toVector(user),
              (std::vector<unsigned>{TOKEN_TAG_CTRL, TOKEN_TAG_DETAILED, TOKEN_TAG_SHOW, TOKEN_ALL,
                                     TOKEN_TAG_CMDSYTX}));
    EXPECT_TRUE(HelpCp::wantsDetailed(user));

    HelpCp::TAGS_LIST two = tagList({TOKEN_SYSINFO, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX});
    EXPECT_EQ(HelpCp::promoteSingleMatch(two, noneUnserved), 2);
    EXPECT_EQ(toVector(two),
              (std::vector<unsigned>{TOKEN_SYSINFO, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}));
    EXPECT_FALSE(HelpCp::wantsDetailed(two));
    EXPECT_FALSE(HelpCp::wantsDetailed(tagList({})));
}

TEST(HelpAnswer, HelpOnHelpAndVersion) {
    HelpCp::TAGS_LIST user = tagList({TOKEN_TAG_CMDSYTX});
    HelpCp::Answer onHelp = HelpCp::answer(user, true, false, noneUnserved);
    EXPECT_EQ(onHelp.text, HelpCp::generalHelp());
    EXPECT_EQ(onHelp.status, -1);
    // The help on help wins over the version.
    EXPECT_EQ(HelpCp::answer(user, true, true, noneUnserved).status, -1);
    HelpCp::TAGS_LIST none;
    HelpCp::Answer version = HelpCp::answer(none, false, true, noneUnserved);
    EXPECT_EQ(version.text, "");
    EXPECT_EQ(version.status, 0);
}

}  // namespace
