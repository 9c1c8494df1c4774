// /cx[/ex]/sx add hotsparedrive on an HBA controller: each addressed drive
// made a global hot spare of the integrated-RAID adapter, one row per drive.
// Options of the RAID path's form (dgs=, enclaffinity) are not read.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITAddHSPCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITAddHSPCp";

    ITAddHSPCp();
    ~ITAddHSPCp() override = default;

    static ITAddHSPCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
