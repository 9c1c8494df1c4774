// The patrol-read and consistency-check schedules of /cx set patrolread ...
// and /cx set cc .... The grammar puts the schedule's own attribute after
// all of its sub-options, which the attribute loop passes over; so when the
// loop reaches it, the handler walks the whole list again and applies each
// sub-option in the order typed, one row each. The schedule record is read
// once before the first sub-option, each accepted sub-option changes the
// held record, and the record is written once after the last: a failed
// write fails every sub-option it carried, and nothing of them is made.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kContinuous = 0xFFFFFFFF;
constexpr U32 kSecondsPerHour = 3600;
// The patrol-read delay is kept below this many hours by the tool.
constexpr int kMaxPrDelayHours = 65535;
// The largest whole number of hours whose seconds fit in 32 bits.
constexpr U32 kMaxDelayHours = 1193046;
// The Adapter's answer for a start whose seconds since 2000 do not fit.
constexpr int kStartBeyondLimit = -2;

constexpr U8 kPrAuto = 0;
constexpr U8 kPrManual = 1;
constexpr U8 kPrDisabled = 2;
constexpr U8 kCcDisabled = 0;
constexpr U8 kCcSequential = 1;
constexpr U8 kCcConcurrent = 2;

const U8 kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string startTimeText(int year, int month, int day, int hour) {
    char text[64];
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:00:00", year, month, day, hour);
    return text;
}

std::string withNumber(const char* label, int n) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s(%d)", label, n);
    return text;
}

tm startOf(int year, int month, int day, int hour) {
    tm t;
    std::memset(&t, 0, sizeof(t));
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return t;
}

// Collects the four values of a start time (year, month, day, hour) as its
// attributes come; true on the fourth.
struct StartTimeParts {
    int value[4] = {0, 0, 0, 0};
    int count = 0;

    bool add(int v) {
        if (count < 4)
            value[count] = v;
        return ++count == 4;
    }
};

// The command's first TOKEN_STARTTIME attribute at or after position `from`.
bool startTimeFollows(KeyValueAdapter& attrs, int from) {
    for (int i = from; i < attrs.count(); ++i) {
        KeyValue* kv = attrs.get(i);
        if (kv && kv->getKey() == TOKEN_STARTTIME)
            return true;
    }
    return false;
}

// The virtual drive with display number n; null when there is none.
VirtualDisk* vdWithDisplayId(ArrayList<VirtualDisk*>* vds, int n) {
    for (U16 i = 0; vds && i < vds->getCount(); ++i) {
        VirtualDisk* vd = vds->get(i);
        auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
        if (id && id->getDisplayId() == static_cast<U8>(n))
            return vd;
    }
    return nullptr;
}

U16 targetIdOf(VirtualDisk* vd) {
    return static_cast<VdId*>(vd->getId())->getTargetId();
}

// The Adapter takes its lists as ArrayList.
class IdList {
  public:
    explicit IdList(const std::vector<U16>& ids) : list_(static_cast<U16>(ids.size() + 1)) {
        for (U16 id : ids)
            list_.add(id);
    }
    const ArrayList<U16>* get() const { return &list_; }

  private:
    ArrayList<U16> list_;
};

const char* vdWord() {
    return (gResStr ? gResStr : Resource::getInstance())->STR_VD_OBJ;
}

}  // namespace

bool StCtPrCp::isValidStartTime(int year, int month, int day, int hour) {
    if (year < 2000 || month < 1 || month > 12 || day < 1 || hour > 23)
        return false;
    if (month == 2)
        return day < 29 || (day == 29 && year % 4 == 0);
    return day <= kDaysPerMonth[month - 1];
}

bool StCtPrCp::handleScheduleProps(U16 subTokenId) {
    if (subTokenId == TOKEN_PATROLREAD) {
        setPatrolReadSchedule();
        return true;
    }
    if (subTokenId == TOKEN_CC) {
        setCcSchedule();
        return true;
    }
    return false;
}

void StCtPrCp::addOutcomeRow(const std::string& failure, const std::string& value) {
    if (retCode != 0)
        addFailureRow(retCode, failure);
    else
        addScheduleRow(value, failure);
}

void StCtPrCp::addScheduleRow(const std::string& value, const std::string& failure) {
    scheduleRows_.emplace_back(arrSuccess.Size(), failure);
    addSuccessRow(value);
}

void StCtPrCp::addRefusalRow(const std::string& message) {
    const int kept = retCode;
    addFailureRow(-1, message);
    retCode = kept;
}

