// The integrated-RAID adapter /c3 for the delete and foreign-configuration
// runs: one state folder kept run after run, the host clock stopped under
// libfaketime so that times hold in the goldens, and the readers those
// tests share (status block, the tool's library helper calls, the RAID
// ACTIONs sent, the volumes left).
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/e2e/system_views.h"

namespace e2e {

struct IrCmdHost : HvkHost {
    explicit IrCmdHost(const std::string& fixture = "default-host")
        : HvkHost(hvkFixture(fixture)) {}

    RunResult run(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files = {}) const {
        return runStoppedAt("2026-03-14 15:09:26", args, files);
    }
    // The run with the tool's debug log at level 3: how often each named
    // helper was entered ("Entering ITUtils::<name>").
    int helperCalls(const std::vector<std::string>& args, const std::string& name) const {
        const RunResult r = run(args, {{"tovraneconf.ini", "DEBUGLEVEL=3\n"}});
        const auto log = r.files.find("tovrane.log");
        if (log == r.files.end())
            return -1;
        const std::string needle = "Entering ITUtils::" + name + " ";
        const std::string bare = "Entering ITUtils::" + name + "\n";
        int n = 0;
        for (const std::string& what : {needle, bare})
            for (size_t at = log->second.find(what); at != std::string::npos;
                 at = log->second.find(what, at + 1))
                ++n;
        return n;
    }
    // The RAID ACTION codes that change something, sent since the folder was
    // made (or from the `from`-th request line), in order (the indicator and
    // compatibility checks left out).
    std::vector<std::string> raidActions(size_t from = 0) const {
        std::vector<std::string> codes;
        for (const nlohmann::json& line : transcript(from)) {
            const auto function = line.find("function");
            const auto action = line.find("raidAction");
            if (function == line.end() || *function != "0x15" || action == line.end() ||
                !action->is_string())
                continue;
            const std::string code = *action;
            if (code != "0x01" && code != "0x23")
                codes.push_back(code);
        }
        return codes;
    }
    // The names of the adapter's volumes, as /c3/vall show J lists them.
    std::vector<std::string> volumeNames() const {
        std::vector<std::string> names;
        const nlohmann::json block = blockOf(run({"/c3/vall", "show", "J"}));
        for (const nlohmann::json& row : block.value("Response Data", nlohmann::json::object())
                                             .value("Virtual Drives", nlohmann::json::array()))
            names.push_back(row.value("Name", ""));
        return names;
    }
};

inline nlohmann::json statusOf(const RunResult& r) {
    return blockOf(r).value("Command Status", nlohmann::json::object());
}

}  // namespace e2e
