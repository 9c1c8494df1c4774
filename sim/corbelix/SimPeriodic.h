// A background operation that a schedule starts at a first time and again at
// an interval, and that commands can start, stop, pause and resume: patrol
// read, the consistency-check schedule, the energy pack's learn cycle. The run
// model is the stand-ins' shared engine (sim/common/SimBgEngine.h); the
// controller's clock is its firmware time.
#pragma once

#include <string>

#include "sim/common/SimBgEngine.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

using simcommon::checkFirmwareTime;
using simcommon::checkRunMembers;
using simcommon::firmwareTimeText;
using simcommon::kContinuousRuns;
using simcommon::loadRun;
using simcommon::parseFirmwareTime;
using simcommon::PeriodicOp;
using simcommon::RunState;
using simcommon::saveRun;

// Firmware time now (seconds from 2000-01-01 00:00:00 local standard time).
// Scenario times are "YYYY-MM-DD HH:MM:SS" in firmware time: the wall clock
// of the host's zone taken as standard time, so no zone is needed to turn
// them into seconds.
U32 firmwareNowSeconds();

}  // namespace corbelixsim
