// Finding a drive object in a list of drive objects, shared by the manager's
// snapshot and the firmware-interface data object.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"

typedef ArrayList<PhysicalDevice*> PdList;

namespace raidelem {

// The disk (device type 0 or 1) of the list at that enclosure and slot. Other
// devices and drives whose type can't be read are passed over; the search
// gives up (null) at the first disk whose place can't be read.
inline PhysicalDevice* findPdAt(const PdList* list, const EnclSlotId& place) {
    if (!list)
        return nullptr;
    for (U16 i = 0; i < list->getCount(); ++i) {
        PhysicalDevice* pd = list->get(i);
        U8 type = 255;
        if (!pd || pd->getDeviceType(&type) != 0 || (type != 0 && type != 1))
            continue;
        U16 enclId = 0;
        U8 slot = 0;
        if (pd->getEnclDeviceId(&enclId) != 0 || pd->getSlotNumber(&slot) != 0)
            return nullptr;
        if (enclId == place.getEnclId() && slot == place.getSlotNumber())
            return pd;
    }
    return nullptr;
}

// The drive of the list with that device id; the search gives up (null) at the
// first entry that is missing or whose id can't be read.
inline PhysicalDevice* findPdById(const PdList* list, U16 deviceId) {
    if (!list)
        return nullptr;
    for (U16 i = 0; i < list->getCount(); ++i) {
        PhysicalDevice* pd = list->get(i);
        U16 id = 0;
        if (!pd || pd->getDeviceId(&id) != 0)
            return nullptr;
        if (id == deviceId)
            return pd;
    }
    return nullptr;
}

}  // namespace raidelem
