// The drive power section of an enclosure's show all: whether the drive in
// each of its slots is powered, from the controller's drive power list,
// which is read once per command.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

void ShowEncInfoCp::PowerListDeleter::operator()(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST* list) const {
    // The list comes from the object model as an array of bytes.
    delete[] reinterpret_cast<U8*>(list);
}

bool ShowEncInfoCp::fetchDrivePowerList(RaidManager* raidManager, Adapter* adapter) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::fetchDrivePowerList");
    U8 supported = 0;
    drivePowerSupported_ =
        adapter && adapter->isPDPowerOffSupported(&supported) == 0 && supported != 0;
    if (drivePowerSupported_ && raidManager && !kxDrvPwrSvLst) {
        KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST* list = nullptr;
        const int status = raidManager->getKxEnclDevPwrList(&list);
        DEBUG_LOG(4, "ShowEncInfoCp::fetchDrivePowerList status %d", status);
        // A failed read leaves the enclosures without the section; the
        // command does not fail for it.
        if (status == 0)
            kxDrvPwrSvLst.reset(list);
    }
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::fetchDrivePowerList supported=%d",
              drivePowerSupported_ ? 1 : 0);
    return drivePowerSupported_;
}

void ShowEncInfoCp::formOpEnclDevPwrInfo(const std::string& slot, const std::string& status,
                                         json::Object& row) {
    row["EID:Slt"] = json::String(slot);
    row["Status"] = json::String(status);
}

void ShowEncInfoCp::getEnclDrivePowerState(U16 enclDeviceId, json::Array& rows) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getEnclDrivePowerState enclosure %u", enclDeviceId);
    const KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST* list = kxDrvPwrSvLst.get();
    const U16 count = list ? list->totalSlotCount : 0;
    for (U16 i = 0; i < count; ++i) {
        // The entries run on past the one the record declares.
        KX_ENCL_SLOT_DFC_DEV_POWER_INFO slot;
        std::memcpy(&slot,
                    reinterpret_cast<const U8*>(list) +
                        offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, slotDfcDevPwrInfo) +
                        sizeof(slot) * i,
                    sizeof(slot));
        if (slot.enclId != enclDeviceId)
            continue;
        char text[16];
        std::snprintf(text, sizeof(text), "%d:%d", slot.enclId, slot.slotIndex);
        json::Object row;
        formOpEnclDevPwrInfo(text, slot.dfcDevOff.status ? "OFF" : "ON", row);
        rows.Insert(row);
    }
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getEnclDrivePowerState rows=%u",
              static_cast<unsigned>(rows.Size()));
}

void ShowEncInfoCp::addDrivePowerState(U16 enclDeviceId, json::Object& enclObject) {
    if (!drivePowerSupported_)
        return;
    json::Array rows;
    getEnclDrivePowerState(enclDeviceId, rows);
    if (!rows.Empty())
        enclObject["Drive Power State"] = rows;
}
