// The HBA access libraries' event records: the registration request and
// answer a caller hands the library, the notification every callback gets,
// the driver's event-log records and settings, and the adapter's firmware log
// page (the event-counter pages 250 are in KxMpiPages.h).
// Callers, the libraries and the adapter's driver share these byte for byte.
#pragma once

#include <cstddef>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

constexpr U32 QJ_AEN_MAX_CTRLS = 64;
constexpr U32 QJ_AEN_MAX_REGISTRATIONS = 64;
// The registration id a caller presets to ask for the library's own
// registration (no id is assigned).
constexpr U32 QJ_AEN_INTERNAL_REG_ID = 0xFFFFFFFE;

#pragma pack(push, 1)

struct QJ_AEN_NOTIFY_T;
// A caller's callback: the library only logs what it returns.
using QJ_AEN_CALLBACK = U32 (*)(QJ_AEN_NOTIFY_T*);

struct QJ_REG_AEN_CTRL_T {
    U32 ctrlId;
    KX_EVT_CLASS_LOCALE classLocale;
    U32 seqNum;  // the firmware-log sequence number from which events are wanted
};

struct QJ_REG_AEN_INPUT_T {
    U32 count;  // controller entries used (0-64)
    QJ_REG_AEN_CTRL_T ctrl[QJ_AEN_MAX_CTRLS];
    QJ_AEN_CALLBACK pFunc;
};

struct QJ_REG_AEN_OUTPUT_T {
    U32 count;  // controllers accepted
    U32 ctrlId[QJ_AEN_MAX_CTRLS];
    U32 regId;  // in: 0xFFFFFFFE asks for the internal registration; out: the id
};

// flags of a notification
constexpr U8 QJ_AEN_FLAG_DRIVER_OR_STORE = 0x01;
constexpr U8 QJ_AEN_FLAG_STORE = 0x02;

struct QJ_AEN_NOTIFY_T {
    U16 status;  // 0, or the status of a failed driver-log or firmware-log read
    U8 flags;
    U8 reserved;
    U32 ctrlId;
    U32 regId;
    KX_EVT_DETAIL evtDetail;
};

// One record of the driver's event log.
struct MPI_EVENTS_QUEUE {
    U32 event;    // MPI event code; 0 marks an unused record
    U32 context;  // the driver's sequence number of the event
    U8 data[192];
};

// The driver's event-log settings (event query).
struct MPI_EVENTS_QUERY_MSG {
    U16 entries;  // records the driver's event log holds
    U16 reserved;
    U32 eventTypes[4];
};

// The event-logging mask sent by event enable: bit n of word n/32 = MPI
// event n is logged.
struct MPI_EVENTS_ENABLE_MSG {
    U32 eventTypes[4];
};

struct MPI2_LOG_0_ENTRY {
    U64 TimeStamp;  // milliseconds
    U32 Reserved1;
    U16 LogSequence;
    U16 LogEntryQualifier;
    U8 VP_ID;
    U8 VF_ID;
    U16 Reserved2;
    U8 LogData[28];
};

// Extended page LOG (type 0x14), page 0; NumLogEntries entries follow the
// fixed part. A page of one entry is 68 bytes.
struct MPI2_CONFIG_PAGE_LOG_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U32 Reserved1;
    U32 Reserved2;
    U16 NumLogEntries;
    U16 Reserved3;
    MPI2_LOG_0_ENTRY LogEntry[1];
};

// A drive argument of a firmware log entry's LogData: the drive's device
// handle, the firmware's enclosure index and the slot.
struct IOPI_LOG_ARG_PD {
    U16 devHandle;
    U8 enclIndex;
    U8 slot;
};

#pragma pack(pop)

static_assert(sizeof(IOPI_LOG_ARG_PD) == 4);
static_assert(offsetof(IOPI_LOG_ARG_PD, enclIndex) == 2);
static_assert(offsetof(IOPI_LOG_ARG_PD, slot) == 3);
static_assert(sizeof(QJ_REG_AEN_INPUT_T) == 780);
static_assert(offsetof(QJ_REG_AEN_INPUT_T, pFunc) == 772);
static_assert(sizeof(QJ_REG_AEN_OUTPUT_T) == 264);
static_assert(offsetof(QJ_REG_AEN_OUTPUT_T, regId) == 260);
static_assert(sizeof(QJ_AEN_NOTIFY_T) == 268);
static_assert(sizeof(MPI_EVENTS_QUEUE) == 200);
static_assert(sizeof(MPI_EVENTS_QUERY_MSG) == 20);
static_assert(sizeof(MPI_EVENTS_ENABLE_MSG) == 16);
static_assert(sizeof(MPI2_LOG_0_ENTRY) == 48);
static_assert(offsetof(MPI2_LOG_0_ENTRY, LogSequence) == 12);
static_assert(offsetof(MPI2_LOG_0_ENTRY, LogData) == 20);
static_assert(offsetof(MPI2_CONFIG_PAGE_LOG_0, NumLogEntries) == 16);
static_assert(offsetof(MPI2_CONFIG_PAGE_LOG_0, LogEntry) == 20);
static_assert(sizeof(MPI2_CONFIG_PAGE_LOG_0) == 68);
