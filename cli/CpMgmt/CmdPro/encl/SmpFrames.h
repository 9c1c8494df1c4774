// The SMP frames the enclosure commands exchange with SAS expanders: REPORT
// GENERAL, DISCOVER and REPORT PHY ERROR LOG. Multi-byte fields travel
// big-endian. The decoders read what the commands use of a response of any
// length: bytes the expander did not send read as zero.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct _QJ_SMP_REQUEST_REPORT_GENERAL_T {
    U8 smpFrameType;  // 0x40
    U8 function;      // 0x00
    U8 allocatedResponseLength;
    U8 requestLength;
};

struct _QJ_SMP_RESPONSE_REPORT_GENERAL_T {
    U8 smpFrameType;  // 0x41
    U8 function;
    U8 functionResult;
    U8 responseLength;
    U8 expanderChangeCount[2];
    U8 expanderRouteIndexes[2];
    U8 longResponse;
    U8 numberOfPhys;
    U8 routingBits;
    U8 reserved11;
    U8 enclosureLogicalIdentifier[8];
    U8 reserved20[16];
    U8 zoneBits;
    U8 reserved37[35];
    U8 crc[4];
};

struct _QJ_SMP_REQUEST_DISCOVER_T {
    U8 smpFrameType;  // 0x40
    U8 function;      // 0x10
    U8 allocatedResponseLength;
    U8 requestLength;
    U8 reserved4[5];
    U8 phyIdentifier;
    U8 reserved10[2];
};

struct _QJ_SMP_RESPONSE_DISCOVER_T {
    U8 smpFrameType;  // 0x41
    U8 function;
    U8 functionResult;
    U8 responseLength;
    U8 expanderChangeCount[2];
    U8 reserved6[3];
    U8 phyIdentifier;
    U8 reserved10[2];
    U8 attachedDeviceType;  // bits 4-7
    U8 negotiatedLinkRate;  // bits 0-3
    U8 attachedInitiators;  // bit 0 SATA host, 1 SMP, 2 STP, 3 SSP
    U8 attachedTargets;     // bit 0 SATA device, 1 SMP, 2 STP, 3 SSP
    U8 sasAddress[8];
    U8 attachedSasAddress[8];
    U8 attachedPhyIdentifier;
    U8 reserved33[10];
    U8 virtualPhy;  // bit 7
    U8 reserved44[72];
    U8 crc[4];
};

// The same 12 bytes as DISCOVER, with function 0x11.
using _QJ_SMP_REQUEST_REPORT_PHY_ERROR_LOG_T = _QJ_SMP_REQUEST_DISCOVER_T;

struct _QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T {
    U8 smpFrameType;  // 0x41
    U8 function;
    U8 functionResult;
    U8 responseLength;
    U8 expanderChangeCount[2];
    U8 reserved6[3];
    U8 phyIdentifier;
    U8 reserved10[2];
    U8 invalidDwordCount[4];
    U8 runningDisparityErrorCount[4];
    U8 lossOfDwordSynchronizationCount[4];
    U8 phyResetProblemCount[4];
    U8 crc[4];
};

#pragma pack(pop)

static_assert(sizeof(_QJ_SMP_REQUEST_REPORT_GENERAL_T) == 4, "REPORT GENERAL request");
static_assert(sizeof(_QJ_SMP_RESPONSE_REPORT_GENERAL_T) == 76, "REPORT GENERAL response");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_GENERAL_T, functionResult) == 2, "result");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_GENERAL_T, numberOfPhys) == 9, "phys");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_GENERAL_T, enclosureLogicalIdentifier) == 12,
              "enclosure logical identifier");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_GENERAL_T, zoneBits) == 36, "zone bits");
static_assert(sizeof(_QJ_SMP_REQUEST_DISCOVER_T) == 12, "DISCOVER request");
static_assert(offsetof(_QJ_SMP_REQUEST_DISCOVER_T, phyIdentifier) == 9, "phy");
static_assert(sizeof(_QJ_SMP_RESPONSE_DISCOVER_T) == 120, "DISCOVER response");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, attachedDeviceType) == 12, "device type");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, negotiatedLinkRate) == 13, "rate");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, attachedInitiators) == 14, "initiators");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, attachedTargets) == 15, "targets");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, sasAddress) == 16, "address");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, attachedSasAddress) == 24, "attached");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, attachedPhyIdentifier) == 32, "phy");
static_assert(offsetof(_QJ_SMP_RESPONSE_DISCOVER_T, virtualPhy) == 43, "virtual phy");
static_assert(sizeof(_QJ_SMP_REQUEST_REPORT_PHY_ERROR_LOG_T) == 12, "PHY ERROR LOG request");
static_assert(sizeof(_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T) == 32, "PHY ERROR LOG response");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T, invalidDwordCount) == 12, "");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T, runningDisparityErrorCount) == 16,
              "");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T, lossOfDwordSynchronizationCount) ==
                  20,
              "");
static_assert(offsetof(_QJ_SMP_RESPONSE_REPORT_PHY_ERROR_LOG_T, phyResetProblemCount) == 24, "");

namespace smp {

constexpr U8 kRequestFrame = 0x40;
constexpr U8 kReportGeneral = 0x00;
constexpr U8 kDiscover = 0x10;
constexpr U8 kReportPhyErrorLog = 0x11;
// The response buffer every request of the enclosure commands hands over.
constexpr U32 kResponseBytes = 1032;

// What the topology walk takes of a REPORT GENERAL response.
struct GeneralInfo {
    U8 numberOfPhys = 0;
    U64 enclosureLogicalId = 0;
    bool zoningEnabled = false;
    bool zoningSupported = false;
    bool physicalPresenceAsserted = false;
    bool physicalPresenceSupported = false;
    bool zoneLocked = false;
    U8 numberOfZoneGroups = 0;
};

// What the topology walk takes of a DISCOVER response.
struct DiscoverInfo {
    U8 attachedDeviceType = 0;  // the SAS code, bits 4-7 of byte 12
    U8 attachedInitiators = 0;
    U8 attachedTargets = 0;
    U64 attachedSasAddress = 0;
    U8 attachedPhyId = 0;
    bool virtualPhy = false;
};

struct PhyErrorCounters {
    U32 invalidDwordCount = 0;
    U32 runningDisparityErrorCount = 0;
    U32 lossDwordSyncCount = 0;
    U32 phyResetProblemCount = 0;
};

// The n-byte big-endian value at `data` (n at most 8).
U64 bigEndian(const U8* data, size_t n);

// `size` is how many bytes of the response are there; the rest reads as 0.
GeneralInfo decodeReportGeneral(const U8* response, size_t size);
DiscoverInfo decodeDiscover(const U8* response, size_t size);
PhyErrorCounters decodePhyErrorLog(const U8* response, size_t size);
// Byte 2 of any response; 0xFF (no answer) when the response is shorter.
U8 functionResult(const U8* response, size_t size);

}  // namespace smp
