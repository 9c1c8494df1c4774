// What the diagnostics, configuration-page, snapdump and cache cases share:
// the controller data object of the host's first controller, capability
// words for the scenario, the requests of one opcode with their whole
// mailbox, and the live controller as the simulator saved it.
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/RequestLog.h"

namespace periphtest {

using adaptertest::Json;
using adaptertest::SimHost;

// In a child: the data object of the first controller; null when it cannot
// be detected.
inline std::unique_ptr<AdapterDataOxu> dataObject() {
    Controller* ctrl = adaptertest::firstController();
    return ctrl ? std::make_unique<AdapterDataOxu>(ctrl, nullptr) : nullptr;
}

// A scenario controller patch with the capability words given.
inline Json caps(const Json& words) {
    return {{"capabilities", words}};
}

// "mbox dir length status" of each request of `opcode`.
inline std::vector<std::string> sent(const SimHost& host, U32 opcode) {
    std::vector<std::string> out;
    for (const std::string& line : requestlog::requests(host, {opcode}))
        out.push_back(line.substr(line.find(' ') + 1));
    return out;
}

// The first controller of the saved host.
inline Json liveController(const Json& state) {
    return state["controllers"][0];
}

inline std::string dumpArray(const json::Array& array) {
    return adaptertest::dumpValue(json::UnknownElement(array));
}

// The controller records of a PHY table of `count` PHYs.
inline Json phyTable(U32 count) {
    KX_SAS_PHY_CONNECTIONS phys;
    std::memset(&phys, 0, sizeof(phys));
    phys.count = count;
    return {{"KX_SAS_PHY_CONNECTIONS", adaptertest::hexOf(&phys, sizeof(phys))}};
}

// A faulted request answers `status` on its n-th call, or on every call
// when `call` is 0.
inline Json failOn(U32 opcode, int call, U32 status = 4) {
    Json rule = {{"opcode", opcode}, {"status", status}};
    if (call != 0)
        rule["call"] = call;
    return rule;
}

inline Json withFaults(Json scenario, const Json& faults) {
    // One rule given in braces arrives as the rule itself.
    scenario["faults"] = faults.is_object() ? Json::array({faults}) : faults;
    return scenario;
}

}  // namespace periphtest
