// The controller's event log (sequence numbers, counts, runs of events, clear)
// and the event-capture controls. Only the sequence-number record is kept in
// the object; everything else goes to the caller's buffers.
#include <cstring>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxAecSettings.h"

namespace {

// Word 0 of the capture control command.
enum AecAction : U32 {
    kAecDisable = 0,
    kAecStop = 1,
    kAecStart = 2,
    kAecCaptureMode = 3,
    kAecSetMask = 4,
    kAecClearMask = 5,
};

}  // namespace

int AdapterDataOxu::getEventLogInfo(EVT_LOG_INFO** eventLogInfo) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getEventLogInfo");
    if (!kxEventLogInfoPtr_)
        kxEventLogInfoPtr_ = std::make_unique<KX_EVT_LOG_INFO>();
    std::memset(kxEventLogInfoPtr_.get(), 0, sizeof(KX_EVT_LOG_INFO));
    const int status = sendDcmd(KX_DCMD_CTRL_EVENT_GET_INFO, mailbox(), kxEventLogInfoPtr_.get(), 0,
                                sizeof(KX_EVT_LOG_INFO));
    // A failed read leaves no record, so a pointer handed out earlier is not
    // mistaken for the controller's present numbers.
    if (status != 0)
        kxEventLogInfoPtr_.reset();
    else if (eventLogInfo)
        *eventLogInfo = kxEventLogInfoPtr_.get();
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getEventLogInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::getEventCnt(U32* eventCnt, U32 startSeqNo, U32 eventClassLocale) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getEventCnt");
    if (!eventCnt)
        return -1;
    return sendDcmd(KX_DCMD_CTRL_EVENT_COUNT, mailboxWords(startSeqNo, eventClassLocale), eventCnt,
                    0, sizeof(*eventCnt));
}

// The caller's length is sent as it is; the buffer holds a KX_EVT_LIST of
// 8 + 256 x n bytes.
int AdapterDataOxu::getEventList(U32 startSeqNumber, char* dataBuffer, U32 dataLen,
                                 U32 eventClassLocale) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getEventList");
    if (!dataBuffer)
        return -1;
    return sendDcmd(KX_DCMD_CTRL_EVENT_GET, mailboxWords(startSeqNumber, eventClassLocale),
                    dataBuffer, dataLen, dataLen);
}

int AdapterDataOxu::clearEventLog() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::clearEventLog");
    return sendDcmd(KX_DCMD_CTRL_EVENT_CLEAR, mailbox(), nullptr, 0, 0);
}

// The control command moves no data: no buffer goes with it, whatever
// length the transport gives an opcode it does not list.
int AdapterDataOxu::disableAEC() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::disableAEC");
    return sendDcmd(KX_DCMD_CTRL_AEC_CONTROL, mailboxWords(kAecDisable), nullptr, 0, 0);
}

int AdapterDataOxu::stopAEC() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::stopAEC");
    return sendDcmd(KX_DCMD_CTRL_AEC_CONTROL, mailboxWords(kAecStop), nullptr, 0, 0);
}

int AdapterDataOxu::startAEC(U32 numEvents) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::startAEC");
    return sendDcmd(KX_DCMD_CTRL_AEC_CONTROL, mailboxWords(kAecStart, numEvents), nullptr, 0, 0);
}

int AdapterDataOxu::setAECCaptureMode(U8 captureMode) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setAECCaptureMode");
    return sendDcmd(KX_DCMD_CTRL_AEC_CONTROL, mailboxWords(kAecCaptureMode, captureMode), nullptr,
                    0, 0);
}

// A mask the request no longer holds after the call was not taken as given.
int AdapterDataOxu::changeAECMask(U32 action, U32 filterValue, U8 group, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    DCMD_MBOX mbox = mailboxWords(action, group, filterValue);
    const int status = sendDcmdKeepMailbox(KX_DCMD_CTRL_AEC_CONTROL, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s", name);
    if (status != 0)
        return status;
    return mbox.w[2] == filterValue ? 0 : -1;
}

int AdapterDataOxu::filterAECMask(U32 filterValue, U8 group) {
    return changeAECMask(kAecSetMask, filterValue, group, "filterAECMask");
}

int AdapterDataOxu::clearAECMask(U32 filterValue, U8 group) {
    return changeAECMask(kAecClearMask, filterValue, group, "clearAECMask");
}

// The segments still to read would come back in mailbox word 1; the
// transport hands back the words as sent.
int AdapterDataOxu::getAEC(U8* aecDataBuffer, U8 segNum, U32* segRemaining) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getAEC");
    if (!aecDataBuffer || !segRemaining)
        return -1;
    DCMD_MBOX mbox = mailboxWords(segNum);
    const int status = sendDcmdKeepMailbox(KX_DCMD_CTRL_AEC_GET, mbox, aecDataBuffer,
                                           KX_AEC_SEGMENT_SIZE, KX_AEC_SEGMENT_SIZE);
    if (status != OXU_STAT_INVALID_PARAMETER)
        *segRemaining = mbox.w[1];
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getAEC");
    return status;
}

int AdapterDataOxu::showAECSettings(KX_AEC_SETTINGS* aecSettings) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::showAECSettings");
    if (!aecSettings)
        return -1;
    std::memset(aecSettings, 0, sizeof(*aecSettings));
    return sendDcmd(KX_DCMD_CTRL_AEC_GET_SETTINGS, mailbox(), aecSettings, 0,
                    sizeof(*aecSettings));
}
