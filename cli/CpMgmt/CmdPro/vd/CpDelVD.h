// The delete processor: removes the named virtual drives (/cx/vN del), all of
// them (/cx/vall del), JBOD and EPD volumes named by their own path, or the
// whole configuration (/cx delete config). Every volume it tries gets a row
// of the detailed status.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;

class CpDelVD : public MWCliRootCp {
  public:
    CpDelVD() = default;
    ~CpDelVD() override = default;

    // A new processor for controller kind 7, else null.
    static CpDelVD* create(U16 ctlType);
    // TOKEN_CPID_DEL_VD only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // /cx delete config [force].
    int process_vall(KeyValueAdapter& KeyValues);
    // Settles the description of retCode, records and prints the result;
    // returns retCode.
    int returnStatus(int retCode, std::string opStat, bool isAssociatedVd, bool isVD, bool isEPD);
    std::string getLegends();

  private:
    // The row text of a volume list that could not be read.
    std::string unreadListText(int status);
};
