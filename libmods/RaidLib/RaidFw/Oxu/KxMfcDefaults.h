// Manufacturing defaults of a RAID controller: default virtual-drive policies,
// strip size, drive rules and the controller's SAS address. Only read by the
// tool; shared byte for byte with the firmware and the simulated access library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_MFC_DEFAULTS {
    U64 sasAddr;
    U8 phyPolarity;
    U8 backgroundRate;
    U8 stripeSize;
    U8 flushTime;
    U8 writeBack;
    U8 readAhead;
    U8 cacheWhenBBUBad;
    U8 cachedIo;
    U8 smartMode;
    U8 alarmDisable;
    U8 coercion;
    U8 zcrConfig;
    U8 dirtyLedShowsDriveActivity;
    U8 biosContinueOnError;
    U8 spindownMode;
    U8 allowedDeviceTypes;
    U8 allowMixInEnclosure;
    U8 allowMixInLD;
    U8 allowSataInCluster;
    U8 maxChainedEnclosures;
    U8 disableCtrlR;
    U8 enableOrrisboot;
    U8 phyPolaritySplit;
    U8 directPdMapping;
    U8 biosEnumerateLds;
    U8 restoreHotSpareOnInsertion;
    U8 exposeEnclosureDevices;
    U8 maintainPdFailHistory;
    U8 disablePuncturing;
    U8 zeroBasedEnclEnumeration;
    U8 disableBootCLI;
    U8 quadPortConnectorMap;
    U8 driveActivityLed;
    U8 disableAutoDetectBackplane;
    U8 useFdeOnly;
    U8 enableLedHeaders;
    U8 allowSSDMixInLD;
    U8 allowMixSSDHDDInLD;
    U8 delayPOST;
    U8 enableCrashDump;
    U8 enableLDBBM;
    U8 allowUnCertifiedHDDs;
    U8 treatR1EAsR10;
    U8 maxLdsPerArray;
    U8 failPdOnSMARTer;
    U8 nonRevertibleSpares;
    U8 disableOnlineCtrlReset;
    U8 disablePowerSavings;
    U16 spinDownTime;
    U8 snapVDSpace;
    U8 autoSnapVDSpace;
    U8 viewSpace;
    U8 disableCacheBypass;
    U8 length;
    U8 enableJBOD;
    struct {  // bit n of the word is bit n mod 8 of byte 64 + n div 8
        U32 ttyLogInFlash : 1;
        U32 autoEnhancedImport : 1;
        U32 breakMirrorRAIDSupport : 2;
        U32 disableJoinMirror : 1;
        U32 enablePI : 1;
        U32 preventPIImport : 1;
        U32 enableShieldState : 1;
        U32 enableDriveWCEforRebuild : 1;
        U32 enableEmergencySpare : 1;
        U32 useGlobalSparesForEmergency : 1;
        U32 useUnconfGoodForEmergency : 1;
        U32 blockSSDWriteCacheChange : 1;
        U32 disableHII : 1;
        U32 SMARTerEnabled : 1;
        U32 SSDSMARTerEnabled : 1;
        U32 perfTunerMode : 2;
        U32 enable512eSupport : 1;
        U32 disableImmediateIO : 1;
        U32 hollowmereOption : 2;
        U32 ignore64ldRestriction : 1;
        U32 autoCfgOption : 4;
        U32 maxLDs : 4;
        U32 predictiveFailureLED : 1;
    } mfcOnOff;
    U8 detectCMETimer;
    U8 adapterPersonality;
    U8 deviceExposure;
    U8 pdDegradedMediaOptions;
    U8 enableLargeIOSupport;
    U8 enableLargeQD;
    U8 enableTransportReady;
    struct {
        U8 SESVPDAssociationTypeInMultiPathCfg : 1;
        U8 SSCWriteBufferMode : 1;
        U8 enableUnmapSupport : 1;
        U8 enableFDETypeMix : 1;
        U8 enableParallelPDFwUpdate : 1;
        U8 disableSafeModeOnOcr : 1;
        U8 parityReadCacheBypass : 1;
        U8 reserved : 1;
    } mfcOnOff2;
    U8 reserved[4];  // end of the record, not read
};

#pragma pack(pop)

