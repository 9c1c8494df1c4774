// /cx[/ex]/sx delete hotsparedrive on an HBA controller: the hot-spare role
// taken from each addressed drive of the integrated-RAID adapter, one row
// per drive.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITDeleteHSPCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITDeleteHSPCp";

    ITDeleteHSPCp();
    ~ITDeleteHSPCp() override = default;

    static ITDeleteHSPCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
