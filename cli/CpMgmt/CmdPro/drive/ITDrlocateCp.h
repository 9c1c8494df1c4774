// /cx/eN/sN start locate and /cx/sN start locate (enclosures and slots as
// numbers, ranges, lists or all) on an IT or IR controller: the access
// library lights the identify indication of each selected disk's slot
// through the drive's enclosure processor. One detailed-status row per disk
// a request was sent for.
#pragma once

#include "cli/CpMgmt/CmdPro/drive/ITLocateBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITDrlocateCp : public ITLocateBase {
  public:
    static constexpr const char* kFrameClass = "ITDrlocateCp";

    explicit ITDrlocateCp(unsigned short ctrlType = 0);
    ~ITDrlocateCp() override = default;

    static ITDrlocateCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: 0; the last failing status of a drive; 255 when
    // only selected drives were missing; -1 for a refused verb or when no
    // drive was found.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Sends the start-locate command for one drive, in the step `step`
    // names (null: read and write at once); the library status. `slot` is
    // not used.
    int pdlocate(unsigned ctrlType, unsigned ctrlId, unsigned short deviceId, int slot,
                 QJ_PD_LOCATE_STEP_T* step = nullptr);

  protected:
    int sendLocate(int ctrlType, U32 ctrlId, U16 deviceId, QJ_PD_LOCATE_STEP_T* step) override {
        return pdlocate(static_cast<unsigned>(ctrlType), ctrlId, deviceId, 0, step);
    }
};
