// /cx/vN set bootdrive=on|off for an integrated-RAID volume: the arguments
// are checked and BIOS page 2 is read for the volume, but the page has no
// form that names a volume, so nothing is recorded and the command says so.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITSetVdCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITSetVdCp";

    ITSetVdCp() = default;
    ~ITSetVdCp() override = default;

    static ITSetVdCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: a library status, -1, or 0 for a controller
    // without volumes ("No VD is configured!").
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
