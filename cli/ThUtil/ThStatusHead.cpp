/*
 * Puts the version text and the system name into a status object, for callers to extend.
 */
#include "cli/ThUtil/ThStatusHead.h"

#include "cli/ThUtil/ThVersion.h"
#include "libmods/System/System.h"

void addStatusHead(json::Object& status) {
    char osVersion[256] = "Unknown";
    System::getInstance()->getOSVersion(osVersion);
    status["CLI Version"] = json::String(kCliVersion);
    status["Operating system"] = json::String(osVersion);
}
