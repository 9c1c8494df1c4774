// The firmware's device lists: drives (with every other device it sees),
// logical drives, enclosures in the standard and the extended form, target ids
// and the device-id list of a power-state request. Variable lists are declared
// with one entry; their real length comes from their own count or size fields.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

enum KX_PD_QUERY_TYPE : U8 {
    KX_PD_QUERY_TYPE_ALL = 0,
};

enum KX_LD_QUERY_TYPE : U8 {
    KX_LD_QUERY_TYPE_ALL = 0,
    KX_LD_QUERY_TYPE_USED_TGT_IDS = 2,
};

#pragma pack(push, 1)

struct KX_PD_ADDRESS {
    U16 deviceId;
    U16 enclDeviceId;
    union {
        struct {  // a drive
            U8 enclIndex;
            U8 slotNumber;
        };
        struct {  // an enclosure device
            U8 enclPosition;
            U8 enclConnectorIndex;
        };
    };
    U8 scsiDevType;  // 0: direct-access block device
    union {
        U8 connectedPortBitmap;
        U8 connectedPortNumbers;
    };
    U64 sasAddr[2];
};

struct KX_PD_LIST {
    U32 size;
    U32 count;
    KX_PD_ADDRESS addr[1];
};

struct KX_LD_LIST {
    U32 ldCount;
    U32 reserved;
    struct {
        KX_LD_REF ref;
        U8 state;  // KX_LD_STATE
        U8 reserved[3];
        U64 size;  // blocks
    } ldList[256];
};

struct KX_ENCL_INFO {
    U16 deviceId;
    U8 index;
    U8 slotCount;
    U8 psCount;
    U8 fanCount;
    U8 tempSensorCount;
    U8 alarmCount;
    U8 SIMCount;
    U8 isFault;
    U8 type;
    U8 pdCountSpinup60;
    U8 enclPosition;
    U8 enclConnectorIndex;
    U8 slotOffset;
    U8 pdCount;
    U16 pdId[64];  // the first pdCount are in use
};

struct KX_ENCL_LIST {
    U32 count;
    U32 pad;
    KX_ENCL_INFO encl[32];
};

// An entry of the extended list is as long as its own size says; the next one
// starts right after it.
struct KX_ENCL_INFO_EXT {
    U32 sizeOfThisEnclInfo;
    U16 offsetOfPdList;
    U16 deviceId;
    U16 slotCount;
    U8 index;
    U8 psCount;
    U8 fanCount;
    U8 tempSensorCount;
    U8 alarmCount;
    U8 SIMCount;
    U8 isFault;
    U8 type;
    U8 pdCountSpinup60;
    U8 enclPosition;
    U8 enclConnectorIndex;
    U8 subtype;
    U8 reserved[4];
    U16 slotOffset;
    U16 pdCount;
    U16 pdIdList[1];  // pdCount device ids
};

struct KX_ENCL_LIST_EXT {
    U32 totalSize;  // of the entries; the whole list is 8 bytes more
    U32 count;
    KX_ENCL_INFO_EXT encl[1];
};

// Power of the device in each enclosure slot (enclosure list, mailbox byte 0 = 2).
union KX_ENCL_SLOT_DFC_DEV_POWER_ALLOWED_OPS {
    struct {
        U32 dfcDevOffPowerOn : 1;
        U32 dfcDevOffPowerOff : 1;
        U32 dfcDevOffPowerCycle : 1;
        U32 reserved : 29;
    };
    U32 w;
};

struct KX_ENCL_SLOT_DFC_DEV_POWER_INFO {
    U16 enclId;
    U16 slotIndex;
    U32 pad;
    union {
        struct {
            U32 status : 1;  // the device in the slot is powered off
            U32 reserved : 31;
        };
        U32 w;
    } dfcDevOff;
    KX_ENCL_SLOT_DFC_DEV_POWER_ALLOWED_OPS allowedOps;
};

struct KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST {
    U16 totalSize;  // of the entries; the whole list is 8 bytes more
    U16 totalSlotCount;
    U32 pad;
    KX_ENCL_SLOT_DFC_DEV_POWER_INFO slotDfcDevPwrInfo[1];
};

// Target ids as bytes from offset 11, or as 16-bit ids from offset 12.
struct KX_LD_TARGETID_LIST {
    U32 size;
    U32 count;
    U8 pad[3];
    union {
        U8 targetId[1];
        U8 reserved;
    };
    U16 targetIdExt[2];
};

struct KX_PD_DEVICEID_LIST {
    U32 size;
    U32 count;  // the firmware writes back how many it acted on
    U8 pad[2];
    U16 deviceId[1];
};

// The GUIDs the controller gives its virtual drives.
struct KX_LD_GUID {
    KX_LD_REF ref;
    U8 guid[24];
    U32 reserved;
};

