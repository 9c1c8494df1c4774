// The order in which the HBA reports list drives, and the requested boot
// device of BIOS page 2 that the drive table and the boot-drive property
// match drives against.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

struct KX_PD_LIST;
struct MPI2_CONFIG_PAGE_BIOS_2;

// One drive of the sorted drive array of /cx show: the entry every HBA
// drive listing sorts (enclDevID 0xFFFF: not in an enclosure) and the
// logical id of the drive's enclosure, filled while a table is built.
struct ShowPdDataInfo : PdDataInfo {
    U64 enclLogicalID;
};

// The list's drives ordered by enclosure device id, then slot; equal pairs
// keep the list's order, drives outside an enclosure (0xFFFF) come last.
// A list counts at most the 256 entries it has room for; `count` is set to
// the entries returned.
std::unique_ptr<ShowPdDataInfo[]> createSortedPdData(const KX_PD_LIST& list, U32& count);

// The boot device BIOS page 2 requests: by SAS address (form 5) or by
// enclosure logical id and slot (form 6); any other form requests none.
struct BootRequest {
    U8 form = 0;
    U64 sasAddress = 0;
    U64 enclosureLogicalId = 0;
    U16 slot = 0;
};
BootRequest readBootRequest(const MPI2_CONFIG_PAGE_BIOS_2& page);
// Whether a drive of the sorted array (its enclosure logical id filled) is
// the requested boot device.
bool isRequestedBootDrive(const BootRequest& request, const ShowPdDataInfo& drive);
// The drive's path as the reports name it: "/cN/sS", or "/cN/eE/sS" in an
// enclosure.
std::string hbaDrivePath(unsigned int displayCtrl, const PdDataInfo& drive);

// The drive table of /cx show into `out`: "Physical Drives", "PD LIST", the
// legend and "Requested Boot Drive", or nothing without rows. A drive whose
// row fails is left out and its status returned (the last such); a failed
// list read returns its status. A failed BIOS page 2 read adds nothing and
// sets `biosPageFailed`, for the caller to report at once.
int addHbaDriveTable(int ctrlType, unsigned int ctrlId, unsigned int displayCtrl, json::Object& out,
                     bool& biosPageFailed);
// The requested boot drive's path into `path` and `*found` set when a drive
// of the list is the device BIOS page 2 requests (the last match wins). The
// first drive whose row fails ends the search with its status; a failed list
// or BIOS page 2 read returns its status, the latter with `biosPageFailed`.
int findHbaBootDrive(int ctrlType, unsigned int ctrlId, unsigned int displayCtrl, std::string& path,
                     bool* found, bool& biosPageFailed);
