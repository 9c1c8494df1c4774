// Saving a controller's configuration to a file and restoring it from one:
// /cx get config file=<name>, /cx set config file=<name>. The file and the
// firmware work belong to the RAID manager; this processor checks the drives
// before a save and reports the outcome as a status and a description.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/Parser/PrsdObj/KeyValuePairList.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class SetGetConfigCp : public MWCliRootCp {
  public:
    SetGetConfigCp();
    ~SetGetConfigCp() override = default;

    // A new processor for controller kind 7, else null.
    static SetGetConfigCp* create(U16 ctlType);
    // TOKEN_CPID_SET_GET_CONFIG only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Each returns 0 or -1 and leaves the description in opStat.
    int saveCFG(CpController* cpControllerPtr, KeyValuePairList* keyValListPtr,
                std::string& opStat);
    int restoreCFG(CpController* cpControllerPtr, KeyValuePairList* keyValListPtr,
                   std::string& opStat);

  private:
    // The controller's refreshed RAID manager, or null with opStat set.
    RaidManager* refreshedManager(CpController* cpControllerPtr, std::string& opStat);
};
