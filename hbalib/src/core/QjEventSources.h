// Serves the event parts of both access libraries: the driver's event-log
// operations on a library's driver channel (query, enable, page).
#pragma once

#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// The driver's event-log settings of the controller's instance.
U32 QJGetEventQuery(QJDriverChannel& ch, U32 ctrlId, MPI_EVENTS_QUERY_MSG* query);
// The driver's logging mask.
U32 QJEnableEvent(QJDriverChannel& ch, U32 ctrlId, const U32 mask[4]);
// The driver's event log into buffer (cleared first); *filled: the records
// before the first unused one.
U32 QJGetEventsPage(QJDriverChannel& ch, U32 ctrlId, void* buffer, U32 length, U32* filled);

}  // namespace qjcore