ArrayList<VirtualDisk*>* StCtPrCp::vdsToExclude() {
    U8 count = 0;
    raidManager_->getVdCount(&count);
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (count != 0)
        retCode = raidManager_->getVdList(&vds);
    if (count == 0 || !vds || vds->getCount() == 0) {
        addRefusalRow("Controller doesn't have any VD");
        return nullptr;
    }
    return vds;
}

// --- Patrol read

bool StCtPrCp::scheduleRecordRead(bool patrolRead) {
    if (scheduleStopped_) {
        addRefusalRow(patrolRead ? "Not done: an earlier patrol read change of the command failed"
                                 : "Not done: an earlier consistency check change of the command "
                                   "failed");
        return false;
    }
    // The record the update read once: a failed read is never asked again,
    // so no sub-option is made from a second answer.
    int status = scheduleLoad_;
    if (status == 0 && patrolRead) {
        U8 held = 0;
        status = adapter_->getMaxConcurrentPD(&held);
    } else if (status == 0) {
        U32 held = 0;
        status = adapter_->getCcSchedExecDelay(&held);
    }
    if (status == 0)
        return true;
    DEBUG_LOG(4, "StCtPrCp::scheduleRecordRead patrolRead=%d read %d", patrolRead ? 1 : 0,
              status);
    addFailureRow(status, readfailure::text(patrolRead ? "the patrol read properties"
                                                       : "the consistency check schedule",
                                            status));
    scheduleStopped_ = true;
    return false;
}

void StCtPrCp::beginSchedule(bool patrolRead) {
    scheduleStopped_ = false;
    scheduleRows_.clear();
    scheduleLoad_ = adapter_->beginScheduleUpdate(patrolRead);
}

void StCtPrCp::endSchedule(bool patrolRead) {
    const int written = adapter_->endScheduleUpdate();
    if (written == 0)
        return;
    // The one write carried every sub-option shown as done: none of them was
    // made, and each row says so with the write's status and the text of its
    // own change.
    std::string general = getfwerrordescription(written);
    if (general.empty())
        general = patrolRead ? "Failed to set the patrol read schedule"
                             : "Failed to set the consistency check schedule";
    json::Array kept;
    std::vector<std::pair<std::string, std::string>> failed;
    for (size_t row = 0; row < arrSuccess.Size(); ++row) {
        const auto carried =
            std::find_if(scheduleRows_.begin(), scheduleRows_.end(),
                         [row](const std::pair<size_t, std::string>& r) { return r.first == row; });
        if (carried == scheduleRows_.end()) {
            kept.Insert(arrSuccess[row]);
            continue;
        }
        const json::Object& done = arrSuccess[row];
        const json::String& label = done["Ctrl_Prop"];
        failed.emplace_back(label.Value(), carried->second.empty() ? general : carried->second);
    }
    arrSuccess = kept;
    const std::string label = tokenAttr;
    for (const auto& [name, message] : failed) {
        tokenAttr = name;
        addFailureRow(written, message);
    }
    tokenAttr = label;
    retCode = written;
}

