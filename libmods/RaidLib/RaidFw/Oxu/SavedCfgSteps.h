// What a configuration restore was doing when it stopped: the processor
// names that step to the user beside the firmware's own text.
#pragma once

#include <string>

namespace savedcfg {

// The step the last restore of this run failed at ("" after one that
// succeeded, or before any).
const std::string& failedStep();

}  // namespace savedcfg
