/*
 * Runs the tool as a child process on a state folder and gathers into one Outcome what the process
 * returned and what it left in that folder. A run on a fresh folder is set up first, then goes
 * through the same path as a run on a caller's folder, so both are read back alike. The folder is
 * the only state carried from one run to the next, which is why the per-run files are cleared
 * around each spawn.
 */
#include "tests/sweep/SweepRun.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/SpawnProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace sweep {
namespace {

using testsupport::childEnvironment;
using testsupport::spawnAndWait;
using testsupport::Spawned;

// A file that is not there gives an empty vector, the same as one without lines. Each line is
// parsed by itself, so a bad one costs only itself.
std::vector<nlohmann::json> transcriptOf(const std::string& dir,
                                         const char* name = "transcript.jsonl") {
    std::vector<nlohmann::json> lines;
    std::ifstream in(fs::path(dir) / name);
    for (std::string line; std::getline(in, line);) {
        try {
            lines.push_back(nlohmann::json::parse(line));
        } catch (const std::exception&) {
            // A torn line says nothing about the tool.
        }
    }
    return lines;
}

json fileOf(const fs::path& path) {
    std::ifstream in(path);
    if (!in)
        return json();
    try {
        return json::parse(in);
    } catch (const std::exception&) {
        return json();
    }
}

}  // namespace

json stateOf(const std::string& dir) {
    return {{"raid", fileOf(fs::path(dir) / "state.json")},
            {"hvk", fileOf(fs::path(dir) / "hvk-state.json")}};
}

std::string freshDir() {
    std::string tmpl = (fs::temp_directory_path() / "tovrane-sweep-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place and creates the folder in the same
    // step, so threads calling this at once get different folders.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

Outcome runIn(const std::string& tool, const std::vector<std::string>& args,
              const std::string& dir, const std::string& scenario, int seconds) {
    std::vector<std::string> set = {"TOVRANE_SIM_DIR=" + dir};
    std::vector<std::string> drop;
    if (scenario.empty())
        drop.push_back("TOVRANE_SIM_SCENARIO");
    else
        set.push_back("TOVRANE_SIM_SCENARIO=" + scenario);
    // What fired is counted per session and added up in the file: only this
    // run's is wanted.
    std::error_code ec;
    // The error code overload keeps a file that is not there from throwing.
    for (const char* name : {"faults-fired.json", "hvk-faults-fired.json"})
        fs::remove(fs::path(dir) / name, ec);
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    const Spawned s = spawnAndWait(argv, childEnvironment(set, drop), dir, "", seconds);
    Outcome o;
    o.out = s.out;
    o.err = s.err;
    o.exitCode = s.exitCode;
    o.signal = s.signal;
    o.timedOut = s.timedOut;
    o.transcript = transcriptOf(dir);
    o.hvkTranscript = transcriptOf(dir, "hvk-transcript.jsonl");
    o.fired = fileOf(fs::path(dir) / "faults-fired.json");
    o.hvkFired = fileOf(fs::path(dir) / "hvk-faults-fired.json");
    // Removed only after being read: the next run in this folder would otherwise find these lines
    // in its own transcript.
    fs::remove(fs::path(dir) / "transcript.jsonl", ec);
    fs::remove(fs::path(dir) / "hvk-transcript.jsonl", ec);
    return o;
}

Outcome runTool(const std::string& tool, const std::vector<std::string>& args, const Host& host,
                int seconds, std::string* keep) {
    const std::string dir = freshDir();
    // The seed goes in first, so the files written below replace its own; where a rule set is
    // null, a fault file from the seed stays in force.
    if (!host.seed.empty())
        fs::copy(host.seed, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (!host.faults.is_null())
        std::ofstream(fs::path(dir) / "faults.json") << host.faults.dump();
    if (!host.hvkFaults.is_null())
        std::ofstream(fs::path(dir) / "hvk-faults.json") << host.hvkFaults.dump();
    std::ofstream(fs::path(dir) / "corbelixconfit.ini") << "DEBUGDIR=" << dir << "\n";
    Outcome o = runIn(tool, args, dir, host.scenario, seconds);
    // Read before the folder is removed below.
    if (host.state)
        o.state = stateOf(dir);
    if (keep) {
        *keep = dir;
        return o;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return o;
}

std::string xmlComplaint(const std::string& text) {
    const Spawned s =
        spawnAndWait({"xmllint", "--noout", "-"}, childEnvironment({}, {}), "", text, 60);
    // The prefix keeps the complaint from being empty when the checker fails without a message.
    return s.exitCode == 0 ? std::string() : "xmllint: " + s.err;
}

}  // namespace sweep
