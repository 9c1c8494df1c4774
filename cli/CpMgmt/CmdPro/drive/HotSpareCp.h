// The processors that make each selected drive a hot spare and take it back
// (/cx[/ex]/sx add hotsparedrive [dgs=...] [enclaffinity], delete
// hotsparedrive). A spare made without disk groups is global; one made with
// disk groups serves every array of those groups, numbered as the disk-group
// commands number them.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/drive/DrvOpBase.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Array;
class CmdObject;
class CpController;
class ParsedObject;

class AddHSPCp : public DrvOpBase {
  public:
    AddHSPCp();
    ~AddHSPCp() override = default;

    // A new processor for controller kind 7, else null.
    static AddHSPCp* create(U16 ctlType);
    // TOKEN_CPID_ADD_HSP_DRIVE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  private:
    // The arrays of the disk groups the command names, in the order named.
    // 0 with *arrays the new list (owned by the caller), or the status of
    // the block it printed with no list.
    int getDedicatedArrayList(CmdObject* cmd, ArrayList<Array*>** arrays);
};

class DeleteHSPCp : public DrvOpBase {
  public:
    DeleteHSPCp();
    ~DeleteHSPCp() override = default;

    // A new processor for controller kind 7, else null.
    static DeleteHSPCp* create(U16 ctlType);
    // TOKEN_CPID_DELETE_HSP_DRIVE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
