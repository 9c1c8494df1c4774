/*
 * Begins a creation command, clearing the global count an earlier parse may have left.
 */
#include "cli/TknZer/grammar/vd_add.h"

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

void vdAddStart() {
    setVerb(TOKEN_ADD);
    setProcessor(TOKEN_CPID_ADD_VD);
    g_yacc_DGCount = 0;
}
