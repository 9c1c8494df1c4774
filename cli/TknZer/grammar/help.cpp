#include "cli/TknZer/grammar/help.h"

#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

namespace {

void helpCommand() {
    setVerb(TOKEN_HELP_MWCLI);
    setProcessor(TOKEN_CPID_HELP);
}

}  // namespace

void addHelpTag(int tag) {
    addAttribute(TOKEN_HELP_TAG, std::to_string(tag));
}

void helpRequest(int kindTag) {
    addHelpTag(kindTag);
    helpCommand();
}

void helpOnHelpWord() {
    addAttribute(TOKEN_HELP_HELP, std::to_string(TOKEN_HELP_HELP));
}

void helpOnHelp() {
    helpOnHelpWord();
    helpCommand();
}

void versionRequest() {
    addAttribute(TOKEN_CLIVERSION, std::to_string(TOKEN_CLIVERSION));
    helpCommand();
}
