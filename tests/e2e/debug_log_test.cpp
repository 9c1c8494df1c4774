// The debug log as a run leaves it in the working directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

struct LogCase {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;   // in the working directory before the run
    std::map<std::string, std::string> expect;  // file -> text it must start with; "" = absent
};

const std::string kBigLog(3 * 1024 * 1024, 'x');

TEST(DebugLog, FilesAfterARun) {
    const std::vector<LogCase> cases = {
        {"defaults",
         {},
         {},
         {{"tovrane.log", "------------Debug log started ini=0 level=4-----\n"}}},
        {"nolog keeps the log closed but rotates",
         {"NoLog"},
         {{"tovrane.log", kBigLog}},
         {{"tovrane.log", ""}, {"tovrane.log.1", "xxx"}}},
        {"ini level 0", {}, {{"tovraneconf.ini", "DEBUGLEVEL = 0 # off\n"}}, {{"tovrane.log", ""}}},
        {"ini level and name",
         {},
         {{"tovraneconf.ini", "DEBUGLEVEL=2\nLOGFILENAME=mine.log\n"}},
         {{"mine.log", "------------Debug log started ini=1 level=2-----\n"}, {"tovrane.log", ""}}},
        {"ini rotation size in KiB",
         {},
         {{"tovraneconf.ini", "ROTATELOGSIZE=1\nROTATELOGCOUNT=1\n"},
          {"tovrane.log", std::string(1024, 'y')},
          {"tovrane.log.1", "old"}},
         {{"tovrane.log.1", "yyy"},
          {"tovrane.log", "------------Debug log started ini=1 level=4"}}},
    };
    for (const auto& c : cases) {
        e2e::RunOptions options;
        options.files = c.files;
        auto r = e2e::run(c.args, options);
        EXPECT_XML_OK(r);
        // Without a command the run is the help on help, which ends with 255.
        EXPECT_EQ(r.exitCode, 255) << c.name;
        EXPECT_EQ(r.out.find("Debug log"), std::string::npos) << c.name;
        for (const auto& [file, prefix] : c.expect) {
            auto it = r.files.find(file);
            if (prefix.empty()) {
                EXPECT_EQ(it, r.files.end()) << c.name << ": " << file << " should not exist";
            } else if (it == r.files.end()) {
                ADD_FAILURE() << c.name << ": " << file << " missing";
            } else {
                EXPECT_EQ(it->second.rfind(prefix, 0), 0u) << c.name << ": " << file;
            }
        }
    }
}

}  // namespace
