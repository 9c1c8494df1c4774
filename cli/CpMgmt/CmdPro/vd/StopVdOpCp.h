// The processor that stops a running initialisation, consistency check,
// background initialisation or secure erase of virtual drives, and a running
// initialisation or secure erase of JBOD volumes (/cx/vN stop
// init|cc|bgi|erase, /cx/jbodN stop init|erase).
#pragma once

#include "cli/CpMgmt/CmdPro/vd/VdBgOpCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

#include <string>

class CpController;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class StopVdOpCp : public VdBgOpCp {
  public:
    explicit StopVdOpCp(U16 ctlType);
    ~StopVdOpCp() override = default;

    // A new processor for controller kind 7, else null.
    static StopVdOpCp* create(U16 ctlType);
    // TOKEN_CPID_STOP_VD_OPERATION only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  protected:
    bool runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    void judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    int judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                   std::string* operation) override;

  public:
    struct StopForm;

  private:
    void stopOne(VirtualDisk* vd, U8 number, const StopForm& form);

    std::string operation_;  // the name of the last operation stopped
};
