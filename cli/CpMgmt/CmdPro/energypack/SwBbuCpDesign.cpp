// The energy pack's capacity, design and learn-properties reports, and the
// gas-gauge read of one EEPROM word.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"

namespace {

constexpr int kOemWithoutNextLearn = 2;
constexpr int kOemWithoutTimeToFull = 6;
constexpr U16 kTimeUnavailable = 0xFFFF;
constexpr U32 kGasGaugeOpcode = 0x010EE100;  // raw data, set 1: the gas gauge's EEPROM
constexpr U32 kLearnTimeUnknown = 1;
constexpr U32 kLearnCompletedNoTime = 0xFFFFFFFF;

std::string formatted(const char* format, long value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

template <std::size_t N, typename Char>
std::string fieldText(const Char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

template <typename Date>
std::string dateText(const Date& d, int yearBase) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02d/%02d/%d", static_cast<int>(d.day),
                  static_cast<int>(d.month), yearBase + static_cast<int>(d.year));
    return text;
}

// Two characters of a version word, low byte first; "0x0" for a zero word.
std::string versionText(U16 word, bool withPrefix) {
    if (word == 0)
        return "0x0";
    char text[8];
    std::snprintf(text, sizeof(text), withPrefix ? "0x%c%c" : "%c%c", word & 0xFF, word >> 8);
    return text;
}

std::string serialText(U16 stored) {
    // Kept high byte first.
    const unsigned value = ((stored & 0xFF) << 8) | (stored >> 8);
    return formatted("%05ld", value);
}

// Leading blanks and an optional 0x skipped, hexadecimal digits up to the
// first other character; a value past 32 bits reads as one past them, never
// as its low bits.
U64 atoh(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    constexpr U64 kPast32Bits = 0x100000000ull;
    U64 value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + static_cast<U64>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (value >= kPast32Bits)
            return kPast32Bits;
    }
    return value;
}

}  // namespace

void SwBbuCp::printBbuCapInfo() {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuCapInfo");
    int oemCode = 0;
    if (adpPtr && adpPtr->getOem(&oemCode) != 0)
        oemCode = 0;
    arrSuccess.Clear();
    const KX_BBU_CAPACITY_INFO& c = _kx_bbu_capacity_info;
    auto minutes = [](U16 value) {
        return value == kTimeUnavailable ? std::string("Unavailable") : formatted("%ld min", value);
    };
    std::string toFull = minutes(c.averageTimeToFull);
    if (c.averageTimeToFull == 0 && oemCode == kOemWithoutTimeToFull)
        toFull = "N/A ";
    addRow("Relative State of Charge", formatted("%ld%%", c.relativeStateOfCharge));
    addRow("Absolute State of charge", formatted("%ld%%", c.absoluteStateOfCharge));
    addRow("Remaining Capacity", formatted("%ld mAh", c.remainingCapacity));
    addRow("Full Charge Capacity", formatted("%ld mAh", c.fullChargeCapacity));
    addRow("Run time to empty", minutes(c.runTimeToEmpty));
    addRow("Average time to empty", minutes(c.averageTimeToEmpty));
    addRow("Average Time to full", toFull);
    addRow("Cycle Count", formatted("%ld", c.cycleCount));
}

