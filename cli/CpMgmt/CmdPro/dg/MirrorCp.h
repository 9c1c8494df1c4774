// Mirrors of disk groups: /cx/dN split mirror is refused (breaking a mirror
// is done offline); /cx/dN add mirror src=0|1|2 [force] joins each group with
// its broken half.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class MirrorCp : public MWCliRootCp {
  public:
    MirrorCp() = default;
    ~MirrorCp() override = default;

    // A new processor for controller kind 7, else null.
    static MirrorCp* create(U16 ctlType);
    // TOKEN_CPID_DG_MIRROR only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Stores the run's status and description; returns retCode.
    int returnStatus(int retCode, std::string opStat);
    // One group's row: "DG", "Status", "Description".
    // The row's number is the one typed, which may be past every group.
    void crtDtldStatus(U32 dg, int retVal, std::string text, json::Object& row);

  private:
    void addRow(U32 dg, int retVal, const std::string& text);

    bool failed_ = false;
    std::string lastText_;
};
