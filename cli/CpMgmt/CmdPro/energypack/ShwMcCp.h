// The energy pack's state in one line, for the OEM edition that asks for it:
// /cx show energypack (or ep).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"

class Adapter;
class CpController;
class ParsedObject;

class ShwMcCp : public MWCliRootCp {
  public:
    ShwMcCp();
    ~ShwMcCp() override = default;

    // A new processor for every controller kind.
    static ShwMcCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_MCINFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    void formOpStat(std::string value, json::Object& row);
    // The state the status word gives: the first of its deciding bits that
    // is set, else "Optimal".
    static std::string stateText(const KX_BBU_FW_STATUS& status);

  private:
    Adapter* adpPtr = nullptr;
    KX_BBU_STATUS mrBbuStatus_;
};
