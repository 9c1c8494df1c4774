// What the start and stop locate processors of an HBA share: resolving the
// drive selection, every selected slot's status read before any is written,
// one detailed-status row for each drive, and the command's status.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITLocateBase : public MWCliRootCp {
  protected:
    // The printed status: 0; the last failing status of a drive; 255 when
    // selected drives were missing (nothing is changed then); -1 without
    // the locate keyword or when no drive was found. `succeeded` is the
    // description of a run without failures.
    int runLocate(const char* cls, CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                  const char* succeeded);
    // One drive's request, in the step `step` names (null: read and write
    // in one request); the library status.
    virtual int sendLocate(int ctrlType, U32 ctrlId, U16 deviceId, QJ_PD_LOCATE_STEP_T* step) = 0;
};
