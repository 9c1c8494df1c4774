// The stand-ins' state file writer and member insertion: the file holds the
// document exactly as two-space indented JSON whatever its size, and adding a
// member keeps every other member where and as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/common/SimJson.h"
#include "sim/common/SimStore.h"
#include "tests/support/ScratchDir.h"

namespace {

using simcommon::Json;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Json documentOf(size_t members) {
    Json doc = Json::object();
    for (size_t i = 0; i < members; ++i)
        doc["member" + std::to_string(i)] = {{"text", std::string(100, char('a' + i % 26))}, {"n", i}};
    return doc;
}

TEST(StateFile, HoldsTheDocumentIndentedWhateverItsSize) {
    testsupport::ScratchDir dir;
    // Empty, small, and larger than any buffer the writer goes through.
    for (size_t members : {size_t(0), size_t(3), size_t(5000)}) {
        const Json doc = documentOf(members);
        simcommon::writeJsonFileAtomically("state.json", doc);
        EXPECT_EQ(readAll("state.json"), doc.dump(2) + "\n") << members;
        struct stat st {};
        ASSERT_EQ(::stat("state.json", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(StateFile, AnUnwritableFolderThrowsAndLeavesTheOldFile) {
    testsupport::ScratchDir dir;
    simcommon::writeJsonFileAtomically("state.json", documentOf(2));
    const std::string before = readAll("state.json");
    EXPECT_THROW(simcommon::writeJsonFileAtomically("missing/state.json", documentOf(2)), std::exception);
    EXPECT_EQ(readAll("state.json"), before);
}

TEST(AddMember, AppendsWithoutDisturbingTheOthers) {
    Json doc = Json::parse(R"({"a": {"deep": [1, 2, 3]}, "b": "text"})");
    doc.get_ref<Json::object_t&>().shrink_to_fit();  // the next member must grow the vector
    const Json* deepBefore = &doc["a"]["deep"];
    Json& added = simcommon::addMember(doc, "c");
    EXPECT_TRUE(added.is_null());
    added = 7;
    EXPECT_EQ(doc.dump(), R"({"a":{"deep":[1,2,3]},"b":"text","c":7})");
    // The members' trees were moved, not copied: the nested array is the same object.
    EXPECT_EQ(&doc["a"]["deep"], deepBefore);
    // An existing member is handed back as it is.
    EXPECT_EQ(&simcommon::addMember(doc, "b"), &doc["b"]);
    EXPECT_EQ(doc.size(), 3u);
}

}  // namespace
