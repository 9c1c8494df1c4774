// /cx/vx|vall start cc on an HBA controller: the consistency check of each
// addressed integrated-RAID volume started, one row per volume.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITStartVdOpCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStartVdOpCp";

    ITStartVdOpCp();
    ~ITStartVdOpCp() override = default;

    static ITStartVdOpCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
