// The event-log helpers of the HBA processors: the log's sequence numbers, a
// run of its events, clearing it, and one event printed as text. The IT and
// IR access libraries keep the log in the RAID firmware's event records;
// each helper takes the controller's library kind (15 IT, 16 IR) and the
// library's controller index and returns the library status unchanged.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

// What GetEvents asks for: every locale, every class from debug up.
constexpr U16 kHbaEventLocaleAll = 0xFFFF;
constexpr S8 kHbaEventClassLowest = -2;

// The newest, oldest, clear, shutdown and boot sequence numbers
// (QJ_GET_EVENT_SEQUENCE_INFO) into `info`, which is zeroed first.
int GetEventSequenceInfo(int ctrlType, unsigned int ctrlId, KX_EVT_LOG_INFO* info);

// Events from `seqNum` on (QJ_GET_EVENT_DETAILS) into `list`, which holds
// `dataSize` bytes: 8 + 256 x n for n events. The library clears the list,
// fills at most n records and sets its count.
int GetEvents(int ctrlType, unsigned int ctrlId, KX_EVT_LIST* list, unsigned int dataSize,
              unsigned int seqNum);

// Clears the adapter's event log (QJ_CLEAR_EVENTS).
int qjCtrlDeleteEvents(int ctrlType, unsigned int ctrlId);

// The local zone's daylight-saving shift in seconds (0 where it has none).
long CalcdstInSec();

// Prints one event through the numbered messages: its sequence number, its
// time (seconds since the adapter's boot, or the local wall clock), code,
// class, locale and description, and the event-data heading.
void DisplayEventTextInfo(KX_EVT_DETAIL event);
