// The access-library call interface: the 40-byte library command record, the
// command numbering, the controller list, the PCI location record and the
// pass-through records that carry firmware requests to the RAID access library.
//
// Shared byte for byte by the tool, the access libraries and the simulated RAID
// access library; depends on nothing but TvTypes.h and the standard library.
// Every record is packed and little-endian. A pass-through record is a fixed
// head followed by variable areas in the same allocation: the structs below
// are the heads, and the *_HEAD_SIZE constants give where the areas begin.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/DataPro/QjLibStatus.h"

// ---- command types and commands ---------------------------------------------------------------

enum QJ_CMD_TYPE : U8 {
    QJ_SYSTEM_CMD_TYPE = 0,
    QJ_CTRL_CMD_TYPE = 1,
    QJ_PD_CMD_TYPE = 2,
    QJ_LD_CMD_TYPE = 3,
    QJ_CONFIG_CMD_TYPE = 4,
    QJ_BBU_CMD_TYPE = 5,
    QJ_PASSTHRU_CMD_TYPE = 6,
    QJ_EVENT_CMD_TYPE = 7,
    QJ_ENCL_CMD_TYPE = 8,
    QJ_OOB_CMD_TYPE = 9,
    QJ_ZW_CMD_TYPE = 10,
    QJ_DREL_CMD_TYPE = 11,
    QJ_GAVRO_CMD_TYPE = 12,
    QJ_MAX_CMD_TYPE = 255,
};

enum QJ_SYSTEM_CMD : U8 {
    QJ_INIT_LIB = 0,
    QJ_REGISTER_AEN = 1,
    QJ_UNREGISTER_AEN = 2,
    QJ_GET_CTRL_LIST = 3,
    QJ_GET_LIB_VER = 4,
    QJ_GET_SYSTEM_HEALTH = 5,
    QJ_GET_LIB_PARAMETERS = 6,
    QJ_SET_LIB_PARAMETERS = 7,
    QJ_GET_PARTITION_INFO = 8,
    QJ_EXIT_LIB = 9,
    QJ_GET_VIRT_CTRL_LIST = 10,
    QJ_GET_PARTITION_INFO_EXT = 11,
    QJ_GET_LIB_VER_EXT = 12,
    QJ_GET_UEFI_BSD_DEBUG_LOG_HANDLES = 13,
    QJ_GET_UEFI_BSD_DEBUG_LOG = 14,
};

enum QJ_CTRL_CMD : U8 {
    QJ_GET_CTRL_INFO = 0,
    QJ_GET_CTRL_PROPERTIES = 1,
    QJ_SET_CTRL_PROPERTIES = 2,
    QJ_FLASH_CTRL_FIRMWARE = 3,
    QJ_GET_PD_LIST = 4,
    QJ_GET_ENCL_LIST = 5,
    QJ_GET_TOPOLOGY_INFO = 6,
    QJ_GET_ALARM = 7,
    QJ_ENABLE_ALARM = 8,
    QJ_DISABLE_ALARM = 9,
    QJ_SILENCE_ALARM = 10,
    QJ_GET_PCI_INFO = 11,
    QJ_LD_DISTRIBUTION = 12,
    QJ_GET_LD_LIST = 13,
    QJ_GET_PATROL_READ_STATUS_INFO = 14,
    QJ_GET_PATROL_READ_PROPERTIES = 15,
    QJ_SET_PATROL_READ_PROPERTIES = 16,
    QJ_START_PATROL_READ_OPERATION = 17,
    QJ_STOP_PATROL_READ_OPERATION = 18,
    QJ_GET_DRIVER_VER = 19,
    QJ_GET_CTRL_HEALTH = 20,
    QJ_PD_DISTRIBUTION = 21,
    QJ_CTRL_SELF_CHECK_DIAGNOSTIC = 22,
    QJ_GET_ALL_LDS_ALLOWED_OPERATION = 23,
    QJ_LD_DISTRIBUTION_EX = 24,
    QJ_PD_DISTRIBUTION_EX = 25,
    QJ_RESET_CONTROLLER = 26,
    QJ_DIAGNOSTIC_BUFFER_QUERY = 27,
    QJ_DIAGNOSTIC_BUFFER_REGISTER = 28,
    QJ_DIAGNOSTIC_BUFFER_READ = 29,
    QJ_DIAGNOSTIC_BUFFER_UNREGISTER = 30,
    QJ_DIAGNOSTIC_BUFFER_RELEASE = 31,
    QJ_SET_MASTER_TRIGGER = 32,
    QJ_GET_MASTER_TRIGGER = 33,
    QJ_CLEAR_MASTER_TRIGGER = 34,
    QJ_SET_EVENT_TRIGGERS = 35,
    QJ_GET_EVENT_TRIGGERS = 36,
    QJ_CLEAR_EVENT_TRIGGERS = 37,
    QJ_SET_SCSI_TRIGGERS = 38,
    QJ_GET_SCSI_TRIGGERS = 39,
    QJ_CLEAR_SCSI_TRIGGERS = 40,
    QJ_SET_MPI_TRIGGERS = 41,
    QJ_GET_MPI_TRIGGERS = 42,
    QJ_CLEAR_MPI_TRIGGERS = 43,
    QJ_UPLOAD_CTRL_FLASH_IMAGES = 44,
    QJ_CLEAR_CTRL_FLASH = 45,
    QJ_SPD_PROGRAMMING = 46,
    QJ_SBR_PROGRAMMING = 47,
    QJ_PHY_LINK_RESET = 48,
    QJ_PSOC_OPERATION = 49,
    QJ_PSOC_GETPSOCPARTNUM = 50,
    QJ_RTTRACE_ALL = 51,
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT = 52,
    QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT = 53,
    QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT = 54,
    QJ_DIAGNOSTIC_BUFFER_READ_EXT = 55,
    QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT = 56,
    QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT = 57,
    QJ_SEND_TRIGGER_EXT = 58,
};

