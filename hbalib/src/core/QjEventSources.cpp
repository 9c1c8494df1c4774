// The driver's event-log operations (callbacks 19-21, or the control node's
// requests) over a library's channel.
#include "hbalib/src/core/QjEventSources.h"

#include <cstring>

namespace qjcore {

U32 QJGetEventQuery(QJDriverChannel& ch, U32 ctrlId, MPI_EVENTS_QUERY_MSG* query) {
    std::memset(query, 0, sizeof *query);
    U32 out = 0;
    return DriverPassThru(ch, ctrlId, QJ_DRV_OP_EVENT_QUERY, query, sizeof *query, &out);
}

U32 QJEnableEvent(QJDriverChannel& ch, U32 ctrlId, const U32 mask[4]) {
    MPI_EVENTS_ENABLE_MSG msg;
    std::memcpy(msg.eventTypes, mask, sizeof msg.eventTypes);
    U32 out = 0;
    return DriverPassThru(ch, ctrlId, QJ_DRV_OP_EVENT_ENABLE, &msg, sizeof msg, &out);
}

U32 QJGetEventsPage(QJDriverChannel& ch, U32 ctrlId, void* buffer, U32 length, U32* filled) {
    std::memset(buffer, 0, length);
    U32 out = 0;
    const U32 rval = DriverPassThru(ch, ctrlId, QJ_DRV_OP_EVENT_PAGE, buffer, length, &out);
    U32 n = 0;
    for (const U32 slots = length / sizeof(MPI_EVENTS_QUEUE); n < slots; ++n) {
        U32 code = 0;
        std::memcpy(&code, static_cast<const U8*>(buffer) + size_t(n) * sizeof(MPI_EVENTS_QUEUE), sizeof code);
        if (code == 0)
            break;
    }
    *filled = n;
    return rval;
}

}  // namespace qjcore
