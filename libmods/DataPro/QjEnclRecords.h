// The access libraries' enclosure records: the configuration the primary
// subenclosure reports (its view of SES page 1), the element status records
// in the short and the extended form, the element health counters and the
// temperature warning limits of a set-element request. The enclosure lists
// themselves are firmware records (KxLists.h).
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// SES element type codes used by the libraries.
enum QJ_SES_ELEMENT_TYPE : U8 {
    QJ_SES_DEVICE_SLOT = 1,
    QJ_SES_POWER_SUPPLY = 2,
    QJ_SES_COOLING = 3,
    QJ_SES_TEMP_SENSOR = 4,
    QJ_SES_DOOR_LOCK = 5,
    QJ_SES_AUDIBLE_ALARM = 6,
    QJ_SES_ESCE = 7,
    QJ_SES_SCC_CTRL = 8,
    QJ_SES_NV_CACHE = 9,
    QJ_SES_INVALID_OP_REASON = 10,
    QJ_SES_UPS = 11,
    QJ_SES_DISPLAY = 12,
    QJ_SES_KEY_PAD = 13,
    QJ_SES_ENCLOSURE = 14,
    QJ_SES_VOLTAGE_SENSOR = 18,
    QJ_SES_ARRAY_DEVICE_SLOT = 23,
    QJ_SES_SAS_CONNECTOR = 25,
};
constexpr U32 QJ_SES_MAX_ELEMENT_TYPE = 25;

// SES element status codes (low 4 bits of an element's first byte).
enum QJ_SES_ELEMENT_STATUS : U8 {
    QJ_SES_STATUS_UNSUPPORTED = 0,
    QJ_SES_STATUS_OK = 1,
    QJ_SES_STATUS_CRITICAL = 2,
    QJ_SES_STATUS_NONCRITICAL = 3,
    QJ_SES_STATUS_UNRECOVERABLE = 4,
    QJ_SES_STATUS_NOT_INSTALLED = 5,
    QJ_SES_STATUS_UNKNOWN = 6,
    QJ_SES_STATUS_NOT_AVAILABLE = 7,
    QJ_SES_STATUS_NO_ACCESS = 8,
};

// Enclosure subtypes the libraries set in the extended list.
constexpr U8 KX_ENCL_SUBTYPE_VSES = 5;
constexpr U8 KX_ENCL_SUBTYPE_MANAGED_PCIE_SWITCH = 7;
// Enclosure types written into the lists.
constexpr U8 QJ_ENCL_TYPE_UNKNOWN = 0;
constexpr U8 QJ_ENCL_TYPE_SAFTE = 1;
constexpr U8 QJ_ENCL_TYPE_SES = 2;
constexpr U8 QJ_ENCL_TYPE_SGPIO = 3;
constexpr U8 QJ_ENCL_CONNECTOR_UNKNOWN = 255;
// The fault byte of a listed enclosure whose status page could not be read:
// the enclosure is listed, and what it is in is not known.
constexpr U8 QJ_ENCL_FAULT_UNREAD = 0xFF;

#pragma pack(push, 1)

// The primary subenclosure's view of page 1: a 16-byte header, the page's
// first 8 bytes, then the primary enclosure descriptor (header and body),
// its type descriptor headers and their texts, packed one after the other
// in `data`.
typedef struct _QJ_ENCL_CONFIG_T {
    U32 size;
    U32 vendorSpecificLen;
    U32 typeDsrptHdrLen;  // 4 x number of type descriptor headers
    U32 typeDsrptTxtLen;
    U8 configPageHdr[8];  // page code, secondary count, page length (BE), generation code
    U8 data[2024];        // descriptor header and descriptor, type headers, texts
} QJ_ENCL_CONFIG_T;

constexpr U32 QJ_ENCL_CONFIG_SIZE = 2048;
constexpr U32 QJ_ENCL_CONFIG_HDR_LEN = 16;
// The first type descriptor header lies here + vendorSpecificLen.
constexpr U32 QJ_ENCL_CONFIG_TYPE_HDR_BASE = 64;
static_assert(sizeof(QJ_ENCL_CONFIG_T) == QJ_ENCL_CONFIG_SIZE, "enclosure configuration");
static_assert(offsetof(QJ_ENCL_CONFIG_T, size) == 0, "size");
static_assert(offsetof(QJ_ENCL_CONFIG_T, vendorSpecificLen) == 4, "vendorSpecificLen");
static_assert(offsetof(QJ_ENCL_CONFIG_T, typeDsrptHdrLen) == 8, "typeDsrptHdrLen");
static_assert(offsetof(QJ_ENCL_CONFIG_T, typeDsrptTxtLen) == 12, "typeDsrptTxtLen");
static_assert(offsetof(QJ_ENCL_CONFIG_T, configPageHdr) == 16, "configPageHdr");
static_assert(offsetof(QJ_ENCL_CONFIG_T, data) == 24, "dsrptHdr");
static_assert(offsetof(QJ_ENCL_CONFIG_T, data) + 4 + 36 == QJ_ENCL_CONFIG_TYPE_HDR_BASE, "type headers");

