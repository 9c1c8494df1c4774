// Every file the product opens or looks at by a name goes through the one
// opener (libmods/PelUtil/FileIO): a stat() of a typed name before its open,
// or a stream opened straight from the C or C++ library, would follow a link
// another user placed, or wait on their FIFO, whatever the opener judges.
// The product's sources are read here for calls that reach a file by its name
// outside that folder; the few that remain are listed below with the reason
// they are no typed name, and an entry that no longer matches is an error too,
// so the list only ever says what the sources do.
#include <gtest/gtest.h>

#include <unistd.h>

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

// Calls of the C library that take a file's name: the opens and looks, the
// `*at` family (a name taken from a folder), the folder makers, the
// programs and libraries started by a name or a command line, and the
// platform seam's own wrappers of such calls (called through hvk::).
const std::set<std::string> kByName = {
    "stat",     "lstat",      "stat64",     "fstatat",   "newfstatat", "statx",
    "access",   "faccessat",  "faccessat2", "realpath",  "fopen",      "freopen",
    "open",     "openat",     "openat2",    "creat",     "opendir",    "scandir",
    "mkfifo",   "mkfifoat",   "mknod",      "mknodat",   "truncate",   "unlink",
    "unlinkat", "rename",     "renameat",   "renameat2", "remove",     "chmod",
    "fchmodat", "chown",      "lchown",     "fchownat",  "readlink",   "readlinkat",
    "symlink",  "symlinkat",  "link",       "linkat",    "utimensat",  "mkdir",
    "mkdirat",  "mkdtemp",    "mkstemp",    "mkstemps",  "mkostemp",   "rmdir",
    "chdir",    "execl",      "execlp",     "execle",    "execv",      "execvp",
    "execvpe",  "execve",     "execveat",   "fexecve",   "posix_spawn", "posix_spawnp",
    "dlopen",   "dlmopen",    "popen",      "system",
    // The platform seam's wrappers.
    "hvkStat",  "hvkOpen",    "hvkReadLink", "hvkScanDir", "hvkRun",   "HvkuserCompat_POpen",
};
// C++ streams open by a name whatever they are called with.
const std::set<std::string> kStreams = {"ifstream", "ofstream", "fstream"};

