// The behaviour of auto-configuration: /cx set personality behavior[=jbod|
// none] with the options of the drives it exposes (SES management, secure
// SED, multipath, multi-initiator, pinned-cache discard, failing a drive on a
// read medium error, low latency) [immediate], in one read-modify-write of
// the auto-configuration record.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class SetPersonalityCp : public MWCliRootCp {
  public:
    SetPersonalityCp() = default;
    ~SetPersonalityCp() override = default;

    // A new processor for controller kind 7, else null.
    static SetPersonalityCp* create(U16 ctlType);
    // TOKEN_CPID_SET_PERSONALITY only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Success {"Ctrl", "Method", "Result"}; failure {"Ctrl", "Method",
    // "Result" "-", "ErrMsg", "ErrCd"}.
    void formOpStat(U8 ctrlDisplayId, int status, std::string method, std::string text,
                    json::Object& row);
};
