/*
 * Reads the sweeps' tables and command line, shares their runs out among threads, and decides
 * which rows of expectations may stand. refusalOf returns at the first rule a row breaks, with
 * toldRow, toldTexts and leftToMend reading the start of its reason; toldMissing holds a told
 * row's texts against a run's output. Both answer with the problem as text, "" for none. No state
 * is kept between calls.
 */
#include "tests/sweep/SweepCommon.h"

#include <fnmatch.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace sweep {

// An empty field between two tabs is kept, but not one after a last tab: "a\t\tb" gives three
// fields, "a\t" one and an empty line none. Check the size before reading a late column.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Rows are added after those `rows` already holds, and nothing here checks their number of
// columns.
bool readRows(const std::string& path, std::vector<std::vector<std::string>>& rows) {
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        rows.push_back(splitTabs(line));
    }
    return true;
}

bool matches(const std::string& pattern, const std::string& text) {
    // With no flags, `*` also crosses a slash and takes in a leading dot. The pattern must come
    // first.
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

void parseOptions(int argc, char** argv, const char* usage, Options& o) {
    auto fail = [&]() {
        std::cerr << usage;
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--full") {
            o.full = true;
            continue;
        }
        // Each option but --full takes the next word, so one that ends the line fails here, before
        // a value is read.
        if (i + 1 >= argc)
            fail();
        const std::string value = argv[++i];
        if (a == "--jobs")
            o.jobs = static_cast<unsigned>(std::stoul(value));
        else if (a == "--only")
            o.only = value;
        else if (a == "--tool")
            o.tool = std::filesystem::absolute(value).string();  // runs start elsewhere
        else if (a == "--timeout")
            o.timeout = std::stoi(value);
        else if (o.files.count(a))
            o.files[a] = value;
        else
            fail();
    }
}

// The threads share one counter, so a slow run holds up only its own thread. `work` must bear
// calls from several threads at once, and an exception that leaves it ends the program. With jobs
// 0 no thread starts and nothing is called.
void runPool(unsigned jobs, size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) {
        threads.emplace_back([&]() {
            // The increment hands back the old value in one atomic step, so no index goes to two
            // threads.
            for (size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    // The threads hold references to `next`, `count` and `work`, so they must end before this
    // returns.
    for (std::thread& t : threads)
        t.join();
}

bool leftToMend(const std::string& reason) { return reason.rfind("left:", 0) == 0; }

bool toldRow(const std::string& reason) {
    return reason.rfind("told:", 0) == 0;
}

std::vector<std::string> toldTexts(const std::string& reason) {
    std::vector<std::string> out;
    if (!toldRow(reason))
        return out;
    // Five is the length of "told:". From `told: "a b" "c" why` the loop takes a b and c, then
    // stops at the w.
    size_t at = 5;
    for (;;) {
        while (at < reason.size() && reason[at] == ' ')
            ++at;
        if (at >= reason.size() || reason[at] != '"')
            break;
        const size_t close = reason.find('"', at + 1);
        // A quote left open, or an empty text that every output holds,
        // tells nothing: the row quotes nothing whole.
        if (close == std::string::npos || close == at + 1)
            return {};
        out.push_back(reason.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return out;
}

std::string toldMissing(const std::vector<std::string>& texts, const std::string& out,
                        int exitCode) {
    if (texts.empty())
        return "the row quotes no text";
    if (exitCode == 0)
        return "the run exits 0";
    for (const std::string& text : texts) {
        if (out.find(text) == std::string::npos)
            return "the output lacks \"" + text + "\"";
    }
    return "";
}

std::string refusalOf(const std::string& request, const std::string& fault,
                      const std::string& check, const std::vector<std::string>& forms,
                      const std::string& reason) {
    for (const std::string& form : forms) {
        if (form != "short" && form != "records" && form != "full")
            return "its sixth column names the form \"" + form +
                   "\"; the forms are short, records and full";
    }
    if (reason.empty())
        return "it gives no reason";
    // A refused command that goes on, or changes anything, lies whatever
    // the fault: no row, not even one left to mend, excuses it, and a row
    // whose check would take it in (`*`) is refused with it.
    for (const char* refused : {"state:refusal", "state:refusal-changed", "refusal"}) {
        // The row's check is the pattern here, so "state*" and "*" are caught as well as the plain
        // names.
        if (matches(check, refused))
            return "a refused command's findings are lies no row excuses, and \"" + check +
                   "\" takes in \"" + refused + "\"";
    }
    // A write of bytes the firmware never gave is a lie whatever the
    // output says: only a row left to mend names it.
    if (matches(check, "write-after-cut") && !leftToMend(reason))
        return "a write of a record after a cut read of it is a lie no row excuses, and \"" +
               check + "\" takes it in";
    const bool told = toldRow(reason);
    if (told && toldTexts(reason).empty())
        return "a told row quotes each text the output must hold: told: \"TEXT\" ...";
    if (told && check != "state:unlike" && check != "state:after-read")
        return "a told row excuses only a change that cannot be taken back after a write "
               "(state:unlike, state:after-read), not \"" +
               check + "\"";
    if (check.rfind("state", 0) != 0)
        return "";
    // The kind starts at the seventh character: "state:" alone has six and is turned away.
    if (check == "state" || check.size() < 7 || check[5] != ':')
        return "a state row names the kind it excuses (state:partial)";
    const std::string kind = check.substr(6);
    // The call follows the `#`: "0x01020200#*" gives 0x01020200 and may stand. Without a `#` the
    // whole text is the name.
    const std::string name = request.substr(0, request.find('#'));
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
        return "a state row names its request, not \"" + request + "\"";
    if (fault.empty() || fault == "*")
        return "a state row names its fault, not \"" + fault + "\"";
    if (kind == "partial" || told)
        return "";
    if (!leftToMend(reason))
        return "only a partial change may be excused, not \"" + kind +
               "\": a Success that is not the clean change, a change after a failed read "
               "and a change to another object are lies";
    // The kinds are compared as plain text, so a left row with "state:un*" finds none and is
    // refused below.
    for (const char* known : {"success", "another", "after-read", "read", "unlike"}) {
        if (kind == known)
            return "";
    }
    return "a state row names one kind, not \"" + kind + "\"";
}

}  // namespace sweep
