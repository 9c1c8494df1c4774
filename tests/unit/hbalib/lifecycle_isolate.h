// Runs a test body that initialises or exits the HBA library in a process
// of its own: the library's state is per process and its exit is final, so
// such a body must not share a process with the next test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/hvk/HvkSimTest.h"

namespace qjtest {

// Scratch folders of a test process live under one root, removed when the
// process that made it ends; an isolated test's child uses its parent's
// root, which the parent removes once the child has ended.
inline std::string scratchRoot() {
    if (const char* inherited = std::getenv("QJTEST_ROOT"))
        return inherited;
    static const std::string own = [] {
        const std::string root =
            (std::filesystem::temp_directory_path() / ("qjtest-" + std::to_string(getpid()))).string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("qjtest-" + std::to_string(getpid())), ignored);
        });
        return root;
    }();
    return own;
}

// A fresh folder of this process and test for the stand-in's state, so
// that no test waits on another's session (or on a developer's). The test's
// name is cut to 20 characters: the libraries read their settings files 99
// characters a line, and a DEBUGDIR line naming a deeper folder would be
// cut too.
inline std::string scratchFolder(const char* kind) {
    const std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 20);
    const std::filesystem::path dir = std::filesystem::path(scratchRoot()) /
                                      (std::string(kind) + "-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A session of the built-in host in a scratch folder.
inline void startScratchSession() { hvksim::startSession(scratchFolder("qjsim"), "[]"); }

// The root an isolated test's child works under.
inline std::string isolatedRoot() {
    return (std::filesystem::temp_directory_path() / ("qjtest-" + std::to_string(getpid()) + "-isolated"))
        .string();
}

// The failures of the running test, on standard error: a child process's
// own reports reach no listener, and its parent shows what it wrote there.
inline void showFailures() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return;
    const ::testing::TestResult* result = info->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.message());
    }
    std::fflush(stderr);
}

}  // namespace qjtest

// QJTEST_DIRECT=1 runs the body in the test's own process, which shows its
// failures when one test is looked at alone.
#define QJ_ISOLATED(...)                                                          \
    do {                                                                          \
        if (std::getenv("QJTEST_DIRECT")) {                                       \
            __VA_ARGS__;                                                          \
            break;                                                                \
        }                                                                         \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                           \
        const bool qjParent = std::getenv("QJTEST_ROOT") == nullptr;              \
        const std::string qjRoot = qjParent ? qjtest::isolatedRoot() : "";        \
        if (qjParent)                                                             \
            setenv("QJTEST_ROOT", qjRoot.c_str(), 1);                             \
        EXPECT_EXIT(                                                              \
            {                                                                     \
                __VA_ARGS__;                                                      \
                qjtest::showFailures();                                           \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                 \
            },                                                                    \
            ::testing::ExitedWithCode(0), "");                                    \
        if (qjParent) {                                                           \
            unsetenv("QJTEST_ROOT");                                              \
            std::error_code qjIgnored;                                            \
            std::filesystem::remove_all(qjRoot, qjIgnored);                       \
        }                                                                         \
    } while (0)