void StCtPrCp::setPatrolReadSchedule() {
    DEBUG_LOG(3, "Entering StCtPrCp::setPatrolReadSchedule");
    beginSchedule(true);
    if (value8 == "OFF") {
        tokenAttr = "patrolread mode";
        if (scheduleRecordRead(true)) {
            retCode = adapter_->setPrMode(kPrDisabled);
            addOutcomeRow("setPrMode failed", "disabled");
        }
        endSchedule(true);
        DEBUG_LOG(3, "Exiting StCtPrCp::setPatrolReadSchedule retCode=%d", retCode);
        return;
    }
    StartTimeParts start;
    retCode = 0;
    for (int i = 0; i < attrs_->count(); ++i) {
        KeyValue* kv = attrs_->get(i);
        if (!kv)
            continue;
        const std::string value = kv->getValue();
        DEBUG_LOG(4, "StCtPrCp::setPatrolReadSchedule key=%d value=%s", kv->getKey(),
                  value.c_str());
        switch (kv->getKey()) {
            case TOKEN_MODE: {
                tokenAttr = "Patrol Read Mode";
                // Every mode option of the command takes the first one's word.
                const bool automatic = upper(attrs_->get(TOKEN_MODE, 0)->getValue()) == "AUTO";
                if (!scheduleRecordRead(true))
                    break;
                retCode = adapter_->setPrMode(automatic ? kPrAuto : kPrManual);
                addOutcomeRow("setPrMode failed", automatic ? "auto" : "manual");
                break;
            }
            case TOKEN_MAXCONCURRENT_PD: {
                tokenAttr = "PR MaxConcurrentPd";
                const int n = static_cast<int>(*kv);
                U16 most = 0;
                retCode = adapter_->getMaxConfigurablePDs(&most);
                if (retCode != 0) {
                    addFailureRow(retCode, getfwerrordescription(retCode));
                    break;
                }
                if (n < 1 || n > most) {
                    char text[100];
                    std::snprintf(text, sizeof(text),
                                  "Valid range for Concurrent Physical drive is from 1 to %d",
                                  most);
                    addRefusalRow(text);
                    break;
                }
                if (!scheduleRecordRead(true))
                    break;
                retCode = adapter_->setMaxConcurrentPD(static_cast<U8>(n));
                addOutcomeRow(getfwerrordescription(retCode), std::to_string(n));
                break;
            }
            case TOKEN_INCLUDESSDS:
                setPrIncludeSsds(upper(value));
                break;
            case TOKEN_UNCFGAREAS: {
                tokenAttr = "PR UnCfgAreas";
                U32 on = upper(value) == "ON" ? 1 : 0;
                retCode = adapter_->setPrCorrectUncfgdAreas(&on);
                // A controller property: the pending properties record
                // carries it, not the schedule's write.
                if (retCode != 0)
                    addFailureRow(retCode, "setPrCorrectUncfgdAreas failed");
                else
                    addSuccessRow(upper(value));
                break;
            }
            case TOKEN_STARTTIME:
                if (start.add(static_cast<int>(*kv))) {
                    tokenAttr = "PR Starttime";
                    // A time the calendar refuses is refused whatever the record.
                    if (isValidStartTime(start.value[0], start.value[1], start.value[2],
                                         start.value[3]) &&
                        !scheduleRecordRead(true))
                        break;
                    setScheduleStart(true, start.value[0], start.value[1], start.value[2],
                                     start.value[3]);
                }
                break;
            case TOKEN_EXCLUDE_VD:
                setPrExcludedVds(value);
                break;
            case TOKEN_DELAY: {
                tokenAttr = "PR delay";
                const int hours = static_cast<int>(*kv);
                if (hours > kMaxPrDelayHours) {
                    addRefusalRow("Invalid value provided! Valid range is from 0 to 65535");
                    break;
                }
                if (static_cast<U32>(hours) > kMaxDelayHours) {
                    addRefusalRow("Invalid Delay");
                    break;
                }
                if (!scheduleRecordRead(true))
                    break;
                retCode = adapter_->setPrExecDelay(
                    hours == 0 ? kContinuous : static_cast<U32>(hours) * kSecondsPerHour);
                addOutcomeRow("setPrExecDelay failed", std::to_string(hours) + " hours");
                break;
            }
            default:
                break;
        }
    }
    endSchedule(true);
    DEBUG_LOG(3, "Exiting StCtPrCp::setPatrolReadSchedule retCode=%d", retCode);
}

// One start time of either schedule, on its fourth value.
void StCtPrCp::setScheduleStart(bool patrolRead, int year, int month, int day, int hour) {
    tokenAttr = patrolRead ? "PR Starttime" : "CC Starttime";
    if (!isValidStartTime(year, month, day, hour)) {
        addRefusalRow("Invalid Time");
        return;
    }
    const tm start = startOf(year, month, day, hour);
    retCode = patrolRead ? adapter_->setPrStartTime(&start) : adapter_->setCcScStartTime(&start);
    if (retCode == kStartBeyondLimit)
        addFailureRow(retCode, "StartTime exceeds the limit");
    else
        addOutcomeRow(patrolRead ? "setPrStartTime failed" : "setCcScStartTime failed",
                      startTimeText(year, month, day, hour));
}

