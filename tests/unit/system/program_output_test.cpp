// Running a platform helper program by its absolute path and reading what it
// printed.
#include <gtest/gtest.h>

#include <string>

#include "libmods/System/ProgramOutput.h"

TEST(ProgramOutput, CollectsStandardOutputOfAProgramRunByItsPath) {
    std::string out = "stale";
    ASSERT_TRUE(runProgramOutput("/bin/sh", {"-c", "printf 'a b\\n'; printf oops >&2; exit 3"},
                                 out, 1024));
    // Standard error is not part of it; a failing exit status still ran.
    EXPECT_EQ(out, "a b\n");
}

TEST(ProgramOutput, ArgumentsReachTheProgramUnread) {
    std::string out;
    ASSERT_TRUE(runProgramOutput("/bin/echo", {"$HOME;", "`id`", "*"}, out, 1024));
    EXPECT_EQ(out, "$HOME; `id` *\n");
}

TEST(ProgramOutput, ProgramsThatCannotStartGiveFalse) {
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"/nonexistent/hvcmd", "missing"},
        {"sh", "not an absolute path, so PATH is never searched"},
        {"", "no path"},
        {"/etc/hostname", "not executable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string out = "stale";
        EXPECT_FALSE(runProgramOutput(c.path, {}, out, 1024));
        EXPECT_EQ(out, "");
    }
}

TEST(ProgramOutput, OutputBeyondTheLimitIsReadAndDropped) {
    std::string out;
    ASSERT_TRUE(runProgramOutput("/bin/sh", {"-c", "head -c 200000 /dev/zero | tr '\\0' x"}, out,
                                 10));
    EXPECT_EQ(out, std::string(10, 'x'));
}
