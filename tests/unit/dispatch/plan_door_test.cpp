// A guard over the processors' sources: a processor that selects several
// targets changes them only through the change plan, directly or through a
// walk that does, so that a new command cannot change a part of its targets
// and then find that it could not read the rest. The lists below say why a
// file that selects several targets does not go through the plan; each entry
// must still be needed, so that the lists cannot outlive what they excuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRoot = std::string(TOVRANE_SOURCE_DIR) + "/cli/CpMgmt/CmdPro/";

// The calls that give a processor several targets to act on.
const std::vector<std::string> kSelectors = {
    "extractDriveList(",  "qjExtractDriveList(", "qjExtractVDList(",  "validateVDorEPDList(",
    "itNamedVolumes(",    "itEachDrive(",        "itEachJudgedDrive(",
};

// The files that define the selectors: they select, they change nothing.
const std::set<std::string> kSelectorHomes = {
    "MWCliRootCpLists.cpp",
    "shared/ITFrame.cpp",
};

// Walks that hold the plan for the processors built on them: the name a
// processor's source or its header uses, and the file of the walk, which
// itself must go through the plan (or be listed as not yet doing so).
const std::map<std::string, std::string> kPlanWalks = {
    {"DrvOpBase", "drive/DrvOpBase.cpp"},
    {"itRunDriveOp(", "shared/ITObjectOps.cpp"},
    {"itRunVolumeOp(", "shared/ITObjectOps.cpp"},
};

// Processors that only show what they select.
const std::set<std::string> kReportOnly = {
    "drive/ShowDrvOpStatus.cpp", "drive/ShowDriveCp.cpp",  "drive/ITShwDrvCp.cpp",
    "drive/DpmStatCp.cpp",       "vd/ShowVdInfoCp.cpp",    "vd/ShowEpdInfoCp.cpp",
    "vd/ITShowVdInfoCp.cpp",
};

// Processors whose one request serves every target selected.
const std::set<std::string> kOneRequest = {};

std::string textOf(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool mentions(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

bool includesPlan(const std::string& text) {
    return mentions(text, "#include \"cli/CpMgmt/CmdPro/shared/ChangePlan.h\"");
}

bool callsSelector(const std::string& text) {
    return std::any_of(kSelectors.begin(), kSelectors.end(),
                       [&](const std::string& s) { return mentions(text, s); });
}

// The source and the header of the same name beside it: a processor names
// the walk it is built on in its class's declaration.
std::string sourceAndHeader(const fs::path& cpp) {
    fs::path header = cpp;
    header.replace_extension(".h");
    return textOf(cpp) + (fs::exists(header) ? textOf(header) : std::string());
}

std::vector<std::string> processorSources() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp")
            files.push_back(fs::relative(entry.path(), kRoot).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

bool goesThroughAWalk(const std::string& text) {
    for (const auto& walk : kPlanWalks)
        if (mentions(text, walk.first))
            return true;
    return false;
}

TEST(PlanDoor, EveryProcessorOverSeveralTargetsGoesThroughThePlan) {
    const std::vector<std::string> files = processorSources();
    ASSERT_GT(files.size(), 100u) << "no processor sources under " << kRoot;
    int guarded = 0;
    for (const std::string& file : files) {
        const std::string own = textOf(kRoot + file);
        if (kSelectorHomes.count(file) || !callsSelector(own))
            continue;
        ++guarded;
        if (includesPlan(own) || goesThroughAWalk(sourceAndHeader(kRoot + file)))
            continue;
        if (kReportOnly.count(file) || kOneRequest.count(file))
            continue;
        ADD_FAILURE() << file
                      << " selects several targets but neither includes ChangePlan.h nor goes "
                         "through a walk that does: put its changes through a changeplan::Plan";
    }
    // The scan found the processors it guards: a selector renamed would
    // otherwise let every file pass.
    EXPECT_GE(guarded, 15);
}

TEST(PlanDoor, EveryWalkGoesThroughThePlan) {
    for (const auto& walk : kPlanWalks) {
        SCOPED_TRACE(walk.first);
        ASSERT_TRUE(fs::exists(kRoot + walk.second)) << walk.second;
        EXPECT_TRUE(includesPlan(textOf(kRoot + walk.second)))
            << walk.second << " no longer goes through the plan";
    }
}

// An entry for a file that is gone, that selects nothing any more or that
// goes through the plan now is taken out, so the lists excuse only what
// still needs it.
TEST(PlanDoor, EveryExcuseIsStillNeeded) {
    auto judge = [](const std::string& file, const char* list) {
        SCOPED_TRACE(std::string(list) + ": " + file);
        const fs::path path = kRoot + file;
        if (!fs::exists(path)) {
            ADD_FAILURE() << file << " no longer exists: take it out of " << list;
            return;
        }
        const std::string own = textOf(path);
        const bool isWalk = std::any_of(kPlanWalks.begin(), kPlanWalks.end(),
                                        [&](const auto& w) { return w.second == file; });
        if (!isWalk && !callsSelector(own))
            ADD_FAILURE() << file << " selects no targets any more: take it out of " << list;
        if (includesPlan(own))
            ADD_FAILURE() << file << " goes through the plan now: take it out of " << list;
        else if (!isWalk && goesThroughAWalk(sourceAndHeader(path)))
            ADD_FAILURE() << file << " goes through a walk of the plan: take it out of " << list;
    };
    for (const std::string& file : kReportOnly)
        judge(file, "kReportOnly");
    for (const std::string& file : kOneRequest)
        judge(file, "kOneRequest");
    for (const std::string& home : kSelectorHomes)
        EXPECT_TRUE(fs::exists(kRoot + home)) << home << " no longer exists";
}

}  // namespace
