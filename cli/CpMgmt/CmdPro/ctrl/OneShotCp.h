// The one-shot maintenance commands of a RAID controller: each sends one
// firmware command through the Adapter and reports it in the standard status
// block (/cx flushcache, flasherase, transform iKX, restart, shutdown,
// set factory defaults).
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;

// What the six commands share: finding the Adapter, the failure row and the
// printing. Each member names its texts and runs its operation.
class OneShotCp : public MWCliRootCp {
  public:
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The failure row {"Ctrl", "Status": "Failed", "Ctrl_Oper", "ErrCd"};
    // nothing for status 0.
    virtual void formOpStat(U8 adpDisplayId, int retCode, std::string oper, json::Object& row);

  protected:
    // What one operation left for the printing.
    struct Outcome {
        int status = 0;          // what process returns
        int printed = 0;         // the status the block is printed with
        std::string description;
        bool rowShown = false;   // a success row was put in the detailed status
    };
    virtual const char* name() const = 0;
    virtual std::string noManagerText() const = 0;
    virtual std::string noAdapterText() const = 0;
    virtual Outcome run(Adapter* adapter, U8 ctrl) = 0;

    // The common failure: the row with the operation text, printed as 1 with
    // an empty description.
    Outcome failed(U8 ctrl, int status, const char* oper);
    // A property row {"Ctrl", "Property", "Value"} shown under the detailed
    // status of a success.
    void showProperty(U8 ctrl, const char* property, unsigned long long value);
    // Message 61 with the controller word of this build.
    static std::string communicationFailed();
};

class FlushCacheCp : public OneShotCp {
  public:
    static FlushCacheCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "FlushCacheCp"; }
    std::string noManagerText() const override { return "Memory Allocation Failed."; }
    std::string noAdapterText() const override {
        return "Failed to communicate with the Controller.";
    }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};

class FlashEraseCp : public OneShotCp {
  public:
    static FlashEraseCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();
    using OneShotCp::formOpStat;
    // The success row {"Ctrl", "Property": "Bad Block Count", "Value"}.
    void formOpStat(U8 adpDisplayId, U64 value, json::Object& row);

  protected:
    const char* name() const override { return "FlashEraseCp"; }
    std::string noManagerText() const override { return "Failed to get RAID Manager Instance."; }
    std::string noAdapterText() const override { return communicationFailed(); }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};

class DownGradeCp : public OneShotCp {
  public:
    static DownGradeCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();
    // The failure row, or for status 0 the transform's success row.
    void formOpStat(U8 adpDisplayId, int retCode, std::string oper, json::Object& row) override;

  protected:
    const char* name() const override { return "DownGradeCp"; }
    std::string noManagerText() const override { return "Failed to get RAID Manager Instance."; }
    std::string noAdapterText() const override { return communicationFailed(); }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};

class RestartCp : public OneShotCp {
  public:
    static RestartCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();
    using OneShotCp::formOpStat;
    // The success row {"Ctrl", "Property": "Adapter Restart", "Value"}.
    void formOpStat(U8 adpDisplayId, U32 value, json::Object& row);

  protected:
    const char* name() const override { return "RestartCp"; }
    std::string noManagerText() const override { return "Failed to get RAID Manager Instance."; }
    std::string noAdapterText() const override {
        return "Failed to communicate with the adapter.";
    }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};

class ShutDownCp : public OneShotCp {
  public:
    static ShutDownCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();
    using OneShotCp::formOpStat;
    // The success row {"Ctrl", "Property": "Adapter ShutDown", "Value"}.
    void formOpStat(U8 adpDisplayId, U32 value, json::Object& row);

  protected:
    const char* name() const override { return "ShutDownCp"; }
    std::string noManagerText() const override { return "Failed to get RAID Manager Instance."; }
    std::string noAdapterText() const override {
        return "Failed to communicate with the adapter.";
    }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};

class SetFacDefaultsCp : public OneShotCp {
  public:
    static SetFacDefaultsCp* create(U16 ctlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

  protected:
    const char* name() const override { return "SetFacDefaultsCp"; }
    std::string noManagerText() const override { return "Memory Allocation Failed"; }
    std::string noAdapterText() const override {
        return "Failed to communicate with the Controller";
    }
    Outcome run(Adapter* adapter, U8 ctrl) override;
};
