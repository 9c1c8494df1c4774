// The HBA access library's entry and its command table. Commands whose
// handlers are not built yet stay in the table with QJNotBuilt (0x800E), so
// that a handler landing later changes one row and nothing else.
#include "hbalib/src/common/source/ItClearFlash.h"
#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "hbalib/src/common/source/ItDiagBuffer.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/common/source/ItEvents.h"
#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItHostMap.h"
#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItPhy.h"
#include "hbalib/src/common/source/ItPsoc.h"
#include "hbalib/src/common/source/ItTopology.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjContext.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

using qjcore::QJ_CMD_ROW;
using qjcore::QJ_EXIT_LINE;
using qjcore::QJ_EXIT_LINE_LOWER;
using qjcore::QJ_EXIT_SILENT;
using qjcore::QJNotBuilt;

const char* const kEntry = "ProcessLibCommandIT";

// Commands with a case of their own that answer "invalid command".
U32 UnservedSystemCmd(QJ_LIB_CMD_PARAM_T*) { return QJ_STATUS_INVALID_CMD; }
U32 RtTraceAll(QJ_LIB_CMD_PARAM_T*) { return QJ_STATUS_INVALID_CMD; }
U32 LocateEncl(QJ_LIB_CMD_PARAM_T*) {
    DebugLog(8, "%s: QJ_LOCATE_ENCL: Command not supported", kEntry);
    return QJ_STATUS_INVALID_CMD;
}

const QJ_CMD_ROW kCommandTable[] = {
#include "hbalib/src/core/QjSystemCommands.inc"
    {0, 12, "QJ_GET_LIB_VER_EXT", "GetExtLibVersion", GetExtLibVersion, QJ_EXIT_LINE},
    {0, 13, "QJ_GET_UEFI_BSD_DEBUG_LOG_HANDLES", "", UnservedSystemCmd, QJ_EXIT_LINE_LOWER},
    {0, 14, "QJ_GET_UEFI_BSD_DEBUG_LOG", "", UnservedSystemCmd, QJ_EXIT_LINE_LOWER},
    {1, 0, "QJ_GET_CTRL_INFO", "GetCtrlInfo", GetCtrlInfo, QJ_EXIT_LINE},
    {1, 1, "QJ_GET_CTRL_PROPERTIES", "GetCtrlProp", GetCtrlProp, QJ_EXIT_LINE},
    {1, 3, "QJ_FLASH_CTRL_FIRMWARE", "DecideFlashCommand", DecideFlashCommand, QJ_EXIT_LINE},
    {1, 4, "QJ_GET_PD_LIST", "GetPDList", GetPDList, QJ_EXIT_LINE},
    {1, 5, "QJ_GET_ENCL_LIST", "GetEnclList", GetEnclList, QJ_EXIT_LINE},
    {1, 6, "QJ_GET_TOPOLOGY_INFO", "TopologyConstructor", GetTopology, QJ_EXIT_LINE},
    {1, 11, "QJ_GET_PCI_INFO", "GetPCIInfo", GetPCIInfo, QJ_EXIT_LINE},
    {1, 19, "QJ_GET_DRIVER_VER", "GetDriverVersion", GetDriverVersion, QJ_EXIT_LINE},
    {1, 20, "QJ_GET_CTRL_HEALTH", "GetCtrlHealth", GetCtrlHealth, QJ_EXIT_LINE},
    {1, 21, "QJ_PD_DISTRIBUTION", "GetPDDistribution", GetPDDistribution, QJ_EXIT_LINE},
    {1, 26, "QJ_RESET_CONTROLLER", "ResetController", ResetController, QJ_EXIT_LINE},
    {1, 44, "QJ_UPLOAD_CTRL_FLASH_IMAGES", "UploadCtrlImage", UploadCtrlImage, QJ_EXIT_LINE},
    {1, 45, "QJ_CLEAR_CTRL_FLASH", "ClearCtrlFlash", ClearCtrlFlash, QJ_EXIT_LINE},
    {1, 46, "QJ_SPD_PROGRAMMING", "SpdProgramming", SpdProgramming, QJ_EXIT_LINE},
    {1, 47, "QJ_SBR_PROGRAMMING", "SbrProgramming", SbrProgramming, QJ_EXIT_LINE},
    {1, 48, "QJ_PHY_LINK_RESET", "ResetPhyLink", ResetPhyLink, QJ_EXIT_LINE},
    {1, 49, "QJ_PSOC_OPERATION", "PsocOperation", PsocOperation, QJ_EXIT_LINE},
    {1, 50, "QJ_PSOC_GETPSOCPARTNUM", "PsocGetPartNumber", PsocGetPartNumber, QJ_EXIT_LINE},
    {1, 51, "QJ_RTTRACE_ALL", "", RtTraceAll, QJ_EXIT_LINE},
    {1, 52, "QJ_DIAGNOSTIC_BUFFER_QUERY_EXT", "SendReceiveDiagBufferQueryExt", SendReceiveDiagBufferQueryExt, QJ_EXIT_LINE},
    {1, 53, "QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT", "SendReceiveDiagBufferExtendedQueryExt", SendReceiveDiagBufferExtendedQueryExt,
     QJ_EXIT_LINE},
    {1, 54, "QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT", "SendDiagBufferRegisterExt", SendDiagBufferRegisterExt, QJ_EXIT_LINE},
    {1, 55, "QJ_DIAGNOSTIC_BUFFER_READ_EXT", "SendDiagBufferReadExt", SendDiagBufferReadExt, QJ_EXIT_LINE},
    {1, 56, "QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT", "SendDiagBufferUnregisterExt", SendDiagBufferUnregisterExt, QJ_EXIT_LINE},
    {1, 57, "QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT", "SendDiagBufferReleaseExt", SendDiagBufferReleaseExt, QJ_EXIT_LINE},
    {1, 58, "QJ_SEND_TRIGGER_EXT", "SendDiagBufferTriggerExt", SendDiagBufferTriggerExt, QJ_EXIT_LINE},
    {2, 0, "QJ_GET_PD_INFO", "GetPDInfo", GetPDInfo, QJ_EXIT_LINE},
    {2, 8, "QJ_START_LOCATE_PD", "LocatePD", StartLocatePD, QJ_EXIT_LINE},
    {2, 9, "QJ_STOP_LOCATE_PD", "LocatePD", StopLocatePD, QJ_EXIT_LINE},
    {2, 20, "QJ_GET_PD_ALLOWED_OPERATION", "GetPDAllowedOperation", GetPDAllowedOperation, QJ_EXIT_LINE},
    {6, 0, "QJ_SCSI_PASSTHRU", "SendSCSIPassthru", SendSCSIPassthru, QJ_EXIT_LINE},
    {6, 1, "QJ_SMP_PASSTHRU", "SendSMPPassthru", SendSMPPassthru, QJ_EXIT_LINE},
    {6, 2, "QJ_STP_PASSTHRU", "SendSTPPassthru", SendSTPPassthru, QJ_EXIT_LINE},
    {6, 3, "QJ_DCMD_PASSTHRU", "SendDCMDPassthru", SendDCMDPassthru, QJ_EXIT_LINE},
    {6, 4, "QJ_NVME_ENCAP_PASSTHRU", "SendNVMEEncapPassthru", SendNVMEEncapPassthru, QJ_EXIT_LINE},
    {6, 5, "QJ_SMP_PASSTHRU_EXT", "SendSMPPassthru", SendSMPPassthru, QJ_EXIT_LINE},
    {7, 0, "QJ_GET_EVENT_SEQUENCE_INFO", "GetEventSequenceInfo", GetEventSequenceInfo, QJ_EXIT_LINE},
    {7, 1, "QJ_GET_EVENT_DETAILS", "GetEventDetails", GetEventDetails, QJ_EXIT_LINE},
    {7, 2, "QJ_CLEAR_EVENTS", "ClearEvents", ClearEvents, QJ_EXIT_LINE},
    {8, 0, "QJ_GET_ENCL_CONFIG", "GetEnclConfig", GetEnclConfig, QJ_EXIT_LINE},
    {8, 1, "QJ_GET_ENCL_STATUS", "GetEnclStatus", GetEnclStatus, QJ_EXIT_LINE},
    {8, 2, "QJ_SET_ENCL_ELEMENT", "SetEnclElement", SetEnclElement, QJ_EXIT_LINE},
    {8, 3, "QJ_LOCATE_ENCL", "", LocateEncl, QJ_EXIT_LINE},
    {8, 4, "QJ_SHUTDOWN_ENCL", "ShutdownEncl", ShutdownEncl, QJ_EXIT_LINE},
    {8, 5, "QJ_GET_ENCL_STATUS_EX", "GetEnclStatusEx", GetEnclStatusEx, QJ_EXIT_LINE},
};

