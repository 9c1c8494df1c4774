// The full detail report of one drive behind an HBA controller (IT or
// integrated-RAID): a disk-like drive gets its summary row, the drive legend
// and a detail object (state, device attributes, policies and settings,
// inquiry dump); a tape drive one flat object; any other device type nothing.
// Read only: nothing on the controller changes.
#pragma once

#include <string>

#include "libmods/PelUtil/json/elements.h"

class Controller;

// Appends the report of drive `devId` to `PdDataDetail`. Returns 0, or the
// unchanged status of the first failing read of the controller record, the
// drive record or the enclosure list; nothing is added then. A device that
// is its own enclosure returns 0 with nothing added. `ConfigID` and
// `isDeviceEnclosure` do not change the report ("Config ID" is "NA").
int qjPdInfoDetail(Controller* controllerPtr, json::Object& PdDataDetail, unsigned short devId,
                   std::string ConfigID, bool isDeviceEnclosure);
