// Operations on the controller as a whole: each sends one command and hands
// its status back; nothing is kept in the object but the alarm setting the
// firmware took.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPersonality.h"

namespace {

// Firmware alarm states, and the answer for a controller without an alarm.
constexpr U8 kAlarmOff = 0;
constexpr U8 kAlarmOn = 1;
constexpr U8 kAlarmSilenced = 2;
constexpr U8 kAlarmAbsent = 3;

// The cache-flush word: the controller's cache and the drives' caches.
constexpr U32 kFlushControllerAndDrives = 3;

}  // namespace

DCMD_MBOX AdapterDataOxu::mailboxWords(U32 w0, U32 w1, U32 w2) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = w0;
    mbox.w[1] = w1;
    mbox.w[2] = w2;
    return mbox;
}

int AdapterDataOxu::adpShutDown(bool drvSpinDown) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::adpShutDown");
    const int status = sendDcmd(KX_DCMD_CTRL_SHUTDOWN, mailbox(drvSpinDown ? 1 : 0), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::adpShutDown retCode = %d", status);
    return status;
}

// A restart is the shutdown command with byte 1 set.
int AdapterDataOxu::adpRestart(bool drvSpinDown) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::adpRestart");
    DCMD_MBOX mbox = mailbox();
    mbox.b[1] = drvSpinDown ? 1 : 0;
    const int status = sendDcmd(KX_DCMD_CTRL_SHUTDOWN, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::adpRestart retCode = %d", status);
    return status;
}

int AdapterDataOxu::setfactoryDefaults() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setfactoryDefaults");
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setfactoryDefaults");
    return sendDcmd(KX_DCMD_CTRL_SET_FACTORY_DEFAULTS, mailbox(), nullptr, 0, 0);
}

int AdapterDataOxu::setfactoryRepurpose() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setfactoryRepurpose");
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setfactoryRepurpose");
    return sendDcmd(KX_DCMD_CTRL_FACTORY_REPURPOSE, mailbox(), nullptr, 0, 0);
}

int AdapterDataOxu::flushCache() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::flushCache");
    return sendDcmd(KX_DCMD_CTRL_CACHE_FLUSH, mailboxWords(kFlushControllerAndDrives), nullptr, 0,
                    0);
}

int AdapterDataOxu::downgrade() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::downgrade");
    return sendDcmd(KX_DCMD_CTRL_DOWNGRADE_KX_TO_iKX, mailbox(), nullptr, 0, 0);
}

// The request carries a length of 1 but no data: the mode travels in the
// mailbox and no buffer is handed over.
int AdapterDataOxu::setMaintenanceMode(U8 mode) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setMaintenanceMode");
    const int status = sendDcmd(KX_DCMD_CTRL_MAINTENANCE_MODE_SET, mailbox(mode), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setMaintenanceMode retCode= %d", status);
    return status;
}

int AdapterDataOxu::setPersonality(U16 bitmap) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setPersonality");
    DCMD_MBOX mbox = mailbox();
    mbox.s[0] = bitmap;
    const int status = sendDcmd(KX_DCMD_CTRL_PERSONALITY_SET, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setPersonality retCode = %d", status);
    return status;
}

int AdapterDataOxu::setPersonality(U16 bitmap, U16 profileId) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setPersonality");
    DCMD_MBOX mbox = mailbox();
    mbox.s[0] = bitmap;
    mbox.s[1] = profileId;
    const int status = sendDcmd(KX_DCMD_CTRL_PERSONALITY_SET, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setPersonality retCode = %d", status);
    return status;
}

int AdapterDataOxu::setDrivePowerState(U16 enclId, U16 slotID, U8 pwrState) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setDrivePowerState enclId=%d slotID=%d pwrState=%d",
              enclId, slotID, pwrState);
    DCMD_MBOX mbox = mailbox();
    mbox.s[0] = enclId;
    mbox.s[1] = slotID;
    mbox.b[4] = pwrState;
    return sendDcmd(KX_DCMD_ENCL_SLOT_DFC_DEV_POWER_SET, mbox, nullptr, 0, 0);
}

int AdapterDataOxu::getalarmState(U8* alarmState) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getalarmState");
    if (!alarmState)
        return -1;
    U8 state = 0;
    int status = sendDcmd(KX_DCMD_CTRL_ALARM_GET, mailbox(), &state, 0, sizeof(state));
    if (status == 0) {
        if (state == kAlarmOff || state == kAlarmOn || state == kAlarmSilenced)
            *alarmState = state;
        else
            DEBUG_LOG(WARNING, "AdapterDataOxu::getalarmState - unknown alarm state %d", state);
    } else if (status == OXU_STAT_NO_HW_PRESENT) {
        *alarmState = kAlarmAbsent;
        status = 0;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getalarmState");
    return status;
}

int AdapterDataOxu::setalarmState(U8 alarmStatus) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setalarmState");
    U32 opcode = 0;
    switch (alarmStatus) {
        case kAlarmOff:
            opcode = KX_DCMD_CTRL_ALARM_DISABLE;
            break;
        case kAlarmOn:
            opcode = KX_DCMD_CTRL_ALARM_ENABLE;
            break;
        case kAlarmSilenced:
            opcode = KX_DCMD_CTRL_ALARM_SILENCE;
            break;
        default:
            DEBUG_LOG(WARNING, "AdapterDataOxu::setalarmState - unknown alarm state %d",
                      alarmStatus);
            return -1;
    }
    const int status = sendDcmd(opcode, mailbox(), nullptr, 0, 0);
    // The firmware holds the new setting already, so the cached copy follows
    // it without becoming a change to send.
    if (status == 0 && alarmStatus != kAlarmSilenced && kxCtrlPropPtr_)
        kxCtrlPropPtr_->alarmEnable = alarmStatus;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setalarmState");
    return status;
}

int AdapterDataOxu::readCallerRecord(const char* name, U32 opcode, void* record, U32 size) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    if (!record)
        return -1;
    const int status = sendDcmd(opcode, mailbox(), record, 0, size);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

int AdapterDataOxu::getPersonality(KX_CTRL_PERSONALITY_INFO* info) {
    return readCallerRecord("getPersonality", KX_DCMD_CTRL_PERSONALITY_GET, info,
                            sizeof(KX_CTRL_PERSONALITY_INFO));
}

// Callers read the header and the first entry, then the whole list.
int AdapterDataOxu::getProfileData(U8* profileData, U16 size) {
    if (!profileData)
        return -1;
    return sendDcmd(KX_DCMD_CTRL_PROFILE_LIST_GET, mailbox(), profileData, size, size);
}

int AdapterDataOxu::getIOVPrivateInfo(KX_CTRL_IOV_PRIVATE_INFO* info) {
    return readCallerRecord("getIOVPrivateInfo", KX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, info,
                            sizeof(KX_CTRL_IOV_PRIVATE_INFO));
}

// One command serves the erase (byte 0 = 0) and the report alone (byte 0 = 1).
int AdapterDataOxu::adpFlashErase(U64* badBlockCount, bool isErase, U64* totalBlockCount) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::adpFlashErase");
    if (!badBlockCount)
        return -1;
    KX_NVCACHE_ERASE_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status =
        sendDcmd(KX_DCMD_CTRL_NVCACHE_ERASE, mailbox(isErase ? 0 : 1), &info, 0, sizeof(info));
    if (status == 0) {
        *badBlockCount = info.badBlockCount;
        if (totalBlockCount)
            *totalBlockCount = info.totalBlockCount;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::adpFlashErase retCode = %d blocksize=%d", status,
              info.blockSize);
    return status;
}
