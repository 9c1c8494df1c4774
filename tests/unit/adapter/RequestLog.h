// The DCMD requests a simulated host served, with the whole mailbox: what
// the controller operations and event requests put in words 1 and 2 is
// part of what they send.
#pragma once

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"
#include "tests/support/SimChild.h"

namespace requestlog {

// "opcode mbox dir length status" of every DCMD of `opcodes` (all when
// empty), in the order served; the mailbox is 24 hex digits, byte 0 first.
inline std::vector<std::string> requests(const simchild::SimHost& host,
                                         const std::set<U32>& opcodes = {}) {
    std::vector<std::string> out;
    std::ifstream in(host.dir() + "/state/transcript.jsonl");
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("kind", "") != "dcmd")
            continue;
        const std::string op = j.value("opcode", "");
        if (!opcodes.empty() && !opcodes.count(std::strtoul(op.c_str(), nullptr, 16)))
            continue;
        out.push_back(op + " " + j.value("mbox", "") + " " + j.value("dir", "") + " " +
                      std::to_string(j.value("length", 0u)) + " " +
                      std::to_string(j.value("status", 0u)));
    }
    return out;
}

}  // namespace requestlog
