// The firmware-interface (OXU) command frame of the RAID controller family and
// the small encodings that request records share: frame command codes, data
// directions, the flags word, the DCMD mailbox and the SMP port byte.
//
// Shared by the tool and the simulated RAID access library; depends on nothing
// but TvTypes.h and the standard library. Packed and little-endian.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum OXU_CMD_OP : U8 {
    OXU_CMD_OP_INIT = 0,
    OXU_CMD_OP_LD_READ = 1,
    OXU_CMD_OP_LD_WRITE = 2,
    OXU_CMD_OP_LD_SCSI = 3,
    OXU_CMD_OP_PD_SCSI = 4,
    OXU_CMD_OP_DCMD = 5,
    OXU_CMD_OP_ABORT = 6,
    OXU_CMD_OP_SMP = 7,
    OXU_CMD_OP_STP = 8,
    OXU_CMD_OP_NVME = 9,
    OXU_CMD_OP_TOOLBOX = 10,
    OXU_CMD_OP_COUNT = 11,
};

enum OXU_DIR : U8 {
    OXU_DIR_NONE = 0,
    OXU_DIR_WRITE = 1,  // host to device
    OXU_DIR_READ = 2,   // device to host
    OXU_DIR_BOTH = 3,
};

#pragma pack(push, 1)

typedef union _OXU_FLAGS {
    struct {
        U16 doNotPostInReplyQueue : 1;
        U16 SGLIs64Bit : 1;
        U16 sensePtrIs64Bit : 1;
        U16 dir : 2;  // OXU_DIR
        U16 SGLIsIEEE : 1;
        U16 reserved : 10;
    } bits;
    U16 reg;
} OXU_FLAGS;

static_assert(sizeof(OXU_FLAGS) == 2, "flags word");

// The data direction held in bits 3-4 of a flags word.
constexpr U8 oxuFlagsDir(U16 flags) {
    return static_cast<U8>((flags >> 3) & 3);
}

typedef union _DCMD_MBOX {
    U8 b[12];
    U16 s[6];
    U32 w[3];
} DCMD_MBOX;

static_assert(sizeof(DCMD_MBOX) == 12, "DCMD mailbox");

typedef union _PORT_INFO {
    struct {
        U8 isPortValid : 1;
        U8 portNum : 7;
    } bits;
    U8 portInfo;
} PORT_INFO;

static_assert(sizeof(PORT_INFO) == 1, "port byte");

typedef struct _OXU_SGE_64 {
    U32 addrLow;
    U32 addrHigh;
    U32 count;
} OXU_SGE_64;

static_assert(sizeof(OXU_SGE_64) == 12, "64-bit scatter-gather element");

typedef struct _OXU_HDR {
    U8 cmd;  // OXU_CMD_OP
    U8 requestSenseLength;
    U8 cmdStatus;
    union {
        U8 targetIDMsb;
        U8 extStatus;
        U8 msgId;
    };
    U8 targetID;
    U8 LUN;
    U8 CDBLength;
    U8 numSGE;
    union {
        U64 context;
        struct {
            U32 cmdContext;
            U8 requestorId;
            U8 msgVector;
            U8 pad[2];
        } oxuContextRegs;
    };
    U16 flags;  // OXU_FLAGS
    U16 timeout;
    U32 length;  // data transfer length
} OXU_HDR;

static_assert(sizeof(OXU_HDR) == 24, "frame header");
static_assert(offsetof(OXU_HDR, cmd) == 0, "cmd");
static_assert(offsetof(OXU_HDR, requestSenseLength) == 1, "requestSenseLength");
static_assert(offsetof(OXU_HDR, cmdStatus) == 2, "cmdStatus");
static_assert(offsetof(OXU_HDR, targetIDMsb) == 3, "targetIDMsb");
static_assert(offsetof(OXU_HDR, targetID) == 4, "targetID");
static_assert(offsetof(OXU_HDR, LUN) == 5, "LUN");
static_assert(offsetof(OXU_HDR, CDBLength) == 6, "CDBLength");
static_assert(offsetof(OXU_HDR, numSGE) == 7, "numSGE");
static_assert(offsetof(OXU_HDR, context) == 8, "context");
static_assert(offsetof(OXU_HDR, flags) == 16, "flags");
static_assert(offsetof(OXU_HDR, timeout) == 18, "timeout");
static_assert(offsetof(OXU_HDR, length) == 20, "length");

