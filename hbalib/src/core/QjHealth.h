// Serves the health commands of both access libraries: the per-controller
// health record and the size of the system health record.
#pragma once

#include <cstddef>

#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/PelUtil/TvTypes.h"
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

// The enclosure reads of one library and its failure lines.
struct QJHealthHooks {
    U32 (*enclList)(U32 ctrlId, KX_ENCL_LIST* list);
    U32 (*enclStatus)(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status);
    void (*elemHealth)(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health);
    void (*listFailed)(U32 rval);
    void (*statusFailed)(U16 enclDeviceId, U32 rval);
    void (*noMemory)();
};

// The element health of every listed enclosure's power supplies, fans,
// temperature sensors and SIMs; an enclosure whose status cannot be read
// counts them all as unknown, and none fails the record. 0 or 0x8015.
U32 QJFillEnclosureHealth(U32 ctrlId, QJ_CTRL_HEALTH_T* health, const QJHealthHooks& hooks);

}  // namespace qjcore
