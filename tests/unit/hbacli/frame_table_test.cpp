// The HBA family's table: it agrees with the family's committed list, names
// one creator per id (stop-drive operations excepted), and what the dispatch
// registers is exactly the rows marked registered, in their order.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/CpProcessors.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITRestartCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITStCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/TknZer/TokenIds.h"

namespace {

struct Listed {
    std::string cls;
    std::vector<int> ids;
    std::set<int> kinds;  // empty: any
};

// HbaFamily.tsv without the verb factory's row.
std::vector<Listed> committedFamily() {
    std::ifstream in(std::string(TOVRANE_SOURCE_DIR) + "/cli/CpMgmt/CmdPro/HbaFamily.tsv");
    std::vector<Listed> rows;
    std::string line;
    std::getline(in, line);
    const std::regex name("`([A-Za-z0-9_]+)`"), id("\\((\\d+)\\)");
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');)
            cells.push_back(c);
        if (cells.size() < 4)
            continue;
        Listed r;
        std::smatch m;
        if (std::regex_search(cells[1], m, name))
            r.cls = m[1];
        if (r.cls == "MWCliRootCp")
            continue;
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

TEST(HbaFrameTable, RowsFollowTheCommittedFamilyInOrder) {
    size_t count = 0;
    const ItProcessorRow* rows = itProcessorRows(count);
    const std::vector<Listed> family = committedFamily();
    ASSERT_EQ(count, 33u);
    ASSERT_EQ(family.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].cls);
        EXPECT_EQ(rows[i].position, static_cast<int>(i + 1));
        EXPECT_EQ(family[i].cls, rows[i].cls);
        EXPECT_EQ(family[i].ids, std::vector<int>(rows[i].ids, rows[i].ids + rows[i].idCount));
        for (unsigned short kind : {0, 7, 15, 16, 17})
            EXPECT_EQ(itRowAccepts(rows[i], kind),
                      family[i].kinds.empty() || family[i].kinds.count(kind) != 0)
                << "kind " << kind;
    }
}

// The dispatch tries an id's creators in registration order: only the
// stop-drive id has two, and the first of them serves it.
TEST(HbaFrameTable, OnlyTheStopDriveIdHasTwoCreators) {
    size_t count = 0;
    const ItProcessorRow* rows = itProcessorRows(count);
    std::vector<std::vector<std::string>> creators(256);
    for (size_t i = 0; i < count; ++i)
        for (unsigned j = 0; j < rows[i].idCount; ++j)
            creators.at(rows[i].ids[j]).push_back(rows[i].cls);
    for (size_t id = 0; id < creators.size(); ++id) {
        if (id == TOKEN_CPID_STOP_DRV_OPERATION)
            EXPECT_EQ(creators[id], (std::vector<std::string>{"ITStopDrCp", "ITDrlocateCp"}));
        else
            EXPECT_LE(creators[id].size(), 1u) << "id " << id;
    }
}

TEST(HbaFrameTable, TheDispatchRegistersExactlyTheRowsMarkedSo) {
    std::vector<std::string> listed;
#define CP_ROOT(F, T)                                                       \
    if (std::strcmp(#F, "HBA") == 0 && std::strcmp(#T, "MWCliRootCp") != 0) \
        listed.push_back(#T);
#define CP_SUB(F, T) CP_ROOT(F, T)
#include "cli/CpMgmt/CmdPro/CpFamilies.def"
#undef CP_ROOT
#undef CP_SUB
    size_t count = 0;
    const ItProcessorRow* rows = itProcessorRows(count);
    std::vector<std::string> marked;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].registered)
            marked.push_back(rows[i].cls);
    EXPECT_EQ(listed, marked);
}

template <class T>
void expectFramed(std::vector<unsigned short> ids) {
    SCOPED_TRACE(T::kFrameClass);
    for (unsigned short kind : {0, 7, 15, 16, 17}) {
        T* made = T::create(kind);
        EXPECT_EQ(made != nullptr, kind == 15 || kind == 16) << "kind " << kind;
        delete made;
    }
    ArrayList<unsigned short>* list = T::getSupportedTokenId();
    std::vector<unsigned short> got;
    for (int i = 0; i < list->size(); ++i)
        got.push_back(list->get(i));
    delete list;
    EXPECT_EQ(got, ids);
}

TEST(HbaFrameTable, BuiltProcessorsAreCreatedFromTheirRows) {
    expectFramed<ITSwCtPrCp>({TOKEN_CPID_CTRL_INFO});
    expectFramed<ITStCtPrCp>({TOKEN_CPID_SET_CTRL_PROPS});
    expectFramed<ITRestartCp>({TOKEN_CPID_CTRL_RESTART});
}

}  // namespace
