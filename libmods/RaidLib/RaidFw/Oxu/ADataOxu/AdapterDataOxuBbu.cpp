// The energy pack (a battery of one of several kinds, or a cache-protection
// module): single fields of its four held records, the decoders of its status
// word, the automatic learn mode and the learn-cycle and retention-test
// commands. The held status reflects the first read of the run; the
// status-based queries read the pack afresh.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuWrite.h"

namespace {

// Bits of the status word by name, through the record's own layout.
template <typename Set>
U32 fwBits(Set set) {
    // The word and the named bits are two views of the same record, so setting one bit and reading
    // w back gives that bit's mask without writing its position down here.
    KX_BBU_FW_STATUS s;
    // Setting a bit field changes only its own bits, so the rest of the word must be cleared first
    // or the mask would carry leftover bits.
    s.w = 0;
    set(s.bits);
    return s.w;
}

// Each mask holds one status bit, so masks can be joined with | and tested against a whole
// fwStatus.w in a single step.
const U32 kPackMissing = fwBits([](auto& b) { b.packMissing = 1; });
const U32 kVoltageLow = fwBits([](auto& b) { b.voltageLow = 1; });
const U32 kChargeActive = fwBits([](auto& b) { b.chargeActive = 1; });
const U32 kDischargeActive = fwBits([](auto& b) { b.dischargeActive = 1; });
const U32 kLearnRequested = fwBits([](auto& b) { b.learnCycleRequested = 1; });
const U32 kLearnActive = fwBits([](auto& b) { b.learnCycleActive = 1; });
const U32 kI2cErrors = fwBits([](auto& b) { b.i2cErrorsDetected = 1; });
const U32 kReplacePack = fwBits([](auto& b) { b.replacePack = 1; });
const U32 kCapacityLow = fwBits([](auto& b) { b.remainingCapacityLow = 1; });
const U32 kNoSpace = fwBits([](auto& b) { b.noSpace = 1; });
const U32 kPredictiveFailure = fwBits([](auto& b) { b.predictiveFailure = 1; });
const U32 kMicrocodeUpdate = fwBits([](auto& b) { b.microcodeUpdateReqd = 1; });
const U32 kCableFailure = fwBits([](auto& b) { b.batteryCableFailure = 1; });

// The status bits that count as a fault for each kind of pack; kinds 0 and 3
// (and any the tool does not know) never fault.
U32 faultMask(U8 kind) {
    // The same word can be a fault for one kind and normal for another: an active learn cycle
    // alone is a fault for IQRU but not for BBU. Predictive failure is in none of these masks, so
    // the callers that care about it test it themselves.
    switch (kind) {
        case KX_BBU_TYPE_IQRU:
        case KX_BBU_TYPE_iTQRU3:
            return kPackMissing | kVoltageLow | kDischargeActive | kLearnRequested | kLearnActive |
                   kReplacePack | kCapacityLow;
        case KX_BBU_TYPE_BBU:
            return kPackMissing | kReplacePack | kCapacityLow;
        case KX_BBU_TYPE_iQRU08:
            return kPackMissing | kVoltageLow | kReplacePack | kCapacityLow;
        case KX_BBU_TYPE_RKPC:
            return kPackMissing | kVoltageLow | kReplacePack | kCapacityLow | kNoSpace |
                   kMicrocodeUpdate;
        // The one kind for which charging, I2C errors and a cable failure count as faults.
        case KX_BBU_TYPE_SMARTBATTERY:
            return kPackMissing | kVoltageLow | kChargeActive | kI2cErrors | kReplacePack |
                   kCableFailure;
        // With an empty mask getBatteryState finds no fault bits and reports such a pack as
        // optimal, provided it is not missing.
        default:
            return 0;
    }
}

bool any(U32 word, U32 bits) {
    // True when at least one of the given bits is set, not only when all are; an empty mask gives
    // false.
    return (word & bits) != 0;
}

bool oneOf(U8 kind, std::initializer_list<U8> kinds) {
    for (U8 k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

// The summary of getBbuOverallStatus for a pack that is fitted.
U8 overallStatus(U8 kind, U32 w) {
    // The tests below run in order of precedence and the first match answers. A missing pack comes
    // first because the other bits say nothing useful without one.
    if (any(w, kPackMissing) || kind == KX_BBU_TYPE_NO_BATT)
        return 1;
    const bool replace = any(w, kReplacePack);
    const bool requested = any(w, kLearnRequested);
    // Only the five kinds listed can answer 0. BBU with just a learn cycle active answers 0, since
    // that bit is outside its mask, while IQRU with the same word goes on and ends at 3.
    if (oneOf(kind, {KX_BBU_TYPE_IQRU, KX_BBU_TYPE_BBU, KX_BBU_TYPE_iTQRU3, KX_BBU_TYPE_iQRU08,
                     KX_BBU_TYPE_RKPC}) &&
        !any(w, faultMask(kind)))
        return 0;
    // Stands before the tests by kind, so BBU with both replacePack and predictiveFailure answers
    // 4 rather than 2. A microcode or predictive bit without a replacement or learn request does
    // not count here.
    if ((replace || requested) && any(w, kMicrocodeUpdate | kPredictiveFailure))
        return 4;
    if (kind == KX_BBU_TYPE_BBU && any(w, kReplacePack | kCapacityLow))
        return 2;
    if (oneOf(kind, {KX_BBU_TYPE_IQRU, KX_BBU_TYPE_iTQRU3}) &&
        any(w, kVoltageLow | kReplacePack | kCapacityLow))
        return 2;
    // For this kind a replacement bit that comes with a learn request is not held against the pack
    // by itself; getBatteryState makes the same exception.
    if (kind == KX_BBU_TYPE_iQRU08 &&
        ((replace && !requested) || any(w, kCapacityLow | kVoltageLow)))
        return 2;
    // I2C errors are not in this kind's fault mask, so alone they have already answered 0 above.
    // They matter here only beside a masked bit: microcodeUpdateReqd with i2cErrorsDetected gives
    // 2.
    if (kind == KX_BBU_TYPE_RKPC && any(w, kCapacityLow | kVoltageLow | kI2cErrors | kNoSpace))
        return 2;
    if (any(w, kLearnActive))
        return 3;
    // What remains is a fault with no summary of its own, such as IQRU with only a learn request
    // pending.
    return 5;
}

}  // namespace

// Common path of the single-field getters: load the record, then let read pick the field. The
// record is taken as a reference to its unique_ptr because load may be what fills it; a raw
// pointer passed by the caller would be taken before the load and could still be null.
template <typename Record, typename Out, typename Read>
int AdapterDataOxu::packField(const char* name, int (AdapterDataOxu::*load)(),
                              const std::unique_ptr<Record>& record, Out* out, Read read) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    // The load comes before the check of out, so a failed read is reported in preference to a null
    // out, and a call with null still loads the record. In both cases nothing is written.
    const int status = (this->*load)();
    if (status != 0)
        return status;
    if (!out)
        return -1;
    *out = static_cast<Out>(read(*record));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}

int AdapterDataOxu::getBatteryType(U8* value) {
    return packField("getBatteryType", &AdapterDataOxu::getBatteryInfo, kxBatteryInfoPtr_, value,
                     [](const KX_BBU_STATUS& s) { return s.batteryType; });
}

int AdapterDataOxu::getBatterySubType(U8* value) {
    return packField("getBatterySubType", &AdapterDataOxu::getBatteryInfo, kxBatteryInfoPtr_, value,
                     [](const KX_BBU_STATUS& s) { return s.subType; });
}

int AdapterDataOxu::isBBUTransparentLearnSet(bool* value) {
    return packField("isBBUTransparentLearnSet", &AdapterDataOxu::getBatteryInfo, kxBatteryInfoPtr_,
                     value,
                     [](const KX_BBU_STATUS& s) { return s.fwStatus.bits.transparentLearn != 0; });
}

int AdapterDataOxu::isI2cErrorsDetected(bool* value) {
    return packField("isI2cErrorsDetected", &AdapterDataOxu::getBatteryInfo, kxBatteryInfoPtr_,
                     value,
                     [](const KX_BBU_STATUS& s) { return s.fwStatus.bits.i2cErrorsDetected != 0; });
}

// Does not use packField because it hands out a pointer into the record instead of copying a
// field. The pointer is good only while that design record stays in place, and the caller must not
// free it.
int AdapterDataOxu::getBatteryDeviceName(U8** batteryDeviceName) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBatteryDeviceName");
    const int status = getBatteryDesignInfo();
    if (status != 0)
        return status;
    if (!batteryDeviceName)
        return -1;
    // Lent: eight bytes inside the held record, not terminated when full.
    *batteryDeviceName = kxBattDesignInfoPtr_->deviceName;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBatteryDeviceName retCode = %d", status);
    return 0;
}

