// The integrated-RAID access library's entry and its command table.
// Commands whose handlers are not built yet stay in the table with
// QJNotBuilt (0x800E), so that a handler landing later changes one row.
#include "irlib/src/IrEnclosure.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrFlash.h"
#include "irlib/src/IrForeign.h"
#include "irlib/src/IrHostMap.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrConfig.h"
#include "irlib/src/IrCtrlInfo.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrMembers.h"
#include "irlib/src/IrLogicalDrive.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrTopology.h"
#include "irlib/src/QjIrLib.h"

namespace qjir {

namespace {

using qjcore::QJ_CMD_ROW;
using qjcore::QJ_EXIT_LINE;
using qjcore::QJ_EXIT_SILENT;
using qjcore::QJNotBuilt;

// Each row written here gives a command type, a number within that type, the command's name, a
// name for the handler, the handler itself and an exit-line choice. Numbers restart in each type
// and have gaps, so a row is known by the pair: {2, 0} is QJ_GET_PD_INFO and {3, 0} is
// QJ_GET_LD_INFO. The handler's name is plain text and can differ from the function: {1, 6} says
// GetTopologyInfo but calls GetTopology. Rows may share a handler, as {2, 1} and {2, 5} share
// StartRebuild.
const QJ_CMD_ROW kCommandTable[] = {
#include "hbalib/src/core/QjSystemCommands.inc"
    {0, 11, "QJ_GET_PARTITION_INFO_EXT", "GetPartitionInfoExt", GetPartitionInfoExt, QJ_EXIT_LINE},
    {1, 0, "QJ_GET_CTRL_INFO", "GetCtrlInfo", GetCtrlInfo, QJ_EXIT_LINE},
    {1, 1, "QJ_GET_CTRL_PROPERTIES", "GetCtrlProp", GetCtrlProp, QJ_EXIT_LINE},
    {1, 3, "QJ_FLASH_CTRL_FIRMWARE", "DecideFlashCommand", DecideFlashCommand, QJ_EXIT_LINE},
    {1, 4, "QJ_GET_PD_LIST", "GetPDList", GetPDList, QJ_EXIT_LINE},
    {1, 5, "QJ_GET_ENCL_LIST", "GetEnclList", GetEnclList, QJ_EXIT_LINE},
    {1, 6, "QJ_GET_TOPOLOGY_INFO", "GetTopologyInfo", GetTopology, QJ_EXIT_LINE},
    {1, 11, "QJ_GET_PCI_INFO", "GetPCIInfo", GetPCIInfo, QJ_EXIT_LINE},
    {1, 12, "QJ_LD_DISTRIBUTION", "GetLDDistribution", GetLDDistribution, QJ_EXIT_LINE},
    {1, 13, "QJ_GET_LD_LIST", "GetLDList", GetLDList, QJ_EXIT_LINE},
    {1, 19, "QJ_GET_DRIVER_VER", "GetDriverVersion", GetDriverVersion, QJ_EXIT_LINE},
    {1, 20, "QJ_GET_CTRL_HEALTH", "GetCtrlHealth", GetCtrlHealth, QJ_EXIT_LINE},
    {1, 21, "QJ_PD_DISTRIBUTION", "GetPDDistribution", GetPDDistribution, QJ_EXIT_LINE},
    {1, 23, "QJ_GET_ALL_LDS_ALLOWED_OPERATION", "GetAllLDsAllowedOperation", GetAllLDsAllowedOperation, QJ_EXIT_LINE},
    {1, 26, "QJ_RESET_CONTROLLER", "ResetController", ResetController, QJ_EXIT_LINE},
    {1, 27, "QJ_DIAGNOSTIC_BUFFER_QUERY", "SendReceiveDiagBufferQuery", SendReceiveDiagBufferQuery, QJ_EXIT_LINE},
    {1, 28, "QJ_DIAGNOSTIC_BUFFER_REGISTER", "SendDiagBufferRegister", SendDiagBufferRegister, QJ_EXIT_LINE},
    {1, 29, "QJ_DIAGNOSTIC_BUFFER_READ", "SendDiagBufferRead", SendDiagBufferRead, QJ_EXIT_LINE},
    {1, 30, "QJ_DIAGNOSTIC_BUFFER_UNREGISTER", "SendDiagBufferUnregister", SendDiagBufferUnregister, QJ_EXIT_LINE},
    {1, 31, "QJ_DIAGNOSTIC_BUFFER_RELEASE", "SendDiagBufferRelease", SendDiagBufferRelease, QJ_EXIT_LINE},
    {1, 32, "QJ_SET_MASTER_TRIGGER", "SetMasterTrigger", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 33, "QJ_GET_MASTER_TRIGGER", "GetMasterTrigger", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 34, "QJ_CLEAR_MASTER_TRIGGER", "ClearMasterTrigger", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 35, "QJ_SET_EVENT_TRIGGERS", "SetEventTriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 36, "QJ_GET_EVENT_TRIGGERS", "GetEventTriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 37, "QJ_CLEAR_EVENT_TRIGGERS", "ClearEventTriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 38, "QJ_SET_SCSI_TRIGGERS", "SetSCSITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 39, "QJ_GET_SCSI_TRIGGERS", "GetSCSITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 40, "QJ_CLEAR_SCSI_TRIGGERS", "ClearSCSITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 41, "QJ_SET_MPI_TRIGGERS", "SetMPITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 42, "QJ_GET_MPI_TRIGGERS", "GetMPITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 43, "QJ_CLEAR_MPI_TRIGGERS", "ClearMPITriggers", DiagTriggerNotOnPlatform, QJ_EXIT_LINE},
    {1, 44, "QJ_UPLOAD_CTRL_FLASH_IMAGES", "UploadCtrlImage", UploadCtrlImage, QJ_EXIT_LINE},
    {2, 0, "QJ_GET_PD_INFO", "GetPDInfo", GetPDInfo, QJ_EXIT_LINE},
    {2, 1, "QJ_MAKE_ONLINE", "StartRebuild", StartRebuild, QJ_EXIT_LINE},
    {2, 2, "QJ_MAKE_OFFLINE", "MakePDOffline", MakePDOffline, QJ_EXIT_LINE},
    {2, 5, "QJ_START_REBUILD", "StartRebuild", StartRebuild, QJ_EXIT_LINE},
    {2, 7, "QJ_GET_PD_PROGRESS", "GetPDProgress", GetPDProgress, QJ_EXIT_LINE},
    {2, 8, "QJ_START_LOCATE_PD", "LocatePD", StartLocatePD, QJ_EXIT_LINE},
    {2, 9, "QJ_STOP_LOCATE_PD", "LocatePD", StopLocatePD, QJ_EXIT_LINE},
    {2, 10, "QJ_MAKE_GLOBAL_HOTSPARE", "MakeGlobalHotspare", MakeGlobalHotspare, QJ_EXIT_LINE},
    {2, 13, "QJ_REMOVE_HOTSPARE", "RemoveHotspare", RemoveHotspare, QJ_EXIT_LINE},
    {2, 16, "QJ_GET_LD_OF_PD", "GetLDOfPD", GetLDOfPD, QJ_EXIT_LINE},
    {2, 20, "QJ_GET_PD_ALLOWED_OPERATION", "GetPDAllowedOperation", GetPDAllowedOperation, QJ_EXIT_LINE},
    {3, 0, "QJ_GET_LD_INFO", "GetLDInfo", GetLDInfo, QJ_EXIT_LINE},
    {3, 1, "QJ_GET_LD_PROPERTIES", "GetLDProperties", GetLDProperties, QJ_EXIT_LINE},
    {3, 2, "QJ_SET_LD_PROPERTIES", "SetLDProperties", SetLDProperties, QJ_EXIT_LINE},
    {3, 3, "QJ_DELETE_LD", "DeleteLD", DeleteLD, QJ_EXIT_LINE},
    {3, 4, "QJ_START_LOCATE_LD", "StartLocateLD", StartLocateLD, QJ_EXIT_LINE},
    {3, 5, "QJ_STOP_LOCATE_LD", "StopLocateLD", StopLocateLD, QJ_EXIT_LINE},
    {3, 6, "QJ_START_CHECK_CONSISTENCY", "StartCC", StartCC, QJ_EXIT_LINE},
    {3, 7, "QJ_CANCEL_CHECK_CONSISTENCY", "CancelCC", CancelCC, QJ_EXIT_LINE},
    {3, 8, "QJ_GET_LD_PROGRESS", "GetLDProgress", GetLDProgress, QJ_EXIT_LINE},
    {3, 11, "QJ_GET_PD_IN_LD", "GetPDInLD", GetPDInLD, QJ_EXIT_LINE},
    {3, 12, "QJ_START_RECONSTRUCTION", "StartRecon", StartRecon, QJ_EXIT_LINE},
    {3, 13, "QJ_GET_RECONSTRUCTION_INFO", "GetReconstructionInfo", GetReconstructionInfo, QJ_EXIT_LINE},
    {3, 14, "QJ_GET_LD_ALLOWED_OPERATION", "GetLDAllowedOperation", GetLDAllowedOperation, QJ_EXIT_LINE},
    {4, 0, "QJ_READ_CONFIG", "ReadConfig", ReadConfig, QJ_EXIT_LINE},
    {4, 1, "QJ_ADD_CONFIG", "AddConfig", AddConfig, QJ_EXIT_LINE},
    {4, 2, "QJ_CLEAR_CONFIG", "ClearConfig", ClearConfig, QJ_EXIT_LINE},
    {4, 3, "QJ_SCAN_FOR_FOREIGN_CONFIG", "ScanForeignConfig", ScanForeignConfig, QJ_EXIT_LINE},
    {4, 4, "QJ_READ_FOREIGN_CONFIG", "ReadForeignConfig", ReadForeignConfig, QJ_EXIT_LINE},
    {4, 5, "QJ_READ_CONFIG_AFTER_IMPORT", "ReadConfigAfterImport", ReadConfigAfterImport, QJ_EXIT_LINE},
    {4, 6, "QJ_IMPORT_FOREIGN_CONFIG", "ImportForeignConfig", ImportForeignConfig, QJ_EXIT_LINE},
    {4, 7, "QJ_CLEAR_FOREIGN_CONFIG", "ClearForeignConfig", ClearForeignConfig, QJ_EXIT_LINE},
    {4, 8, "QJ_GET_ARRAY_INFO", "GetArrayInfo", GetArrayInfo, QJ_EXIT_LINE},
    {4, 9, "QJ_GET_CONFIG_ALLOWED_OPERATION", "GetConfigAllowedOperation", GetConfigAllowedOperation, QJ_EXIT_LINE},
    {6, 0, "QJ_SCSI_PASSTHRU", "SendSCSIPassthru", SendSCSIPassthru, QJ_EXIT_LINE},
    {6, 1, "QJ_SMP_PASSTHRU", "SendSMPPassthru", SendSMPPassthru, QJ_EXIT_LINE},
    {6, 2, "QJ_STP_PASSTHRU", "SendSTPPassthru", SendSTPPassthru, QJ_EXIT_LINE},
    {6, 3, "QJ_DCMD_PASSTHRU", "SendDCMDPassthru", SendDCMDPassthru, QJ_EXIT_LINE},
    {7, 0, "QJ_GET_EVENT_SEQUENCE_INFO", "GetEventSequenceInfo", GetEventSequenceInfo, QJ_EXIT_LINE},
    {7, 1, "QJ_GET_EVENT_DETAILS", "GetEventDetails", GetEventDetails, QJ_EXIT_LINE},
    {7, 2, "QJ_CLEAR_EVENTS", "ClearEvents", ClearEvents, QJ_EXIT_LINE},
    {8, 0, "QJ_GET_ENCL_CONFIG", "GetEnclConfig", GetEnclConfig, QJ_EXIT_LINE},
    {8, 1, "QJ_GET_ENCL_STATUS", "GetEnclStatus", GetEnclStatus, QJ_EXIT_LINE},
    {8, 2, "QJ_SET_ENCL_ELEMENT", "SetEnclElement", SetEnclElement, QJ_EXIT_LINE},
    {8, 4, "QJ_SHUTDOWN_ENCL", "ShutdownEncl", ShutdownEncl, QJ_EXIT_LINE},
    {8, 5, "QJ_GET_ENCL_STATUS_EX", "GetEnclStatusEx", GetEnclStatusEx, QJ_EXIT_LINE},
};

// True for two commands, library initialisation and the version query. Both tests are needed
// because command numbers repeat across types, so the number alone could also match a controller
// or drive command.
bool passesGateBeforeInit(U8 type, U8 cmd) {
    return type == QJ_SYSTEM_CMD_TYPE && (cmd == QJ_INIT_LIB || cmd == QJ_GET_LIB_VER);
}

// Only logs: it returns nothing, so it cannot change the command's status. The context argument
// goes unused because DebugLog writes through this library's own debug object.
void logDefault(qjcore::QJ_LIB_CONTEXT*, const QJ_LIB_CMD_PARAM_T* p) {
    // The index is the command type, so the order must follow the type numbers in kCommandTable.
    // Slot 5 is null because no row written there has type 5; taking it out would put the wrong
    // names on pass-through and event commands.
    static const char* const kTypeNames[] = {
        "QJ_SYSTEM_CMD_TYPE", "QJ_CTRL_CMD_TYPE", "QJ_PD_CMD_TYPE", "QJ_LD_CMD_TYPE", "QJ_CONFIG_CMD_TYPE",
        nullptr, "QJ_PASSTHRU_CMD_TYPE", "QJ_EVENT_CMD_TYPE",
    };
    // Enclosure rows carry type 8, one past the eight names (0 to 7), so this type has its own
    // branch; its line also prints the type number.
    if (p->cmdType == QJ_ENCL_CMD_TYPE) {
        DebugLog("ProcessLibCommandIR3->QJ_ENCL_CMD_TYPE: default hit!! cmdType 0x%X, cmd 0x%X\n", p->cmdType,
                 p->cmd);
        return;
    }
    // The bound is tested before the array is read, so a type of 9 or more logs nothing, as does
    // type 5 with its null name. Type 3 with command 0x63 logs QJ_LD_CMD_TYPE and cmd 0x63.
    if (p->cmdType < sizeof kTypeNames / sizeof kTypeNames[0] && kTypeNames[p->cmdType] != nullptr)
        DebugLog("ProcessLibCommandIR3->%s: default hit!! cmd 0x%X\n", kTypeNames[p->cmdType], p->cmd);
}

// Whether an IT controller's drive command is one of the few it serves.
bool servedOnIt(U8 cmd) {
    // Looks at the command number alone, so the caller must have checked for QJ_PD_CMD_TYPE first.
    // A drive command added to the table is refused on an IT controller until it is also listed
    // here; QJ_MAKE_OFFLINE, for one, is not.
    return cmd == QJ_GET_PD_INFO || cmd == QJ_START_LOCATE_PD || cmd == QJ_STOP_LOCATE_PD ||
           cmd == QJ_GET_PD_ALLOWED_OPERATION;
}

// An IT controller has no volumes or configuration.
U32 refuseBeforeLock(const QJ_LIB_CMD_PARAM_T* p) {
    // The type is tested first, so IsCtrlIT is asked only for volume and configuration commands.
    // Only an answer of exactly 1 refuses. QJ_GET_LD_INFO on an IT controller thus ends with
    // QJ_STATUS_CMD_NOT_SUPPORTED before the controller's mutex is taken.
    if ((p->cmdType == QJ_LD_CMD_TYPE || p->cmdType == QJ_CONFIG_CMD_TYPE) && IsCtrlIT(p->ctrlId) == 1)
        return QJ_STATUS_CMD_NOT_SUPPORTED;
    // Zero means no refusal. Drive commands pass here even on an IT controller and are sorted out
    // in refuseUnderLock.
    return 0;
}

// Answers with a kind of refusal, not with a status code as refuseBeforeLock does, so the status
// the caller sees is chosen by the shared entry.
qjcore::QJ_REFUSAL refuseUnderLock(const QJ_LIB_CMD_PARAM_T* p) {
    // The tests on type and number come first, so IsCtrlIT is asked only for a drive command
    // outside servedOnIt. QJ_START_REBUILD on an IT controller is refused, while
    // QJ_START_LOCATE_PD falls through to QJ_PASSES.
    if (p->cmdType == QJ_PD_CMD_TYPE && !servedOnIt(p->cmd) && IsCtrlIT(p->ctrlId) == 1) {
        DebugLog("ProcessLibCommandIR3->QJ_PD_CMD_TYPE: default hit (IT path)!! cmd 0x%X\n", p->cmd);
        return qjcore::QJ_REFUSED;
    }
    // This refusal does not depend on the kind of controller. It is logged here in its own words
    // and returns the silent variant, unlike the drive case above.
    if (p->cmdType == QJ_ENCL_CMD_TYPE && p->cmd == QJ_LOCATE_ENCL) {
        DebugLog("Locate Encl: Command not supported\n");
        return qjcore::QJ_REFUSED_SILENT;
    }
    return qjcore::QJ_PASSES;
}

// Stands in three slots of kEntry, so one edit changes all three exit lines. Its conversions are a
// string and three hexadecimal values, and their number and order must stay in step with the
// arguments the shared entry passes.
const char* const kExitLine = "%s Exit: cmdType = 0x%X, cmd = 0x%X, retVal = 0x%X";

// Every line of this entry is a detail line; refusals before the lock and
// validation are silent.
const qjcore::QJ_ENTRY_PROFILE kEntry = {
    qjcore::QJ_DBG_DETAIL,
    qjcore::QJ_DBG_DETAIL,
    qjcore::QJ_DBG_DETAIL,
    nullptr,
    "%s Entry: cmdType = 0x%X, cmd = 0x%X\n",
    false,
    false,
    1u << QJ_SYSTEM_CMD_TYPE,
    refuseBeforeLock,
    "%s: pCtrl->iocState 0x%x\n",
    "%s: Trying to get ctrl Mutex\n",
    "%s: QJAcquireMutex Failed %d\n",
    0,
    "%s: Ctrl Mutex Acquired\n",
    "%s: QJReleaseMutex Failed %d\n",
    refuseUnderLock,
    kExitLine,
    kExitLine,
    kExitLine,
    "%s: Global Catch Hit!!! ctrlId 0x%X, cmdType 0x%X, cmd 0x%X \n",
};

}  // namespace

// The context is a function-local static: it is built on the first call, and C++ guarantees that
// concurrent first calls build it once. Each call returns the same object, so state kept in it
// lasts from one command to the next.
qjcore::QJ_LIB_CONTEXT& IrContext() {
    // The mask has one bit per command type: bits 0 to 4 and 6 to 8, which makes 0x1DF, with bit 5
    // clear. A new type needs its bit here besides rows in kCommandTable and a name in logDefault.
    // The initialisers go by position, so their order must match the fields of QJ_LIB_CONTEXT.
    static qjcore::QJ_LIB_CONTEXT ctx{
        "ProcessLibCommandIR3",
        &gQJSystemIR,
        &gQJDebugIR,
        kCommandTable,
        (1u << QJ_SYSTEM_CMD_TYPE) | (1u << QJ_CTRL_CMD_TYPE) | (1u << QJ_PD_CMD_TYPE) | (1u << QJ_LD_CMD_TYPE) |
            (1u << QJ_CONFIG_CMD_TYPE) | (1u << QJ_PASSTHRU_CMD_TYPE) | (1u << QJ_EVENT_CMD_TYPE) |
            (1u << QJ_ENCL_CMD_TYPE),
        passesGateBeforeInit,
        logDefault,
        &IrChannel(),
        &kEntry,
    };
    return ctx;
}

// The table, the gate, the refusal checks and the log formats all reach the shared entry through
// IrContext, so behaviour particular to this library is changed there and not here.
U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJProcessLibCommand(&IrContext(), p, QJ_EXIT_LIB); }

}  // namespace qjir
