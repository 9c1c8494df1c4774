// The adapter's flash as the firmware's FW UPLOAD request reads it back:
// regions laid out from the adapter's `images` member (sim/README.md, "Flash
// regions").
#pragma once

#include <cstdint>
#include <optional>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers one FW UPLOAD request (function 0x12): the reply (24 bytes, at
// most `replyRoom`) into `reply` with its length in *replyLength, data into
// the exchange's data-in buffer (never past it), the bytes delivered in
// *transferred.
void answerFwUpload(const Json& adapter, const MpiExchange& x, const std::optional<FaultEffect>& fault,
                    uint8_t* reply, uint32_t replyRoom, uint32_t* replyLength, uint32_t* transferred);

}  // namespace hvksim