int AdapterDataOxu::getBatteryDesignInfoTransparentLearnsSupport(bool* value) {
    return packField("getBatteryDesignInfoTransparentLearnsSupport",
                     &AdapterDataOxu::getBatteryDesignInfo, kxBattDesignInfoPtr_, value,
                     [](const KX_BBU_DESIGN_INFO& d) { return d.transparentLearns != 0; });
}

int AdapterDataOxu::getBatteryFullCapacity(U16* value) {
    return packField("getBatteryFullCapacity", &AdapterDataOxu::getBatteryCapacityInfo,
                     kxBattCapacityInfoPtr_, value,
                     [](const KX_BBU_CAPACITY_INFO& c) { return c.fullChargeCapacity; });
}

int AdapterDataOxu::getBatteryRemainingCapacity(U16* value) {
    return packField("getBatteryRemainingCapacity", &AdapterDataOxu::getBatteryCapacityInfo,
                     kxBattCapacityInfoPtr_, value,
                     [](const KX_BBU_CAPACITY_INFO& c) { return c.remainingCapacity; });
}

int AdapterDataOxu::getBattRelativeStateOfCharge(U16* value) {
    return packField("getBattRelativeStateOfCharge", &AdapterDataOxu::getBatteryCapacityInfo,
                     kxBattCapacityInfoPtr_, value,
                     [](const KX_BBU_CAPACITY_INFO& c) { return c.relativeStateOfCharge; });
}

