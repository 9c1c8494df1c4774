// The certificate-slot requests of an IT adapter: one MPI TOOLBOX message
// (tool 9) per operation and its reply, shared by the HBA access library and
// the stand-in adapter firmware. The published interface places the tool,
// function, slot, operation and word fields; the names of the two bytes at
// 0x20 and 0x21 (where the data-out and data-in descriptors start) are ours.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"

constexpr U8 KX_MPI2_TOOLBOX_SECURITY_TOOL = 0x09;

enum KX_MPI2_TOOLBOX_SECURITY_OPERATION : U8 {
    KX_MPI2_TOOLBOX_SECURITY_EXPORT_CSR = 1,
    KX_MPI2_TOOLBOX_SECURITY_IMPORT_CHAIN = 2,
    KX_MPI2_TOOLBOX_SECURITY_SLOT_MGMT = 3,
};

// The slot-management word: every certificate-chain part of the slot.
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_SLOT_ALL = 0x0000FFFF;
// Descriptor offsets the requests carry (bytes from the message start).
constexpr U8 KX_MPI2_TOOLBOX_SECURITY_DATA_OUT_AT = 0x2C;
constexpr U8 KX_MPI2_TOOLBOX_SECURITY_DATA_IN_AT = 0x38;
// Sizes of the request, of the reply and of the data the adapter moves.
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_REQUEST_SIZE = 44;
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_REPLY_SIZE = 24;
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_CSR_MAX = 1024;
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE = 4096;
constexpr U32 KX_MPI2_TOOLBOX_SECURITY_SUBJECT_MAX = 256;

#pragma pack(push, 1)

struct KX_MPI2_TOOLBOX_SECURITY_REQUEST {
    KX_MPI2_REQUEST_HEAD(Tool);
    U8 SlotGroup;
    U8 Slot;
    U8 Operation;  // KX_MPI2_TOOLBOX_SECURITY_OPERATION
    U8 Reserved5;
    // Export: the asymmetric algorithm bit; import: the sealed flag (0, 1);
    // slot management: KX_MPI2_TOOLBOX_SECURITY_SLOT_ALL.
    U32 Parameter1;
    U32 Parameter2;  // export: the hash algorithm bit
    U32 Reserved6[2];
    U8 DataOutSgeOffset;  // ours
    U8 DataInSgeOffset;   // ours
    U16 Reserved7;
    U32 DataOutLength;  // export: the subject's bytes; import: the chain's
    U32 DataInLength;   // export: room for the CSR
};

struct KX_MPI2_TOOLBOX_SECURITY_REPLY {
    KX_MPI2_REPLY_HEAD(Tool);
    U32 CsrLength;  // export: the CSR's length as the adapter made it
};

#pragma pack(pop)

static_assert(sizeof(KX_MPI2_TOOLBOX_SECURITY_REQUEST) == KX_MPI2_TOOLBOX_SECURITY_REQUEST_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Tool) == 0x00);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Function) == 0x03);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, SlotGroup) == 0x0C);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Slot) == 0x0D);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Operation) == 0x0E);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Parameter1) == 0x10);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, Parameter2) == 0x14);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, DataOutSgeOffset) == 0x20);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, DataInSgeOffset) == 0x21);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, DataOutLength) == 0x24);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REQUEST, DataInLength) == 0x28);

static_assert(sizeof(KX_MPI2_TOOLBOX_SECURITY_REPLY) == KX_MPI2_TOOLBOX_SECURITY_REPLY_SIZE);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REPLY, Function) == 3);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REPLY, IOCStatus) == 14);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REPLY, IOCLogInfo) == 16);
static_assert(offsetof(KX_MPI2_TOOLBOX_SECURITY_REPLY, CsrLength) == 20);
