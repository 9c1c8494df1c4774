// One firmware request of the configuration data object, built on the stack
// and sent through the controller, with its debug line.
#pragma once

#include <cstring>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace rmdataoxu {

inline DCMD_MBOX mailbox(U8 byte0 = 0) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = byte0;
    return mbox;
}

// length 0: the opcode's default; capacity: the bytes the buffer holds.
inline int sendDcmd(Controller* controller, U32 opcode, const DCMD_MBOX& mbox, void* buffer,
                    U32 length, U32 capacity) {
    if (!controller)
        return -1;
    DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(buffer), length, 0, 0, capacity);
    const int status = controller->execute(&request);
    DEBUG_LOG(EVERYTHING, "RmDataOxu: DCMD 0x%08X length %u returned %d", opcode, length, status);
    return status;
}

}  // namespace rmdataoxu
