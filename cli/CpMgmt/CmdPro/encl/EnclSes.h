// What an enclosure's SES processor tells about its elements: the
// configuration page (1), the enclosure status page (2) and the element
// descriptor page (7), and the two element-status records the status page is
// sorted into. The decoders here only look at bytes; fetching the pages and
// reporting failures belong to the enclosure processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libmods/PelUtil/TvTypes.h"

// The SES element types; the codes are the published ones.
enum ENCL_ELEM_TYPE : U8 {
    SES_ELMT_UNSPECIFIED = 0,
    SES_ELMT_DEVICE = 1,
    SES_ELMT_POWER_SUPPLY = 2,
    SES_ELMT_COOLING = 3,
    SES_ELMT_TEMPERATURE_SENSOR = 4,
    SES_ELMT_DOOR_LOCK = 5,
    SES_ELMT_AUDIBLE_ALARM = 6,
    SES_ELMT_SES_CONTROLLER_ELECTRONICS = 7,
    SES_ELMT_SCC_CONTROLLER_ELECTRONICS = 8,
    SES_ELMT_NONVOLATILE_CACHE = 9,
    SES_ELMT_INVALID_OPERATION_REASON = 10,
    SES_ELMT_UNINTERRUPTABLE_POWER_SUPPLY = 11,
    SES_ELMT_DISPLAY = 12,
    SES_ELMT_KEY_PAD_ENTRY = 13,
    SES_ELMT_ENCLOSURE = 14,
    SES_ELMT_SCSI_TRANSCEIVER_PORT = 15,
    SES_ELMT_LANGUAGE = 16,
    SES_ELMT_COMMUNICATION_PORT = 17,
    SES_ELMT_VOLTAGE_SENSOR = 18,
    SES_ELMT_CURRENT_SENSOR = 19,
    SES_ELMT_SCSI_TARGET_PORT = 20,
    SES_ELMT_SCSI_INITIATOR_PORT = 21,
    SES_ELMT_SIMPLE_SUB_ENCLOSURE = 22,
    SES_ELMT_ARRAY_DEVICE = 23,
    SES_ELMT_SAS_EXPANDER = 24,
    SES_ELMT_SAS_CONNECTOR = 25,
    SES_ELMT_RESERVED_START_01 = 26,
    SES_ELMT_RESERVED_END_01 = 127,
    SES_ELMT_VENDOR_SPECIFIC_START_01 = 128,
    SES_ELMT_VENDOR_SPECIFIC_END_01 = 255,
};

// Bits 0-3 of an element's status byte 0.
enum ENCL_ELEM_STATUS : U8 {
    ENCL_ELEM_STATUS_UNSUPPORTED = 0,
    ENCL_ELEM_STATUS_OK = 1,
    ENCL_ELEM_STATUS_CRITICAL = 2,
    ENCL_ELEM_STATUS_NON_CRITICAL = 3,
    ENCL_ELEM_STATUS_UNRECOVERABLE = 4,
    ENCL_ELEM_STATUS_NOT_INSTALLED = 5,
    ENCL_ELEM_STATUS_UNKNOWN = 6,
    ENCL_ELEM_STATUS_NOT_AVAILABLE = 7,
    ENCL_ELEM_STATUS_NO_ACCESS_ALLOWED = 8,
};

enum SES_DIAGNOSTIC_PG_OPCODE : U8 {
    SES_DPO_SUPPORTED_DP = 0,
    SES_DPO_CONFIG_DP = 1,
    SES_DPO_STS_DP = 2,
    SES_DPO_ELMT_DSRPT_DP = 7,
};

#pragma pack(push, 1)

// The configuration record: page 1 as received and what is worked out of it.
struct ENCL_CONFIG_T {
    U32 size;
    U32 vendorSpecificLen;
    U32 typeDsrptHdrLen;
    U32 typeDsrptTxtLen;
    U8 configPageBuffer[1008];
};
static_assert(sizeof(ENCL_CONFIG_T) == 1024);
static_assert(offsetof(ENCL_CONFIG_T, size) == 0);
static_assert(offsetof(ENCL_CONFIG_T, vendorSpecificLen) == 4);
static_assert(offsetof(ENCL_CONFIG_T, typeDsrptHdrLen) == 8);
static_assert(offsetof(ENCL_CONFIG_T, typeDsrptTxtLen) == 12);
static_assert(offsetof(ENCL_CONFIG_T, configPageBuffer) == 16);

// One element of a status record: its four status bytes as received (byte 0
// first in memory) and its status code.
struct ENCL_STATUS_ENTRY {
    U32 statusBytes;
    U32 statusCode;
};
static_assert(sizeof(ENCL_STATUS_ENTRY) == 8);

// The element-status record of six element kinds; `size` bytes of it are
// used, the entries following the head in the order slots, power supplies,
// fans, temperature sensors, alarms, SIMs.
struct ENCL_STATUS_T {
    U32 size;
    U32 slotCount;
    U32 psCount;
    U32 fanCount;
    U32 tsCount;
    U32 alarmCount;
    U32 simCount;
};
constexpr U32 ENCL_STATUS_HDR_SIZE = 28;
static_assert(sizeof(ENCL_STATUS_T) == ENCL_STATUS_HDR_SIZE);
static_assert(offsetof(ENCL_STATUS_T, slotCount) == 4);
static_assert(offsetof(ENCL_STATUS_T, psCount) == 8);
static_assert(offsetof(ENCL_STATUS_T, fanCount) == 12);
static_assert(offsetof(ENCL_STATUS_T, tsCount) == 16);
static_assert(offsetof(ENCL_STATUS_T, alarmCount) == 20);
static_assert(offsetof(ENCL_STATUS_T, simCount) == 24);

