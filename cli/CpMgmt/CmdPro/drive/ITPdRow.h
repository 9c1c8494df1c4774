// The one-row summary of a drive that every HBA report listing drives
// prints, and the legends printed under the drive and volume tables.
#pragma once

#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

// Fills `row` with the drive's columns ("EID:Slt" or "EID", "DID", "State",
// "DG", "Size", "Intf", "Med", "SED", "PI", "SeSz", "Model", "Sp"). Sets
// `isEncl` (never clears it) when the device is its own enclosure, and
// stores the enclosure logical id of disk and tape devices. A drive record
// that cannot be read leaves the row untouched; a failed controller record
// keeps the members added so far; a failed NVMe Identify keeps the
// inquiry's model and is returned.
int qjGetPdInfo(int ctrlType, unsigned int ctrlId, U16 deviceId, json::Object& row, bool& isEncl,
                U64& enclLogicalId);

// The drive-table legend.
std::string getPdlegend();
// The volume-table legend.
std::string getLdLegends();
// The legend of the configured-drive reports.
std::string getPdLegends();
