// The help command: help words become help tags in the typed order, then one
// tag for the syntax or the detailed text; the version banner; the output
// options alone and the text of a run without arguments as the help on help.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/json/WriterType.h"
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

// Builds the expected list for a run of help words: each id becomes one entry keyed
// TOKEN_HELP_TAG, with the id as decimal text for its value. tags({594, 595}) gives
// {TOKEN_HELP_TAG, "594"} and {TOKEN_HELP_TAG, "595"}. Order and repeats are kept, so the tests
// can pin the typed order and the doubled vd.
Attrs tags(std::initializer_list<int> ids) {
    Attrs attrs;
    for (int id : ids)
        attrs.emplace_back(TOKEN_HELP_TAG, std::to_string(id));
    return attrs;
}

// Keyed by TOKEN_HELP_HELP instead of TOKEN_HELP_TAG, so tags() cannot build it. It is the first
// entry wherever the general help is expected; the tests append option attributes or the syntax
// tag to it with +.
const Attrs kHelpOnHelp = {{TOKEN_HELP_HELP, "560"}};
// A single entry under its own key. No syntax or detailed tag follows it, unlike the help forms.
const Attrs kVersion = {{TOKEN_CLIVERSION, "120"}};

// One accepted command line and the state its parse must leave. The last two fields have defaults,
// so most rows give just words and attributes; a row that sets the writer has to spell the page
// size first, hence the 0 before json::JSONWriter.
struct HelpCase {
    std::vector<std::string> args;
    Attrs attrs;
    // 0 means that no page option took effect. A bare page word gives 20, page=2 gives 2.
    unsigned pageSize = 0;
    // The writer expected when no j took effect; a j that acts changes it to json::JSONWriter and
    // leaves no attribute.
    int writer = json::LegacyWriter;
};

// Runs one row. The verb, processor and attributes go to expectAccepted, and the Parsed it returns
// is checked here for the two things that live outside the attribute list, page size and writer.
// EXPECT lets a table loop go on after a bad row, and the joined words in the message tell which
// row it was.
void expectHelpCommand(const HelpCase& c) {
    // A help request names no controller: object type 0.
    const Parsed p = expectAccepted({c.args, TOKEN_HELP_MWCLI, TOKEN_CPID_HELP, c.attrs, 0});
    const std::string name = joined(c.args);
    EXPECT_EQ(p.pageSize, c.pageSize) << name;
    EXPECT_EQ(p.writer, c.writer) << name;
}

