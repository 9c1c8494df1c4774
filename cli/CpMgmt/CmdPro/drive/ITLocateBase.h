// What the start and stop locate processors of an HBA share: resolving the
// drive selection, one request per selected disk and one detailed-status
// row for each, and the command's status.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITLocateBase : public MWCliRootCp {
  protected:
    // The printed status: 0; the last failing status of a drive; 255 when
    // only selected drives were missing; -1 without the locate keyword or
    // when no drive was found. `succeeded` is the description of a run
    // without failures.
    int runLocate(const char* cls, CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                  const char* succeeded);
    // One drive's request; the library status.
    virtual int sendLocate(int ctrlType, U32 ctrlId, U16 deviceId, int slot) = 0;
};
