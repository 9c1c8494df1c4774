// The firmware's logical-drive information record: the LD's configuration entry
// with its size, progress, identification page and allowed operations.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

#pragma pack(push, 1)

struct KX_LD_ALLOWED_OPS {
    U32 startFGI : 1;
    U32 stopFGI : 1;
    U32 startCC : 1;
    U32 stopCC : 1;
    U32 startRecon : 1;
    U32 deleteLD : 1;
    U32 secure : 1;
    U32 enableSnapshot : 1;
    U32 disableSnapshot : 1;
    U32 rollbackPIT : 1;
    U32 createPITView : 1;
    U32 deleteView : 1;
    U32 enableAutoSnapshot : 1;
    U32 disableAutoSnapshot : 1;
    U32 SSCCacheable : 1;
    U32 breakMirror : 1;
    U32 joinMirror : 1;
    U32 suspendCCBGI : 1;
    U32 resumeCCBGI : 1;
    U32 suspendRecon : 1;
    U32 resumeRecon : 1;
    U32 startSecureEraseNonSED : 1;
    U32 stopSecureEraseNonSED : 1;
    U32 forceDeleteLD : 1;
    U32 fullFGDisallow : 1;
    U32 disassociatedSSC : 1;
    U32 disablePI : 1;
    U32 enableHAShare : 1;
    U32 scsiUnmap : 1;
    U32 hideLD : 1;
    U32 unhideLD : 1;
    U32 atomicityChangeable : 1;
};

// The 8-byte form: the snapshot bits 7-13 are reserved, the transport-ready
// bits follow in the second word.
struct KX_LD_ALLOWED_OPS_EXT {
    U32 startFGI : 1;
    U32 stopFGI : 1;
    U32 startCC : 1;
    U32 stopCC : 1;
    U32 startRecon : 1;
    U32 deleteLD : 1;
    U32 secure : 1;
    U32 reserved0 : 7;
    U32 SSCCacheable : 1;
    U32 breakMirror : 1;
    U32 joinMirror : 1;
    U32 suspendCCBGI : 1;
    U32 resumeCCBGI : 1;
    U32 suspendRecon : 1;
    U32 resumeRecon : 1;
    U32 startSecureEraseNonSED : 1;
    U32 stopSecureEraseNonSED : 1;
    U32 forceDeleteLD : 1;
    U32 fullFGDisallow : 1;
    U32 disassociatedSSC : 1;
    U32 disablePI : 1;
    U32 enableHAShare : 1;
    U32 scsiUnmap : 1;
    U32 hideLD : 1;
    U32 unhideLD : 1;
    U32 atomicityChangeable : 1;
    U32 setTransportReady : 1;
    U32 reserved1 : 1;
    U32 clearTransportReady : 1;
    U32 disableLDSetProperty : 1;
    U32 reserved2 : 28;
};

struct KX_LD_PROGRESS {
    struct {
        U32 cc : 1;
        U32 bgi : 1;
        U32 fgi : 1;
        U32 recon : 1;
        U32 erase : 1;
        U32 disassociate : 1;
        U32 locate : 1;
        U32 reserved : 25;
    } active;
    union {
        KX_PROGRESS cc;
        KX_PROGRESS erase;
    };
    KX_PROGRESS bgi;
    KX_PROGRESS fgi;
    KX_PROGRESS recon;
    KX_PROGRESS disassociate;
    struct {
        U32 cc : 1;
        U32 bgi : 1;
        U32 fgi : 1;
        U32 recon : 1;
        U32 erase : 1;
        U32 disassociate : 1;
        U32 reserved : 26;
    } pause;
    KX_PROGRESS reserved[2];
};