// The closing tag selects the text: TOKEN_TAG_CMDSYTX for the syntax, TOKEN_TAG_DETAILED for the
// details. The word detailed replaces the syntax tag and does not add to it, so help /cx/vx show
// detailed ends in TOKEN_TAG_DETAILED alone, and verbose gives that same tag. A path adds one tag
// whatever its depth: /c0/v12 gives TOKEN_TAG_VD and nothing for the controller. The version rows
// are the exception, with just the banner entry.
TEST(HelpGrammar, EveryFormEndsWithItsKindTag) {
    const std::vector<HelpCase> cases = {
        {{"help"}, tags({TOKEN_TAG_CMDSYTX})},
        {{"h"}, tags({TOKEN_TAG_CMDSYTX})},
        {{"?"}, tags({TOKEN_TAG_CMDSYTX})},
        // help words after the help word
        {{"help", "show", "all"}, tags({TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX})},
        {{"help", "/cx/vx", "show", "detailed"},
         tags({TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED})},
        // help words before it; help mode turns the path digits into x
        {{"/c0/v12", "show", "help"}, tags({TOKEN_TAG_VD, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"show", "detailed", "help"}, tags({TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED})},
        {{"verbose", "help"}, tags({TOKEN_TAG_DETAILED})},
        {{"help", "detailed"}, tags({TOKEN_TAG_DETAILED})},
        {{"help", "verbose"}, tags({TOKEN_TAG_DETAILED})},
        // ir3 is a word only where the scanner reads it whole
        {{"ir3", "help"}, tags({TOKEN_TAG_IR3, TOKEN_TAG_CMDSYTX})},
        // repetition is allowed
        {{"help", "vd", "vd"}, tags({TOKEN_VD, TOKEN_VD, TOKEN_TAG_CMDSYTX})},
        {{"version"}, kVersion},
        {{"v", "j"}, kVersion, 0, json::JSONWriter},
        {{"version", "j"}, kVersion, 0, json::JSONWriter},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

// The first option is used up as the command itself and has no effect of its own: j alone keeps
// the legacy writer, nolog alone adds no TOKEN_NOLOG. Only a second option acts, so j j switches
// to JSON and j nolog appends the TOKEN_NOLOG entry.
TEST(HelpGrammar, OutputOptionsAloneAreTheHelpOnHelp) {
    const std::vector<HelpCase> cases = {
        {{"j"}, kHelpOnHelp},
        {{"kxonly"}, kHelpOnHelp},
        {{"nolog"}, kHelpOnHelp},
        {{"logfile"}, kHelpOnHelp},
        // the second word is the frame's own option
        {{"j", "j"}, kHelpOnHelp, 0, json::JSONWriter},
        {{"j", "nolog"}, kHelpOnHelp + Attrs{{TOKEN_NOLOG, ""}}},
        {{"nolog", "j"}, kHelpOnHelp, 0, json::JSONWriter},
        {{"pleh", "?"}, kHelpOnHelp + tags({TOKEN_TAG_CMDSYTX})},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

// With nothing typed the parser still gets a text, "pleh ? " with its trailing blank, and the
// outcome equals the typed pleh ? row of the test above. The checks are written out here because
// expectHelpCommand looks at neither the text nor the dummy flag.
TEST(HelpGrammar, ARunWithoutArgumentsIsTheHelpOnHelp) {
    auto p = parseCommand({});
    EXPECT_EQ(p.text, "pleh ? ");
    // The substituted text counts as an accepted command; the dummy flag is what the rejected
    // lines carry.
    EXPECT_FALSE(p.dummy);
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI);
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP);
    EXPECT_EQ(p.attrs, kHelpOnHelp + tags({TOKEN_TAG_CMDSYTX}));
}

TEST(HelpGrammar, PageDirectlyAfterAFormIsTheFormsOwn) {
    const std::vector<HelpCase> cases = {
        {{"help", "detailed", "page=2"}, tags({TOKEN_TAG_DETAILED}), 2},
        {{"help", "page"}, tags({TOKEN_TAG_CMDSYTX}), 20},
        // the form's page, then the frame's
        {{"help", "page", "page"}, tags({TOKEN_TAG_CMDSYTX}), 20},
        {{"help", "page=3", "page=7"}, tags({TOKEN_TAG_CMDSYTX}), 7},
        {{"show", "help", "page=3", "j"},
         tags({TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX}),
         3,
         json::JSONWriter},
        {{"/cx", "help", "page"}, tags({TOKEN_TAG_CTRL, TOKEN_TAG_CMDSYTX}), 20},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

// The tags, closing tag included, come first and the options follow in typed order. Plain switches
// carry an empty value, logfile without a name gets the default "Velsas.log", and j shows in the
// writer only.
TEST(HelpGrammar, TrailingOptionsFollowTheFormsAttributes) {
    const std::vector<HelpCase> cases = {
        {{"help", "kxonly", "nolog"},
         tags({TOKEN_TAG_CMDSYTX}) + Attrs{{TOKEN_KXONLY, ""}, {TOKEN_NOLOG, ""}}},
        {{"help", "logfile"}, tags({TOKEN_TAG_CMDSYTX}) + Attrs{{TOKEN_LOG_FILE, "Velsas.log"}}},
        {{"help", "j"}, tags({TOKEN_TAG_CMDSYTX}), 0, json::JSONWriter},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

// One command carries 25 words, so a dropped, doubled or swapped tag shows up in the single list
// comparison. The words and ids pair up by position, with the syntax tag last; a new word needs
// its id at the same place. Alternative spellings stand side by side and repeat their id:
// energypack and ep give 635 twice, sysinfo and systeminfo 609 twice.
TEST(HelpGrammar, WordsWithTheirOwnTag) {
    // A sample across the word list, with the alternative spellings of one
    // token and the words grouped by drive operation, drive state and
    // virtual-drive property.
    expectHelpCommand({{"help",
                        "abortcconerror",
                        "energypack",
                        "ep",
                        "sysinfo",
                        "systeminfo",
                        "reconrate",
                        "migraterate",
                        "patrolread",
                        "pr",
                        "hidden",
                        "ncq",
                        "largeqd",
                        "prrate",
                        "coercion",
                        "zeblog",
                        "rttdump",
                        "otc",
                        "uefidriverlogs",
                        "it",
                        "cx",
                        "vx",
                        "jbodx",
                        "ctrlcount",
                        "factorysettings",
                        "repurpose"},
                       tags({TOKEN_ABORTCCONERROR,
                             635,
                             635,
                             609,
                             609,
                             347,
                             347,
                             465,
                             465,
                             258,
                             405,
                             515,
                             343,
                             429,
                             758,
                             772,
                             819,
                             866,
                             556,
                             593,
                             596,
                             681,
                             438,
                             301,
                             862,
                             TOKEN_TAG_CMDSYTX})});
    // Drive operations and states. cc and consistencycheck share 476. The bare word jbod gives 399
    // here, whereas the path /jbod gives 681 in the path test below, so the slash decides which
    // tag comes out.
    expectHelpCommand(
        {{"help", "rebuild", "initialization", "locate", "copyback", "erase", "cc",
          "consistencycheck", "offline", "jbod", "online", "missing", "good", "security"},
         tags({446, 508, 509, 398, 172, 476, 476, 507, 399, 504, 505, 506, 548,
               TOKEN_TAG_CMDSYTX})});
    // Virtual-drive properties. Three pairs share an id: name and names 246, gf and glowfade 487,
    // cbsize and cachebypasssize 490.
    expectHelpCommand(
        {{"help", "wrcache", "rdcache", "iopolicy", "accesspolicy", "pdcache", "name", "names",
          "gf", "glowfade", "autobgi", "emulationtype", "unmap", "cbsize", "cachebypasssize"},
         tags({321, 524, 525, 526, 492, 246, 246, 487, 487, 531, 723, 463, 490, 490,
               TOKEN_TAG_CMDSYTX})});
}

// Words and ids pair up by position here too. del and delete share 562, and so do abort and stop
// with 568. The ids do not rise steadily with the words: spinup is 603 and spindown 602, so
// sorting either list would break the pairing.
TEST(HelpGrammar, VerbsMapToTheirTags) {
    expectHelpCommand(
        {{"help",  "show",  "del",       "delete", "set",      "get",        "compare",  "start",
          "abort", "stop",  "resume",    "reset",  "suspend",  "flushcache", "import",   "preview",
          "pause", "apply", "freespace", "spinup", "spindown", "insert",     "expansion"},
         tags({563,
               562,
               562,
               564,
               565,
               566,
               567,
               568,
               568,
               570,
               571,
               572,
               573,
               574,
               575,
               576,
               729,
               600,
               603,
               602,
               604,
               605,
               TOKEN_TAG_CMDSYTX})});
    // pleh is a word too: the general list, no tag of its own
    expectHelpCommand({{"help", "pleh"}, kHelpOnHelp + tags({TOKEN_TAG_CMDSYTX})});
}

// Only the deepest object of a path counts: /cx/ex/sx, /cx/sx and /sx all give 595. The x form and
// the word form agree, as /vx and /vd do with 596, but the "all" forms have tags of their own:
// /dall gives 500 against 597 for /dx, /fall 522 against 601 for /fx.
TEST(HelpGrammar, APathGivesTheTagOfItsLastObject) {
    // A path as typed and the one tag expected in front of the closing syntax tag.
    struct Path {
        std::string typed;
        int tag;
    };
    // /lane stands here without a /cx/lane partner because that path is a syntax error, which the
    // rejection test below covers. The last entry is typed \cx\vx and shows that backslashes work
    // as slashes.
    const std::vector<Path> paths = {
        {"/cx", 593},      {"/cx/ex", 594}, {"/ex", 594},    {"/cx/ex/sx", 595},
        {"/cx/sx", 595},   {"/sx", 595},    {"/cx/vx", 596}, {"/cx/vd", 596},
        {"/vx", 596},      {"/vd", 596},    {"/cx/dx", 597}, {"/dx", 597},
        {"/cx/dall", 500}, {"/dall", 500},  {"/cx/fx", 601}, {"/fx", 601},
        {"/cx/fall", 522}, {"/fall", 522},  {"/cx/px", 606}, {"/px", 606},
        {"/cx/lnx", 607},  {"/lnx", 607},   {"/cx/mx", 598}, {"/mx", 598},
        {"/cx/phy", 216},  {"/phy", 216},   {"/lane", 714},  {"/cx/bbu", 620},
        {"/bbu", 620},     {"/cx/hm", 308}, {"/hm", 308},    {"/cx/jbodx", 681},
        {"/cx/jbod", 681}, {"/jbodx", 681}, {"/jbod", 681},  {"\\cx\\vx", 596},
    };
    // Each path gets a command of its own, so a wrong tag points at one path.
    for (const auto& path : paths)
        expectHelpCommand({{"help", path.typed}, tags({path.tag, TOKEN_TAG_CMDSYTX})});
    // as typed with real numbers, which help mode turns into x
    expectHelpCommand({{"/c0/e252/s3", "show", "help"},
                       tags({TOKEN_TAG_SLOT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})});
    // two paths in a row stay two words
    expectHelpCommand({{"help", "/ex", "/sx"}, tags({594, 595, TOKEN_TAG_CMDSYTX})});
}

// Certain neighbours merge into one tag, which replaces the tags the words would give singly: set
// mode yields just TOKEN_MODE, and securitykey keyid yields TOKEN_KEYID while securitykey alone
// yields TOKEN_SECURITYKEY. A connector path under a controller merges with show into TOKEN_SHOW,
// not TOKEN_TAG_SHOW. With scnvram both words keep a tag, but show again appears as TOKEN_SHOW.
TEST(HelpGrammar, WordsThatStandTogetherAreReadAsOne) {
    const std::vector<HelpCase> cases = {
        {{"/c0/m0", "show", "help"}, tags({TOKEN_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"help", "/cx/mx", "show", "all"}, tags({TOKEN_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX})},
        // not preceded by /cx, the connector and show stay two words
        {{"help", "/mx", "show"}, tags({598, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"help", "set", "mode"}, tags({TOKEN_MODE, TOKEN_TAG_CMDSYTX})},
        {{"help", "securitykey", "keyid"}, tags({TOKEN_KEYID, TOKEN_TAG_CMDSYTX})},
        {{"help", "securitykey"}, tags({TOKEN_SECURITYKEY, TOKEN_TAG_CMDSYTX})},
        {{"help", "transform", "ikx"}, tags({TOKEN_TRANSFORM, TOKEN_TAG_CMDSYTX})},
        {{"clear", "scnvram", "help"}, tags({TOKEN_CLEAR, TOKEN_SCNVRAM, TOKEN_TAG_CMDSYTX})},
        {{"help", "show", "scnvram"}, tags({TOKEN_SHOW, TOKEN_SCNVRAM, TOKEN_TAG_CMDSYTX})},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

// A rejected line still ends up with the attributes of the general help, the same two entries a
// run without arguments gives. The parse may have appended tags before it met the bad word, so
// only the end of the list is compared.
TEST(HelpGrammar, RejectedTextsFallBackToTheHelpOnHelp) {
    const std::vector<Rejected> cases = {
        {{"help", "help"}, "syntax error, unexpected TOKEN_HELP, expecting $end"},
        {{"pleh"}, "syntax error, unexpected $end"},
        {{"v", "help"}, "syntax error, unexpected TOKEN_HELP, expecting $end"},
        {{"j", "help"}, "syntax error, unexpected TOKEN_HELP, expecting $end"},
        {{"/cx", "show", "help", "detailed"},
         "syntax error, unexpected TOKEN_TAG_DETAILED, expecting $end"},
        {{"help", "ir3"}, "syntax error, unexpected TOKEN_UNKNOWN, expecting $end"},
        {{"help", "*"}, "syntax error, unexpected TOKEN_UNKNOWN, expecting $end"},
        // after /cx a slash always continues the path
        {{"help", "/cx/lane"}, "syntax error, unexpected TOKEN_LANE"},
        // help first: no help mode, so the path keeps its numbers
        {{"help", "/c0", "show"}, "syntax error, unexpected TOKEN_OBJ_CONTROLLER"},
    };
    for (const auto& c : cases) {
        const Parsed p = expectRejected(c);
        const std::string name = joined(c.args);
        const Attrs tail = kHelpOnHelp + tags({TOKEN_TAG_CMDSYTX});
        // Has to be an ASSERT: the next line steps back tail.size() entries from the end, and with
        // a shorter list that iterator would lie before the beginning.
        ASSERT_GE(p.attrs.size(), tail.size()) << name;
        EXPECT_EQ(Attrs(p.attrs.end() - tail.size(), p.attrs.end()), tail) << name;
    }
}

// At the start of a command, show all|ctrlcount and get rttdump|otc|
// uefidriverlogs begin a system command, whose help variants order their
// tags their own way; elsewhere the same words are help words.
TEST(HelpGrammar, SystemCommandsKeepTheirOwnHelpVariants) {
    // Probes the grammar with a bare show, which reaches TOKEN_CPID_SYSTEM_SHOW only when the
    // system commands are built in. GTEST_SKIP leaves the test body, so none of the rows below
    // runs in the other build.
    if (parseCommand({"show"}).cpid != TOKEN_CPID_SYSTEM_SHOW)
        GTEST_SKIP() << "the system commands are not part of this grammar build";
    // The rows contrast the two readings of the same words: show all help puts TOKEN_ALL before
    // TOKEN_TAG_SHOW, help show all the other way round. In the get rttdump detailed row the
    // detailed tag stands before TOKEN_RTTDUMP, the one row here whose kind tag is not last. show
    // vd help is no system command and keeps the typed order.
    const std::vector<HelpCase> cases = {
        {{"show", "all", "help"}, tags({TOKEN_ALL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"show", "ctrlcount", "?"}, tags({TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"get", "otc", "help"}, tags({TOKEN_TAG_GET, TOKEN_OTC, TOKEN_TAG_CMDSYTX})},
        {{"get", "rttdump", "detailed", "help"},
         tags({TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_RTTDUMP})},
        {{"help", "show", "all"}, tags({TOKEN_TAG_SHOW, TOKEN_ALL, TOKEN_TAG_CMDSYTX})},
        {{"help", "get", "otc"}, tags({TOKEN_TAG_GET, TOKEN_OTC, TOKEN_TAG_CMDSYTX})},
        {{"show", "help"}, tags({TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX})},
        {{"show", "vd", "help"}, tags({TOKEN_TAG_SHOW, TOKEN_VD, TOKEN_TAG_CMDSYTX})},
    };
    for (const auto& c : cases)
        expectHelpCommand(c);
}

}  // namespace
