// What the drive processors share about the drives a command names: the path
// a drive is shown under and the order the drives are handled in.
#pragma once

#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

namespace drivepaths {

// The enclosure device id of a drive attached without an enclosure.
constexpr U16 kNoEnclosure = 0xFFFF;

// "/cC/sS" for a drive without an enclosure, else "/cC/eE/sS".
inline std::string pathOf(U8 ctrl, U16 encl, U8 slot) {
    char text[40];
    if (encl == kNoEnclosure)
        std::snprintf(text, sizeof(text), "/c%u/s%u", ctrl, slot);
    else
        std::snprintf(text, sizeof(text), "/c%u/e%u/s%u", ctrl, encl, slot);
    return text;
}

// The drive's enclosure, slot and device id; an id that cannot be read
// stays at its default (no enclosure, slot 0, no device, not known).
struct Location {
    U16 encl = kNoEnclosure;
    U8 slot = 0;
    U16 device = 0xFFFF;
    bool known = false;
};

// From the drive's record; a drive whose record cannot be read is named by
// the place the drive list gave it, so that its row names the drive it is
// about and not a slot 0 without an enclosure, and so that a selection keeps
// it (the command then fails on its read instead of leaving it out).
inline Location locationOf(PhysicalDevice* pd) {
    Location at;
    if (pd->getEnclDeviceId(&at.encl) == 0 && pd->getSlotNumber(&at.slot) == 0 &&
        pd->getDeviceId(&at.device) == 0) {
        at.known = true;
        return at;
    }
    at = Location();
    auto* listed = dynamic_cast<PdIdOxu*>(pd->getId());
    if (listed && listed->getSlotNumber() != 0xFF) {
        at.encl = listed->getEnclDeviceId();
        at.slot = listed->getSlotNumber();
        at.device = listed->getDeviceId();
        at.known = true;
    }
    return at;
}

// Drives are handled in ascending enclosure and slot, also when the slots of a
// path without an enclosure were typed in another order.
inline void sortForHandling(ArrayList<PhysicalDevice*>& drives) {
    drives.sort(&sortDrives);
}

// The status and the overall status of a drive command are the change
// plan's, which every command over several targets shares.
using changeplan::keptStatus;
using Overall = changeplan::Overall;

// One drive's row of the detailed status.
inline void statusRow(MWCliRootCp& cp, const std::string& name, const std::string& message,
                      int status) {
    cp.buildDrvCmdStatus(const_cast<char*>(name.c_str()), const_cast<char*>(message.c_str()),
                         status);
}

// A new processor of type T for a RAID controller, else null.
template <class T>
T* createForRaid(U16 ctlType) {
    return createForRaidController<T>(ctlType);
}

}  // namespace drivepaths
