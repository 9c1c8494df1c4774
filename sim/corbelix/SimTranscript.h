// The request transcript of the simulated RAID access library: the line
// builder and writer shared by the stand-ins (sim/common).
#pragma once

#include "sim/common/SimTranscript.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

using simcommon::TranscriptLine;
using simcommon::Transcript;

}  // namespace corbelixsim
