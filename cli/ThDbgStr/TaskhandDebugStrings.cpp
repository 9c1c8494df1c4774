#include "cli/ThDbgStr/TaskhandDebugStrings.h"

#include <array>

namespace {

using ModuleTable = std::array<std::string, MAX_DEBUG_STRINGS>;

struct DebugStrings {
    DebugStrings() {
        ModuleTable& thm = modules[0];
        thm[0] = "Fatal error - cannot get THM instance";
        thm[1] = "THM instance created successfully";
        thm[2] = "Fatal error - cannot create a new tokenizer";
        thm[3] = "Created a new tokenizer successfully";
        thm[4] = "Parser has parsed token list successfully";
        thm[5] = "Get Instance of CpCtMgmt successfull";
        modules[1][0] = "tokenize() method called on Tokenizer ";
        modules[2][0] = "Fatal error - cannot get Parser Factory Instance";
        modules[2][1] = "Parser Factory Instance get successfull";
        ModuleTable& cpmgmt = modules[3];
        cpmgmt[0] = "Fatal error - failed to open file %s";
        cpmgmt[1] = "OXU opcode 0x%.8x returned with error code 0x%.8x";
        cpmgmt[2] = "Event Opcode: 0x%.8x, seqNum: %d, retCode: %d, Event Count: %d";
    }

    // Modules 4 and up have no table.
    std::array<ModuleTable, 4> modules;
};

}  // namespace

const std::string& TaskhandDebugStrings::getDebugString(U16 debugStringId) {
    static const std::string empty;
    // Built on first use, so that loggers created before the program entry
    // can already look texts up.
    static const DebugStrings strings;
    unsigned module, index;
    if (!thStringIdSplit(debugStringId, module, index) || module >= strings.modules.size())
        return empty;
    return strings.modules[module][index];
}
