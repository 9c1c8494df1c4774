// Characters the command language has no place for (control characters,
// DEL, bytes above 0x7F, letters of more than one byte, shell metacharacters)
// typed anywhere in a command: the command is a syntax error, nothing reaches
// the simulated host, its state stays as it was, and nothing is written
// beside the XML document.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/sim_host.h"

namespace {

using nlohmann::json;

// The virtual drives of /c0 by "DG/VD".
std::vector<std::string> vds(const e2e::SimHost& host) {
    const e2e::RunResult r = host.run({"/c0", "show", "J"});
    std::vector<std::string> out;
    for (const json& row : e2e::responseDataOf(r).value("VD LIST", json::array()))
        out.push_back(row.value("DG/VD", ""));
    return out;
}

// Printable names for the traces.
std::string visible(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const std::vector<std::string> kBytes = {
    "\x01", "\x0a", "\x0b", "\x0c", "\x0d", "\x1b", "\x7f", "\x80", "\xa0", "\xff",
    // Letters of two and three bytes.
    "\xc3\xa9", "\xe2\x82\xac",
    // Shell metacharacters.
    "|", "&", ";", "<", "$", "`"};

// The command with `x` put in each place: before and inside the path, after
// each word, and as a word of its own after each.
std::vector<std::vector<std::string>> placings(const std::vector<std::string>& words,
                                               const std::string& x) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> before = words, inside = words;
    before[0] = x + words[0];
    inside[0] = words[0].substr(0, 2) + x + words[0].substr(2);
    out.push_back(before);
    out.push_back(inside);
    for (size_t i = 0; i < words.size(); ++i) {
        std::vector<std::string> after = words, alone = words;
        after[i] = words[i] + x;
        alone.insert(alone.begin() + static_cast<long>(i) + 1, x);
        out.push_back(after);
        out.push_back(alone);
    }
    return out;
}

}  // namespace

TEST(UnknownBytes, AnywhereInACommandTheyFailItAndNothingIsSent) {
    // The clean command deletes the drive, so the rejected ones could have.
    {
        const e2e::SimHost host;
        ASSERT_EQ(vds(host), (std::vector<std::string>{"0/0", "1/1"}));
        const e2e::RunResult r = host.run({"/c0/v1", "del", "force"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        ASSERT_EQ(vds(host), (std::vector<std::string>{"0/0"}));
    }
    const e2e::SimHost host;
    // A change, so that the state folder holds the host as a file.
    ASSERT_EQ(host.run({"/c0", "set", "rebuildrate=31"}).exitCode, 0);
    const std::string state = host.stateText();
    const std::string hbaState = e2e::fileText(host.dir() + "/hvk-state.json");
    ASSERT_FALSE(hbaState.empty());

    for (const std::string& x : kBytes) {
        // The delete in every place, and the path alone, which shows /c0.
        std::vector<std::vector<std::string>> commands =
            placings({"/c0/v1", "del", "force"}, x);
        commands.push_back({"/c0" + x});
        // A line end is no blank even in a value, where the other bytes are
        // the value's to judge.
        if (x == "\x0a" || x == "\x0d") {
            for (const std::vector<std::string>& args : placings({"/c0/v1", "set", "name=nl"}, x))
                commands.push_back(args);
        }
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(visible(e2e::joinedArgs(args)));
            const size_t before = e2e::transcript(host.dir()).size();
            const e2e::RunResult r = host.run(args);
            EXPECT_XML_OK(r);
            EXPECT_EQ(r.exitCode, 255) << r.out;
            EXPECT_NE(r.out.find("syntax error"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("Status = "), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(host.stateText(), state);
            EXPECT_EQ(e2e::fileText(host.dir() + "/hvk-state.json"), hbaState);
            // The RAID library is started and ended, and asked nothing.
            const std::vector<json> lines = e2e::transcript(host.dir());
            for (size_t i = before; i < lines.size(); ++i) {
                const std::string kind = lines[i].value("kind", "");
                EXPECT_TRUE(kind == "init" || kind == "exit") << lines[i].dump();
            }
        }
    }
    EXPECT_EQ(vds(host), (std::vector<std::string>{"0/0", "1/1"}));
}
