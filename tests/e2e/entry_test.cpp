// Program entry: the command text the arguments become, and the output
// options of the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// The command text main handed on, as the debug log records it.
std::string commandTextOf(const e2e::RunResult& r) {
    // A missing log or a missing line comes back as a marker text instead of failing here, so the
    // caller's comparison prints which of the two was absent.
    auto it = r.files.find("tovrane.log");
    if (it == r.files.end())
        return "<no log>";
    const std::string key = "ThMain::main processing for command=";
    const size_t at = it->second.find(key);
    if (at == std::string::npos)
        return "<no line>";
    const size_t from = at + key.size();
    // Takes the rest of the line, its trailing space included. On a last line without a newline,
    // find gives npos and substr cuts the huge length down to the end of the text.
    return it->second.substr(from, it->second.find('\n', from) - from);
}

// The expected texts put a space after each word and split a leading path into letters and
// numbers: /c0/e252/s3 becomes / c 0/ e 252/ s 3. When help follows the path, each run of digits
// shrinks to one x, so v12 gives vx and v2-3 gives vx-x; with legacy after help the numbers stay.
TEST(Entry, ArgumentsBecomeTheNormalisedCommandText) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {{}, "pleh ? "},
        {{"-h"}, "h "},
        {{"-HELP"}, "h "},
        {{"-?"}, "h "},
        {{"V"}, "version "},
        {{"-v"}, "version "},
        {{"/c0/v0", "show"}, "/ c 0/ v 0 show "},
        {{"/c0/e252/s3", "show", "all"}, "/ c 0/ e 252/ s 3 show all "},
        {{"/call", "show"}, "/ call show "},
        {{"/c1", "set", "time=2020/01/01"}, "/ c 1 set time=2020/01/01 "},
        {{"/c0/v12", "show", "help"}, "/ cx/ vx show help "},
        {{"/c0,1/v2-3", "show", "help"}, "/ cx,x/ vx-x show help "},
        {{"/c0/v0", "show", "help", "legacy"}, "/ c 0/ v 0 show help legacy "},
        // help standing first is an ordinary word.
        {{"help", "/c0/v0"}, "help / c0/ v0 "},
        {{"/c0/v0", "-f", "x"}, "/c0/v0 -f x "},
    };
    for (const Case& c : cases) {
        auto r = e2e::run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(commandTextOf(r), c.text) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(Entry, SecretsNeverReachTheDebugLog) {
    auto r = e2e::run({"/c0", "set", "securitykey=Sup3rSecret!"});
    EXPECT_XML_OK(r);
    auto it = r.files.find("tovrane.log");
    // Stops the test when there is no log: the next line would read through the end iterator, and
    // an absent log would say nothing about what gets written to it.
    ASSERT_NE(it, r.files.end());
    // The searched text leaves out the value's last character, so a copy that lost its end is
    // still found.
    EXPECT_EQ(it->second.find("Sup3rSecret"), std::string::npos);
}

TEST(Entry, LogfileMovesTheResultsIntoTheFile) {
    auto r = e2e::run({"/c0", "show", "logfile=result.txt"});
    EXPECT_XML_OK(r);
    // The envelope stays on standard output; the result block goes to the file.
    EXPECT_EQ(e2e::payload(r.out).find("Description"), std::string::npos) << r.out;
    auto it = r.files.find("result.txt");
    ASSERT_NE(it, r.files.end());
    EXPECT_NE(it->second.find("Status = Success"), std::string::npos) << it->second;
}

// A report that could not be saved is a failed run: the block says
// Failure, and the exit code agrees.
TEST(Entry, ALogfileThatCannotBeWrittenFailsTheRun) {
    const std::string dir = e2e::makeTempDir();
    struct Case {
        std::string file;
        const char* description;
    };
    // A file in a folder that does not exist, a path that is itself a directory, and the Linux
    // device that can be opened but fails writes for lack of space, which has a description of its
    // own.
    const Case cases[] = {
        {"/nonexistent/dir/x.txt", "Could not generate log file"},
        {dir, "Could not generate log file"},
        {"/dev/full", "Destination does not have enough space"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"/c0", "show", "all"},
              std::vector<std::string>{"/call", "show"},
              std::vector<std::string>{"/c0", "show", "patrolread"}}) {
            // Copied because the loop's command is const and the logfile argument has to come
            // last.
            std::vector<std::string> args = command;
            args.push_back("logfile=" + c.file);
            SCOPED_TRACE(args[0] + " " + args[1] + " logfile=" + c.file);
            auto r = e2e::run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 255) << r.out;
            const std::string out = e2e::payload(r.out);
            EXPECT_NE(out.find(c.description), std::string::npos) << out;
            EXPECT_NE(out.find("Failure"), std::string::npos) << out;
        }
    }
}

TEST(Entry, NologKeepsTheDebugLogClosed) {
    auto r = e2e::run({"/c0", "show", "nolog"});
    EXPECT_XML_OK(r);
    // The log must be absent altogether; an empty file would still be counted.
    EXPECT_EQ(r.files.count("tovrane.log"), 0u);
    EXPECT_NE(e2e::payload(r.out).find("Status = Success"), std::string::npos);
}

TEST(Entry, JsonPayloadIsOneDocumentAlsoWithPaging) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/c0", "show", "J"},
          std::vector<std::string>{"/call", "show", "J", "nolog"}}) {
        auto r = e2e::run(args);
        nlohmann::json doc;
        EXPECT_ONE_JSON(r, doc);
        EXPECT_TRUE(doc.contains("Controllers")) << r.out;
    }
    // page applies to text output and never cuts a block apart.
    auto paged = e2e::run({"/call", "show", "page=5"});
    EXPECT_XML_OK(paged);
    EXPECT_NE(e2e::payload(paged.out).find("Controller"), std::string::npos);
}

}  // namespace
