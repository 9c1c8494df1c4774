// Table-driven corpus of command texts for the firmware, event and
// enclosure/energy-pack families: what an accepted text parses to, and what a
// rejected one prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/ParseCommand.h"

namespace fwevcorpus {

using Attrs = std::vector<std::pair<int, std::string>>;

// The path attributes of the commonest paths.
inline const Attrs kC0 = {{TOKEN_OBJ_CONTROLLER, "0"}};

// The attributes of a path followed by those of the form.
inline Attrs operator+(Attrs path, const Attrs& form) {
    path.insert(path.end(), form.begin(), form.end());
    return path;
}

struct Accepted {
    std::vector<std::string> args;
    int verb;
    int cpid;
    Attrs attrs;  // path first, in order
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
    EXPECT_EQ(p.objType, 1) << name << ": every form starts with a controller path";
    EXPECT_EQ(p.attrs, c.attrs) << name;
}

// A rejected text prints exactly one message, a newline before it and two
// after, and is answered with the help on help.
inline void expectRejected(const Rejected& c) {
    const auto p = testsupport::parseCommand(c.args);
    const std::string name = joined(c.args);
    EXPECT_TRUE(p.dummy) << name;
    EXPECT_EQ(p.messages, "\n" + c.message + "\n\n") << name;
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI) << name;
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
}

}  // namespace fwevcorpus
