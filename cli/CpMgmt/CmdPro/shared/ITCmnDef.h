// What the HBA processors share: the library command helpers through which
// every request of an IT (15) or IR (16) controller goes, their run-wide
// caches, the library status texts, the MPI configuration pages and the small
// text helpers.
//
// Every library helper takes the controller's library kind (ctrlType) and the
// library's own controller index, builds a zeroed library command record and
// returns the library status unchanged: 0 success, 0x80xx/0x81xx a library
// status, 1 no entry bound, 0x801A no provider for the kind, and -1 for the
// helper's own refusal (null output, no memory, unreadable page header).
#pragma once

#include <string>
#include <vector>

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

class CpController;
struct CLI_ENCL_INFO;
struct KX_CTRL_INFO;
struct KX_CTRL_PROP;
struct MPI2_CONFIG_PAGE_MAN_0;
struct MPI2_CONFIG_PAGE_MAN_5;
struct TVCL_MPI2_CONFIG_PAGE_MAN_11;
struct MPI2_CONFIG_PAGE_BIOS_2;
struct MPI2_CONFIG_PAGE_IOC_8;
struct MPI2_CONFIG_PAGE_SASIOUNIT_0;
struct MPI2_CONFIG_PAGE_SASIOUNIT_1;
struct MPI26_CONFIG_PAGE_PIOUNIT_0;
struct MPI26_CONFIG_PAGE_PIOUNIT_1;
struct IOC_SAS_IO_UNIT_PAGE_250;
struct IOC_PCI_IO_UNIT_PAGE_250;

// --- Library commands and their caches ---

// The controller record (QJ_GET_CTRL_INFO) into `info`. One copy serves the
// whole run, whichever controller asked: without `isRefreshNeeded` a record
// read before is copied and nothing is sent. A refresh zeroes the copy first,
// so a failed read hands over what the library left in it. -1 for no `info`.
int getQjCtrlInfo(int ctrlType, unsigned int ctrlId, KX_CTRL_INFO* info, bool isRefreshNeeded);
// The controller properties (QJ_GET_CTRL_PROPERTIES) into `prop`, read once
// per controller and then served from that controller's copy. -1 for no
// `prop`; 0 when served from the copy.
int getQjCtrlProp(int ctrlType, unsigned int ctrlId, KX_CTRL_PROP* prop);
// The drive list (QJ_GET_PD_LIST), read afresh, into `list`, which must hold
// 6152 bytes: the head and at most 256 entries. Untouched on a failure.
int GetPdList(int ctrlType, unsigned int ctrlId, KX_PD_LIST* list);
// One drive's record (QJ_GET_PD_INFO) into the caller's 512 bytes. Without
// `force` a record this processor read before is served from pdInfoList;
// every library read that succeeds is appended there. Untouched on failure.
int getPdInfo(int ctrlType, unsigned int ctrlId, unsigned short deviceId, KX_PD_INFO* info,
              bool force);
// The integrated-RAID volumes (QJ_GET_LD_LIST) into the caller's 4104 bytes.
int GetLdList(int ctrlType, unsigned int ctrlId, KX_LD_LIST* list);
// A drive of an integrated-RAID controller taken online or offline in its
// volumes (QJ_MAKE_ONLINE, QJ_MAKE_OFFLINE); the IT library refuses both.
int makeDriveOnline(int ctrlType, unsigned int ctrlId, unsigned short deviceId,
                    unsigned short seqNum);
int makeDriveOffline(int ctrlType, unsigned int ctrlId, unsigned short deviceId,
                     unsigned short seqNum);

// A new array of the controller's enclosure records and their count, dual-path
// partners folded when `merge` is set; the caller frees the array.
int GetCLIEnclListFunc(int ctrlType, unsigned int ctrlId, CLI_ENCL_INFO** list, int& count,
                       bool merge);

// Drive records the HBA drive-information read has fetched; owned here and
// renewed by every processor construction.
extern ArrayList<KX_PD_INFO*>* pdInfoList;
// Empties the cache, freeing its records.
void clearPdInfoList();

// --- Library status texts ---

// The text of a library status for a result's description: "" for 0, the
// status's own text, or "Invalid data" for a status without one.
std::string getQJErrorString(int status);
// Entries of the status text table (for its tests).
size_t qjErrorStringCount();

// --- MPI configuration pages (firmware-command pass-through 0x07040000) ---

