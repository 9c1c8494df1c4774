// The firmware's own schedules: patrol read and the consistency-check
// schedule, each in a compact and an extended record form chosen by the
// controller's extended virtual-drive count, their status, the patrol-read
// commands, and the Scheduled Tasks section of the controller report. The
// patrol-read record is read again at every use, so what is shown is always
// the controller's; the compact schedule record is held once read. Setters
// send at once, except inside an update (begin/endScheduleUpdate), which
// reads the record once and writes it once with every change made.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuReport.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuWrite.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"

namespace {

constexpr U32 kContinuous = 0xFFFFFFFF;
constexpr U16 kCompactExclusions = 64;  // entries of the compact records' list
constexpr U16 kExtendedIds = 256;       // bits of the extended records' map

// A list the record cannot hold is refused whole: the compact list has 64
// entries, the extended map one bit per target id 0-255.
bool fitsExclusion(const AdapterDataOxu::ScheduleFields& f, const ArrayList<U16>& list) {
    if (f.excludedLD)
        return list.getCount() <= kCompactExclusions;
    for (U16 i = 0; i < list.getCount(); ++i) {
        if (list.get(i) >= kExtendedIds)
            return false;
    }
    return true;
}

// Compact entries beyond the new count keep their old values; only the count
// says which are meaningful.
void replaceExclusion(const AdapterDataOxu::ScheduleFields& f, const ArrayList<U16>& list) {
    *f.excludeLdCount = static_cast<U8>(list.getCount());
    if (f.excludedLD) {
        for (U16 i = 0; i < list.getCount(); ++i)
            f.excludedLD[i] = list.get(i);
        return;
    }
    std::memset(f.excludedLdMap, 0, sizeof(KX_LD_BITMAP));
    for (U16 i = 0; i < list.getCount(); ++i) {
        const U16 id = list.get(i);
        f.excludedLdMap[id / 8] = static_cast<U8>(f.excludedLdMap[id / 8] | (1u << (id % 8)));
    }
}

// Appends to the caller's list; the extended map gives ascending ids.
void appendExclusion(const AdapterDataOxu::ScheduleFields& f, ArrayList<U16>& list) {
    if (f.excludedLD) {
        for (U16 i = 0; i < *f.excludeLdCount && i < kCompactExclusions; ++i)
            list.add(f.excludedLD[i]);
        return;
    }
    for (U16 id = 0; id < kExtendedIds; ++id) {
        if (f.excludedLdMap[id / 8] & (1u << (id % 8)))
            list.add(id);
    }
}

// The caller's wall-clock time as the next start: -1 without one or when the
// host cannot convert it, -2 outside what the firmware counts.
int putStart(const AdapterDataOxu::ScheduleFields& f, const tm* timeP) {
    if (!timeP)
        return -1;
    U32 start = 0;
    const int converted = localToFwTime(*timeP, &start);
    if (converted == 0)
        *f.nextExec = start;
    return converted;
}

std::string intervalText(U32 seconds) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%u hrs", seconds / 3600);
    return buf;
}

// Month/day/year and the hour; minutes and seconds always read 00.
std::string hourDateText(const tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%02d/%02d/%02d, %02d:00:00", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour);
    return buf;
}

}  // namespace

bool AdapterDataOxu::usesExtendedLdRecords() const {
    return kxCtrlInfoPtr_ && kxCtrlInfoPtr_->adapterOperations3.supportMaxExtLDs;
}

AdapterDataOxu::ScheduleFields AdapterDataOxu::prFields() {
    ScheduleFields f;
    if (kxPrProp_) {
        KX_PR_PROPERTIES& r = *kxPrProp_;
        f = {&r.opMode,    &r.maxPD, &r.options,  &r.excludeLdCount,
             r.excludedLD, nullptr,  &r.nextExec, &r.execFreq};
    } else if (kxPrPropExt_) {
        KX_PR_PROPERTIES_EXT& r = *kxPrPropExt_;
        f = {&r.opMode, &r.maxPD,          &r.options,  &r.excludeLdCount,
             nullptr,   r.excludedLdMap.b, &r.nextExec, &r.execFreq};
    }
    return f;
}

