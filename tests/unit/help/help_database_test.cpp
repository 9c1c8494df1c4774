// The help database: the counts and known rows of the tables taken over, and
// the shape of every detailed text written for this tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/help/HelpCp.h"
#include "cli/TknZer/TokenIds.h"

namespace {

struct Title {
    int position;
    const char* title;
    const char* firstSyntaxLine;  // empty where the title alone tells the entry apart
};

const Title kTitles[] = {
#include "cli/CpMgmt/CmdPro/help/gen/detailed_titles.inc"
};

constexpr std::size_t kSyntaxCount = 390;
constexpr std::size_t kDetailedCount = 393;

std::vector<const HelpCp::HelpNode*> entries() {
    std::size_t count = 0;
    const HelpCp::HelpNode* db = HelpCp::database(count);
    std::vector<const HelpCp::HelpNode*> all;
    for (std::size_t i = 0; i < count; ++i)
        all.push_back(&db[i]);
    return all;
}

std::vector<unsigned> tagsOf(const HelpCp::HelpNode& node) {
    std::vector<unsigned> tags;
    for (auto it = node.tags.tags.begin(); it != node.tags.tags.end(); ++it)
        tags.push_back(*it);
    return tags;
}

bool has(const HelpCp::HelpNode& node, unsigned tag) {
    auto tags = tagsOf(node);
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Blanks, tabs and line breaks collapsed to one blank, none at either end.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\t' || c == '\n';
        if (blank) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return trimRight(out);
}

// The lines of one labelled section of a detailed text, the label's own line
// first (the label removed), up to the next label.
std::vector<std::string> section(const std::string& text, const std::string& label) {
    static const char* const kLabels[] = {
        "NAME:", "NAME :", "SYNTAX:", "DESCRIPTION:", "OPTIONS:", "NOTE:", "CONVENTION:"};
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& line : lines(text)) {
        const char* labelHere = nullptr;
        for (const char* l : kLabels) {
            if (line.compare(0, std::strlen(l), l) == 0)
                labelHere = l;
        }
        if (labelHere != nullptr) {
            inside = label == labelHere;
            if (inside)
                out.push_back(line.substr(label.size()));
            continue;
        }
        if (inside)
            out.push_back(line);
    }
    return out;
}

TEST(HelpDatabase, HoldsTheSyntaxEntriesTheDetailedEntriesAndTheClosingNote) {
    auto all = entries();
    ASSERT_EQ(all.size(), 784u);
    for (std::size_t i = 0; i < kSyntaxCount; ++i) {
        EXPECT_TRUE(has(*all[i], TOKEN_TAG_CMDSYTX)) << i;
        EXPECT_FALSE(has(*all[i], TOKEN_TAG_DETAILED)) << i;
    }
    for (std::size_t i = kSyntaxCount; i < kSyntaxCount + kDetailedCount; ++i) {
        EXPECT_TRUE(has(*all[i], TOKEN_TAG_DETAILED)) << i;
        EXPECT_FALSE(has(*all[i], TOKEN_TAG_CMDSYTX)) << i;
    }
    const HelpCp::HelpNode& note = *all.back();
    EXPECT_EQ(tagsOf(note), (std::vector<unsigned>{TOKEN_HELP, TOKEN_Q_MARK, TOKEN_HELP_SHT,
                                                   TOKEN_TAG_CMDSYTX, TOKEN_TAG_DETAILED}));
    EXPECT_EQ(note.supported_token, 0u);
    EXPECT_STREQ(note.str,
                 "\n\nNote:\n     1. Use 'page[=x]'as the last option in all the commands to set "
                 "the page break.\n        X=lines per page. E.g. '%s help page=10'\n     2. Use "
                 "'nolog' option to disable debug logging. E.g. '%s show nolog'\n\n");
}

