#include "cli/ThAlStr/ThAppLogDebugStrings.h"

#include <array>

namespace {

using ModuleTable = std::array<std::string, MAX_DEBUG_STRINGS>;

// Only the command-processor module has application-log texts.
ModuleTable makeCpMgmtStrings() {
    ModuleTable t;
    t[0] = "AdpAllInfo option execution started";
    t[1] = "AdpAllInfo option execution completed successfully";
    t[2] = "AdpAlarm option execution started";
    t[3] = "AdpAlarm option execution completed successfully";
    t[4] = "CfgDisplay option execution started";
    t[5] = "CfgDisplay option execution completed successfully";
    t[6] = "LdAdd option execution started";
    t[7] = "LdAdd option execution completed successfully";
    return t;
}

}  // namespace

const std::string& ThAppLogDebugStrings::getDebugString(U16 appLogStringId) {
    static const std::string empty;
    // Built on first use, so that loggers created before the program entry
    // can already look texts up.
    static const ModuleTable cpMgmtStrings = makeCpMgmtStrings();
    unsigned module, index;
    if (!thStringIdSplit(appLogStringId, module, index) || module != (TH_CPMGMT_MODULE_ID >> 8))
        return empty;
    return cpMgmtStrings[index];
}
