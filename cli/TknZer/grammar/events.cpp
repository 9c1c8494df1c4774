#include "cli/TknZer/grammar/events.h"

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

void evtSnapdump(int verb) {
    setVerb(verb);
    setProcessor(TOKEN_CPID_SNAPDUMP);
}

void evtDiagBuffer(int operation) {
    addAttribute(operation, "");
    setVerb(TOKEN_DB);
    setProcessor(TOKEN_CPID_DIAG_BUFF);
}

void evtDpmStat(int verb, const char* type) {
    addAttribute(TOKEN_RAID_TYPE, type);
    setVerb(verb);
    setProcessor(TOKEN_CPID_DPM);
}

void evtRepair(int verb, int operation, bool force) {
    addAttribute(operation, "");
    addAttribute(TOKEN_REPAIR, "");
    if (force)
        addAttribute(TOKEN_FORCE, "");
    setVerb(verb);
    setProcessor(TOKEN_CPID_NVME_ERROR_HANDLER);
}
