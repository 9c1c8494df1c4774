// What the tests of both access libraries do alike over the platform
// stand-in: page and transcript helpers, a run's own folder as the
// library's working directory, and a library's entry called the way the
// tool calls it. Each library's fixture adds its adapters and hosts.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/DataPro/QjLibRecords.h"
#include "sim/hvk/HvkSimTest.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

namespace qjlibtest {

using Json = nlohmann::json;

inline std::string hex(const std::vector<U8>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (U8 b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The transcript lines from `from` on whose members match `want`.
inline std::vector<Json> lines(const Json& want, size_t from = 0) {
    std::vector<Json> out;
    for (const std::string& text : hvksim::transcript(from)) {
        Json line = Json::parse(text, nullptr, false);
        bool match = line.is_object();
        for (auto it = want.begin(); match && it != want.end(); ++it)
            match = line.contains(it.key()) && line[it.key()] == it.value();
        if (match)
            out.push_back(line);
    }
    return out;
}

// A folder of the run's own under the process's scratch root, made the
// working directory (where a library finds its settings file).
// The pages of an adapter with nothing attached that every adapter of the
// family holds, as the many-adapter fixture's adapters hold them: a host's
// adapter without them fails its discovery as a real one would.
inline const Json& standingAdapterPages() {
    static const Json pages = [] {
        const Json patch = Json::parse(std::ifstream(TOVRANE_FIXTURES "/hvk/adapters-65.json"));
        return patch.at(0).at("value").at("adapters").at(0).at("pages");
    }();
    return pages;
}

inline std::filesystem::path libraryFolder(const std::string& kind) {
    const std::filesystem::path dir = qjtest::scratchFolder(kind.c_str());
    std::filesystem::current_path(dir);
    return dir;
}

using LibEntry = U32 (*)(QJ_LIB_CMD_PARAM_T*);

inline U32 libCmd(LibEntry entry, U8 type, U8 cmd, U32 ctrlId, void* data, U32 size) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    return entry(&p);
}

}  // namespace qjlibtest
