// The JBOD drives of a RAID controller (single-drive volumes the host sees
// as drives): /cx/jbodx|jbodall show [all|unmap] lists them with a legend,
// reports each in detail, or shows each one's SCSI unmap setting.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class ShowEpdInfoCp : public MWCliRootCp {
  public:
    ShowEpdInfoCp() = default;
    ~ShowEpdInfoCp() override = default;

    // A new processor for controller kind 7, else null.
    static ShowEpdInfoCp* create(U16 ctlType);
    // TOKEN_CPID_SHOW_EPD_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