enum QJ_PD_CMD : U8 {
    QJ_GET_PD_INFO = 0,
    QJ_MAKE_ONLINE = 1,
    QJ_MAKE_OFFLINE = 2,
    QJ_REPLACE_MISSING_PD = 3,
    QJ_MARK_PD_MISSING = 4,
    QJ_START_REBUILD = 5,
    QJ_CANCEL_REBUILD = 6,
    QJ_GET_PD_PROGRESS = 7,
    QJ_START_LOCATE_PD = 8,
    QJ_STOP_LOCATE_PD = 9,
    QJ_MAKE_GLOBAL_HOTSPARE = 10,
    QJ_MAKE_DEDICATED_HOTSPARE = 11,
    QJ_GET_DEDICATED_HOTSPARE_INFO = 12,
    QJ_REMOVE_HOTSPARE = 13,
    QJ_PREPARE_PD_FOR_REMOVAL = 14,
    QJ_UNDO_PREPARE_PD_FOR_REMOVAL = 15,
    QJ_GET_LD_OF_PD = 16,
    QJ_FORMAT_PD = 17,
    QJ_ABORT_FORMAT_PD = 18,
    QJ_SET_PD_STATE = 19,
    QJ_GET_PD_ALLOWED_OPERATION = 20,
    QJ_MAKE_HOTSPARE = 21,
};

enum QJ_ENCL_CMD : U8 {
    QJ_GET_ENCL_CONFIG = 0,
    QJ_GET_ENCL_STATUS = 1,
    QJ_SET_ENCL_ELEMENT = 2,
    QJ_LOCATE_ENCL = 3,
    QJ_SHUTDOWN_ENCL = 4,
    QJ_GET_ENCL_STATUS_EX = 5,
    QJ_GET_ENCL_ELEMENT = 6,
};

enum QJ_LD_CMD : U8 {
    QJ_GET_LD_INFO = 0,
    QJ_GET_LD_PROPERTIES = 1,
    QJ_SET_LD_PROPERTIES = 2,
    QJ_DELETE_LD = 3,
    QJ_START_LOCATE_LD = 4,
    QJ_STOP_LOCATE_LD = 5,
    QJ_START_CHECK_CONSISTENCY = 6,
    QJ_CANCEL_CHECK_CONSISTENCY = 7,
    QJ_GET_LD_PROGRESS = 8,
    QJ_START_INITIALIZATION = 9,
    QJ_CANCEL_INITIALIZATION = 10,
    QJ_GET_PD_IN_LD = 11,
    QJ_START_RECONSTRUCTION = 12,
    QJ_GET_RECONSTRUCTION_INFO = 13,
    QJ_GET_LD_ALLOWED_OPERATION = 14,
};