struct KX_LD_GUID_LIST {
    U32 size;  // bytes of the whole list
    U32 count;
    KX_LD_GUID guidList[1];
};

#pragma pack(pop)

static_assert(sizeof(KX_LD_GUID) == 32);
static_assert(offsetof(KX_LD_GUID, ref) == 0);
static_assert(offsetof(KX_LD_GUID, guid) == 4);
static_assert(offsetof(KX_LD_GUID, reserved) == 28);
static_assert(sizeof(KX_LD_GUID_LIST) == 40);
static_assert(offsetof(KX_LD_GUID_LIST, size) == 0);
static_assert(offsetof(KX_LD_GUID_LIST, count) == 4);
static_assert(offsetof(KX_LD_GUID_LIST, guidList) == 8);

// Byte lengths of lists of n entries; 64 bits, as a firmware count is 32.
inline U64 kxPdListSize(U64 count) {
    return offsetof(KX_PD_LIST, addr) + count * sizeof(KX_PD_ADDRESS);
}

inline U64 kxPdDeviceIdListSize(U64 count) {
    return offsetof(KX_PD_DEVICEID_LIST, deviceId) + count * sizeof(U16);
}

// Entries past the first of the variable lists; the caller keeps the index
// below the count in a list that holds it.
inline KX_PD_ADDRESS* kxPdListEntry(KX_PD_LIST* list, U32 i) {
    return reinterpret_cast<KX_PD_ADDRESS*>(reinterpret_cast<U8*>(list) +
                                            offsetof(KX_PD_LIST, addr)) +
           i;
}
inline const KX_PD_ADDRESS* kxPdListEntry(const KX_PD_LIST* list, U32 i) {
    return reinterpret_cast<const KX_PD_ADDRESS*>(reinterpret_cast<const U8*>(list) +
                                                  offsetof(KX_PD_LIST, addr)) +
           i;
}

inline U8 kxTargetIdAt(const KX_LD_TARGETID_LIST* list, U32 i) {
    return reinterpret_cast<const U8*>(list)[offsetof(KX_LD_TARGETID_LIST, targetId) + i];
}

static_assert(sizeof(KX_PD_ADDRESS) == 24);
static_assert(offsetof(KX_PD_ADDRESS, deviceId) == 0);
static_assert(offsetof(KX_PD_ADDRESS, enclDeviceId) == 2);
static_assert(offsetof(KX_PD_ADDRESS, enclIndex) == 4);
static_assert(offsetof(KX_PD_ADDRESS, slotNumber) == 5);
static_assert(offsetof(KX_PD_ADDRESS, enclPosition) == 4);
static_assert(offsetof(KX_PD_ADDRESS, enclConnectorIndex) == 5);
static_assert(offsetof(KX_PD_ADDRESS, scsiDevType) == 6);
static_assert(offsetof(KX_PD_ADDRESS, connectedPortBitmap) == 7);
static_assert(offsetof(KX_PD_ADDRESS, connectedPortNumbers) == 7);
static_assert(offsetof(KX_PD_ADDRESS, sasAddr) == 8);

static_assert(sizeof(KX_PD_LIST) == 32);
static_assert(offsetof(KX_PD_LIST, size) == 0);
static_assert(offsetof(KX_PD_LIST, count) == 4);
static_assert(offsetof(KX_PD_LIST, addr) == 8);

static_assert(sizeof(KX_LD_LIST) == 4104);
static_assert(offsetof(KX_LD_LIST, ldCount) == 0);
static_assert(offsetof(KX_LD_LIST, reserved) == 4);
static_assert(offsetof(KX_LD_LIST, ldList) == 8);
static_assert(offsetof(KX_LD_LIST, ldList[0].ref.targetId) == 8);
static_assert(offsetof(KX_LD_LIST, ldList[0].ref.targetIdMsb) == 9);
static_assert(offsetof(KX_LD_LIST, ldList[0].ref.seqNum) == 10);
static_assert(offsetof(KX_LD_LIST, ldList[0].state) == 12);
static_assert(offsetof(KX_LD_LIST, ldList[0].reserved) == 13);
static_assert(offsetof(KX_LD_LIST, ldList[0].size) == 16);
static_assert(offsetof(KX_LD_LIST, ldList[1]) == 24);

