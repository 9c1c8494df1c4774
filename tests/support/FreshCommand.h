// The command text of a run as main builds it, from a fresh run's parser
// state: for the tests, fuzz targets and benchmarks that parse many commands
// in one process, where one run's scanner start state, help flags and drive
// group count would otherwise leak into the next.
#pragma once

#include <string>
#include <vector>

#include "cli/Thm/TaskhandManager.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"

namespace testsupport {

// `args` starts with the program name.
inline std::string freshCommandText(std::vector<std::string> args) {
    _gmwcliHelp = false;
    _gbIsMWCli = false;
    g_yacc_DGCount = 0;
    g_yacc_enclosure = 65535;
    resetLexerState();
    ThPrint::getInstance()->setDisplayValue(DISPLAY_VALUE_SCREEN);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string text;
    bool nolog = false;
    prepareCommandText(static_cast<int>(args.size()), argv.data(), text, nolog);
    return text;
}

}  // namespace testsupport
