// A corpus of command texts for the controller settings and maintenance
// families: what an accepted text parses to, and what a rejected one prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/ParseCommand.h"

namespace settingscorpus {

using Attrs = std::vector<std::pair<int, std::string>>;

// The attributes of /c0, which every form here starts with.
inline Attrs c0(const Attrs& form) {
    Attrs attrs = {{TOKEN_OBJ_CONTROLLER, "0"}};
    attrs.insert(attrs.end(), form.begin(), form.end());
    return attrs;
}

struct Accepted {
    std::vector<std::string> args;
    int verb;
    int cpid;
    Attrs attrs;
};

struct Rejected {
    std::vector<std::string> args;
    std::string message;  // as the grammar states it, without the framing newlines
};

inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

inline void expectAccepted(const Accepted& c) {
    const auto p = testsupport::parseCommand(c.args);
    const std::string name = joined(c.args);
    EXPECT_TRUE(p.ok) << name;
    EXPECT_FALSE(p.dummy) << name << p.messages;
    EXPECT_EQ(p.messages, "") << name;
    EXPECT_EQ(p.verb, c.verb) << name;
    EXPECT_EQ(p.cpid, c.cpid) << name;
    EXPECT_EQ(p.objType, 1) << name;
    EXPECT_EQ(p.attrs, c.attrs) << name;
}

// One message, a newline before it and two after, then the help on help.
inline void expectRejected(const Rejected& c) {
    const auto p = testsupport::parseCommand(c.args);
    const std::string name = joined(c.args);
    EXPECT_TRUE(p.dummy) << name;
    EXPECT_EQ(p.messages, "\n" + c.message + "\n\n") << name;
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI) << name;
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
}

}  // namespace settingscorpus
