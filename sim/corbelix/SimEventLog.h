// The controller's event log: a sequence-numbered list of events, each with
// its class and locale, kept in the controller's "eventLog" member. Areas
// whose requests a controller would log call logEvent.
#pragma once

#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

struct Session;

struct EventRecord {
    U32 code = 0;          // the firmware's event code
    S8 eventClass = 0;     // KX_EVT_CLASS
    U16 locale = 0;        // KX_EVT_LOCALE bits
    std::string description;  // at most 127 characters are kept
    U8 argType = 0;
    std::vector<U8> args;  // at most 96 bytes, the event's argument view
};

// Which of the log's marks the event opens.
enum class EventMark { None, Clear, Shutdown, Boot };

// Appends the event with the next sequence number, stamped with the host's
// clock; the oldest events go once the log holds more than its capacity.
// Returns the event's sequence number.
U32 logEvent(Session& s, const Json& ctrl, const EventRecord& e, EventMark mark = EventMark::None);

// Event arguments described by a member of their own rather than by "args":
// an area registers the member's name, its check (which throws ScenarioError
// naming the first fault) and how it lays the arguments out (at most 96
// bytes, placed over "args"); listed events and pattern entries may then
// carry it.
using EventArgsCheck = void (*)(const Json& value, const std::string& where);
using EventArgsLayout = std::vector<U8> (*)(const Json& value);
struct EventArgsMember {
    EventArgsMember(const char* name, EventArgsCheck check, EventArgsLayout layout);
};

}  // namespace corbelixsim
