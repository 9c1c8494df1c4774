// Drive bay power: /cx set drivepowerstate=on|off|powercycle drives=e:s...
// sends one request per drive named and reports one row per drive.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class DrivePowerState : public MWCliRootCp {
  public:
    DrivePowerState() = default;
    ~DrivePowerState() override = default;

    // A new processor for controller kind 7, else null.
    static DrivePowerState* create(U16 ctlType);
    // TOKEN_CPID_DRIVE_POWERSTATE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // One request per drive, one row each; 0, 1 when any drive failed, or -1
    // when the controller cannot be reached.
    int setDrivePowerSave(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                          json::Array& rows);
    void formSetDevPwrState(std::string drive, std::string operation, int status,
                            std::string message, json::Object& row);
};
