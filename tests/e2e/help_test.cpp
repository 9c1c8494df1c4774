// Help requests as a user makes them: the entries each request prints, in
// order, inside the XML envelope, as plain text also with J, and the exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Compared byte for byte, line breaks included: most tests take it as a prefix of the payload, the
// version test as the whole of it.
const std::string kBanner =
    "\n     Tovrane Ver 007.3811.0300 July 22, 2026\n\n"
    "     (c)Copyright 2026, All Rights Reserved.\n\n\n";

const std::string kClosingNote =
    "\n\nNote:\n     1. Use 'page[=x]'as the last option in all the commands to set the page "
    "break.\n        X=lines per page. E.g. 'tovrane help page=10'\n     2. Use 'nolog' "
    "option to disable debug logging. E.g. 'tovrane show nolog'\n\n";

// A file that cannot be opened gives an empty string and no error, so a wrong fixture name shows
// only where the caller looks for it.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/help/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail. An empty tail matches every text.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The lines of a payload that begin with the tool name: one per syntax line.
std::vector<std::string> commandLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only the very start of a line counts, so the indented examples of the closing note and a
        // "SYNTAX: tovrane" line are passed over. A syntax that wraps gives just its first line,
        // and blanks at the end of a line are kept.
        if (line.rfind("tovrane ", 0) == 0)
            out.push_back(line);
    }
    return out;
}

TEST(Help, WithoutArgumentsPrintsTheHelpOnHelp) {
    const std::string onHelp = fixture("help_on_help.txt");
    // Guards the comparison below: an unreadable fixture would otherwise be compared as an empty
    // text.
    ASSERT_FALSE(onHelp.empty());
    auto r = e2e::run({});
    EXPECT_XML_OK(r);
    EXPECT_EQ(e2e::payload(r.out), onHelp);
    EXPECT_EQ(r.exitCode, 255);
    // Help prints no status block of its own.
    EXPECT_EQ(r.out.find("Status ="), std::string::npos) << r.out;
}