enum QJ_CONFIG_CMD : U8 {
    QJ_READ_CONFIG = 0,
    QJ_ADD_CONFIG = 1,
    QJ_CLEAR_CONFIG = 2,
    QJ_SCAN_FOR_FOREIGN_CONFIG = 3,
    QJ_READ_FOREIGN_CONFIG = 4,
    QJ_READ_CONFIG_AFTER_IMPORT = 5,
    QJ_IMPORT_FOREIGN_CONFIG = 6,
    QJ_CLEAR_FOREIGN_CONFIG = 7,
    QJ_GET_ARRAY_INFO = 8,
    QJ_GET_CONFIG_ALLOWED_OPERATION = 9,
    QJ_RESIZE_ARRAY = 10,
};

enum QJ_EVENT_CMD : U8 {
    QJ_GET_EVENT_SEQUENCE_INFO = 0,
    QJ_GET_EVENT_DETAILS = 1,
    QJ_CLEAR_EVENTS = 2,
};

// The flash type in cmdParam_1b[0] of QJ_FLASH_CTRL_FIRMWARE.
enum _QJ_FLASH_TYPE : U8 {
    QJ_FLASH_TYPE_FW = 0,
    QJ_FLASH_TYPE_BIOS = 1,
    QJ_FLASH_TYPE_FCODE = 2,
    QJ_FLASH_TYPE_EFI_BIOS = 3,
    QJ_FLASH_TYPE_COMPLETE = 4,
    QJ_FLASH_TYPE_CPLD = 5,
    QJ_FLASH_TYPE_COMBINED_BIOS = 6,
};

enum QJ_PASSTHRU_CMD : U8 {
    QJ_SCSI_PASSTHRU = 0,
    QJ_SMP_PASSTHRU = 1,
    QJ_STP_PASSTHRU = 2,
    QJ_DCMD_PASSTHRU = 3,
    QJ_NVME_ENCAP_PASSTHRU = 4,
    QJ_SMP_PASSTHRU_EXT = 5,
    QJ_ISTWI_READ_WRITE_TOOLBOX_PASSTHRU = 6,
};

// Data direction of a pass-through, seen from the host.
enum QJ_DIR : U8 {
    QJ_DIR_NONE = 0,
    QJ_DIR_WRITE = 1,
    QJ_DIR_READ = 2,
    QJ_DIR_BOTH = 3,
};

// `cmd` of QJ_SCSI_PASSTHRU_T.
enum QJ_SCSI_CMD_OP : U8 {
    QJ_CMD_OP_LD_SCSI = 0,
    QJ_CMD_OP_PD_SCSI = 1,
};

// ---- library statuses that callers tell apart -------------------------------------------------

constexpr U32 QJ_STATUS_SUCCESS = 0;
// The request never left the tool: no library bound, no controller id, no memory.
constexpr U32 QJ_STATUS_NOT_SENT = 1;
// The access libraries' own statuses (0x8001-0x8232): QJ_STATUS_INVALID_CTRL,
// QJ_STATUS_INVALID_CMD, QJ_STATUS_LIB_NOT_INITIALIZED and the rest.
constexpr U32 QJ_STATUS_CTRL_BUSY = 0x8046;
// Invalid controller state that a firmware flash can recover.
constexpr U32 QJ_STATUS_CTRL_RECOVERABLE = 0x8135;
// Invalid or tampered controller state that cannot be recovered.
constexpr U32 QJ_STATUS_CTRL_TAMPERED = 0x8161;

#pragma pack(push, 1)

// ---- the library command record ---------------------------------------------------------------