bool passesGateBeforeInit(U8 type, U8 cmd) {
    return cmd == 5 || (type == QJ_SYSTEM_CMD_TYPE && (cmd == QJ_INIT_LIB || cmd == QJ_GET_LIB_VER_EXT)) ||
           type == QJ_OOB_CMD_TYPE;
}

void logDefault(qjcore::QJ_LIB_CONTEXT*, const QJ_LIB_CMD_PARAM_T* p) {
    switch (p->cmdType) {
    case QJ_SYSTEM_CMD_TYPE:
        DebugLog(8, "%s: QJ_SYSTEM_CMD_TYPE: default case cmd 0x%x", kEntry, p->cmd);
        break;
    case QJ_PASSTHRU_CMD_TYPE:
        DebugLog(8, "%s: QJ_PASSTHRU_CMD_TYPE: default case cmd 0x%x", kEntry, p->cmd);
        break;
    case QJ_EVENT_CMD_TYPE:
        DebugLog(8, "%s: QJ_EVENT_CMD_TYPE: default case cmd 0x%x", kEntry, p->cmd);
        break;
    case QJ_ENCL_CMD_TYPE:
        DebugLog(8, "%s: QJ_ENCL_CMD_TYPE: default case ctrlId 0x%x cmdType 0x%x, cmd 0x%x", kEntry,
                 p->ctrlId, p->cmdType, p->cmd);
        break;
    default:
        DebugLog(8, "%s: default case cmd 0x%x", kEntry, p->cmd);
        break;
    }
}

}  // namespace

qjcore::QJ_LIB_CONTEXT& ItContext() {
    static qjcore::QJ_LIB_CONTEXT ctx{
        kEntry,
        &gQJSystemIT,
        &gQJDebugIT,
        kCommandTable,
        (1u << QJ_SYSTEM_CMD_TYPE) | (1u << QJ_CTRL_CMD_TYPE) | (1u << QJ_PD_CMD_TYPE) |
            (1u << QJ_PASSTHRU_CMD_TYPE) | (1u << QJ_EVENT_CMD_TYPE) | (1u << QJ_ENCL_CMD_TYPE),
        passesGateBeforeInit,
        logDefault,
        &ItChannel(),
    };
    return ctx;
}

}  // namespace qjit

U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* p) {
    return qjcore::QJProcessLibCommand(&qjit::ItContext(), p, QJ_EXIT_LIB);
}