TEST(Help, HelpListsEverySyntaxLineThenTheNote) {
    auto r = e2e::run({"help"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    EXPECT_EQ(
        text.rfind(kBanner + "tovrane -v \ntovrane [verbose] -h| -help| ? \ntovrane show \n", 0),
        0u)
        << text.substr(0, 400);
    // The note itself begins with two line breaks, so with this one three must stand before
    // "Note:". The 600 below limits the failure message to the end of a long text, and its size
    // test avoids an unsigned wrap.
    EXPECT_TRUE(endsWith(text, "\n" + kClosingNote))
        << text.substr(text.size() > 600 ? text.size() - 600 : 0);
    // A lower bound and not the exact count, so that adding a syntax line does not break the test.
    EXPECT_GT(commandLines(text).size(), 300u);
    EXPECT_EQ(r.out.find("Status ="), std::string::npos);
}

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // every syntax line printed, in order
    int exitCode;
};

TEST(Help, RequestsPrintTheirEntriesInOrder) {
    // Some expected lines end in a blank, as in "cbmode=0|1|2|3|4|7 ". Those blanks are part of
    // the output and must survive any tidying of the strings.
    const std::vector<HelpCase> cases = {
        {"virtual drive set",
         {"/c0/v0", "set", "help"},
         {"tovrane /cx/vx set ssdcaching=on|off", "tovrane /cx/vx set hidden=on|off",
          "tovrane /cx/vx set emulationType=0|1|2", "tovrane /cx/vx set Unmap=<On|Off>",
          "tovrane /cx/vx set cbsize=0|1|2 cbmode=0|1|2|3|4|7 ",
          "tovrane /cx/vx set wrcache=WT|WB|AWB", "tovrane /cx/vx set rdcache=RA|NoRA",
          "tovrane /cx/vx set iopolicy=Cached|Direct",
          "tovrane /cx/vx set accesspolicy=RW|RO|Blocked|RmvBlkd",
          "tovrane /cx/vx set pdcache=On|Off|Default", "tovrane /cx/vx set name=<NameString>",
          "tovrane /cx/vx set HostAccess=ExclusiveAccess|SharedAccess",
          "tovrane /cx/vx set autobgi=On|Off", "tovrane /cx/vx set pi=Off",
          "tovrane /cx/vx set bootdrive=<on|off>"},
         0},
        {"add vd",
         {"/c0", "add", "vd", "help"},
         {"tovrane /cx add vd r[0|1|5|6|10|50|60]",
          "tovrane /cx add vd each r0 [name=<VDNAME1>,..] [drives=[e:]s|[e:]s-x|[e:]s-x,y]|all",
          "tovrane /cx add vd r[0|1|10] [Size=<VD1_Sz>] [name=<VDNAME1>,..]             "
          "drives=[e:s|e:s-x|e:s-x,y] [PI] ",
          "tovrane /cx add VD ambertide r[0|1|10] "},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = e2e::run(c.args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string text = e2e::payload(r.out);
        EXPECT_EQ(text.rfind(kBanner, 0), 0u);
        // Compares the whole list, so a missing, extra or reordered entry fails, not only a
        // changed one.
        EXPECT_EQ(commandLines(text), c.lines) << text;
    }
}

TEST(Help, ControllerShowListsTheShowLinesOfTheController) {
    auto r = e2e::run({"/c0", "show", "help"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    auto lines = commandLines(e2e::payload(r.out));
    // front() and back() are undefined on an empty vector, so the test has to stop here when no
    // line was found.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "tovrane /cx show events [ [type= <sincereboot| sinceshutdown| "
              "includedeleted|");
    EXPECT_EQ(lines.back(), "tovrane /cx show autoSelectBootDrive");
    for (const auto& l : lines)
        EXPECT_EQ(l.rfind("tovrane /cx show", 0), 0u) << l;
    // No detailed text: the request names more than one entry.
    EXPECT_EQ(e2e::payload(r.out).find("DESCRIPTION:"), std::string::npos);
}

TEST(Help, TheItMarkSelectsTheItEntries) {
    auto r = e2e::run({"help", "it"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    auto lines = commandLines(text);
    // With two lines or more, the first and last checked below are different entries.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "tovrane -v ");
    EXPECT_EQ(lines.back(),
              "tovrane /cx db set {[master=<val>] [event EventLogQualifier=<val> "
              "EventValue=<val> ]");
    // The closing note carries no mark.
    EXPECT_EQ(text.find("Note:"), std::string::npos);
}

TEST(Help, ASingleSyntaxLineBecomesItsDetailedText) {
    auto r = e2e::run({"/c0", "show", "all", "help"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    // A detailed text puts the syntax behind "SYNTAX: ", where commandLines would not find it, so
    // the start of the payload is compared directly.
    EXPECT_EQ(text.rfind(kBanner + "NAME: Show controller information\n\nSYNTAX: tovrane /cx show "
                                   "all [noforeign] [logfile[=filename]]\n",
                         0),
              0u)
        << text;
    EXPECT_TRUE(endsWith(text, "\n\n\n"));
}

TEST(Help, AnUnparsableRequestGetsTheHelpOnHelp) {
    const std::string onHelp = fixture("help_on_help.txt");
    // verbose after the help word when the words come first, and an unknown word.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"/c0", "show", "events", "help", "verbose"}, {"help", "frobnicate"}}) {
        auto r = e2e::run(args);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << args.back();
        const std::string text = e2e::payload(r.out);
        EXPECT_NE(text.find("syntax error"), std::string::npos) << text;
        // The error message comes first and the help on help closes the output, hence a test of
        // the tail where the run without arguments compares the whole payload.
        EXPECT_TRUE(endsWith(text, onHelp)) << text;
    }
}

TEST(Help, TheWordsWithVerboseBeforeHelpPrintTheDetailedTexts) {
    auto r = e2e::run({"/c0", "show", "events", "verbose", "help"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    const std::string text = e2e::payload(r.out);
    EXPECT_EQ(text.rfind(kBanner + "NAME: Show Event log.\n", 0), 0u) << text;
    // The first text was matched at the start of the payload. This looks for another one with the
    // same NAME, set off by three line breaks and told apart by its syntax line, which shows that
    // verbose prints the text of more than one entry.
    const auto second = text.find(
        "\n\n\nNAME: Show Event log.\n\nSYNTAX: tovrane /cx show events "
        "[logfile[=filename]] ]");
    EXPECT_NE(second, std::string::npos) << text;
}

TEST(Help, OutputIsPlainTextAlsoWithJ) {
    auto plain = e2e::run({"/c0", "show", "events", "help"});
    auto json = e2e::run({"/c0", "show", "events", "help", "J"});
    EXPECT_XML_OK(json);
    EXPECT_EQ(json.exitCode, 0);
    // The run without J serves as the reference, so this holds whatever the wording of the help.
    // The count of two lines below keeps two equally empty payloads from passing.
    EXPECT_EQ(e2e::payload(json.out), e2e::payload(plain.out));
    EXPECT_EQ(commandLines(e2e::payload(json.out)).size(), 2u);
    EXPECT_EQ(json.out.find("\"Controllers\""), std::string::npos) << json.out;
}

TEST(Help, VersionPrintsTheBanner) {
    auto r = e2e::run({"version"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0);
    // Equality, not a prefix test: nothing may follow the banner here.
    EXPECT_EQ(e2e::payload(r.out), kBanner);
}

}  // namespace
