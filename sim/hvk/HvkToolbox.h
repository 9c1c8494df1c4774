// The adapter's TOOLBOX requests (function 0x17) and the certificate slots
// of its platform security (sim/README.md, "Certificate slots").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers one TOOLBOX request: the reply (24 bytes, at most `replyRoom`)
// into `reply` with its length in *replyLength, data into the exchange's
// data-in buffer (never past it) with the bytes delivered in *transferred.
// A certificate-slot change, or a clean (tool 0) that changed a page's NVRAM
// copy, marks the session unsaved.
void answerToolbox(Session& s, Json& adapter, const MpiExchange& x,
                   const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                   uint32_t* replyLength, uint32_t* transferred);
// The transcript's view of a TOOLBOX request: the tool and, for the
// certificate tool, its operation, slot and the request's words (the data
// it carries is never written); for the clean tool its flags. The
// certificate operation is the fault rules' opcode.
void describeToolbox(const MpiExchange& x, TranscriptLine& line, CallKey* key);
// A read of a security page that the firmware refuses: 0x0008 (invalid
// state) for a slot that holds nothing; 0 otherwise.
uint16_t securityPageRefusal(const PageId& id, const std::vector<uint8_t>& page);
// Checks an adapter's `spdm` member; throws ScenarioError.
void checkSpdm(const Json& adapter, const std::string& at);

}  // namespace hvksim
