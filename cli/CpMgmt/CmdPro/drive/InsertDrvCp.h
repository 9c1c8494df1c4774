// The processor that puts one drive into the row an array has lost
// (/cx[/ex]/sx insert dg=A array=B row=C). The disk group is numbered as the
// disk-group commands number them; the row must be missing.
#pragma once

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class InsertDrvCp : public DrvOpBase {
  public:
    InsertDrvCp();
    ~InsertDrvCp() override = default;

    // A new processor for controller kind 7, else null.
    static InsertDrvCp* create(U16 ctlType);
    // TOKEN_CPID_REPLACE_MISSING_DRV only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
