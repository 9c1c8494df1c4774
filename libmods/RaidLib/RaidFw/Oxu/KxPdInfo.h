// The firmware's drive information record and what it carries: the drive's
// progress, allowed operations and type bits. The record describes any device
// the firmware lists, enclosures included.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

enum KX_PD_SPEED : U8 {
    KX_PD_SPEED_UNKNOWN = 0,
    KX_PD_SPEED_1p5G = 1,
    KX_PD_SPEED_3G = 2,
    KX_PD_SPEED_6G = 3,
    KX_PD_SPEED_12G = 4,
    KX_PD_SPEED_22p5G = 5,
    KX_PD_SPEED_24G = 5,
    KX_PD_SPEED_PCIE_2_5GT = 128,
    KX_PD_SPEED_PCIE_5GT = 129,
    KX_PD_SPEED_PCIE_8GT = 130,
    KX_PD_SPEED_PCIE_16GT = 131,
    KX_PD_SPEED_PCIE_32GT = 132,
};

enum KX_PD_MEDIA_TYPE : U8 {
    KX_PD_MEDIA_TYPE_ROTATIONAL = 0,
    KX_PD_MEDIA_TYPE_SSD = 1,
    KX_PD_MEDIA_TYPE_SSM_FLASH = 2,
    KX_PD_MEDIA_TYPE_UNKNOWN = 255,
};

enum KX_PD_POWER_STATE : U8 {
    KX_PD_POWER_STATE_ACTIVE = 0,
    KX_PD_POWER_STATE_STOP = 1,
    KX_PD_POWER_STATE_TRANSITIONING = 255,
};

enum KX_PD_FDE_TYPE : U8 {
    KX_PD_FDE_TYPE_NONE = 0,
    KX_PD_FDE_TYPE_ENTERPRISE = 1,
    KX_PD_FDE_TYPE_OPAL = 2,
    KX_PD_FDE_TYPE_RUBY = 3,
};

enum KX_PD_WIDTH : U8 {
    KX_PD_WIDTH_PCIE_UNKNOWN = 0,
    KX_PD_WIDTH_PCIE_1 = 1,
    KX_PD_WIDTH_PCIE_2 = 2,
    KX_PD_WIDTH_PCIE_4 = 3,
    KX_PD_WIDTH_PCIE_8 = 4,
};

#pragma pack(push, 1)

// The drive's DDF type and membership bits; intf is the interface code.
struct KX_PD_DDF_TYPE {
    U16 forcedPDGUID : 1;
    U16 inVD : 1;
    U16 isGlobalSpare : 1;
    U16 isSpare : 1;
    U16 isForeign : 1;
    U16 reserved0 : 7;
    U16 intf : 4;
    U16 reserved;
};

// A set bit allows the operation or states the support its name gives;
// foreignImportNotAllowed and fwDownloadNotAllowed forbid.
struct KX_PD_ALLOWED_OPS {
    U32 makeOnline : 1;
    U32 makeOffline : 1;
    U32 makeFailed : 1;
    U32 makeBad : 1;
    U32 makeUnconfigured : 1;
    U32 makeSpare : 1;
    U32 removeSpare : 1;
    U32 replaceMissing : 1;
    U32 markMissing : 1;
    U32 startRebuild : 1;
    U32 stopRebuild : 1;
    U32 locate : 1;
    U32 pdClear : 1;
    U32 foreignImportNotAllowed : 1;
    U32 startCopyBack : 1;
    U32 stopCopyBack : 1;
    U32 fwDownloadNotAllowed : 1;
    U32 reprovision : 1;
    U32 makeSystem : 1;
    U32 T10PowerModeSupported : 1;
    U32 suspendRebuild : 1;
    U32 resumeRebuild : 1;
    U32 suspendCopyback : 1;
    U32 resumeCopyback : 1;
    U32 startSecureEraseNonSED : 1;
    U32 stopSecureEraseNonSED : 1;
    U32 SMARTSupported : 1;
    U32 prepareForRemoval : 1;
    U32 enableSecurityonJBOD : 1;
    U32 sanitize : 1;
    U32 hardReset : 1;
    U32 reserved : 1;
};

struct KX_PD_PROGRESS {
    struct {
        U32 rbld : 1;
        U32 patrol : 1;
        U32 clear : 1;
        U32 copyBack : 1;
        U32 erase : 1;
        U32 locate : 1;
        U32 sanitize : 1;
        U32 reserved : 25;
    } active;
    KX_PROGRESS rbld;  // also the copyback
    KX_PROGRESS patrol;
    union {
        KX_PROGRESS clear;
        KX_PROGRESS erase;
        KX_PROGRESS sanitize;
    };
    struct {
        U32 rbld : 1;
        U32 patrol : 1;
        U32 clear : 1;
        U32 copyBack : 1;
        U32 erase : 1;
        U32 reserved : 27;
    } pause;
    struct {
        struct {
            U16 erase : 1;
            U16 reserved : 15;
        } operation;
        struct {
            U16 status : 3;
            U16 reserved : 13;
        } status;
    } previous;
    KX_PROGRESS reserved[2];
};

