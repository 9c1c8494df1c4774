// Sending a held record and keeping the cache truthful when the controller
// refuses it: the copy is read back (same mailbox and length), or dropped
// when that read fails too, so no later getter of the run reports the
// refused values as set. Only the sources that write held records include it.
#pragma once

#include <cstring>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

template <typename Record>
int AdapterDataOxu::writeThrough(std::unique_ptr<Record>& record, U32 setOpcode, U32 getOpcode,
                                 const DCMD_MBOX& mbox, U32 length, const char* name) {
    if (!record)
        return -1;
    const int status = sendDcmd(setOpcode, mbox, record.get(), length, sizeof(Record));
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - write failed, status %d", name, status);
        std::memset(record.get(), 0, sizeof(Record));
        const int reread = sendDcmd(getOpcode, mbox, record.get(), length, sizeof(Record));
        if (reread != 0) {
            DEBUG_LOG(WARNING, "AdapterDataOxu::%s - read back failed, status %d", name, reread);
            record.reset();
        }
    }
    return status;
}
