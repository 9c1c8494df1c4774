// The SAS expanders of a controller's domain (the controller member
// "expanders") with the SMP functions they answer, and the controller's
// drive power list of its enclosure slots.
#pragma once

#include <vector>

#include "libmods/DataPro/QjLibRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

// When `sasAddress` is one of the controller's expanders: true, with the
// SMP response in `response`, or with a refusal in *refusal (non-zero) when
// the request cannot reach the expander. False for any other address.
// `port` is the controller port the request names (255: none).
bool answerExpanderSmp(const Json& ctrl, U64 sasAddress, U8 port, const U8* request, U32 requestLen,
                       std::vector<U8>& response, U32* refusal);

// KX_DCMD_ENCL_GET_LIST of type 2: the power state of the drive in every
// enclosure slot that holds one.
U32 drivePowerList(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads);

}  // namespace corbelixsim
