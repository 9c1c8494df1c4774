// The energy-pack settings and learn command. Each setting is one row; a
// failed setting never stops the ones after it.
#include "cli/CpMgmt/CmdPro/energypack/StBbuCp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kMaxLearnDelayHours = 168;
constexpr long kSecondsPerDay = 86400;
constexpr long kSixDays = 518400;

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// may hold.
std::string upper(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The format must take exactly one unsigned long (%lu); text beyond 63 characters is cut off.
std::string formatted(const char* format, unsigned long value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Seconds from now (week day w, h:m:s) to day d at H:00:00, the next time
// it comes; the present hour when it has already begun counts as past.
long secondsUntil(int w, int h, int m, int s, int d, int H) {
    // Whole hours are counted first and the part of the present hour already gone is taken off at
    // the end. Friday 22:30:00 to Monday 3:00 gives ahead = 7 - 5 + 1 = 3, so 2 * 86400 + (24 - 22
    // + 3) * 3600 - 1800 = 189000 seconds, or 52.5 hours.
    const long intoHour = m * 60L + s;
    const int ahead = w == d ? 0 : (w < d ? d - w : 7 - w + d);
    if (ahead == 0) {
        // Same day with the hour still to come: 10:15:30 to 12:00 is 2 * 3600 - 930 = 6270
        // seconds. Otherwise the rest of today, six full days and the hours up to H are added,
        // which lands one week on.
        if (h < H)
            return (H - h) * 3600L - intoHour;
        return (24L - h + H) * 3600L + kSixDays - intoHour;
    }
    return (ahead - 1) * kSecondsPerDay + (24L - h + H) * 3600L - intoHour;
}

}  // namespace

// The index is the week day as tm_wday counts it, Sunday being 0, so the order must not change.
// The names are upper case because process compares them with the output of upper.
const char* const StBbuCp::dayArr1[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

StBbuCp::StBbuCp(U16 /*cpId*/) {}

StBbuCp* StBbuCp::create(U16 ctlType) {
    return createForRaidController<StBbuCp>(ctlType);
}

// The list is newly allocated on each call and no pointer to it is kept here.
ArrayList<unsigned short>* StBbuCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_BBUSET);
    return ids;
}

long StBbuCp::CalcdstInSec() {
    return static_cast<long>(getdstInSec());
}

// Returns -1 without a controller, else the status of the execute call, 0 being success. It
// reports nothing to the user, so callers choose the message. Commands that carry no data pass a
// null buffer.
int StBbuCp::sendCmd(U32 opcode, void* buffer, CpController* cpControllerPtr, U32 bufferSize) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DcmdOxuDpParams request(opcode, 0, 0, 0, static_cast<U8*>(buffer), 0, 0, 0, bufferSize);
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "StBbuCp::sendCmd dcmd=0x%08X status=%d", opcode, status);
    return status;
}

// Fills only the row that matches the status and leaves the other as it was. The key names depend
// on isHm, so process must have read the pack's type before the first row is formed.
void StBbuCp::formOpStat(U8 ctrl, int status, std::string name, std::string text,
                         json::Object& errRow, json::Object& okRow) {
    if (status == 0) {
        okRow.Clear();
        okRow[isHm ? "Hollowmere-Prop" : "BBU-Prop"] = json::String(name);
        okRow["Description"] = json::String(text);
        return;
    }
    errRow.Clear();
    errRow["Ctrl"] = json::Number(static_cast<long>(ctrl));
    errRow["Status"] = json::String("Failed");
    errRow[isHm ? "Hollowmere-Prop" : "Bbu-Prop"] = json::String(name);
    errRow["ErrMsg"] = json::String(text);
    errRow["ErrCd"] = json::Number(static_cast<long>(status));
}

// Writes *seconds only on success. On failure it has already put out the error, so the caller just
// returns the status.
int StBbuCp::getCurrentTime(CpController* cpControllerPtr, U32* seconds) {
    U32 value = 0;
    const int status = sendCmd(KX_DCMD_CTRL_TIME_SECS_GET, &value, cpControllerPtr, sizeof(value));
    if (status != 0) {
        handleOuput(-1, "Failed to get the controller time");
        return status;
    }
    *seconds = value;
    return 0;
}

int StBbuCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StBbuCp::process");
    // The OEM edition is turned away here; ShwMcCp::process has the opposite test and runs only
    // there.
    if (isOEMzr)
        return handleOuput(-1, "Unsupported Command");
    setctrlId(cpControllerPtr);
    const U8 ctrl = getctrlId();
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    // A parsed object of another type, or one without attributes, falls back to the empty list, so
    // count is 0 and the loops below have nothing to do.
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const int count = attrs.count();

    json::Array okRows;
    json::Array errRows;
    int status = 0;
    bool partial = false;
    // A refusal ends the command; the rows of the settings already written
    // are shown with it, so nothing that changed goes unreported.
    auto refuse = [&](const char* message) {
        if (!errRows.Empty())
            arrStat = errRows;
        if (!okRows.Empty())
            objObj[isHm ? "Hollowmere_Set_Prop" : "BBU_Set_Prop"] = okRows;
        if (!okRows.Empty() || !errRows.Empty())
            SplFlag = true;
        handleOuput(-1, message);
        DEBUG_LOG(3, "Exiting StBbuCp::process refused: %s", message);
        return -1;
    };

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return refuse("Memory Allocation Failed");
    rmPtr_ = rm;
    rm->initialize();
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return refuse("Failed to communicate with the controller");
    // No pack is an answer (the firmware says no hardware is present); any
    // other failed read is none, and refuses with its reason.
    bool present = false;
    const int presentRead = adapter->isBBUPresent(&present);
    // The "no hardware" status is let through with present still false, so that the test below can
    // answer with the right name for the pack.
    if (presentRead != 0 && presentRead != OXU_STAT_NO_HW_PRESENT)
        return handleOuput(presentRead, readfailure::text("the energy pack's status", presentRead));
    DEBUG_LOG(4, "StBbuCp::process bbupresent=%d", present ? 1 : 0);
    const bool hmGiven = attrs.count(TOKEN_OBJ_HM) > 0;
    if (!present)
        return refuse(hmGiven ? "Hollowmere not present" : "BBU not present");

    KX_BBU_DESIGN_INFO design;
    std::memset(&design, 0, sizeof(design));
    // The design data is needed only to judge the two mode settings. A failed read therefore
    // refuses only when one of them was asked for; otherwise the data is zeroed and the other
    // settings go on.
    if (sendCmd(KX_DCMD_BBU_GET_DESIGN_INFO, &design, cpControllerPtr, sizeof(design)) != 0) {
        if (attrs.count(TOKEN_BBUMODE) > 0 || attrs.count(TOKEN_BBUAUTOLEARNMODE) > 0)
            return refuse("Get BBU Design Info Failed");
        std::memset(&design, 0, sizeof(design));
    }
    // The current properties are read first because a write sends the whole structure back: fields
    // the user did not name must keep the pack's own values.
    KX_BBU_PROPERTIES props;
    std::memset(&props, 0, sizeof(props));
    if (sendCmd(KX_DCMD_BBU_PROPERTIES_GET, &props, cpControllerPtr, sizeof(props)) != 0)
        return refuse("Get BBU Properties Failed");
    KX_BBU_STATUS pack;
    std::memset(&pack, 0, sizeof(pack));
    if (sendCmd(KX_DCMD_BBU_GET_STATUS, &pack, cpControllerPtr, sizeof(pack)) != 0)
        return refuse("Get BBU Status Failed");
    // Taken from the pack itself, not from the word the user typed. From here on it selects the
    // row names and decides which settings are refused.
    isHm = pack.batteryType == KX_BBU_TYPE_RKPC;
    if (hmGiven && !isHm)
        return refuse("Hollowmere doesn't exist");
    if (!hmGiven && attrs.count(TOKEN_OBJ_BBU) > 0 && isHm)
        return refuse("use /cx/hm");

    int firstFailure = 0;
    // status follows the latest setting while firstFailure keeps the first nonzero result. Results
    // 0, 5, 0 leave status at 0, firstFailure at 5 and partial true, and process then returns 5.
    auto row = [&](int result, const std::string& name, const std::string& okText,
                   const char* failText) {
        json::Object err, ok;
        status = result;
        if (result == 0) {
            formOpStat(ctrl, 0, name, okText, err, ok);
            okRows.Insert(ok);
            return;
        }
        formOpStat(ctrl, result, name, failText, err, ok);
        errRows.Insert(err);
        partial = true;
        if (firstFailure == 0)
            firstFailure = result;
    };
    // props is shared by all settings of the run, so each write also carries the changes made by
    // the ones before it.
    auto writeProps = [&]() {
        return sendCmd(KX_DCMD_BBU_PROPERTIES_SET, &props, cpControllerPtr, sizeof(props));
    };

    // Two passes: every setting is judged before the first is written, so a
    // refused one changes nothing; the second pass writes them in order.
    for (int pass = 0; pass < 2; ++pass) {
        // The checks depend only on the attributes, design, pack and isHm, none of which a write
        // alters, so the second pass judges each setting as the first did. A new check belongs
        // ahead of the judging break and a new write after it.
        const bool judging = pass == 0;
        for (int i = 0; i < count; ++i) {
            KeyValue* kv = attrs.get(i);
            if (!kv)
                continue;
            const U16 key = kv->getKey();
            const U32 value = kv->getIntValue();
            DEBUG_LOG(4, "StBbuCp::process processing subTokenId=%d value32=%d", key, value);
            switch (key) {
                case TOKEN_BBULEARN_INT:
                    if (isHm)
                        return refuse("learnDelayInterval Not supported ");
                    // The limit also keeps the cast below exact, as 168 fits the 8-bit field.
                    if (value > kMaxLearnDelayHours)
                        return refuse(
                            "learnDelayInterval shouldn't be not greater than 168 hours (7days)");
                    if (judging)
                        break;
                    props.learnDelayInterval = static_cast<U8>(value);
                    row(writeProps(), "learnDelayInterval", formatted("%lu hour(s)", value),
                        "BBU set prop failed");
                    break;
                case TOKEN_BBUMODE:
                    // Both must hold: the design reports a nonzero mode and the pack is of the one
                    // type that takes a mode.
                    if (design.bbuMode == 0 || pack.batteryType != KX_BBU_TYPE_iQRU08)
                        return refuse("BBU Mode not supported ");
                    if (value > 255)
                        return refuse("bbuMode range 0-255");
                    if (judging)
                        break;
                    props.bbuMode = static_cast<U8>(value);
                    row(writeProps(), "bbuMode", formatted("%lu", value),
                        "BBUMode set prop failed");
                    break;
                case TOKEN_BBUAUTOLEARNMODE: {
                    // A mode the 8-bit field cannot hold is no mode: cut down,
                    // 256 would switch automatic learning on.
                    if (value > 0xFF)
                        return refuse("Invalid AutoLearn mode.");
                    const U8 mode = static_cast<U8>(value);
                    // Two separate limits: a pack with transparent learns cannot take the warn
                    // mode, and modes above warn are accepted for one battery type only. For
                    // example, a mode of warn + 1 on any other type is refused whatever
                    // transparentLearns says.
                    if ((design.transparentLearns != 0 && mode == KX_BBU_AUTO_LEARN_WARN) ||
                        (mode > KX_BBU_AUTO_LEARN_WARN && pack.batteryType != KX_BBU_TYPE_IQRU))
                        return refuse("Invalid AutoLearn mode.");
                    if (judging)
                        break;
                    props.autoLearnMode = mode;
                    row(writeProps(), "autolearnmode", formatted("%lu", value),
                        "autoLearnmode set prop failed");
                    break;
                }
                // The case has its own braces because it declares initialised variables, which
                // later case labels may not jump over.
                case TOKEN_BBULEARN_STARTTIME: {
                    if (isHm)
                        return refuse("learnStartTime Not supported ");
                    const std::string day = upper(kv->getValue());
                    // OFF stands alone, without an hour, so the index is not moved on and the next
                    // attribute is handled as a setting of its own.
                    if (day == "OFF") {
                        if (judging)
                            break;
                        props.autoLearnMode = KX_BBU_AUTO_LEARN_DISABLED;
                        row(writeProps(), "learnStartTime", "OFF",
                            "startlearntime set prop failed");
                        break;
                    }
                    // The hour is the attribute right after the day. If there is none, hour
                    // becomes -1 and the range check below refuses it.
                    KeyValue* hourKv = attrs.get(i + 1);
                    const long hour =
                        hourKv ? static_cast<long>(std::atol(hourKv->getValue().c_str())) : -1;
                    // Must come before the judging break, so that both passes skip the hour and
                    // never take it for a setting.
                    ++i;  // the hour is used up here
                    if (hour < 0 || hour > 23)
                        return refuse("not valid hour.");
                    int d = -1;
                    for (int k = 0; k < 7; ++k) {
                        if (day == dayArr1[k])
                            d = k;
                    }
                    if (d < 0)
                        return refuse("not valid day.");
                    if (judging)
                        break;
                    // The clock is read only in the writing pass, just before the wait is worked
                    // out from it.
                    U32 clock = 0;
                    const int read = getCurrentTime(cpControllerPtr, &clock);
                    if (read != 0) {
                        DEBUG_LOG(3, "Exiting StBbuCp::process clock read=%d", read);
                        return read;
                    }
                    const time_t base = y2kTime();
                    // The controller's clock counts seconds from the y2kTime base. Adding the base
                    // gives a time_t that localtime_r can split into local week day and hour for
                    // secondsUntil; the base is taken off again before the result is stored in
                    // nextLearnTime.
                    const time_t now = base + static_cast<time_t>(clock);
                    tm local{};
                    localtime_r(&now, &local);
                    time_t next = static_cast<time_t>(static_cast<U32>(
                        now + secondsUntil(local.tm_wday, local.tm_hour, local.tm_min, local.tm_sec,
                                           d, static_cast<int>(hour))));
                    tm nextLocal{};
                    if (localtime_r(&next, &nextLocal) && nextLocal.tm_isdst > 0)
                        next += CalcdstInSec();
                    props.nextLearnTime = static_cast<U32>(next - base);
                    // A start time has an effect on the mode too: naming a day turns automatic
                    // learning on, just as OFF disables it, and this replaces an autolearnmode
                    // given earlier in the same command.
                    props.autoLearnMode = KX_BBU_AUTO_LEARN_AUTO;
                    char text[32];
                    std::snprintf(text, sizeof(text), "%s %02ld", day.c_str(), hour);
                    row(writeProps(), "learnStartTime", text, "startlearntime set prop failed");
                    break;
                }
                case TOKEN_POWERMODE:
                    if (isHm)
                        return refuse("Power Mode Not supported ");
                    if (judging)
                        break;
                    // A direct command with no data: the attribute's value is not used and props
                    // is not written.
                    row(sendCmd(KX_DCMD_BBU_MFG_SLEEP, nullptr, cpControllerPtr),
                        "Power Mode Sleep", "Success", "Set bbu sleep prop failed");
                    break;
                case TOKEN_WRITEACCESS:
                    if (isHm)
                        return refuse("write access Not supported ");
                    if (judging)
                        break;
                    row(sendCmd(KX_DCMD_BBU_MFG_SEAL, nullptr, cpControllerPtr),
                        "set write access to Sealed", "Success", "Set bbu seal prop failed");
                    break;
                // Nothing to judge here, so both kinds of pack take it; only the failure text
                // differs.
                case TOKEN_LEARNJOB:
                    if (judging)
                        break;
                    row(sendCmd(KX_DCMD_BBU_LEARN, nullptr, cpControllerPtr), "Start Learn",
                        "Success",
                        isHm ? "Start Hollowmere learn failed" : "Start bbu learn failed");
                    break;
                // Keys that are not settings, such as the object names tested above, pass through
                // without a row.
                default:
                    break;
            }
        }
    }
    // Failed rows go to the status array and successful ones to the named object, so a mixed run
    // shows both.
    if (!errRows.Empty())
        arrStat = errRows;
    if (!okRows.Empty())
        objObj[isHm ? "Hollowmere_Set_Prop" : "BBU_Set_Prop"] = okRows;
    handleOuput(partial ? 1 : 0, "");
    DEBUG_LOG(3, "Exiting StBbuCp::process status=%d", status);
    // A run with a failed setting fails as a whole, whatever the last one did.
    return partial ? firstFailure : status;
}
