// What the HBA processors share: the reads of an IT or IR controller's drive,
// volume and enclosure lists, and the cache of drive records.
#pragma once

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

struct CLI_ENCL_INFO;
struct KX_CTRL_INFO;
struct MPI2_CONFIG_PAGE_MAN_5;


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

// --- An HBA's controller record, manufacturing page 5 and chip name ---
// The controller record of an IT (15) or IR (16) controller (QJ_GET_CTRL_INFO)
// into `info`. One copy serves the whole run: without `refresh` a record read
// before is copied and nothing is sent. The library status; -1 for no `info`.
int getQjCtrlInfo(int ctrlType, unsigned int ctrlId, KX_CTRL_INFO* info, bool refresh);
// The first 32 bytes of manufacturing page 5 (the PHY count and the first
// PHY) into `page`; 0, -1 when the header cannot be read, else the status of
// the page read.
int GetManufacturingPage5(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_MAN_5* page);
// The chip name of an HBA by its PCI device id; two ids tell their chips
// apart by the PHY count (16 or another). "UNKNOWN" for an id of no chip.
const char* hbaChipName(U16 deviceId, U8 numPhys);

// Platform-security algorithm names. Each appends to algoName, for every
// named bit of algoVal that is set, from the lowest: ", " when the text is
// not empty, then the bit's name ("Unknown" for a bit without one). The
// caller's buffer must hold the longest list (300 bytes).
void getAsymmetricAlgorithmName(U32 algoVal, char* algoName);
void getHashAlgorithmName(U32 algoVal, char* algoName);
void getMeasurementAlgorithmName(U8 algoVal, char* algoName);
