/*
 * Completes commands on existing virtual drives by setting verb and processor and appending
 * attributes. The two local helpers carry the shared steps, and each public function fixes the
 * order in which they run.
 */
#include "cli/TknZer/grammar/vd.h"

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

namespace {

void addAllVds(bool all) {
    // When false, nothing is appended here, so which drives are meant must come from elsewhere in
    // the command.
    if (all)
        addAttribute(TOKEN_OBJ_VD, std::to_string(TOKEN_OBJ_ALL));
}

void setCommand(int verb, int processorId) {
    setVerb(verb);
    setProcessor(processorId);
}

}  // namespace

void vdVerb(bool all, int verb, int processorId) {
    addAllVds(all);
    setCommand(verb, processorId);
}

// The expansion processor tells the report from the expansion by this
// attribute, not by the verb.
void vdShowExpansion(bool all) {
    setCommand(TOKEN_ADD, TOKEN_CPID_VD_EXPANSION);
    addAllVds(all);
    addAttribute(TOKEN_SHOW, std::to_string(TOKEN_SHOW));
}

void vdBbmt(bool all, int verb) {
    setCommand(verb, TOKEN_CPID_BBMT);
    addAllVds(all);
    addAttribute(TOKEN_BBMT, "");
}

void vdExpand(bool all, bool expandArray, const std::string& size) {
    // Shares verb and processor with vdShowExpansion; here a size is appended and no show
    // attribute.
    setCommand(TOKEN_ADD, TOKEN_CPID_VD_EXPANSION);
    // This flag goes in ahead of the /vall attribute and the size.
    if (expandArray)
        addAttribute(TOKEN_EXPANDARRAY, std::to_string(TOKEN_EXPANDARRAY));
    addAllVds(all);
    addAttribute(TOKEN_SIZE, size);
}

void vdDeletePreservedCache(bool all) {
    setCommand(TOKEN_DELETE, TOKEN_CPID_PRESERVED_CACHE);
    addAllVds(all);
    addAttribute(TOKEN_PRESERVED_CACHE, "");
}

void vdResetRebuildErrorCounters(bool all) {
    setCommand(TOKEN_RESET, TOKEN_CPID_LD_ERRORCOUNTERS);
    addAllVds(all);
    addAttribute(TOKEN_REBUILDERRORCOUNTERS, "");
}