typedef struct _OXU_CMD_SCSI {
    OXU_HDR hdr;
    U64 requestSense;
    U8 cdb[16];
    OXU_SGE_64 sge;
    U8 pad[4];
} OXU_CMD_SCSI;

static_assert(sizeof(OXU_CMD_SCSI) == 64, "SCSI frame");
static_assert(offsetof(OXU_CMD_SCSI, requestSense) == 24, "requestSense");
static_assert(offsetof(OXU_CMD_SCSI, cdb) == 32, "cdb");
static_assert(offsetof(OXU_CMD_SCSI, sge) == 48, "sge");

typedef struct _OXU_CMD_DCMD {
    OXU_HDR hdr;
    U32 opcode;
    U8 mbox[12];
    OXU_SGE_64 sge;
    U8 pad[12];
} OXU_CMD_DCMD;

static_assert(sizeof(OXU_CMD_DCMD) == 64, "DCMD frame");
static_assert(offsetof(OXU_CMD_DCMD, opcode) == 24, "opcode");
static_assert(offsetof(OXU_CMD_DCMD, mbox) == 28, "mbox");
static_assert(offsetof(OXU_CMD_DCMD, sge) == 40, "sge");

typedef struct _OXU_CMD_SMP {
    OXU_HDR hdr;
    U64 sasAddr;
    OXU_SGE_64 sge[2];
    U8 pad[8];
} OXU_CMD_SMP;

static_assert(sizeof(OXU_CMD_SMP) == 64, "SMP frame");
static_assert(offsetof(OXU_CMD_SMP, sasAddr) == 24, "sasAddr");
static_assert(offsetof(OXU_CMD_SMP, sge) == 32, "sge");

typedef struct _OXU_CMD_STP {
    OXU_HDR hdr;
    U16 fis[10];
    U32 stpFlags;
    OXU_SGE_64 sge;
    U8 pad[4];
} OXU_CMD_STP;

static_assert(sizeof(OXU_CMD_STP) == 64, "STP frame");
static_assert(offsetof(OXU_CMD_STP, fis) == 24, "fis");
static_assert(offsetof(OXU_CMD_STP, stpFlags) == 44, "stpFlags");
static_assert(offsetof(OXU_CMD_STP, sge) == 48, "sge");

typedef struct _OXU_FRAME_NVME {
    U8 cmd;
    U8 reserved;
    U8 cmdStatus;
    U8 reserved1;
    U16 targetId;
    U8 reserved2;
    U8 numSGE;
    U64 context;
    U16 flags;
    U16 timeout;
    U16 encapsulatedNVMeFlags;
    U16 pad0;
    U32 dataTransferLength;
    OXU_SGE_64 sge[3];
} OXU_FRAME_NVME;

static_assert(sizeof(OXU_FRAME_NVME) == 64, "NVMe frame");
static_assert(offsetof(OXU_FRAME_NVME, cmd) == 0, "cmd");
static_assert(offsetof(OXU_FRAME_NVME, cmdStatus) == 2, "cmdStatus");
static_assert(offsetof(OXU_FRAME_NVME, targetId) == 4, "targetId");
static_assert(offsetof(OXU_FRAME_NVME, numSGE) == 7, "numSGE");
static_assert(offsetof(OXU_FRAME_NVME, context) == 8, "context");
static_assert(offsetof(OXU_FRAME_NVME, flags) == 16, "flags");
static_assert(offsetof(OXU_FRAME_NVME, timeout) == 18, "timeout");
static_assert(offsetof(OXU_FRAME_NVME, encapsulatedNVMeFlags) == 20, "encapsulatedNVMeFlags");
static_assert(offsetof(OXU_FRAME_NVME, pad0) == 22, "pad0");
static_assert(offsetof(OXU_FRAME_NVME, dataTransferLength) == 24, "dataTransferLength");
static_assert(offsetof(OXU_FRAME_NVME, sge) == 28, "sge");

typedef union _OXU_CMD {
    OXU_HDR hdr;
    OXU_CMD_SCSI scsi;
    OXU_CMD_DCMD dcmd;
    OXU_CMD_SMP smp;
    OXU_CMD_STP stp;
    OXU_FRAME_NVME nvme;
    U8 raw[64];
} OXU_CMD;

constexpr size_t OXU_FRAME_SIZE = 64;
static_assert(sizeof(OXU_CMD) == OXU_FRAME_SIZE, "firmware command frame");

#pragma pack(pop)
