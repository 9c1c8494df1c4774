#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "libmods/System/System.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ScratchDir;

// The test library is built beside this program, as the tool's access library
// is installed beside the tool.
const fs::path kTestLibrary = TVLOADTEST_FILE;

typedef unsigned (*Entry)(void*);

struct Printed {
    std::string out;
    std::string err;
};

template <typename F>
Printed capture(F body) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    Printed p;
    p.err = testing::internal::GetCapturedStderr();
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

TEST(Loader, LoadsFromTheExecutableDirectoryAndBindsTheEntry) {
    System* sys = System::getInstance();
    void* handle = nullptr;
    Printed p = capture([&] { handle = sys->loadLibrary("tvloadtest"); });
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");

    auto entry = reinterpret_cast<Entry>(sys->getFuncAddress(handle, "ProcessLibCommand"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr), 0x1234u);
    EXPECT_EQ(sys->getFuncAddress(handle, "NoSuchEntry"), nullptr);
    EXPECT_EQ(sys->freeLibrary(handle), 0);
}

TEST(Loader, IgnoresALibraryInTheWorkingDirectory) {
    ScratchDir cwd;
    fs::copy_file(kTestLibrary, cwd.path() / "libtvcwdonly.so");
    // The file itself is loadable: only where it lies keeps it out.
    void* direct = dlopen("./libtvcwdonly.so", RTLD_LAZY);
    ASSERT_NE(direct, nullptr);
    dlclose(direct);

    void* handle = reinterpret_cast<void*>(1);
    Printed p = capture([&] { handle = System::getInstance()->loadLibrary("tvcwdonly"); });
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(p.out, "");
    // Where it looks there is none, which is no fault to report.
    EXPECT_EQ(p.err, "");
}

// None installed is an ordinary host; one that is there and will not load is
// a broken install, told in one line on standard error.
TEST(Loader, OnlyALibraryThatIsThereAndWillNotLoadIsReported) {
    const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
    const std::string tag = std::to_string(getpid());
    struct Case {
        const char* what;
        std::string name;
        std::string content;  // empty: nothing stands at the name
        std::string linkTo;   // else a link to this
    };
    const Case cases[] = {
        {"absent", "tvnosuchlib" + tag, "", ""},
        {"no shared object", "tvtextlib" + tag, "not a shared object\n", ""},
        {"a link to nowhere", "tvdanglinglib" + tag, "", "/nonexistent/libnothing.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = exeDir / ("lib" + c.name + ".so");
        if (!c.content.empty()) {
            std::ofstream(file) << c.content;
        } else if (!c.linkTo.empty()) {
            fs::create_symlink(c.linkTo, file);
        }
        void* handle = reinterpret_cast<void*>(1);
        Printed p = capture([&] { handle = System::getInstance()->loadLibrary(c.name); });
        fs::remove(file);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(p.out, "");
        if (c.content.empty() && c.linkTo.empty()) {
            EXPECT_EQ(p.err, "");
            continue;
        }
        ASSERT_FALSE(p.err.empty());
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
        EXPECT_NE(p.err.find("lib" + c.name + ".so"), std::string::npos) << p.err;
    }
}

TEST(Loader, RefusesANameThatLeavesTheLibraryDirectory) {
    ScratchDir elsewhere;
    fs::copy_file(kTestLibrary, elsewhere.path() / "evil.so");
    // A folder beside the program that the name can climb out of.
    const std::string step = "tvescape" + std::to_string(getpid());
    const fs::path exeDir = fs::canonical("/proc/self/exe").parent_path();
    const fs::path stepDir = exeDir / ("lib" + step);
    fs::create_directory(stepDir);
    std::string name = step + "/";
    for (int i = 0; i < 64; ++i)
        name += "../";
    name += elsewhere.path().relative_path().string() + "/evil";

    void* direct = dlopen((exeDir.string() + "/lib" + name + ".so").c_str(), RTLD_LAZY);
    EXPECT_NE(direct, nullptr) << "the escape path should reach the copy";
    if (direct)
        dlclose(direct);

    void* handle = reinterpret_cast<void*>(1);
    Printed p = capture([&] { handle = System::getInstance()->loadLibrary(name); });
    fs::remove(stepDir);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(p.out, "");
}

TEST(Loader, NullHandleFindsNothingAndClosesNothing) {
    System* sys = System::getInstance();
    // The loader itself would search the whole process for a null handle.
    ASSERT_NE(dlsym(RTLD_DEFAULT, "getenv"), nullptr);
    EXPECT_EQ(sys->getFuncAddress(nullptr, "getenv"), nullptr);
    EXPECT_NE(sys->freeLibrary(nullptr), 0);
}

}  // namespace
