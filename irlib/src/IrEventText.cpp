// What an event record of this library says besides its code: its time (the
// system's time-zone offset, plus an hour under daylight saving), the texts
// of its volume, drive, state and progress arguments, and its description
// built from the catalogue text; the shared argument types are formatted by
// the core.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "hbalib/src/core/QjEventText.h"
#include "irlib/src/IrEvents.h"

namespace qjir {

namespace {

std::string ldText(U32 ld) {
    return qjcore::QJArgText(StrArgLd, ld);
}
std::string pdText(U32 pd) {
    return qjcore::QJArgText(StrArgPd, pd);
}
std::string ldStateText(U32 s) {
    return qjcore::QJArgText(StrArgLdState, s);
}
std::string progText(U32 p) {
    return qjcore::QJArgText(StrArgProg, p);
}
std::string propText(const KX_LD_PROPERTIES* p) {
    char t[64];
    std::snprintf(t, sizeof t, "[ID=%02x,cp=%02x,ap=%x,dc=%x,dbgi=%x]", unsigned(p->ldRef.targetId),
                  unsigned(p->currentCachePolicy), unsigned(p->accessPolicy), unsigned(p->diskCachePolicy),
                  unsigned(p->noBGI));
    return t;
}

// This library's own argument types: true when argType is one of them
// (*written: the text was formatted).
bool formatOwn(char* text, size_t size, U8 argType, const char* format, U32 argCount, va_list args,
               bool* written) {
    const auto put = [&](auto... a) {
        qjcore::QJPrintFormat(text, size, format, a...);
        *written = true;
    };
    switch (argType) {
        case KX_EVT_ARGS_LD:
            if (argCount == 1)
                put(ldText(va_arg(args, U32)).c_str());
            return true;
        case KX_EVT_ARGS_LD_LBA_PD_LBA:
            if (argCount == 4) {
                const U32 ld = va_arg(args, U32);
                const U32 pd = va_arg(args, U32);
                const U64 ldLba = va_arg(args, U64);
                const U64 pdLba = va_arg(args, U64);
                put(ldText(ld).c_str(), qjcore::QJLbaText(ldLba), pdText(pd).c_str(),
                    qjcore::QJLbaText(pdLba));
            }
            return true;
        case KX_EVT_ARGS_LD_PROG:
            if (argCount == 2) {
                const U32 ld = va_arg(args, U32);
                put(ldText(ld).c_str(), progText(va_arg(args, U32)).c_str());
            }
            return true;
        case KX_EVT_ARGS_LD_STATE:
            if (argCount == 3) {
                const U32 ld = va_arg(args, U32);
                const U32 previous = va_arg(args, U32);
                const U32 now = va_arg(args, U32);
                put(ldText(ld).c_str(), ldStateText(previous).c_str(), ldStateText(now).c_str());
            }
            return true;
        case KX_EVT_ARGS_PD_LBA_LD:
            if (argCount == 3) {
                const U32 ld = va_arg(args, U32);
                const U32 pd = va_arg(args, U32);
                const U64 lba = va_arg(args, U64);
                put(pdText(pd).c_str(), qjcore::QJLbaText(lba), ldText(ld).c_str());
            }
            return true;
        case KX_EVT_ARGS_PD_PROG:
            if (argCount == 2) {
                const U32 pd = va_arg(args, U32);
                put(pdText(pd).c_str(), progText(va_arg(args, U32)).c_str());
            }
            return true;
        case KX_EVT_ARGS_LD_PROP:
            if (argCount == 3) {
                const U32 ld = va_arg(args, U32);
                const KX_LD_PROPERTIES* previous = va_arg(args, const KX_LD_PROPERTIES*);
                const KX_LD_PROPERTIES* now = va_arg(args, const KX_LD_PROPERTIES*);
                put(ldText(ld).c_str(), propText(now).c_str(), propText(previous).c_str());
            }
            return true;
        case KX_EVT_ARGS_PD_SPARE:
            if (argCount == 2) {
                const U32 pd = va_arg(args, U32);
                (void)va_arg(args, U32);
                put(pdText(pd).c_str(), "global");
            }
            return true;
        case KX_EVT_ARGS_PD_ADDRESS:
            // Not a type of this library.
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- time ------------------------------------------------------------------------------------

// Apart from the HBA library's GetLocalTime: this one takes the system's
// standard offset and a fixed hour of daylight saving, that one the zone's
// offset at the instant.
U64 getLocalTime(U64 seconds) {
    tzset();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    const bool dst = localtime_r(&t, &local) != nullptr && local.tm_isdst > 0;
    const U64 out = seconds - static_cast<U64>(static_cast<S64>(timezone)) + (dst ? 3600 : 0);
    DebugLog("getLocalTime: seconds 0x%llx timezone %ld daylight %d local 0x%llx\n",
             static_cast<unsigned long long>(seconds), static_cast<long>(timezone), dst ? 1 : 0,
             static_cast<unsigned long long>(out));
    return out;
}

U32 GetCurrentTimeStamp() { return qjcore::QJCurrentTimeStamp(getLocalTime); }

U32 GetFwEventTime(U64 milliseconds) { return qjcore::QJFwEventTime(milliseconds, getLocalTime); }

// ---- argument texts ------------------------------------------------------------------------------

void StrArgLd(U32 ld, char* out) {
    KX_EVT_ARG_LD a;
    a.w = ld;
    std::snprintf(out, 32, "LD %02x", unsigned(a.targetId));
}

void StrArgPdState(U32 state, char* out) {
    static const qjcore::QJ_STATE_NAME kNames[] = {
        {0, "UNCONFIGURED_GOOD"}, {1, "UNCONFIGURED_BAD"}, {2, "HOT SPARE"}, {16, "OFFLINE"},
        {17, "FAILED"},           {20, "REBUILD"},         {24, "ONLINE"}};
    qjcore::QJStateText(state, out, kNames);
}

void StrArgLdState(U32 state, char* out) {
    static const qjcore::QJ_STATE_NAME kNames[] = {
        {0, "OFFLINE"}, {1, "PARTIALLY DEGRADED"}, {2, "DEGRADED"}, {3, "OPTIMAL"}};
    qjcore::QJStateText(state, out, kNames);
}

void StrArgProg(U32 progress, char* out) {
    const U32 p = (progress & 0xFFFF) * 10000 / 65535;
    std::snprintf(out, 32, "%d.%02d%%(%ds)", int(p / 100), int(p % 100), int(progress >> 16));
}

// ---- descriptions ------------------------------------------------------------------------------

// Apart from the HBA library's: no size from the caller (the description's
// 127 characters at most), and the volume, progress and spare types of this
// library before the shared ones.
void GenerateDescStr(char* buffer, U8 argType, const char* format, U32 argCount, ...) {
    va_list args;
    va_start(args, argCount);
    qjcore::QJGenerateDescStr(buffer, QJ_IR_DESC_MAX + 1, argType, format, argCount, args,
                              {StrArgPdState, formatOwn});
    va_end(args);
}

}  // namespace qjir
