// The two access libraries keep their own state: their archives define no
// external symbol in common (shared code lives in the core's archive).
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The strong external definitions of an archive (code, data, read-only
// data, zeroed data); weak definitions of inline code may be in both.
std::set<std::string> strongDefinitions(const std::string& archive) {
    std::set<std::string> out;
    const std::string command = "nm -g --defined-only -P '" + archive + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        const auto space = l.find(' ');
        if (space == std::string::npos || space + 1 >= l.size())
            continue;
        const char kind = l[space + 1];
        if (kind == 'T' || kind == 'D' || kind == 'B' || kind == 'R')
            out.insert(l.substr(0, space));
    }
    ::pclose(pipe);
    return out;
}

}  // namespace

TEST(IrSymbols, ArchivesDefineNoCommonExternalSymbol) {
    const std::set<std::string> ir = strongDefinitions(IRLIB_ARCHIVE);
    const std::set<std::string> it = strongDefinitions(HBALIB_ARCHIVE);
    ASSERT_FALSE(ir.empty());
    ASSERT_FALSE(it.empty());
    // The entries are there, each in its own archive (C++ names, mangled).
    EXPECT_EQ(1u, ir.count("_Z20ProcessLibCommandIR3P19_QJ_LIB_CMD_PARAM_T"));
    EXPECT_EQ(1u, it.count("_Z19ProcessLibCommandITP19_QJ_LIB_CMD_PARAM_T"));
    std::vector<std::string> common;
    for (const std::string& s : ir)
        if (it.count(s))
            common.push_back(s);
    EXPECT_TRUE(common.empty()) << common.size() << " in common, first " << (common.empty() ? "" : common[0]);
}
