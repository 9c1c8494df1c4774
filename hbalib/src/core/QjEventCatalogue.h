// Serves the event parts of both access libraries: the event catalogue, one
// row per event code 0-662 with its class, locale, argument type and the
// printf format of its description. The HBA library reads it as it stands;
// the integrated-RAID library builds its own from its rows.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

namespace qjcore {

struct QJ_EVENT_DESCRIPTION {
    U32 code;
    U16 locale;
    S8 eventClass;
    U32 argType;
    const char* description;
};

// Indexed by code; a caller never asks for a code outside 0-662.
extern const QJ_EVENT_DESCRIPTION EventDescription[KX_EVT_COUNT];

// A record takes its class, locale and argument type from its catalogue row
// and `text` as its description (cut to the field, terminated).
void QJStampRecord(KX_EVT_DETAIL& record, const QJ_EVENT_DESCRIPTION& row, const char* text);

}  // namespace qjcore
