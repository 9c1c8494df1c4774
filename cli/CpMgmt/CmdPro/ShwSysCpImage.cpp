// "show file=": the report of a firmware image file on disk.
#include "cli/CpMgmt/CmdPro/ShowSystemCp.h"
#include "libmods/Logger/DebugFileLogger.h"

int ShowSystemCp::ShowFirmwareImage(CpController*, ParsedObject*) {
    DEBUG_LOG(INFO, "Entering ShowSystemCp::ShowFirmwareImage");
    // Image files cannot be inspected yet: the command answers as one that no
    // processor serves, through the root processor's standard block.
    errorHandled = false;
    const int status = unsupportedCommand();
    DEBUG_LOG(INFO, "Exiting ShowSystemCp::ShowFirmwareImage retCode=%d", status);
    return status;
}
