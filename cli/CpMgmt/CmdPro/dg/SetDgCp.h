// Settings of a disk group as a whole, sent through its first virtual drive:
// /cx/dN set security=on, hidden=on|off, transport=on|off [EDHSP=..]
// [SDHSP=..].
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class DiskGroup;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class SetDgCp : public MWCliRootCp {
  public:
    SetDgCp() = default;
    ~SetDgCp() override = default;

    // A new processor for controller kind 7, else null.
    static SetDgCp* create(U16 ctlType);
    // TOKEN_CPID_SET_DG_PROPERTY only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Stores the run's status and description; returns retCode.
    int returnStatus(int retCode, std::string opStat);
    // One group's row: "DG", "Property", "Value", "Status", "Description".
    // The row's number is the one typed, which may be past every group.
    void crtDtldStatus(U32 dg, std::string property, std::string value, int retVal,
                       std::string text, json::Object& row);
    std::string getLegends();

  private:
    void addRow(U32 dg, const std::string& property, const std::string& value, int retVal,
                const std::string& text);
    void applySecurity(U8 dg, VirtualDisk* vd, U32 value);
    void applyHidden(U8 dg, VirtualDisk* vd, Adapter* adapter, U32 value);
    void applyTransport(U8 dg, VirtualDisk* vd, Adapter* adapter, U32 value,
                        KeyValueAdapter& attrs, bool exclusiveSpare);

    bool failed_ = false;
    bool rowsMade_ = false;
    std::string text_;
};