int AdapterDataOxu::getBattAvgTimeToEmpty(U16* value) {
    return packField("getBattAvgTimeToEmpty", &AdapterDataOxu::getBatteryCapacityInfo,
                     kxBattCapacityInfoPtr_, value,
                     [](const KX_BBU_CAPACITY_INFO& c) { return c.averageTimeToEmpty; });
}

// Reads the same held properties that setBatteryAutoLearnMode edits, so both must go on using the
// one record.
int AdapterDataOxu::getBatteryAutoLearnMode(U8* value) {
    return packField("getBatteryAutoLearnMode", &AdapterDataOxu::getBBUProperties, kxBBUPropPtr_,
                     value, [](const KX_BBU_PROPERTIES& p) { return p.autoLearnMode; });
}

int AdapterDataOxu::getBatteryAutoLearnPeriod(U32* value) {
    return packField("getBatteryAutoLearnPeriod", &AdapterDataOxu::getBBUProperties, kxBBUPropPtr_,
                     value, [](const KX_BBU_PROPERTIES& p) { return p.autoLearnPeriod; });
}

int AdapterDataOxu::getBatteryNextLearnTime(U32* value) {
    return packField("getBatteryNextLearnTime", &AdapterDataOxu::getBBUProperties, kxBBUPropPtr_,
                     value, [](const KX_BBU_PROPERTIES& p) { return p.nextLearnTime; });
}

// This getter and the three after it are answered from the controller information and do not read
// the pack records.
int AdapterDataOxu::getmemUnCorrectableErrorCount(U16* value) {
    return infoAnswer("getmemUnCorrectableErrorCount", value,
                      [](const KX_CTRL_INFO& i) { return i.memUnCorrectableErrorCount; });
}

// Reads the adapterOperations bit, while isBatteryHWPresent reads the hwPresent bit. The tests for
// a fitted pack in the functions below use hwPresent, so the two are not interchangeable.
int AdapterDataOxu::getCtrlInfoBbu(bool* value) {
    return infoAnswer("getCtrlInfoBbu", value,
                      [](const KX_CTRL_INFO& i) { return i.adapterOperations.bbu; });
}