// SSD patrol read needs the controller-properties switch on before the
// schedule record takes the option, so "on" and "onlymixed" write the
// pending properties at once; "off" leaves the switch to the final commit.
void StCtPrCp::setPrIncludeSsds(const std::string& value) {
    tokenAttr = "PR IncludeSSDs";
    if (!scheduleRecordRead(true))
        return;
    U8 current = 0;
    const int read = adapter_->getSSDPrStatus(&current);
    if (read != 0) {
        addFailureRow(read, readfailure::text("the patrol read properties", read));
        return;
    }
    DEBUG_LOG(4, "StCtPrCp::setPrIncludeSsds options now 0x%x", current);
    if (value == "ON" || value == "ONLYMIXED") {
        retCode = adapter_->setSSDPatrolReadState(1);
        // The schedule record is judged by the firmware against the switch
        // written just now: while the command is judged, that write is held
        // back, so there is nothing to read it from yet.
        if (judging_) {
            addOutcomeRow("IncludeSSDs failed", value);
            return;
        }
        adapter_->endCtlrPropUpdate();
        adapter_->beginCtlrPropUpdate();
        if (retCode == 0)
            retCode = adapter_->setSSDPrStatus(value == "ON" ? 1 : 0);
    } else {
        adapter_->setSSDPrStatus(0);
        adapter_->setSSDPatrolReadState(0);
    }
    addOutcomeRow("IncludeSSDs failed", value);
}

void StCtPrCp::setPrExcludedVds(const std::string& value) {
    tokenAttr = "PR ExcludeVD";
    ArrayList<VirtualDisk*>* vds = vdsToExclude();
    if (!vds)
        return;
    if (value == "none") {
        tokenAttr = "PR ExcludeVD(None)";
        if (!scheduleRecordRead(true))
            return;
        const IdList none({});
        retCode = adapter_->setPRSchedExcludedLdList(none.get());
        addOutcomeRow("set PR ExcludeVD failed", "Success");
        return;
    }
    std::vector<U16> ids;
    U8 ldAddedToList = 0;
    for (int j = 0; j < attrs_->count(TOKEN_OBJ_VD); ++j) {
        const int n = static_cast<int>(*attrs_->get(TOKEN_OBJ_VD, j));
        tokenAttr = withNumber("PR ExcludeVD", n);
        if (!raidManager_->isTargetIdValid(static_cast<U8>(n), false)) {
            addRefusalRow("Invalid Vd Number");
            continue;
        }
        VirtualDisk* vd = vdWithDisplayId(vds, n);
        if (!vd) {
            // One number that names no drive spoils the whole list.
            addRefusalRow("Invalid VD Number");
            return;
        }
        ids.push_back(targetIdOf(vd));
        ++ldAddedToList;
    }
    if (ldAddedToList == 0)
        return;
    tokenAttr = "PR ExcludeVD";
    if (!scheduleRecordRead(true))
        return;
    retCode = adapter_->setPRSchedExcludedLdList(IdList(ids).get());
    addOutcomeRow("set PR ExcludeVD failed", "Success");
}

// --- Consistency check