typedef struct _QJ_LIB_CMD_PARAM_T {
    U8 cmdType;  // QJ_CMD_TYPE
    U8 cmd;
    U8 AppsSupportEXTConfig;  // 1 in QJ_INIT_LIB: the caller reads the extended records
    U8 reserved0;
    U32 ctrlId;  // the library's controller index
    union {
        struct {
            U16 deviceId;
            U16 seqNum;
            U8 rsvd[4];
        } pdRef;
        struct {
            U16 deviceId;
            U8 elementIndex;
            U8 rsvd[3];
        } enclRef;
        struct {
            U16 seqNum;
            U16 ref;
            U8 rsvd[4];
        } arrayRef;
        struct {
            U16 seqNum;
            U8 targetId;
            U8 rsvd[5];
        } ldRef;
        struct {
            U32 seqNum;
            U8 reserved[4];
        } evtRef;
        struct {
            U8 GUIDIndex;
            U8 reserved[7];
        } configGUIDRef;
        union {
            U8 ref_1b[8];
            U16 ref_2b[4];
            U32 ref_4b[2];
            U64 ref_8b;
        } genRef;
    };
    union {
        U8 cmdParam_1b[8];
        U16 cmdParam_2b[4];
        U32 cmdParam_4b[2];
        U64 cmdParam_8b;
        void* pCmdParam;
    };
    U32 reserved1;
    U32 dataSize;  // bytes at pData
    void* pData;   // read and written in place by the library
} QJ_LIB_CMD_PARAM_T;


// A locate in two steps (the project's own record, at pData of
// QJ_START_LOCATE_PD and QJ_STOP_LOCATE_PD with dataSize 8): a command over
// several drives reads every slot's status first and only then writes each,
// so that a read that fails leaves every slot as it was. Without it a locate
// reads and writes in one command.
enum QJ_PD_LOCATE_STEP : U8 {
    QJ_LOCATE_STEP_READ = 1,   // the slot's status into slotStatus; nothing written
    QJ_LOCATE_STEP_WRITE = 2,  // slotStatus written back with only the identify request changed
};
typedef struct _QJ_PD_LOCATE_STEP_T {
    U32 slotStatus;
    U8 step;  // QJ_PD_LOCATE_STEP
    U8 reserved[3];
} QJ_PD_LOCATE_STEP_T;
static_assert(sizeof(QJ_PD_LOCATE_STEP_T) == 8, "locate step record");

// A hot spare add or delete over several drives (the project's own record,
// at pData of QJ_MAKE_GLOBAL_HOTSPARE and QJ_REMOVE_HOTSPARE with dataSize
// 4): the drive cache, whose rebuild reads every device's pages, is
// refreshed once, after the command's last change, so that no read comes
// between two changes and none that fails there can stop or mislead the
// next drive's. The caller sends nothing after a refusal, so a refusal
// after an earlier change refreshes it too. Without the record each change
// refreshes the cache itself.
enum QJ_SPARE_REFRESH : U8 {
    QJ_SPARE_REFRESH_LATER = 1,  // more drives follow: no refresh after this one when it is made
    QJ_SPARE_REFRESH_LAST = 2,   // the command's last drive
};
typedef struct _QJ_SPARE_STEP_T {
    U8 refresh;      // QJ_SPARE_REFRESH
    U8 earlierMade;  // an earlier drive of the command was changed
    U8 reserved[2];
} QJ_SPARE_STEP_T;
static_assert(sizeof(QJ_SPARE_STEP_T) == 4, "spare step record");

static_assert(sizeof(void*) == 8, "the library records carry 64-bit pointers");
static_assert(sizeof(QJ_LIB_CMD_PARAM_T) == 40, "library command record");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, cmdType) == 0, "cmdType");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, cmd) == 1, "cmd");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, AppsSupportEXTConfig) == 2, "AppsSupportEXTConfig");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, reserved0) == 3, "reserved0");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, ctrlId) == 4, "ctrlId");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, pdRef) == 8, "reference union");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, genRef) == 8, "genRef");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, cmdParam_1b) == 16, "parameter union");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, reserved1) == 24, "reserved1");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, dataSize) == 28, "dataSize");
static_assert(offsetof(QJ_LIB_CMD_PARAM_T, pData) == 32, "pData");

// The one entry of every access library. The RAID access library exports it
// unmangled as "ProcessLibCommand"; the HBA and integrated-RAID libraries are
// linked in and bound by name.
typedef U32 (*PROCESSLIBCOMMANDPTR)(QJ_LIB_CMD_PARAM_T*);
extern "C" U32 ProcessLibCommand(QJ_LIB_CMD_PARAM_T* param);
U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* param);
U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param);

// ---- controller list (QJ_INIT_LIB, QJ_GET_CTRL_LIST) ------------------------------------------

