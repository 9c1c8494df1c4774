// The energy-pack settings and learn command: /cx/bbu|hm set
// learnDelayInterval=, bbuMode=, learnStartTime=DDD HH|off, autolearnmode=,
// powermode=sleep, writeaccess=sealed, and start learn. Most settings change
// the pack's properties record, which is written back whole after each one.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class StBbuCp : public MWCliRootCp {
  public:
    explicit StBbuCp(U16 cpId = 0);
    ~StBbuCp() override = default;

    static StBbuCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // One firmware command with a zero mailbox at the opcode's own length;
    // bufferSize bounds what the firmware may write.
    int sendCmd(U32 opcode, void* buffer, CpController* cpControllerPtr, U32 bufferSize = 0);
    // The success row (status 0) or the error row of one setting.
    void formOpStat(U8 ctrl, int status, std::string name, std::string text, json::Object& errRow,
                    json::Object& okRow);
    // The controller's clock in seconds from 2000; 0 or the read's status.
    int getCurrentTime(CpController* cpControllerPtr, U32* seconds);
    static long CalcdstInSec();

    static const char* const dayArr1[7];

  private:
    std::string outputStr;
    bool isHm = false;
};
