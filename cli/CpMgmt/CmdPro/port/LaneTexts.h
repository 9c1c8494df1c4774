// The texts a lane row gives its clock mode and attached device type; the
// RAID controllers' lanes and an HBA's lanes name them alike.
#pragma once

#include <cstdio>
#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace lanetexts {

inline std::string clockMode(U8 mode) {
    switch (mode) {
        case 1:
            return "Common Clocking";
        case 2:
            return "SRIS";
        case 3:
            return "SRNS";
        default:
            return "Unknown";
    }
}

inline std::string deviceType(U8 type) {
    switch (type) {
        case KX_PCIE_DEVICE_SWITCH:
            return "Switch";
        case KX_PCIE_DEVICE_NVME:
            return "NVMe End Device";
        case KX_PCIE_DEVICE_SCSI:
            return "SCSI Device";
        default:
            return "-";
    }
}

// The texts of the set speed bits, "2.5", "5", "8", "16", joined by ",".
inline std::string speeds(U8 bits) {
    static const char* const kTexts[] = {"2.5", "5", "8", "16"};
    std::string text;
    for (unsigned bit = 0; bit < 4; ++bit) {
        if (bits & (1u << bit))
            text += (text.empty() ? "" : ",") + std::string(kTexts[bit]);
    }
    return text;
}

// The members of a lane row up to its device type, in their order. Where the
// controller reports the current speed and clock mode, the current speed is
// the lane's and its speed control the maximum; otherwise the speed control
// stands as the current speed and there is no maximum.
inline void laneRow(json::Object& row, U32 lane, const KX_PCIE_LANE_CONNECTION& e,
                    bool currentSpeedReported) {
    std::string current = speeds(e.laneSpeedControl);
    std::string maximum;
    if (currentSpeedReported) {
        maximum = current;
        current = speeds(e.currentSpeed);
    }
    char wwid[24] = "";
    if (!e.disabled)
        std::snprintf(wwid, sizeof(wwid), "0x%016llx", static_cast<unsigned long long>(e.wwid));
    row["LaneNo"] = json::Number(static_cast<long>(lane));
    row["LaneId"] = json::Number(static_cast<long>(e.laneIdentifier));
    row["Enbl"] = json::String(e.disabled ? "No" : "Yes");
    row["Conn"] = json::Number(static_cast<long>(e.connectorIndex));
    if (e.linkNumberValid)
        row["Link"] = json::Number(static_cast<long>(e.pcieLinkNumber));
    else
        row["Link"] = json::String("--");
    row["CurrSpeed"] = json::String(current.empty() ? "NA" : current + "GT/s");
    row["Wwid"] = json::String(wwid);
    row["SupSpeed"] = json::String(speeds(e.supportedLaneSpeed));
    if (currentSpeedReported) {
        row["MaxSpeed"] = json::String(maximum.empty() ? "NA" : maximum + "GT/s");
        row["ClockMode"] = json::String(clockMode(e.currentClkMode));
    }
    row["Device_Type"] = json::String(deviceType(e.deviceType));
}

}  // namespace lanetexts
