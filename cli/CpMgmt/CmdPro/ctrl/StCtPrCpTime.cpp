// The controller's clock, its personality and the firmware's debug
// variables, as options of the controller set command. The clock is sent
// as a record of its own; a personality change ends the command.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace {

// The earliest year accepted; 2000 itself passes.
constexpr int kFirstYear = 2000;
// The time option is followed by its hour, minute and second.
constexpr int kClockParts = 3;
// The codes handed to setPersonality. None of them is 0, so setControllerPersonality can use 0 to
// mean that the word was not recognised.
constexpr U16 kPersonalityRaid = 1;
constexpr U16 kPersonalityHba = 2;
constexpr U16 kPersonalityJbod = 8;
// The variant whose JBOD personality is named eHBA.
constexpr int kOemMorv = 2;
constexpr U8 kStatusPersonalityNotNow = 118;

// Inclusive, so variable 128 is still accepted and 129 is refused.
constexpr U16 kMaxDebugVar = 128;
constexpr U8 kDebugSet = 1;
constexpr U8 kDebugClear = 2;
constexpr U8 kDebugClearAll = 3;
constexpr U8 kDebugDump = 4;

// Text for the success row. The clear-all option has no word here because it cannot be typed as a
// number; it is reached through the reset option, which reports "RESET" itself.
const char* debugValueText(U8 option) {
    switch (option) {
        case kDebugSet:
            return "SET";
        case kDebugClear:
            return "CLEAR";
        case kDebugDump:
            return "DUMP";
        default:
            return "";
    }
}

}  // namespace

// Returns true when the token is one of the three, even if the handler then failed, and false
// without touching anything when it is not.
bool StCtPrCp::handleTimeDebugProps(U16 subTokenId) {
    switch (subTokenId) {
        case TOKEN_TIME:
            setControllerTime();
            return true;
        case TOKEN_PERSONALITY:
            setControllerPersonality();
            return true;
        case TOKEN_DEBUG:
            setFirmwareDebugOption();
            return true;
        default:
            return false;
    }
}

// Takes the clock either from the host or from the typed date and the three options after it,
// checks it, and sends it to the controller in its own request. Nothing is sent when a check
// refuses the value.
void StCtPrCp::setControllerTime() {
    DEBUG_LOG(3, "Entering StCtPrCp::setControllerTime");
    tokenAttr = "Time";
    KX_TIME_STAMP timeStamp;
    // Clears the whole record, so any byte that is not filled in below goes out as zero.
    std::memset(&timeStamp, 0, sizeof(timeStamp));
    int yy = 0, mm = 0, dd = 0, hh = 0, min = 0, sec = 0;
    if (value8 == "SYSTEMTIME") {
        tokenAttr = "systemtime";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // If the conversion fails, the year stays 0 and the check against 2000 further down
        // refuses the command, so a half-filled time is not sent. tm_year counts from 1900 and
        // tm_mon from 0, hence the two corrections.
        if (localtime_r(&now, &local)) {
            yy = local.tm_year + 1900;
            mm = local.tm_mon + 1;
            dd = local.tm_mday;
            hh = local.tm_hour;
            min = local.tm_min;
            sec = local.tm_sec;
        }
    } else {
        const int date = static_cast<int>(value32);
        int* parts[kClockParts] = {&hh, &min, &sec};
        // Reads the options by position. The bound stops it at the last one given, and parts that
        // are missing stay 0, so a date followed only by an hour means that hour sharp.
        for (int i = 0; i < kClockParts && counter + 1 < attr_count; ++i) {
            ++counter;  // the loop goes on after the clock's last part
            KeyValue* part = attrs_->get(counter);
            *parts[i] = part ? static_cast<int>(static_cast<unsigned int>(*part)) : 0;
        }
        // The date is one decimal number, year first: 20240315 gives 2024, then 315 / 100 = 3 for
        // the month and 15 for the day. Month and day cannot exceed 99, so they fit their
        // eight-bit fields, while the year can outgrow its field and is checked below.
        yy = date / 10000;
        mm = (date % 10000) / 100;
        dd = date % 100;
    }
    DEBUG_LOG(4, "StCtPrCp::setControllerTime %d-%d-%d %d:%d:%d", yy, mm, dd, hh, min, sec);
    if (yy < kFirstYear) {
        addFailureRow(-1, "Year should be greater than or equal to 2000");
        addFailureRow(-1, "controller set time failed");
        return;
    }
    // The controller judges the date and the clock time itself, but only
    // as they reach it: a year or a clock part its field cannot hold would
    // arrive cut down (hour 256 as midnight), so it is refused here.
    if (yy > 0xFFFF || hh > 0xFF || min > 0xFF || sec > 0xFF) {
        addFailureRow(-1, "Invalid value");
        addFailureRow(-1, "controller set time failed");
        return;
    }
    timeStamp.year = static_cast<U16>(yy);
    timeStamp.month = static_cast<U8>(mm);
    timeStamp.day = static_cast<U8>(dd);
    timeStamp.hour = static_cast<U8>(hh);
    timeStamp.min = static_cast<U8>(min);
    timeStamp.sec = static_cast<U8>(sec);
    // The request carries a pointer to the local record, so the record has to stay alive and
    // unchanged until execute has returned.
    DcmdOxuDpParams request(KX_DCMD_CTRL_TIME_SET, 0, 0, 0, reinterpret_cast<U8*>(&timeStamp),
                            sizeof(timeStamp), 0, 0);
    retCode = controller_->execute(&request);
    splFlagAlreadHandled = true;
    DEBUG_LOG(4, "StCtPrCp::setControllerTime status=%d", retCode);
    if (retCode != 0) {
        addFailureRow(retCode, firmwareTextOr(retCode, "controller set time failed"));
        return;
    }
    // Built from the record that was sent, not from the typed text, so the row shows the values as
    // the controller received them, for example 2024/03/15 08:05:00.
    char text[100];
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", timeStamp.year,
                  timeStamp.month, timeStamp.day, timeStamp.hour, timeStamp.min, timeStamp.sec);
    addSuccessRow(text);
    DEBUG_LOG(3, "Exiting StCtPrCp::setControllerTime");
}

