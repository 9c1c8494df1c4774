// Clears the rebuild error counters the controller keeps for its virtual
// drives: /cx/vx|vall reset rebuildErrorcounters.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class ldErrorcounters : public MWCliRootCp {
  public:
    ldErrorcounters() = default;
    ~ldErrorcounters() override = default;

    // A new processor for controller kind 7, else null.
    static ldErrorcounters* create(U16 ctlType);
    // TOKEN_CPID_LD_ERRORCOUNTERS only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // The row of the one request that covers every virtual drive.
    void crtDtldStatus(U8 ctrl, int retCode, std::string text, json::Object& row);
};
