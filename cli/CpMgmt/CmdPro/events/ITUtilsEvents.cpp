// The event-log helpers of the HBA processors: one zeroed library command
// record each, and the printer of one event.
#include "cli/CpMgmt/CmdPro/events/ITUtilsEvents.h"

#include <cstring>
#include <ctime>

#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U32 kSinceBootMark = 0xFF000000u;
constexpr U32 kSinceBootSeconds = 0x00FFFFFFu;

// 2000-01-01 00:00:00 of the local zone, taken as standard time or as
// summer time.
time_t localY2k(int isDst) {
    std::tm t{};
    t.tm_mday = 1;
    t.tm_year = 100;
    t.tm_isdst = isDst;
    return std::mktime(&t);
}

}  // namespace

int GetEventSequenceInfo(int ctrlType, unsigned int ctrlId, KX_EVT_LOG_INFO* info) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetEventSequenceInfo");
    std::memset(info, 0, sizeof(*info));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_EVENT_CMD_TYPE, QJ_GET_EVENT_SEQUENCE_INFO, ctrlId, info, sizeof(*info));
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::GetEventSequenceInfo rval=%d", status);
    return status;
}

int GetEvents(int ctrlType, unsigned int ctrlId, KX_EVT_LIST* list, unsigned int dataSize,
              unsigned int seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetEvents dataSize=%d, seqNum=%d",
              static_cast<int>(dataSize), static_cast<int>(seqNum));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_EVENT_CMD_TYPE, QJ_GET_EVENT_DETAILS, ctrlId, list, dataSize);
    param.evtRef.seqNum = seqNum;
    KX_EVT_CLASS_LOCALE filter;
    filter.w = 0;
    filter.kxEventClassLocale.locale = kHbaEventLocaleAll;
    filter.kxEventClassLocale.eventClass = kHbaEventClassLowest;
    param.cmdParam_4b[0] = filter.w;
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::GetEvents rval=%d", status);
    return status;
}

int qjCtrlDeleteEvents(int ctrlType, unsigned int ctrlId) {
    DEBUG_LOG(INFO, "Entering ITUtils::qjCtrlDeleteEvents");
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_EVENT_CMD_TYPE, QJ_CLEAR_EVENTS, ctrlId, nullptr, 0);
    return sendItLibCommand(ctrlType, param);
}

long CalcdstInSec() {
    // Told it is summer time, the C library moves the time by an hour even
    // in a zone that keeps none; such a zone has no shift.
    bool keepsSummerTime = false;
    for (int month : {0, 6}) {
        std::tm t{};
        t.tm_mday = 1;
        t.tm_mon = month;
        t.tm_year = 100;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        keepsSummerTime |= std::mktime(&t) != static_cast<time_t>(-1) && t.tm_isdst > 0;
    }
    if (!keepsSummerTime)
        return 0;
    const int shift = static_cast<int>(localY2k(1) - localY2k(0));
    return shift < 0 ? -static_cast<long>(shift) : static_cast<long>(shift);
}

void DisplayEventTextInfo(KX_EVT_DETAIL event) {
    PRINT_MESSAGE(MSGID_CP_EVT_DT_SEQNUM, event.seqNum);
    if ((event.timeStamp & kSinceBootMark) == kSinceBootMark) {
        PRINT_MESSAGE(MSGID_CP_EVT_DT_T_RBT, static_cast<int>(event.timeStamp & kSinceBootSeconds));
    } else {
        // The stamp counts from 2000-01-01 local standard time; a moment that
        // falls in summer time is moved back by the zone's shift so that the
        // wall clock of the event shows.
        const time_t base = localY2k(0);
        time_t t = base + static_cast<time_t>(event.timeStamp);
        std::tm local{};
        localtime_r(&t, &local);
        if (local.tm_isdst == 1) {
            t = base + static_cast<time_t>(event.timeStamp) - static_cast<time_t>(CalcdstInSec());
            localtime_r(&t, &local);
        }
        PRINT_MESSAGE(MSGID_CP_EVT_DT_TIME, evttext::asctimeText(local).c_str());
    }
    PRINT_MESSAGE(MSGID_CP_EVT_DT_PARAM, event.code,
                  static_cast<int>(event.cl.kxEventClassLocale.eventClass),
                  static_cast<unsigned>(event.cl.kxEventClassLocale.locale));
    // The description may fill all 128 bytes without an end.
    char description[sizeof(event.description) + 1];
    std::memcpy(description, event.description, sizeof(event.description));
    description[sizeof(event.description)] = '\0';
    PRINT_MESSAGE(MSGID_CP_EVT_DT_DSCRP, description);
    PRINT_MESSAGE(MSGID_CP_EVT_DT_EVDATA_HDR);
}