void SwBbuCp::printBbuDesignInfo() {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuDesignInfo");
    const KX_BBU_DESIGN_INFO& d = _kx_bbu_design_info;
    const std::string batteryFru =
        _kx_mfc_mfg_2.batteryFRU[0] ? fieldText(_kx_mfc_mfg_2.batteryFRU) : "N/A";
    const std::string moduleFru = _kx_mfc_mfg_2.rkpFRU[0] ? fieldText(_kx_mfc_mfg_2.rkpFRU) : "N/A";
    if (_kx_bbu_status.batteryType == KX_BBU_TYPE_RKPC) {
        addRow("Date of Manufacture", dateText(d.mfgDate, 0));
        addNumRow("Serial Number", d.serialNumber);
        addRow("Manufacture Name", fieldText(d.mfgName));
        addRow("Design Capacity", formatted("%ld J", d.designCapacity));
        addRow("Device Name", fieldText(d.deviceName));
        addRow("rkpFru", moduleFru);
        U64 bad = 0, total = 0;
        std::string flash = "N/A";
        if (adpPtr && adpPtr->adpFlashErase(&bad, false, &total) == 0) {
            char text[64] = {0};
            ConvertSizetoUnits(total, text);
            flash = text;
        }
        addRow("Hollowmere Flash Size", flash);
        const std::pair<bool, const KX_BBU_VPD_INFO*> parts[] = {
            {stat_kx_rkp_vpd, &_kx_tfm_vpd_info}, {stat_kx_scap_vpd, &_kx_scap_vpd_info}};
        for (int i = 0; i < 2; ++i) {
            if (!parts[i].first)
                continue;
            const KX_BBU_VPD_INFO_FIXED& v = parts[i].second->fixed;
            const std::string p = i == 0 ? "rkp" : "scap";
            addRow(p + "BatversionNo", versionText(v.BATversionNo, true));
            addRow(p + "SerialNo", serialText(v.serialNo));
            addRow(p + " Date of Manufacture", dateText(v.dateOfMfg, 1980));
            addRow(p + "PcbAssmNo", fieldText(v.pcbAssmNo));
            // The capacitor pack's PCB version goes without its prefix.
            addRow(p + "PCBversionNo", versionText(v.PCBversionNo, i == 0));
            addRow(p + "BatPackAssmNo", fieldText(v.batPackAssmNo));
        }
    } else {
        addRow("Date of Manufacture", dateText(d.mfgDate, 0));
        addRow("Design Capacity", formatted("%ld mAh", d.designCapacity));
        addRow("Design Voltage", formatted("%ld mV", d.designVoltage));
        addNumRow("Specification Info", d.specificationInfo);
        addNumRow("Serial Number", d.serialNumber);
        addRow("Pack Stat Configuration", formatted("%0lX", d.packStatConfiguration));
        addRow("Manufacture Name", fieldText(d.mfgName));
        addRow("Device Name", fieldText(d.deviceName));
        addRow("Device Chemistry",
               d.deviceChemistry[0] ? "0x" + fieldText(d.deviceChemistry) : "N/A");
        addRow("Battery FRU", batteryFru);
        addNumRow("Transparent Learn", d.transparentLearns);
        addNumRow("App Data", d.appData);
    }
    if (d.moduleVersion[0])
        addRow("Module Version", fieldText(d.moduleVersion));
    if (stat_kx_bbu_design_info_ext && _kx_bbu_design_info_ext.ppid[0]) {
        std::string vendor;
        for (U8 byte : _kx_bbu_design_info_ext.ppid)
            vendor += std::isprint(byte) ? static_cast<char>(byte) : ' ';
        addRow("Vendor Info", vendor);
    }
    storeSection(isHm ? "Design_Info" : "BBU_Design_Info");
}

