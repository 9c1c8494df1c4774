#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"

namespace bbutext {

const char* const kDayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};

namespace {

template <typename... Args>
std::string format(const char* fmt, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), fmt, args...);
    return buf;
}

// The firmware leaves the name unterminated when it fills all eight bytes.
std::string deviceName(const KX_BBU_DESIGN_INFO& design) {
    const char* p = reinterpret_cast<const char*>(design.deviceName);
    const void* end = std::memchr(p, 0, sizeof(design.deviceName));
    return std::string(p, end ? static_cast<const char*>(end) - p : sizeof(design.deviceName));
}

// Days since 2000-01-01 as a Gregorian date.
void civilFromDays(long days, int& year, int& month, int& day) {
    // Shifted so that years start on March 1 and 400-year eras line up.
    long z = days + 730425;  // 2000-01-01 is day 730425 from 0000-03-01
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

const char* retentionHrs(U8 hours) {
    return hours == 24 ? "24+" : hours == 48 ? "48+" : "12+";
}

const char* serviceLife(U8 life) {
    return life == 3 ? "balanced" : life == 5 ? "best" : "moderate";
}

const char* learnCycleWord(const KX_BBU_MODE& mode) {
    return mode.flags.transparentLearn ? "transparent" : "non-transparent";
}

}  // namespace

bool packModel(const KX_BBU_STATUS& status, const KX_BBU_DESIGN_INFO& design, bool designRead,
               std::string& model) {
    switch (status.batteryType) {
        case KX_BBU_TYPE_NO_BATT:
            model = "NO_BATT";
            return true;
        case KX_BBU_TYPE_IQRU:
            model = "iQRU";
            return true;
        case KX_BBU_TYPE_BBU:
            model = "BBU";
            return true;
        case KX_BBU_TYPE_ZCR_LEGACY:
            model = "ZCR_LEGACY";
            return true;
        case KX_BBU_TYPE_iTQRU3:
            model = "iTQRU3";
            return true;
        case KX_BBU_TYPE_iQRU08:
            if (status.subType == 0) {
                model = "iQRU08";
                return true;
            }
            break;
        default:
            break;
    }
    if (!designRead)
        return false;
    model = deviceName(design);
    return true;
}

std::string packState(int code) {
    switch (code) {
        case BATTERY_STATE_MISSING:
            return "Missing";
        case BATTERY_STATE_OPTIMAL:
            return "Optimal";
        case BATTERY_STATE_FAILED:
            return "Failed";
        case BATTERY_STATE_DEGRADED:
            return "Dgd";
        case 4:
        case 5:
        case 6:
        case 7:
            return "Dgd (Needs Attention)";
        case BATTERY_STATE_UNKNOWN:
            return "Unknown";
        default:
            return "";
    }
}

std::string retentionText(int oem, U8 hours) {
    if (oem == 6 && hours == 0)
        return "N/A";
    if (hours > 48)
        return "48 hours +";
    return format("%d hour(s)", hours);
}

std::string secondsToDate(U32 seconds) {
    if (seconds == 0)
        return "None";
    const bool sinceStart = (seconds >> 24) == 0xFF;
    const U32 value = sinceStart ? seconds & 0x00FFFFFF : seconds;
    const U32 sec = value % 60;
    const U32 min = (value / 60) % 60;
    const U32 hour = (value / 3600) % 24;
    int year = 0, month = 0, day = 0;
    civilFromDays(static_cast<long>(value / 86400), year, month, day);
    if (sinceStart)
        year = 9999;
    return format("%04d/%02d/%02d  %02u:%02u:%02u", year, month, day, hour, min, sec);
}

std::size_t modeListBytes(U32 count) {
    const unsigned long long bytes = 4ULL + 8ULL * count;
    return bytes > kMaxModeListBytes ? kMaxModeListBytes : static_cast<std::size_t>(bytes);
}

std::size_t modeEntriesIn(U32 count, std::size_t bytes) {
    const std::size_t room = bytes < 4 ? 0 : (bytes - 4) / sizeof(KX_BBU_MODE);
    return count < room ? count : room;
}

std::string modeDescription(const KX_BBU_MODE& mode) {
    return format("%s Hrs retention with a %s learn cycle and %s service life.",
                  retentionHrs(mode.retentionTime), learnCycleWord(mode),
                  serviceLife(mode.serviceLife));
}

bool designModeTexts(U8 bbuMode, const KX_BBU_MODE* entries, std::size_t count, std::string& first,
                     std::string& second) {
    if (bbuMode == 0)
        return true;
    for (std::size_t i = 0; i < count; ++i) {
        const KX_BBU_MODE& m = entries[i];
        if (m.bbuModeId != bbuMode)
            continue;
        first = format("%d: %s Hrs retention with a %s learn cycle", bbuMode,
                       retentionHrs(m.retentionTime), learnCycleWord(m));
        second = format("   and %s service life.", serviceLife(m.serviceLife));
        return true;
    }
    return false;
}

bool learnTimeText(U32 fwSeconds, std::string& out) {
    tm local{};
    if (!fwTimeToLocal(fwSeconds, &local) || local.tm_wday < 0 || local.tm_wday > 6 ||
        local.tm_mon < 0 || local.tm_mon > 11)
        return false;
    out = format("%s, %s %d, %d at %.2d:%.2d:%.2d", kDayNames[local.tm_wday],
                 kMonthNames[local.tm_mon], local.tm_mday, local.tm_year + 1900, local.tm_hour,
                 local.tm_min, local.tm_sec);
    return true;
}

std::string learnInterval(U32 periodSeconds) {
    return format("%u Weeks %u Days", periodSeconds / 604800, (periodSeconds / 86400) % 7);
}

bool autoLearnModeText(U8 batteryType, U8 autoLearnModeSupport, U8 mode, bool transparent,
                       std::string& out) {
    const char* enabled = transparent ? "Transparent" : "Enabled";
    if (batteryType == KX_BBU_TYPE_BBU && autoLearnModeSupport == 0) {
        if (mode != KX_BBU_AUTO_LEARN_AUTO)
            return false;
        out = enabled;
        return true;
    }
    if (mode == KX_BBU_AUTO_LEARN_AUTO)
        out = enabled;
    else if (mode == KX_BBU_AUTO_LEARN_WARN)
        out = "Warn via Event";
    else
        out = "Disabled";
    return true;
}

}  // namespace bbutext
