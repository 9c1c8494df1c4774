// Program entry: one process runs one command.
#include <strings.h>

#include <string>

#include "cli/ThMesg/ThMessage.h"
#include "cli/Thm/TaskhandManager.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"

namespace {

// Creates the output writers and the shared result objects before main.
class GlobalConstruction {
  public:
    GlobalConstruction() { gConstructor(); }
};

GlobalConstruction _cnstrct;

// The platform keeps the low eight bits of the exit value; a failure must
// never reach the caller as 0.
int exitCodeOf(int status) {
    if (status == -1)
        return 1;
    if (status != 0 && (status & 0xFF) == 0)
        return 255;
    return status & 0xFF;
}

}  // namespace

int main(int argc, char** argv) {
    TaskhandCleaner cleaner;
    TaskhandManager* manager = TaskhandManager::getInstance();
    std::string commandText;
    bool nolog = false;
    // Arguments are rewritten (help synonyms) and the log level is read
    // before the debug log exists, so the log sees "nolog" in time.
    const int built = prepareCommandText(argc, argv, commandText, nolog);
    DebugFileLogger* debugLog = DebugFileLogger::getInstance(nolog);
    if (built != 0) {
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "\nMemory Allocation Failed.\n");
        if (debugLog)
            DebugFileLogger::destroyInstance();
        return 1;
    }

    DEBUG_LOG(1, "ThMain::main processing for command=%s", loggedCommandText(argc, argv).c_str());
    const int status = manager->process(commandText, nullptr);
    DEBUG_LOG(1, "ThMain::main command completed with retcode=%d", status);

    if (debugLog)
        DebugFileLogger::destroyInstance();
    return exitCodeOf(status);
}
