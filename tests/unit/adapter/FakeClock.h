// Tests of what the host clock drives (schedules, learn cycles) run under
// libfaketime with the clock stopped: a test that is not yet under it runs
// itself again, alone, under `faketime` in a fixed zone, and passes when that
// run passes. Under it, set() moves the stopped clock; the simulated
// controller in the child processes reads the clock at every request.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fakeclock {

inline bool active() {
    const char* preload = std::getenv("LD_PRELOAD");
    return std::getenv("FAKETIME") && preload &&
           std::string(preload).find("faketime") != std::string::npos;
}

// Moves the stopped clock to "YYYY-MM-DD HH:MM:SS" of the zone in force.
inline void set(const std::string& when) {
    ::setenv("FAKETIME", when.c_str(), 1);
}

// Runs the current test again under faketime from `when` in zone `tz`;
// its output, with the exit status on the last line.
inline std::string rerun(const std::string& when, const std::string& tz) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string asan = "verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS"))
        asan = std::string(old) + ":" + asan;
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return "this test program cannot be found\nexit -1";
    const std::string cmd = "TZ='" + tz + "' FAKETIME_NO_CACHE=1 ASAN_OPTIONS='" + asan +
                            "' faketime -f '" + when + "' '" + self + "' --gtest_filter='" +
                            filter + "' 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return "no faketime run\nexit -1";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out + "\nexit " + std::to_string(code);
}

}  // namespace fakeclock

// The first statement of a test whose clock is `when` in zone `tz`.
#define UNDER_FAKETIME(when, tz)                                                                  \
    do {                                                                                          \
        if (!::fakeclock::active()) {                                                             \
            const std::string rerunOutput = ::fakeclock::rerun((when), (tz));                     \
            EXPECT_NE(rerunOutput.find("[  PASSED  ] 1 test"), std::string::npos) << rerunOutput; \
            return;                                                                               \
        }                                                                                         \
        ::fakeclock::set(when);                                                                   \
    } while (0)
