// What the controller reports of the board and where it sits: the
// manufacturing record, what the host told it about itself, its clock, and
// the versions of its CPLD and PSoC.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

// Calendar numbers as written in the text, with the full year; mfcDate takes off the 2000 when it
// packs them.
struct Date {
    int year = 0, month = 0, day = 0;
};

// "YYYY-MM-DD"; false when the text is not one.
bool parseDate(const std::string& text, Date& out) {
    // The extra %c catches trailing text: "2024-02-06" converts three items, while "2024-02-06x"
    // converts four and is refused. The output may be partly filled on failure, so callers use it
    // only after a true result.
    char tail = 0;
    return std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &out.year, &out.month, &out.day, &tail) ==
               3 &&
           out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 31;
}

// "YYYY-MM-DD hh:mm:ss"; false when the text is not one.
bool parseClock(const std::string& text, std::tm& out) {
    out = std::tm{};
    char tail = 0;
    int year = 0, month = 0;
    // As in parseDate, a seventh converted item means there is text after the seconds, and the
    // whole string is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &out.tm_mday,
                    &out.tm_hour, &out.tm_min, &out.tm_sec, &tail) != 6)
        return false;
    // std::tm counts years from 1900 and months from 0, so 2024-02 is stored as 124 and 1. The
    // checks below use the unshifted numbers.
    out.tm_year = year - 1900;
    out.tm_mon = month - 1;
    // A negative value leaves it to mktime to work out whether daylight saving time applies at
    // that local time.
    out.tm_isdst = -1;
    // The year range also keeps the clock within 32-bit seconds counted from 2000, as 2^32 seconds
    // are a little over 136 years.
    return year >= 2000 && year <= 2135 && month >= 1 && month <= 12 && out.tm_mday >= 1 &&
           out.tm_mday <= 31 && out.tm_hour <= 23 && out.tm_min <= 59 && out.tm_sec <= 59;
}

void checkObjectOf(const Json& value, std::initializer_list<const char*> keys,
                   const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, keys, where);
}

// The manufacturing date word counts years from 2000 in 7 bits.
void checkMfcDate(const Json& obj, const char* key, const std::string& where) {
    // The text check comes first because the date is read below with get<std::string>, which needs
    // a string. An absent date is allowed.
    checkText(obj, key, 10, where);
    const Json& v = member(obj, key);
    Date d;
    // The last year is 2000 + 127, the largest count 7 bits hold; a later one would not fit when
    // mfcDate stores the year.
    if (!v.is_null() && (!parseDate(v.get<std::string>(), d) || d.year < 2000 || d.year > 2127))
        throw ScenarioError(where + "." + key + ": not a date YYYY-MM-DD from 2000 to 2127");
}

void checkManufacturing(const Json& value, const std::string& where) {
    checkObjectOf(value, {"serialNumber", "date", "reworkDate", "revision"}, where);
    checkText(value, "serialNumber", 16, where);
    checkMfcDate(value, "date", where);
    checkMfcDate(value, "reworkDate", where);
    checkText(value, "revision", 8, where);
}

void checkHostInfo(const Json& value, const std::string& where) {
    checkObjectOf(value, {"pciSlot", "serialNumber", "assetTag"}, where);
    checkUnsigned(value, "pciSlot", 0xFF, where);
    checkText(value, "serialNumber", 16, where);
    checkText(value, "assetTag", 32, where);
}

void checkControllerTime(const Json& value, const std::string& where) {
    std::tm t;
    // The type is tested first, so that a number or an object ends in the ScenarioError and not in
    // a failed string conversion.
    if (!value.is_string() || !parseClock(value.get<std::string>(), t))
        throw ScenarioError(where + ": not a time YYYY-MM-DD hh:mm:ss from 2000 to 2135");
}

void checkCpld(const Json& value, const std::string& where) {
    checkObjectOf(value, {"userCode"}, where);
    checkText(value, "userCode", 12, where);
}

void checkPsoc(const Json& value, const std::string& where) {
    checkObjectOf(value, {"firmwareVersion", "hardwareVersion", "partNumber"}, where);
    checkUnsigned(value, "firmwareVersion", 0xFFFF, where);
    checkUnsigned(value, "hardwareVersion", 0xFFFF, where);
    checkText(value, "partNumber", 16, where);
}

KX_MFC_DATE mfcDate(const Json& obj, const char* key) {
    KX_MFC_DATE out;
    // The word is cleared first and filled only from a date that parses, so without one it stays
    // all zero. "2023-12-04" becomes year 23, month 12, day 4.
    std::memset(&out, 0, sizeof(out));
    Date d;
    if (parseDate(text(obj, key), d)) {
        out.year = static_cast<U16>(d.year - 2000);
        out.month = static_cast<U16>(d.month);
        out.day = static_cast<U16>(d.day);
    }
    return out;
}

