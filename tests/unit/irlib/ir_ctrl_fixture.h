// The integrated-RAID adapter of ir-adapter.json (a RAID 1 of two drives, a
// global hot spare, two unconfigured drives) with the changes a test makes
// to it, started and initialised; the page and controller tests run over it.
#pragma once

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "irlib/src/QjIrLib.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace irctrl {

using Json = nlohmann::json;

// The IR adapter is the first of its family: position 0 of the IR library.
constexpr U32 kCtrl = 0x04000000u;

// The host of the fixture (its /hvk value).
inline Json fixtureHost() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/ir-adapter.json");
    Json patch = Json::parse(in);
    return patch.at(0).at("value");
}

// The IR adapter of a host.
inline Json& irOf(Json& hvk) {
    for (Json& a : hvk["adapters"])
        if (a.value("family", "") == "ir")
            return a;
    throw std::runtime_error("no IR adapter");
}

// A page of bytes as the stand-in keeps it.
inline Json pageOf(const std::vector<U8>& bytes, const char* attribute = "readOnly", int version = 1) {
    return {{"attribute", attribute}, {"version", version}, {"current", irtest::hex(bytes)}};
}

// The current bytes of one of the adapter's pages.
inline std::vector<U8> pageBytes(const Json& adapter, const std::string& key) {
    const std::string h = adapter.at("pages").at(key).at("current").get<std::string>();
    std::vector<U8> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<U8>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Starts the fixture with `change` applied to its IR adapter and initialises
// the library; the transcript then begins after the initialisation.
inline void start(const std::function<void(Json& ir)>& change = nullptr, const std::string& ini = "") {
    Json hvk = fixtureHost();
    if (change)
        change(irOf(hvk));
    irtest::startHost(Json{{"hvk", hvk}}, ini);
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_GE(list.count, 1);
    ASSERT_EQ(kCtrl, list.ctrlId[0]);
}

// Transcript lines from `from` on whose members match `want`.
inline std::vector<Json> linesFrom(size_t from, const Json& want) {
    std::vector<Json> out;
    const std::vector<std::string> all = hvksim::transcript(from);
    for (const std::string& text : all) {
        Json line = Json::parse(text, nullptr, false);
        bool match = line.is_object();
        for (auto it = want.begin(); match && it != want.end(); ++it)
            match = line.contains(it.key()) && line[it.key()] == it.value();
        if (match)
            out.push_back(line);
    }
    return out;
}

inline size_t mark() { return hvksim::transcript().size(); }

// Configuration requests from `from` on.
inline std::vector<Json> configs(size_t from) { return linesFrom(from, {{"kind", "mpi"}, {"function", "0x04"}}); }

}  // namespace irctrl
