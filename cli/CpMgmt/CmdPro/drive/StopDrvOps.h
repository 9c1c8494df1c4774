// The processor that stops an operation running on each selected drive:
// locate, rebuild, initialisation (clear), copyback and erase
// (/cx[/ex]/sx stop|abort ...). The initialisation and erase of a drive
// exposed as a JBOD are stopped on the virtual drive that exposes it.
#pragma once

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class StopDrvOps : public DrvOpBase {
  public:
    StopDrvOps() = default;
    ~StopDrvOps() override = default;

    // A new processor for controller kind 7, else null.
    static StopDrvOps* create(U16 ctlType);
    // TOKEN_CPID_STOP_DRV_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
