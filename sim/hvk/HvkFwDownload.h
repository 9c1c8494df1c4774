// The adapter firmware's FW DOWNLOAD (function 0x09): images of type 1
// (firmware), 2 (boot ROM) and 0x15 (CPLD) taken in contiguous chunks,
// judged as the firmware judges them, kept in the state folder and, for the
// firmware, made the running one at the next hard reset (sim/README.md,
// "Firmware download").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers one FW DOWNLOAD request: the 20-byte reply (at most `replyRoom`)
// into `reply`, the bytes taken in *transferred. A completed image changes
// the adapter and marks the session unsaved.
void answerFwDownload(Session& s, Json& adapter, int adapterPos, const MpiExchange& x,
                      const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                      uint32_t* replyLength, uint32_t* transferred);

// At a hard reset: a firmware downloaded since the last one becomes the
// running firmware (its region, IOC FACTS FWVersion and IO unit page 0's
// NVDATA versions). True when the adapter changed.
bool fwDownloadOnReset(Json& adapter);

// The bytes of an image the firmware keeps under `name` (a region's
// `rawFile`); false when there is none by that name.
bool storedImageBytes(const std::string& name, std::vector<uint8_t>& out);

}  // namespace hvksim