void SwBbuCp::printBbuProperties() {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuProperties");
    if (!stat_kx_bbu_properties)
        return;
    const KX_BBU_PROPERTIES& p = _kx_bbu_properties;
    const bool scheduled =
        p.autoLearnMode == KX_BBU_AUTO_LEARN_AUTO || p.autoLearnMode == KX_BBU_AUTO_LEARN_WARN;
    const std::string date = scheduled ? bbutext::secondsToDate(p.nextLearnTime) : "None";
    char text[128];
    if (p.autoLearnMode == KX_BBU_AUTO_LEARN_DISABLED)
        addRow("Auto Learn Period", "None");
    else {
        std::snprintf(text, sizeof(text), "%ud (%u seconds)", p.autoLearnPeriod / 86400,
                      p.autoLearnPeriod);
        addRow("Auto Learn Period", text);
    }
    if (oem != kOemWithoutNextLearn) {
        if (p.autoLearnMode != KX_BBU_AUTO_LEARN_DISABLED && p.nextLearnTime != 0)
            std::snprintf(text, sizeof(text), "%s (%u seconds)", date.c_str(), p.nextLearnTime);
        else
            std::snprintf(text, sizeof(text), "%s ", date.c_str());
        addRow("Next Learn time", text);
    }
    addRow("Learn Delay Interval", formatted("%ld hour(s)", p.learnDelayInterval));
    const char* mode = p.autoLearnMode == KX_BBU_AUTO_LEARN_AUTO
                           ? (_kx_bbu_design_info.transparentLearns ? "Transparent" : "Enabled")
                       : p.autoLearnMode == KX_BBU_AUTO_LEARN_WARN ? "Warn via Event"
                                                                   : "Disabled";
    addRow("Auto-Learn Mode", mode);
    if (p.lastSuccessfulLearnTime != 0) {
        std::string last;
        if (p.lastSuccessfulLearnTime == kLearnTimeUnknown)
            last = "Unknown";
        else if (p.lastSuccessfulLearnTime == kLearnCompletedNoTime)
            last = "Completed, time unknown";
        else if (bbutext::learnTimeText(p.lastSuccessfulLearnTime, last))
            last = "Completed, " + last;
        addRow("Last Successful Learn Time", last);
    }
    if (_kx_bbu_status.batteryType == KX_BBU_TYPE_iQRU08 && _kx_bbu_design_info.bbuMode != 0)
        addRow("BBU Mode", formatted("%ld", p.bbuMode));
    storeSection(isHm ? "Properties" : "BBU_Properties");
}

int SwBbuCp::printGaugeEEPData(CpController* cp, ParsedObject* cmd) {
    DEBUG_LOG(3, "Entering SwBbuCp::printGaugeEEPData");
    auto* object = dynamic_cast<CmdObject*>(cmd);
    KeyValuePairList none;
    KeyValueAdapter attrs(object && object->getAttributeList() ? *object->getAttributeList() : none);
    KeyValue* offsetKv = attrs.get(TOKEN_OFFSET, 0);
    KeyValue* countKv = attrs.get(TOKEN_NUMBYTES, 0);
    // Both values are needed: a read of an unnamed place is not sent.
    if (!offsetKv || !countKv) {
        opStat = "Both Offset and Numbytes must be given.";
        return -1;
    }
    // The offset is a 16-bit field of the request: a larger one would read
    // another place of the EEPROM.
    const U64 typedOffset = atoh(offsetKv->getValue());
    if (typedOffset > 0xFFFF) {
        opStat = "Invalid value";
        return -1;
    }
    const U16 offset = static_cast<U16>(typedOffset);
    const U32 count = static_cast<U32>(std::strtoul(countKv->getValue().c_str(), nullptr, 10));
    Controller* controller = cp ? cp->getController() : nullptr;
    if (!controller) {
        opStat = "BBU GasGuage not supported.";
        return -1;
    }
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = 1;
    mbox.s[2] = offset;
    mbox.w[2] = count;
    U8 buffer[9] = {0};
    DcmdOxuDpPrvParams request(kGasGaugeOpcode, mbox, buffer, sizeof(buffer), 0, 0, sizeof(buffer));
    const int status = controller->execute(&request);
    DEBUG_LOG(4, "SwBbuCp::printGaugeEEPData offset=0x%X count=%u status=%d", offset, count, status);
    if (status != 0) {
        opStat = "BBU GasGuage not supported.";
        return status;
    }
    const int value = buffer[7] | (buffer[8] << 8);
    addRow("Data Received (in decimal) = ", formatted(" %ld", value));
    storeSection("GasGauge");
    return 0;
}

int SwBbuCp::handleGetBbuDesignInfo(CpController*) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleGetBbuDesignInfo");
    if (stat_kx_bbu_design_info)
        printBbuDesignInfo();
    return 0;
}

int SwBbuCp::handleGetBbuProperties(CpController*) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleGetBbuProperties");
    printBbuProperties();
    return 0;
}

int SwBbuCp::handleGetGasGaugeEEPData(CpController* cpControllerPtr, ParsedObject* cmd) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleGetGasGaugeEEPData");
    return printGaugeEEPData(cpControllerPtr, cmd);
}
