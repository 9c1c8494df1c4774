// The run manager: frames one run of the tool.
#pragma once

#include <string>

#include "cli/TknZer/Token.h"

class CmdObject;
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/TvTypes.h"

// Run flags, set at most once per run and read by other subsystems.
extern bool _gmwcliHelp;  // help was asked for after the first argument
extern bool token_C_All;  // the command names all controllers (/call)

class TaskhandManager {
  public:
    static TaskhandManager* getInstance();

    // The command text the scanner expects: a blank after every path slash
    // before the first "=", and after a path letter followed by digits; in
    // help mode every digit run of the path becomes one x. A text holding
    // " -f " passes unchanged. Always 0.
    int createCmdString(char* inputStr, std::string& outputStr);

    // Runs one command text inside the XML envelope: parse, output options,
    // one copy per named controller, dispatch. 0, -1 for a failure found
    // here, else dispatch's status. A null cmdObjPtr has one created.
    int process(const std::string& cliOption, CmdObject* cmdObjPtr);

    // The output options among the tokens of a parsed command: page sets the
    // page-break count of the print service, logfile moves output off the
    // screen, nolog silences the older loggers and file output. 0, or -1 when
    // an option lacked its value.
    int handleTokens(TokenList* tokenListPtr);

    // Prints a "Command Status" block (no response data) with the writer of
    // the run; 255 as the display id leaves the "Controller" member out, as
    // does a command for all controllers. Always 0.
    int handleOuput(int retCode, std::string opStat, U8 adpDisplayId);

  private:
    TaskhandManager() = default;
};

// The print service's output switches.
void DISABLE_SCREEN_OUTPUT();
void DISABLE_FILE_OUTPUT();
void ENABLE_FILE_OUTPUT();

// Runs the exit clean-up on every return path of main.
class TaskhandCleaner {
  public:
    virtual ~TaskhandCleaner();
};

// main's handling of its arguments: the help synonyms become "h", "nolog"
// turns the debug log off, and the arguments are joined (a first "-v" or "v"
// reads "version"; none at all ask for the help on help) and normalised.
// Returns 0, or 1 when the text cannot be built.
int prepareCommandText(int argc, char** argv, std::string& commandText, bool& nolog);

// The command text as the debug log may show it, after prepareCommandText:
// built the same way from the arguments with every secret masked first.
std::string loggedCommandText(int argc, char** argv);