AdapterDataOxu::ScheduleFields AdapterDataOxu::ccFields() {
    ScheduleFields f;
    if (kxCcScProp_) {
        KX_CC_SCHEDULE_PROPERTIES& r = *kxCcScProp_;
        f = {&r.opMode,    &r.maxLds, nullptr,     &r.excludeLdCount,
             r.excludedLD, nullptr,   &r.nextExec, &r.execFreq};
    } else if (kxCcScPropExt_) {
        KX_CC_SCHEDULE_PROPERTIES_EXT& r = *kxCcScPropExt_;
        f = {&r.opMode, &r.maxLds,         nullptr,     &r.excludeLdCount,
             nullptr,   r.excludedLdMap.b, &r.nextExec, &r.execFreq};
    }
    return f;
}

template <typename Compact, typename Extended>
int AdapterDataOxu::readScheduleForm(std::unique_ptr<Compact>& compact,
                                     std::unique_ptr<Extended>& extended, U32 opcode) {
    if (usesExtendedLdRecords()) {
        extended = std::make_unique<Extended>();
        const int status =
            sendDcmd(opcode, mailbox(1), extended.get(), sizeof(Extended), sizeof(Extended));
        if (status != 0)
            extended.reset();
        return status;
    }
    compact = std::make_unique<Compact>();
    const int status = sendDcmd(opcode, mailbox(), compact.get(), sizeof(Compact), sizeof(Compact));
    if (status != 0)
        compact.reset();
    return status;
}

template <typename Compact, typename Extended>
int AdapterDataOxu::writeScheduleForm(std::unique_ptr<Compact>& compact,
                                      std::unique_ptr<Extended>& extended, U32 setOpcode,
                                      U32 getOpcode, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    if (compact)
        return writeThrough(compact, setOpcode, getOpcode, mailbox(), sizeof(Compact), name);
    if (extended)
        return writeThrough(extended, setOpcode, getOpcode, mailbox(1), sizeof(Extended), name);
    return 1;
}

int AdapterDataOxu::getPrProperties() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrProperties");
    if (heldSchedule_ == HeldSchedule::PatrolRead && (kxPrProp_ || kxPrPropExt_))
        return 0;
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    kxPrProp_.reset();
    kxPrPropExt_.reset();
    status = readScheduleForm(kxPrProp_, kxPrPropExt_, KX_DCMD_CTRL_PR_GET_PROPERTIES);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPrProperties retCode = %d", status);
    return status;
}

int AdapterDataOxu::getCcScProperties() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcScProperties");
    if (kxCcScProp_ || (heldSchedule_ == HeldSchedule::Consistency && kxCcScPropExt_)) {
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcScProperties retCode = 0");
        return 0;
    }
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    kxCcScPropExt_.reset();
    status = readScheduleForm(kxCcScProp_, kxCcScPropExt_, KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcScProperties retCode = %d", status);
    return status;
}

int AdapterDataOxu::setPrProperties() {
    if (heldSchedule_ == HeldSchedule::PatrolRead) {
        heldScheduleChanged_ = true;
        return kxPrProp_ || kxPrPropExt_ ? 0 : 1;
    }
    return writeScheduleForm(kxPrProp_, kxPrPropExt_, KX_DCMD_CTRL_PR_SET_PROPERTIES,
                             KX_DCMD_CTRL_PR_GET_PROPERTIES, "setPrProperties");
}

int AdapterDataOxu::setCcScProperties() {
    if (heldSchedule_ == HeldSchedule::Consistency) {
        heldScheduleChanged_ = true;
        return kxCcScProp_ || kxCcScPropExt_ ? 0 : 1;
    }
    return writeScheduleForm(kxCcScProp_, kxCcScPropExt_, KX_DCMD_CTRL_CC_SCHEDULE_SET_PROPERTIES,
                             KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, "setCcScProperties");
}

