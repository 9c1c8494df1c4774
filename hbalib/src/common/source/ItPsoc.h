// The PSoC microcontroller behind an IT adapter's controller chip, reached
// over the adapter's inter-IC (ISTWI) bus with TOOLBOX requests: the byte
// channel the tool's bootloader host runs over, and the PSoC's identity.
#pragma once

#include "hbalib/src/common/source/QjItLib.h"

namespace qjit {

// PSoC operation codes, carried in the command record's reserved1 word.
enum QJ_PSOC_OP : U32 {
    QJ_PSOC_OP_RESERVE = 0,
    QJ_PSOC_OP_RELEASE = 1,
    QJ_PSOC_OP_READ = 2,
    QJ_PSOC_OP_WRITE = 3,
    QJ_PSOC_OP_UNSUPPORTED = 4,
};

// Command (1, 49): the operation in reserved1; read and write move dataSize
// bytes (1 to 65535) at pData. 0x800B, 0x800A, 0x8045 (firmware below 24),
// 0x8037 (operation code), 0x8019 (length past the bus's 16 bits), or the
// channel operation's status.
U32 PsocOperation(QJ_LIB_CMD_PARAM_T* plcp);
// Command (1, 50): the PSoC identity as decimal digits into pData, at most
// dataSize bytes with the terminating zero (left untouched when the digits
// are all 0). 0x800B, 0x800A, 0x8045, or the read's status.
U32 PsocGetPartNumber(QJ_LIB_CMD_PARAM_T* plcp);
// Commands (1, 46) and (1, 47): not supported, nothing sent.
U32 SpdProgramming(QJ_LIB_CMD_PARAM_T* plcp);
U32 SbrProgramming(QJ_LIB_CMD_PARAM_T* plcp);

// The four channel operations, on the controller of plcp->ctrlId.
U32 psocReserveChannel(QJ_LIB_CMD_PARAM_T* plcp);
U32 psocReleaseChannel(QJ_LIB_CMD_PARAM_T* plcp);
U32 psocIstwiRead(QJ_LIB_CMD_PARAM_T* plcp);
U32 psocIstwiWrite(QJ_LIB_CMD_PARAM_T* plcp);

// The 8 identity bytes for the controller information: the version (chips
// of PCI device id 0xAC, 0xAF, 0xD1) or the part number (which reserves and
// releases the bus itself). 0 or a status.
U32 psocReadVersion(U32 ctrlId, U8* version);
U32 psocGetPartNo(U32 ctrlId, U8* partNumber);

}  // namespace qjit
