// /cx/vx|vall stop cc on an HBA controller: the consistency check of each
// addressed integrated-RAID volume stopped, one row per volume.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITStopVdOpCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStopVdOpCp";

    ITStopVdOpCp();
    ~ITStopVdOpCp() override = default;

    static ITStopVdOpCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
