/*
 * Runs the request up to twice around a one-byte mark and notes the record's name only when both
 * rounds leave the mark in place.
 */
#include "hbalib/src/core/QjDriverRecord.h"

#include <initializer_list>

#include "libmods/PelUtil/RecordNotes.h"

namespace qjcore {

std::string QJCutRecordNote(const char* name) {
    return std::string("the driver's ") + name + " record was not read whole";
}

QJRecordAnswer QJReadDriverRecord(void* record, size_t lastByte, const char* name, QJRecordAsk ask,
                                  void* context) {
    U8* last = static_cast<U8*>(record) + lastByte;
    for (const U8 mark : {QJ_RECORD_MARK_FIRST, QJ_RECORD_MARK_SECOND}) {
        *last = mark;
        if (ask(context) != 0)
            return QJRecordAnswer::Refused;
        // A true last byte of 0xA5 looks unwritten in round one, but differs from 0x5A in round
        // two.
        if (*last != mark)
            return QJRecordAnswer::Whole;
    }
    if (name != nullptr)
        recordnotes::note(QJCutRecordNote(name));
    return QJRecordAnswer::Cut;
}

}  // namespace qjcore