bool AdapterDataOxu::isBatteryHWPresent() {
    return infoFlag("isBatteryHWPresent", false,
                    [](const KX_CTRL_INFO& i) { return i.hwPresent.bbu; });
}

bool AdapterDataOxu::isBBUDesignInfoExtSupported() {
    return infoFlag("isBBUDesignInfoExtSupported", false, [](const KX_CTRL_INFO& i) {
        return i.adapterOperationExt.adapterOperations7.supportBBUDesignInfoExt;
    });
}

// The pack's readings mean something only where the controller has a pack.
template <typename Out, typename Read>
int AdapterDataOxu::fittedPackField(const char* name, Out* out, Read read) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    // Both records must load. If the pack read fails, its status is returned even where the
    // controller has no pack.
    int status = getCtlrInfo();
    if (status == 0)
        status = getBatteryInfo();
    if (status != 0)
        return status;
    if (!out)
        return -1;
    // Without a pack the call still returns 0 and leaves *out as it was, so a caller has to set a
    // default beforehand to tell the two cases apart.
    if (kxCtrlInfoPtr_->hwPresent.bbu)
        *out = static_cast<Out>(read(*kxBatteryInfoPtr_));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return 0;
}

int AdapterDataOxu::getBatteryTemperature(U8* value) {
    // Keeps only the low byte of the reading, so 0x0119 would give 0x19, which is 25.
    return fittedPackField("getBatteryTemperature", value,
                           [](const KX_BBU_STATUS& s) { return s.temperature & 0xFF; });
}

int AdapterDataOxu::getBatteryTemperatureStatus(int* value) {
    return fittedPackField("getBatteryTemperatureStatus", value, [](const KX_BBU_STATUS& s) {
        return s.fwStatus.bits.temperatureHigh ? 1 : 0;
    });
}

int AdapterDataOxu::isQuintoCellPresent(bool* value) {
    const int status = getBatteryInfo();
    // The null check precedes the return of the status, so a failed read still sets *value to
    // false. The && in the assignment keeps the record from being touched after a failure.
    if (!value)
        return -1;
    *value = status == 0 && !kxBatteryInfoPtr_->fwStatus.bits.packMissing;
    return status;
}

