// Serves the event mapping's own parts with one another and with their
// tests: the drive address of an event, the zoned-enclosure test and the
// cache refresh the topology events make.
#pragma once

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEvents.h"

namespace qjit {

// The firmware log's drive argument (LogData bytes 8-11) is
// IOPI_LOG_ARG_PD of the event records.

// The event's drive address from a cache entry: pdWord gets the entry's
// device id, enclosure index and slot. Page reads that fail leave the
// address partly filled.
void FillMrPdAddressArgs(KX_PD_ADDRESS* address, U32 ctrlId, const QJ_IT_PD_INFO_T& entry,
                         KX_EVT_ARG_PD* pdWord);
// The drive argument of a firmware log entry, in the tool's ids.
void FillDeviceAddress(U32 ctrlId, const IOPI_LOG_ARG_PD* argument, KX_EVT_DETAIL* record);
// Whether an enclosure's own entry sees its enclosure under this second
// (zoned) handle.
bool isZonedEnclosureHandle(U32 ctrlId, U16 handle);

}  // namespace qjit