static_assert(sizeof(KX_MFC_DEFAULTS) == 80);
static_assert(offsetof(KX_MFC_DEFAULTS, sasAddr) == 0);
static_assert(offsetof(KX_MFC_DEFAULTS, phyPolarity) == 8);
static_assert(offsetof(KX_MFC_DEFAULTS, backgroundRate) == 9);
static_assert(offsetof(KX_MFC_DEFAULTS, stripeSize) == 10);
static_assert(offsetof(KX_MFC_DEFAULTS, flushTime) == 11);
static_assert(offsetof(KX_MFC_DEFAULTS, writeBack) == 12);
static_assert(offsetof(KX_MFC_DEFAULTS, readAhead) == 13);
static_assert(offsetof(KX_MFC_DEFAULTS, cacheWhenBBUBad) == 14);
static_assert(offsetof(KX_MFC_DEFAULTS, cachedIo) == 15);
static_assert(offsetof(KX_MFC_DEFAULTS, smartMode) == 16);
static_assert(offsetof(KX_MFC_DEFAULTS, alarmDisable) == 17);
static_assert(offsetof(KX_MFC_DEFAULTS, coercion) == 18);
static_assert(offsetof(KX_MFC_DEFAULTS, zcrConfig) == 19);
static_assert(offsetof(KX_MFC_DEFAULTS, dirtyLedShowsDriveActivity) == 20);
static_assert(offsetof(KX_MFC_DEFAULTS, biosContinueOnError) == 21);
static_assert(offsetof(KX_MFC_DEFAULTS, spindownMode) == 22);
static_assert(offsetof(KX_MFC_DEFAULTS, allowedDeviceTypes) == 23);
static_assert(offsetof(KX_MFC_DEFAULTS, allowMixInEnclosure) == 24);
static_assert(offsetof(KX_MFC_DEFAULTS, allowMixInLD) == 25);
static_assert(offsetof(KX_MFC_DEFAULTS, allowSataInCluster) == 26);
static_assert(offsetof(KX_MFC_DEFAULTS, maxChainedEnclosures) == 27);
static_assert(offsetof(KX_MFC_DEFAULTS, disableCtrlR) == 28);
static_assert(offsetof(KX_MFC_DEFAULTS, enableOrrisboot) == 29);
static_assert(offsetof(KX_MFC_DEFAULTS, phyPolaritySplit) == 30);
static_assert(offsetof(KX_MFC_DEFAULTS, directPdMapping) == 31);
static_assert(offsetof(KX_MFC_DEFAULTS, biosEnumerateLds) == 32);
static_assert(offsetof(KX_MFC_DEFAULTS, restoreHotSpareOnInsertion) == 33);
static_assert(offsetof(KX_MFC_DEFAULTS, exposeEnclosureDevices) == 34);
static_assert(offsetof(KX_MFC_DEFAULTS, maintainPdFailHistory) == 35);
static_assert(offsetof(KX_MFC_DEFAULTS, disablePuncturing) == 36);
static_assert(offsetof(KX_MFC_DEFAULTS, zeroBasedEnclEnumeration) == 37);
static_assert(offsetof(KX_MFC_DEFAULTS, disableBootCLI) == 38);
static_assert(offsetof(KX_MFC_DEFAULTS, quadPortConnectorMap) == 39);
static_assert(offsetof(KX_MFC_DEFAULTS, driveActivityLed) == 40);
static_assert(offsetof(KX_MFC_DEFAULTS, disableAutoDetectBackplane) == 41);
static_assert(offsetof(KX_MFC_DEFAULTS, useFdeOnly) == 42);
static_assert(offsetof(KX_MFC_DEFAULTS, enableLedHeaders) == 43);
static_assert(offsetof(KX_MFC_DEFAULTS, allowSSDMixInLD) == 44);
static_assert(offsetof(KX_MFC_DEFAULTS, allowMixSSDHDDInLD) == 45);
static_assert(offsetof(KX_MFC_DEFAULTS, delayPOST) == 46);
static_assert(offsetof(KX_MFC_DEFAULTS, enableCrashDump) == 47);
static_assert(offsetof(KX_MFC_DEFAULTS, enableLDBBM) == 48);
static_assert(offsetof(KX_MFC_DEFAULTS, allowUnCertifiedHDDs) == 49);
static_assert(offsetof(KX_MFC_DEFAULTS, treatR1EAsR10) == 50);
static_assert(offsetof(KX_MFC_DEFAULTS, maxLdsPerArray) == 51);
static_assert(offsetof(KX_MFC_DEFAULTS, failPdOnSMARTer) == 52);
static_assert(offsetof(KX_MFC_DEFAULTS, nonRevertibleSpares) == 53);
static_assert(offsetof(KX_MFC_DEFAULTS, disableOnlineCtrlReset) == 54);
static_assert(offsetof(KX_MFC_DEFAULTS, disablePowerSavings) == 55);
static_assert(offsetof(KX_MFC_DEFAULTS, spinDownTime) == 56);
static_assert(offsetof(KX_MFC_DEFAULTS, snapVDSpace) == 58);
static_assert(offsetof(KX_MFC_DEFAULTS, autoSnapVDSpace) == 59);
static_assert(offsetof(KX_MFC_DEFAULTS, viewSpace) == 60);
static_assert(offsetof(KX_MFC_DEFAULTS, disableCacheBypass) == 61);
static_assert(offsetof(KX_MFC_DEFAULTS, length) == 62);
static_assert(offsetof(KX_MFC_DEFAULTS, enableJBOD) == 63);
static_assert(offsetof(KX_MFC_DEFAULTS, detectCMETimer) == 68);
static_assert(offsetof(KX_MFC_DEFAULTS, adapterPersonality) == 69);
static_assert(offsetof(KX_MFC_DEFAULTS, deviceExposure) == 70);
static_assert(offsetof(KX_MFC_DEFAULTS, pdDegradedMediaOptions) == 71);
static_assert(offsetof(KX_MFC_DEFAULTS, enableLargeIOSupport) == 72);
static_assert(offsetof(KX_MFC_DEFAULTS, enableLargeQD) == 73);
static_assert(offsetof(KX_MFC_DEFAULTS, enableTransportReady) == 74);
static_assert(offsetof(KX_MFC_DEFAULTS, mfcOnOff) == 64);
static_assert(sizeof(KX_MFC_DEFAULTS::mfcOnOff) == 4);
static_assert(offsetof(KX_MFC_DEFAULTS, mfcOnOff2) == 75);
static_assert(offsetof(KX_MFC_DEFAULTS, reserved) == 76);
