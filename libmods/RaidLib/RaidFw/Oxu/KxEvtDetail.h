// One event of the controller's log, the list a batch of them travels in and
// the class-and-locale word that selects them. The firmware, the access
// libraries and the tool share this layout byte for byte.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

enum KX_EVT_CLASS : S8 {
    KX_EVT_CLASS_DEBUG = -2,
    KX_EVT_CLASS_PROGRESS = -1,
    KX_EVT_CLASS_INFO = 0,
    KX_EVT_CLASS_WARNING = 1,
    KX_EVT_CLASS_CRITICAL = 2,
    KX_EVT_CLASS_FATAL = 3,
    KX_EVT_CLASS_DEAD = 4,
};

enum KX_EVT_LOCALE : U16 {
    KX_EVT_LOCALE_LD = 1,
    KX_EVT_LOCALE_PD = 2,
    KX_EVT_LOCALE_ENCL = 4,
    KX_EVT_LOCALE_BBU = 8,
    KX_EVT_LOCALE_SAS = 16,
    KX_EVT_LOCALE_CTRL = 32,
    KX_EVT_LOCALE_CONFIG = 64,
    KX_EVT_LOCALE_CLUSTER = 128,
    KX_EVT_LOCALE_ALL = 0xFFFF,
};

// Event codes run from 0 to one below this.
constexpr U32 KX_EVT_COUNT = 663;

// The codes the tool itself interprets; every other code is only carried.
constexpr U32 KX_EVT_LD_CC_INCONSISTENCY_FOUND = 63;
constexpr U32 KX_EVT_LD_CC_INCONSISTENCY_LOGGING_DISABLED = 64;
constexpr U32 KX_EVT_PD_DEGRADED_MEDIA = 543;

// Which view of an event's arguments holds them.
enum KX_EVT_ARGS : U8 {
    KX_EVT_ARGS_NONE = 0,
    KX_EVT_ARGS_CDB_SENSE = 1,
    KX_EVT_ARGS_LD = 2,
    KX_EVT_ARGS_LD_COUNT = 3,
    KX_EVT_ARGS_LD_LBA = 4,
    KX_EVT_ARGS_LD_OWNER = 5,
    KX_EVT_ARGS_LD_LBA_PD_LBA = 6,
    KX_EVT_ARGS_LD_PROG = 7,
    KX_EVT_ARGS_LD_STATE = 8,
    KX_EVT_ARGS_LD_STRIP = 9,
    KX_EVT_ARGS_PD = 10,
    KX_EVT_ARGS_PD_ERR = 11,
    KX_EVT_ARGS_PD_LBA = 12,
    KX_EVT_ARGS_PD_LBA_LD = 13,
    KX_EVT_ARGS_PD_PROG = 14,
    KX_EVT_ARGS_PD_STATE = 15,
    KX_EVT_ARGS_PCI = 16,
    KX_EVT_ARGS_RATE = 17,
    KX_EVT_ARGS_STR = 18,
    KX_EVT_ARGS_TIME = 19,
    KX_EVT_ARGS_ECC = 20,
    KX_EVT_ARGS_LD_PROP = 21,
    KX_EVT_ARGS_PD_SPARE = 22,
    KX_EVT_ARGS_PD_INDEX = 23,
    KX_EVT_ARGS_DIAG_PASS = 24,
    KX_EVT_ARGS_DIAG_FAIL = 25,
    KX_EVT_ARGS_PD_LBA_LBA = 26,
    KX_EVT_ARGS_PORT_PHY = 27,
    KX_EVT_ARGS_PD_MISSING = 28,
    KX_EVT_ARGS_PD_ADDRESS = 29,
    KX_EVT_ARGS_BITMAP = 30,
    KX_EVT_ARGS_CONNECTOR = 31,
    KX_EVT_ARGS_PD_PD = 32,
    KX_EVT_ARGS_PD_FRU = 33,
    KX_EVT_ARGS_PD_PATHINFO = 34,
    KX_EVT_ARGS_PD_POWER_STATE = 35,
    KX_EVT_ARGS_GENERIC = 36,
    KX_EVT_ARGS_KEYINFO = 37,
    KX_EVT_ARGS_LD_LD = 38,
    KX_EVT_ARGS_LD_PIT = 39,
    KX_EVT_ARGS_LD_VIEW = 40,
    KX_EVT_ARGS_LD_SNAP_PROG = 41,
    KX_EVT_ARGS_PFINFO = 42,
    KX_EVT_ARGS_LD_PROP_PS = 43,
    KX_EVT_ARGS_PD_TEMP = 44,
    KX_EVT_ARGS_PD_LIFE = 45,
    KX_EVT_ARGS_MODE = 46,
    KX_EVT_ARGS_LD_INCOMPATIBLE = 47,
    KX_EVT_ARGS_PD_INCOMPATIBLE = 48,
    KX_EVT_ARGS_PDLD_OPERATION_DELAYED = 49,
    KX_EVT_ARGS_LD_VF_MAP = 50,
    KX_EVT_ARGS_PD_DEGRADED_MEDIA = 51,
    KX_EVT_ARGS_BBU_SCAP_INFO = 52,
    KX_EVT_ARGS_PD_INQ = 53,
    KX_EVT_ARGS_AUTO_CFG_OPTION = 54,
    KX_EVT_ARGS_LD_EPD = 55,
    KX_EVT_ARGS_CTRL_FRU_STATE = 56,
    KX_EVT_ARGS_PD_ERROR_STATS = 57,
    KX_EVT_ARGS_ENCLID_SLOTID = 58,
};