struct KX_PD_INFO {
    KX_PD_REF ref;
    union {
        U8 inquiryData[96];  // standard SCSI INQUIRY data
        U8 name[64];
    };
    U8 vpdPage83[64];
    U8 notSupported;
    U8 scsiDevType;
    union {
        U8 connectedPortBitmap;
        U8 connectedPortNumbers;
    };
    U8 deviceSpeed;  // KX_PD_SPEED
    U32 mediaErrCount;
    U32 otherErrCount;
    U32 predFailCount;
    U32 lastPredFailEventSeqNum;
    U16 fwState;  // KX_PD_STATE
    U8 disabledForRemoval;
    U8 linkSpeed;  // KX_PD_SPEED
    KX_PD_DDF_TYPE state;
    struct {
        U8 count;
        U8 isPathBroken : 4;
        U8 reserved3 : 3;
        U8 widePortCapable : 1;
        U8 connectorIndex[2];
        U8 connectedPortNumbers[2];
        U8 reserved[2];
        U64 sasAddr[2];
        union {
            U64 enclLogicalID;
            U64 reserved5;
        };
        U64 reserved2;
    } pathInfo;
    U64 rawSize;  // blocks of userDataBlockSize bytes
    U64 nonCoercedSize;
    U64 coercedSize;
    U16 enclDeviceId;  // 0xFFFF: not in an enclosure
    U8 enclIndex;
    union {
        U8 slotNumber;
        U8 totalslots;
        U8 enclConnectorIndex;
    };
    KX_PD_PROGRESS progInfo;
    U8 badBlockTableFull;
    U8 unusableInCurrentConfig;
    U8 vpdPage83Ext[64];
    U8 powerState;  // KX_PD_POWER_STATE
    U8 enclPosition;
    KX_PD_ALLOWED_OPS allowedOps;
    U16 copyBackPartnerId;  // 0xFFFF: none
    U16 enclPartnerDeviceId;
    struct {
        U16 fdeCapable : 1;
        U16 fdeEnabled : 1;
        U16 secured : 1;
        U16 locked : 1;
        U16 foreign : 1;
        U16 needsEKM : 1;
        U16 fdeType : 3;  // KX_PD_FDE_TYPE
        U16 fdeNotSupported : 1;
        U16 securityInfoValidHBA : 1;
        U16 makersAuthority : 1;
        U16 thirdPartyLocked : 1;
        U16 blockSIDAuthCapable : 1;
        U16 blockSIDAuthStatus : 2;
    } security;
    U8 mediaType;  // KX_PD_MEDIA_TYPE
    U8 notCertified;
    char bridgeVendor[8];
    char bridgeProductIdentification[16];
    char bridgeProductRevisionLevel[4];
    U8 satBridgeExists;
    U8 interfaceType;
    U8 temperature;  // degrees Celsius
    U8 emulatedBlockSize;
    U16 userDataBlockSize;  // 0 means 512
    struct {
        U8 maxWidth : 4;  // KX_PD_WIDTH
        U8 negotiatedWidth : 4;
    };
    U8 reserved2;
    struct {
        U32 piType : 3;
        U32 piFormatted : 1;
        U32 piEligible : 1;
        U32 NCQ : 1;
        U32 WCE : 1;
        U32 commissionedSpare : 1;
        U32 emergencySpare : 1;
        U32 ineligibleForSSCD : 1;
        U32 ineligibleForLd : 1;
        U32 useSSEraseType : 1;
        U32 wceUnchanged : 1;
        U32 supportScsiUnmap : 1;
        U32 supportT10RebuildAssist : 1;
        U32 isEPD : 1;
        U32 ISECapable : 1;
        U32 sanitizeType : 5;
        U32 unmapCapableForLDs : 1;
        U32 pdSupportsSSDWearGauge : 1;
        U32 pdSupportsPendingDefectCount : 1;
        U32 pdSupportsLinkSpeedPhysical : 1;
        U32 reserved : 6;
    } properties;
    KX_TIME_STAMP shieldDiagCompletionTime;
    U8 shieldCounter;
    U8 linkSpeedOther;  // KX_PD_SPEED
    U16 reserved4;
    struct {
        U32 bbmErrCountSupported : 1;
        U32 bbmErrCount : 31;
    } bbmErr;
    U8 boxNumber;
    U8 ssdPercentUsed;
    U16 ssdLifeRemainingInDays;
    struct {
        U16 vendorId;
        U16 deviceId;
        U16 subSystemVendorId;
        U16 subSystemDeviceId;
        U8 revisionId;
        U8 reserved[3];
    } nvmePciConfig;
    U32 pendingDefectCount;
    U8 linkSpeedPhysical;  // KX_PD_SPEED
    U8 reserved1[63];
};

