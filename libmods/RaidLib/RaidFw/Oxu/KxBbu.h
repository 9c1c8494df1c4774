// Energy-pack records of a RAID controller (battery backup unit or
// cache-protection module): status, capacity, design data and learn-cycle
// settings. Shared byte for byte with the firmware and the simulated access
// library.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

#pragma pack(push, 1)

// The records store this as a plain integer rather than as the enum, so a reader must expect
// numbers that have no name here.
enum KX_BBU_TYPE : U8 {
    KX_BBU_TYPE_NO_BATT = 0,
    KX_BBU_TYPE_IQRU = 1,
    KX_BBU_TYPE_BBU = 2,
    KX_BBU_TYPE_ZCR_LEGACY = 3,
    KX_BBU_TYPE_iTQRU3 = 4,
    KX_BBU_TYPE_iQRU08 = 5,
    KX_BBU_TYPE_RKPC = 6,
    KX_BBU_TYPE_SMARTBATTERY = 7,
};

// One 32-bit word seen as flags or as a whole through w. The widths add up to 32: twenty single
// bits, counting the unnamed one, and 12 reserved. On a compiler that fills bit-fields from the
// low end, packMissing is 0x1 and replacePack, the eleventh, is 0x400.
union KX_BBU_FW_STATUS {
    struct {
        U32 packMissing : 1;
        U32 voltageLow : 1;
        U32 temperatureHigh : 1;
        U32 chargeActive : 1;
        U32 dischargeActive : 1;
        U32 learnCycleRequested : 1;
        U32 learnCycleActive : 1;
        U32 learnCycleFailed : 1;
        U32 learnCycleTimeout : 1;
        U32 i2cErrorsDetected : 1;
        U32 replacePack : 1;
        U32 remainingCapacityLow : 1;
        U32 periodicLearnRequired : 1;
        U32 transparentLearn : 1;
        U32 noSpace : 1;
        U32 predictiveFailure : 1;
        // Keeps the place of bit 16. Without it microcodeUpdateReqd and everything after would
        // move down by one, and the size check would not notice, since 31 bits still take 4 bytes.
        U32 : 1;  // not read by the tool
        U32 microcodeUpdateReqd : 1;
        U32 hollowmereDisabled : 1;
        U32 batteryCableFailure : 1;
        U32 reserved : 12;
    } bits;
    U32 w;
};

// Filled to 16 bits: a 4-bit error code, then single bits. Counting from the low end,
// fullyDischarged is 0x10 and fullyCharged 0x20. The two reserved bits in between hold their
// places and must stay.
union KX_BBU_GAS_GUAGE_STATUS {
    struct {
        U16 error : 4;
        U16 fullyDischarged : 1;
        U16 fullyCharged : 1;
        U16 discharging : 1;
        U16 initialized : 1;
        U16 remainingTimeAlarm : 1;
        U16 remainingCapacityAlarm : 1;
        U16 reserved1 : 1;
        U16 terminateDischargeAlarm : 1;
        U16 overTemperatureAlarm : 1;
        U16 reserved2 : 1;
        U16 terminateChargeAlarm : 1;
        U16 overchargedAlarm : 1;
    } bits;
    U16 s;
};

// Two bytes wide to match the chargerStatus field of KX_BBU_STATE, which holds these values as a
// plain U16.
enum KX_BBU_CHARGER_STATUS : U16 {
    KX_BBU_CHARGER_STATUS_OFF = 0,
    KX_BBU_CHARGER_STATUS_COMPLETE = 1,
    KX_BBU_CHARGER_STATUS_IN_PROGRESS = 2,
};

// One of the three views of KX_BBU_STATUS::detail. It starts with the same two fields at the same
// offsets as KX_IQRU_STATE; from offset 4 on the two differ, so the pack type has to be known
// before reading further.
struct KX_BBU_STATE {
    KX_BBU_GAS_GUAGE_STATUS gasGuageStatus;
    U16 relativeStateOfCharge;
    U16 chargerStatus;  // KX_BBU_CHARGER_STATUS
    U16 remainingCapacity;
    U16 fullChargeCapacity;
    U8 isSOHGood;
    U8 autoLearnModeSupport;
    U32 badBlockCount;
    U8 reserved[16];
};

