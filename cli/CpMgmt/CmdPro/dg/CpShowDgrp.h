// The disk-group report: the topology of one, several or all disk groups of a
// RAID controller (/cx/dN show), with their virtual drives, drives and free
// space (show all), and two views over all of them: the SSD-cache groups and
// the drives they cache (/cx/dall show ambertide) and the mirrored groups
// (/cx/dall show mirror). EPD groups have no number and never appear.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class DiskGroup;
class KeyValueAdapter;
class ParsedObject;

class CpShowDgrp : public MWCliRootCp {
  public:
    CpShowDgrp() = default;
    ~CpShowDgrp() override = default;

    // A new processor for controller kind 7, else null.
    static CpShowDgrp* create(U16 ctlType);
    // TOKEN_CPID_SHOW_DG only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The views over the numbered disk groups (position = number).
    int process_at(CpController* cpControllerPtr, ArrayList<DiskGroup*>* dgs);
    int process_mirror(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                       ArrayList<DiskGroup*>* dgs);
    // Settles the description of code, records both and returns code.
    int returnStatus(int code, std::string text);

  private:
    int processTopology(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                        ArrayList<DiskGroup*>* dgs, bool allGroups);
    // The show-all tables: virtual drives, drives, free space.
    void addAllTables(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                      json::Object& response, bool allGroups);
    void addGlobalSpareRows(json::Array& rows);
    // A "Not found" row for each given number past the numbered groups;
    // true when there was one.
    bool reportUnknownNumbers(KeyValueAdapter& KeyValues, U16 numbered);
};
