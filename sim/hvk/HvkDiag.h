// The stand-in driver's diagnostic buffers and trigger lists (callbacks 28
// and 30-35).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkDiagContents.h"
#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers driver callbacks 28 and 30-35 on the channel's adapter: 0, or an
// errno value for the platform call to fail with.
int diagCallback(Session& s, Channel& ch, Json& adapter, uint64_t callbackId, uint8_t* param1,
                 void* param2, const std::optional<FaultEffect>& fault, TranscriptLine& line);

// The timeline's events reach the trigger lists: an event trigger matching
// the event value and log-entry qualifier (or the master trigger) releases
// the adapter's registered buffers.
void diagOnEvent(Session& s, Json& adapter, uint16_t eventValue, uint16_t logEntryQualifier);

// An MPI reply with a status or log info other than 0 reaches the MPI
// trigger list (IOCStatus without its log-info flag).
void diagOnReply(Session& s, Json& adapter, uint16_t iocStatus, uint32_t logInfo);
// Sense data a target returned after CHECK CONDITION (fixed or descriptor
// format) reaches the SCSI sense trigger list.
void diagOnSense(Session& s, Json& adapter, const std::vector<uint8_t>& sense);
// A hard reset of the adapter reaches the master trigger.
void diagOnReset(Session& s, Json& adapter);

// Checks an adapter's `diag` member; throws ScenarioError.
void checkDiag(const Json& adapter, const std::string& at);

// The IOCCapabilities that the adapter's IOC FACTS reply carries
// (HvkFirmware.cpp).
uint32_t iocCapabilitiesOf(const Json& adapter);

}  // namespace hvksim
