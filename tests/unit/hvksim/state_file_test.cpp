// The stand-ins' state file writer and reader, member insertion and the
// documents' pool: the file holds the document exactly as two-space indented
// JSON whatever its size, a read keeps no spare room, adding a member keeps
// every other member where and as it was, and dropped documents' blocks serve
// the next ones, on any thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The file is the JSON library's own two-space form for every kind of value
// and every character a text may hold; a text that is not UTF-8 is refused
// as the library refuses it, and the old file stays.
TEST(StateFile, EveryKindOfValueIsWrittenAsTheLibraryPrintsIt) {
    testsupport::ScratchDir dir;
    std::string controls;
    for (int c = 1; c < 0x20; ++c)
        controls += static_cast<char>(c);
    const Json cases[] = {
        Json::object(),
        Json::array(),
        Json("plain"),
        Json(controls + "\"\\/\x7f" + "\u00e9\u20ac\U0001F600"),
        Json(std::string("nul\0inside", 10)),
        Json(nullptr),
        Json(true),
        Json(false),
        Json(0),
        Json(std::numeric_limits<std::int64_t>::min()),
        Json(std::numeric_limits<std::int64_t>::max()),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json(-0.0),
        Json(0.1),
        Json(3.0),
        Json(1e300),
        Json::parse(R"({"a": {}, "b": [], "c": [[], {}, [1, [2, {"d": null}]]], "e": {"f": {"g": "h"}}})"),
        Json::parse(R"([{"x": 1}, {"y": [true, false]}, "z", 4.25, -7])"),
        documentOf(4),
    };
    for (const Json& doc : cases) {
        simcommon::writeJsonFileAtomically("state.json", doc);
        EXPECT_EQ(readAll("state.json"), doc.dump(2) + "\n") << doc.dump();
    }
    const std::string before = readAll("state.json");
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "cut \xE2\x82"}) {
        Json doc = Json::object();
        doc["ok"] = "fine";
        doc["bad"] = std::string(bad);
        EXPECT_THROW(simcommon::writeJsonFileAtomically("state.json", doc), std::exception) << bad;
        EXPECT_EQ(readAll("state.json"), before);
    }
}

TEST(StateFile, AnUnwritableFolderThrowsAndLeavesTheOldFile) {
    testsupport::ScratchDir dir;
    simcommon::writeJsonFileAtomically("state.json", documentOf(2));
    const std::string before = readAll("state.json");
    EXPECT_THROW(simcommon::writeJsonFileAtomically("missing/state.json", documentOf(2)), std::exception);
    EXPECT_EQ(readAll("state.json"), before);
}

// A state read as it comes off the disk is the document that was written:
// saving it again gives the same bytes, members, texts that span the reader's
// buffer and escapes included.
TEST(StateFile, ReadsBackWhatWasWrittenByteForByte) {
    testsupport::ScratchDir dir;
    Json doc = documentOf(2000);
    doc["long"] = std::string(200000, 'x') + "\"\\\n\u00e9";
    doc["a member name longer than any short text"] = {1, -2, 3.5, true, nullptr};
    simcommon::writeJsonFileAtomically("state.json", doc);
    const std::string written = readAll("state.json");
    Json back;
    ASSERT_TRUE(simcommon::readJsonFile("state.json", back));
    EXPECT_EQ(back, doc);
    simcommon::writeJsonFileAtomically("again.json", back);
    EXPECT_EQ(readAll("again.json"), written);
}

TEST(StateFile, AFileThatIsNotADocumentNamesItself) {
    testsupport::ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut short", "{\"a\": \"" + std::string(100000, 'y')},
        {"trailing text", "{} {}"},
    };
    for (const Case& c : cases) {
        std::ofstream("bad.json", std::ios::binary | std::ios::trunc) << c.text;
        Json out = 7;
        try {
            simcommon::readJsonFile("bad.json", out);
            ADD_FAILURE() << c.name << ": read";
        } catch (const simcommon::ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.json: ", 0), 0u) << c.name << ": " << e.what();
        }
        EXPECT_EQ(out, 7) << c.name;  // nothing half read is handed back
    }
    Json out;
    EXPECT_FALSE(simcommon::readJsonFile("missing.json", out));
}

