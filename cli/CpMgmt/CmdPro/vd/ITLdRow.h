// The report data of integrated-RAID volumes: the row every volume table
// prints, the detailed report of one volume (row, member drives,
// properties), the RAID level text, and the volume table of the HBA
// controller reports.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"

// The level text of a volume into `strVd` (at least 7 bytes): "RAID00" and
// "RAID10" for two spans and more; one span: "RAID0", "RAID1", "RAID5",
// "RAID6", and for RAID 1E "RAID10" with an even drive count, "RAID1E" with
// an odd one; "-" for anything else.
void getRAIDLevel(U8 PRL, U8 RLQ, U8 spanDepth, U8 numDrvs, char* strVd);

// The volume row's columns from a volume configuration, in the row's order;
// "Size" only when `size` is given (a foreign volume's row has none).
void qjLdConfigRow(const KX_LD_CONFIG& cfg, const char* size, json::Object& objVd);

// The volume's row into `objVd`: "VD", "TYPE", "State", "Access", "Consist",
// "Cache", "Size", "Name". The size is worked out in the sector size of the
// volume's first drive. Returns 0.
U32 qjGetLdInfo(int ctrlType, U32 ControllerId, KX_LD_INFO slLdInfo, json::Object& objVd);

// The detailed report of one volume added to `ldDataDetail`: `vdStr` (the
// volume's "/c%d/v%d") with its row and the volume legend, "PDs for VD %d"
// with the rows of its drives and the drive legend (left out when no drive
// row was built), and "VD%d Properties". Returns qjGetLdInfo's status.
U32 qjLdInfoDetail(int ctrlType, U32 ControllerId, KX_LD_INFO slLdInfo, char* vdStr,
                   json::Object& ldDataDetail);

// The volume table of the HBA controller reports into `response`: "Virtual
// Drives" (the row count), "VD LIST" and the volume legend, added only when
// a row was built. -1 when the volume list cannot be read; otherwise the
// last failing volume read (that volume gets no row), 0 when all were read.
int addHbaVolumeTable(int ctrlType, U32 ctrlId, json::Object& response);
