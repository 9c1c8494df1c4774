// /cx[/eN]/sN set bootdrive=on|off on an IT or IR controller: the drive
// becomes, or stops being, the requested boot device of BIOS page 2 in the
// adapter's NVRAM (taken at the next reset); and /cx/eN/sN set online|offline
// on a controller with volumes: the drive is brought back into its volume
// (by a rebuild) or taken out of it.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;
struct ItCommand;

class ITStBootDevCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStBootDevCp";

    ITStBootDevCp() = default;
    ~ITStBootDevCp() override = default;

    static ITStBootDevCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: 0, a library status, 255 when only named drives
    // were missing from a state change, or -1.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  private:
    int setBootDrive(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                     ItCommand& command);
    int setDriveState(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                      ItCommand& command);
};
