// What the sweeps share besides running and judging: their tables (tab-
// separated rows), their options, their patterns of known findings and the
// pool their runs go through.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sweep {

std::vector<std::string> splitTabs(const std::string& line);
std::vector<std::string> splitWords(const std::string& text);

// The rows of a table, leaving out empty lines and # comments; false when
// the file cannot be read.
bool readRows(const std::string& path, std::vector<std::vector<std::string>>& rows);

// A shell pattern of the expectations files.
bool matches(const std::string& pattern, const std::string& text);

// Why a row of the fault sweep's expectations cannot stand ("" when it
// can). A state row names its kind ("state:partial"), its request (no
// wildcard before the call) and its fault (not `*`), and only a partial
// change may be excused; a row whose reason starts "left:" may name a lie
// of another kind, as a fault of the tool not mended yet. No row may take
// in a finding of a refused command (state:refusal, state:refusal-changed,
// refusal), left to mend or not, and only a row left to mend may name a
// write of a record after a cut read of it (write-after-cut). A told row
// (toldTexts) is a state row of kind unlike or after-read alone. The forms
// are those of the sweep.
std::string refusalOf(const std::string& request, const std::string& fault,
                      const std::string& check, const std::vector<std::string>& forms,
                      const std::string& reason);

// Whether a row's reason marks a fault of the tool left to mend.
bool leftToMend(const std::string& reason);

// The texts a row's reason quotes after "told:" (`told: "TEXT" "TEXT" why`),
// each a text the faulted run's output must hold for the row to excuse it:
// a change that no request takes back, which the failure's rows say stays.
// Empty for any other reason (and for a "told:" that quotes nothing whole).
std::vector<std::string> toldTexts(const std::string& reason);
bool toldRow(const std::string& reason);

// Why a told row's texts do not excuse a run ("the output lacks \"TEXT\"",
// "the run exits 0"), "" when its output holds every one and it failed.
std::string toldMissing(const std::vector<std::string>& texts, const std::string& out,
                        int exitCode);

// The options every sweep takes: --full, --jobs N, --only TEXT, --tool PATH,
// --timeout S, and the files it names (--commands FILE, ...).
struct Options {
    bool full = false;
    unsigned jobs = 0;
    std::string only;
    std::string tool;
    int timeout = 120;
    std::map<std::string, std::string> files;  // "--commands" -> its path; the defaults given
};

// Fills `o` (holding its defaults) from the command line; prints `usage` and
// exits 2 on anything else.
void parseOptions(int argc, char** argv, const char* usage, Options& o);

// Calls work(i) for every i below count on `jobs` threads, and returns once
// all have ended.
void runPool(unsigned jobs, size_t count, const std::function<void(size_t)>& work);

}  // namespace sweep