// A parsed document keeps no room it does not use: each array and object of
// it holds a vector of its own size, whatever size it grew to while read.
TEST(StateFile, ReadPlacesEveryContainerInItsExactSize) {
    testsupport::ScratchDir dir;
    Json doc = Json::object();
    for (unsigned n : {0u, 1u, 2u, 3u, 5u, 17u, 33u, 1000u}) {
        Json arr = Json::array();
        Json obj = Json::object();
        for (unsigned i = 0; i < n; ++i) {
            arr.push_back(i);
            obj["m" + std::to_string(i)] = Json::array({i});
        }
        doc["array" + std::to_string(n)] = arr;
        doc["object" + std::to_string(n)] = obj;
    }
    simcommon::writeJsonFileAtomically("state.json", doc);
    Json back;
    ASSERT_TRUE(simcommon::readJsonFile("state.json", back));
    ASSERT_EQ(back, doc);
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& v,
                                                                   const std::string& at) {
        if (v.is_array()) {
            EXPECT_EQ(v.get_ref<const Json::array_t&>().capacity(), v.size()) << at;
            for (size_t i = 0; i < v.size(); ++i)
                walk(v[i], at + "/" + std::to_string(i));
        } else if (v.is_object()) {
            EXPECT_EQ(v.get_ref<const Json::object_t&>().capacity(), v.size()) << at;
            for (auto it = v.begin(); it != v.end(); ++it)
                walk(it.value(), at + "/" + it.key());
        }
    };
    walk(back, "");
}

// Documents dropped give their blocks back for the next ones: a run that
// reads, edits and drops its documents over and over holds no more than it
// did the first time (the pool's size is 0 in builds that bypass it).
TEST(DocPool, DroppedDocumentsLeaveRoomForTheNext) {
    auto oneRound = [] {
        Json doc = documentOf(3000);
        for (size_t i = 0; i < 3000; i += 7)
            doc["member" + std::to_string(i)]["text"] = std::string(40, 'z');
        doc.erase("member5");
        EXPECT_EQ(doc.size(), 2999u);
    };
    oneRound();
    const size_t held = simcommon::docPoolBytes();
    for (int round = 0; round < 5; ++round)
        oneRound();
    EXPECT_EQ(simcommon::docPoolBytes(), held);
}

// The HBA stand-in's documents are built and dropped on the libraries'
// threads as well as the caller's: none sees another's blocks.
TEST(DocPool, ThreadsBuildAndDropDocumentsTogether) {
    const std::string want = documentOf(300).dump();
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&want, &wrong, t] {
            for (int round = 0; round < 40; ++round) {
                Json doc = documentOf(300);
                Json copy = doc;
                doc = Json();
                if (copy.dump() != want)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (size_t t = 0; t < wrong.size(); ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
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

// The lookups by name and by number over an object of many members, after
// members were added, and after a member was replaced by another at the same
// count (the index is then found out of date and made again).
TEST(FindMember, FindsByNameAndNumberAsTheObjectChanges) {
    simcommon::forgetAllIndexes();
    Json doc = Json::object();
    for (unsigned i = 0; i < 3000; ++i)
        doc[simcommon::hex32(i * 3)] = i;
    struct Case {
        const char* key;
        long want;  // -1: absent
    };
    const Case cases[] = {{"0x00000000", 0}, {"0x00000BB8", 1000}, {"0x00002325", 2999},
                          {"0x00000001", -1}, {"", -1}, {"0x00002328", -1}};
    for (const Case& c : cases) {
        const Json* found = simcommon::findMember(doc, c.key);
        EXPECT_EQ(found ? found->get<long>() : -1, c.want) << c.key;
    }
    EXPECT_EQ(simcommon::nextNumberedKey(doc, 0, true, 100), "0x00000000");
    EXPECT_EQ(simcommon::nextNumberedKey(doc, 4, false, 100), "0x00000006");
    EXPECT_EQ(simcommon::nextNumberedKey(doc, 8997, false, 100000), "");

    simcommon::addMember(doc, "0x00000001") = -5;
    ASSERT_NE(simcommon::findMember(doc, "0x00000001"), nullptr);
    EXPECT_EQ(*simcommon::findMember(doc, "0x00000001"), -5);
    EXPECT_EQ(simcommon::nextNumberedKey(doc, 0, false, 100), "0x00000001");

    // Same member count, another name in the place of one: looking up the
    // old name finds the index out of date, and the one made again knows the
    // new name.
    doc.erase("0x00000BB8");
    doc["renamed"] = 42;
    EXPECT_EQ(simcommon::findMember(doc, "0x00000BB8"), nullptr);
    ASSERT_NE(simcommon::findMember(doc, "renamed"), nullptr);
    EXPECT_EQ(*simcommon::findMember(doc, "renamed"), 42);
    EXPECT_EQ(*simcommon::findMember(doc, "0x00002325"), 2999);
    simcommon::forgetAllIndexes();
}

}  // namespace
