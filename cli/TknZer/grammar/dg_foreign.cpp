#include "cli/TknZer/grammar/dg_foreign.h"

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

namespace {

void addAllDgs(bool all) {
    if (all)
        addAttribute(TOKEN_OBJ_DG, std::to_string(TOKEN_OBJ_ALL));
}

}  // namespace

void dgCommand(bool all, int verb, int processorId) {
    addAllDgs(all);
    setVerb(verb);
    setProcessor(processorId);
}

void dgAddMirror(bool all, const std::string& source, bool force) {
    setVerb(TOKEN_ADD);
    setProcessor(TOKEN_CPID_DG_MIRROR);
    addAllDgs(all);
    addAttribute(TOKEN_SOURCE_PATH, source);
    if (force)
        addAttribute(TOKEN_FORCE, "");
}
