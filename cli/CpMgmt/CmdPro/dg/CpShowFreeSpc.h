// The free-space processor: every free segment of every disk group of a RAID
// controller (/cx show freespace), with the group it lies in, the virtual
// drive it follows and its usable size. The disk-group report borrows its
// row builders for the free-space table of the groups it names.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;
class RaidManager;

class CpShowFreeSpc : public MWCliRootCp {
  public:
    CpShowFreeSpc() = default;
    ~CpShowFreeSpc() override = default;

    // A new processor for controller kind 7, else null.
    static CpShowFreeSpc* create(U16 ctlType);
    // TOKEN_CPID_SHOW_FREESPACE only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The rows of every numbered disk group, "ID" from 1; the number of rows.
    int getallfreespace(RaidManager* rmPtr, json::Array& freespace);
    // The rows of the disk groups TOKEN_OBJ_DG names (499: all), "ID" from 1;
    // the number of rows, 0 without a TOKEN_OBJ_DG attribute. Neither this
    // nor getallfreespace touches the response object or the status.
    int getFreeSpaceForDgs(RaidManager* rmPtr, json::Array& freespace, KeyValueAdapter& KeyValues);
    // The rows of the group at position dg of the snapshot's list, shown as
    // group dg - nonEpdDGCntBfr, "ID" from 0; -1 when the group, its arrays
    // or its space layout cannot be read.
    int getfreespace(RaidManager* rmPtr, json::Array& freespace, U32 dg, U32 nonEpdDGCntBfr);
    std::string getLegends();
    // Settles the description of retCode, records both and returns retCode.
    int returnStatus(int retCode, std::string opStat);
};
