// The drives a span of each RAID level may hold, as the controller
// information reports them (`limits.pdsForRaidLevels` of a scenario).
#pragma once

#include <string>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// Throws ScenarioError for an unknown level or a count the record can't hold.
void checkPdsForRaidLevels(const Json& limits, const std::string& where);
// Absent levels report 0 drives, as a controller without the level does.
void putPdsForRaidLevels(const Json& limits, KX_CTRL_INFO& info);

}  // namespace corbelixsim
