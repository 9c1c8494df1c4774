// What the grammar tests share: attribute lists and the paths most forms
// start with, the printed form of a grammar message, and table-driven checks
// of what an accepted text parses to and what a rejected one prints.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/TknZer/TokenIds.h"
#include "tests/support/ParseCommand.h"

namespace grammarcorpus {

using testsupport::parseCommand;
using testsupport::Parsed;

using Attrs = std::vector<std::pair<int, std::string>>;

// The attributes of a path followed by those of the form.
inline Attrs operator+(Attrs path, const Attrs& form) {
    path.insert(path.end(), form.begin(), form.end());
    return path;
}

// The path attributes of the commonest paths.
inline const Attrs kC0 = {{TOKEN_OBJ_CONTROLLER, "0"}};
inline const Attrs kVd0 = kC0 + Attrs{{TOKEN_OBJ_VD, "0"}};
inline const Attrs kAllVds = kC0 + Attrs{{TOKEN_OBJ_VD, "499"}};

// The attributes of /c0 followed by those of the form.
inline Attrs c0(const Attrs& form) {
    return kC0 + form;
}

// A grammar message as it reaches the screen: a newline before, two after.
inline std::string printed(const std::string& message) {
    return "\n" + message + "\n\n";
}

inline bool startsWith(const Attrs& attrs, const Attrs& prefix) {
    return attrs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), attrs.begin());
}

// `part` appears in `attrs` as one unbroken run.
inline bool containsRun(const Attrs& attrs, const Attrs& part) {
    return std::search(attrs.begin(), attrs.end(), part.begin(), part.end()) != attrs.end();
}

inline std::string describe(const Attrs& attrs) {
    std::string s;
    for (const auto& a : attrs)
        s += std::to_string(a.first) + "=\"" + a.second + "\" ";
    return s;
}

// The command text as typed, to name a failing case.
inline std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

struct Accepted {
    std::vector<std::string> args;
    int verb;
    int cpid;
    Attrs attrs;      // path first, in order
    int objType = 1;  // every controller path sets 1; a text without a path 0
};

struct Rejected {
    std::vector<std::string> args;
    std::string message;  // as the grammar states it, without the framing newlines
};

// The parse is handed back for the checks a caller adds of its own.
inline Parsed expectAccepted(const Accepted& c) {
    Parsed p = parseCommand(c.args);
    const std::string name = joined(c.args);
    EXPECT_TRUE(p.ok) << name;
    EXPECT_FALSE(p.dummy) << name << p.messages;
    EXPECT_EQ(p.messages, "") << name;
    EXPECT_EQ(p.verb, c.verb) << name;
    EXPECT_EQ(p.cpid, c.cpid) << name;
    EXPECT_EQ(p.objType, c.objType) << name << ": the object type";
    EXPECT_EQ(p.attrs, c.attrs) << name << ": " << describe(p.attrs);
    return p;
}

// A rejected text prints exactly one message and is answered with the help
// on help. The parse is handed back as for an accepted text.
inline Parsed expectRejected(const Rejected& c) {
    Parsed p = parseCommand(c.args);
    const std::string name = joined(c.args);
    EXPECT_TRUE(p.dummy) << name;
    EXPECT_EQ(p.messages, printed(c.message)) << name;
    EXPECT_EQ(p.verb, TOKEN_HELP_MWCLI) << name;
    EXPECT_EQ(p.cpid, TOKEN_CPID_HELP) << name;
    return p;
}

}  // namespace grammarcorpus