// The extended record: one count byte per SES type (type t at offset 5 + t),
// the entries grouped by type from type 1 after the head.
struct ENCL_STATUS_EX_T {
    U32 size;
    U8 reserved1[2];
    U8 deviceCount;
    U8 powerSupplyCount;
    U8 coolingCount;
    U8 tempSensorCount;
    U8 doorLockCount;
    U8 alarmCount;
    U8 sesCtrlElecCount;
    U8 sccCtrlElecCount;
    U8 nonVolatileCacheCount;
    U8 invalidOpReasonCount;
    U8 upsCount;
    U8 displayCount;
    U8 keyPadEntryCount;
    U8 enclEntryCount;
    U8 scsiTransceiverPortCount;
    U8 languageCount;
    U8 comPortCount;
    U8 voltageSensorCount;
    U8 currentSensorCount;
    U8 scsiTargetPortCount;
    U8 scsiInitiatorPortCount;
    U8 simpleSubEnclCount;
    U8 arrayDeviceCount;
    U8 sasExpanderCount;
    U8 sasConnectorCount;
    U8 reserved2[101];
};
constexpr U32 ENCL_STATUS_EX_HDR_SIZE = 132;
static_assert(sizeof(ENCL_STATUS_EX_T) == ENCL_STATUS_EX_HDR_SIZE);
static_assert(offsetof(ENCL_STATUS_EX_T, reserved1) == 4);
static_assert(offsetof(ENCL_STATUS_EX_T, deviceCount) == 6);
static_assert(offsetof(ENCL_STATUS_EX_T, powerSupplyCount) == 7);
static_assert(offsetof(ENCL_STATUS_EX_T, keyPadEntryCount) == 18);
static_assert(offsetof(ENCL_STATUS_EX_T, enclEntryCount) == 19);
static_assert(offsetof(ENCL_STATUS_EX_T, voltageSensorCount) == 23);
static_assert(offsetof(ENCL_STATUS_EX_T, arrayDeviceCount) == 28);
static_assert(offsetof(ENCL_STATUS_EX_T, sasConnectorCount) == 30);
static_assert(offsetof(ENCL_STATUS_EX_T, reserved2) == 31);

#pragma pack(pop)

namespace enclses {

constexpr U16 kConfigPageBytes = 1008;
constexpr U16 kPageBytes = 2048;
// Where the primary subenclosure's descriptor starts in page 1, and the
// length of its fixed part.
constexpr size_t kEnclDescriptorAt = 12;
constexpr size_t kEnclDescriptorFixed = 36;
constexpr U8 kLastExType = SES_ELMT_SAS_CONNECTOR;

// One type descriptor header of page 1.
struct TypeHeader {
    U8 elmtType;
    U8 possibleElmtCnt;
    U8 subEnclId;
    U8 typeDsrptTextLen;
};

// The length a page says it has (its header's bytes 2-3, plus the header's
// first four bytes); 0 when fewer than four bytes are there.
size_t declaredLength(const U8* page, size_t have);

// Works out the derived fields of a record whose page buffer holds page 1.
// False when the type descriptor headers do not lie inside the bytes read
// (the fields are then left 0).
bool deriveConfig(ENCL_CONFIG_T& config);
// The number of type headers, and header p; false when p is past them or
// outside the bytes read.
U8 typeCount(const ENCL_CONFIG_T& config);
bool typeHeader(const ENCL_CONFIG_T& config, size_t p, TypeHeader& out);
// The byte offset in page 2 of element `elemNum` of the first type header of
// `elemType`: 4 x (3 + position + elements of the types before + elemNum);
// 0 when page 1 is no configuration page or lists no such type.
size_t elementOffset(const ENCL_CONFIG_T& config, U8 elemType, size_t elemNum);
// The possible elements of the first header of `elemType` (0 for none).
U8 possibleOf(const ENCL_CONFIG_T& config, U8 elemType);

// The counts and size of the plain record; true when both the device and the
// array-device types were listed (the later header gives the slot count).
bool countPlain(const ENCL_CONFIG_T& config, ENCL_STATUS_T& status);
// The count bytes and size of the extended record.
void countEx(const ENCL_CONFIG_T& config, ENCL_STATUS_EX_T& status);
U8 exCount(const ENCL_STATUS_EX_T& status, U8 elemType);

// Entry `index` of a record whose entries start `headSize` bytes in.
ENCL_STATUS_ENTRY entryAt(const void* record, size_t headSize, size_t index);

// Copies the elements of page 2 (pageLen bytes of it are valid) into the
// entries of a record whose `size` has room for them. An element that cannot
// be placed ends its group; one that lies past the page stops the fill and
// the result is false.
bool fillPlain(const ENCL_CONFIG_T& config, ENCL_STATUS_T& status, const U8* page, size_t pageLen);
// The same for the extended record's filled types. *unplacedType and
// *unplacedNum name the first element that could not be placed (type 0 when
// every group was placed); the caller reports it.
bool fillEx(const ENCL_CONFIG_T& config, ENCL_STATUS_EX_T& status, const U8* page, size_t pageLen,
            U8* unplacedType, size_t* unplacedNum);

}  // namespace enclses
