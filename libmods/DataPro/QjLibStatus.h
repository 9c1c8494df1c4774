// The statuses of the HBA and integrated-RAID access libraries (0x8001 to
// 0x8232), as both libraries return them and the tool tells them apart.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum QJ_LIB_STATUS : U32 {
#include "libmods/DataPro/gen/QjLibStatus_enum.inc"
};

struct QjLibStatusRow {
    U32 status;
    const char* name;
};

// Every row of the table, in ascending order of status.
inline const QjLibStatusRow* QjLibStatusRows(size_t* count) {
    static const QjLibStatusRow rows[] = {
#include "libmods/DataPro/gen/QjLibStatus_rows.inc"
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}
