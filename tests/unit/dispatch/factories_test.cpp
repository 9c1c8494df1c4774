// The verb and command-processor factories and the family registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "cli/CpMgmt/CmdPro/CpProcessors.h"
#include "cli/CpMgmt/CmdPro/CpRegistration.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"

namespace {

// Processors that only say who made them.
template <int Tag, U16 Kind>
class TaggedCp : public CommandProcessor {
  public:
    // The returned tag is the class's template argument, so a test can tell which creator made a
    // processor. Neither argument is used, which is why runProcessor can pass null for both.
    int process(CpController*, ParsedObject*) override { return Tag; }
    static CommandProcessor* create(unsigned short kind) {
        // Counted before the kind is compared, so a refusal counts as well: a count of 0 means the
        // creator was never asked.
        ++calls;
        return kind == Kind ? new TaggedCp() : nullptr;
    }
    static int calls;
};
// Each instantiation has its own counter, and nothing here resets it, so a test that relies on the
// count sets it to zero first.
template <int Tag, U16 Kind>
int TaggedCp<Tag, Kind>::calls = 0;

template <class T>
CpCreateMethod creatorOf() {
    // The null pointer has no object behind it; its type tells makeFunctor which kind of functor
    // to build around the static create.
    return makeFunctor((CpCreateMethod*)nullptr, &T::create);
}

// A wrapper of the kind a test needs, over no controller.
class KindWrapper : public CpController {
  public:
    explicit KindWrapper(U16 kind) : CpController(nullptr, nullptr), kind_(kind) {}
    U16 getCpControllerType() override { return kind_; }

