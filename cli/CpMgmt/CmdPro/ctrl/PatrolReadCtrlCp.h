// Start, stop, pause and resume the patrol read of a RAID controller
// (/cx start|stop|pause|resume pr|patrolread). The four share one frame and
// one result row; each names its operation and its precondition.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;

class PatrolReadCtrlCp : public MWCliRootCp {
  public:
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // {"Ctrl", "Method", "Result": msg} for status 0, else
    // {"Ctrl", "Method", "Result": "Failed", "ErrMsg": msg, "ErrCd"}.
    void formOpStat(U8 ctrl, int retCode, std::string method, std::string msg,
                    json::Object& row);

  protected:
    // What one patrol-read attribute did.
    struct Step {
        int status = 0;        // what process returns
        bool answered = true;  // false: the command ends without a block of its own
    };
    virtual const char* name() const = 0;
    virtual Step step(Adapter* adapter, U8 ctrl) = 0;

    // Rows: a success goes to the response data, a failure (or a refusal
    // shown with status 0) to the detailed status.
    void success(U8 ctrl, const char* method);
    void failure(U8 ctrl, int status, const char* method, const std::string& msg);
    void refusal(U8 ctrl, const char* method, const char* result);
    // The firmware status text, or `fallback` when the table has none.
    std::string statusText(int status, const char* fallback);

  private:
    json::Array failures_;
    json::Array successes_;
};

class StrtCtrP : public PatrolReadCtrlCp {
  public:
    static StrtCtrP* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "StrtCtrP"; }
    Step step(Adapter* adapter, U8 ctrl) override;
};

class StopCtrP : public PatrolReadCtrlCp {
  public:
    static StopCtrP* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "StopCtrP"; }
    Step step(Adapter* adapter, U8 ctrl) override;
};

class SusCtrP : public PatrolReadCtrlCp {
  public:
    // Every controller kind: the pause has no list of its own.
    static SusCtrP* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "SusCtrP"; }
    Step step(Adapter* adapter, U8 ctrl) override;
};

class ResCtrP : public PatrolReadCtrlCp {
  public:
    static ResCtrP* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "ResCtrP"; }
    Step step(Adapter* adapter, U8 ctrl) override;
};