struct KX_IQRU_STATE {
    KX_BBU_GAS_GUAGE_STATUS gasGuageStatus;
    U16 relativeStateOfCharge;
    // Three readings of the same 4 bytes with no tag of their own. Each is padded to 4, which
    // keeps chargingCurrent at offset 8 whichever is used.
    union {
        struct {
            U16 chargerSystemState;
            U16 chargerSystemCtrl;
        } kxIqruCharger;
        struct {
            U16 iTQRU3chargerStatus;
            U16 pad;
        } kxItqru3Charger;
        struct {
            struct {
                U16 charging : 1;
                U16 fault : 1;
                U16 reserved : 14;
            } status;
            U16 pad;
        } kxIqru08ChargerStatus;
    };
    U16 chargingCurrent;
    U16 absoluteStateOfCharge;
    U16 maxError;
    U8 retentionTime;
    U8 pad1;
    U8 reserved[16];
};

// Four bytes of data and 28 reserved, to fill the same 32 bytes as the other two views.
struct KX_RKPC_STATE {
    U8 packEnergy;
    U8 capacitance;
    U8 remainingReserveSpace;
    U8 packEnergyMSB;
    U8 reserved[28];
};

// A 32-byte common head followed by a 32-byte detail whose meaning depends on the pack.
// batteryType and fwStatus lie in the head, so they can be read before a view is chosen.
struct KX_BBU_STATUS {
    U8 batteryType;  // KX_BBU_TYPE
    U8 subType;
    U16 voltage;
    // Signed, unlike its neighbours: -200 taken as unsigned would read as 65336.
    S16 current;
    U16 temperature;  // degrees Celsius
    KX_BBU_FW_STATUS fwStatus;
    struct {
        U8 vpdSupported : 1;
        U8 reserved : 7;
    } options;
    // The fields before it end at offset 13, and 13 + 19 puts detail at 32.
    U8 pad[19];
    // All three views are checked to be 32 bytes, so the record stays at 64; a larger view would
    // lengthen what is exchanged with the firmware.
    union {
        KX_IQRU_STATE iqru;
        KX_BBU_STATE bbu;
        KX_RKPC_STATE rkpc;
    } detail;
};

// Eleven U16 fields take 22 bytes and the reserved 26 make it 48.
struct KX_BBU_CAPACITY_INFO {
    U16 relativeStateOfCharge;
    U16 absoluteStateOfCharge;
    U16 remainingCapacity;
    U16 fullChargeCapacity;
    U16 runTimeToEmpty;
    U16 averageTimeToEmpty;
    U16 averageTimeToFull;
    U16 cycleCount;
    U16 maxError;
    U16 remainingCapacityAlarm;
    U16 reminingTimeAlarm;
    U8 reserved[26];
};

struct KX_BBU_DESIGN_INFO {
    // The year has 16 bits here, while the VPD date below has 7 bits counted from 1980, so the two
    // dates cannot share a decoder.
    struct {
        U32 day : 5;
        U32 month : 4;
        U32 year : 16;
        U32 reserved : 7;
    } mfgDate;
    U16 designCapacity;
    U16 designVoltage;
    U16 specificationInfo;
    U16 serialNumber;
    U16 packStatConfiguration;
    U8 mfgName[12];
    U8 deviceName[8];  // not terminated when all 8 bytes are used
    // Its odd length puts mfgData at offset 39. Without the packing, later wider fields in records
    // like these could be moved by alignment.
    U8 deviceChemistry[5];
    U8 mfgData[8];
    U8 bbuMode;
    U8 transparentLearns;
    U8 moduleVersion[8];
    U8 appData;
    U8 reserved[6];
};

