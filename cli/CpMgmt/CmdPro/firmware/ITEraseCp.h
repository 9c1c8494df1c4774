// /cx erase <region> on an HBA: of the flash regions only the persistent
// configuration pages are erased, through the access library's flash clear;
// the adapter takes the erase at its next reset.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITEraseCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITEraseCp";

    ITEraseCp() = default;
    ~ITEraseCp() override = default;

    static ITEraseCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 when the pages were erased; -1 for any other outcome (the library's
    // status is the one printed).
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
