// Integrated-RAID firmware's log entries and RAID operation events as
// timeline steps ("irLog", "raidOperation"), for the timeline of HvkTimeline.cpp.
#pragma once

#include <string>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

bool isIrStep(const std::string& kind);
// Checks one such step; throws ScenarioError.
void checkIrStep(const Json& step, const std::string& at);
// Applies one such step to the adapter at `position`; "" when done, else
// why nothing happened.
std::string runIrStep(Session& s, int position, Json& adapter, const Json& step);

}  // namespace hvksim