// The design data with the pack's PPID, offered by controllers that announce
// supportBBUDesignInfoExt.
struct KX_BBU_DESIGN_INFO_EXT {
    // Comes first, at offset 0, so the leading 64 bytes read the same as the plain record; ppid
    // follows at 64.
    KX_BBU_DESIGN_INFO bbuDesignInfo;
    U8 ppid[32];
    U8 reserved[32];
};

enum KX_BBU_AUTO_LEARN_MODE : U8 {
    KX_BBU_AUTO_LEARN_AUTO = 0,
    KX_BBU_AUTO_LEARN_DISABLED = 1,
    KX_BBU_AUTO_LEARN_WARN = 2,
};

// The times are U32 counts and the single-byte settings sit together at offsets 8 to 11, which
// keeps lastSuccessfulLearnTime at 12.
struct KX_BBU_PROPERTIES {
    U32 autoLearnPeriod;
    U32 nextLearnTime;  // firmware time of the next learn cycle, in seconds
    U8 learnDelayInterval;
    U8 autoLearnMode;  // KX_BBU_AUTO_LEARN_MODE
    U8 bbuMode;
    U8 reserved1;
    U32 lastSuccessfulLearnTime;
    U8 reserved[16];
};

// The pack's design modes and the VPD of its parts, read by the energy-pack
// show command.
struct KX_BBU_MODE {
    // One entry is exactly 8 bytes, and that is the stride between entries of KX_BBU_MODE_LIST.
    U8 bbuModeId;
    U8 retentionTime;  // hours
    U8 serviceLife;
    U8 temperature;
    struct {
        U16 transparentLearn : 1;
        U16 reserved : 15;
    } flags;
    U16 pad;
};

// Declared with one entry; the firmware answers count entries.
struct KX_BBU_MODE_LIST {
    // Sets the real length: 4 + count * 8 bytes, so five modes take 44 while sizeof gives 12. A
    // buffer sized by sizeof holds one entry only.
    U32 count;
    KX_BBU_MODE bbuModeList[1];
};

enum KX_BBU_VPD_TYPE : U8 {
    KX_BBU_VPD_TYPE_iQRU08 = 0,
    KX_BBU_VPD_TYPE_TFM = 1,
    KX_BBU_VPD_TYPE_SCAP = 2,
};

struct KX_BBU_VPD_INFO_FIXED {
    U16 batteryType;
    // 0x4241 stands for "AB": the low byte 0x41 is the first character.
    U16 PCBversionNo;  // two characters, low byte first
    U16 BATversionNo;  // two characters, low byte first
    // The opposite order to the two versions above: bytes 0x12 0x34 mean 0x1234, but a
    // little-endian host loads them as 0x3412 and has to swap.
    U16 serialNo;      // high byte first
    struct {
        U16 day : 5;
        U16 month : 4;
        // A stored 44 is 2024; the 7 bits reach 127, which is 2107.
        U16 year : 7;  // from 1980
    } dateOfMfg;
    char pcbAssmNo[11];
    char batPackAssmNo[10];
    U8 reserved[33];
};

// The byte array holds the union at 64 bytes and gives access to the block as raw bytes.
union KX_BBU_VPD_INFO {
    KX_BBU_VPD_INFO_FIXED fixed;
    U8 reserved[64];
};

#pragma pack(pop)

// What the controller data object's decoders make of the status word.
enum _BATTERY_STATUS {
    // These values are the host's own and not part of a record, hence their place after the
    // packing ends. The numbers are explicit and skip 5, so a name can be added without shifting
    // the others.
    BATTERY_STATE_MISSING = 0,
    BATTERY_STATE_OPTIMAL = 1,
    BATTERY_STATE_FAILED = 2,
    BATTERY_STATE_DEGRADED = 3,
    BATTERY_STATE_DEGRADED_NEED_ATTN = 4,
    BATTERY_STATE_DEGRADED_CODE_REQ = 6,
    BATTERY_STATE_DEGRADED_PRED_FAIL = 7,
    BATTERY_STATE_UNKNOWN = 255,
};