constexpr unsigned QJ_MAX_CONTROLLERS = 64;

typedef struct _QJ_CTRL_LIST_T {
    U16 count;
    U8 flags;
    U8 reserved;
    // Each entry is passed back whole as QJ_LIB_CMD_PARAM_T::ctrlId; the
    // HBA and integrated-RAID libraries put their library type in the top byte.
    U32 ctrlId[QJ_MAX_CONTROLLERS];
} QJ_CTRL_LIST_T;

static_assert(sizeof(QJ_CTRL_LIST_T) == 260, "controller list");
static_assert(offsetof(QJ_CTRL_LIST_T, count) == 0, "count");
static_assert(offsetof(QJ_CTRL_LIST_T, flags) == 2, "flags");
static_assert(offsetof(QJ_CTRL_LIST_T, reserved) == 3, "reserved");
static_assert(offsetof(QJ_CTRL_LIST_T, ctrlId) == 4, "ctrlId");

// ---- PCI location (QJ_GET_PCI_INFO) -----------------------------------------------------------

typedef struct _KX_DRV_PCI_INFORMATION {
    U32 busNumber;
    U8 deviceNumber;
    U8 functionNumber;
    U8 interruptVector;
    U8 reserved0;
    U8 pciHeaderInfo[64];  // the PCI configuration header
    struct {
        U32 linkCapability;  // linkSpeed bits 0-3, linkWidth bits 4-9
        U32 linkStatusCapability;
    } capability;
    U32 domainID;
    U8 reserved1[28];
} KX_DRV_PCI_INFORMATION;

static_assert(sizeof(KX_DRV_PCI_INFORMATION) == 112, "PCI information record");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, busNumber) == 0, "busNumber");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, deviceNumber) == 4, "deviceNumber");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, functionNumber) == 5, "functionNumber");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, interruptVector) == 6, "interruptVector");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, pciHeaderInfo) == 8, "pciHeaderInfo");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, capability) == 72, "capability");
static_assert(offsetof(KX_DRV_PCI_INFORMATION, domainID) == 80, "domainID");

// ---- library versions (QJ_GET_LIB_VER, QJ_GET_LIB_VER_EXT) -------------------------------------

// Texts padded with zero bytes, not necessarily terminated.
typedef struct _QJ_LIB_VER_T {
    char major[8];
    char minor[7];
} QJ_LIB_VER_T;

static_assert(sizeof(QJ_LIB_VER_T) == 15, "library version");
static_assert(offsetof(QJ_LIB_VER_T, major) == 0, "major");
static_assert(offsetof(QJ_LIB_VER_T, minor) == 8, "minor");

typedef struct _QJ_LIB_VER_EXT_T {
    char major[4];
    char program[4];
    char minor[4];
    char product[4];
    char oem[4];
    char patch[4];
    char debug[4];
} QJ_LIB_VER_EXT_T;

static_assert(sizeof(QJ_LIB_VER_EXT_T) == 28, "extended library version");
static_assert(offsetof(QJ_LIB_VER_EXT_T, major) == 0, "major");
static_assert(offsetof(QJ_LIB_VER_EXT_T, program) == 4, "program");
static_assert(offsetof(QJ_LIB_VER_EXT_T, minor) == 8, "minor");
static_assert(offsetof(QJ_LIB_VER_EXT_T, product) == 12, "product");
static_assert(offsetof(QJ_LIB_VER_EXT_T, oem) == 16, "oem");
static_assert(offsetof(QJ_LIB_VER_EXT_T, patch) == 20, "patch");
static_assert(offsetof(QJ_LIB_VER_EXT_T, debug) == 24, "debug");

// ---- library parameters (QJ_GET_LIB_PARAMETERS, QJ_SET_LIB_PARAMETERS) -------------------------

constexpr U8 QJ_LIB_PARAM_FLAG_OVERWRITE = 0x01;  // the debug log is not appended to

typedef struct _QJ_LIB_PARAMETERS_T {
    U8 debugLevel;  // 0-2
    U8 flags;       // QJ_LIB_PARAM_FLAG_*
    U8 reserved0[7];
    char debugDirPath[1024];  // at most 1023 characters used
    U8 reserved1[1024];
    U16 maxDriverBufSize;  // MAXDRVRBUFSIZE, kept as read
    U16 vendorId;          // VENDORID, kept as read
    U8 reserved2[24];
    S16 enclPollingInterval;  // seconds; 0: enclosure monitor off
    U16 uploadSize;           // UPLOADSIZE, kept as read
    U8 disableLog;            // non-zero: nothing is logged
    U8 reserved3[479];
} QJ_LIB_PARAMETERS_T;