static_assert(sizeof(KX_ENCL_INFO) == 144);
static_assert(offsetof(KX_ENCL_INFO, deviceId) == 0);
static_assert(offsetof(KX_ENCL_INFO, index) == 2);
static_assert(offsetof(KX_ENCL_INFO, slotCount) == 3);
static_assert(offsetof(KX_ENCL_INFO, psCount) == 4);
static_assert(offsetof(KX_ENCL_INFO, fanCount) == 5);
static_assert(offsetof(KX_ENCL_INFO, tempSensorCount) == 6);
static_assert(offsetof(KX_ENCL_INFO, alarmCount) == 7);
static_assert(offsetof(KX_ENCL_INFO, SIMCount) == 8);
static_assert(offsetof(KX_ENCL_INFO, isFault) == 9);
static_assert(offsetof(KX_ENCL_INFO, type) == 10);
static_assert(offsetof(KX_ENCL_INFO, pdCountSpinup60) == 11);
static_assert(offsetof(KX_ENCL_INFO, enclPosition) == 12);
static_assert(offsetof(KX_ENCL_INFO, enclConnectorIndex) == 13);
static_assert(offsetof(KX_ENCL_INFO, slotOffset) == 14);
static_assert(offsetof(KX_ENCL_INFO, pdCount) == 15);
static_assert(offsetof(KX_ENCL_INFO, pdId) == 16);

static_assert(sizeof(KX_ENCL_LIST) == 4616);
static_assert(offsetof(KX_ENCL_LIST, count) == 0);
static_assert(offsetof(KX_ENCL_LIST, pad) == 4);
static_assert(offsetof(KX_ENCL_LIST, encl) == 8);

static_assert(sizeof(KX_ENCL_INFO_EXT) == 32);
static_assert(offsetof(KX_ENCL_INFO_EXT, sizeOfThisEnclInfo) == 0);
static_assert(offsetof(KX_ENCL_INFO_EXT, offsetOfPdList) == 4);
static_assert(offsetof(KX_ENCL_INFO_EXT, deviceId) == 6);
static_assert(offsetof(KX_ENCL_INFO_EXT, slotCount) == 8);
static_assert(offsetof(KX_ENCL_INFO_EXT, index) == 10);
static_assert(offsetof(KX_ENCL_INFO_EXT, psCount) == 11);
static_assert(offsetof(KX_ENCL_INFO_EXT, fanCount) == 12);
static_assert(offsetof(KX_ENCL_INFO_EXT, tempSensorCount) == 13);
static_assert(offsetof(KX_ENCL_INFO_EXT, alarmCount) == 14);
static_assert(offsetof(KX_ENCL_INFO_EXT, SIMCount) == 15);
static_assert(offsetof(KX_ENCL_INFO_EXT, isFault) == 16);
static_assert(offsetof(KX_ENCL_INFO_EXT, type) == 17);
static_assert(offsetof(KX_ENCL_INFO_EXT, pdCountSpinup60) == 18);
static_assert(offsetof(KX_ENCL_INFO_EXT, enclPosition) == 19);
static_assert(offsetof(KX_ENCL_INFO_EXT, enclConnectorIndex) == 20);
static_assert(offsetof(KX_ENCL_INFO_EXT, subtype) == 21);
static_assert(offsetof(KX_ENCL_INFO_EXT, reserved) == 22);
static_assert(offsetof(KX_ENCL_INFO_EXT, slotOffset) == 26);
static_assert(offsetof(KX_ENCL_INFO_EXT, pdCount) == 28);
static_assert(offsetof(KX_ENCL_INFO_EXT, pdIdList) == 30);

static_assert(sizeof(KX_ENCL_LIST_EXT) == 40);
static_assert(offsetof(KX_ENCL_LIST_EXT, totalSize) == 0);
static_assert(offsetof(KX_ENCL_LIST_EXT, count) == 4);
static_assert(offsetof(KX_ENCL_LIST_EXT, encl) == 8);

static_assert(sizeof(KX_LD_TARGETID_LIST) == 16);
static_assert(offsetof(KX_LD_TARGETID_LIST, size) == 0);
static_assert(offsetof(KX_LD_TARGETID_LIST, count) == 4);
static_assert(offsetof(KX_LD_TARGETID_LIST, pad) == 8);
static_assert(offsetof(KX_LD_TARGETID_LIST, targetId) == 11);
static_assert(offsetof(KX_LD_TARGETID_LIST, reserved) == 11);
static_assert(offsetof(KX_LD_TARGETID_LIST, targetIdExt) == 12);

static_assert(sizeof(KX_PD_DEVICEID_LIST) == 12);
static_assert(offsetof(KX_PD_DEVICEID_LIST, size) == 0);
static_assert(offsetof(KX_PD_DEVICEID_LIST, count) == 4);
static_assert(offsetof(KX_PD_DEVICEID_LIST, pad) == 8);
static_assert(offsetof(KX_PD_DEVICEID_LIST, deviceId) == 10);

static_assert(sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_ALLOWED_OPS) == 4);
static_assert(sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO) == 16);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO, enclId) == 0);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO, slotIndex) == 2);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO, pad) == 4);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO, dfcDevOff) == 8);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO, allowedOps) == 12);
static_assert(sizeof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST) == 24);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, totalSize) == 0);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, totalSlotCount) == 2);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, pad) == 4);
static_assert(offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, slotDfcDevPwrInfo) == 8);
