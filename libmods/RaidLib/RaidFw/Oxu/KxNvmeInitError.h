// NVMe devices that failed initialisation behind a RAID controller, and the
// repair request for one of them.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Mailbox byte 0 of KX_DCMD_PCIE_NVME_REPAIR.
enum KX_PCIE_NVME_REPAIR_OP : U8 {
    KX_PCIE_NVME_REPAIR_START = 1,
    KX_PCIE_NVME_REPAIR_SHOW = 2,
    KX_PCIE_NVME_REPAIR_STOP = 3,
};

#pragma pack(push, 1)

struct KX_PCIE_NVME_INIT_ERROR_DEVICE {
    U16 enclId;
    U16 slotId;
    struct {
        U8 repairInProg : 1;
        U8 isRepairPossible : 1;
        U8 reservedFlags : 6;
    } flags;
    U8 errorCode;  // KX_PCIE_NVME_FAILURE_REASON
    U8 connectorIndex;
    U8 reserved[9];
};

// `size` is the whole list in bytes; `count` entries follow the head.
struct KX_PCIE_NVME_INIT_ERROR_LIST {
    U16 size;
    U16 count;
    U8 reserved[12];
    KX_PCIE_NVME_INIT_ERROR_DEVICE nvmeErrorList[1];
};

struct KX_PCIE_NVME_REPAIR {
    U16 enclId;
    U16 slotId;
    U8 reserved[12];
};

#pragma pack(pop)

constexpr U64 kxNvmeInitErrorListSize(U64 count) {
    return offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, nvmeErrorList) +
           count * sizeof(KX_PCIE_NVME_INIT_ERROR_DEVICE);
}

static_assert(sizeof(KX_PCIE_NVME_INIT_ERROR_DEVICE) == 16);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, enclId) == 0);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, slotId) == 2);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, flags) == 4);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, errorCode) == 5);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, connectorIndex) == 6);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_DEVICE, reserved) == 7);

static_assert(sizeof(KX_PCIE_NVME_INIT_ERROR_LIST) == 32);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, size) == 0);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, count) == 2);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, reserved) == 4);
static_assert(offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, nvmeErrorList) == 16);

static_assert(sizeof(KX_PCIE_NVME_REPAIR) == 16);
static_assert(offsetof(KX_PCIE_NVME_REPAIR, enclId) == 0);
static_assert(offsetof(KX_PCIE_NVME_REPAIR, slotId) == 2);
static_assert(offsetof(KX_PCIE_NVME_REPAIR, reserved) == 4);