// The personality is the command's last word: its result is printed here
// and the attribute loop ends.
void StCtPrCp::setControllerPersonality() {
    DEBUG_LOG(3, "Entering StCtPrCp::setControllerPersonality");
    tokenAttr = "Set Personality";
    U16 personality = 0;
    if (value8 == "RAID")
        personality = kPersonalityRaid;
    else if (value8 == "HBA")
        personality = kPersonalityHba;
    else if (value8 == "JBOD" || value8 == "EHBA")
        personality = kPersonalityJbod;
    // JBOD and EHBA stand for the same code, but each variant accepts only its own word: with OEM
    // at 2 that is EHBA, otherwise it is JBOD. An unknown word still has personality 0 and is
    // refused here too.
    if (personality == 0 || (value8 == "JBOD" && OEM == kOemMorv) ||
        (value8 == "EHBA" && OEM != kOemMorv)) {
        retCode = -1;
        partialErr = true;
        // Moves the counter to the end so that no later option is worked on.
        counter = attr_count;
        handleOuput(-1, "Invalid input");
        return;
    }
    splFlagAlreadHandled = true;
    U8 supportPersonality = 0;
    // A failed query is treated like a missing capability. The value is only looked at when the
    // query returned 0.
    if (adapter_->getsupportPersonalityChange(&supportPersonality) != 0 ||
        supportPersonality != 1) {
        addFailureRow(-1, "Controller does not support setting personality");
        return;
    }
    retCode = adapter_->setPersonality(personality);
    DEBUG_LOG(4, "StCtPrCp::setControllerPersonality value=%d status=%d", personality, retCode);
    if (retCode == 0) {
        addSuccessRow(value8);
    } else if (retCode == OXU_STAT_OK_REBOOT_REQUIRED) {
        // A change that takes effect after a reboot is a success. The status is set to 0 before
        // the output, because the success rows are published only for 0.
        retCode = 0;
        addSuccessRow(value8 + " (Reboot the system for the change to take effect.)");
    } else if (retCode == kStatusPersonalityNotNow) {
        addFailureRow(retCode, value8 + " (The requested operation is not possible at this time.)");
    } else {
        addFailureRow(retCode, getfwerrordescription(retCode));
    }
    // The rows gathered so far are moved into the output here, since this handler prints the
    // result itself. Failure rows are passed on whatever the status is.
    if (!arrErr.Empty())
        arrStat = arrErr;
    if (!arrSuccess.Empty() && retCode == 0)
        objObj["Controller Properties"] = arrSuccess;
    counter = attr_count;
    handleOuput(retCode, opStat);
    DEBUG_LOG(3, "Exiting StCtPrCp::setControllerPersonality");
}

