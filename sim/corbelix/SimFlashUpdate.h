// The firmware update of the simulated controller: flashed images wait as
// the pending image until the controller starts again.
#pragma once

#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

struct Session;

// At a controller start the pending image (firmware and flash lists) becomes
// the active one; on a controller with dual firmware update the image that
// ran so far becomes the backup. Nothing happens without a pending image.
void activatePendingFirmware(Session& s, const Json& ctrl);

}  // namespace corbelixsim
