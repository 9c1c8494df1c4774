// The adapter driver's diagnostic-buffer and trigger requests (callbacks 28
// and 30-35 of the management channel): the descriptor each callback takes
// and the payloads behind it. Shared by the HBA library and the stand-in
// driver. Fields the library neither sends nor reads are marked ours where
// we chose their place.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// Callbacks of the diagnostic requests, by the library's request kind.
enum KX_DRV_DIAG_CALLBACK : U32 {
    KX_DRV_CB_DIAG_REGISTER = 30,
    KX_DRV_CB_DIAG_UNREGISTER = 31,
    KX_DRV_CB_DIAG_RELEASE = 32,
    KX_DRV_CB_DIAG_QUERY = 33,
    KX_DRV_CB_DIAG_READ = 34,
    KX_DRV_CB_DIAG_EXT_QUERY = 35,
};

// Every diagnostic request is a buffer of a 12-byte head (whose word at
// byte 8 holds the buffer's whole length; zero for a trigger) and its
// payload.
constexpr U32 KX_DRV_DIAG_HEAD = 12;
// The longest payload the library hands the driver.
constexpr U32 KX_DRV_DIAG_MAX_PAYLOAD = 0x100000;
// A read moves at most this much a request, into the library's staging
// buffer.
constexpr U32 KX_DRV_DIAG_READ_PIECE = 65536;
// Entries of one trigger list that the driver keeps.
constexpr U32 KX_DRV_DIAG_MAX_TRIGGERS = 20;

// What the driver's application flags and released conditions say.
constexpr U16 KX_DRV_DIAG_APP_OWNED = 0x0001;
constexpr U16 KX_DRV_DIAG_APP_VALID_DATA = 0x0002;
constexpr U16 KX_DRV_DIAG_APP_FW_ACCESS = 0x0004;
constexpr U16 KX_DRV_DIAG_APP_DYNAMIC = 0x0008;
constexpr U16 KX_DRV_DIAG_RELEASED = 0x0001;
constexpr U16 KX_DRV_DIAG_RELEASED_BY_USER = 0x0002;
constexpr U16 KX_DRV_DIAG_RELEASED_BY_TRIGGER = 0x0004;

#pragma pack(push, 1)

// The first parameter of each callback: the request buffer.
struct KX_DRV_DIAG_DESCRIPTOR {
    U64 size;     // bytes of the buffer (40 for a read)
    U64 address;  // the buffer: head, then payload
};

// Query (callback 33), 112 bytes.
struct KX_DRV_DIAG_QUERY {
    U8 extendedType;  // ours
    U8 bufferType;
    U16 appFlags;  // returned
    U32 diagFlags;  // ours: the flags of the registration
    U32 productSpecific[23];  // ours: the registration's words
    U32 totalBufferSize;  // returned
    U32 driverAddedBufferSize;  // ours
    U32 uniqueId;  // sent (0: by type) and returned
};

// Additional query (callback 35), 28 bytes.
struct KX_DRV_DIAG_EXT_QUERY {
    U32 uniqueId;  // sent and returned
    U16 bufferReleasedCondition;
    U16 reserved0;
    U32 triggerType;
    U32 triggerInfo[2];
    U8 reserved1[8];
};

// Register (callback 30), 108 bytes.
struct KX_DRV_DIAG_REGISTER {
    U8 extendedType;
    U8 bufferType;
    U16 reserved;
    U32 diagnosticFlags;
    U32 productSpecific[23];
    U32 bufferSize;
    U32 uniqueId;
};

// Read (callback 34), 28 bytes: the driver writes `length` bytes of the
// buffer from `startingOffset` to `stagingAddress`.
struct KX_DRV_DIAG_READ {
    U32 status;  // ours: left zero
    U32 startingOffset;
    U32 length;
    U32 uniqueId;
    U32 reserved;
    U64 stagingAddress;
};

// Unregister (31) and release (32), 4 bytes.
struct KX_DRV_DIAG_BUFFER_ID {
    U32 uniqueId;
};

// Trigger (callback 28), 184 bytes with its zero head.
struct KX_DRV_DIAG_TRIGGER {
    U8 head[12];
    U32 triggerAction;
    U32 triggerType;
    U8 data[164];  // the trigger data of the type
};

#pragma pack(pop)

static_assert(sizeof(KX_DRV_DIAG_DESCRIPTOR) == 16);
static_assert(offsetof(KX_DRV_DIAG_DESCRIPTOR, address) == 8);
static_assert(sizeof(KX_DRV_DIAG_QUERY) == 112);
static_assert(offsetof(KX_DRV_DIAG_QUERY, bufferType) == 1);
static_assert(offsetof(KX_DRV_DIAG_QUERY, appFlags) == 2);
static_assert(offsetof(KX_DRV_DIAG_QUERY, totalBufferSize) == 100);
static_assert(offsetof(KX_DRV_DIAG_QUERY, uniqueId) == 108);
static_assert(sizeof(KX_DRV_DIAG_EXT_QUERY) == 28);
static_assert(offsetof(KX_DRV_DIAG_EXT_QUERY, bufferReleasedCondition) == 4);
static_assert(offsetof(KX_DRV_DIAG_EXT_QUERY, triggerType) == 8);
static_assert(offsetof(KX_DRV_DIAG_EXT_QUERY, triggerInfo) == 12);
static_assert(sizeof(KX_DRV_DIAG_REGISTER) == 108);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, extendedType) == 0);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, bufferType) == 1);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, diagnosticFlags) == 4);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, productSpecific) == 8);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, bufferSize) == 100);
static_assert(offsetof(KX_DRV_DIAG_REGISTER, uniqueId) == 104);
static_assert(sizeof(KX_DRV_DIAG_READ) == 28);
static_assert(KX_DRV_DIAG_HEAD + sizeof(KX_DRV_DIAG_READ) == 40);
static_assert(offsetof(KX_DRV_DIAG_READ, startingOffset) == 4);
static_assert(offsetof(KX_DRV_DIAG_READ, length) == 8);
static_assert(offsetof(KX_DRV_DIAG_READ, uniqueId) == 12);
static_assert(offsetof(KX_DRV_DIAG_READ, stagingAddress) == 20);
static_assert(sizeof(KX_DRV_DIAG_BUFFER_ID) == 4);
static_assert(sizeof(KX_DRV_DIAG_TRIGGER) == 184);
static_assert(offsetof(KX_DRV_DIAG_TRIGGER, triggerAction) == 12);
static_assert(offsetof(KX_DRV_DIAG_TRIGGER, triggerType) == 16);
static_assert(offsetof(KX_DRV_DIAG_TRIGGER, data) == 20);
