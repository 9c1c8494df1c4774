// End-to-end harness: runs the real tovrane binary in a fresh temporary working
// directory and hands the test its standard output, standard error, exit code
// and the files the run left behind.
//
// Golden files live in tests/e2e/golden. Run the tests with
// TOVRANE_UPDATE_GOLDEN=1 to rewrite them from the current output after an
// intended change, then review the diff before committing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

struct RunResult {
    std::string out;                           // standard output
    std::string err;                           // standard error
    int exitCode = -1;                         // 0-255, or -1 when killed by a signal
    int signal = 0;                            // the signal that ended it, 0 when none
    bool timedOut = false;                     // killed at the deadline of RunOptions
    std::string workDir;                       // the directory the run started in
    std::map<std::string, std::string> files;  // files in workDir after the run, by relative path
    // The folder the run saw as /var/log (run as root, where a mount
    // namespace of its own can be had); empty when it saw the machine's.
    std::string varLog;
};

struct RunOptions {
    std::map<std::string, std::string> env;    // added to (or replacing) the environment
    std::map<std::string, std::string> files;  // created in the working directory first
    std::string stdinText;                     // fed to standard input
    std::string workDir;                       // reuse this directory instead of a fresh one
    std::vector<std::string> wrapper;          // run under this command, e.g. {"faketime", "..."}
    // When not 0: a run still going after this many seconds is killed (with
    // whatever it started), so that a run that hangs fails its test instead
    // of holding it up. It bounds a hang, it times nothing.
    int timeoutSeconds = 0;
    // The folder the run sees as /var/log, where it can have one of its own
    // (ownVarLogPossible); empty for a fresh one.
    std::string varLog;
    // No settings file of the HBA library is written in the working folder
    // for the run, so that the library looks for one in /var/log. Only with
    // a /var/log of the run's own: the library logs there without one.
    bool noHbaSettings = false;
};

// A run can be given a /var/log of its own here (root, with a mount
// namespace of its own).
bool ownVarLogPossible();

// The arguments with "{F}" in each written as `name`: one table of commands
// that take a file serves every name a test tries.
std::vector<std::string> withFileName(const std::vector<std::string>& args, const std::string& name);

// Runs tovrane with the arguments (without the program name).
RunResult run(const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh, empty temporary directory that is removed when the test program ends.
std::string makeTempDir();

// Empty when the text is one well-formed XML document, else the checker's complaint.
std::string xmlProblems(const std::string& text);

// The text between the envelope's opening and closing lines, XML entities decoded.
std::string payload(const std::string& out);

// Decodes the five predefined XML entities.
std::string xmlUnescape(const std::string& text);

// The payload with the host's operating-system text (which differs between
// machines) written as "<os>", in the text and in the JSON status block, so
// that golden files hold across hosts.
std::string hostIndependentPayload(const std::string& out);

// The simulator's request transcript of a state folder, one object per request.
std::vector<nlohmann::json> transcript(const std::string& simDir);

// Compares text with the golden file `name`; rewrites it under TOVRANE_UPDATE_GOLDEN=1.
// Returns an empty string on a match, else a description of the first difference.
std::string goldenMismatch(const std::string& name, const std::string& text);

}  // namespace e2e

// Every run's standard output must be one well-formed XML document.
#define EXPECT_XML_OK(result) EXPECT_EQ(::e2e::xmlProblems((result).out), "") << (result).out

// With J the payload must be exactly one JSON document; yields it.
#define EXPECT_ONE_JSON(result, doc)                                                   \
    do {                                                                               \
        EXPECT_XML_OK(result);                                                         \
        try {                                                                          \
            doc = nlohmann::json::parse(::e2e::payload((result).out));                 \
        } catch (const std::exception& ex) {                                           \
            ADD_FAILURE() << "payload is not one JSON document: " << ex.what() << "\n" \
                          << ::e2e::payload((result).out);                             \
        }                                                                              \
    } while (0)

#define EXPECT_GOLDEN(name, text) EXPECT_EQ(::e2e::goldenMismatch(name, text), "")
