// The SES processor of a simulated enclosure: the configuration, enclosure
// status and element descriptor diagnostic pages (RECEIVE DIAGNOSTIC
// RESULTS, SES-3 layouts) built from the enclosure's scenario entry and the
// drives in its slots, and the expander's PSoC version record.
#pragma once

#include <string>

#include "sim/corbelix/SimDrive.h"

namespace corbelixsim {

// True when `cdb` to device `deviceId` is an enclosure's SES page read (pages
// 1, 2 and 7) or its PSoC version read; *a is then the answer. Anything else
// is left to the other roads.
bool sesRoad(const Json& ctrl, U16 deviceId, const U8* cdb, size_t cdbLen, ScsiAnswer& a);

// Checks the "ses" and "psoc" members of an enclosure's scenario entry.
void checkSesMembers(const Json& enclosure, const std::string& at);

}  // namespace corbelixsim
