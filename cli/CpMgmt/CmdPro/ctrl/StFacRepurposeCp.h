// Returning a RAID controller to its factory state for reuse:
// /cx set factory repurpose. One firmware command; the outcome is the
// status and description of the standard block.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class StFacRepurposeCp : public MWCliRootCp {
  public:
    StFacRepurposeCp();
    ~StFacRepurposeCp() override = default;

    // A new processor for controller kind 7, else null.
    static StFacRepurposeCp* create(U16 ctlType);
    // TOKEN_CPID_FACTORY_REPURPOSE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
