// Firmware times (schedule starts, learn cycles, the controller clock) count
// seconds from 2000-01-01 00:00:00 of the host's zone taken as standard time.
// The firmware knows nothing of daylight saving, so the host converts and
// corrects for it itself. Shared by the controller data object and the
// simulated firmware, which must agree on the epoch to the second.
#pragma once

#include <ctime>

#include "libmods/PelUtil/TvTypes.h"

// The host time of 2000-01-01 00:00:00 local standard time.
inline time_t y2kTime() {
    tm t{};
    t.tm_mday = 1;
    t.tm_mon = 0;
    t.tm_year = 100;
    t.tm_isdst = 0;
    return mktime(&t);
}

// The local zone's daylight-saving shift in seconds (0 where there is none).
inline time_t getdstInSec() {
    tm standard{};
    standard.tm_mday = 1;
    standard.tm_year = 100;
    standard.tm_isdst = 0;
    tm summer = standard;
    summer.tm_isdst = 1;
    const time_t a = mktime(&standard);
    const time_t b = mktime(&summer);
    return b > a ? b - a : a - b;
}

// A firmware time as the wall-clock time that was typed when it was set: a
// time that lands in daylight saving is shifted back once. False when the
// host cannot convert it (out is then untouched).
inline bool fwTimeToLocal(U32 fwSeconds, tm* out) {
    time_t t = y2kTime() + static_cast<time_t>(fwSeconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return false;
    if (local.tm_isdst == 1) {
        t = y2kTime() + static_cast<time_t>(fwSeconds) - getdstInSec();
        if (!localtime_r(&t, &local))
            return false;
    }
    *out = local;
    return true;
}

// A wall-clock time, taken as standard time whatever its tm_isdst says, as a
// firmware time: 0, -1 when the host cannot convert it, -2 when it lies before
// the epoch or beyond what 32 bits count.
inline int localToFwTime(const tm& local, U32* fwSeconds) {
    tm copy = local;
    copy.tm_isdst = 0;
    const time_t t = mktime(&copy);
    if (t == static_cast<time_t>(-1))
        return -1;
    const long long d = static_cast<long long>(t) - static_cast<long long>(y2kTime());
    if (d < 0 || d > 0xFFFFFFFFLL)
        return -2;
    *fwSeconds = static_cast<U32>(d);
    return 0;
}
