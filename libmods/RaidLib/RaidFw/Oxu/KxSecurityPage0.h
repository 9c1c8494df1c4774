// Security page 0 of one platform-security certificate slot: the slot's
// state, its algorithms and the certificate chain it holds. An extended page
// (type 31, number 0) addressed by slot group and slot.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/DataPro/KxMpiPages.h"

// CertChainFlags bits.
constexpr U8 KX_PSEC_CERT_CHAIN_SEALED = 0x01;
constexpr U8 KX_PSEC_CERT_CHAIN_PRESENT = 0x04;
// Bits 1 to 3: any of them set means the slot is in use.
constexpr U8 KX_PSEC_CERT_CHAIN_IN_USE = 0x0E;

// The most bytes of chain a slot holds.
constexpr U32 KX_PSEC_CERT_CHAIN_CAPACITY = 4096;

#pragma pack(push, 1)

struct CLI_MPI26_CONFIG_PAGE_SECURITY_0 {
    MPI2_CONFIG_EXTENDED_PAGE_HEADER Header;
    U8 SlotGroupNum;
    U8 SlotNum;
    U16 CertChainLength;  // bytes of CertificateChain in use
    U8 CertChainFlags;
    U8 Reserved1[3];
    U32 BaseAsymAlgo;
    U32 BaseHashAlgo;
    U8 Reserved2[16];
    U8 MAC[64];
    U8 Nonce[64];
    U8 CertificateChain[KX_PSEC_CERT_CHAIN_CAPACITY];
};

#pragma pack(pop)

static_assert(sizeof(CLI_MPI26_CONFIG_PAGE_SECURITY_0) == 4264);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, Header) == 0);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, SlotGroupNum) == 8);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, SlotNum) == 9);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertChainLength) == 10);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertChainFlags) == 12);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, Reserved1) == 13);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, BaseAsymAlgo) == 16);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, BaseHashAlgo) == 20);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, Reserved2) == 24);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, MAC) == 40);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, Nonce) == 104);
static_assert(offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertificateChain) == 168);
