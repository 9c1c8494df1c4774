// The one reader of the records the adapter driver answers in place (the
// callbacks of the management channel and the control node's fixed-record
// requests): an answer is judged whole before anything is taken from it.
// The driver tells no length back, so the last byte it writes is marked
// before the call; an answer that leaves the mark is asked once more with
// another mark, and one that leaves that too was cut short. A record whose
// real last byte happens to equal the first mark costs the second request,
// nothing else. A record cut short is noted by its name, which the tool
// gives in the failure of the command that met it.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

enum class QJRecordAnswer {
    Whole,    // the driver wrote the record to its end
    Refused,  // the driver refused the request (its errno is the caller's to read)
    Cut,      // answered twice without its last byte
};

// Puts one request to the driver; 0 when the driver answered. It may be
// called twice.
using QJRecordAsk = int (*)(void* context);

// `record`: the area the driver writes in place; `lastByte`: the offset of
// the last byte the driver writes in it (only that byte is marked, so the
// request parts before it stay as the caller set them); `name`: what the
// record is to a user ("event page"), noted when it came back cut (null:
// not noted). The caller logs the cut in its own debug log.
QJRecordAnswer QJReadDriverRecord(void* record, size_t lastByte, const char* name, QJRecordAsk ask,
                                  void* context);

// The same for a call written in place: `ask` is any callable returning the
// driver's int result.
template <class Ask>
QJRecordAnswer QJReadDriverRecord(void* record, size_t lastByte, const char* name, Ask ask) {
    return QJReadDriverRecord(
        record, lastByte, name, [](void* c) { return (*static_cast<Ask*>(c))(); }, &ask);
}

// The text a record of that name cut short is noted with.
std::string QJCutRecordNote(const char* name);

// The marks, for the stand-in's tests of a record whose last byte is one.
constexpr U8 QJ_RECORD_MARK_FIRST = 0xA5;
constexpr U8 QJ_RECORD_MARK_SECOND = 0x5A;

}  // namespace qjcore
