// The controller's firmware logs read through its TTY commands: the terminal
// log (/cx show termlog [type=config|contents], set termlog=on|off|
// offthisboot, delete termlog) and the dequeue log saved to a file
// (/cx show dequeuelog file=<path>).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;

class TrmLgCP : public MWCliRootCp {
  public:
    static TrmLgCP* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // {"Ctrl", "Method", "Result": msg} for status 0, else
    // {"Ctrl", "Method", "Result": "Failed", "ErrMsg": msg, "ErrCd"}.
    void formOpStat(U8 ctrl, int retCode, std::string method, std::string msg,
                    json::Object& row);
    // One KX_DCMD_CTRL_TTY_READ of `length` bytes at byte `offset` of the log.
    int sendTTYLogCmd(U16 length, U32 offset, char* buffer, CpController* cpControllerPtr);
    // Prints the log's text chunk by chunk from its start, and the read
    // error message when a read fails; the last read's status. Also the
    // terminal-log section of the full controller report.
    static int printLogText(CpController* cpControllerPtr);

  private:
    // Prints the log chunk by chunk; the last read's status.
    int printContents(CpController* cpControllerPtr, U8 ctrl);
};

class DeqLgCp : public MWCliRootCp {
  public:
    static DeqLgCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // One KX_DCMD_CTRL_TTY_READ of the debug queue: word 1 picks the header
    // or the log.
    int sendTTYLogCmd(U32 length, U32 offset, U32 mbox1, U8* buffer,
                      CpController* cpControllerPtr);
};
