// /cx show events, /cx delete events, /cx show eventcounters [type=sas|pcie]
// and /cx delete eventcounters [type=sas|pcie] on an HBA: the adapter's event
// log printed oldest first or cleared, and the event counters of its SAS and
// PCIe IO units (vendor page 250 of each) reported or reset. The counters are
// an IT-library matter: an integrated-RAID controller is refused them.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class ITSwEvtCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITSwEvtCp";

    // Operations of the counter reset (QJ_PHY_LINK_RESET).
    static constexpr U8 kResetSasCounters = 4;
    static constexpr U8 kResetPcieCounters = 5;

    ITSwEvtCp() = default;
    ~ITSwEvtCp() override = default;
    ITSwEvtCp(const ITSwEvtCp&) = delete;
    ITSwEvtCp& operator=(const ITSwEvtCp&) = delete;

    static ITSwEvtCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0, -1 for a refused option, or the status of the library command that
    // failed first.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Prints every event of the log, oldest first; an empty log is reported
    // at once as "No events logged". 0 or the failing library status.
    int displayCtrlEvents(int ctrlType, unsigned int ctrlId);
    // The counter tables of the SAS page (type absent or TOKEN_SAS), then of
    // the PCIe page (absent or TOKEN_PCIE) into the response; both are read
    // whatever the first gave. 0 or the status of the first failed read.
    int displayEventsCounters(int ctrlType, unsigned int ctrlId, int type);
    // One counter reset of `operation` (4 SAS, 5 PCIe) for the controller.
    int qjCtrlDeleteEventCounters(CpController* controller, U8 operation, U8 phyNumber);

    // {"Ctrl", "Status" "Success", "Method", "Value" text} for status 0, else
    // {"Ctrl", "Status" "Failed", "Method", "ErrMsg" text, "ErrCd" status}.
    void formOpStat(U8 displayId, int status, const std::string& method, const std::string& text,
                    json::Object& row);
    // {"Ctrl_Prop" name, "Value" counter}.
    void formPropOpStat(const std::string& name, U32 value, json::Object& row);
};
