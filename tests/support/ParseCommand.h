// Runs a command line through the tool's argument handling and tokenizer, in
// process, and hands back the parsed command and what the grammar printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct Parsed {
    int verb = 0;
    int cpid = 0;
    int objType = 0;
    int writer = 0;
    unsigned pageSize = 0;
    bool dummy = false;  // the text did not parse; the help on help was parsed instead
    bool ok = false;     // a token list came back
    std::vector<std::pair<int, std::string>> attrs;
    std::string text;      // the normalised command text the scanner saw
    std::string messages;  // what the grammar printed (standard output), XML-escaped
};

// `args` are the arguments after the program name, as a shell would split them.
// Every call starts from a fresh run's state.
Parsed parseCommand(const std::vector<std::string>& args);

}  // namespace testsupport
