// The HBA access library's extended diagnostic-buffer and trigger records:
// what a caller of commands 52-58 hands the library. The driver's own
// payloads are laid out by the library from these.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum QJ_DIAG_BUFFER_TYPE : U8 {
    QJ_DIAG_BUFFER_TYPE_TRACE = 0,
    QJ_DIAG_BUFFER_TYPE_SNAPSHOT = 1,
    QJ_DIAG_BUFFER_TYPE_EXTENDED = 2,
};

// The unique id the library uses when a caller leaves it 0 (OR the type).
constexpr U32 QJ_DIAG_DEFAULT_UNIQUE_ID = 0xABCDEF00;
// Entries of an event, SCSI-sense or MPI trigger list.
constexpr U32 QJ_DIAG_TRIGGER_MAX_ENTRIES = 20;

enum QJ_DIAGNOSTIC_TRIGGER_TYPE_T : U32 {
    QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER = 1,
    QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT = 2,
    QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE = 3,
    QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO = 4,
    QJ_DIAGNOSTIC_TRIGGER_TYPE_NONE = 5,
};

enum QJ_DIAGNOSTIC_TRIGGER_ACTION_T : U32 {
    QJ_DIAGNOSTIC_TRIGGER_ACTION_SET = 0,
    QJ_DIAGNOSTIC_TRIGGER_ACTION_GET = 1,
    QJ_DIAGNOSTIC_TRIGGER_ACTION_CLEAR = 2,
    QJ_DIAGNOSTIC_TRIGGER_ACTION_QUERY = 3,
};

#pragma pack(push, 1)

struct QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T {  // command 52
    U8 BufferType;
    U8 ExtendedType;
    U16 AppFlags;
    U32 DiagFlags;
    U32 ProductSpecific[23];
    U32 TotalBufferSize;
    U32 DriverAddedBufferSize;
    U32 UniqueId;
};

struct QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T {  // command 53
    U8 BufferType;
    U8 Reserved[3];
    U16 BufferReleasedCondition;
    U16 Reserved0;
    U32 TriggerType;
    U32 TriggerInfo[2];
    U32 UniqueId;
};

struct QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T {  // command 54
    U8 BufferType;
    U8 ExtendedType;
    U8 Reserved[2];
    U32 BufferSize;
    U32 DiagnosticFlags;
    U32 ProductSpecific[23];
    U32 UniqueId;
};

struct QJ_DIAGNOSTIC_BUFFER_READ_EXT_T {  // command 55
    U8 BufferType;
    U8 Reserved[3];
    U32 UniqueId;
    U32 BufferSize;
    U8* PtrDataBuffer;  // the caller's memory of BufferSize bytes
};

struct QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T {  // command 56
    U8 BufferType;
    U8 Reserved[3];
    U32 UniqueId;
};

struct QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T {  // command 57
    U8 BufferType;
    U8 Reserved[3];
    U32 UniqueId;
};

struct QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T {  // command 58
    U32 TriggerType;
    U32 TriggerAction;
    U32 BufferSize;
    U8* PtrBuffer;  // the trigger data of the type
};

struct QJ_MASTER_TRIGGER_DATA_EXT_T {
    U32 Data;
};

struct QJ_EVENT_TRIGGER_ENTRY_T {
    U16 EventValue;
    U16 LogEntryQualifier;
};
struct QJ_EVENT_TRIGGER_DATA_EXT_T {
    U32 NumEntries;
    QJ_EVENT_TRIGGER_ENTRY_T EventTriggerEntry[QJ_DIAG_TRIGGER_MAX_ENTRIES];
};

struct QJ_SCSI_SENSE_TRIGGER_ENTRY_T {
    U8 ASCQ;
    U8 ASC;
    U8 SenseKey;
    U8 Reserved;
};
struct QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T {
    U32 NumEntries;
    QJ_SCSI_SENSE_TRIGGER_ENTRY_T SCSITriggerEntry[QJ_DIAG_TRIGGER_MAX_ENTRIES];
};

struct QJ_MPI_TRIGGER_ENTRY_T {
    U16 IOCStatus;
    U16 Reserved;
    U32 IOCLoginfo;
};
struct QJ_MPI_TRIGGER_DATA_EXT_T {
    U32 NumEntries;
    QJ_MPI_TRIGGER_ENTRY_T MPITriggerEntry[QJ_DIAG_TRIGGER_MAX_ENTRIES];
};

#pragma pack(pop)

static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T) == 112);
static_assert(offsetof(QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T, TotalBufferSize) == 100);
static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T) == 24);
static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T) == 108);
static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_READ_EXT_T) == 20);
static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T) == 8);
static_assert(sizeof(QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T) == 8);
static_assert(sizeof(QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T) == 20);
static_assert(sizeof(QJ_EVENT_TRIGGER_DATA_EXT_T) == 84);
static_assert(sizeof(QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T) == 84);
static_assert(sizeof(QJ_MPI_TRIGGER_DATA_EXT_T) == 164);