// The drive's DFF information: media, flash wear and thermal limits.
struct KX_PD_SMART_INFO {
    U32 size;
    U8 mediaType;  // KX_PD_MEDIA_TYPE
    U8 reserved[3];
    union {
        struct {
            U8 flashType;
            U8 temperatureWarningThreshold;
            U8 temperatureErrorThreshold;
            U8 lifeCurveStatus;
            U8 lifeLeft;
            U8 lifeLeftWarningThreshold;
            U8 lifeLeftErrorThreshold;
            U8 lifeLeftPrecision;
            struct {
                U16 thermalThrottle : 1;
                U16 lockedUp : 1;
                U16 serviceable : 1;
                U16 onboard : 1;
                U16 reserved : 12;
            } status;
            U8 reserved1[14];
        } ssmFlashSmart;
        U8 pad[24];
    };
};

#pragma pack(pop)

static_assert(sizeof(KX_PD_DDF_TYPE) == 4);
static_assert(offsetof(KX_PD_DDF_TYPE, reserved) == 2);

static_assert(sizeof(KX_PD_ALLOWED_OPS) == 4);

static_assert(sizeof(KX_PD_PROGRESS) == 32);
static_assert(offsetof(KX_PD_PROGRESS, active) == 0);
static_assert(offsetof(KX_PD_PROGRESS, rbld) == 4);
static_assert(offsetof(KX_PD_PROGRESS, patrol) == 8);
static_assert(offsetof(KX_PD_PROGRESS, clear) == 12);
static_assert(offsetof(KX_PD_PROGRESS, erase) == 12);
static_assert(offsetof(KX_PD_PROGRESS, sanitize) == 12);
static_assert(offsetof(KX_PD_PROGRESS, pause) == 16);
static_assert(offsetof(KX_PD_PROGRESS, previous) == 20);
static_assert(offsetof(KX_PD_PROGRESS, previous.operation) == 20);
static_assert(offsetof(KX_PD_PROGRESS, previous.status) == 22);
static_assert(offsetof(KX_PD_PROGRESS, reserved) == 24);

