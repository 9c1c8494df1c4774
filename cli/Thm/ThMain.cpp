// Program entry: one process runs one command.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// A standard stream the caller closed is held by a descriptor that takes
// nothing: else the first file the run opens (its debug log, a state file)
// would take its number and receive the output meant for the caller. The
// writes then fail, and the run says so.
void holdClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardStreams();
    // A pipe or FIFO whose reader goes away fails the write that meets it,
    // with its reason, instead of ending the run wherever it stands (in the
    // middle of a change or a file, with the state folder's locks held).
    std::signal(SIGPIPE, SIG_IGN);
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
    // Output that could not be delivered is a failed run, whatever the
    // command did: its caller never read the result.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        if (errno != 0)
            std::fprintf(stderr, "cannot write the standard output: %s\n", std::strerror(errno));
        else
            std::fputs("cannot write the standard output\n", stderr);
        return status != 0 ? exitCodeOf(status) : 1;
    }
    return exitCodeOf(status);
}
