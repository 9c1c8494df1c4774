// What the fuzz targets that parse many commands in one process share: the
// command text of a run as main builds it, from a fresh parser state.
#pragma once

#include <string>
#include <vector>

#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"

// `args` starts with the program name.
inline std::string freshCommandText(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    _gmwcliHelp = false;
    _gbIsMWCli = false;
    g_yacc_DGCount = 0;
    g_yacc_enclosure = 65535;
    resetLexerState();
    std::string text;
    bool nolog = false;
    prepareCommandText(static_cast<int>(args.size()), argv.data(), text, nolog);
    return text;
}