int AdapterDataOxu::beginScheduleUpdate(bool patrolRead) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::beginScheduleUpdate patrolRead=%d",
              patrolRead ? 1 : 0);
    heldSchedule_ = HeldSchedule::None;
    heldScheduleChanged_ = false;
    int status = 0;
    if (patrolRead) {
        status = getPrProperties();
    } else {
        // The update starts from what the controller holds now.
        kxCcScProp_.reset();
        kxCcScPropExt_.reset();
        status = getCcScProperties();
    }
    if (status == 0)
        heldSchedule_ = patrolRead ? HeldSchedule::PatrolRead : HeldSchedule::Consistency;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::beginScheduleUpdate retCode = %d", status);
    return status;
}

int AdapterDataOxu::endScheduleUpdate() {
    const HeldSchedule held = heldSchedule_;
    const bool changed = heldScheduleChanged_;
    heldSchedule_ = HeldSchedule::None;
    heldScheduleChanged_ = false;
    if (held == HeldSchedule::None || !changed)
        return 0;
    return held == HeldSchedule::PatrolRead ? setPrProperties() : setCcScProperties();
}

// One change of a schedule record, sent at once: the record is loaded (a
// failed load answers its status, or -1 where hideLoad says so), `change`
// judges and changes the held form (a non-zero answer ends there, nothing
// sent), then the record goes out.
template <typename Change>
int AdapterDataOxu::changeSchedule(const char* name, bool patrolRead, bool hideLoad,
                                   Change change) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int loaded = patrolRead ? getPrProperties() : getCcScProperties();
    if (loaded != 0)
        return hideLoad ? -1 : loaded;
    const int judged = change(patrolRead ? prFields() : ccFields());
    if (judged != 0)
        return judged;
    const int status = patrolRead ? setPrProperties() : setCcScProperties();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

// Patrol read.

U8 AdapterDataOxu::getPrMode() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrMode");
    if (getPrProperties() != 0)
        return 0;
    const U8 mode = *prFields().opMode;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPrMode mode = %u", mode);
    return mode;
}

int AdapterDataOxu::setPrMode(U8 mode) {
    return changeSchedule("setPrMode", true, true, [&](const ScheduleFields& f) {
        *f.opMode = mode;
        return 0;
    });
}

U32 AdapterDataOxu::getPrExecDelay() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrExecDelay");
    if (getPrProperties() != 0)
        return 0;
    return *prFields().execFreq;
}

int AdapterDataOxu::setPrExecDelay(U32 sec) {
    return changeSchedule("setPrExecDelay", true, true, [&](const ScheduleFields& f) {
        *f.execFreq = sec;
        return 0;
    });
}

U32 AdapterDataOxu::getPrConcurrentPd() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrConcurrentPd");
    if (getPrProperties() != 0)
        return 0;
    return *prFields().maxCount;
}

int AdapterDataOxu::getMaxConcurrentPD(U8* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMaxConcurrentPD");
    const int status = getPrProperties();
    if (status != 0)
        return status;
    if (!value)
        return -1;
    *value = *prFields().maxCount;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMaxConcurrentPD maxPD=%d", *value);
    return 0;
}

int AdapterDataOxu::setMaxConcurrentPD(U8 Value) {
    return changeSchedule("setMaxConcurrentPD", true, true, [&](const ScheduleFields& f) {
        *f.maxCount = Value;
        return 0;
    });
}

int AdapterDataOxu::getSSDPrStatus(U8* prSSDStat) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSSDPrStatus");
    int status = getKxCtlrProp();
    if (status == 0)
        status = getPrProperties();
    if (status != 0)
        return status;
    if (!prSSDStat)
        return -1;
    *prSSDStat = *prFields().options;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSSDPrStatus retCode = 0");
    return 0;
}

