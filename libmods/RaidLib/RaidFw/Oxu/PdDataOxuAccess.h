// What the drive data object's files share: the mailbox that names a drive by
// its device id and the allowed-operation bits as one word.
#pragma once

#include <cstring>

#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

namespace pdoxu {

inline DCMD_MBOX deviceMailbox(U16 deviceId) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.s[0] = deviceId;
    return mbox;
}

inline bool bitOf(U32 word, U32 bit) {
    return ((word >> bit) & 1U) != 0;
}

inline U32 wordOf(const KX_PD_ALLOWED_OPS& ops) {
    U32 word = 0;
    std::memcpy(&word, &ops, sizeof(word));
    return word;
}

}  // namespace pdoxu
