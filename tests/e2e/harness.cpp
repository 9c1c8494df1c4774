#include "tests/e2e/harness.h"

#include "tests/support/Golden.h"
#include "tests/support/SpawnProcess.h"
#include "tests/support/XmlText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {
namespace {

struct TempDirs {
    std::vector<std::string> dirs;
    ~TempDirs() {
        if (std::getenv("TOVRANE_KEEP_TMP"))
            return;
        for (auto& d : dirs) {
            std::error_code ec;
            fs::remove_all(d, ec);
        }
    }
};

TempDirs& tempDirs() {
    static TempDirs all;
    return all;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs argv with stdin fed from `input`; collects stdout and stderr. The
// exit code, -1 when a signal ended it, 127 when it could not be started.
int runProcess(const std::vector<std::string>& argv, const std::string& dir,
               const std::map<std::string, std::string>& env, const std::string& input,
               std::string& out, std::string& err, int seconds = 0,
               testsupport::Spawned* spawned = nullptr) {
    std::vector<std::string> set;
    for (auto& [k, v] : env)
        set.push_back(k + "=" + v);
    const testsupport::Spawned s = testsupport::spawnAndWait(
        argv, testsupport::childEnvironment(set, {}), dir, input, seconds);
    out = s.out;
    err = s.err;
    if (spawned)
        *spawned = s;
    if (!s.started)
        return 127;
    return s.signal ? -1 : s.exitCode;
}

// A run as root is given a /var/log of its own: the adapter libraries log
// and look for settings there by default (and when a test's settings are
// ignored), and no test may write into the machine's. A private mount
// namespace with a scratch folder bound over /var/log, where the system
// lets root make one; elsewhere a run sees the machine's.
bool ownVarLogPossibleHere() {
    static const bool possible = [] {
        if (::geteuid() != 0 || !fs::is_directory("/var/log"))
            return false;
        std::string out, err;
        const std::string probe = makeTempDir();
        return runProcess({"unshare", "--mount", "--propagation", "private", "--", "mount",
                           "--bind", "--", probe, "/var/log"},
                          ".", {}, "", out, err) == 0;
    }();
    return possible;
}

std::vector<std::string> withOwnVarLog(const std::string& folder) {
    // One process from unshare to the tool (each execs the next), so that
    // its exit code and signal are the tool's.
    return {"unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
            "mount --bind -- \"$1\" /var/log || exit 125; shift; exec \"$@\"", "sh", folder};
}

}  // namespace

bool ownVarLogPossible() {
    return ownVarLogPossibleHere();
}

std::vector<std::string> withFileName(const std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> out;
    for (std::string a : args) {
        const size_t at = a.find("{F}");
        if (at != std::string::npos)
            a.replace(at, 3, name);
        out.push_back(a);
    }
    return out;
}

std::string makeTempDir() {
    // Tests may start runs from several threads at once.
    static std::mutex made;
    std::lock_guard<std::mutex> lock(made);
    std::string tmpl = (fs::temp_directory_path() / "tovrane-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    tempDirs().dirs.push_back(tmpl);
    return tmpl;
}

RunResult run(const std::vector<std::string>& args, const RunOptions& options) {
    RunResult r;
    r.workDir = options.workDir.empty() ? makeTempDir() : options.workDir;
    for (auto& [name, text] : options.files)
        writeFile(fs::path(r.workDir) / name, text);
    // The HBA library writes its debug log where its settings file says, by
    // default under /var/log: a run that brings no settings of its own logs
    // into a folder of its own, and the settings file is not one of the
    // files the command wrote.
    const std::string hbaIni = "corbelixconfit.ini";
    const bool ownHbaIni = !options.files.count(hbaIni);
    if (ownHbaIni && !options.noHbaSettings && !fs::exists(fs::path(r.workDir) / hbaIni))
        writeFile(fs::path(r.workDir) / hbaIni, "DEBUGDIR=" + makeTempDir() + "\n");
    // Every run gets simulated controllers of its own unless the test shares a folder.
    std::map<std::string, std::string> env = options.env;
    if (!env.count("TOVRANE_SIM_DIR"))
        env["TOVRANE_SIM_DIR"] = makeTempDir();
    // The run sees a kernel release and host name that no machine has
    // (support/HostMask.c) and a time zone of its own, so that nothing it
    // prints depends on the machine the tests run on.
    if (!env.count("TZ"))
        env["TZ"] = "UTC";
    env["LD_PRELOAD"] = std::string(TOVRANE_HOST_MASK) +
                        (env.count("LD_PRELOAD") && !env["LD_PRELOAD"].empty()
                             ? ":" + env["LD_PRELOAD"]
                             : std::string());
    // A preloaded library (the mask, a wrapper such as faketime) comes ahead
    // of the sanitizer runtime of a sanitizer build, which the runtime would
    // refuse: whatever sanitizer options the run has, it is told not to.
    {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        std::string asan = env.count("ASAN_OPTIONS") ? env["ASAN_OPTIONS"]
                                                     : std::string(inherited ? inherited : "");
        if (asan.find("verify_asan_link_order") == std::string::npos)
            asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
        env["ASAN_OPTIONS"] = asan;
    }
#ifdef TOVRANE_RAID_REDIRECT
    // The tool of this build loads only the RAID access library installed
    // on the system: a run is given the simulated one by name, unless the
    // test names none (an empty TOVRANE_TEST_RAID_LIBRARY).
    if (!env.count("TOVRANE_TEST_RAID_LIBRARY"))
        env["TOVRANE_TEST_RAID_LIBRARY"] = TOVRANE_SIM_RAID_LIBRARY;
    if (!env["TOVRANE_TEST_RAID_LIBRARY"].empty()) {
        const std::string preload = env.count("LD_PRELOAD") ? env["LD_PRELOAD"] : std::string();
        env["LD_PRELOAD"] = std::string(TOVRANE_RAID_REDIRECT) + (preload.empty() ? "" : ":" + preload);
    }
#endif
    std::vector<std::string> argv;
    if (ownVarLogPossibleHere()) {
        r.varLog = options.varLog.empty() ? makeTempDir() : options.varLog;
        argv = withOwnVarLog(r.varLog);
    }
    argv.insert(argv.end(), options.wrapper.begin(), options.wrapper.end());
    argv.push_back(TOVRANE_BIN);
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::Spawned spawned;
    r.exitCode = runProcess(argv, r.workDir, env, options.stdinText, r.out, r.err,
                            options.timeoutSeconds, &spawned);
    r.signal = spawned.signal;
    r.timedOut = spawned.timedOut;
    for (auto& entry : fs::recursive_directory_iterator(r.workDir)) {
        std::string name = fs::relative(entry.path(), r.workDir).string();
        if (entry.is_regular_file() && !(ownHbaIni && name == hbaIni))
            r.files[name] = readFile(entry.path());
    }
    return r;
}

std::string xmlProblems(const std::string& text) {
    std::string out, err;
    int rc = runProcess({"xmllint", "--noout", "-"}, ".", {}, text, out, err);
    return rc == 0 ? std::string() : ("xmllint: " + err);
}

std::string xmlUnescape(const std::string& text) {
    return testsupport::xmlUnescape(text);
}

std::string payload(const std::string& out) {
    static const std::string open = "<string>\n";
    static const std::string close = "</string></list>";
    auto a = out.find(open);
    auto b = out.rfind(close);
    if (a == std::string::npos || b == std::string::npos || b < a + open.size())
        return {};
    return xmlUnescape(out.substr(a + open.size(), b - a - open.size()));
}

std::string hostIndependentPayload(const std::string& out) {
    return golden::hostMasked(payload(out));
}

std::vector<nlohmann::json> transcript(const std::string& simDir) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(fs::path(simDir) / "transcript.jsonl");
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string goldenMismatch(const std::string& name, const std::string& text) {
    return golden::mismatch(fs::path(TOVRANE_GOLDEN_DIR) / name, text);
}

}  // namespace e2e