  private:
    U16 kind_;
};

// Takes ownership of the processor and deletes it. A null processor gives -1, which differs from
// the tags used here, so a failed lookup shows up as a plain mismatch.
int runProcessor(CommandProcessor* cp) {
    const int tag = cp ? cp->process(nullptr, nullptr) : -1;
    delete cp;
    return tag;
}

TEST(CpSubFactory, TheFirstCreatorThatAcceptsTheKindWins) {
    CpSubFactory* f = CpSubFactory::getInstance();
    using Hba = TaggedCp<1, 15>;
    using Raid = TaggedCp<2, 7>;
    // The registrations stay in the shared factory after the test, so each test takes ids of its
    // own: 200 here, 202 in the next.
    f->registerCreateMethod(200, creatorOf<Hba>());
    f->registerCreateMethod(200, creatorOf<Raid>());
    CmdObject cmd;
    cmd.setCmdProcessorID(200);
    KindWrapper raid(7), hba(15), none(0);
    // Hba is registered first but returns null for kind 7, so the search goes on to Raid and gives
    // tag 2. For kind 0 both decline and the result is null.
    EXPECT_EQ(runProcessor(f->create(&raid, &cmd)), 2);
    EXPECT_EQ(runProcessor(f->create(&hba, &cmd)), 1);
    EXPECT_EQ(f->create(&none, &cmd), nullptr);
    EXPECT_FALSE(f->hasNoCreator(200));
    EXPECT_TRUE(f->hasNoCreator(201));
    EXPECT_TRUE(f->hasNoCreator(255));
}

TEST(CpSubFactory, RefusesAFifthCreatorAndIdsFrom255) {
    gConstructor();
    CpSubFactory* f = CpSubFactory::getInstance();
    using Fifth = TaggedCp<5, 7>;
    // Four creators that accept only kind 99 fill id 202. None of them can answer for kind 7, so a
    // processor for that kind could only come from the fifth.
    for (int i = 0; i < 4; ++i)
        f->registerCreateMethod(202, creatorOf<TaggedCp<9, 99>>());
    // The capture starts after the four accepted registrations and ends before the checks, so it
    // covers just the two refused ones.
    testsupport::FdCapture out(1);
    f->registerCreateMethod(202, creatorOf<Fifth>());
    f->registerCreateMethod(255, creatorOf<Fifth>());
    const std::string printed = out.finish();
    EXPECT_NE(printed.find("Count 4 exceeded for token id 202\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("TokenID 255 exceeded MAX_FIRST_OPTION_TOKENS\n"), std::string::npos)
        << printed;
    CmdObject cmd;
    cmd.setCmdProcessorID(202);
    KindWrapper raid(7);
    Fifth::calls = 0;
    EXPECT_EQ(f->create(&raid, &cmd), nullptr);
    // The null result alone could also come from a creator that declined; the count shows that the
    // fifth was not even called.
    EXPECT_EQ(Fifth::calls, 0);
}

TEST(CpFactory, EveryRootVerbFindsTheRootProcessor) {
    gConstructor();  // processors bind the run's result objects
    initCmdSubPro();
    initCmdSubPro();  // a second run registers nothing more
    // The list belongs to the caller, hence the unique_ptr.
    std::unique_ptr<ArrayList<unsigned short>> verbs(MWCliRootCp::getSupportedTokenId());
    ASSERT_EQ(verbs->getCount(), 27);
    std::set<U16> seen;
    for (U16 i = 0; i < verbs->getCount(); ++i) {
        CmdObject cmd;
        cmd.setTokenId(verbs->get(i));
        seen.insert(verbs->get(i));
        KindWrapper raid(7);
        CommandProcessor* cp = CpFactory::getInstance()->create(&raid, &cmd);
        // dynamic_cast of a null pointer gives null, so a verb without a processor fails here just
        // as one with the wrong class does.
        EXPECT_NE(dynamic_cast<MWCliRootCp*>(cp), nullptr) << verbs->get(i);
        delete cp;
    }
    // The count of 27 does not say which verbs are listed, so two are checked by name.
    EXPECT_TRUE(seen.count(TOKEN_EXPORT) && seen.count(TOKEN_DB));
    CmdObject other;
    other.setTokenId(TOKEN_NUMBER);
    EXPECT_EQ(CpFactory::getInstance()->create(nullptr, &other), nullptr);
}

// The family lists register the processor classes that exist in the order
// of the committed tables, under the ids and for the kinds the tables give.
struct TableRow {
    // The number in the table's first cell, not the position in the vector; the order check
    // compares these numbers.
    int row;
    std::string cls;
    std::vector<int> ids;  // empty for the root processor's verbs
    std::set<int> kinds;   // empty: any kind
};

// Reads a tab-separated table: row number, class name in back quotes, ids in parentheses, kinds.
// An id cell holding "(12) (13)" gives {12, 13}, and a kind cell "7,15" gives {7, 15}. A file that
// cannot be opened gives no rows, which the caller's size check catches.
std::vector<TableRow> readFamily(const std::string& file) {
    std::ifstream in(std::string(TOVRANE_SOURCE_DIR) + "/cli/CpMgmt/CmdPro/" + file);
    std::vector<TableRow> rows;
    std::string line;
    std::getline(in, line);  // header
    const std::regex name("`([A-Za-z0-9_]+)`");
    const std::regex id("\\((\\d+)\\)");
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');)
            cells.push_back(c);
        // Skipped before the first cell is turned into a number, since std::stoi would throw on a
        // blank line.
        if (cells.size() < 4)
            continue;
        TableRow r;
        r.row = std::stoi(cells[0]);
        std::smatch m;
        if (std::regex_search(cells[1], m, name))
            r.cls = m[1];
        for (auto it = std::sregex_iterator(cells[2].begin(), cells[2].end(), id);
             it != std::sregex_iterator(); ++it)
            r.ids.push_back(std::stoi((*it)[1]));
        if (cells[3] != "any") {
            std::stringstream ks(cells[3]);
            for (std::string k; std::getline(ks, k, ',');)
                r.kinds.insert(std::stoi(k));
        }
        rows.push_back(r);
    }
    return rows;
}

// What a class says of itself, in a form that can be compared with a TableRow. The kinds are a
// function because they can only be learned by trying create.
struct Listed {
    std::string cls;
    std::vector<int> ids;
    std::function<bool(U16)> accepts;
};

template <class T>
Listed listed(const char* name) {
    Listed l;
    l.cls = name;
    std::unique_ptr<ArrayList<unsigned short>> ids(T::getSupportedTokenId());
    for (U16 i = 0; i < ids->getCount(); ++i)
        l.ids.push_back(ids->get(i));
    l.accepts = [](U16 kind) {
        CommandProcessor* cp = T::create(kind);
        delete cp;
        return cp != nullptr;
    };
    return l;
}

std::vector<Listed> familyList(bool raid) {
    std::vector<Listed> out;
    // Each entry of the list becomes an `if` on its first argument, so these two locals decide
    // which entries are taken; exactly one of them is true. The class name is also turned into
    // text, to be looked up in the table.
    const bool RAID = raid, HBA = !raid;
#define CP_ROOT(F, T) \
    if (F)            \
        out.push_back(listed<T>(#T));
#define CP_SUB(F, T) CP_ROOT(F, T)
#include "cli/CpMgmt/CmdPro/CpFamilies.def"
#undef CP_ROOT
#undef CP_SUB
    (void)RAID;
    (void)HBA;
    return out;
}

TEST(Registration, FamilyListsFollowTheirTables) {
    gConstructor();
    for (bool raid : {true, false}) {
        SCOPED_TRACE(raid ? "RAID family" : "HBA family");
        const auto table = readFamily(raid ? "RaidFamily.tsv" : "HbaFamily.tsv");
        ASSERT_EQ(table.size(), raid ? 71u : 34u);
        int lastRow = 0;
        for (const Listed& l : familyList(raid)) {
            // The search accepts only rows after the last match. A class listed twice therefore
            // matches its later row the second time, table rows with no listed class are passed
            // over, and a class out of order finds nothing.
            auto it = std::find_if(table.begin(), table.end(),
                                   [&](const TableRow& r) { return r.cls == l.cls && r.row > lastRow; });
            ASSERT_NE(it, table.end()) << l.cls << " out of order or not in the table";
            lastRow = it->row;
            if (!it->ids.empty()) {
                EXPECT_EQ(l.ids, it->ids) << l.cls;
            }
            // Both directions are checked: a kind the table names must be accepted and one it
            // leaves out must be refused, unless the row takes any kind.
            for (U16 kind : {0, 7, 15, 16}) {
                const bool expected = it->kinds.empty() || it->kinds.count(kind);
                EXPECT_EQ(l.accepts(kind), expected) << l.cls << " kind " << kind;
            }
        }
    }
}

}  // namespace
