// The enclosure services processor of an enclosure device behind an HBA
// adapter: the target's `ses` member (sim/README.md, "Enclosure processors").
#pragma once

#include <cstdint>
#include <string>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// The processor of the target at `handle` answers the CDB when the target
// has one and the CDB is its own (RECEIVE DIAGNOSTIC RESULTS, SEND
// DIAGNOSTIC, READ BUFFER, MAINTENANCE OUT) or a unit attention is due;
// false leaves the CDB to the target's other answers. `dataOut` holds the
// bytes the host delivered. *changed is set when the processor's state
// (kept in the target) changed. Any target's firmware download commands are
// answered here first (firmwareAnswers, HvkWriteBuffer.h).
bool sesAnswers(Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                uint32_t cdbLength, const uint8_t* dataOut, uint32_t dataOutLength, ScsiAnswer& a,
                bool* changed);

// Checks a target's `ses`, `psoc` and `timestamp` members; throws ScenarioError.
void checkSesMembers(const Json& target, const std::string& at);

}  // namespace hvksim
