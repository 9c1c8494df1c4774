// What the HBA processors share: the reads of an IT or IR controller's drive,
// volume and enclosure lists, and the cache of drive records.
#pragma once

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

struct CLI_ENCL_INFO;


// The drive list of an IT (15) or IR (16) controller into the caller's zeroed
// 6152-byte buffer; the library status.
int GetPdList(int ctrlType, unsigned int ctrlId, KX_PD_LIST* list);
// The integrated-RAID volumes into the caller's zeroed 4104-byte buffer.
int GetLdList(int ctrlType, unsigned int ctrlId, KX_LD_LIST* list);
// A new array of the controller's enclosure records and their count, dual-path
// partners folded when `merge` is set; the caller frees the array.
int GetCLIEnclListFunc(int ctrlType, unsigned int ctrlId, CLI_ENCL_INFO** list, int& count,
                       bool merge);

// Drive records the HBA drive-information read has fetched; owned here.
extern ArrayList<KX_PD_INFO*>* pdInfoList;
// Empties the cache, freeing its records.
void clearPdInfoList();
