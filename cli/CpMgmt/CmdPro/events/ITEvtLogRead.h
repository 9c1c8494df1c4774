// Reading an HBA's whole event log, oldest entry first, in batches of at
// most 32 records. The adapters number their log entries in 16 bits, so the
// count and each batch's first number wrap at 65536 (a log from 65534 to 1
// holds four entries). Kept apart from the processor so that the reading can
// be driven by any source of answers.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

constexpr U32 kEvtLogSeqSpace = 0x10000;
constexpr U32 kEvtLogBatch = 32;
constexpr U32 kEvtLogBatchBytes = kxEvtListSize(kEvtLogBatch);
static_assert(kEvtLogBatchBytes == 8200);

// The entries a log holds from its oldest to its newest number.
inline U32 evtLogEntryCount(const KX_EVT_LOG_INFO& info) {
    return ((info.newestSeqNum - info.oldestSeqNum) & (kEvtLogSeqSpace - 1)) + 1;
}

struct EvtLogReadResult {
    int status = 0;      // 0, or the status of the fetch that failed
    bool empty = false;  // the first fetch found no entry
    U32 shown = 0;       // records handed to the printer
};

// Fetches the entries of the log that `info` describes and hands each record
// to `show`, in order. `fetch(KX_EVT_LIST*, U32 dataSize, U32 firstSeqNum)`
// fills the list and returns the library status; a failure ends the reading
// there (what was shown stays shown). Of a batch no more records are shown
// than were asked for, whatever count the answer claims.
template <class Fetch, class Show>
EvtLogReadResult readEventLog(const KX_EVT_LOG_INFO& info, Fetch&& fetch, Show&& show) {
    EvtLogReadResult result;
    std::vector<U8> buffer(kEvtLogBatchBytes);
    U32 remaining = evtLogEntryCount(info);
    U32 seqNum = info.oldestSeqNum & (kEvtLogSeqSpace - 1);
    bool first = true;
    while (remaining > 0) {
        const U32 asked = std::min(remaining, kEvtLogBatch);
        std::fill(buffer.begin(), buffer.end(), U8{0});
        auto* list = reinterpret_cast<KX_EVT_LIST*>(buffer.data());
        list->count = asked;
        const int status = fetch(list, kxEvtListSize(asked), seqNum);
        if (status != 0) {
            result.status = status;
            return result;
        }
        const U32 got = std::min(list->count, asked);
        if (first && got == 0) {
            result.empty = true;
            return result;
        }
        first = false;
        for (U32 i = 0; i < got; ++i) {
            KX_EVT_DETAIL record;
            std::memcpy(&record, buffer.data() + kxEvtListSize(i), sizeof(record));
            show(record);
            ++result.shown;
        }
        remaining -= asked;
        seqNum = (seqNum + kEvtLogBatch) & (kEvtLogSeqSpace - 1);
    }
    return result;
}
