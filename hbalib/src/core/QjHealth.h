// Serves the health commands of both access libraries over each library's
// profile, and the size of the system health record.
#pragma once

#include <cstddef>

#include "hbalib/src/core/QjPassThruExec.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjcore {

#pragma pack(push, 1)
// The health of one controller (2070 bytes, every count 16 bits): volume
// counts, drives in trouble, and per enclosure four groups of eight element
// status counters (power supplies, fans, temperature sensors, SIMs).
struct QJ_CTRL_HEALTH_T {
    U16 optimalLds;
    U16 degradedLds;
    U16 offlineLds;
    U16 reserved0;
    U16 troubledPds;
    U16 predFailurePds;
    U16 failedPds;
    U16 enclCount;
    U16 encl[32][4][8];
    U8 reserved1[4];
    U16 memUnCorrectableErrorCount;
};
#pragma pack(pop)
static_assert(sizeof(QJ_CTRL_HEALTH_T) == 2070, "controller health record");
static_assert(offsetof(QJ_CTRL_HEALTH_T, enclCount) == 14);
static_assert(offsetof(QJ_CTRL_HEALTH_T, encl) == 16);
static_assert(offsetof(QJ_CTRL_HEALTH_T, memUnCorrectableErrorCount) == 2068);
constexpr U32 QJ_MAX_HEALTH_CTRLS = 64;
constexpr U32 QJ_SYSTEM_HEALTH_SIZE = 4 + QJ_MAX_HEALTH_CTRLS * sizeof(QJ_CTRL_HEALTH_T);
static_assert(QJ_SYSTEM_HEALTH_SIZE == 132484);

// What one library's health commands read and write. Every line begins
// with "%s", the name of the function the library's lines carry; a null
// line is not written (all are written at level 8).
struct QJHealthProfile {
    CQJSystem* system;
    QJLogFn log;
    U32 (*ctrlInfo)(U32 ctrlId, KX_CTRL_INFO* info);
    // Cached drives reached by neither one nor two paths (QJPdInTrouble).
    U16 (*troubledPds)(U32 ctrlId);
    U32 (*enclList)(U32 ctrlId, KX_ENCL_LIST* list);
    U32 (*enclStatus)(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status);
    void (*elemHealth)(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health);
    const char* healthName;      // the record builder's lines
    const char* invalidCtrl;     // (ctrlId)
    const char* ctrlInfoFailed;  // (rval)
    const char* enclListFailed;  // (rval)
    const char* enclStatusFailed;  // (enclosure device id, rval)
    const char* noMemory;
    const char* commandName;     // the controller health command's lines
    const char* commandSize;     // (dataSize, record size)
    const char* commandNull;
    const char* systemName;      // the system health command's line
    const char* systemFailed;    // (rval)
};

// A cached drive in trouble: a disk reached by neither one nor two paths.
template <typename Drive>
bool QJPdInTrouble(const Drive& d) {
    return d.scsiDevType == 0 && d.pathCount != 1 && d.pathCount != 2;
}

// One controller's record: the counts of its controller record (0 when it
// cannot be built), the drives in trouble and the enclosures' element
// health. 0, 0x800A, 0x800B or 0x8015.
U32 QJGetCtrlHealthwithId(const QJHealthProfile& p, U32 ctrlId, QJ_CTRL_HEALTH_T* health);
// Command (1, 20): 0x800C below the record's size, then 0x800B.
U32 QJGetCtrlHealth(const QJHealthProfile& p, QJ_LIB_CMD_PARAM_T* plcp);
// Command (0, 5): the count, then the record of each controller at its
// table position, each read under its own controller's lock; the answer is
// the status of the last controller read.
U32 QJGetSystemHealth(const QJHealthProfile& p, QJ_LIB_CMD_PARAM_T* plcp);

}  // namespace qjcore
