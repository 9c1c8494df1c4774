// Records that travel to and from a drive itself rather than its firmware
// record: the NVMe command capsule, the NVMe Identify Controller data, the
// controller's per-drive error counters and the drive performance-monitoring
// records.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum KX_DPM_DATA_TYPE : U32 {
    KX_DPM_DATA_TYPE_LONGCMDS = 2,
    KX_DPM_DATA_TYPE_HISTOGRAM = 3,
    KX_DPM_DATA_TYPE_SUMMARY = 4,
};

constexpr size_t KX_DPM_HISTOGRAM_BINS = 100;
constexpr size_t KX_PD_ERROR_COUNTERS = 256;

#pragma pack(push, 1)

// One NVMe submission-queue entry with room for the firmware's reply.
struct OXU_NVME_ENCAPSULATED {
    U8 revision;
    U8 NVMeEncapSize;
    U8 errorResponseDataSize;
    U8 NVMeEncapErrorReplySize;
    U8 NVMeEncapCommand[128];
    U8 errorResponseData[32];
    U8 NVMeEncapErrorReply[48];
};

// Identify Controller data (CNS 01h) of an NVMe drive; text fields are
// ASCII, blank-padded, numbers little-endian.
struct nvme_identify_ctrl {
    U16 vid;
    U16 ssvid;
    char sn[20];
    char mn[40];
    char fr[8];
    U8 rab;
    U8 ieee[3];
    U8 cmic;
    U8 mdts;
    U16 cntlid;
    U32 ver;
    U32 rtd3r;
    U32 rtd3e;
    U32 oaes;
    U32 ctratt;
    U8 rsvd100[156];
    U16 oacs;
    U8 acl;
    U8 aerl;
    U8 frmw;
    U8 lpa;
    U8 elpe;
    U8 npss;
    U8 avscc;
    U8 apsta;
    U16 wctemp;  // kelvin
    U16 cctemp;  // kelvin
    U16 mtfa;
    U32 hmpre;
    U32 hmmin;
    U8 tnvmcap[16];
    U8 unvmcap[16];
    U8 rsvd312[200];
    U8 sqes;
    U8 cqes;
    U16 maxcmd;
    U32 nn;
    U16 oncs;
    U16 fuses;
    U8 fna;
    U8 vwc;
    U16 awun;
    U16 awupf;
    U8 nvscc;
    U8 nwpc;
    U16 acwu;
    U8 rsvd534[2];
    U32 sgls;
    U8 rsvd540[228];
    char subnqn[256];
    U8 rsvd1024[1024];
    U8 psd[32][32];
    U8 vs[1024];
};

// The controller's error counters, one array read by device id (drive
// counters) or by slot number (slot counters).
struct KX_PD_ERROR_STATS {
    U32 size;
    U16 errorCounter[KX_PD_ERROR_COUNTERS];
};

struct KX_DPM_RUNAVG_EXT {
    U32 iops;
    U32 kBps;
    U32 tResp;
    U32 posted;
    U32 iopsRead;
    U32 iopsWrite;
    U32 kBpsRead;
    U32 kBpsWrite;
    U32 tRespRead;
    U32 tRespWrite;
    U8 reserved[24];
};

struct KX_DPM_TOTALS_EXT {
    U64 sectorsRead;
    U64 sectorsWritten;
    U64 sectorsWrittenFua;
    U64 numRead;
    U64 numWrite;
    U64 numWriteFua;
    U64 numFlush;
    U8 reserved[72];
};

struct KX_DPM_SUMMARY_EXT {
    KX_DPM_RUNAVG_EXT runAvg;
    KX_DPM_TOTALS_EXT totals;
    U8 reserved[64];
};

struct KX_DPM_DATA_EXT {
    U32 size;
    U8 status;
    U8 reserved1;
    U16 opCode;
    U32 posted;
    U32 dataLen;
    U32 localTime;
    U32 reserved2;
    U64 tStart;
    U64 tEnd;
};

struct KX_DPM_DATA_EX_EXT {
    U32 size;
    U32 padding;
    KX_DPM_DATA_EXT baseInfo;
    U8 cmdBytes[32];
};

#pragma pack(pop)

static_assert(sizeof(OXU_NVME_ENCAPSULATED) == 212);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, revision) == 0);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, NVMeEncapSize) == 1);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, errorResponseDataSize) == 2);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, NVMeEncapErrorReplySize) == 3);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, NVMeEncapCommand) == 4);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, errorResponseData) == 132);
static_assert(offsetof(OXU_NVME_ENCAPSULATED, NVMeEncapErrorReply) == 164);

static_assert(sizeof(nvme_identify_ctrl) == 4096);
static_assert(offsetof(nvme_identify_ctrl, sn) == 4);
static_assert(offsetof(nvme_identify_ctrl, mn) == 24);
static_assert(offsetof(nvme_identify_ctrl, fr) == 64);
static_assert(offsetof(nvme_identify_ctrl, ieee) == 73);
static_assert(offsetof(nvme_identify_ctrl, ver) == 80);
static_assert(offsetof(nvme_identify_ctrl, oacs) == 256);
static_assert(offsetof(nvme_identify_ctrl, wctemp) == 266);
static_assert(offsetof(nvme_identify_ctrl, tnvmcap) == 280);
static_assert(offsetof(nvme_identify_ctrl, sqes) == 512);
static_assert(offsetof(nvme_identify_ctrl, nn) == 516);
static_assert(offsetof(nvme_identify_ctrl, sgls) == 536);
static_assert(offsetof(nvme_identify_ctrl, subnqn) == 768);
static_assert(offsetof(nvme_identify_ctrl, psd) == 2048);
static_assert(offsetof(nvme_identify_ctrl, vs) == 3072);

static_assert(sizeof(KX_PD_ERROR_STATS) == 516);
static_assert(offsetof(KX_PD_ERROR_STATS, size) == 0);
static_assert(offsetof(KX_PD_ERROR_STATS, errorCounter) == 4);

static_assert(sizeof(KX_DPM_RUNAVG_EXT) == 64);
static_assert(sizeof(KX_DPM_TOTALS_EXT) == 128);
static_assert(sizeof(KX_DPM_SUMMARY_EXT) == 256);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.iops) == 0);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.kBps) == 4);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.tResp) == 8);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.posted) == 12);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.iopsRead) == 16);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.iopsWrite) == 20);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.kBpsRead) == 24);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.kBpsWrite) == 28);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.tRespRead) == 32);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.tRespWrite) == 36);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, runAvg.reserved) == 40);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.sectorsRead) == 64);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.sectorsWritten) == 72);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.sectorsWrittenFua) == 80);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.numRead) == 88);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.numWrite) == 96);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.numWriteFua) == 104);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.numFlush) == 112);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, totals.reserved) == 120);
static_assert(offsetof(KX_DPM_SUMMARY_EXT, reserved) == 192);

static_assert(sizeof(KX_DPM_DATA_EXT) == 40);
static_assert(sizeof(KX_DPM_DATA_EX_EXT) == 80);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, size) == 0);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, padding) == 4);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.size) == 8);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.status) == 12);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.reserved1) == 13);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.opCode) == 14);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.posted) == 16);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.dataLen) == 20);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.localTime) == 24);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.reserved2) == 28);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.tStart) == 32);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, baseInfo.tEnd) == 40);
static_assert(offsetof(KX_DPM_DATA_EX_EXT, cmdBytes) == 48);
