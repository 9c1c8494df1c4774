// Snapdump records (the settings, the list of stored snapdumps and one chunk
// of a snapdump's data), the firmware debug attribute request and the
// out-of-band management method.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

// Mailbox byte 0 of KX_DCMD_CTRL_SNAPDUMP_GET: what is read.
enum KX_SNAPDUMP_GET_TYPE : U8 {
    KX_SNAPDUMP_GET_HEADER = 1,
    KX_SNAPDUMP_GET_DATA = 2,
};

enum KX_SNAPDUMP_TRIGGER_TYPE : U8 {
    KX_SNAPDUMP_FW_UNSPECIFIED = 0,
    KX_SNAPDUMP_FW_TRIGGERED = 1,
    KX_SNAPDUMP_ONDEMAND = 2,
};

enum KX_SNAPDUMP_DATA_FORMAT : U8 {
    KX_SNAPDUMP_ZIPPED = 0,
    KX_SNAPDUMP_TEXT = 1,
};

// OOBCommunicationMode of a RAID controller.
enum OXU_OOB_MODE : U8 {
    OXU_OOB_MODE_I2C = 0,
    OXU_OOB_MODE_PCIE = 2,
};

#pragma pack(push, 1)

struct KX_SNAPDUMP_PROPERTIES {
    U8 offloadNum;  // save count
    U8 maxNumSupported;
    U8 curNumSupported;
    U8 triggerMinNumSecBeforeOcr;
    struct {
        U8 isReadOnly : 1;
        U8 disableOffloadNum : 1;
        U8 disablePtb : 1;
        U8 reserved : 5;
    } flags;
    U8 reserved[11];
};

struct KX_SNAPDUMP_HDR {
    U8 snapDumpNum;
    U8 reserved1[7];
    KX_TIME_STAMP snapDumpTime;
    U8 snapDumpTriggerType;  // KX_SNAPDUMP_TRIGGER_TYPE
    U8 snapDumpDataFormat;   // KX_SNAPDUMP_DATA_FORMAT
    U8 reserved2[10];
    U32 snapDumpSizeBytes;
};

struct KX_SNAPDUMP_INFO {
    U8 countOfSnapInfo;
    U8 reserved[7];
    KX_SNAPDUMP_HDR snapInfo[1];
};

// One chunk: actualByteCount is the room for data on the way out and the
// bytes that follow on the way back.
struct KX_SNAPDUMP_DATA {
    U32 snapDumpNum;
    U32 actualOffset;
    U32 actualByteCount;
    U8 data[4];
};

struct KX_DEBUG_INPUTS {
    U32 size;
    U16 debugVar;
    U8 debugOpcode;
    U8 argCount;
    U64 debugArgs[8];
    U8 reserved[8];
};

struct OXU_OOB_METHOD_INFO {
    U16 OOBMaxPayloadSize;
    U16 OOBMaxPacketSize;
    U8 OOBCommunicationMode;  // OXU_OOB_MODE
    U8 reserved[3];
};

#pragma pack(pop)

constexpr size_t KX_SNAPDUMP_DATA_HEAD = offsetof(KX_SNAPDUMP_DATA, data);

static_assert(sizeof(KX_SNAPDUMP_PROPERTIES) == 16);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, offloadNum) == 0);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, maxNumSupported) == 1);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, curNumSupported) == 2);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, triggerMinNumSecBeforeOcr) == 3);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, flags) == 4);
static_assert(offsetof(KX_SNAPDUMP_PROPERTIES, reserved) == 5);

static_assert(sizeof(KX_SNAPDUMP_HDR) == 32);
static_assert(offsetof(KX_SNAPDUMP_HDR, snapDumpNum) == 0);
static_assert(offsetof(KX_SNAPDUMP_HDR, reserved1) == 1);
static_assert(offsetof(KX_SNAPDUMP_HDR, snapDumpTime) == 8);
static_assert(offsetof(KX_SNAPDUMP_HDR, snapDumpTriggerType) == 16);
static_assert(offsetof(KX_SNAPDUMP_HDR, snapDumpDataFormat) == 17);
static_assert(offsetof(KX_SNAPDUMP_HDR, reserved2) == 18);
static_assert(offsetof(KX_SNAPDUMP_HDR, snapDumpSizeBytes) == 28);

static_assert(sizeof(KX_SNAPDUMP_INFO) == 40);
static_assert(offsetof(KX_SNAPDUMP_INFO, countOfSnapInfo) == 0);
static_assert(offsetof(KX_SNAPDUMP_INFO, snapInfo) == 8);

static_assert(sizeof(KX_SNAPDUMP_DATA) == 16);
static_assert(offsetof(KX_SNAPDUMP_DATA, snapDumpNum) == 0);
static_assert(offsetof(KX_SNAPDUMP_DATA, actualOffset) == 4);
static_assert(offsetof(KX_SNAPDUMP_DATA, actualByteCount) == 8);
static_assert(offsetof(KX_SNAPDUMP_DATA, data) == 12);

static_assert(sizeof(KX_DEBUG_INPUTS) == 80);
static_assert(offsetof(KX_DEBUG_INPUTS, size) == 0);
static_assert(offsetof(KX_DEBUG_INPUTS, debugVar) == 4);
static_assert(offsetof(KX_DEBUG_INPUTS, debugOpcode) == 6);
static_assert(offsetof(KX_DEBUG_INPUTS, argCount) == 7);
static_assert(offsetof(KX_DEBUG_INPUTS, debugArgs) == 8);
static_assert(offsetof(KX_DEBUG_INPUTS, reserved) == 72);

static_assert(sizeof(OXU_OOB_METHOD_INFO) == 8);
static_assert(offsetof(OXU_OOB_METHOD_INFO, OOBMaxPayloadSize) == 0);
static_assert(offsetof(OXU_OOB_METHOD_INFO, OOBMaxPacketSize) == 2);
static_assert(offsetof(OXU_OOB_METHOD_INFO, OOBCommunicationMode) == 4);
static_assert(offsetof(OXU_OOB_METHOD_INFO, reserved) == 5);