#pragma pack(push, 1)

union KX_EVT_CLASS_LOCALE {
    struct {
        U16 locale;  // KX_EVT_LOCALE bits
        union {
            U8 oobLocale;
            U8 reserved;
        };
        S8 eventClass;  // KX_EVT_CLASS: the lowest class wanted
    } kxEventClassLocale;
    U32 w;
};

// The small records the arguments are made of.
union KX_EVT_ARG_LD {
    struct {
        U16 targetId;
        U8 ldIndex;
        U8 isRemote : 1;
        U8 isEPD : 1;
        U8 ldIndexMsb : 5;
        U8 reserved : 1;
    };
    U32 w;
};

// Bytes 2 and 3 are named by what the event is about.
union KX_EVT_ARG_PD {
    struct {
        U16 deviceId;
        union {
            U8 enclIndex;
            U8 enclDeviceId;
            U8 enclPosition;
        };
        union {
            U8 slotNumber;
            U8 enclConnectorIndex;
        };
    };
    U32 w;
};

union KX_EVT_ARG_PD_EXT {
    struct {
        U8 isValid : 1;
        U8 boxNumber : 7;
    };
    U8 b;
};

struct KX_EVT_ARG_PD_INFO {
    char vendor[4];
    char model[16];
    char serialNumber[10];
    U16 unitsTB : 1;  // capacity counts TB, else GB
    U16 capacity : 15;
};

struct KX_LD_VF_MAP {
    U32 size;
    KX_LD_REF ref;
    U8 ldVfCount;
    U8 reserved[6];
    U8 policy[1];
};

struct KX_IOV_CTRL_FRU_STATE {
    U64 ctrlFruID;
    U32 ctrlFruSize;
    U8 reserved[12];
};