static_assert(sizeof(QJ_LIB_PARAMETERS_T) == 2569, "library parameters");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, debugLevel) == 0, "debugLevel");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, flags) == 1, "flags");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, reserved0) == 2, "reserved0");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, debugDirPath) == 9, "debugDirPath");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, reserved1) == 1033, "reserved1");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, maxDriverBufSize) == 2057, "maxDriverBufSize");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, vendorId) == 2059, "vendorId");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, reserved2) == 2061, "reserved2");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, enclPollingInterval) == 2085, "enclPollingInterval");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, uploadSize) == 2087, "uploadSize");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, disableLog) == 2089, "disableLog");
static_assert(offsetof(QJ_LIB_PARAMETERS_T, reserved3) == 2090, "reserved3");

// ---- pass-through records (command type 6) -----------------------------------------------------

// QJ_DCMD_PASSTHRU: the data stays in the caller's buffer at pData.
typedef struct _QJ_DCMD_INPUT_T {
    U32 dataTransferLength;
    U32 opCode;  // a KX_DCMD opcode
    union {
        U32 controlCode;
        struct {
            U8 controlCmd;
            U8 reserved;
            U16 payload;
        } control;
    };
    U8 flags;  // QJ_DIR
    U8 reserved[3];
    union {
        U8 b[12];
        U16 s[6];
        U32 w[3];
    } mbox;
    void* pData;
} QJ_DCMD_INPUT_T;

static_assert(sizeof(QJ_DCMD_INPUT_T) == 36, "DCMD input record");
static_assert(offsetof(QJ_DCMD_INPUT_T, dataTransferLength) == 0, "dataTransferLength");
static_assert(offsetof(QJ_DCMD_INPUT_T, opCode) == 4, "opCode");
static_assert(offsetof(QJ_DCMD_INPUT_T, controlCode) == 8, "controlCode");
static_assert(offsetof(QJ_DCMD_INPUT_T, flags) == 12, "flags");
static_assert(offsetof(QJ_DCMD_INPUT_T, mbox) == 16, "mbox");
static_assert(offsetof(QJ_DCMD_INPUT_T, pData) == 28, "pData");

// QJ_SCSI_PASSTHRU: head, then dataSize bytes of data.
typedef struct _QJ_SCSI_PASSTHRU_T {
    U16 targetId;
    U8 cmd;  // QJ_SCSI_CMD_OP
    U8 lun;
    U8 dir;  // QJ_DIR
    U8 reserved[3];
    U16 timeout;
    U8 scsiStatus;  // written by the library
    U8 cdbLength;
    U8 cdb[16];
    U8 pRequestSenseData[32];  // sense data written by the library
    U32 dataSize;
} QJ_SCSI_PASSTHRU_T;

constexpr size_t QJ_SCSI_PASSTHRU_HEAD_SIZE = 64;
static_assert(sizeof(QJ_SCSI_PASSTHRU_T) == QJ_SCSI_PASSTHRU_HEAD_SIZE, "SCSI pass-through head");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, targetId) == 0, "targetId");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, cmd) == 2, "cmd");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, lun) == 3, "lun");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, dir) == 4, "dir");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, reserved) == 5, "reserved");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, timeout) == 8, "timeout");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, scsiStatus) == 10, "scsiStatus");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, cdbLength) == 11, "cdbLength");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, cdb) == 12, "cdb");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, pRequestSenseData) == 28, "pRequestSenseData");
static_assert(offsetof(QJ_SCSI_PASSTHRU_T, dataSize) == 60, "dataSize");

// QJ_SMP_PASSTHRU_EXT: head, then responseLen bytes of response, then
// requestLen bytes of request.
typedef struct _QJ_SMP_PASSTHRU_EXT_T {
    U64 sasAddr;
    U16 timeout;
    U8 dir;
    U8 connectionStatus;
    U8 sasPortNumber;  // 255: the request names no port
    U8 reserved[3];
    U32 responseLen;
    U32 requestLen;
} QJ_SMP_PASSTHRU_EXT_T;

