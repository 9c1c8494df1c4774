// The foreign configurations of an integrated-RAID controller: the scan that
// counts them, the read of the first one (as found, or as an import would
// make it) turned into volume and drive tables, and the import and clear of
// one by its index in the last scan. Each request is one zeroed library
// command record of the configuration type; statuses come back unchanged.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

struct KX_CONFIG_DATA;
struct KX_FOREIGN_CFG_GUIDS;
struct KX_LD_CONFIG;

constexpr U32 kItForeignGuidsBytes = 196;

// QJ_SCAN_FOR_FOREIGN_CONFIG into `frnGuid`; on success `fcCount` takes the
// low 16 bits of its count, otherwise it keeps its value.
U32 getForeignCfgCount(int ctrlType, U32 ControllerId, U16& fcCount, KX_FOREIGN_CFG_GUIDS* frnGuid);
// The whole size of the record `cmd` (QJ_READ_FOREIGN_CONFIG or
// QJ_READ_CONFIG_AFTER_IMPORT) answers, learnt from its header; `*pSize` is
// left alone on a failure.
U32 getForeignConfigSize(int ctrlType, U32 ControllerId, U32* pSize, U8 cmd);
// The first foreign configuration read with `cmd` and added to `frgnData`
// ("Foreign VD List", and with `isAll` "Foreign Drive List", each followed by
// its legend). A size the library reports beyond any configuration, or below
// the header, is refused with -1 before the read.
U32 readForeignConfig(int ctrlType, U32 ControllerId, json::Object& frgnData, U8 cmd, bool isAll);
// The foreign configuration at index `guid` of the last scan imported, or
// cleared; no data.
U32 importForeignCfg(int ctrlType, U32 ControllerId, U8 guid);
U32 clearForeignCfg(int ctrlType, U32 ControllerId, U8 guid);
// Whether one foreign configuration can be acted on: its read, changing
// nothing.
U32 judgeForeignCfg(int ctrlType, U32 ControllerId, U8 guid);
// The tables of a configuration record whose header's `size` bytes are all
// at `pConfigData`.
void printForeignConfigData(int ctrlType, U32 ControllerId, KX_CONFIG_DATA* pConfigData,
                            json::Object& frgnData, bool isAll);
// The same over a record of `bytes` bytes: an array, volume or spare that
// does not lie wholly inside them is not read.
void printForeignConfigDataIn(int ctrlType, U32 ControllerId, const KX_CONFIG_DATA* pConfigData,
                              U32 bytes, json::Object& frgnData, bool isAll);
// One foreign volume's row: the volume row's columns without "Size". Returns 0.
U32 qjGetForeignLdConfig(int ctrlType, U32 ControllerId, KX_LD_CONFIG* slLdCfg,
                         json::Object& objVd);