// Adds a row with Ctrl, Status and, if there is one, Description. It goes to the error array and
// marks the command as partly failed, so it is for failures only.
void StCtPrCp::addDebugRow(const char* status, const std::string& description) {
    json::Object row;
    row["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    row["Status"] = json::String(status);
    if (!description.empty())
        row["Description"] = json::String(description);
    arrErr.Insert(row);
    partialErr = true;
}

void StCtPrCp::setFirmwareDebugOption() {
    DEBUG_LOG(3, "Entering StCtPrCp::setFirmwareDebugOption");
    tokenAttr = "FW Debug Option";
    U16 debugType = 0;
    U8 debugOption = 0;
    U64 debugLevel = 0;
    U32 addrLow = 0, addrHigh = 0;
    KeyValue* type = attrs_->get(TOKEN_RAID_TYPE, 0);
    // Without a variable there is only the reset left to do. If neither is given, the handler
    // leaves without a row. If both are given, the variable wins and the reset is not looked at.
    if (!type && (*attrs_)(TOKEN_RESET) == 0)
        return;
    if (type) {
        // Both numbers are judged whole, before they are narrowed to their
        // fields: 65536 is not variable 0, nor 257 option 1.
        const U32 typedType = type->getIntValue();
        KeyValue* option = attrs_->get(TOKEN_OPTION, 0);
        const U32 typedOption = option ? option->getIntValue() : 0;
        KeyValue* level = attrs_->get(TOKEN_LEVEL, 0);
        // Clearing everything must be asked for with reset, so option 3 is refused as a number. A
        // level makes no sense when a variable is cleared, so that pair is refused as well.
        if (typedOption == kDebugClearAll || typedType > kMaxDebugVar || typedOption > kDebugDump ||
            (level && typedOption == kDebugClear)) {
            retCode = -1;
            addDebugRow("Failed", "Invalid Input Parameter");
            return;
        }
        debugType = static_cast<U16>(typedType);
        debugOption = static_cast<U8>(typedOption);
        if (level) {
            std::string debugStr = level->getValue();
            // A level that is not wholly a hexadecimal number is never sent.
            if (!ConvertHex(debugStr.data(), &addrLow, &addrHigh)) {
                retCode = -1;
                addDebugRow("Failed", "Given String is not a valid number!");
                return;
            }
            // The high half is widened before the shift, because shifting a 32-bit value by 32 is
            // undefined. Halves of 0x1 and 0xFF give 0x1000000FF.
            debugLevel = (static_cast<U64>(addrHigh) << 32) + addrLow;
        }
    } else {
        // Type and level keep their 0 for the reset.
        debugOption = kDebugClearAll;
    }
    const int status = adapter_->setFirmwareDebug(debugType, debugOption, debugLevel);
    DEBUG_LOG(4, "StCtPrCp::setFirmwareDebugOption type=%d option=%d level=0x%llx status=%d",
              debugType, debugOption, static_cast<unsigned long long>(debugLevel), status);
    if (status != 0) {
        retCode = status;
        // The firmware's text goes into the Status column and the description is left out. The
        // temporary string behind c_str() lives until the call ends, which is long enough because
        // addDebugRow copies it into the row.
        addDebugRow(firmwareTextOr(status, "Failed").c_str(), "");
        return;
    }
    retCode = 0;
    addSuccessRow(type ? debugValueText(debugOption) : "RESET");
    DEBUG_LOG(3, "Exiting StCtPrCp::setFirmwareDebugOption");
}