constexpr size_t QJ_SMP_PASSTHRU_EXT_HEAD_SIZE = 24;
constexpr U8 QJ_SMP_NO_PORT = 255;
static_assert(sizeof(QJ_SMP_PASSTHRU_EXT_T) == QJ_SMP_PASSTHRU_EXT_HEAD_SIZE, "SMP head");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, sasAddr) == 0, "sasAddr");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, timeout) == 8, "timeout");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, dir) == 10, "dir");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, connectionStatus) == 11, "connectionStatus");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, sasPortNumber) == 12, "sasPortNumber");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, reserved) == 13, "reserved");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, responseLen) == 16, "responseLen");
static_assert(offsetof(QJ_SMP_PASSTHRU_EXT_T, requestLen) == 20, "requestLen");

// QJ_STP_PASSTHRU: head, then fisResponseLen bytes of FIS response, then
// dataLen bytes of data.
typedef struct _QJ_STP_PASSTHRU_T {
    U8 targetId;
    U8 dir;
    U16 timeout;
    U32 stpFlags;
    U16 fis[10];
    U8 connectionStatus;
    U8 reserved[3];
    U32 fisResponseLen;
    U32 dataLen;
} QJ_STP_PASSTHRU_T;

constexpr size_t QJ_STP_PASSTHRU_HEAD_SIZE = 40;
static_assert(sizeof(QJ_STP_PASSTHRU_T) == QJ_STP_PASSTHRU_HEAD_SIZE, "STP head");
static_assert(offsetof(QJ_STP_PASSTHRU_T, targetId) == 0, "targetId");
static_assert(offsetof(QJ_STP_PASSTHRU_T, dir) == 1, "dir");
static_assert(offsetof(QJ_STP_PASSTHRU_T, timeout) == 2, "timeout");
static_assert(offsetof(QJ_STP_PASSTHRU_T, stpFlags) == 4, "stpFlags");
static_assert(offsetof(QJ_STP_PASSTHRU_T, fis) == 8, "fis");
static_assert(offsetof(QJ_STP_PASSTHRU_T, connectionStatus) == 28, "connectionStatus");
static_assert(offsetof(QJ_STP_PASSTHRU_T, reserved) == 29, "reserved");
static_assert(offsetof(QJ_STP_PASSTHRU_T, fisResponseLen) == 32, "fisResponseLen");
static_assert(offsetof(QJ_STP_PASSTHRU_T, dataLen) == 36, "dataLen");

// QJ_NVME_ENCAP_PASSTHRU: head, then dataSize bytes of data.
typedef struct _QJ_NVME_ENCAPSULATION_T {
    U16 targetId;
    U8 dir;
    U8 reserved[3];
    U16 timeout;
    U16 encapsulatedCmdLength;
    U8 encapsulatedNVMeCmd[128];
    U16 encapsulatedNVMeFlags;
    U16 errorResponseAllocationLength;
    U8 errorResponseData[32];
    U16 errorResponseCount;
    U8 encapsulatedMsgErrorResponse[48];
    U32 dataSize;
} QJ_NVME_ENCAPSULATION_T;

constexpr size_t QJ_NVME_ENCAPSULATION_HEAD_SIZE = 228;
static_assert(sizeof(QJ_NVME_ENCAPSULATION_T) == QJ_NVME_ENCAPSULATION_HEAD_SIZE, "NVMe head");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, targetId) == 0, "targetId");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, dir) == 2, "dir");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, reserved) == 3, "reserved");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, timeout) == 6, "timeout");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, encapsulatedCmdLength) == 8, "cmd length");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, encapsulatedNVMeCmd) == 10, "cmd");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, encapsulatedNVMeFlags) == 138, "flags");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, errorResponseAllocationLength) == 140,
              "errorResponseAllocationLength");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, errorResponseData) == 142, "errorResponseData");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, errorResponseCount) == 174, "errorResponseCount");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, encapsulatedMsgErrorResponse) == 176,
              "encapsulatedMsgErrorResponse");
static_assert(offsetof(QJ_NVME_ENCAPSULATION_T, dataSize) == 224, "dataSize");

#pragma pack(pop)
