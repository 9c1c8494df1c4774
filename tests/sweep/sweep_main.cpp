// The fault sweep: each command of commands.tsv runs once cleanly, then once
// for each request of its clean run failed by the simulated firmware, and
// every run must stay whole and honest (see README.md). Prints a table of
// what failed and a summary; exits 1 when a finding is not in the
// expectations file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/sweep/SweepCommon.h"
#include "tests/sweep/SweepHosts.h"
#include "tests/sweep/SweepJudge.h"
#include "tests/sweep/SweepRun.h"

using nlohmann::json;

namespace {

struct Command {
    size_t row = 0;        // its place in the table, which picks its faults in turn
    std::string scenario;  // a path, or "" for the built-in host
    std::vector<std::string> args;
    std::string text;      // the words joined, as the table names it
    std::vector<sweep::MadeFile> files;             // made in the working folder first
    std::vector<std::vector<std::string>> before;   // run cleanly first, in order
    std::string problem;   // why the command cannot run as the table says
    bool refused = false;  // a row of the refusals: it must fail and change nothing
    std::string shows;     // the text its clean refusal shows
};

// The folder a command's runs start from, made when first wanted and made
// again once it is older than the operations it may have started last.
struct Seed {
    std::mutex lock;
    std::string dir;
    std::chrono::steady_clock::time_point made;
    std::vector<std::string> old;  // earlier folders, which runs may still copy
};
constexpr std::chrono::minutes kSeedAge{10};

struct Known {
    std::string command, target, fault, check, reason;
    std::vector<std::string> forms;  // the forms it applies to; empty: every form
    size_t line = 0;     // in the expectations file
    int seen = 0;
    bool tried = false;  // a run of this form met its command, request and fault
    bool left = false;   // a fault of the tool not mended yet
    // A told row's texts: it excuses only a failed run whose output holds each.
    std::vector<std::string> told{};
};

// The faulted runs each whole sweep must make at the least: fewer means
// that faults or commands went missing, and a sweep that tries little
// proves little.
const std::map<std::string, size_t> kFloors = {
    {"short", 26100}, {"records", 8500}, {"full", 25000}};
// The refused commands' own floor (the short and full forms run them; a
// sample runs them all, its floor halved).
const std::map<std::string, size_t> kRefusalFloors = {{"short", 950}, {"full", 9000}};

// The shared options, --records: only the record faults of the change
// commands, and --sample N: only every N-th command of the table (the
// sanitizer build's share of the sweep).
struct Options : sweep::Options {
    bool records = false;
    size_t sample = 1;
};
using sweep::splitWords;

const std::string& commandsFile(const Options& o) { return o.files.at("--commands"); }
const std::string& expectationsFile(const Options& o) { return o.files.at("--expectations"); }
const std::string& refusalsFile(const Options& o) { return o.files.at("--refusals"); }

// A scenario that is a JSON Patch (an array) is applied to the built-in
// host; the result is written to `work`, once per file.
std::string scenarioOf(const Options& o, const std::string& name, const std::string& work,
                       std::string& problem) {
    const std::string path = std::string(TOVRANE_FIXTURES) + "/sim/" + name;
    std::ifstream in(path);
    json doc;
    try {
        doc = json::parse(in);
    } catch (const std::exception& ex) {
        problem = "the scenario " + name + " does not read: " + ex.what();
        return path;
    }
    if (!doc.is_array())
        return path;
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    const std::string out = work + "/" + flat;
    if (std::ifstream(out))
        return out;
    const json host = sweep::patchedBuiltInHost(o.tool, doc, o.timeout, problem);
    if (!host.is_null())
        std::ofstream(out) << host.dump(2);
    return out;
}

// The columns after the words: the files to make ("name=maker ...", or -)
// and the commands to run first ("words; words", or -).
void setupOf(const std::vector<std::string>& row, Command& c) {
    if (row.size() > 2 && row[2] != "-") {
        for (const std::string& entry : splitWords(row[2])) {
            const size_t eq = entry.find('=');
            sweep::MadeFile f;
            if (eq == std::string::npos || eq == 0 ||
                !sweep::makeFile(entry.substr(eq + 1), f.bytes)) {
                c.problem = "no file can be made for " + entry;
                continue;
            }
            f.name = entry.substr(0, eq);
            c.files.push_back(f);
        }
    }
    if (row.size() > 3 && row[3] != "-") {
        std::istringstream in(row[3]);
        for (std::string one; std::getline(in, one, ';');) {
            std::vector<std::string> words = splitWords(one);
            if (!words.empty())
                c.before.push_back(words);
        }
    }
}

std::vector<Command> loadCommands(const Options& o, const std::string& work) {
    std::vector<std::vector<std::string>> rows;
    if (!sweep::readRows(commandsFile(o), rows)) {
        std::cerr << "cannot read " << commandsFile(o) << "\n";
        std::exit(2);
    }
    std::vector<Command> out;
    size_t position = 0;
    for (const auto& row : rows) {
        if (row.size() < 2 || position++ % o.sample != 0)
            continue;
        Command c;
        c.args = splitWords(row[1]);
        c.text = row[1];
        c.row = position - 1;
        if (!o.only.empty() && c.text.find(o.only) == std::string::npos)
            continue;
        if (row[0] != "-")
            c.scenario = scenarioOf(o, row[0], work, c.problem);
        setupOf(row, c);
        out.push_back(c);
    }
    return out;
}

// A word of the refusals' table: `\xHH` is the byte HH (a CR, FF or VT
// that no table column can hold as it is, and that splits no word here),
// `\\` a backslash, and `{sparse:N}` the path of a sparse file of N bytes
// made once in `work`, so that a file whose size alone is refused costs
// nothing to copy or to hold. "" with `problem` set when it cannot be made.
std::string refusedWord(const std::string& word, const std::string& work, std::string& problem) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (word.compare(i, 2, "\\x") == 0 && i + 3 < word.size() &&
                   std::isxdigit(static_cast<unsigned char>(word[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(word[i + 3]))) {
            out += static_cast<char>(std::stoi(word.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (word.compare(i, 8, "{sparse:") == 0 && word.find('}', i) != std::string::npos) {
            const size_t close = word.find('}', i);
            const std::string size = word.substr(i + 8, close - i - 8);
            char* rest = nullptr;
            const unsigned long long bytes = std::strtoull(size.c_str(), &rest, 10);
            const std::string path = work + "/sparse-" + size + ".bin";
            if (size.empty() || *rest != '\0' || (!std::ofstream(path, std::ios::app)) ||
                ::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0)
                problem = "no sparse file of " + size + " bytes can be made";
            out += path;
            i = close;
        } else {
            out += word[i];
        }
    }
    return out;
}

// The refusals' rows: the columns of commands.tsv (the files and the
// commands before given, or -) and the text the refusal shows. They run in
// every form but the records', each whatever the sample.
std::vector<Command> loadRefusals(const Options& o, const std::string& work) {
    std::vector<Command> out;
    std::vector<std::vector<std::string>> rows;
    if (o.records)
        return out;
    if (!sweep::readRows(refusalsFile(o), rows)) {
        std::cerr << "cannot read " << refusalsFile(o) << "\n";
        std::exit(2);
    }
    size_t position = 0;
    for (const auto& row : rows) {
        Command c;
        c.row = position++;
        c.refused = true;
        c.text = row.size() > 1 ? row[1] : "";
        if (row.size() < 5 || row[4].empty()) {
            c.problem = "a refusal's row has five columns, the last the text it shows";
        } else {
            c.shows = row[4];
            for (const std::string& word : splitWords(row[1]))
                c.args.push_back(refusedWord(word, work, c.problem));
            if (row[0] != "-")
                c.scenario = scenarioOf(o, row[0], work, c.problem);
            setupOf(row, c);
        }
        if (o.only.empty() || c.text.find(o.only) != std::string::npos)
            out.push_back(c);
    }
    return out;
}

// The expectations' rows; a row that cannot stand (sweep::refusalOf) stops
// the sweep before any run, naming it.
std::vector<Known> loadKnown(const Options& o) {
    std::ifstream in(expectationsFile(o));
    std::vector<Known> out;
    bool refused = false;
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> row = sweep::splitTabs(line);
        if (row.size() < 5) {
            std::printf("%s:%zu: a row has five or six columns: %s\n", expectationsFile(o).c_str(),
                        number, line.c_str());
            refused = true;
            continue;
        }
        Known k{row[0], row[1], row[2], row[3], row[4],
                row.size() > 5 ? splitWords(row[5]) : std::vector<std::string>()};
        k.line = number;
        k.left = sweep::leftToMend(k.reason);
        k.told = sweep::toldTexts(k.reason);
        const std::string why = sweep::refusalOf(k.target, k.fault, k.check, k.forms, k.reason);
        if (!why.empty()) {
            std::printf("%s:%zu: the row for \"%s\" (%s, %s, %s) is refused: %s\n",
                        expectationsFile(o).c_str(), number, k.command.c_str(), k.target.c_str(),
                        k.fault.c_str(), k.check.c_str(), why.c_str());
            refused = true;
        }
        out.push_back(k);
    }
    if (refused)
        std::exit(1);
    return out;
}

struct Job {
    size_t command;
    sweep::Target target;
    sweep::Fault fault;
};

struct Row {
    std::string command, target, fault, check, detail;
    const Known* known = nullptr;
    std::string kind;  // a state finding's
    bool stale = false;  // a known row no longer met, not a finding of a run
};

// The record form's runs of one change command: the first call of each
// request that reads data, for each size of area it reads into (a list's
// count and then the list, a page's header and then the page), each with
// every record fault (empty, cut at 8, cut at half). A call the overview
// made as often is discovery's; one beyond is the command's own.
struct RecordJob {
    Job job;
    bool own;
};
std::vector<RecordJob> recordJobsOf(size_t index, const std::vector<sweep::Target>& discovery,
                                    const std::vector<json>& transcript,
                                    const std::vector<json>& hvkTranscript) {
    // One opcode may read several records by its mailbox (the automatic
    // configuration's parameters and the ones it supports): each record the
    // tool writes back is cut apart.
    using Key = std::tuple<bool, std::string, unsigned, std::string>;
    std::map<Key, int> before;
    for (const sweep::Target& t : discovery)
        ++before[Key{t.hvk, t.request, t.length, t.record}];
    std::vector<sweep::Target> targets = sweep::targetsOf(transcript);
    const std::vector<sweep::Target> hvk = sweep::hvkTargetsOf(hvkTranscript);
    targets.insert(targets.end(), hvk.begin(), hvk.end());
    std::vector<RecordJob> out;
    std::map<Key, int> calls;
    std::set<std::pair<Key, bool>> seen;
    for (const sweep::Target& t : targets) {
        const Key key{t.hvk, t.request, t.length, t.record};
        const bool own = ++calls[key] > before[key];
        if (!seen.insert({key, own}).second)
            continue;
        for (const sweep::Fault& f : sweep::recordFaultsFor(t))
            out.push_back({{index, t, f}, own});
    }
    return out;
}

// The short and full forms' runs of command `index` (SweepJudge.h,
// plannedFaults), its faults taken in turn from its place in the table.
std::vector<Job> jobsOf(size_t index, size_t row, const std::vector<sweep::Target>& targets,
                        bool full, bool change, bool several,
                        const std::vector<sweep::Target>& discovery) {
    std::vector<Job> out;
    for (const sweep::Planned& p :
         sweep::plannedFaults(row, targets, full, change, several, discovery))
        out.push_back({index, p.target, p.fault});
    return out;
}

// The words that make a command a report: it changes nothing of the host.
// Any other command must change the host when it runs cleanly, unless the
// expectations say why not.
bool reports(const std::vector<std::string>& args) {
    static const std::set<std::string> kReports = {"show",  "get",     "compare", "query",
                                                   "read",  "preview", "status"};
    return std::any_of(args.begin(), args.end(), [](const std::string& w) {
        std::string lower;
        for (char ch : w)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return kReports.count(lower) != 0;
    });
}

Options parse(int argc, char** argv) {
    Options o;
    o.tool = TOVRANE_BIN;
    o.files = {{"--commands", SWEEP_DIR "/commands.tsv"},
               {"--expectations", SWEEP_DIR "/expectations.tsv"},
               {"--refusals", SWEEP_DIR "/refusals.tsv"},
               {"--findings", ""},
               {"--unlisted", ""}};
    // --records is this sweep's own; the rest are every sweep's.
    const char* usage =
        "usage: tovrane-sweep [--full | --records] [--sample N] [--jobs N] [--only TEXT]\n"
        "                     [--tool PATH] [--commands FILE] [--expectations FILE]\n"
        "                     [--refusals FILE] [--timeout S]\n"
        "                     [--findings FILE] [--unlisted FILE]\n";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (i > 0 && word == "--records") {
            o.records = true;
        } else if (i > 0 && word == "--sample" && i + 1 < argc) {
            const long n = std::strtol(argv[++i], nullptr, 10);
            if (n < 1) {
                std::cerr << usage;
                std::exit(2);
            }
            o.sample = static_cast<size_t>(n);
        } else {
            rest.push_back(argv[i]);
        }
    }
    sweep::parseOptions(static_cast<int>(rest.size()), rest.data(), usage, o);
    if (o.full && o.records) {
        std::cerr << usage;
        std::exit(2);
    }
    if (o.jobs == 0)
        o.jobs = std::max(2u, std::thread::hardware_concurrency() / (o.full ? 1 : 3));
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();
    const std::string form = o.full ? "full" : o.records ? "records" : "short";
    const bool whole = o.sample == 1 && o.only.empty();
    const std::string work = sweep::freshDir();
    std::vector<Command> commands = loadCommands(o, work);
    const std::vector<Command> refusals = loadRefusals(o, work);
    const size_t refused = refusals.size();
    commands.insert(commands.end(), refusals.begin(), refusals.end());
    std::vector<Known> known = loadKnown(o);
    std::vector<Seed> seeds(commands.size());

    std::mutex lock;
    std::vector<Row> rows;
    std::vector<std::vector<json>> clean(commands.size());
    std::vector<std::vector<json>> cleanHvk(commands.size());
    std::vector<Job> jobs;
    std::atomic<size_t> runs{0};

    // A row applies to the forms its sixth column names, and a state row
    // to the kind it names.
    auto applies = [&](const Known& k) {
        return k.forms.empty() || std::find(k.forms.begin(), k.forms.end(), form) != k.forms.end();
    };
    // A told row excuses a finding only where the run's output holds its
    // texts (`run`, null for a finding of no run, which no told row excuses).
    auto record = [&](const std::string& command, const std::string& target,
                      const std::string& fault, const std::vector<sweep::Finding>& found,
                      const sweep::Outcome* run = nullptr) {
        std::lock_guard<std::mutex> guard(lock);
        for (Known& k : known) {
            if (applies(k) && sweep::matches(k.command, command) &&
                sweep::matches(k.target, target) && sweep::matches(k.fault, fault))
                k.tried = true;
        }
        for (const sweep::Finding& f : found) {
            Row r{command, target, fault, f.check, f.detail, nullptr, f.kind};
            const std::string check = f.kind.empty() ? f.check : f.check + ":" + f.kind;
            std::string missing;
            for (Known& k : known) {
                if (applies(k) && sweep::matches(k.command, command) &&
                    sweep::matches(k.target, target) && sweep::matches(k.fault, fault) &&
                    sweep::matches(k.check, check)) {
                    if (!k.told.empty()) {
                        const std::string lacks =
                            run ? sweep::toldMissing(k.told, run->out, run->exitCode)
                                : std::string("no run is told");
                        if (!lacks.empty()) {
                            missing += "; the row at line " + std::to_string(k.line) +
                                       " excuses it only where a failed run's output holds "
                                       "its text: " +
                                       lacks;
                            continue;
                        }
                    }
                    r.known = &k;
                    ++k.seen;
                    break;
                }
            }
            if (!r.known)
                r.detail += missing;
            rows.push_back(r);
        }
    };
    // The seed folder of command i ("" when it needs none), and why it has
    // none when it should.
    auto seedOf = [&](size_t i, std::string& problem) -> std::string {
        const Command& c = commands[i];
        if (c.files.empty() && c.before.empty())
            return "";
        Seed& s = seeds[i];
        std::lock_guard<std::mutex> guard(s.lock);
        const auto now = std::chrono::steady_clock::now();
        if (s.dir.empty() || (!c.before.empty() && now - s.made > kSeedAge)) {
            if (!s.dir.empty())
                s.old.push_back(s.dir);
            s.dir = sweep::makeSeed(o.tool, c.scenario, c.files, c.before, o.timeout, problem);
            s.made = now;
        }
        if (s.dir.empty() && problem.empty())
            problem = "its host could not be made";
        return s.dir;
    };
    auto pool = [&](const std::function<void(size_t)>& work, size_t count) {
        sweep::runPool(o.jobs, count, work);
    };

    // The clean runs, whose transcripts name the requests to fail, and for
    // each command a run of the overview on the same host, which changes
    // nothing: what the host holds before the command, so that a change
    // command is told by its clean run's end differing from it, and the
    // reads that discovery makes, which the command's own come after.
    std::vector<sweep::StateCheck> states(commands.size());
    std::vector<char> changes(commands.size(), 0);  // written by several threads at once
    std::vector<char> baseline(commands.size(), 0);  // the clean run passed every check
    struct Before {
        std::mutex lock;
        bool made = false;
        json state;
        std::vector<sweep::Target> reads;  // the overview's, RAID and HBA side alike
    };
    // Commands without a seed start from their scenario: one run of the
    // overview serves all of a scenario's.
    std::map<std::string, Before> befores;
    std::vector<std::vector<sweep::Target>> discovery(commands.size());
    for (const Command& c : commands)
        befores[c.scenario];
    auto overview = [&](const Command& c, const std::string& seed, Before& b) {
        const sweep::Outcome run =
            sweep::runTool(o.tool, {"show"}, {c.scenario, json(), seed, json(), true}, o.timeout);
        ++runs;
        b.state = sweep::settledState(run.state);
        b.reads = sweep::targetsOf(run.transcript);
        const std::vector<sweep::Target> hvk = sweep::hvkTargetsOf(run.hvkTranscript);
        b.reads.insert(b.reads.end(), hvk.begin(), hvk.end());
        b.made = true;
    };
    pool(
        [&](size_t i) {
            const Command& c = commands[i];
            std::string problem = c.problem;
            const std::string seed = problem.empty() ? seedOf(i, problem) : "";
            if (!problem.empty()) {
                record(c.text, "-", "-", {{"clean", problem}});
                return;
            }
            Before own;
            Before& before = seed.empty() ? befores.at(c.scenario) : own;
            {
                std::lock_guard<std::mutex> guard(before.lock);
                if (!before.made)
                    overview(c, seed, before);
            }
            const sweep::Outcome run =
                sweep::runTool(o.tool, c.args, {c.scenario, json(), seed, json(), true}, o.timeout);
            ++runs;
            if (c.refused) {
                // A refusal fails with its reason and leaves the host as the
                // overview does; its faulted runs are held to the same.
                const std::vector<sweep::Finding> found =
                    sweep::judgeRefused(c.args, run, before.state, c.shows);
                states[i] = {before.state, before.state};
                baseline[i] = found.empty();
                record(c.text, "-", "-", found);
                clean[i] = run.transcript;
                cleanHvk[i] = run.hvkTranscript;
                discovery[i] = before.reads;
                return;
            }
            std::vector<sweep::Finding> found = sweep::judge(c.args, run);
            states[i] = {before.state, sweep::settledState(run.state)};
            const bool changed = states[i].initial != states[i].clean;
            // A clean run that fails, or a change that changes nothing, is no
            // baseline: its faults are not run.
            if (run.exitCode != 0)
                found.push_back({"clean", "the clean run exits " + std::to_string(run.exitCode) +
                                              " (" + saidBy(c.args, run) + ")"});
            else if (!changed && !reports(c.args))
                found.push_back({"clean", "the clean run changes nothing of the host"});
            baseline[i] = found.empty();
            record(c.text, "-", "-", found);
            clean[i] = run.transcript;
            cleanHvk[i] = run.hvkTranscript;
            changes[i] = run.exitCode == 0 && changed;
            discovery[i] = before.reads;
        },
        commands.size());

    size_t changers = 0;
    if (o.records) {
        // Each change command's own reads with every record fault; the
        // reads discovery makes (those of the overview) with every record
        // fault once on each scenario, shared out among its change commands.
        std::map<std::string, std::vector<size_t>> byScenario;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (changes[i] && baseline[i])
                byScenario[commands[i].scenario].push_back(i);
        }
        for (const auto& group : byScenario) {
            using Key = std::tuple<bool, std::string, unsigned, std::string, std::string>;
            std::map<Key, size_t> order;
            std::set<Key> covered;
            for (size_t pass = 0; pass < 2; ++pass) {
                for (size_t k = 0; k < group.second.size(); ++k) {
                    const size_t i = group.second[k];
                    for (const RecordJob& r : recordJobsOf(i, discovery[i], clean[i], cleanHvk[i])) {
                        const Job& j = r.job;
                        if (r.own) {
                            if (pass == 0)
                                jobs.push_back(j);
                            continue;
                        }
                        const Key key{j.target.hvk, j.target.request, j.target.length,
                                      j.target.record, j.fault.name};
                        const size_t at = order.emplace(key, order.size()).first->second;
                        if ((pass == 1 || at % group.second.size() == k) &&
                            covered.insert(key).second)
                            jobs.push_back(j);
                    }
                }
            }
            changers += group.second.size();
        }
    }
    size_t refusalJobs = 0;
    for (size_t i = 0; i < commands.size() && !o.records; ++i) {
        changers += changes[i] != 0;
        if (!baseline[i])
            continue;
        const size_t from = jobs.size();
        const bool several = sweep::overSeveral(commands[i].args);
        // A refused command is faulted as a change command is: a read it
        // makes at any call may be the one whose failure lets it go on.
        const bool change = changes[i] || commands[i].refused;
        const std::vector<Job> mine = jobsOf(i, commands[i].row, sweep::targetsOf(clean[i]), o.full,
                                             change, several, discovery[i]);
        jobs.insert(jobs.end(), mine.begin(), mine.end());
        const std::vector<Job> hvk =
            jobsOf(i, commands[i].row, sweep::hvkTargetsOf(cleanHvk[i]), o.full, change,
                   several, discovery[i]);
        jobs.insert(jobs.end(), hvk.begin(), hvk.end());
        // The full form cuts every read of a change command in every way too.
        if (o.full && change) {
            for (const auto& targets : {sweep::targetsOf(clean[i]), sweep::hvkTargetsOf(cleanHvk[i])}) {
                for (const sweep::Target& t : targets) {
                    for (const sweep::Fault& f : sweep::recordFaultsFor(t)) {
                        const bool had =
                            std::any_of(jobs.begin() + from, jobs.end(), [&](const Job& k) {
                                return k.target.name() == t.name() && k.target.hvk == t.hvk &&
                                       k.fault.what == f.what;
                            });
                        if (!had)
                            jobs.push_back({i, t, f});
                    }
                }
            }
        }
        // A refusal whose clean run gives nothing to fail proves nothing of
        // its faults: the table names another, or the faults went missing.
        if (commands[i].refused && jobs.size() == from)
            record(commands[i].text, "-", "-",
                   {{"refusal", "the clean run made no request that a fault could fail"}});
        if (commands[i].refused)
            refusalJobs += jobs.size() - from;
    }

    std::fprintf(stderr, "fault sweep: %zu faulted runs\n", jobs.size());
    const size_t faulted = jobs.size();
    size_t unfired = 0;
    pool(
        [&](size_t i) {
            const Job& job = jobs[i];
            const Command& c = commands[job.command];
            json rule = job.target.rule;
            rule.update(job.fault.what);
            std::string problem;
            const std::string seed = seedOf(job.command, problem);
            if (!problem.empty()) {
                record(c.text, job.target.name(), job.fault.name, {{"clean", problem}});
                return;
            }
            // Every run's end is judged from both stand-ins' state.
            sweep::Host host{c.scenario, json(), seed, json(), true};
            const json rules = json::array({rule});
            (job.target.hvk ? host.hvkFaults : host.faults) = rules;
            const sweep::Outcome run = sweep::runTool(o.tool, c.args, host, o.timeout);
            ++runs;
            const std::vector<sweep::Target> side =
                job.target.hvk ? sweep::hvkTargetsOf(cleanHvk[job.command])
                               : sweep::targetsOf(clean[job.command]);
            std::vector<sweep::Finding> found =
                c.refused ? sweep::judgeRefused(c.args, run, states[job.command].initial)
                          : sweep::judge(c.args, run, &states[job.command],
                                         sweep::placeOf(side, job.target));
            for (const json& r : sweep::unfired(run, job.target.hvk, rules)) {
                std::lock_guard<std::mutex> guard(lock);
                ++unfired;
                found.push_back({"fired", "the rule " + r.dump() + " never fired"});
            }
            record(c.text, job.target.name(), job.fault.name, found, &run);
        },
        jobs.size());

    std::error_code ec;
    for (Seed& s : seeds) {
        s.old.push_back(s.dir);
        for (const std::string& dir : s.old) {
            if (!dir.empty())
                std::filesystem::remove_all(dir, ec);
        }
    }
    std::filesystem::remove_all(work, ec);

    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.command, a.target, a.fault, a.check) <
               std::tie(b.command, b.target, b.fault, b.check);
    });
    // A known finding this form would meet and no longer does is a finding
    // too: what it stood for has changed. Only the whole table tells: a row
    // may stand for several commands, of which a part need not meet it. A
    // fault left to mend that no run meets is named only, as a mend made
    // elsewhere takes it away; a rule's firing is left to the runs' timing,
    // and so is a row that names no call ("#*"): which call of a request a
    // fault meets varies from run to run there, so one run need not meet it.
    std::vector<const Known*> untold;
    for (const Known& k : known) {
        const bool anyCall =
            k.target.size() >= 2 && k.target.compare(k.target.size() - 2, 2, "#*") == 0;
        if (!whole || !k.tried || k.seen != 0 || !applies(k) || k.check == "fired" || anyCall)
            continue;
        if (k.left)
            untold.push_back(&k);
        else
            rows.push_back({k.command, k.target, k.fault, k.check,
                            "the expectation is not met any more: " + k.reason, nullptr, "",
                            true});
    }
    size_t fresh = 0, left = 0, excused = 0;
    std::map<std::string, size_t> kinds;
    if (!rows.empty()) {
        std::printf("%-40s %-26s %-14s %-7s %s\n", "command", "request", "fault", "check",
                    "what failed");
        for (const Row& r : rows) {
            const char* mark = !r.known ? "" : r.known->left ? "(left to mend) " : "(known) ";
            std::printf("%-40s %-26s %-14s %-7s %s%s\n", r.command.c_str(), r.target.c_str(),
                        r.fault.c_str(), r.check.c_str(), mark, r.detail.c_str());
            if (!r.known)
                ++fresh;
            else if (r.known->left)
                ++left;
            else
                ++excused;
            if (!r.kind.empty())
                ++kinds[r.kind];
        }
    }
    for (const Known* k : untold)
        std::printf("%s:%zu: left to mend and not told in this run: %s  %s  %s  %s\n",
                    expectationsFile(o).c_str(), k->line, k->command.c_str(), k->target.c_str(),
                    k->fault.c_str(), k->check.c_str());
    // Every finding, for comparing one run of the sweep with another.
    const std::string& findings = o.files.at("--findings");
    if (!findings.empty()) {
        std::ofstream out(findings);
        out << "command\trequest\tfault\tcheck\tkind\ttext\n";
        for (const Row& r : rows)
            out << r.command << '\t' << r.target << '\t' << r.fault << '\t' << r.check << '\t'
                << (r.kind.empty() ? "-" : r.kind) << '\t' << r.detail << '\n';
        if (!out) {
            std::printf("cannot write %s\n", findings.c_str());
            ++fresh;
        }
    }
    // Every finding no row excuses, as a row of the expectations left to
    // mend, so that the table can be brought up to date after a merge by
    // pasting; which of them a mend should excuse instead is judged by hand.
    const std::string& unlisted = o.files.at("--unlisted");
    if (!unlisted.empty()) {
        std::ofstream out(unlisted);
        for (const Row& r : rows) {
            if (r.known || r.stale)
                continue;
            const std::string check = r.kind.empty() ? r.check : r.check + ":" + r.kind;
            std::string reason = r.detail.substr(0, 120);
            std::replace_if(reason.begin(), reason.end(),
                            [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
            out << r.command << '\t' << r.target << '\t' << r.fault << '\t' << check
                << "\tleft: " << reason << '\t' << form << '\n';
        }
        if (!out) {
            std::printf("cannot write %s\n", unlisted.c_str());
            ++fresh;
        }
    }
    // A sweep below its floor tried too little to prove anything; a sample
    // takes its share of the table.
    const size_t floor = whole ? kFloors.at(form)
                               : o.only.empty() ? kFloors.at(form) / (2 * o.sample) : 0;
    if (faulted < floor) {
        std::printf("fault sweep (%s): %zu faulted runs, below the floor of %zu\n", form.c_str(),
                    faulted, floor);
        ++fresh;
    }
    // The refusals run whole in a sample too.
    const size_t refusalFloor =
        o.records || !o.only.empty() ? 0 : kRefusalFloors.at(form) / (o.sample == 1 ? 1 : 2);
    if (refusalJobs < refusalFloor) {
        std::printf("fault sweep (%s): %zu faulted runs of the refusals, below their floor of %zu\n",
                    form.c_str(), refusalJobs, refusalFloor);
        ++fresh;
    }
    std::string byKind;
    for (const auto& [kind, count] : kinds)
        byKind += (byKind.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("fault sweep (%s): %zu commands (%zu of them change the host), %zu runs, %zu "
                "faulted (floor %zu; %zu of them of %zu refusals, floor %zu; %zu faults did not "
                "fire), %zu findings, %zu of them known, "
                "%zu left to mend (%zu rows not told); state findings by kind: %s; %.0f s\n",
                form.c_str(), commands.size(), changers, runs.load(), faulted, floor, refusalJobs,
                refused, refusalFloor, unfired,
                rows.size(), excused, left, untold.size(),
                byKind.empty() ? "none" : byKind.c_str(), seconds);
    return fresh == 0 ? 0 : 1;
}