enum _WRITE__POLICY_CHNAGE_REASON : U8 {
    // Not interchangeable with the states above: 1 is a failed pack here but an optimal one there.
    // The numbering skips 4.
    BATTERY_MISSING = 0,
    BATTERY_FAILED = 1,
    BATTERY_CAPACITY_LOW = 2,
    BATTERY_RELEARN_MODE = 3,
    BATTERY_CACHE_VALUT_NOSPACE = 5,
    BATTERY_MICROCODE_REQ = 6,
    BATTERY_COMM_FAULT = 7,
};

// From here on the layouts are checked at compile time. The checks cover sizes and byte offsets,
// not the order of bits inside a word, so a change to the bit-fields needs checking by hand.
static_assert(sizeof(KX_BBU_FW_STATUS) == 4);
static_assert(sizeof(KX_BBU_GAS_GUAGE_STATUS) == 2);

static_assert(sizeof(KX_BBU_STATE) == 32);
static_assert(offsetof(KX_BBU_STATE, relativeStateOfCharge) == 2);
static_assert(offsetof(KX_BBU_STATE, chargerStatus) == 4);
static_assert(offsetof(KX_BBU_STATE, remainingCapacity) == 6);
static_assert(offsetof(KX_BBU_STATE, fullChargeCapacity) == 8);
static_assert(offsetof(KX_BBU_STATE, isSOHGood) == 10);
static_assert(offsetof(KX_BBU_STATE, autoLearnModeSupport) == 11);
static_assert(offsetof(KX_BBU_STATE, badBlockCount) == 12);
static_assert(offsetof(KX_BBU_STATE, reserved) == 16);

static_assert(sizeof(KX_IQRU_STATE) == 32);
static_assert(offsetof(KX_IQRU_STATE, relativeStateOfCharge) == 2);
// The offset of one member of the anonymous union stands for all of them, as they share it.
static_assert(offsetof(KX_IQRU_STATE, kxIqruCharger) == 4);
static_assert(offsetof(KX_IQRU_STATE, chargingCurrent) == 8);
static_assert(offsetof(KX_IQRU_STATE, absoluteStateOfCharge) == 10);
static_assert(offsetof(KX_IQRU_STATE, maxError) == 12);
static_assert(offsetof(KX_IQRU_STATE, retentionTime) == 14);
static_assert(offsetof(KX_IQRU_STATE, pad1) == 15);
static_assert(offsetof(KX_IQRU_STATE, reserved) == 16);

static_assert(sizeof(KX_RKPC_STATE) == 32);
static_assert(offsetof(KX_RKPC_STATE, packEnergyMSB) == 3);
static_assert(offsetof(KX_RKPC_STATE, reserved) == 4);

static_assert(sizeof(KX_BBU_STATUS) == 64);
static_assert(offsetof(KX_BBU_STATUS, batteryType) == 0);
static_assert(offsetof(KX_BBU_STATUS, subType) == 1);
static_assert(offsetof(KX_BBU_STATUS, voltage) == 2);
static_assert(offsetof(KX_BBU_STATUS, current) == 4);
static_assert(offsetof(KX_BBU_STATUS, temperature) == 6);
static_assert(offsetof(KX_BBU_STATUS, fwStatus) == 8);
static_assert(offsetof(KX_BBU_STATUS, options) == 12);
static_assert(offsetof(KX_BBU_STATUS, pad) == 13);
// Together with the three 32-byte checks above, this fixes where every view starts and ends.
static_assert(offsetof(KX_BBU_STATUS, detail) == 32);

static_assert(sizeof(KX_BBU_CAPACITY_INFO) == 48);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, relativeStateOfCharge) == 0);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, absoluteStateOfCharge) == 2);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, remainingCapacity) == 4);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, fullChargeCapacity) == 6);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, runTimeToEmpty) == 8);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, averageTimeToEmpty) == 10);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, averageTimeToFull) == 12);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, cycleCount) == 14);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, maxError) == 16);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, remainingCapacityAlarm) == 18);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, reminingTimeAlarm) == 20);
static_assert(offsetof(KX_BBU_CAPACITY_INFO, reserved) == 22);

