// A settings command run with J on a simulated host whose state a first show
// set up, with fault rules for that run alone: refusals are checked against
// the state the run started from.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace e2e {

inline RunResult runAfterShow(const SimHost& host, std::vector<std::string> args,
                              const nlohmann::json& faults, nlohmann::json* before) {
    host.run({"/c0", "show"});
    *before = host.state();
    if (!faults.is_null())
        host.faults(faults);
    args.push_back("J");
    return host.run(args);
}

// The first row's ErrMsg of the rows, else the status block's description.
inline std::string firstErrorText(const nlohmann::json& rows, const nlohmann::json& status) {
    if (rows.is_array() && !rows.empty())
        return rows[0].value("ErrMsg", "");
    return status.value("Description", "");
}

}  // namespace e2e
