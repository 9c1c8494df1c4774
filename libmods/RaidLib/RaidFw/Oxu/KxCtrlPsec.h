// Platform-security records: slot management, the certificate signing
// request exported for a slot and the certificate chain imported into one.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

struct KX_CTRL_PSEC_SLOT_MGMT_REQ {
    U8 slotGroup;
    U8 slot;
    U16 action;  // KX_PSEC_SLOT_ACTION
    U8 res[4];
};

enum KX_PSEC_SLOT_ACTION : U16 {
    KX_PSEC_SLOT_INVALIDATE = 1,
};

struct KX_CTRL_PSEC_CSR_REQ {
    U32 rBaseAsymAlgo;
    U32 rBaseHashAlgo;
    U16 rSubNameLen;  // bytes of rSubName in use, its terminating zero included
    U16 res1[3];
    U8 rSubName[256];
};

struct KX_CTRL_PSEC_CSR_RES {
    U16 csrDataLen;  // bytes of csrData the controller filled
    U16 res[3];
    U8 csrData[1024];
};

struct KX_CTRL_PSEC_CSR_REQ_RES {
    U8 slotGroup;
    U8 slot;
    U8 res[6];
    KX_CTRL_PSEC_CSR_REQ csrReq;
    KX_CTRL_PSEC_CSR_RES csrRes;
};

struct KX_CTRL_PSEC_CER_CHAIN_REQ {
    U8 slotGroup;
    U8 slot;
    struct {
        U8 sealed : 1;
        U8 reserved : 7;
    } flags;
    U8 res[5];
    U8 cerChainData[4096];  // the chain carries no length: the rest is zeros
};

#pragma pack(pop)

static_assert(sizeof(KX_CTRL_PSEC_SLOT_MGMT_REQ) == 8);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, slotGroup) == 0);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, slot) == 1);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, action) == 2);
static_assert(offsetof(KX_CTRL_PSEC_SLOT_MGMT_REQ, res) == 4);

static_assert(sizeof(KX_CTRL_PSEC_CSR_REQ) == 272);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ, rBaseAsymAlgo) == 0);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ, rBaseHashAlgo) == 4);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ, rSubNameLen) == 8);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ, res1) == 10);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ, rSubName) == 16);

static_assert(sizeof(KX_CTRL_PSEC_CSR_RES) == 1032);
static_assert(offsetof(KX_CTRL_PSEC_CSR_RES, csrDataLen) == 0);
static_assert(offsetof(KX_CTRL_PSEC_CSR_RES, res) == 2);
static_assert(offsetof(KX_CTRL_PSEC_CSR_RES, csrData) == 8);

static_assert(sizeof(KX_CTRL_PSEC_CSR_REQ_RES) == 1312);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ_RES, slotGroup) == 0);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ_RES, slot) == 1);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ_RES, res) == 2);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ_RES, csrReq) == 8);
static_assert(offsetof(KX_CTRL_PSEC_CSR_REQ_RES, csrRes) == 280);

static_assert(sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ) == 4104);
static_assert(offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, slotGroup) == 0);
static_assert(offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, slot) == 1);
static_assert(offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, flags) == 2);
static_assert(offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, res) == 3);
static_assert(offsetof(KX_CTRL_PSEC_CER_CHAIN_REQ, cerChainData) == 8);