struct KX_LD_INFO {
    KX_LD_CONFIG ldConfig;
    U64 size;  // blocks
    KX_LD_PROGRESS progInfo;
    U16 clusterOwnerDeviceId;
    U8 reconstructActive;
    struct {
        U8 snapshotRepository : 1;
        U8 autoSnapshotEnabled : 1;
        U8 peerHasExclusiveAccess : 1;
        U8 peerHasNoAccess : 1;
        U8 reserved0 : 4;
    };
    U8 logicalVPDPage83[64];  // bytes 16-19: creation time, big-endian seconds since 2000
    union {
        KX_LD_ALLOWED_OPS allowedOps;
        KX_LD_ALLOWED_OPS_EXT allowedOpsExt;
    };
    U8 reserved2[8];
};

// A reconstruction request: level migration, expansion, or drives added or
// removed.
enum KX_RECON_OP : U8 {
    KX_RECON_OP_NONE = 0,
    KX_RECON_OP_INSERT = 1,
    KX_RECON_OP_DELETE = 2,
};

struct KX_RECON {
    KX_LD_REF ldRef;
    U8 operation;  // KX_RECON_OP
    U8 newRaidLevel;
    U8 newPdCount;
    U8 percentExpansion;  // KX_RECON_OP_NONE only
    KX_PD_REF newPd[32];
};

enum KX_LD_COUNTERS_TYPE : U8 {
    KX_LD_RBLDERR_COUNTER = 0,
};

#pragma pack(pop)

static_assert(sizeof(KX_LD_ALLOWED_OPS) == 4);
static_assert(sizeof(KX_LD_ALLOWED_OPS_EXT) == 8);

static_assert(sizeof(KX_LD_PROGRESS) == 36);
static_assert(offsetof(KX_LD_PROGRESS, active) == 0);
static_assert(offsetof(KX_LD_PROGRESS, cc) == 4);
static_assert(offsetof(KX_LD_PROGRESS, erase) == 4);
static_assert(offsetof(KX_LD_PROGRESS, bgi) == 8);
static_assert(offsetof(KX_LD_PROGRESS, fgi) == 12);
static_assert(offsetof(KX_LD_PROGRESS, recon) == 16);
static_assert(offsetof(KX_LD_PROGRESS, disassociate) == 20);
static_assert(offsetof(KX_LD_PROGRESS, pause) == 24);
static_assert(offsetof(KX_LD_PROGRESS, reserved) == 28);

static_assert(sizeof(KX_LD_INFO) == 384);
static_assert(offsetof(KX_LD_INFO, ldConfig) == 0);
static_assert(offsetof(KX_LD_INFO, ldConfig.properties) == 0);
static_assert(offsetof(KX_LD_INFO, ldConfig.properties.currentCachePolicy) == 23);
static_assert(offsetof(KX_LD_INFO, ldConfig.params) == 32);
static_assert(offsetof(KX_LD_INFO, ldConfig.params.SSCDType) == 47);
static_assert(offsetof(KX_LD_INFO, ldConfig.span) == 64);
static_assert(offsetof(KX_LD_INFO, size) == 256);
static_assert(offsetof(KX_LD_INFO, progInfo) == 264);
static_assert(offsetof(KX_LD_INFO, clusterOwnerDeviceId) == 300);
static_assert(offsetof(KX_LD_INFO, reconstructActive) == 302);
static_assert(offsetof(KX_LD_INFO, logicalVPDPage83) == 304);
static_assert(offsetof(KX_LD_INFO, allowedOps) == 368);
static_assert(offsetof(KX_LD_INFO, allowedOpsExt) == 368);
static_assert(offsetof(KX_LD_INFO, reserved2) == 376);

static_assert(sizeof(KX_RECON) == 136);
static_assert(offsetof(KX_RECON, ldRef) == 0);
static_assert(offsetof(KX_RECON, operation) == 4);
static_assert(offsetof(KX_RECON, newRaidLevel) == 5);
static_assert(offsetof(KX_RECON, newPdCount) == 6);
static_assert(offsetof(KX_RECON, percentExpansion) == 7);
static_assert(offsetof(KX_RECON, newPd) == 8);