// The property set command enables SSD patrol read in the controller
// properties and ends that update first; the fresh read sees its result.
// The fresh copy becomes the held one only while no change is pending, so
// a change not yet committed is never dropped by this check.
int AdapterDataOxu::setSSDPrStatus(U8 prSSDStat) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setSSDPrStatus");
    auto fresh = std::make_unique<KX_CTRL_PROP>();
    int status =
        sendDcmd(KX_DCMD_CTRL_PROPERTIES_GET, mailbox(), fresh.get(), 0, sizeof(KX_CTRL_PROP));
    if (status != 0)
        return status;
    const bool enabled = fresh->OnOffProperties.SSDPatrolReadEnabled != 0;
    if (!kxCtrlPropPtr_ || !kxAdpPropertiesChanged_)
        kxCtrlPropPtr_ = std::move(fresh);
    status = getPrProperties();
    if (status != 0)
        return status;
    if (!enabled) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setSSDPrStatus - SSD patrol read is not enabled");
        return -1;
    }
    *prFields().options = prSSDStat;
    status = setPrProperties();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setSSDPrStatus retCode = %d", status);
    return status;
}

int AdapterDataOxu::setEPDPrStatus(U8 prEPDStat) {
    return changeSchedule("setEPDPrStatus", true, false, [&](const ScheduleFields& f) {
        *f.options = prEPDStat;
        return 0;
    });
}

int AdapterDataOxu::getPRSchedExcludedLdList(ArrayList<U16>* ldIdListP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPRSchedExcludedLdList");
    const int status = getPrProperties();
    if (status != 0)
        return status;
    if (!ldIdListP)
        return -1;
    appendExclusion(prFields(), *ldIdListP);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPRSchedExcludedLdList retCode = 0");
    return 0;
}

int AdapterDataOxu::setPRSchedExcludedLdList(const ArrayList<U16>* ldIdListP) {
    return changeSchedule("setPRSchedExcludedLdList", true, false, [&](const ScheduleFields& f) {
        if (!ldIdListP || !fitsExclusion(f, *ldIdListP)) {
            DEBUG_LOG(WARNING, "AdapterDataOxu::setPRSchedExcludedLdList - list does not fit");
            return -1;
        }
        replaceExclusion(f, *ldIdListP);
        return 0;
    });
}

int AdapterDataOxu::getPatrolReadSchedStartTime(tm* timeP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPatrolReadSchedStartTime");
    const int status = getPrProperties();
    if (status != 0)
        return status;
    if (!timeP || !fwTimeToLocal(*prFields().nextExec, timeP))
        return -1;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPatrolReadSchedStartTime retCode = 0");
    return 0;
}

int AdapterDataOxu::setPrStartTime(const tm* timeP) {
    return changeSchedule("setPrStartTime", true, true,
                          [&](const ScheduleFields& f) { return putStart(f, timeP); });
}

int AdapterDataOxu::getPrStatus(KX_PR_STATUS* prStat) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrStatus");
    if (!prStat)
        return -1;
    std::memset(prStat, 0, sizeof(*prStat));
    const int status = sendDcmd(KX_DCMD_CTRL_PR_GET_STATUS, mailbox(), prStat, 0, sizeof(*prStat));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPrStatus retCode = %d", status);
    return status;
}

int AdapterDataOxu::getPrState(U8* state) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrState");
    KX_PR_STATUS prStat;
    const int status = getPrStatus(&prStat);
    if (status != 0)
        return status;
    if (!state)
        return -1;
    *state = prStat.state;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPrState retCode = 0 state = %u", *state);
    return 0;
}

U32 AdapterDataOxu::getPrNumIteration() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrNumIteration");
    KX_PR_STATUS prStat;
    return getPrStatus(&prStat) == 0 ? prStat.numIteration : 0;
}

U8 AdapterDataOxu::getPrNumPdComplete() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrNumPdComplete");
    KX_PR_STATUS prStat;
    if (getPrStatus(&prStat) != 0 || prStat.state != KX_PR_STATE_ACTIVE)
        return 0;
    return prStat.numPdDone;
}

int AdapterDataOxu::startPr() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::startPr");
    const int status = sendDcmd(KX_DCMD_CTRL_PR_START, mailbox(), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::startPr retCode = %d", status);
    return status;
}