// The 96 argument bytes of an event, one view per argument type.
union KX_EVT_ARGS_UNION {
    struct {
        KX_EVT_ARG_PD pd;
        U8 cdbLength;
        U8 senseLength;
        KX_EVT_ARG_PD_EXT pdExt;
        U8 reserved;
        U8 cdb[16];
        U8 sense[64];
        U64 sasAddr;
    } cdbSense;
    KX_EVT_ARG_LD ld;
    struct {
        KX_EVT_ARG_LD ld;
        U32 count;
    } ldCount;
    struct {
        U64 lba;
        KX_EVT_ARG_LD ld;
    } ldLba;
    struct {
        KX_EVT_ARG_LD ld;
        U32 prevOwner;
        U32 newOwner;
    } ldOwner;
    struct {
        U64 ldLba;
        U64 pdLba;
        KX_EVT_ARG_LD ld;
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_EXT pdExt;
    } ldLbaPdLba;
    struct {
        KX_EVT_ARG_LD ld;
        KX_PROGRESS prog;
        U32 totalElapsedSecs;
    } ldProg;
    struct {
        KX_EVT_ARG_LD ld;
        U32 prevState;
        U32 newState;
    } ldState;
    struct {
        U64 strip;
        KX_EVT_ARG_LD ld;
    } ldStrip;
    KX_EVT_ARG_PD pd;
    struct {
        KX_EVT_ARG_PD pd;
        union {
            U32 err;
            U32 path;
        };
        U64 sasAddr;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdErr;
    struct {
        U64 lba;
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdLba;
    struct {
        U64 lba;
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_LD ld;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdLbaLd;
    struct {
        KX_EVT_ARG_PD pd;
        KX_PROGRESS prog;
        U32 totalElapsedSecs;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdProg;
    struct {
        KX_EVT_ARG_PD pd;
        U32 prevState;
        U32 newState;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdState;
    struct {
        U16 vendorId;
        U16 deviceId;
        U16 subVendorId;
        U16 subDeviceId;
    } pci;
    U32 rate;
    char str[96];
    struct {
        U32 rtc;  // seconds since 2000-01-01 local time
        U32 elapsedSeconds;
    } time;
    struct {
        U32 ecar;
        U32 elog;
        char str[64];
    } ecc;
    struct {
        KX_EVT_ARG_LD ld;
        KX_LD_PROPERTIES prevProp;
        KX_LD_PROPERTIES newProp;
    } ldProp;
    struct {
        KX_EVT_ARG_PD pd;
        KX_SPARE spare;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdSpare;
    struct {
        KX_EVT_ARG_PD pd;
        union {
            U32 index;
            U32 temperature;
        };
        KX_EVT_ARG_PD_EXT pdExt;
    } pdIndex;
    struct {
        U32 passCount;
        char str[64];
    } diagPass;
    struct {
        U32 passCount;
        U32 offset;
        U8 goodData;
        U8 badData;
        U8 reserved[2];
        char str[64];
    } diagFail;
    struct {
        U64 pdLba1;
        U64 pdLba2;
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdLbaLba;
    struct {
        U32 port;
        U32 phy;
    } portPhy;
    struct {
        KX_EVT_ARG_PD pd;
        U32 ar;
        U32 row;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdMissing;
    KX_PD_ADDRESS pdAddr;
    struct {
        U8 count;
        U8 reserved[3];
        U8 evtBitmap[92];
    } bitmap;
    KX_SAS_CONNECTOR_INFO connector;
    struct {
        KX_EVT_ARG_PD destPd;
        KX_EVT_ARG_PD srcPd;
        U8 enclDeviceIdMsb;
        KX_EVT_ARG_PD_EXT destPdExt;
        KX_EVT_ARG_PD_EXT srcPdExt;
    } pdPair;
    struct {
        KX_EVT_ARG_PD pd;
        char FRU[16];
        KX_EVT_ARG_PD_EXT pdExt;
    } pdFRU;
    struct {
        KX_EVT_ARG_PD pd;
        union {
            U32 path;
            U32 err;
        };
        U64 sasAddr;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdPathInfo;
    struct {
        KX_EVT_ARG_PD pd;
        U32 prevState;
        U32 newState;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdPowerState;
    U64 genericArg;
    struct {
        KX_EVT_ARG_PD pd;
        U32 keyType;
        U8 keyIdLength;
        KX_EVT_ARG_PD_EXT pdExt;
        U8 reserved;
        char str[1];
    } keyInfo;
    struct {
        KX_EVT_ARG_LD ld;
        KX_EVT_ARG_LD providerLd;
    } ldpair;
    struct {
        KX_EVT_ARG_LD ld;
        U32 pitRtc;
        U8 autoPit;
        U8 pad[3];
    } ldPiT;
    struct {
        KX_EVT_ARG_LD ld;
        U32 viewRtc;
        U32 pitRtc;
    } ldView;
    struct {
        KX_EVT_ARG_LD ld;
        KX_PROGRESS prog;
        U32 pitRtc;
    } ldSnapProg;
    U8 pf[8];  // carried, never printed
    struct {
        KX_EVT_ARG_LD ld;
        KX_LD_PROPERTIES prevProp;
        KX_LD_PROPERTIES newProp;
    } ldPropPs;
    struct {
        KX_EVT_ARG_PD pd;
        U32 temperature;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdTemp;
    struct {
        KX_EVT_ARG_PD pd;
        U8 life;
        U8 warningLevel;
        U8 criticalLevel;
        U8 pad;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdLife;
    U32 mode;
    struct {
        KX_EVT_ARG_LD ld;
        U32 mode;
        char str[64];
    } ldComp;
    struct {
        KX_EVT_ARG_PD pd;
        U32 mode;
        char str[64];
        KX_EVT_ARG_PD_EXT pdExt;
    } pdComp;
    struct {
        union {
            KX_EVT_ARG_PD pd;
            KX_EVT_ARG_LD ld;
        };
        char strOp[24];
        char strDr[68];
    } PdLdOpDelay;
    KX_LD_VF_MAP ldVfMap;
    struct {
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_INFO pdInfo;
        U16 errorRate : 1;  // set: numErrors over timePeriod; clear: per-region counts
        U16 reserved : 15;
        union {
            struct {
                U16 badMediaErrCount;
                U8 locality[16];
            };
            struct {
                U16 numErrors;
                U16 timePeriod;  // minutes
            };
        };
        KX_EVT_ARG_PD_EXT pdExt;
    } pdDegradedMedia;
    struct {
        U16 sCapCapacitance;
        U16 sCapEsr;
        U16 sCapVoltage;
        U16 sCapTemperature;
        U32 over55DegBucketCount;
        U32 over60DegBucketCount;
        U32 over65DegBuccketCount;
        U32 over70DegBucketCount;
        U32 over75DegBucketCount;
    } bbuScapInfo;
    struct {
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_INFO pdInfo;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdInqInfo;
    U32 autoCfgOption;  // KX_AUTO_CFG_OPTIONS
    struct {
        KX_EVT_ARG_LD ld;
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_EXT pdExt;
    } ldEpd;
    KX_IOV_CTRL_FRU_STATE fruState;
    struct {
        KX_EVT_ARG_PD pd;
        U16 driveErrorCounter;
        U16 slotErrorCounter;
        char probableIssue[24];
        KX_EVT_ARG_PD_EXT pdExt;
    } pdErrorStats;
    struct {
        U16 enclId;
        U16 slotId;
        U8 connectorIndex;
        U8 reserved[3];
    } enclIdSlotIdPair;
    struct {
        KX_EVT_ARG_PD pd;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdPdExt;
    struct {
        KX_PD_ADDRESS pdAddr;
        KX_EVT_ARG_PD_EXT pdExt;
    } pdAddrExt;
    U8 b[96];
    U16 s[48];
    U32 w[24];
    U64 d[12];
};

struct KX_EVT_DETAIL {
    U32 seqNum;
    U32 timeStamp;  // seconds since 2000-01-01 local time; top byte 0xFF: since power-on
    U32 code;
    KX_EVT_CLASS_LOCALE cl;
    U8 argType;  // KX_EVT_ARGS: which view of args holds the arguments
    U8 enclDeviceIdMsb;
    U8 reserved1[14];
    KX_EVT_ARGS_UNION args;
    char description[128];
};

// Declared with one event; a list of n events takes 8 + 256 x n bytes.
struct KX_EVT_LIST {
    U32 count;
    U32 reserved;
    KX_EVT_DETAIL event[1];
};

#pragma pack(pop)

// Bytes a list of `count` events takes.
constexpr U32 kxEvtListSize(U32 count) {
    return static_cast<U32>(offsetof(KX_EVT_LIST, event) + sizeof(KX_EVT_DETAIL) * count);
}

static_assert(sizeof(KX_EVT_CLASS_LOCALE) == 4);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.locale) == 0);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.oobLocale) == 2);
static_assert(offsetof(KX_EVT_CLASS_LOCALE, kxEventClassLocale.eventClass) == 3);

static_assert(sizeof(KX_EVT_ARG_LD) == 4);
static_assert(offsetof(KX_EVT_ARG_LD, targetId) == 0);
static_assert(offsetof(KX_EVT_ARG_LD, ldIndex) == 2);
static_assert(sizeof(KX_EVT_ARG_PD) == 4);
static_assert(offsetof(KX_EVT_ARG_PD, deviceId) == 0);
static_assert(offsetof(KX_EVT_ARG_PD, enclIndex) == 2);
static_assert(offsetof(KX_EVT_ARG_PD, slotNumber) == 3);
static_assert(sizeof(KX_EVT_ARG_PD_EXT) == 1);
static_assert(sizeof(KX_EVT_ARG_PD_INFO) == 32);
static_assert(offsetof(KX_EVT_ARG_PD_INFO, vendor) == 0);
static_assert(offsetof(KX_EVT_ARG_PD_INFO, model) == 4);
static_assert(offsetof(KX_EVT_ARG_PD_INFO, serialNumber) == 20);
static_assert(sizeof(KX_PD_ADDRESS) == 24);
static_assert(sizeof(KX_LD_VF_MAP) == 16);
static_assert(offsetof(KX_LD_VF_MAP, ref) == 4);
static_assert(offsetof(KX_LD_VF_MAP, ldVfCount) == 8);
static_assert(offsetof(KX_LD_VF_MAP, policy) == 15);
static_assert(sizeof(KX_IOV_CTRL_FRU_STATE) == 24);
static_assert(offsetof(KX_IOV_CTRL_FRU_STATE, ctrlFruSize) == 8);
static_assert(sizeof(KX_LD_PROPERTIES) == 32);
static_assert(sizeof(KX_SPARE) == 40);

// Every view lies within the 96 argument bytes; the offsets are the
// firmware's, counted from the start of the arguments.
#define KX_EVT_ARG_AT(view, field, at) \
    static_assert(offsetof(KX_EVT_ARGS_UNION, view.field) == (at), #view "." #field)
static_assert(sizeof(KX_EVT_ARGS_UNION) == 96);
KX_EVT_ARG_AT(cdbSense, cdbLength, 4);
KX_EVT_ARG_AT(cdbSense, senseLength, 5);
KX_EVT_ARG_AT(cdbSense, pdExt, 6);
KX_EVT_ARG_AT(cdbSense, cdb, 8);
KX_EVT_ARG_AT(cdbSense, sense, 24);
KX_EVT_ARG_AT(cdbSense, sasAddr, 88);
KX_EVT_ARG_AT(ldCount, count, 4);
KX_EVT_ARG_AT(ldLba, ld, 8);
KX_EVT_ARG_AT(ldOwner, prevOwner, 4);
KX_EVT_ARG_AT(ldOwner, newOwner, 8);
KX_EVT_ARG_AT(ldLbaPdLba, pdLba, 8);
KX_EVT_ARG_AT(ldLbaPdLba, ld, 16);
KX_EVT_ARG_AT(ldLbaPdLba, pd, 20);
KX_EVT_ARG_AT(ldLbaPdLba, pdExt, 24);
KX_EVT_ARG_AT(ldProg, prog, 4);
KX_EVT_ARG_AT(ldProg, totalElapsedSecs, 8);
KX_EVT_ARG_AT(ldState, prevState, 4);
KX_EVT_ARG_AT(ldState, newState, 8);
KX_EVT_ARG_AT(ldStrip, ld, 8);
KX_EVT_ARG_AT(pdErr, err, 4);
KX_EVT_ARG_AT(pdErr, sasAddr, 8);
KX_EVT_ARG_AT(pdErr, pdExt, 16);
KX_EVT_ARG_AT(pdLba, pd, 8);
KX_EVT_ARG_AT(pdLba, pdExt, 12);
KX_EVT_ARG_AT(pdLbaLd, pd, 8);
KX_EVT_ARG_AT(pdLbaLd, ld, 12);
KX_EVT_ARG_AT(pdLbaLd, pdExt, 16);
KX_EVT_ARG_AT(pdProg, prog, 4);
KX_EVT_ARG_AT(pdProg, totalElapsedSecs, 8);
KX_EVT_ARG_AT(pdProg, pdExt, 12);
KX_EVT_ARG_AT(pdState, prevState, 4);
KX_EVT_ARG_AT(pdState, newState, 8);
KX_EVT_ARG_AT(pdState, pdExt, 12);
KX_EVT_ARG_AT(pci, deviceId, 2);
KX_EVT_ARG_AT(pci, subVendorId, 4);
KX_EVT_ARG_AT(pci, subDeviceId, 6);
KX_EVT_ARG_AT(time, elapsedSeconds, 4);
KX_EVT_ARG_AT(ecc, elog, 4);
KX_EVT_ARG_AT(ecc, str, 8);
KX_EVT_ARG_AT(ldProp, prevProp, 4);
KX_EVT_ARG_AT(ldProp, newProp, 36);
KX_EVT_ARG_AT(pdSpare, spare, 4);
KX_EVT_ARG_AT(pdSpare, pdExt, 44);
KX_EVT_ARG_AT(pdIndex, index, 4);
KX_EVT_ARG_AT(pdIndex, pdExt, 8);
KX_EVT_ARG_AT(diagPass, str, 4);
KX_EVT_ARG_AT(diagFail, offset, 4);
KX_EVT_ARG_AT(diagFail, goodData, 8);
KX_EVT_ARG_AT(diagFail, badData, 9);
KX_EVT_ARG_AT(diagFail, str, 12);
KX_EVT_ARG_AT(pdLbaLba, pdLba2, 8);
KX_EVT_ARG_AT(pdLbaLba, pd, 16);
KX_EVT_ARG_AT(pdLbaLba, pdExt, 20);
KX_EVT_ARG_AT(portPhy, phy, 4);
KX_EVT_ARG_AT(pdMissing, ar, 4);
KX_EVT_ARG_AT(pdMissing, row, 8);
KX_EVT_ARG_AT(pdMissing, pdExt, 12);
KX_EVT_ARG_AT(bitmap, evtBitmap, 4);
KX_EVT_ARG_AT(pdPair, srcPd, 4);
KX_EVT_ARG_AT(pdPair, enclDeviceIdMsb, 8);
KX_EVT_ARG_AT(pdPair, destPdExt, 9);
KX_EVT_ARG_AT(pdPair, srcPdExt, 10);
KX_EVT_ARG_AT(pdFRU, FRU, 4);
KX_EVT_ARG_AT(pdFRU, pdExt, 20);
KX_EVT_ARG_AT(pdPathInfo, path, 4);
KX_EVT_ARG_AT(pdPathInfo, sasAddr, 8);
KX_EVT_ARG_AT(pdPathInfo, pdExt, 16);
KX_EVT_ARG_AT(pdPowerState, prevState, 4);
KX_EVT_ARG_AT(pdPowerState, newState, 8);
KX_EVT_ARG_AT(pdPowerState, pdExt, 12);
KX_EVT_ARG_AT(keyInfo, keyType, 4);
KX_EVT_ARG_AT(keyInfo, keyIdLength, 8);
KX_EVT_ARG_AT(keyInfo, pdExt, 9);
KX_EVT_ARG_AT(keyInfo, str, 11);
KX_EVT_ARG_AT(ldpair, providerLd, 4);
KX_EVT_ARG_AT(ldPiT, pitRtc, 4);
KX_EVT_ARG_AT(ldPiT, autoPit, 8);
KX_EVT_ARG_AT(ldView, viewRtc, 4);
KX_EVT_ARG_AT(ldView, pitRtc, 8);
KX_EVT_ARG_AT(ldSnapProg, prog, 4);
KX_EVT_ARG_AT(ldSnapProg, pitRtc, 8);
KX_EVT_ARG_AT(ldPropPs, newProp, 36);
KX_EVT_ARG_AT(pdTemp, temperature, 4);
KX_EVT_ARG_AT(pdTemp, pdExt, 8);
KX_EVT_ARG_AT(pdLife, life, 4);
KX_EVT_ARG_AT(pdLife, warningLevel, 5);
KX_EVT_ARG_AT(pdLife, criticalLevel, 6);
KX_EVT_ARG_AT(pdLife, pdExt, 8);
KX_EVT_ARG_AT(ldComp, mode, 4);
KX_EVT_ARG_AT(ldComp, str, 8);
KX_EVT_ARG_AT(pdComp, mode, 4);
KX_EVT_ARG_AT(pdComp, str, 8);
KX_EVT_ARG_AT(pdComp, pdExt, 72);
KX_EVT_ARG_AT(PdLdOpDelay, strOp, 4);
KX_EVT_ARG_AT(PdLdOpDelay, strDr, 28);
KX_EVT_ARG_AT(pdDegradedMedia, pdInfo, 4);
KX_EVT_ARG_AT(pdDegradedMedia, badMediaErrCount, 38);
KX_EVT_ARG_AT(pdDegradedMedia, locality, 40);
KX_EVT_ARG_AT(pdDegradedMedia, numErrors, 38);
KX_EVT_ARG_AT(pdDegradedMedia, timePeriod, 40);
KX_EVT_ARG_AT(pdDegradedMedia, pdExt, 56);
KX_EVT_ARG_AT(bbuScapInfo, sCapEsr, 2);
KX_EVT_ARG_AT(bbuScapInfo, sCapVoltage, 4);
KX_EVT_ARG_AT(bbuScapInfo, sCapTemperature, 6);
KX_EVT_ARG_AT(bbuScapInfo, over55DegBucketCount, 8);
KX_EVT_ARG_AT(bbuScapInfo, over60DegBucketCount, 12);
KX_EVT_ARG_AT(bbuScapInfo, over65DegBuccketCount, 16);
KX_EVT_ARG_AT(bbuScapInfo, over70DegBucketCount, 20);
KX_EVT_ARG_AT(bbuScapInfo, over75DegBucketCount, 24);
KX_EVT_ARG_AT(pdInqInfo, pdInfo, 4);
KX_EVT_ARG_AT(pdInqInfo, pdExt, 36);
KX_EVT_ARG_AT(ldEpd, pd, 4);
KX_EVT_ARG_AT(ldEpd, pdExt, 8);
KX_EVT_ARG_AT(pdErrorStats, driveErrorCounter, 4);
KX_EVT_ARG_AT(pdErrorStats, slotErrorCounter, 6);
KX_EVT_ARG_AT(pdErrorStats, probableIssue, 8);
KX_EVT_ARG_AT(pdErrorStats, pdExt, 32);
KX_EVT_ARG_AT(enclIdSlotIdPair, slotId, 2);
KX_EVT_ARG_AT(enclIdSlotIdPair, connectorIndex, 4);
KX_EVT_ARG_AT(pdPdExt, pdExt, 4);
KX_EVT_ARG_AT(pdAddrExt, pdExt, 24);
#undef KX_EVT_ARG_AT

static_assert(sizeof(KX_EVT_DETAIL) == 256);
static_assert(offsetof(KX_EVT_DETAIL, seqNum) == 0);
static_assert(offsetof(KX_EVT_DETAIL, timeStamp) == 4);
static_assert(offsetof(KX_EVT_DETAIL, code) == 8);
static_assert(offsetof(KX_EVT_DETAIL, cl) == 12);
static_assert(offsetof(KX_EVT_DETAIL, argType) == 16);
static_assert(offsetof(KX_EVT_DETAIL, enclDeviceIdMsb) == 17);
static_assert(offsetof(KX_EVT_DETAIL, reserved1) == 18);
static_assert(offsetof(KX_EVT_DETAIL, args) == 32);
static_assert(sizeof(KX_EVT_DETAIL::args) == 96);
static_assert(offsetof(KX_EVT_DETAIL, description) == 128);

static_assert(sizeof(KX_EVT_LIST) == 264);
static_assert(offsetof(KX_EVT_LIST, count) == 0);
static_assert(offsetof(KX_EVT_LIST, reserved) == 4);
static_assert(offsetof(KX_EVT_LIST, event) == 8);
static_assert(kxEvtListSize(128) == 32776);