TEST(HelpDatabase, KnownSyntaxRows) {
    auto all = entries();
    // Row 1: the version and help lines; no command id.
    EXPECT_EQ(tagsOf(*all[0]),
              (std::vector<unsigned>{TOKEN_TAG_IT, TOKEN_TAG_IR3, TOKEN_TAG_CMDSYTX}));
    EXPECT_EQ(all[0]->supported_token, 0u);
    EXPECT_STREQ(all[0]->str, "%s -v \n%s [verbose] -h| -help| ? \n");
    // Row 6: the virtual-drive creation, the first entry with a command id.
    EXPECT_EQ(tagsOf(*all[5]),
              (std::vector<unsigned>{TOKEN_ADD, TOKEN_VD, TOKEN_TAG_CTRL, TOKEN_TAG_CMDSYTX}));
    EXPECT_EQ(all[5]->supported_token, static_cast<unsigned>(TOKEN_CPID_ADD_VD));
    // Row 129 and the last row.
    EXPECT_STREQ(all[128]->str, "%s /cx show all [noforeign] [logfile[=filename]]\n");
    EXPECT_STREQ(all[389]->str,
                 "%s /cx set drivepowerstate=on|off|powercycle drives= "
                 "<e:s|e:s-x|e:s-x,y>\n");
    EXPECT_EQ(all[389]->supported_token, static_cast<unsigned>(TOKEN_CPID_DRIVE_POWERSTATE));
}

TEST(HelpDatabase, SyntaxTextsAreCommandLines) {
    auto all = entries();
    int multiLine = 0, threeCommands = 0;
    for (std::size_t i = 0; i < kSyntaxCount; ++i) {
        const std::string text = all[i]->str;
        EXPECT_EQ(text.rfind("%s ", 0), 0u) << i + 1;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << i + 1;
        std::string body = text;
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        auto bodyLines = lines(body);
        if (bodyLines.size() > 1)
            ++multiLine;
        int commands = 0;
        for (const auto& l : bodyLines)
            commands += l.rfind("%s ", 0) == 0 ? 1 : 0;
        if (commands == 3)
            ++threeCommands;
    }
    EXPECT_EQ(multiLine, 17);
    EXPECT_EQ(threeCommands, 1);
    EXPECT_EQ(lines(all[235]->str).size(), 3u);  // the set gf row
}

TEST(HelpDatabase, DetailedTextsTakenOverStandAsGiven) {
    auto all = entries();
    auto detailed = [&](int position) {
        return std::string(all[kSyntaxCount + position - 1]->str);
    };
    EXPECT_EQ(detailed(131),
              "NAME: Controller count\n\nSYNTAX: %s show ctrlcount \n\nDESCRIPTION: This command "
              "displays the number of controllers detected \n         in the server\n");
    EXPECT_EQ(detailed(76),
              "NAME: Start Drive Locate\n\nSYNTAX: %s /cx[/ex]/sx start locate \n\nDESCRIPTION: "
              "This command locates a drive and activates the drive's LED. \n\nCONVENTION:\n/cx "
              "- specifies a controller where X is the controller index.\n/ex - specifies an "
              "enclosure where X is the enclosure device ID.\n/sx - specifies a physical drive "
              "where X is the slot number.\n");
    EXPECT_EQ(detailed(315),
              "NAME: Set Patrol read option\n\nSYNTAX: %s /cx set patrolread delay = <value>."
              "\n\nDESCRIPTION: This command delays the scheduled patrol read in hours.\n     A "
              "value of 0 makes the PR run continuously with no delay(in a loop).\nCONVENTION:"
              "\n\t/cx - specifies the controller where X is the controller index\n");
}

TEST(HelpDatabase, KnownDetailedRows) {
    auto all = entries();
    const HelpCp::HelpNode& first = *all[kSyntaxCount];
    EXPECT_EQ(tagsOf(first), (std::vector<unsigned>{TOKEN_TAG_CTRL, TOKEN_MAINTENANCE,
                                                    TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED}));
    const HelpCp::HelpNode& last = *all[kSyntaxCount + kDetailedCount - 1];
    EXPECT_EQ(last.supported_token, static_cast<unsigned>(TOKEN_CPID_DRIVE_POWERSTATE));
    EXPECT_EQ(std::string(last.str).rfind("NAME: Sets Drives power state\n", 0), 0u);
}

TEST(HelpDatabase, EveryTextFitsThePrintBuffer) {
    // The writer formats at most 4096 bytes at a time.
    for (const auto* node : entries())
        EXPECT_LT(std::strlen(node->str), 4096u) << node->str;
    EXPECT_EQ(std::strlen(HelpCp::generalHelp()), 1920u);
}