static_assert(sizeof(KX_BBU_DESIGN_INFO) == 64);
static_assert(offsetof(KX_BBU_DESIGN_INFO, mfgDate) == 0);
static_assert(offsetof(KX_BBU_DESIGN_INFO, designCapacity) == 4);
static_assert(offsetof(KX_BBU_DESIGN_INFO, designVoltage) == 6);
static_assert(offsetof(KX_BBU_DESIGN_INFO, specificationInfo) == 8);
static_assert(offsetof(KX_BBU_DESIGN_INFO, serialNumber) == 10);
static_assert(offsetof(KX_BBU_DESIGN_INFO, packStatConfiguration) == 12);
static_assert(offsetof(KX_BBU_DESIGN_INFO, mfgName) == 14);
static_assert(offsetof(KX_BBU_DESIGN_INFO, deviceName) == 26);
static_assert(offsetof(KX_BBU_DESIGN_INFO, deviceChemistry) == 34);
static_assert(offsetof(KX_BBU_DESIGN_INFO, mfgData) == 39);
static_assert(offsetof(KX_BBU_DESIGN_INFO, bbuMode) == 47);
static_assert(offsetof(KX_BBU_DESIGN_INFO, transparentLearns) == 48);
static_assert(offsetof(KX_BBU_DESIGN_INFO, moduleVersion) == 49);
static_assert(offsetof(KX_BBU_DESIGN_INFO, appData) == 57);
static_assert(offsetof(KX_BBU_DESIGN_INFO, reserved) == 58);

static_assert(sizeof(KX_BBU_DESIGN_INFO_EXT) == 128);
static_assert(offsetof(KX_BBU_DESIGN_INFO_EXT, bbuDesignInfo) == 0);
static_assert(offsetof(KX_BBU_DESIGN_INFO_EXT, ppid) == 64);
static_assert(offsetof(KX_BBU_DESIGN_INFO_EXT, reserved) == 96);

static_assert(sizeof(KX_BBU_PROPERTIES) == 32);
static_assert(offsetof(KX_BBU_PROPERTIES, autoLearnPeriod) == 0);
static_assert(offsetof(KX_BBU_PROPERTIES, nextLearnTime) == 4);
static_assert(offsetof(KX_BBU_PROPERTIES, learnDelayInterval) == 8);
static_assert(offsetof(KX_BBU_PROPERTIES, autoLearnMode) == 9);
static_assert(offsetof(KX_BBU_PROPERTIES, bbuMode) == 10);
static_assert(offsetof(KX_BBU_PROPERTIES, reserved1) == 11);
static_assert(offsetof(KX_BBU_PROPERTIES, lastSuccessfulLearnTime) == 12);
static_assert(offsetof(KX_BBU_PROPERTIES, reserved) == 16);

static_assert(sizeof(KX_BBU_MODE) == 8);
static_assert(offsetof(KX_BBU_MODE, bbuModeId) == 0);
static_assert(offsetof(KX_BBU_MODE, retentionTime) == 1);
static_assert(offsetof(KX_BBU_MODE, serviceLife) == 2);
static_assert(offsetof(KX_BBU_MODE, temperature) == 3);
static_assert(offsetof(KX_BBU_MODE, flags) == 4);
static_assert(offsetof(KX_BBU_MODE, pad) == 6);
// 4 bytes of count plus the single declared entry of 8.
static_assert(sizeof(KX_BBU_MODE_LIST) == 12);
static_assert(offsetof(KX_BBU_MODE_LIST, bbuModeList) == 4);
static_assert(sizeof(KX_BBU_VPD_INFO_FIXED) == 64);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, PCBversionNo) == 2);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, BATversionNo) == 4);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, serialNo) == 6);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, dateOfMfg) == 8);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, pcbAssmNo) == 10);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, batPackAssmNo) == 21);
static_assert(offsetof(KX_BBU_VPD_INFO_FIXED, reserved) == 31);
static_assert(sizeof(KX_BBU_VPD_INFO) == 64);
