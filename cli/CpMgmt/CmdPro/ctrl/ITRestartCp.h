// /cx restart on an HBA: the access library asks the adapter driver for a
// hard reset of the adapter.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class ITRestartCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITRestartCp";

    ITRestartCp() = default;
    ~ITRestartCp() override = default;

    static ITRestartCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The library status of the reset (0 on success).
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Sends QJ_RESET_CONTROLLER; a failure is reported at once, so the user
    // sees "Reset Controller failed\n" and the library status decides the
    // exit code.
    int ResetController(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                        unsigned int ctrlId);
    // The failure row {"Ctrl", "Status", "Ctrl_Oper", "ErrCd"}; nothing for 0.
    void formOpStat(unsigned char adpDisplayId, int retCode, std::string oper, json::Object& row);
    // The success row {"Ctrl", "Property": "Adapter Restart", "Value"}.
    void formOpStat(unsigned char adpDisplayId, unsigned int count, json::Object& row);
};
