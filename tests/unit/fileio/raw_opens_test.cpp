// Every file the product opens or looks at by a name goes through the one
// opener (libmods/PelUtil/FileIO): a stat() of a typed name before its open,
// or a stream opened straight from the C or C++ library, would follow a link
// another user placed, or wait on their FIFO, whatever the opener judges.
// The product's sources are read here for calls that reach a file by its name
// outside that folder; the few that remain are listed below with the reason
// they are no typed name, and an entry that no longer matches is an error too,
// so the list only ever says what the sources do.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Calls of the C library that take a file's name.
const std::set<std::string> kByName = {
    "stat",    "lstat",   "stat64",  "fstatat", "access",  "faccessat", "realpath", "fopen",
    "freopen", "open",    "openat",  "creat",   "opendir", "mkfifo",    "mknod",    "truncate",
    "unlink",  "unlinkat", "rename", "renameat", "remove", "chmod",     "chown",    "lchown",
    "readlink", "symlink", "link",   "mkstemp",
};
// C++ streams open by a name whatever they are called with.
const std::set<std::string> kStreams = {"ifstream", "ofstream", "fstream"};

// What stays outside the opener, and why each is no name a user gave.
const std::map<std::string, std::set<std::string>> kAllowed = {
    // /dev/null held open for the run's standard streams.
    {"cli/Thm/ThMain.cpp", {"open"}},
    {"libmods/System/ProgramOutput.cpp", {"open"}},
    // std::remove over a vector, a list's own unlink of a node, and a
    // parser's own open of text it holds in memory.
    {"cli/CpMgmt/CmdPro/vd/AddVDCpCache.cpp", {"remove"}},
    {"cli/CpMgmt/CmdPro/psoc/PsocCyacd.h", {"open"}},
    {"libmods/PelUtil/List/list.h", {"unlink"}},
    // The program's own path and the access library's install folders.
    {"libmods/System/SystemBrisan.cpp", {"readlink", "faccessat"}},
    // The rotation of the adapter libraries' logs, once every generation was
    // judged by namedfile::logNameProblem.
    {"hbalib/src/core/QjDebug.cpp", {"unlink", "unlinkat", "rename"}},
    // The board-data backup a flash names itself (from the adapter's WWID),
    // made exclusively and never through a link, and removed when restored.
    {"hbalib/src/core/QjMfgBackup.cpp", {"open", "unlink"}},
    // The platform seam: device nodes and the system's own folders.
    {"platform/hvk/linux/HvkLinux.cpp", {"stat", "lstat", "open", "readlink", "opendir"}},
};

// The text with comments, string and character literals blanked (lines kept).
std::string codeOf(const std::string& text) {
    std::string out = text;
    enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const char next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
        case kCode:
            if (c == '/' && next == '/') {
                state = kLine;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = kBlock;
                out[i] = ' ';
            } else if (c == '"') {
                state = kString;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1])))) {
                state = kChar;  // not a digit separator (0x1'000)
            }
            break;
        case kLine:
            if (c == '\n')
                state = kCode;
            else
                out[i] = ' ';
            break;
        case kBlock:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = kCode;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case kString:
        case kChar:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && out[i + 1] != '\n')
                    out[++i] = ' ';
            } else if ((state == kString && c == '"') || (state == kChar && c == '\'')) {
                state = kCode;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The calls by name in `code`: a word of kByName called as a free function
// (bare, `::` or `std::`; not a member, not a declaration after a type), or
// any mention of a file stream.
std::set<std::string> callsIn(const std::string& code) {
    std::set<std::string> found;
    size_t i = 0;
    while (i < code.size()) {
        if (!wordChar(code[i]) || (i > 0 && wordChar(code[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && wordChar(code[end]))
            ++end;
        const std::string word = code.substr(i, end - i);
        if (kStreams.count(word)) {
            found.insert(word);
        } else if (kByName.count(word)) {
            size_t after = end;
            while (after < code.size() && std::isspace(static_cast<unsigned char>(code[after])))
                ++after;
            // What stands before: a qualifier, then the word or mark before it.
            size_t before = i;
            if (before >= 2 && code.compare(before - 2, 2, "::") == 0) {
                before -= 2;
                if (before >= 3 && code.compare(before - 3, 3, "std") == 0)
                    before -= 3;
                else if (before > 0 && wordChar(code[before - 1]))
                    before = std::string::npos;  // Class::open: a member's definition
            }
            bool call = after < code.size() && code[after] == '(' && before != std::string::npos;
            if (call) {
                size_t k = before;
                while (k > 0 && std::isspace(static_cast<unsigned char>(code[k - 1])))
                    --k;
                if (k > 0 && (code[k - 1] == '.' || (code[k - 1] == '>' && k > 1 && code[k - 2] == '-')))
                    call = false;  // a member call
                else if (k > 0 && (wordChar(code[k - 1]) || code[k - 1] == '*' || code[k - 1] == '&')) {
                    size_t start = k;
                    while (start > 0 && wordChar(code[start - 1]))
                        --start;
                    const std::string prior = code.substr(start, k - start);
                    // A declaration (`void open(`, `U32 access()`), unless a
                    // keyword stands before the call.
                    call = prior == "return" || prior == "else" || prior == "do";
                }
            }
            if (call)
                found.insert(word);
        }
        i = end;
    }
    return found;
}

TEST(RawOpens, EveryFileByNameGoesThroughTheOpener) {
    const fs::path root = TOVRANE_SOURCE_DIR;
    std::map<std::string, std::set<std::string>> seen;
    size_t files = 0;
    for (const char* area : {"cli", "libmods", "hbalib", "irlib", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / area)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".inc"))
                continue;
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            if (rel.rfind("libmods/PelUtil/FileIO/", 0) == 0)
                continue;  // the opener itself
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            const std::set<std::string> calls = callsIn(codeOf(text.str()));
            if (!calls.empty())
                seen[rel] = calls;
        }
    }
    ASSERT_GT(files, 100u) << "the product's sources were not found under " << root;
    for (const auto& [file, calls] : seen) {
        const auto allowed = kAllowed.find(file);
        for (const std::string& call : calls) {
            EXPECT_TRUE(allowed != kAllowed.end() && allowed->second.count(call))
                << file << " reaches a file by name with " << call
                << "() outside the opener (libmods/PelUtil/FileIO/NamedFile.h)";
        }
    }
    for (const auto& [file, calls] : kAllowed) {
        const auto found = seen.find(file);
        for (const std::string& call : calls) {
            EXPECT_TRUE(found != seen.end() && found->second.count(call))
                << "the allowed " << call << "() of " << file << " is no longer there: drop it";
        }
    }
}

// The reader of the sources itself: what it takes for a call by name and
// what it leaves.
TEST(RawOpens, TellsACallByNameFromItsLookalikes) {
    struct Case {
        const char* code;
        std::set<std::string> calls;
    };
    const Case cases[] = {
        {"if (::stat(name.c_str(), &st) != 0)", {"stat"}},
        {"FILE* f = std::fopen(p, \"r\");", {"fopen"}},
        {"int fd = open(path, O_RDONLY);", {"open"}},
        {"return realpath(p, buf);", {"realpath"}},
        {"std::ifstream in(path);", {"ifstream"}},
        {"io->fopen(name, \"rb\"); file.open(); x.remove(3);", {}},
        {"void open(const char* text); U32 QJCacheGate::access() {", {}},
        {"// stat(name) in a comment\n const char* t = \"unlink() failed\";", {}},
        {"const char c = '\"'; stat(p, &s);", {"stat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(callsIn(codeOf(c.code)), c.calls);
    }
}

}  // namespace
