// Views of the system reports ("show", "show all") that their end-to-end
// tests compare: the payload without this machine's host name and operating
// system, the one result block of a J run, and the controllers of a row
// array.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace e2e {

inline void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The payload with the machine's own host name and operating system replaced,
// so that the golden files hold on every machine.
inline std::string hostNeutral(const RunResult& r) {
    return hostIndependentPayload(r.out);
}

// The one result block of a J run.
inline nlohmann::json blockOf(const RunResult& r) {
    nlohmann::json doc;
    EXPECT_ONE_JSON(r, doc);
    if (!doc.is_object() || !doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return nlohmann::json::object();
    }
    return doc["Controllers"][0];
}

// Every result block of a J run, in order.
inline std::vector<nlohmann::json> resultBlocks(const RunResult& r) {
    nlohmann::json doc;
    EXPECT_ONE_JSON(r, doc);
    std::vector<nlohmann::json> out;
    if (doc.is_object() && doc.contains("Controllers"))
        for (const nlohmann::json& b : doc["Controllers"])
            out.push_back(b);
    return out;
}

// A run that answers one well-formed result block saying Failure, with an
// exit code that agrees.
inline void expectOneFailureBlock(const RunResult& r) {
    EXPECT_XML_OK(r);
    const std::vector<nlohmann::json> blocks = resultBlocks(r);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    EXPECT_EQ(blocks[0]["Command Status"].value("Status", ""), "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0);
}

// The changes tried under an adapter's number `c` (/cN) that must not reach
// any adapter while that number answers a failure: a delete, a setting, a
// drive-state change and a hot spare removed, each of the adapters' fixtures.
inline std::vector<std::vector<std::string>> adapterChangesUnder(const std::string& c) {
    return {{c + "/v0", "del", "force", "J"},
            {c, "set", "tracernumber=T2", "J"},
            {c + "/e5/s0", "set", "offline", "J"},
            {c + "/e5/s2", "delete", "hotsparedrive", "J"}};
}

// Each of those changes run on `host` (anything with run(args)), each
// answering one failure block.
template <class Host>
void expectAdapterChangesFailUnder(const Host& host, const std::string& c) {
    for (const std::vector<std::string>& args : adapterChangesUnder(c)) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        expectOneFailureBlock(host.run(args));
    }
}

// The "Ctl" of each row of the response's array `member`.
inline std::vector<long> controllersIn(const nlohmann::json& response, const char* member) {
    std::vector<long> ctl;
    if (response.contains(member))
        for (const nlohmann::json& row : response[member])
            ctl.push_back(row.value("Ctl", -1L));
    return ctl;
}

}  // namespace e2e
