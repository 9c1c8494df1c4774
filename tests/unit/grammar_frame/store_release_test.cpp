// Programs that parse many commands in one process give back the attributes
// and token texts of each parse; later parses are whole all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "tests/support/GrammarCorpus.h"

TEST(StoreRelease, ParsesAfterAReleaseAreWhole) {
    const std::vector<std::vector<std::string>> commands = {
        {"/c0/v0", "set", "name=first"},
        {"/c0/e252/s4", "start", "rebuild"},
        {"/c0/v0", "set", "name=first"},
    };
    std::vector<testsupport::Parsed> parsed;
    for (const auto& args : commands) {
        parsed.push_back(testsupport::parseCommand(args));
        releaseAttributes();
        releaseTokenTexts();
    }
    for (const testsupport::Parsed& p : parsed) {
        EXPECT_TRUE(p.ok);
        EXPECT_FALSE(p.dummy);
    }
    // The same text parses to the same command before and after releases.
    EXPECT_EQ(parsed[0].attrs, parsed[2].attrs);
    EXPECT_EQ(parsed[0].verb, parsed[2].verb);
    EXPECT_NE(parsed[0].attrs, parsed[1].attrs);
}