// One element of a status record: the 4 bytes of the SES status element as
// they stand in page 2, and its status code.
typedef struct _QJ_ENCL_ELEMENT_T {
    U32 element;
    U32 status;
} QJ_ENCL_ELEMENT_T;
static_assert(sizeof(QJ_ENCL_ELEMENT_T) == 8, "element entry");
static_assert(offsetof(QJ_ENCL_ELEMENT_T, element) == 0, "element");
static_assert(offsetof(QJ_ENCL_ELEMENT_T, status) == 4, "status");

// Short status: six counts, then entries of slots, power supplies, fans,
// temperature sensors, alarms and SIMs in that order.
typedef struct _QJ_ENCL_STATUS_T {
    U32 size;  // 28 + 8 x (sum of the counts)
    U32 slotCount;
    U32 psCount;
    U32 fanCount;
    U32 tempSensorCount;
    U32 alarmCount;
    U32 SIMCount;
    QJ_ENCL_ELEMENT_T entry[1];  // as many as the counts give
} QJ_ENCL_STATUS_T;

constexpr U32 QJ_ENCL_STATUS_HDR_SIZE = 28;
static_assert(offsetof(QJ_ENCL_STATUS_T, size) == 0, "size");
static_assert(offsetof(QJ_ENCL_STATUS_T, slotCount) == 4, "slotCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, psCount) == 8, "psCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, fanCount) == 12, "fanCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, tempSensorCount) == 16, "tempSensorCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, alarmCount) == 20, "alarmCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, SIMCount) == 24, "SIMCount");
static_assert(offsetof(QJ_ENCL_STATUS_T, entry) == QJ_ENCL_STATUS_HDR_SIZE, "entries");

// Extended status: a count per element type t (1..25) at byte 5 + t, then
// entries grouped by type in ascending order.
typedef struct _QJ_ENCL_STATUS_EX_T {
    U32 size;  // 132 + 8 x (sum of the counts)
    U8 reserved0[2];
    U8 count[QJ_SES_MAX_ELEMENT_TYPE];  // count[t - 1]: elements of type t
    U8 reserved1[101];
    QJ_ENCL_ELEMENT_T entry[1];
} QJ_ENCL_STATUS_EX_T;

constexpr U32 QJ_ENCL_STATUS_EX_HDR_SIZE = 132;
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, size) == 0, "size");
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, reserved0) == 4, "reserved");
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, count) == 6, "count of type 1 at byte 6");
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, count) + QJ_SES_MAX_ELEMENT_TYPE - 1 == 30, "type 25 at byte 30");
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, reserved1) == 31, "reserved");
static_assert(offsetof(QJ_ENCL_STATUS_EX_T, entry) == QJ_ENCL_STATUS_EX_HDR_SIZE, "entries");

// Element health: one counter per status code 1..7, and a word left alone.
typedef struct _QJ_ENCL_ELEM_HEALTH_T {
    U16 ok;
    U16 critical;
    U16 nonCritical;
    U16 unrecoverable;
    U16 notInstalled;
    U16 unknown;
    U16 notAvailable;
    U16 reserved;
} QJ_ENCL_ELEM_HEALTH_T;
static_assert(sizeof(QJ_ENCL_ELEM_HEALTH_T) == 16, "element health");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, ok) == 0, "ok");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, critical) == 2, "critical");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, nonCritical) == 4, "nonCritical");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, unrecoverable) == 6, "unrecoverable");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, notInstalled) == 8, "notInstalled");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, unknown) == 10, "unknown");
static_assert(offsetof(QJ_ENCL_ELEM_HEALTH_T, notAvailable) == 12, "notAvailable");

// The data of QJ_SET_ENCL_ELEMENT (element type 4 in cmdParam byte 0):
// the new high and low warning temperatures.
typedef struct _QJ_ENCL_SET_ELEM_DATA_T {
    U8 highWarning;
    U8 lowWarning;
    U8 reserved[30];
} QJ_ENCL_SET_ELEM_DATA_T;
constexpr U32 QJ_ENCL_SET_ELEM_DATA_S = 32;
static_assert(sizeof(QJ_ENCL_SET_ELEM_DATA_T) == QJ_ENCL_SET_ELEM_DATA_S, "set element data");
static_assert(offsetof(QJ_ENCL_SET_ELEM_DATA_T, highWarning) == 0, "highWarning");
static_assert(offsetof(QJ_ENCL_SET_ELEM_DATA_T, lowWarning) == 1, "lowWarning");

#pragma pack(pop)
