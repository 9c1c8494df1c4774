// Description texts of event records: a catalogue format filled with the
// texts of the record's typed arguments.
#include "hbalib/src/core/QjEventText.h"

#include <cstdio>
#include <string>

#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjcore {

namespace {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string pdText(U32 pd) {
    return QJArgText(StrArgPd, pd);
}

std::string bytesText(const U8* bytes, U32 count) {
    std::string out;
    for (U32 i = 0; i < count; ++i)
        out += formatText(" %02x", bytes[i]);
    return out;
}

// Seconds from 1970-01-01 to 2000-01-01.
constexpr U64 kEpoch2000 = 946684800;

}  // namespace

U32 QJCurrentTimeStamp(QJLocalTime localTime) {
    return static_cast<U32>(localTime(static_cast<U64>(hvk::hvkTime())) - kEpoch2000);
}

U32 QJFwEventTime(U64 milliseconds, QJLocalTime localTime) {
    if (milliseconds > 0xFFFFFFFFull)
        return static_cast<U32>(localTime(milliseconds / 1000) - kEpoch2000);
    if (milliseconds == 0)
        return 0;
    // A time since power-on is marked by the top byte.
    return static_cast<U32>(milliseconds) | 0xFF000000u;
}

U32 QJDiscoveryEventCode(U32 status) {
    static const struct {
        U32 bit, code;
    } kBits[] = {{0x1, 119},  {0x2, 120},   {0x4, 121},   {0x10, 123},   {0x20, 124},  {0x40, 125},
                 {0x80, 126}, {0x100, 127}, {0x200, 128}, {0x1000, 129}, {0x2000, 130}};
    for (const auto& b : kBits)
        if (status & b.bit)
            return b.code;
    return 0;
}

void StrArgPd(U32 pd, char* out) {
    KX_EVT_ARG_PD a;
    a.w = pd;
    std::snprintf(out, 32, "PD %02x(e%d/s%d)", unsigned(a.deviceId), int(a.enclIndex), int(a.slotNumber));
}

bool QJGenerateDescStr(char* buffer, size_t size, U8 argType, const char* format, U32 argCount,
                       va_list args, const QJ_EVENT_TEXT_HOOKS& hooks) {
    if (buffer == nullptr || size == 0 || format == nullptr)
        return false;
    bool written = false;
    if (!hooks.ownTypes || !hooks.ownTypes(buffer, size, argType, format, argCount, args, &written))
        QJFormatEventText(buffer, size, argType, format, argCount, args, hooks);
    return true;
}

bool QJFormatEventText(char* buffer, size_t size, U8 argType, const char* format, U32 argCount, va_list args,
                       const QJ_EVENT_TEXT_HOOKS& hooks) {
    auto stateText = [&](U32 state) { return QJArgText(hooks.pdState, state); };
    switch (argType) {
        case KX_EVT_ARGS_CDB_SENSE: {
            if (argCount != 2)
                return false;
            const U32 pd = va_arg(args, U32);
            const U8* block = va_arg(args, const U8*);
            const U32 cdbLength = block[4] > 16 ? 16 : block[4];
            const U32 senseLength = block[5] > 64 ? 64 : block[5];
            QJPrintFormat(buffer, size, format, pdText(pd).c_str(),
                          bytesText(block + 8, cdbLength).c_str(),
                          bytesText(block + 24, senseLength).c_str());
            return true;
        }
        case KX_EVT_ARGS_PD:
            if (argCount != 1)
                return false;
            QJPrintFormat(buffer, size, format, pdText(va_arg(args, U32)).c_str());
            return true;
        case KX_EVT_ARGS_PD_LBA: {
            if (argCount != 2)
                return false;
            const U32 pd = va_arg(args, U32);
            QJPrintFormat(buffer, size, format, pdText(pd).c_str(), QJLbaText(va_arg(args, U64)));
            return true;
        }
        case KX_EVT_ARGS_PD_STATE: {
            if (argCount != 3)
                return false;
            const U32 pd = va_arg(args, U32);
            const U32 previous = va_arg(args, U32);
            const U32 now = va_arg(args, U32);
            QJPrintFormat(buffer, size, format, pdText(pd).c_str(), stateText(previous).c_str(),
                          stateText(now).c_str());
            return true;
        }
        case KX_EVT_ARGS_PD_INDEX: {
            if (argCount != 2)
                return false;
            const U32 index = va_arg(args, U32);
            const U32 value = va_arg(args, U32);
            QJPrintFormat(buffer, size, format, formatText("%x", index).c_str(), int(value));
            return true;
        }
        case KX_EVT_ARGS_PD_LBA_LBA: {
            if (argCount != 3)
                return false;
            const U32 pd = va_arg(args, U32);
            const U64 first = va_arg(args, U64);
            const U64 second = va_arg(args, U64);
            QJPrintFormat(buffer, size, format, pdText(pd).c_str(), QJLbaText(first),
                          QJLbaText(second));
            return true;
        }
        case KX_EVT_ARGS_PD_ADDRESS: {
            if (argCount != 2)
                return false;
            const U32 pd = va_arg(args, U32);
            const KX_PD_ADDRESS* a = va_arg(args, const KX_PD_ADDRESS*);
            const std::string address =
                formatText("EnclPd: %02x, ScsiType: %x, SasAddr: %llx,%llx", unsigned(a->enclDeviceId),
                           unsigned(a->scsiDevType), static_cast<unsigned long long>(a->sasAddr[0]),
                           static_cast<unsigned long long>(a->sasAddr[1]));
            QJPrintFormat(buffer, size, format, pdText(pd).c_str(), address.c_str());
            return true;
        }
        case KX_EVT_ARGS_PD_PATHINFO: {
            if (argCount != 3)
                return false;
            const U32 pd = va_arg(args, U32);
            const U32 path = va_arg(args, U32);
            const U64 sas = va_arg(args, U64);
            const std::string text =
                formatText("Path: %d (PD: %s SasAddr: %s)", int(path), pdText(pd).c_str(),
                           formatText("%llx", static_cast<unsigned long long>(sas)).c_str());
            QJPrintFormat(buffer, size, format, text.c_str());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qjcore