int AdapterDataOxu::getBatteryState(int* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBatteryState");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (!value)
        return -1;
    *value = BATTERY_STATE_UNKNOWN;
    // Kept apart from status because the state is judged from the held record, while this result
    // is what most exits below return. The caller can therefore get a state together with a
    // nonzero return.
    const int read = getBatteryInfo();
    // Absent hardware is an answer and not an error, hence the 0 even though the read may have
    // failed.
    if (read == OXU_STAT_NO_HW_PRESENT || !kxCtrlInfoPtr_->hwPresent.bbu) {
        *value = BATTERY_STATE_MISSING;
        return 0;
    }
    // Tests the record and not the read status, so a failed read with a record still held carries
    // on with that record.
    if (!kxBatteryInfoPtr_) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::getBatteryState - status not read, status %d", read);
        return -1;
    }
    const U32 w = kxBatteryInfoPtr_->fwStatus.w;
    if (any(w, kPackMissing) || kxBatteryInfoPtr_->batteryType == KX_BBU_TYPE_NO_BATT) {
        *value = BATTERY_STATE_MISSING;
        return read;
    }
    U8 kind = 0;
    // Goes through getBatteryInfo once more; if that fails, the function returns its status and
    // *value stays BATTERY_STATE_UNKNOWN.
    status = getBatteryType(&kind);
    if (status != 0)
        return status;
    // Bits outside the mask of this kind are ignored at this point. IQRU with only
    // predictiveFailure set gives 0 and is reported optimal, whereas RKPC with the same word gets
    // the bit back just below and ends as BATTERY_STATE_DEGRADED_PRED_FAIL.
    U32 faults = w & faultMask(kind);
    // A module's predictive failure counts only when nothing else is wrong.
    if (kind == KX_BBU_TYPE_RKPC && faults == 0)
        faults = w & kPredictiveFailure;
    if (faults == 0) {
        *value = BATTERY_STATE_OPTIMAL;
        return read;
    }
    const bool replace = any(w, kReplacePack);
    const bool requested = any(w, kLearnRequested);
    // For iQRU08 and RKPC a replacement bit beside a learn request is not a failure: with just
    // those two bits set the state becomes BATTERY_STATE_DEGRADED_NEED_ATTN further down.
    if ((oneOf(kind, {KX_BBU_TYPE_IQRU, KX_BBU_TYPE_BBU, KX_BBU_TYPE_iTQRU3}) && replace) ||
        (oneOf(kind, {KX_BBU_TYPE_iQRU08, KX_BBU_TYPE_RKPC}) && replace && !requested)) {
        *value = BATTERY_STATE_FAILED;
        return read;
    }
    // Tests the whole word and not just the faults of this kind. RKPC with microcodeUpdateReqd and
    // learnCycleActive is degraded here, although a learn cycle alone would have been optimal.
    if (any(w, kLearnActive | kVoltageLow | kCapacityLow | kDischargeActive | kNoSpace)) {
        *value = BATTERY_STATE_DEGRADED;
        return read;
    }
    // Not final: a microcode or predictive bit below replaces this state, so a learn request with
    // microcodeUpdateReqd ends as BATTERY_STATE_DEGRADED_CODE_REQ.
    if (requested)
        *value = BATTERY_STATE_DEGRADED_NEED_ATTN;
    // When none of these tests matches, *value keeps BATTERY_STATE_UNKNOWN, as for SMARTBATTERY
    // with only chargeActive set.
    if (any(w, kMicrocodeUpdate))
        *value = BATTERY_STATE_DEGRADED_CODE_REQ;
    else if (any(w, kPredictiveFailure))
        *value = BATTERY_STATE_DEGRADED_PRED_FAIL;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBatteryState retCode = %d", read);
    return read;
}

int AdapterDataOxu::getWritePolicyChngReason(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getWritePolicyChngReason");
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (!value)
        return -1;
    // The status is not tested at once, because a controller without a pack must still be answered
    // with BATTERY_MISSING; it is passed back on every exit from here on.
    const int read = getBatteryInfo();
    if (!kxCtrlInfoPtr_->hwPresent.bbu) {
        *value = BATTERY_MISSING;
        return read;
    }
    // Leaves *value untouched, as does a word that matches no reason below, so the caller should
    // set a default first.
    if (!kxBatteryInfoPtr_)
        return read;
    const KX_BBU_STATUS& pack = *kxBatteryInfoPtr_;
    const U32 w = pack.fwStatus.w;
    // The order ranks the reasons and only the first match is stored: RKPC with both
    // learnCycleRequested and noSpace reports BATTERY_RELEARN_MODE. A BBU pack gets no further
    // than the capacity test.
    if (pack.batteryType == KX_BBU_TYPE_NO_BATT)
        *value = BATTERY_MISSING;
    else if (any(w, kReplacePack))
        *value = BATTERY_FAILED;
    else if (any(w, kCapacityLow))
        *value = BATTERY_CAPACITY_LOW;
    else if (pack.batteryType == KX_BBU_TYPE_BBU)
        ;  // a plain battery names no further reason
    else if (any(w, kLearnRequested | kLearnActive | kDischargeActive | kVoltageLow))
        *value = BATTERY_RELEARN_MODE;
    else if (any(w, kNoSpace))
        *value = BATTERY_CACHE_VALUT_NOSPACE;
    else if (any(w, kMicrocodeUpdate))
        *value = BATTERY_MICROCODE_REQ;
    else if (any(w, kI2cErrors))
        *value = BATTERY_COMM_FAULT;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getWritePolicyChngReason retCode = %d", read);
    return read;
}