// One manufacturing record per device (mailbox byte 0); a stored record wins,
// the board's own (device 0) comes from "manufacturing".
U32 readMfcMfg(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
               bool reads) {
    const U8 device = in.mbox.b[0];
    // Device 0 uses the bare record name and the others add their number, so device 2 is looked up
    // as "KX_MFC_MFG.2".
    const std::string name =
        device == 0 ? std::string("KX_MFC_MFG") : "KX_MFC_MFG." + std::to_string(device);
    KX_MFC_MFG mfg;
    // Zeros are the answer when no source applies, as for a device other than 0 without a stored
    // record. Clearing the whole structure also keeps stray stack bytes out of the reply.
    std::memset(&mfg, 0, sizeof(mfg));
    std::vector<U8> stored;
    const Json& board = member(ctrl, "manufacturing");
    if (storedRecord(ctrl, name, sizeof(mfg), stored)) {
        std::memcpy(&mfg, stored.data(), sizeof(mfg));
    } else if (device == 0 && !board.is_null()) {
        mfg.mfgDate = mfcDate(board, "date");
        putText(mfg.sn, sizeof(mfg.sn), text(board, "serialNumber"));
        mfg.reworkDate = mfcDate(board, "reworkDate");
        putText(mfg.rev, sizeof(mfg.rev), text(board, "revision"));
    }
    return answer(c, in, data, reads, &mfg, sizeof(mfg));
}

U32 readHostInfo(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    KX_HOST_INFO host;
    std::memset(&host, 0, sizeof(host));
    std::vector<U8> stored;
    const Json& told = member(ctrl, "hostInfo");
    // A stored record replaces the structured member as a whole; the two are not merged field by
    // field. With neither, the host reads as all zeros.
    if (storedRecord(ctrl, "KX_HOST_INFO", sizeof(host), stored)) {
        std::memcpy(&host, stored.data(), sizeof(host));
    } else if (!told.is_null()) {
        host.pciSlotNumber = static_cast<U8>(num(told, "pciSlot"));
        putText(host.hostSerialNumber, sizeof(host.hostSerialNumber), text(told, "serialNumber"));
        putText(host.assetTag, sizeof(host.assetTag), text(told, "assetTag"));
    }
    return answer(c, in, data, reads, &host, sizeof(host));
}

void checkClockOffset(const Json& value, const std::string& where) {
    // Negative offsets are valid and put the controller's clock behind the host's.
    if (!value.is_number_integer())
        throw ScenarioError(where + ": not a whole number of seconds");
}

// The controller's clock: the host's, moved by the offset the last time
// set left, unless the scenario stops it at a given local time.
std::time_t controllerClock(const Json& ctrl) {
    std::tm fixed;
    const Json& v = member(ctrl, "controllerTime");
    // A fixed time takes precedence over any offset. It is read as local time, the counterpart of
    // localtime_r in readTime, so the same date and time come back out.
    if (v.is_string() && parseClock(v.get<std::string>(), fixed))
        return std::mktime(&fixed);
    const Json& offset = member(ctrl, "clockOffset");
    const std::time_t now = std::time(nullptr);
    return offset.is_number_integer() ? now + offset.get<std::int64_t>() : now;
}

// A time stamp the controller's clock can stand at: a real date from 2000 to
// 2135 and a real time of day.
bool realTimeStamp(const KX_TIME_STAMP& ts) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be known to be 1 to 12 before it is used below as an index into kDays.
    if (ts.year < 2000 || ts.year > 2135 || ts.month < 1 || ts.month > 12 || ts.day < 1 ||
        ts.hour > 23 || ts.min > 59 || ts.sec > 59 || ts.reserved != 0)
        return false;
    // The Gregorian rule matters within the accepted range: 2000 and 2024 have a 29 February, 2100
    // does not.
    const bool leap = (ts.year % 4 == 0 && ts.year % 100 != 0) || ts.year % 400 == 0;
    const int days = kDays[ts.month - 1] + (ts.month == 2 && leap ? 1 : 0);
    return ts.day <= days;
}

// The clock is set to a local time; a stopped clock stays stopped there.
U32 setTime(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    KX_TIME_STAMP ts;
    // The length is checked before the copy, which reads a whole time stamp from the request's
    // data.
    if (!carries(in, sizeof(ts)))
        return status::kFwInvalidParameter;
    std::memcpy(&ts, data, sizeof(ts));
    if (!realTimeStamp(ts))
        return status::kFwInvalidParameter;
    // The writable document is opened only after the stamp has passed its checks, so a refused
    // request changes nothing.
    Json& doc = controllerDoc(s, ctrl);
    char text[32];
    // The text has the form parseClock reads, and is kept as it stands for a stopped clock. Its 19
    // characters and the terminator fit the buffer, since the year has four digits by now.
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", unsigned(ts.year),
                  unsigned(ts.month), unsigned(ts.day), unsigned(ts.hour), unsigned(ts.min),
                  unsigned(ts.sec));
    if (doc.contains("controllerTime")) {
        doc["controllerTime"] = text;
    } else {
        std::tm when;
        // The result needs no test: realTimeStamp has already held every part to limits at least
        // as tight as those of parseClock.
        parseClock(text, when);
        // Only the distance to the host's clock is kept, so the controller's clock runs on from
        // the time set. A time one hour ahead of the host stores 3600, which controllerClock adds
        // to the host's time at each reading.
        doc["clockOffset"] = static_cast<std::int64_t>(std::mktime(&when) - std::time(nullptr));
    }
    s.dirty = true;
    return status::kOk;
}

