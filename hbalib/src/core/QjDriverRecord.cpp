#include "hbalib/src/core/QjDriverRecord.h"

#include <initializer_list>

namespace qjcore {

QJRecordAnswer QJReadDriverRecord(void* record, size_t lastByte, QJRecordAsk ask, void* context) {
    U8* last = static_cast<U8*>(record) + lastByte;
    for (const U8 mark : {QJ_RECORD_MARK_FIRST, QJ_RECORD_MARK_SECOND}) {
        *last = mark;
        if (ask(context) != 0)
            return QJRecordAnswer::Refused;
        if (*last != mark)
            return QJRecordAnswer::Whole;
    }
    return QJRecordAnswer::Cut;
}

}  // namespace qjcore
