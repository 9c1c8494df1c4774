// The stand-in driver's event side: its event ring per adapter (event
// query, enable and page, callbacks 19-21 and the control node's requests),
// the adapter firmware's log page (extended page 0x14, page 0), the event
// counters of the vendor pages 250, the timeline that makes events happen in
// virtual time, and the platform thread that calls the library's callback 24.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers driver callbacks 19, 20 and 21 on the channel's adapter: 0, or an
// errno value for the platform call to fail with.
int eventCallback(Session& s, Channel& ch, Json& adapter, uint64_t callbackId, uint8_t* param1,
                  void* param2, const std::optional<FaultEffect>& fault, TranscriptLine& line);

// The control node's event query, enable and page requests on the adapter
// the record's head names: 0, or an errno value.
int nodeEventIoctl(Session& s, Json& adapter, unsigned long request, uint8_t* arg,
                   const std::optional<FaultEffect>& fault, TranscriptLine& line);

// Checks an adapter's `events` member and builds its log page from it;
// throws ScenarioError.
void checkEvents(Json& adapter, const std::string& at);

// The firmware log page, when the adapter keeps its log in `events.log`.
bool isLiveLogPage(const Json& adapter, const PageId& id);
// A write of the log page's current values (its header already judged): an
// empty page clears the log; 0, or the IOCStatus that refuses it.
uint16_t logPageWrite(Session& s, Json& adapter, const uint8_t* data, uint32_t size);

// IO UNIT CONTROL 0x85 (SAS IO unit) and 0x86 (PCIe IO unit): the event
// counters of that unit's page 250 go back to 0; 0, or the IOCStatus that
// refuses it.
uint16_t resetEventCounters(Session& s, Json& adapter, uint8_t operation);

// What happens on an adapter (the timeline's steps are made of these): an
// MPI event reaches the driver, which logs it in the ring when its mask
// selects it and then tells the library; the firmware counts it in page 250
// and judges its trigger lists. A firmware log entry is added (with the
// LOG ENTRY ADDED event); its LogData holds the code and then `args`.
void raiseMpiEvent(Session& s, int position, uint16_t code, const std::vector<uint8_t>& data,
                   uint16_t qualifier = 0);
void addLogEntry(Session& s, int position, uint32_t code, const std::vector<uint8_t>& args,
                 uint16_t qualifier);

// The timeline. At a session's start the steps count from then on, and the
// state folder's hvk-timeline.json (when there is one) joins them; throws
// ScenarioError for a malformed file.
void timelineSessionStarted(Session& s);
// Applies every step that is due by the clock; cheap when none is.
void advanceTimeline(Session& s);
// Applies one step to the adapter at `position` at once; throws ScenarioError
// for a malformed step.
void applyTimelineStep(Session& s, int position, const Json& step);
// Checks one step of a timeline; throws ScenarioError.
void checkTimelineStep(const Json& step, const std::string& at);

// The platform thread that calls the library's callback 24. A channel that
// declared it is adopted at init; the thread starts with the first.
void notifierAdopt(uint64_t handle);
// After a destroy, without the session lock: no call to the handle is in
// progress when this returns; the last one stops and joins the thread.
void notifierForget(uint64_t handle, bool last);
// The session ends: the thread is stopped and joined (without the session lock).
void notifierStop();
// The driver has new events for the adapter at `position` (-1: every
// adapter): the control nodes become readable and the channels are called.
void notifyAdapter(int position);

}  // namespace hvksim
