// The run manager: frames one run of the tool.
#pragma once

#include <string>

#include "libmods/PelUtil/RunFlags.h"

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

  private:
    TaskhandManager() = default;
};

// main's handling of its arguments: the help synonyms become "h", "nolog"
// turns the debug log off, and the arguments are joined (a first "-v" or "v"
// reads "version"; none at all ask for the help on help) and normalised.
// Returns 0, or 1 when the text cannot be built.
int prepareCommandText(int argc, char** argv, std::string& commandText, bool& nolog);