TEST(HelpDatabase, GeneralHelpLines) {
    auto l = lines(HelpCp::generalHelp());
    ASSERT_EQ(l.size(), 43u);
    EXPECT_EQ(l[0], "help - lists all the commands with their usage. E.g. %s help");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[6], std::string(67, '-'));
    EXPECT_EQ(l[10], "set        Set a particular value to a property ");
    EXPECT_EQ(l[11], "get        Get a particular value to a property ");
    EXPECT_EQ(l[36], "Use verbose for detailed description E.g. '%s add  verbose help'");
    EXPECT_EQ(l[42], "Use 'nolog' option to disable debug logging. E.g. '%s show nolog'");
}

// Each written detailed text is a manual page: its title, the command line of
// the syntax entry with the same tags, a description, and a convention line
// for each object word of that command line.
TEST(HelpDatabase, DetailedTextsAreManualPages) {
    auto all = entries();
    ASSERT_EQ(std::size(kTitles), kDetailedCount);
    for (std::size_t d = 0; d < kDetailedCount; ++d) {
        const HelpCp::HelpNode& node = *all[kSyntaxCount + d];
        const std::string text = node.str;
        const Title& t = kTitles[d];
        SCOPED_TRACE("detailed entry " + std::to_string(t.position));
        auto textLines = lines(text);
        ASSERT_FALSE(textLines.empty());
        EXPECT_EQ(trimRight(textLines[0]), "NAME: " + std::string(t.title));
        auto syntax = section(text, "SYNTAX:");
        ASSERT_FALSE(syntax.empty());
        EXPECT_EQ(syntax[0].rfind(" %s ", 0), 0u) << syntax[0];
        if (*t.firstSyntaxLine != '\0') {
            EXPECT_EQ(trimRight(syntax[0].substr(1)), trimRight(t.firstSyntaxLine));
        }
        if (t.position == 131)
            continue;  // taken over without a convention section
        EXPECT_FALSE(section(text, "DESCRIPTION:").empty());
        // The object words of the command line and the convention lines.
        std::string path = syntax[0].substr(4);
        path = path.substr(0, path.find(' '));
        auto convention = section(text, "CONVENTION:");
        std::string conventionText;
        for (const auto& l : convention)
            conventionText += l + "\n";
        for (const char* object :
             {"/cx", "/ex", "/sx", "/vx", "/dx", "/dall", "/fall", "/px", "/lnx", "/bbu", "/hm"}) {
            if (path.find(object) != std::string::npos) {
                EXPECT_NE(conventionText.find(std::string(object) + " - specifies"),
                          std::string::npos)
                    << object;
            }
        }
    }
}

// The command line of a detailed text repeats the syntax entry that carries
// the same tags, where there is exactly one. Entries whose first command line
// is fixed on its own are laid out that way instead.
TEST(HelpDatabase, DetailedSyntaxRepeatsTheSyntaxEntry) {
    auto all = entries();
    int compared = 0;
    for (std::size_t d = 0; d < kDetailedCount; ++d) {
        const HelpCp::HelpNode& node = *all[kSyntaxCount + d];
        auto detailedTags = tagsOf(node);
        detailedTags.pop_back();  // the kind tag
        std::sort(detailedTags.begin(), detailedTags.end());
        std::vector<const HelpCp::HelpNode*> same;
        for (std::size_t s = 0; s < kSyntaxCount; ++s) {
            auto syntaxTags = tagsOf(*all[s]);
            syntaxTags.pop_back();
            std::sort(syntaxTags.begin(), syntaxTags.end());
            if (syntaxTags == detailedTags)
                same.push_back(all[s]);
        }
        if (same.size() != 1 || *kTitles[d].firstSyntaxLine != '\0')
            continue;
        SCOPED_TRACE("detailed entry " + std::to_string(kTitles[d].position));
        std::string syntax;
        for (const auto& l : section(node.str, "SYNTAX:"))
            syntax += l + "\n";
        EXPECT_EQ(squeezed(syntax), squeezed(same[0]->str));
        ++compared;
    }
    EXPECT_GT(compared, 340);
}

}  // namespace