U32 readTime(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    const std::time_t now = controllerClock(ctrl);
    std::tm local{};
    KX_TIME_STAMP ts;
    std::memset(&ts, 0, sizeof(ts));
    // If the conversion fails, the stamp stays all zero. The additions undo the std::tm offsets, a
    // year count from 1900 and months from 0.
    if (localtime_r(&now, &local)) {
        ts.year = static_cast<U16>(local.tm_year + 1900);
        ts.month = static_cast<U8>(local.tm_mon + 1);
        ts.day = static_cast<U8>(local.tm_mday);
        ts.hour = static_cast<U8>(local.tm_hour);
        ts.min = static_cast<U8>(local.tm_min);
        ts.sec = static_cast<U8>(local.tm_sec);
    }
    return answer(c, in, data, reads, &ts, sizeof(ts));
}

// The clock as firmware seconds from 2000, as the learn schedule counts them.
U32 readTimeSecs(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                 bool reads) {
    // Both read commands start from controllerClock, so the seconds and the time stamp follow the
    // same fixed time or offset.
    const U32 seconds = firmwareTime(controllerClock(ctrl));
    return answer(c, in, data, reads, &seconds, sizeof(seconds));
}

void fillBoard(const Json& ctrl, KX_CTRL_INFO& info) {
    // currentFwTime is replaced only when the scenario or an earlier setTime gave the controller a
    // clock of its own; otherwise the value already in the structure is left alone.
    if (!member(ctrl, "controllerTime").is_null() || !member(ctrl, "clockOffset").is_null())
        info.currentFwTime = firmwareTime(controllerClock(ctrl));
    const Json& cpld = member(ctrl, "cpld");
    putText(info.cpld.userCodeDefinition, sizeof(info.cpld.userCodeDefinition),
            text(cpld, "userCode"));
    const Json& psoc = member(ctrl, "psoc");
    info.pSoC.firmwareVer = static_cast<U16>(num(psoc, "firmwareVersion"));
    info.pSoC.hardwareVer = static_cast<U16>(num(psoc, "hardwareVersion"));
    putText(info.pSoC.partNumber, sizeof(info.pSoC.partNumber), text(psoc, "partNumber"));
}

// Each object ties a controller member to its check. clockOffset is listed although setTime writes
// it itself, so a scenario may also give one.
static ControllerMember manufacturingMember{"manufacturing", checkManufacturing};
static ControllerMember hostInfoMember{"hostInfo", checkHostInfo};
static ControllerMember controllerTimeMember{"controllerTime", checkControllerTime};
static ControllerMember clockOffsetMember{"clockOffset", checkClockOffset};
static ControllerMember cpldMember{"cpld", checkCpld};
static ControllerMember psocMember{"psoc", checkPsoc};
static CtrlInfoFiller boardFiller{fillBoard};

// Of these commands only setTime changes the controller's document; the others build a structure
// on the stack and pass it to answer.
static DcmdRegistration registration{
    {KX_DCMD_CTRL_MFC_MFG_GET, readMfcMfg},
    {KX_DCMD_CTRL_HOST_INFO_GET, readHostInfo},
    {KX_DCMD_CTRL_TIME_GET, readTime},
    {KX_DCMD_CTRL_TIME_SECS_GET, readTimeSecs},
    {KX_DCMD_CTRL_TIME_SET, setTime},
};

// The first board sits in slot 3 of a host that told it its serial number
// and asset tag, and reports its PSoC; the second is a plain board.
static DefaultCapabilityBits hostInfoBit{0, "adapterOperations4", 0x0400};  // supportHostInfo
// One mask carries both capabilities: 0x2400 is 0x2000 and 0x0400 together.
static DefaultCapabilityBits psocBits{0, "adapterOperations6",
                                      0x2400};  // supportPSoCVersionInfo, supportPSoCPartInfo
// The texts keep within the limits of the checks above; the part number, for one, has 15 of its 16
// characters. New values must do so too.
static DefaultControllerPatch firstBoard{0, R"JSON({
  "manufacturing": { "serialNumber": "SKA4012345", "date": "2023-12-04",
                     "reworkDate": "2024-02-06", "revision": "03001" },
  "hostInfo": { "pciSlot": 3, "serialNumber": "7X2KQ43", "assetTag": "RACK12-U07" },
  "psoc": { "firmwareVersion": "0x001A", "hardwareVersion": "0x0003",
            "partNumber": "CY8C4245LQI-483" }
})JSON"};
// The rework date may be left out, as checkMfcDate accepts its absence. This patch gives no
// hostInfo, so unless another source supplies it readHostInfo answers zeros.
static DefaultControllerPatch secondBoard{3, R"JSON({
  "manufacturing": { "serialNumber": "SKB2098765", "date": "2023-08-21", "revision": "02002" }
})JSON"};

}  // namespace

}  // namespace corbelixsim