int AdapterDataOxu::stopPr() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::stopPr");
    const int status = sendDcmd(KX_DCMD_CTRL_PR_STOP, mailbox(), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::stopPr retCode = %d", status);
    return status;
}

int AdapterDataOxu::suspendPr() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::suspendPr");
    const int status = sendDcmd(KX_DCMD_CTRL_PR_SUSPEND_RESUME, mailbox(0), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::suspendPr retCode = %d", status);
    return status;
}

int AdapterDataOxu::resumePr() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::resumePr");
    const int status = sendDcmd(KX_DCMD_CTRL_PR_SUSPEND_RESUME, mailbox(1), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::resumePr retCode = %d", status);
    return status;
}

// Consistency-check schedule.

bool AdapterDataOxu::ccSchedSupported() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::ccSchedSupported");
    kxCcScProp_.reset();
    kxCcScPropExt_.reset();
    // Only an answer is support: a busy or failing controller has not said yes.
    const int status = getCcScProperties();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::ccSchedSupported retCode = %d", status);
    return status == 0;
}

int AdapterDataOxu::getCcSchedMode(U8* modeP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcSchedMode");
    const int status = getCcScProperties();
    if (status != 0)
        return status;
    if (!modeP)
        return -1;
    *modeP = *ccFields().opMode;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcSchedMode retCode = 0");
    return 0;
}

int AdapterDataOxu::setCcSchedMode(U8 mode, const ArrayList<U16>* ldIdListP, const tm* timeP,
                                   U32 sec) {
    return changeSchedule("setCcSchedMode", false, false, [&](const ScheduleFields& f) {
        const int info = getCtlrInfo();
        if (info != 0)
            return info;
        // Everything is judged before anything changes, so a refusal sends nothing.
        if (ldIdListP && !fitsExclusion(f, *ldIdListP)) {
            DEBUG_LOG(WARNING, "AdapterDataOxu::setCcSchedMode - list does not fit");
            return -1;
        }
        U32 start = 0;
        bool newStart = false;
        if (timeP && (timeP->tm_mday != 0 || timeP->tm_year != 0)) {
            const int converted = localToFwTime(*timeP, &start);
            // A time the host cannot convert leaves the start; one outside
            // what the firmware counts would wrap to another date.
            if (converted == -2)
                return converted;
            newStart = converted == 0;
        }
        *f.opMode = mode;
        if (mode == KX_CC_SCHEDULE_MODE_CONCURRENT)
            *f.maxCount = kxCtrlInfoPtr_->maxLDs;
        if (ldIdListP)
            replaceExclusion(f, *ldIdListP);
        if (newStart)
            *f.nextExec = start;
        if (sec != kContinuous)
            *f.execFreq = sec == 0 ? kContinuous : sec;
        return 0;
    });
}

int AdapterDataOxu::getCcSchedStartTime(tm* timeP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcSchedStartTime");
    const int status = getCcScProperties();
    if (status != 0)
        return status;
    if (!timeP || !fwTimeToLocal(*ccFields().nextExec, timeP))
        return -1;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcSchedStartTime retCode = 0");
    return 0;
}

int AdapterDataOxu::setCcScStartTime(const tm* timeP) {
    return changeSchedule("setCcScStartTime", false, false,
                          [&](const ScheduleFields& f) { return putStart(f, timeP); });
}

int AdapterDataOxu::getCcSchedExecDelay(U32* delayP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcSchedExecDelay");
    const int status = getCcScProperties();
    if (status != 0)
        return status;
    if (!delayP)
        return -1;
    *delayP = *ccFields().execFreq;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcSchedExecDelay retCode = 0");
    return 0;
}

int AdapterDataOxu::setCcScExecDelay(U32 sec) {
    return changeSchedule("setCcScExecDelay", false, false, [&](const ScheduleFields& f) {
        *f.execFreq = sec == 0 ? kContinuous : sec;
        return 0;
    });
}