static_assert(sizeof(KX_PD_INFO) == 512);
static_assert(offsetof(KX_PD_INFO, ref) == 0);
static_assert(offsetof(KX_PD_INFO, inquiryData) == 4);
static_assert(offsetof(KX_PD_INFO, name) == 4);
static_assert(offsetof(KX_PD_INFO, vpdPage83) == 100);
static_assert(offsetof(KX_PD_INFO, notSupported) == 164);
static_assert(offsetof(KX_PD_INFO, scsiDevType) == 165);
static_assert(offsetof(KX_PD_INFO, connectedPortBitmap) == 166);
static_assert(offsetof(KX_PD_INFO, connectedPortNumbers) == 166);
static_assert(offsetof(KX_PD_INFO, deviceSpeed) == 167);
static_assert(offsetof(KX_PD_INFO, mediaErrCount) == 168);
static_assert(offsetof(KX_PD_INFO, otherErrCount) == 172);
static_assert(offsetof(KX_PD_INFO, predFailCount) == 176);
static_assert(offsetof(KX_PD_INFO, lastPredFailEventSeqNum) == 180);
static_assert(offsetof(KX_PD_INFO, fwState) == 184);
static_assert(offsetof(KX_PD_INFO, disabledForRemoval) == 186);
static_assert(offsetof(KX_PD_INFO, linkSpeed) == 187);
static_assert(offsetof(KX_PD_INFO, state) == 188);
static_assert(offsetof(KX_PD_INFO, pathInfo) == 192);
static_assert(offsetof(KX_PD_INFO, pathInfo.count) == 192);
static_assert(offsetof(KX_PD_INFO, pathInfo.connectorIndex) == 194);
static_assert(offsetof(KX_PD_INFO, pathInfo.connectedPortNumbers) == 196);
static_assert(offsetof(KX_PD_INFO, pathInfo.reserved) == 198);
static_assert(offsetof(KX_PD_INFO, pathInfo.sasAddr) == 200);
static_assert(offsetof(KX_PD_INFO, pathInfo.enclLogicalID) == 216);
static_assert(offsetof(KX_PD_INFO, pathInfo.reserved5) == 216);
static_assert(offsetof(KX_PD_INFO, pathInfo.reserved2) == 224);
static_assert(offsetof(KX_PD_INFO, rawSize) == 232);
static_assert(offsetof(KX_PD_INFO, nonCoercedSize) == 240);
static_assert(offsetof(KX_PD_INFO, coercedSize) == 248);
static_assert(offsetof(KX_PD_INFO, enclDeviceId) == 256);
static_assert(offsetof(KX_PD_INFO, enclIndex) == 258);
static_assert(offsetof(KX_PD_INFO, slotNumber) == 259);
static_assert(offsetof(KX_PD_INFO, totalslots) == 259);
static_assert(offsetof(KX_PD_INFO, enclConnectorIndex) == 259);
static_assert(offsetof(KX_PD_INFO, progInfo) == 260);
static_assert(offsetof(KX_PD_INFO, badBlockTableFull) == 292);
static_assert(offsetof(KX_PD_INFO, unusableInCurrentConfig) == 293);
static_assert(offsetof(KX_PD_INFO, vpdPage83Ext) == 294);
static_assert(offsetof(KX_PD_INFO, powerState) == 358);
static_assert(offsetof(KX_PD_INFO, enclPosition) == 359);
static_assert(offsetof(KX_PD_INFO, allowedOps) == 360);
static_assert(offsetof(KX_PD_INFO, copyBackPartnerId) == 364);
static_assert(offsetof(KX_PD_INFO, enclPartnerDeviceId) == 366);
static_assert(offsetof(KX_PD_INFO, security) == 368);
static_assert(offsetof(KX_PD_INFO, mediaType) == 370);
static_assert(offsetof(KX_PD_INFO, notCertified) == 371);
static_assert(offsetof(KX_PD_INFO, bridgeVendor) == 372);
static_assert(offsetof(KX_PD_INFO, bridgeProductIdentification) == 380);
static_assert(offsetof(KX_PD_INFO, bridgeProductRevisionLevel) == 396);
static_assert(offsetof(KX_PD_INFO, satBridgeExists) == 400);
static_assert(offsetof(KX_PD_INFO, interfaceType) == 401);
static_assert(offsetof(KX_PD_INFO, temperature) == 402);
static_assert(offsetof(KX_PD_INFO, emulatedBlockSize) == 403);
static_assert(offsetof(KX_PD_INFO, userDataBlockSize) == 404);
static_assert(offsetof(KX_PD_INFO, reserved2) == 407);
static_assert(offsetof(KX_PD_INFO, properties) == 408);
static_assert(offsetof(KX_PD_INFO, shieldDiagCompletionTime) == 412);
static_assert(offsetof(KX_PD_INFO, shieldCounter) == 420);
static_assert(offsetof(KX_PD_INFO, linkSpeedOther) == 421);
static_assert(offsetof(KX_PD_INFO, reserved4) == 422);
static_assert(offsetof(KX_PD_INFO, bbmErr) == 424);
static_assert(offsetof(KX_PD_INFO, boxNumber) == 428);
static_assert(offsetof(KX_PD_INFO, ssdPercentUsed) == 429);
static_assert(offsetof(KX_PD_INFO, ssdLifeRemainingInDays) == 430);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig) == 432);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig.vendorId) == 432);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig.deviceId) == 434);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig.subSystemVendorId) == 436);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig.subSystemDeviceId) == 438);
static_assert(offsetof(KX_PD_INFO, nvmePciConfig.revisionId) == 440);
static_assert(offsetof(KX_PD_INFO, pendingDefectCount) == 444);
static_assert(offsetof(KX_PD_INFO, linkSpeedPhysical) == 448);
static_assert(offsetof(KX_PD_INFO, reserved1) == 449);

static_assert(sizeof(KX_PD_SMART_INFO) == 32);
static_assert(offsetof(KX_PD_SMART_INFO, size) == 0);
static_assert(offsetof(KX_PD_SMART_INFO, mediaType) == 4);
static_assert(offsetof(KX_PD_SMART_INFO, reserved) == 5);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart) == 8);
static_assert(offsetof(KX_PD_SMART_INFO, pad) == 8);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.flashType) == 8);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.temperatureWarningThreshold) == 9);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.temperatureErrorThreshold) == 10);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.lifeCurveStatus) == 11);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.lifeLeft) == 12);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.lifeLeftWarningThreshold) == 13);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.lifeLeftErrorThreshold) == 14);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.lifeLeftPrecision) == 15);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.status) == 16);
static_assert(offsetof(KX_PD_SMART_INFO, ssmFlashSmart.reserved1) == 18);