// What stays outside the opener, and why each is no name a user gave.
const std::map<std::string, std::set<std::string>> kAllowed = {
    // /dev/null held open for the run's standard streams.
    {"cli/Thm/ThMain.cpp", {"open"}},
    // ... and a system program found in the system's own folders, started
    // with its output read back.
    {"libmods/System/ProgramOutput.cpp", {"open", "execv"}},
    // std::remove over a vector, a list's own unlink of a node, and a
    // parser's own open of text it holds in memory.
    {"cli/CpMgmt/CmdPro/vd/AddVDCpCache.cpp", {"remove"}},
    {"cli/CpMgmt/CmdPro/psoc/PsocCyacd.h", {"open"}},
    {"libmods/PelUtil/List/list.h", {"unlink"}},
    // The program's own path and the access library's install folders.
    {"libmods/System/SystemBrisan.cpp", {"readlink", "faccessat", "dlopen"}},
    // The library's own log removed before it is written anew, once judged
    // a log of the user's on the folder held open.
    {"hbalib/src/core/QjDebug.cpp", {"unlinkat"}},
    // A member initialised in a constructor, named system.
    {"hbalib/src/core/QjContext.h", {"system"}},
    // The adapter libraries through the platform seam: the driver's control
    // node and the system's folders, the PCI utility looked for in the
    // system's own program folders and started there, and the host's
    // storage mapping under /sys and /dev; no name a user gave.
    {"hbalib/src/core/QjDriverChannel.cpp", {"hvkStat", "hvkOpen", "hvkRun", "HvkuserCompat_POpen"}},
    {"hbalib/src/core/QjHostMap.cpp", {"hvkScanDir", "hvkOpen"}},
    {"irlib/src/IrHostMap.cpp", {"hvkReadLink", "hvkOpen"}},
    // The board-data backup a flash names itself (from the adapter's WWID),
    // made exclusively and never through a link, and removed when restored.
    {"hbalib/src/core/QjMfgBackup.cpp", {"open", "unlink"}},
    // The platform seam: device nodes and the system's own folders.
    {"platform/hvk/linux/HvkLinux.cpp",
     {"stat", "lstat", "open", "readlink", "opendir", "posix_spawn"}},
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
            // What stands before: a qualifier (::, std::, a namespace's
            // hvk::, a class's name), then the word or mark before it. A
            // qualified name after a type is a definition (`int Foo::open(`),
            // and is left to the declaration rule below.
            size_t before = i;
            while (before >= 2 && code.compare(before - 2, 2, "::") == 0) {
                before -= 2;
                while (before > 0 && wordChar(code[before - 1]))
                    --before;
            }
            bool call = after < code.size() && code[after] == '(';
            if (call) {
                size_t k = before;
                while (k > 0 && std::isspace(static_cast<unsigned char>(code[k - 1])))
                    --k;
                const bool both = k > 1 && code[k - 1] == '&' && code[k - 2] == '&';
                if (k > 0 && (code[k - 1] == '.' || (code[k - 1] == '>' && k > 1 && code[k - 2] == '-')))
                    call = false;  // a member call
                else if (!both &&
                         k > 0 && (wordChar(code[k - 1]) || code[k - 1] == '*' || code[k - 1] == '&')) {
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

// The calls by name in the product's sources under `root`, by file; the
// count of files read in *files.
std::map<std::string, std::set<std::string>> callsUnder(const fs::path& root, size_t* files) {
    std::map<std::string, std::set<std::string>> seen;
    for (const char* area : {"cli", "libmods", "hbalib", "irlib", "platform"}) {
        if (!fs::is_directory(root / area))
            continue;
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
            ++*files;
            const std::set<std::string> calls = callsIn(codeOf(text.str()));
            if (!calls.empty())
                seen[rel] = calls;
        }
    }
    return seen;
}

TEST(RawOpens, EveryFileByNameGoesThroughTheOpener) {
    const fs::path root = TOVRANE_SOURCE_DIR;
    size_t files = 0;
    const std::map<std::string, std::set<std::string>> seen = callsUnder(root, &files);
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
        {"execvp(argv[0], argv); ::execve(p, a, e);", {"execvp", "execve"}},
        {"posix_spawn(&pid, path, nullptr, nullptr, argv, env);", {"posix_spawn"}},
        {"void* lib = dlopen(name, RTLD_NOW);", {"dlopen"}},
        {"FILE* p = popen(cmd, \"r\"); return system(cmd);", {"popen", "system"}},
        {"if (mkdirat(fd, n, 0700) == 0 && ::mkdir(p, 0700) == 0)", {"mkdirat", "mkdir"}},
        {"renameat2(a, f, a, t, RENAME_NOREPLACE); linkat(a, f, a, t, 0);", {"renameat2", "linkat"}},
        {"const int fd = hvk::hvkOpen(path, O_RDONLY);", {"hvkOpen"}},
        {"if (hvk::hvkStat(p, &st) != 0) return hvk::HvkuserCompat_POpen(argv, &pr);",
         {"hvkStat", "HvkuserCompat_POpen"}},
        {"int hvkOpen(const char* path, int flags) { int Foo::open(int x) {", {}},
        {"ssize_t hvk::hvkReadLink(const char* p, char* b, size_t n) {", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(callsIn(codeOf(c.code)), c.calls);
    }
}

// A raw call planted in a source of the product is found, whichever family
// it is of and however it is called.
TEST(RawOpens, APlantedRawCallIsFound) {
    const fs::path root = fs::temp_directory_path() / ("tovrane-raw-opens-" + std::to_string(::getpid()));
    fs::create_directories(root / "hbalib" / "src");
    std::ofstream(root / "hbalib" / "src" / "Planted.cpp")
        << "#include <spawn.h>\n"
           "int start(const char* p, char* const* a) {\n"
           "    pid_t pid;\n"
           "    if (posix_spawn(&pid, p, nullptr, nullptr, a, nullptr) != 0)\n"
           "        return ::execv(p, a);\n"
           "    void* lib = dlopen(p, 0);\n"
           "    int fd = hvk::hvkOpen(p, 0);\n"
           "    return mkdirat(fd, p, 0700) + system(p);\n"
           "}\n";
    size_t files = 0;
    const auto seen = callsUnder(root, &files);
    fs::remove_all(root);
    EXPECT_EQ(files, 1u);
    const auto found = seen.find("hbalib/src/Planted.cpp");
    ASSERT_NE(found, seen.end());
    EXPECT_EQ(found->second, (std::set<std::string>{"posix_spawn", "execv", "dlopen", "hvkOpen",
                                                     "mkdirat", "system"}));
}

}  // namespace