int AdapterDataOxu::getCcSchedExcludedLdList(ArrayList<U16>* ldIdListP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcSchedExcludedLdList");
    const int status = getCcScProperties();
    if (status != 0)
        return status;
    if (!ldIdListP)
        return -1;
    appendExclusion(ccFields(), *ldIdListP);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcSchedExcludedLdList retCode = 0");
    return 0;
}

int AdapterDataOxu::getCcScStatus(KX_CC_SCHEDULE_STATUS* statP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcScStatus");
    if (!statP)
        return -1;
    std::memset(statP, 0, sizeof(*statP));
    const int status =
        sendDcmd(KX_DCMD_CTRL_CC_SCHEDULE_GET_STATUS, mailbox(), statP, 0, sizeof(*statP));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcScStatus retCode = %d", status);
    return status;
}

int AdapterDataOxu::getCcSchedState(U8* stateP) {
    KX_CC_SCHEDULE_STATUS st;
    const int status = getCcScStatus(&st);
    if (status == 0 && stateP)
        *stateP = st.state;
    return status == 0 && !stateP ? -1 : status;
}

int AdapterDataOxu::getCcSchedNumIteration(U32* num) {
    KX_CC_SCHEDULE_STATUS st;
    const int status = getCcScStatus(&st);
    if (status == 0 && num)
        *num = st.numIteration;
    return status == 0 && !num ? -1 : status;
}

int AdapterDataOxu::getCcSchedNumLdDone(U8* num) {
    KX_CC_SCHEDULE_STATUS st;
    const int status = getCcScStatus(&st);
    if (status == 0 && num)
        *num = st.numLdDone;
    return status == 0 && !num ? -1 : status;
}

// The Scheduled Tasks section of the controller report.
int AdapterDataOxu::getShowNextSchdTask(json::Object& objResp) {
    using adapterreport::clockText;
    using adapterreport::text;
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getShowNextSchdTask");
    int oem = 0;
    int status = getOem(&oem);
    if (status != 0)
        return status;
    tm startTime{};
    status = getCcSchedStartTime(&startTime);
    if (status != 0)
        return status;
    const U32 ccFreq = *ccFields().execFreq;
    objResp["Consistency Check Reoccurrence"] =
        text(ccFreq == kContinuous ? "Continuous" : intervalText(ccFreq));
    U8 mode = 255;
    status = getCcSchedMode(&mode);
    if (status != 0)
        return status;
    objResp["Next Consistency check launch"] =
        text(mode != KX_CC_SCHEDULE_MODE_DISABLE ? hourDateText(startTime) : "NA");

    status = getPrProperties();
    if (status != 0)
        return status;
    const ScheduleFields pr = prFields();
    const U32 prFreq = *pr.execFreq;
    objResp["Patrol Read Reoccurrence"] = text(prFreq == kContinuous ? "Continuous"
                                               : prFreq == 0         ? "Unknown"
                                                                     : intervalText(prFreq));
    tm prStart{};
    if (!fwTimeToLocal(*pr.nextExec, &prStart))
        return -1;
    objResp["Next Patrol Read launch"] = text(hourDateText(prStart));

    // Without an energy pack both battery keys read "NA"; that is no failure.
    std::string learnPeriod = "NA";
    std::string nextLearn = "NA";
    if (getBBUProperties() == 0) {
        learnPeriod = intervalText(kxBBUPropPtr_->autoLearnPeriod);
        tm learn{};
        if (fwTimeToLocal(kxBBUPropPtr_->nextLearnTime, &learn))
            nextLearn = clockText(learn.tm_mon + 1, learn.tm_mday, learn.tm_year + 1900,
                                  learn.tm_hour, learn.tm_min, learn.tm_sec, ", ");
    }
    objResp["Battery learn Reoccurrence"] = text(learnPeriod);
    if (oem != 2)
        objResp["Next Battery Learn"] = text(nextLearn);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getShowNextSchdTask retCode = %d", 0);
    return 0;
}
