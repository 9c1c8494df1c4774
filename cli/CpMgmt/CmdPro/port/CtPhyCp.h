// The SAS PHYs of a RAID controller: /cx/px|pall show [all] reports each
// PHY's connection and, with all, its error counters; set linkspeed= and
// set state=on|off change PHYs. The forms only HBA controllers serve
// (error counters alone, events, resets) and compare are refused.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace changeplan {
class Plan;
}

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;

class CtPhyCp : public MWCliRootCp {
  public:
    CtPhyCp();
    ~CtPhyCp() override = default;

    // A new processor for controller kind 7, else null.
    static CtPhyCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_PHYINFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The legends of the PHY table and of the error-counter table.
    static std::string getPhyInfoLegends();
    static std::string getLegends();
    // The text of a link-speed code, with its trailing blank.
    static std::string speedText(U32 code);

  private:
    int handleShowCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    int handleSetCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    int handleSetPhyStateCommand(CpController* cpControllerPtr, KeyValueAdapter& attrs);
    // A read with an all-zero mailbox and the opcode's own length into a
    // buffer of `size` bytes.
    int sendOxuCmd(U32 opcode, U8* buffer, U32 size, CpController* cpControllerPtr);
    // Mailbox byte 0 the PHY, byte 1 the value; no data.
    int sendOxuSetCmd(U32 opcode, U8* buffer, U8 phy, U8 value, CpController* cpControllerPtr);
    // The PHYs a show or link-speed set handles, in order; the numbers that
    // name no PHY become error rows. Returns 0 or the PHY-count status.
    int selectPhys(KeyValueAdapter& attrs, std::vector<U32>& phys);
    // The PHYs a set names, each a target of the plan; a number that names
    // no PHY is refused.
    void planNamedPhys(KeyValueAdapter& attrs, changeplan::Plan& plan, std::vector<U32>& phys);
    void countersPass(const std::vector<U32>& phys);

    void formShowInfoOpStat(U32 phy, const KX_SAS_PHY_CONNECTION& entry);
    void formShowPhyErrOpStat(int status, U32 phy, const std::string& text);
    void formSetOpStat(int status, U32 phy, const std::string& speed, const std::string& text);
    void formSetStateOpStat(int status, const std::string& phy, const std::string& state,
                            const std::string& text);
    void formOpStat(int status, U32 phy, const std::string& text);

    KX_SAS_PHY_CONNECTIONS mrPhy_;
    Adapter* adpPtr = nullptr;
    U8 ctrlID = 0;
    json::Object objErr;
    json::Object objResp;
    json::Array arrErr;
    json::Array arrSuccess;
    std::string outputStr;
    std::string errorStr;
    bool pAll = false;
    bool pTknAll = false;
    bool partialErr = false;
    U32 phyCount = 0;
    int phyNo = 0;
    std::string phySetLinkSpeed;
    bool isGen2Adapter = false;
};
