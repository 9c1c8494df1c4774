/*
 * Fills in the verb and processor of system-wide commands; the three help tags share one key, so
 * only their order tells them apart.
 */
#include "cli/TknZer/grammar/system.h"

#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

void sysHelp(int firstTag, int secondTag, int thirdTag) {
    setVerb(TOKEN_HELP_MWCLI);
    setProcessor(TOKEN_CPID_HELP);
    for (int tag : {firstTag, secondTag, thirdTag})
        addAttribute(TOKEN_HELP_TAG, std::to_string(tag));
}

void sysCommand(int verb, int processorId) {
    cmdObjectP->setMWCLI(1);
    setVerb(verb);
    setProcessor(processorId);
}
