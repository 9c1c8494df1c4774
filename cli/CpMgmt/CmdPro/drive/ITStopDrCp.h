// /cx[/eN]/sN stop locate on an IT or IR controller: the access library
// clears the identify indication of each selected disk's slot. Every other
// stop operation on these controllers is refused here, since this class
// serves the stop id ahead of the start-locate processor.
#pragma once

#include "cli/CpMgmt/CmdPro/drive/ITLocateBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ITStopDrCp : public ITLocateBase {
  public:
    static constexpr const char* kFrameClass = "ITStopDrCp";

    explicit ITStopDrCp(unsigned short ctrlType = 0);
    ~ITStopDrCp() override = default;

    static ITStopDrCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: 0, the last failing status of a drive, 255 when
    // only selected drives were missing, or -1.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Sends the stop-locate command for one drive through the provider of
    // `ctrlType`; the library status. `slot` is not used.
    int pdlocate(int ctrlType, U32 ControllerId, U16 deviceId, int slot,
                 QJ_PD_LOCATE_STEP_T* step = nullptr);

  protected:
    int sendLocate(int ctrlType, U32 ctrlId, U16 deviceId, QJ_PD_LOCATE_STEP_T* step) override {
        return pdlocate(ctrlType, ctrlId, deviceId, 0, step);
    }
};