// Manufacturing page 0 (76 bytes, NVRAM copy).
int GetManufacturingPage0(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_MAN_0* page);
// The first 32 bytes of manufacturing page 5 (the PHY count and the first
// PHY) into `page`; -1 when the header cannot be read, else the status of
// the page read.
int GetManufacturingPage5(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_MAN_5* page);
// The host trace buffer sizes of manufacturing page 11, in KiB.
int getHTBInfo(int ctrlType, unsigned int ctrlId, int* maxSize, int* minSize, int* decSize);
// Stores the host trace buffer sizes into the NVRAM copy of page 11; each is
// cut to its field's width.
int SetHTBInfo(int ctrlType, unsigned int ctrlId, int maxSize, int minSize, int decSize);
int getConfigPageBios2(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_BIOS_2* page);
int getIOCPage8(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_IOC_8* page);
// The whole SAS IO unit page 0 in a new block (free() it); null on failure.
int GetSasIoUnitPage0(CpController* cpController, MPI2_CONFIG_PAGE_SASIOUNIT_0** page);
// The first 32 bytes of the NVRAM copy of SAS IO unit page 1.
int GetSasIoUnit1(int ctrlType, unsigned int ctrlId, MPI2_CONFIG_PAGE_SASIOUNIT_1* page);
// The whole PCIe IO unit page 0 in a new block (free() it); null on failure.
int GetPcieIoUnitPage0(CpController* cpController, MPI26_CONFIG_PAGE_PIOUNIT_0** page);
// PCIe IO unit page 1: a new block of the page's size + 31 bytes whose first
// 32 bytes (fewer for a shorter page) hold the page; the caller frees it,
// also after a failed read.
int getPcieIoUnitPage1(int ctrlType, unsigned int ctrlId, MPI26_CONFIG_PAGE_PIOUNIT_1** page);
// Writes the caller's first 32 bytes of PCIe IO unit page 1 (fewer for a
// shorter page) over the current page into its NVRAM copy.
int setPcieIoUnitPage1(int ctrlType, unsigned int ctrlId, MPI26_CONFIG_PAGE_PIOUNIT_1** page);
// The whole current copy of SAS IO unit page 1, as the adapter holds it.
int readSasIoUnit1Current(int ctrlType, unsigned int ctrlId, std::vector<U8>* page);
// Puts the current copy of SAS IO unit page 1 back to `page` (as read by
// readSasIoUnit1Current) when it differs; *written tells whether it did.
int restoreSasIoUnit1Current(int ctrlType, unsigned int ctrlId, const std::vector<U8>& page,
                             bool* written);
int GetConfigSasIoUnitPage250(int ctrlType, unsigned int ctrlId, IOC_SAS_IO_UNIT_PAGE_250* page);
int GetConfigPcieIoUnitPage250(int ctrlType, unsigned int ctrlId, IOC_PCI_IO_UNIT_PAGE_250* page);
// Any current page after its header: a new block (free() it) of exactly
// pageSize bytes. The extended type is sent only for extended pages (15).
int GetConfigPageByPagenum(int ctrlType, unsigned int ctrlId, unsigned char pageType,
                           unsigned char extPageType, unsigned char pageNum, unsigned char** page,
                           unsigned short& pageSize, unsigned int pageAddress);

// --- An HBA's chip name ---
// The chip name of an HBA by its PCI device id; two ids tell their chips
// apart by the PHY count (16 or another). "UNKNOWN" for an id of no chip.
const char* hbaChipName(U16 deviceId, U8 numPhys);

// --- Small text helpers ---
// The value of one digit of `base` (at most 16), lower case folded; 255 for
// a character that is no such digit.
unsigned char CharToInt(char ch, int base);
// Up to 16 hexadecimal digits ("0x" optional) into two 32-bit words; false
// for a text that is not such a number.
bool ConvertHex(const char* text, unsigned* low, unsigned* high);
// Cuts trailing white space; a text of white space only (or none) becomes
// one blank, so the buffer must hold two bytes.
void trimEndSpaces(char* text);

// Platform-security algorithm names. Each appends to algoName, for every
// named bit of algoVal that is set, from the lowest: ", " when the text is
// not empty, then the bit's name ("Unknown" for a bit without one). The
// caller's buffer must hold the longest list (300 bytes).
void getAsymmetricAlgorithmName(U32 algoVal, char* algoName);
void getHashAlgorithmName(U32 algoVal, char* algoName);
void getMeasurementAlgorithmName(U8 algoVal, char* algoName);

// --- HBA command processors ---
// The library kind and the library's controller index of a wrapped HBA;
// false (both 0) when the wrapper holds no IT or IR controller.
bool hbaControllerAddress(CpController* cpController, int& ctrlType, unsigned int& ctrlId);

// Every HBA processor serves the wrapper of an IT or IR controller.
constexpr unsigned short kHbaControllerKind = 15;
constexpr unsigned short kIr3ControllerKind = 16;