int AdapterDataOxu::getBbuStatus(KX_BBU_STATUS* kxBbuStatusPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBbuStatus");
    if (!kxBbuStatusPtr)
        return -1;
    // Cleared so that the caller's struct holds zeros, not stack contents, wherever the command
    // writes nothing. The answer goes straight to the caller, and the held status record is not
    // updated.
    std::memset(kxBbuStatusPtr, 0, sizeof(*kxBbuStatusPtr));
    const int status =
        sendDcmd(KX_DCMD_BBU_GET_STATUS, mailbox(), kxBbuStatusPtr, 0, sizeof(*kxBbuStatusPtr));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBbuStatus retCode = %d", status);
    return status;
}

int AdapterDataOxu::getBbuFwStatus(U32* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBbuFwStatus");
    KX_BBU_STATUS pack;
    const int status = getBbuStatus(&pack);
    // A null value is allowed and just yields the command's status; after a failure *value is left
    // alone.
    if (status == 0 && value)
        *value = pack.fwStatus.w;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBbuFwStatus retCode = %d", status);
    return status;
}

int AdapterDataOxu::isBBUPresent(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isBBUPresent");
    KX_BBU_STATUS pack;
    const int read = getBbuStatus(&pack);
    // Needed to interpret a failed pack read, but its own failure takes precedence: the function
    // then returns this status even if the pack answered.
    const int status = getCtlrInfo();
    if (status != 0)
        return status;
    // There is a third outcome: if the read fails for another reason while hwPresent.bbu is set,
    // presence is undecided and *value is not written.
    if (value) {
        if (read == 0)
            *value = true;
        else if (read == OXU_STAT_NO_HW_PRESENT || !kxCtrlInfoPtr_->hwPresent.bbu)
            *value = false;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isBBUPresent retCode = %d", read);
    // Returns the pack read's status even when the answer is a plain no, so OXU_STAT_NO_HW_PRESENT
    // reaches the caller with *value false. getBatteryState returns 0 in that case.
    return read;
}

int AdapterDataOxu::getBbuOverallStatus(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBbuOverallStatus");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    if (!value)
        return -1;
    // Answers the same 1 that overallStatus gives for a missing pack, without sending a command to
    // hardware that is not there.
    if (!kxCtrlInfoPtr_->hwPresent.bbu) {
        *value = 1;
        return 0;
    }
    KX_BBU_STATUS pack;
    // Uses a fresh read so that the summary follows changes during the run; if it fails, *value is
    // left unset.
    status = getBbuStatus(&pack);
    if (status != 0)
        return status;
    *value = overallStatus(pack.batteryType, pack.fwStatus.w);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBbuOverallStatus retCode = 0 value = %u", *value);
    return 0;
}

int AdapterDataOxu::setBatteryAutoLearnMode(U8* autoLearnMode) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setBatteryAutoLearnMode");
    // The current properties must be held first, since the mode is changed inside that record and
    // the record as a whole is handed to the write. The learn period and the other fields thus go
    // along as they were read.
    const int status = getBBUProperties();
    if (status != 0)
        return status;
    if (!autoLearnMode)
        return -1;
    kxBBUPropPtr_->autoLearnMode = *autoLearnMode;
    DEBUG_LOG(EVERYTHING, "AdapterDataOxu::setBatteryAutoLearnMode autoLearnMode = %u",
              *autoLearnMode);
    const int sent =
        writeThrough(kxBBUPropPtr_, KX_DCMD_BBU_PROPERTIES_SET, KX_DCMD_BBU_PROPERTIES_GET,
                     mailbox(), 0, "setBatteryAutoLearnMode");
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setBatteryAutoLearnMode retCode = %d", sent);
    return sent;
}

int AdapterDataOxu::startManualLearnCycle() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::startManualLearnCycle");
    // The command carries no data, hence the null buffer and zero length. Nothing here waits for
    // the cycle to finish, so 0 does not mean that learning is complete.
    const int status = sendDcmd(KX_DCMD_BBU_LEARN, mailbox(), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::startManualLearnCycle retCode = %d", status);
    return status;
}

int AdapterDataOxu::adpBBUTest() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::adpBBUTest");
    // Without a data provider the test command is not sent and the caller gets -1.
    if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID))
        return -1;
    return sendDcmd(KX_DCMD_CTRL_DIAG_BATTERY_RETENTION_TEST, mailbox(), nullptr, 0, 0);
}