void StCtPrCp::setCcSchedule() {
    DEBUG_LOG(3, "Entering StCtPrCp::setCcSchedule");
    beginSchedule(false);
    U8 intmode = kCcDisabled;
    const int read = scheduleLoad_ != 0 ? scheduleLoad_ : adapter_->getCcSchedMode(&intmode);
    if (read != 0) {
        adapter_->endScheduleUpdate();
        // Without the schedule nothing of the command can be judged.
        json::Object row;
        formOpStat(ctrlID, read, tokenAttr, getfwerrordescription(read), row);
        arrStat.Insert(row);
        endCommandAt(read, opStat);
        DEBUG_LOG(3, "Exiting StCtPrCp::setCcSchedule retCode=%d", read);
        return;
    }
    StartTimeParts start;
    // The exclusion list a mode option writes with it; none until an
    // exclusion option builds one.
    std::vector<U16> ldIdList;
    bool listHeld = false;
    for (int i = 0; i < attrs_->count(); ++i) {
        KeyValue* kv = attrs_->get(i);
        if (!kv)
            continue;
        const std::string value = kv->getValue();
        DEBUG_LOG(4, "StCtPrCp::setCcSchedule key=%d value=%s intmode=%d", kv->getKey(),
                  value.c_str(), intmode);
        switch (kv->getKey()) {
            case TOKEN_MODE: {
                tokenAttr = "CC Mode";
                const std::string mode = upper(value);
                const bool enabling = mode == "SEQ" || mode == "CONC";
                if (intmode == kCcDisabled && enabling && !startTimeFollows(*attrs_, i)) {
                    addFailureRow(-1, "Set start time while enabling CC");
                    retCode = -1;
                    break;
                }
                const U8 code = mode == "OFF"   ? kCcDisabled
                                : mode == "SEQ" ? kCcSequential
                                                : kCcConcurrent;
                if (!scheduleRecordRead(false))
                    break;
                const IdList held(ldIdList);
                retCode = adapter_->setCcSchedMode(code, listHeld ? held.get() : nullptr, nullptr,
                                                   kContinuous);
                if (retCode != 0) {
                    addFailureRow(retCode, "setCcSchedMode failed");
                    break;
                }
                addScheduleRow(mode, "setCcSchedMode failed");
                // What follows is judged by the mode just set in the held
                // record, which goes out with the rest after the last option.
                intmode = code;
                break;
            }
            case TOKEN_STARTTIME:
                if (intmode == kCcDisabled) {
                    if (starttimecount == 0) {
                        tokenAttr = "CC Starttime";
                        addRefusalRow("CC Schedule mode Disabled");
                        starttimecount = 1;
                    }
                    break;
                }
                if (start.add(static_cast<int>(*kv))) {
                    tokenAttr = "CC Starttime";
                    if (isValidStartTime(start.value[0], start.value[1], start.value[2],
                                         start.value[3]) &&
                        !scheduleRecordRead(false))
                        break;
                    setScheduleStart(false, start.value[0], start.value[1], start.value[2],
                                     start.value[3]);
                }
                break;
            case TOKEN_EXCLUDE_VD:
                tokenAttr = "CC ExcludeVD";
                if (intmode == kCcDisabled) {
                    addRefusalRow("CC Schedule mode Disabled");
                    break;
                }
                if (!scheduleRecordRead(false))
                    break;
                setCcExcludedVds(value, intmode, ldIdList, listHeld);
                break;
            case TOKEN_DELAY: {
                tokenAttr = "CC delay";
                if (intmode == kCcDisabled) {
                    addRefusalRow("CC Schedule mode Disabled");
                    break;
                }
                const U32 hours = static_cast<U32>(*kv);
                if (hours > kMaxDelayHours) {
                    addRefusalRow("Invalid Delay");
                    break;
                }
                if (!scheduleRecordRead(false))
                    break;
                retCode =
                    adapter_->setCcScExecDelay(hours == 0 ? kContinuous : hours * kSecondsPerHour);
                addOutcomeRow("setCcScExecDelay failed", std::to_string(hours));
                break;
            }
            default:
                break;
        }
    }
    endSchedule(false);
    DEBUG_LOG(3, "Exiting StCtPrCp::setCcSchedule retCode=%d", retCode);
}

bool StCtPrCp::ccIntervalRead(U32* seconds) {
    const int status = adapter_->getCcSchedExecDelay(seconds);
    if (status == 0)
        return true;
    addFailureRow(status, readfailure::text("the consistency check schedule", status));
    scheduleStopped_ = true;
    return false;
}

// The mode passed is the one the controller holds, so only the list and the
// interval it already has go with it; each accepted number is one write of
// the list as built so far.
void StCtPrCp::setCcExcludedVds(const std::string& value, U8 mode, std::vector<U16>& list,
                                bool& held) {
    ArrayList<VirtualDisk*>* vds = vdsToExclude();
    if (!vds)
        return;
    if (value == "none") {
        tokenAttr = "CC ExcludeVD(None)";
        list.clear();
        held = true;
        U32 seconds = kContinuous;
        if (!ccIntervalRead(&seconds))
            return;
        retCode = adapter_->setCcSchedMode(mode, IdList(list).get(), nullptr, seconds);
        addOutcomeRow("set CC SchedMode failed", "Success");
        return;
    }
    char invalid[64];
    std::snprintf(invalid, sizeof(invalid), "Invalid %s Number", vdWord());
    // Each exclusion option names the whole list.
    list.clear();
    held = false;
    for (int j = 0; j < attrs_->count(TOKEN_OBJ_VD); ++j) {
        const int n = static_cast<int>(*attrs_->get(TOKEN_OBJ_VD, j));
        tokenAttr = withNumber("CC ExcludeVD", n);
        if (!raidManager_->isTargetIdValid(static_cast<U8>(n), false)) {
            addRefusalRow(invalid);
            continue;
        }
        VirtualDisk* vd = vdWithDisplayId(vds, n);
        if (!vd) {
            addRefusalRow(invalid);
            list.clear();
            held = false;
            return;
        }
        list.push_back(targetIdOf(vd));
        held = true;
        U32 seconds = kContinuous;
        // The interval written with the list is the schedule's own: one
        // that cannot be read is never written as continuous instead.
        if (!ccIntervalRead(&seconds))
            return;
        retCode = adapter_->setCcSchedMode(mode, IdList(list).get(), nullptr, seconds);
        if (retCode != 0) {
            addFailureRow(retCode, "set CC SchedMode failed");
            return;
        }
        addScheduleRow("Success", "set CC SchedMode failed");
    }
}
