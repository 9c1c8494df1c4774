// The drive's locate indication, set and cleared through the enclosure
// processor of the drive's enclosure: the slot status is read and written
// back with only the identify request changed.
#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjSepRequest.h"
#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

U32 FireSEPRequest(U32 ctrlId, U8* request) {
    const char* fn = "FireSEPRequest";
    qjcore::QJSepOutcome outcome;
    U16 ioc = 0;
    const U32 rval = qjcore::QJFireSEPRequest(ItChannel(), ctrlId, request, &outcome, &ioc);
    switch (outcome) {
        case qjcore::QJSepOutcome::NoMemory:
            DebugLog(8, "%s:  Memory alloc failed", fn);
            break;
        case qjcore::QJSepOutcome::NoReply:
            DebugLog(1, "%s: Exit rval = 0x%x", fn, rval);
            break;
        case qjcore::QJSepOutcome::Transport:
            DebugLog(2, "%s:  SendMpiIoctl returned rval = 0x%x", fn, rval);
            break;
        case qjcore::QJSepOutcome::IocStatus:
            DebugLog(8, "%s:  SendMpiIoctl returned maskedIOCStatus = 0x%x", fn, ioc);
            break;
        case qjcore::QJSepOutcome::Ok:
            break;
    }
    return rval;
}

U32 LocatePD(U32 ctrlId, U16 deviceId, U8 stopLocate, QJ_PD_LOCATE_STEP_T* step) {
    const char* fn = "LocatePD";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: invalid ctrl id = 0x%x", fn, ctrlId);
        return QJ_STATUS_DEVICE_NOT_FOUND;
    }
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, deviceId, &e))
        return QJ_STATUS_DEVICE_NOT_FOUND;
    if (e.enclDeviceId == QJ_INVALID_HANDLE && e.enclType != 2) {
        DebugLog(8, "%s: Device Not Within Enclosure", fn);
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    if (e.enclType == 0) {
        DebugLog(
            8,
            "%s: Device within Enclosure, but Enclosure management type is UNKNOWN, can not locate",
            fn);
        return QJ_STATUS_PD_CANNOT_LOCATE;
    }
    U16 enclosure = e.zonedEnclIndex;
    if (e.enclType == 2)
        enclosure = e.sgpioEnclHandle;
    else if (e.deviceId == e.enclDeviceId)
        enclosure = e.enclIndex;

    return qjcore::QJLocateSlot(FireSEPRequest, DebugLog, ctrlId, enclosure, e.slotNumber, stopLocate != 0, step);
}

namespace {
U32 locateCommand(QJ_LIB_CMD_PARAM_T* p, U8 stopLocate) {
    QJ_PD_LOCATE_STEP_T* step = nullptr;
    if (const U32 rval = qjcore::QJLocateStepOf(p, &step))
        return rval;
    return LocatePD(p->ctrlId, p->pdRef.deviceId, stopLocate, step);
}
}  // namespace

U32 StartLocatePD(QJ_LIB_CMD_PARAM_T* p) { return locateCommand(p, 0); }
U32 StopLocatePD(QJ_LIB_CMD_PARAM_T* p) { return locateCommand(p, 1); }

}  // namespace qjit
