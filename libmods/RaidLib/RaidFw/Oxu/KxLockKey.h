// Drive-security key records: the key create request, the rekey, verify and
// recovery request, and the key-id buffer, with the mailbox bits and the
// binding codes that go with them.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Text lengths of the request fields; each field holds one byte more for the
// terminating NUL.
constexpr size_t KX_LOCK_KEY_TEXT_MAX = 32;
constexpr size_t KX_LOCK_KEY_ID_MAX = 255;
constexpr size_t KX_LOCK_KEY_ID_BUFFER = 256;

// Mailbox byte 0 of KX_DCMD_CTRL_LOCK_KEY_CREATE.
enum KX_LOCK_KEY_CREATE_FLAGS : U8 {
    KX_LOCK_KEY_CREATE_FOR_REKEY = 0x04,  // first step of a key change
    KX_LOCK_KEY_CREATE_EKMS = 0x10,       // the key comes from the key-management server
    KX_LOCK_KEY_CREATE_VOLATILE = 0x20,
};
constexpr U8 KX_LOCK_KEY_CREATE_VOLATILE_SHIFT = 5;

// lockKeyBinding of the controller information.
enum _KX_CTRL_LOCK_KEY_BINDING : U8 {
    KX_CTRL_LOCK_KEY_BINDING_NONE = 0,
    KX_CTRL_LOCK_KEY_BINDING_CTRL = 1,
    KX_CTRL_LOCK_KEY_BINDING_USER = 2,
    KX_CTRL_LOCK_KEY_BINDING_TPM = 3,
    KX_CTRL_LOCK_KEY_BINDING_EKMS = 4,
};

// Mailbox half 0 of the key-id requests: the controller's own key.
constexpr U16 KX_LOCK_KEY_ID_CONTROLLER = 0xFFFF;

// EKMStatus bits of the BIOS data that report the server's boot agent.
constexpr U8 KX_BIOS_EKM_BOOT_AGENT_MASK = 0x11;

#pragma pack(push, 1)

struct KX_CTRL_LOCK_KEY_PASSPHRASE {
    U8 passPhrase[KX_LOCK_KEY_TEXT_MAX + 1];  // NUL-terminated; byte 32 always 0
    U8 pad[3];
};

struct KX_CTRL_LOCK_KEY_PARAMS {
    KX_CTRL_LOCK_KEY_PASSPHRASE lockKeyPassPhrase;  // the security key
    KX_CTRL_LOCK_KEY_PASSPHRASE secretKey;          // the pass phrase
    KX_CTRL_LOCK_KEY_PASSPHRASE backupPassPhrase;
    U8 keyId[KX_LOCK_KEY_ID_BUFFER];  // NUL-terminated; byte 255 always 0
};

struct KX_CTRL_ESCROW_LOCK_KEY {
    U8 escrowLockKeyLength;
    U8 pad[3];
    U8 escrowLockKey[32];
    U8 reserved[32];
};

struct KX_CTRL_LOCK_KEY_FROM_ESCROW {
    KX_CTRL_LOCK_KEY_PASSPHRASE lockKeyPassPhrase;
    KX_CTRL_ESCROW_LOCK_KEY escrow;
};

#pragma pack(pop)

static_assert(sizeof(KX_CTRL_LOCK_KEY_PASSPHRASE) == 36);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PASSPHRASE, passPhrase) == 0);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PASSPHRASE, pad) == 33);

static_assert(sizeof(KX_CTRL_LOCK_KEY_PARAMS) == 364);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PARAMS, lockKeyPassPhrase) == 0);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PARAMS, secretKey) == 36);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PARAMS, backupPassPhrase) == 72);
static_assert(offsetof(KX_CTRL_LOCK_KEY_PARAMS, keyId) == 108);

static_assert(sizeof(KX_CTRL_ESCROW_LOCK_KEY) == 68);
static_assert(offsetof(KX_CTRL_ESCROW_LOCK_KEY, escrowLockKeyLength) == 0);
static_assert(offsetof(KX_CTRL_ESCROW_LOCK_KEY, pad) == 1);
static_assert(offsetof(KX_CTRL_ESCROW_LOCK_KEY, escrowLockKey) == 4);
static_assert(offsetof(KX_CTRL_ESCROW_LOCK_KEY, reserved) == 36);

static_assert(sizeof(KX_CTRL_LOCK_KEY_FROM_ESCROW) == 104);
static_assert(offsetof(KX_CTRL_LOCK_KEY_FROM_ESCROW, lockKeyPassPhrase) == 0);
static_assert(offsetof(KX_CTRL_LOCK_KEY_FROM_ESCROW, escrow) == 36);
