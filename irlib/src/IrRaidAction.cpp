// The integrated-RAID library's plain RAID ACTION requests and the reading
// of the volume indicator's progress.
#include "irlib/src/IrRaidAction.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"

namespace qjir {

namespace {

constexpr U32 kMaxControllers = 64;

// By controller position; read and written under the controller's mutex.
std::array<U32, kMaxControllers> gConfigActions{};

}  // namespace

U32 ConfigActionsSent(U32 ctrlId) {
    const U8 position = GetCtrlIndex(ctrlId);
    return position < kMaxControllers ? gConfigActions[position] : 0;
}

U32 SendRaidActionData(U32 ctrlId, U8 action, U16 volDevHandle, U8 physDiskNum, U32 actionDataWord,
                       const void* data, U32 dataLen, U8* reply) {
    // Counted before it is sent: a refused or lost one may still have acted.
    if (action != KX_MPI2_RAID_ACTION_INDICATOR_STRUCT &&
        action != KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK) {
        const U8 position = GetCtrlIndex(ctrlId);
        if (position < kMaxControllers)
            ++gConfigActions[position];
    }
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    KX_MPI2_RAID_ACTION_REQUEST req{};
    req.Action = action;
    req.VolDevHandle = volDevHandle;
    req.PhysDiskNum = physDiskNum;
    req.ActionDataWord = actionDataWord;
    std::memcpy(rec.request.raw, &req, sizeof req);
    if (data != nullptr && dataLen != 0) {
        // The request copies the data out; it is never written.
        rec.direction = 1;
        rec.dataLen = dataLen;
        rec.pData = const_cast<void*>(data);
    }
    const U32 rc = RaidActionRequest(&rec);
    if (reply != nullptr)
        std::memcpy(reply, rec.reply, sizeof rec.reply);
    return rc;
}

U32 SendRaidAction(U32 ctrlId, U8 action, U16 volDevHandle, U8 physDiskNum, U32 actionDataWord, U8* reply) {
    return SendRaidActionData(ctrlId, action, volDevHandle, physDiskNum, actionDataWord, nullptr, 0, reply);
}

U32 GetVolumeIndicator(U32 ctrlId, U16 volDevHandle, KX_MPI2_RAID_VOL_INDICATOR* indicator) {
    U8 reply[sizeof(KX_MPI2_RAID_ACTION_REPLY)] = {};
    const U32 rc = SendRaidAction(ctrlId, KX_MPI2_RAID_ACTION_INDICATOR_STRUCT, volDevHandle, 0, 0, reply);
    std::memset(indicator, 0, sizeof *indicator);
    if (rc == 0)
        std::memcpy(indicator, reply + offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData), sizeof *indicator);
    return rc;
}

U16 RaidProgressValue(U64 totalBlocks, U64 blocksRemaining) {
    if (totalBlocks == 0)
        return 0;
    const U64 done = (totalBlocks - blocksRemaining) * 65535u;
    const float quotient = static_cast<float>(done) / static_cast<float>(totalBlocks);
    // The low 16 bits of the truncated quotient, also when it does not fit
    // an integer type (a reply with more blocks left than in total).
    return static_cast<U16>(std::fmod(std::trunc(quotient), 65536.0f));
}

U16 RaidElapsedSeconds(const KX_MPI2_RAID_VOL_INDICATOR& indicator) {
    if ((indicator.Flags & KX_MPI2_RAID_VOL_FLAGS_ELAPSED_SECONDS_VALID) == 0)
        return 0;
    return indicator.ElapsedSeconds > 0xFFFF ? U16(0xFFFF) : static_cast<U16>(indicator.ElapsedSeconds);
}

}  // namespace qjir
