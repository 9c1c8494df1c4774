// Serves the enclosure monitors of both access libraries: the comparison of
// the extended enclosure status seen at the last poll with the current one,
// as the events it raises.
#pragma once

#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// The extended status records the monitors keep and compare.
constexpr U32 QJ_ENCL_STATUS_EX_BUFFER = 4096;
// Enclosure indexes with a previous record: 0 to this.
constexpr U32 QJ_ENCL_MAX_INDEX = 31;
// Entries of a controller's drive firmware-revision list, and the INQUIRY
// their revisions are read from (bytes 32-35).
constexpr U32 QJ_PD_FW_REV_MAX = 256;
constexpr U32 QJ_PD_FW_INQUIRY_LENGTH = 96;
// Event locales of the monitors' records.
constexpr U16 QJ_EVT_LOCALE_DRIVE = 2;
constexpr U16 QJ_EVT_LOCALE_ENCLOSURE = 4;
// The drive firmware download complete event.
constexpr U32 QJ_EVT_PD_FW_DOWNLOAD_COMPLETE = 300;

// One change the comparison found: the event code, its class and the
// element's index within its type.
struct QJ_ENCL_CHANGE {
    U32 code;
    S8 eventClass;
    U32 elementIndex;
};

// The changes of the power supplies, fans and temperature sensors between
// two QJ_ENCL_STATUS_EX_BUFFER-byte records, in the order they are raised.
// An entry is read only from the bytes its record's size says were filled;
// a record with the header alone has no entries.
std::vector<QJ_ENCL_CHANGE> QJCompareEnclosureStatus(const U8* previous, const U8* current);

}  // namespace qjcore
