#include "cli/TknZer/grammar/jbod_fw.h"

#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

void jbodCommand(const char* allWord, int verb, int processorId) {
    addAttribute(TOKEN_OBJ_JBOD, "1");
    if (allWord != nullptr)
        addAttribute(TOKEN_OBJ_EPD, std::to_string(TOKEN_OBJ_ALL));
    setVerb(verb);
    setProcessor(processorId);
}
