// The energy pack's status report: type, readings and state, one row for
// each firmware-status bit, and the gas gauge with its charge readings.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

std::string formatted(const char* format, long value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string fieldText(const U8* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// The state texts of the status report (the summary row words them apart).
std::string stateText(int code) {
    switch (code) {
        case 0:
            return "Missng";
        case 1:
            return "Optimal";
        case 2:
            return "Failed";
        case 3:
            return "Learning";
        case 4:
        case 5:
        case 6:
        case 7:
            return "Dgrd-NdAtn";
        case 8:
            return "Dgrd-Charging";
        case 9:
            return "Dgrd-Comm Fail";
        case 255:
            return "Unknown";
        default:
            return "";
    }
}

const char* chargerText(U16 status) {
    static const char* const chargeStatStr[] = {"Off", "Complete", "In Progress"};
    return status < 3 ? chargeStatStr[status] : "Unknown";
}

}  // namespace

int SwBbuCp::getBbuGetOem(int& oemCode) {
    int read = oemCode;
    if (adpPtr && adpPtr->getOem(&read) == 0)
        oemCode = read;
    DEBUG_LOG(3, "Entering SwBbuCp::getBbuGetOem oem=%d", oemCode);
    return 0;
}

void SwBbuCp::addRow(const std::string& property, const std::string& value) {
    formOpStat(0, property, value, "");
    arrSuccess.Insert(objResp);
}

void SwBbuCp::addNumRow(const std::string& property, int value) {
    formNumOpStat(0, property, value, "");
    arrSuccess.Insert(objResp);
}

void SwBbuCp::storeSection(const char* name) {
    objObj[name] = arrSuccess;
    arrSuccess.Clear();
    outputStr.clear();
}

void SwBbuCp::printBbuStatus(CpController* cp) {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuStatus");
    outputStr.clear();
    const U8 type = _kx_bbu_status.batteryType;
    const U8 subType = _kx_bbu_status.subType;
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    if (!adpPtr || adpPtr->getControllerInfo(&info) != 0)
        return;

    std::string typeText;
    switch (type) {
        case KX_BBU_TYPE_NO_BATT:
            typeText = "No_Batt";
            break;
        case KX_BBU_TYPE_IQRU:
            typeText = "iQRU";
            break;
        case KX_BBU_TYPE_BBU:
            typeText = "BBU";
            break;
        case KX_BBU_TYPE_ZCR_LEGACY:
            typeText = "Zcr_Legacy";
            break;
        case KX_BBU_TYPE_iTQRU3:
            typeText = "iTQRU3";
            break;
        default:
            if (type == KX_BBU_TYPE_iQRU08 && subType == 0)
                typeText = "iQRU08";
            else if (stat_kx_bbu_design_info)
                typeText = fieldText(_kx_bbu_design_info.deviceName,
                                     sizeof(_kx_bbu_design_info.deviceName));
            break;
    }
    addRow("Type", typeText);
    if (type == KX_BBU_TYPE_NO_BATT) {
        // No section is stored; the row must not slip into the next report's.
        arrSuccess.Clear();
        return;
    }

    if (!isHm) {
        addRow("Voltage", formatted("%ld mV", _kx_bbu_status.voltage));
        addRow("Current", formatted("%ld mA", _kx_bbu_status.current));
    }
    addRow("Temperature", formatted("%ld C", _kx_bbu_status.temperature));
    int state = 0;
    const int stateStatus = adpPtr->getBatteryState(&state);
    const char* stateName = isHm ? "State" : "Battery State";
    if (stateStatus == 0) {
        addRow(stateName, stateText(state));
    } else {
        formOpStat(stateStatus, stateName, "",
                   isHm ? "Unable to get Status" : "Unable to get battery Status");
        arrErr.Insert(objErr);
    }
    std::string first, second;
    if (printBbuDesignMode(cp, first, second) != 0) {
        addRow("Design Mode", first);
        addRow("", second);
    }
    storeSection(isHm ? "Hollowmere_Info" : "BBU_Info");

    const auto& fw = _kx_bbu_fw_statusPtr->bits;
    auto yesNo = [](bool set) { return set ? "Yes" : "No"; };
    if (!isHm) {
        addRow("Charging Status", fw.chargeActive      ? "Charging"
                                  : fw.dischargeActive ? "Discharging"
                                                       : "None");
        addRow("Voltage", fw.voltageLow ? "Low" : "OK");
        addRow("Temperature", fw.temperatureHigh ? "High" : "OK");
        addRow("Learn Cycle Requested", yesNo(fw.learnCycleRequested));
        addRow("Learn Cycle Active", yesNo(fw.learnCycleActive));
        addRow("Learn Cycle Status", fw.learnCycleFailed ? "Failed" : "OK");
        addRow("Learn Cycle Timeout", yesNo(fw.learnCycleTimeout));
        addRow("I2C Errors Detected", yesNo(fw.i2cErrorsDetected));
        addRow("Battery Pack Missing", yesNo(fw.packMissing));
    } else if (info.adapterOperationExt.adapterOperations5.supportHMHealthInfo) {
        addRow("NVCache State", fw.hollowmereDisabled ? "Faulty" : "OK");
    }
    addRow("Replacement required", yesNo(fw.replacePack));
    if (!isHm) {
        addRow("Remaining Capacity Low", yesNo(fw.remainingCapacityLow));
        addRow("Periodic Learn Required", yesNo(fw.periodicLearnRequired));
        addRow("Transparent Learn", yesNo(fw.transparentLearn));
    }
    addRow("No space to cache offload", yesNo(fw.noSpace));
    if (!isHm)
        addRow("Pack is about to fail & should be replaced", yesNo(fw.predictiveFailure));
    addRow("Module microcode update required", yesNo(fw.microcodeUpdateReqd));
    storeSection(isHm ? "Firmware_Status" : "BBU_Firmware_Status");

    const auto& iqru = _kx_bbu_status.detail.iqru;
    const auto& bbu = _kx_bbu_status.detail.bbu;
    const auto& rkpc = _kx_bbu_status.detail.rkpc;
    const KX_BBU_GAS_GUAGE_STATUS gauge = iqru.gasGuageStatus;  // first in every layout
    const bool codeOnly = type == KX_BBU_TYPE_iQRU08 || (type == KX_BBU_TYPE_BBU && subType != 0);
    const bool flags = type == KX_BBU_TYPE_IQRU || type == KX_BBU_TYPE_ZCR_LEGACY ||
                       type == KX_BBU_TYPE_iTQRU3 || (type == KX_BBU_TYPE_BBU && subType == 0);
    if (codeOnly || flags) {
        if (codeOnly)
            addRow("GasGauge StatusCode", formatted("0x%lX", gauge.s));
        const std::pair<const char*, bool> rows[] = {
            {"Fully Discharged", gauge.bits.fullyDischarged},
            {"Fully Charged", gauge.bits.fullyCharged},
            {"Discharging", gauge.bits.discharging},
            {"Initialized", gauge.bits.initialized},
            {"Remaining Time Alarm", gauge.bits.remainingTimeAlarm},
            {"Terminate Discharge Alarm", gauge.bits.terminateDischargeAlarm},
            {"Over Temperature", gauge.bits.overTemperatureAlarm},
            {"Charging Terminated", gauge.bits.terminateChargeAlarm},
            {"Over Charged", gauge.bits.overchargedAlarm},
        };
        for (const auto& [name, set] : rows)
            addRow(name, codeOnly ? "N/A" : yesNo(set));
    }

    if (type == KX_BBU_TYPE_RKPC) {
        addRow("Pack Energy", formatted("%ld J", rkpc.packEnergyMSB * 256 + rkpc.packEnergy));
        addRow("Capacitance",
               rkpc.capacitance <= 99 ? formatted("%ld %%", rkpc.capacitance) : "100 %");
        addNumRow("Remaining Reserve Space", rkpc.remainingReserveSpace);
    } else if (type == KX_BBU_TYPE_IQRU || type == KX_BBU_TYPE_ZCR_LEGACY ||
               type == KX_BBU_TYPE_iTQRU3 || type == KX_BBU_TYPE_iQRU08) {
        const U16 relative = iqru.relativeStateOfCharge > 100 ? 100 : iqru.relativeStateOfCharge;
        addRow("Relative State of Charge", formatted("%ld%%", relative));
        addNumRow("Charger System State", iqru.kxIqruCharger.chargerSystemState);
        addNumRow("Charger System Ctrl", iqru.kxIqruCharger.chargerSystemCtrl);
        addRow("Charging current", formatted("%ld mA", iqru.chargingCurrent));
        addRow("Absolute state of charge", formatted("%ld%%", iqru.absoluteStateOfCharge));
        addRow("Max Error", formatted("%ld%%", iqru.maxError));
    } else if (type == KX_BBU_TYPE_BBU) {
        addRow("Relative State of Charge", formatted("%ld%%", bbu.relativeStateOfCharge));
        addRow("Charger System State", chargerText(bbu.chargerStatus));
        addRow("Remaining Capacity", formatted("%ld mAh", bbu.remainingCapacity));
        addRow("Full Charge Capacity", formatted("%ld mAh", bbu.fullChargeCapacity));
        addRow("Is SOH Good", bbu.isSOHGood ? "Yes" : "No");
    }

    if (!isHm) {
        int oemCode = 0;
        getBbuGetOem(oemCode);
        addRow("Battery backup charge time", bbutext::retentionText(oemCode, iqru.retentionTime));
    }
    storeSection("GasGaugeStatus");
}

int SwBbuCp::handleGetBbuStatus(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleGetBbuStatus");
    printBbuStatus(cpControllerPtr);
    return 0;
}
