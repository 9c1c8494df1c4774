#include "libmods/DataPro/CorbelixDp/WholeRecord.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/DataPro/OxuRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfigSpan.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPower.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashCompInfoList.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdBbm.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPcieLinkConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxTtyLog.h"
#include "libmods/System/KxDrvDriverVersion.h"

namespace wholerecord {

namespace {

// Two patterns that no whole answer can leave in its last byte both times.
constexpr U8 kFills[] = {0xA5, 0x5A};

// The enclosure list's forms, by mailbox byte 0.
constexpr U8 kEnclListStandard = 0;
constexpr U8 kEnclListExtended = 1;
constexpr U8 kEnclListDevicePower = 2;

// What the failure names: the opcode of the DCMD, or the library command.
std::atomic<U32> lastCutOpcode{0};
std::atomic<U8> lastCutByte0{0};
std::atomic<U32> lastCutWord1{0};
std::atomic<int> lastCutLibCmd{-1};
std::atomic<U64> cuts{0};

struct Named {
    U32 code;
    const char* what;
};

constexpr Named kDcmdNames[] = {
    {KX_DCMD_CTRL_GET_INFO, "controller information"},
    {KX_DCMD_LD_GET_INFO, "virtual drive information"},
    {KX_DCMD_LD_GET_PROPERTIES, "virtual drive properties"},
    {KX_DCMD_LD_GET_LIST, "virtual drive list"},
    {KX_DCMD_LD_LIST_QUERY, "virtual drive list"},
    {KX_DCMD_PD_GET_LIST, "drive list"},
    {KX_DCMD_PD_LIST_QUERY, "drive list"},
    {KX_DCMD_PD_GET_INFO, "drive information"},
    {KX_DCMD_ENCL_GET_LIST, "enclosure list"},
    {KX_DCMD_CTRL_PROPERTIES_GET, "controller properties"},
    {KX_DCMD_CTRL_PR_GET_PROPERTIES, "patrol read properties"},
    {KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, "consistency check schedule"},
    {KX_DCMD_CTRL_MFC_DEFAULTS_GET, "manufacturing defaults"},
    {KX_DCMD_CTRL_BIOS_DATA_GET, "BIOS data"},
    {KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, "snapdump properties"},
    {KX_DCMD_BBU_PROPERTIES_GET, "energy pack properties"},
    {KX_DCMD_BBU_GET_STATUS, "energy pack status"},
    {KX_DCMD_LD_GET_PINNED_LIST, "preserved cache list"},
    {KX_DCMD_PD_GET_ALLOWED_OPS, "drive's allowed operations"},
    {KX_DCMD_CTRL_HOST_INFO_GET, "host information"},
    {KX_DCMD_CTRL_PROFILE_LIST_GET, "profile list"},
    {KX_DCMD_CTRL_FLASH_COMP_INFO_GET, "flash component list"},
    {KX_DCMD_CTRL_POWER_USAGE_THROTTLE, "power usage"},
    {KX_DCMD_CTRL_CONTROL_HA_MODE_GET, "high availability mode"},
    {KX_DCMD_LD_MIRROR_VIEW, "mirror view"},
    {KX_DCMD_BBU_MODES_GET, "energy pack modes"},
    {KX_DCMD_LD_BBM_LOG_GET, "bad-block log"},
    {KX_DCMD_PCIE_LINK_CONFIG_GET, "PCIe link configuration"},
    {KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, "PCIe lane connections"},
    {KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, "NVMe initialization error list"},
    {KX_DCMD_LD_GET_ALLOWED_OPS, "virtual drive's allowed operations"},
    {KX_DCMD_CTRL_TTY_READ, "terminal log"},
    {KX_DCMD_CTRL_SNAPDUMP_GET, "snapdump"},
    {KX_DCMD_CTRL_AEC_GET, "event collection log segment"},
    {KX_DCMD_DPM_GET_DATA, "drive performance statistics"},
    {KX_DCMD_CTRL_DIAG_SELF_CHECK, "self-check results"},
    {KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, "PHY loopback results"},
    {KX_LD_BBM_LOG_LIST_GET, "bad-block log list"},
    {KX_DCMD_PD_ERROR_STATS, "drive error statistics"},
    {KX_DCMD_CTRL_MFC_MFG_VPD_GET, "manufacturing VPD"},
    {KX_DCMD_CTRL_RAW_DATA_GET, "controller raw data"},
    {KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO, "snapshot view information"},
    {KX_DCMD_CTRL_CONFIG_PAGE_GET, "configuration page"},
    {KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, "configuration page"},
    {KX_DCMD_CFG_AUTOCFG, "automatic configuration parameters"},
    {KX_DCMD_LD_GET_SPAN_LIST, "span list"},
    {KX_DCMD_CTRL_NVCACHE_ERASE, "NV cache block counts"},
};

// Reads whose mailbox picks one of several records, named each.
struct NamedForm {
    U32 code;
    int mboxByte0;
    long long mboxWord1;
    const char* what;
};

constexpr int kAnyByte = -1;
constexpr long long kAnyWord = -1;

constexpr NamedForm kFormNames[] = {
    {KX_DCMD_CTRL_TTY_READ, kAnyByte, KX_DEBUG_QUEUE_READ_HEADER, "debug queue header"},
    {KX_DCMD_CTRL_TTY_READ, kAnyByte, KX_DEBUG_QUEUE_READ_LOG, "debug queue log"},
    {KX_DCMD_CTRL_SNAPDUMP_GET, KX_SNAPDUMP_GET_HEADER, kAnyWord, "snapdump list"},
    {KX_DCMD_CTRL_SNAPDUMP_GET, KX_SNAPDUMP_GET_DATA, kAnyWord, "snapdump data"},
    {KX_DCMD_CTRL_RAW_DATA_GET, 1, kAnyWord, "energy pack gas gauge data"},
    {KX_DCMD_CTRL_RAW_DATA_GET, 4, kAnyWord, "SBR record"},
};

constexpr Named kLibNames[] = {
    {QJ_GET_CTRL_INFO, "controller information"},
    {QJ_GET_PCI_INFO, "PCI information"},
    {QJ_GET_DRIVER_VER, "driver version"},
};

// The reads whose record tells its own length in its header, by opcode and
// the form mailbox byte 0 (or word 1) asks for; and those whose table length
// is only a default, or the caller's, but whose record is fixed all the same
// by the request or by its own size.
constexpr int kAnyForm = -1;

struct Declared {
    U32 opcode;
    int mboxByte0;
    Shape shape;
    long long mboxWord1 = kAnyForm;  // where word 1 picks the record
};

constexpr Shape kConfigShape{Kind::Config, KX_CONFIG_HEADER_SIZE, 0};
constexpr Shape kPdListShape{Kind::SizeAt0, offsetof(KX_PD_LIST, addr), 0};
constexpr Shape kTargetIdsShape{Kind::SizeAt0, offsetof(KX_LD_TARGETID_LIST, pad), 0};

constexpr Shape kFixedShape{Kind::Fixed, 0, 0};
constexpr Shape kNotARead{};
constexpr Shape kMpiPageShape{Kind::MpiPage, KX_SAS_CONFIG_PAGE_HEAD + sizeof(MPI2_CONFIG_PAGE_HEADER),
                              0, 0, 0, KX_SAS_CONFIG_PAGE_HEAD, 0, true};

// A record of its own size read by a request that goes both ways, with no
// input of the caller's in its area.
constexpr Shape kFixedBothWays{Kind::Fixed, 0, 0, 0, 0, 0, 0, true};

// A count in the head: `width` bytes at `at` counting `entry`-byte units
// after `head` bytes, the first `keep` of them the caller's.
constexpr Shape counted(U32 head, U32 at, U8 width, U32 entry, U32 keep = 0) {
    Shape s;
    s.kind = Kind::Counted;
    s.head = head;
    s.at = at;
    s.width = width;
    s.entry = entry;
    s.keep = keep;
    return s;
}

// A record of its own size whatever room the request gives (a larger room
// is the firmware's to leave as it was).
constexpr Shape ownSize(U32 bytes) {
    return counted(bytes, 0, 0, 0);
}

// The span list: the caller gives the record's size and the drives to
// divide, the firmware answers the count of spans and the drives of each
// ahead of the drive list, which it hands back as it came.
constexpr Shape spanListShape() {
    Shape s = counted(offsetof(KX_CONFIG_SPAN, pdDeviceList), 0, 0, 0, offsetof(KX_CONFIG_SPAN, spanCount));
    s.inputFrom = offsetof(KX_CONFIG_SPAN, pdDeviceList);
    s.bothWays = true;
    return s;
}

constexpr Declared kDeclared[] = {
    // Reads sent both ways: word 0 of 0 or 3 reads the automatic
    // configuration (1 and 2 write it); byte 0 of 1 reads the NV cache's
    // block counts (0 erases the cache, which is not asked twice).
    {KX_DCMD_CFG_AUTOCFG, KX_AUTO_CFG_GET, kFixedBothWays},
    {KX_DCMD_CFG_AUTOCFG, KX_AUTO_CFG_GET_SUPPORT, kFixedBothWays},
    {KX_DCMD_CTRL_NVCACHE_ERASE, 1, kFixedBothWays},
    {KX_DCMD_LD_GET_SPAN_LIST, kAnyForm, spanListShape()},
    {KX_DCMD_CTRL_PROPERTIES_GET, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_PR_GET_PROPERTIES, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, kAnyForm, kFixedShape},
    {KX_DCMD_OOB_METHOD_GET, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_AEC_GET_SETTINGS, kAnyForm, kFixedShape},
    {KX_DCMD_LD_GET_PINNED_LIST, kAnyForm, kFixedShape},
    {KX_DCMD_LD_GET_ALLOWED_OPS, kAnyForm, kFixedShape},
    {KX_DCMD_BBU_GET_DESIGN_INFO, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_HOST_INFO_GET, kAnyForm, kFixedShape},
    {KX_DCMD_LD_BBM_LOG_GET, kAnyForm, kFixedShape},
    {KX_DCMD_CTRL_CONTROL_HA_MODE_GET, kAnyForm, kFixedShape},
    {KX_DCMD_ENCL_GET_LIST, kEnclListStandard, kFixedShape},
    {KX_DCMD_CFG_READ, kAnyForm, kConfigShape},
    {KX_DCMD_CFG_FOREIGN_READ, kAnyForm, kConfigShape},
    {KX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, kAnyForm, kConfigShape},
    {KX_DCMD_LD_MIRROR_VIEW, kAnyForm, kConfigShape},
    {KX_DCMD_CTRL_FLASH_COMP_INFO_GET, kAnyForm,
     {Kind::SizeAt0, offsetof(KX_FLASH_COMP_INFO_LIST, components), 0}},
    {KX_DCMD_CTRL_POWER_USAGE_THROTTLE, kAnyForm,
     {Kind::Size16At0, offsetof(KX_CTRL_POWER_USAGE, powerUsed), 0}},
    {KX_DCMD_PD_GET_LIST, kAnyForm, kPdListShape},
    {KX_DCMD_PD_LIST_QUERY, kAnyForm, kPdListShape},
    {KX_DCMD_LD_LIST_QUERY, kAnyForm, kTargetIdsShape},
    {KX_DCMD_LD_SSCD_GET_LDS, kAnyForm, kTargetIdsShape},
    {KX_DCMD_LD_GET_GUID_LIST, kAnyForm,
     {Kind::SizeAt0, offsetof(KX_LD_GUID_LIST, guidList), 0}},
    {KX_DCMD_CTRL_EVENT_GET, kAnyForm,
     {Kind::CountAt0, offsetof(KX_EVT_LIST, event), sizeof(KX_EVT_DETAIL)}},
    {KX_DCMD_CTRL_PROFILE_LIST_GET, kAnyForm,
     {Kind::EntriesAt4, offsetof(KX_CTRL_PROFILE_LIST, profileList), 0}},
    {KX_DCMD_BBU_MODES_GET, kAnyForm,
     {Kind::CountAt0, offsetof(KX_BBU_MODE_LIST, bbuModeList), sizeof(KX_BBU_MODE)}},
    {KX_DCMD_PCIE_LINK_CONFIG_GET, kAnyForm,
     {Kind::SizeAt0, offsetof(KX_PCIE_LINK_CONFIG, linkConfigInfo), 0}},
    {KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS, kAnyForm,
     {Kind::CountAt0, offsetof(KX_PCIE_LANE_CONNECTIONS, lane), sizeof(KX_PCIE_LANE_CONNECTION)}},
    {KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, kAnyForm,
     {Kind::Size16At0, offsetof(KX_PCIE_NVME_INIT_ERROR_LIST, nvmeErrorList), 0}},
    {KX_DCMD_ENCL_GET_LIST, kEnclListExtended,
     {Kind::TotalAt0, offsetof(KX_ENCL_LIST_EXT, encl), 0}},
    {KX_DCMD_ENCL_GET_LIST, kEnclListDevicePower,
     {Kind::Total16At0, offsetof(KX_ENCL_SLOT_DFC_DEV_POWER_INFO_LIST, slotDfcDevPwrInfo), 0}},
    // Word 0 is the offset into the log, word 1 the part read: a chunk
    // carries its own byte count; the debug queue's header is fixed, and its
    // log is asked at the length that header gave.
    {KX_DCMD_CTRL_TTY_READ, kAnyForm,
     counted(offsetof(KX_TTY_DATA, data), offsetof(KX_TTY_DATA, actualByteCount), 4, 1), 0},
    {KX_DCMD_CTRL_TTY_READ, kAnyForm, kFixedShape, KX_DEBUG_QUEUE_READ_HEADER},
    {KX_DCMD_CTRL_TTY_READ, kAnyForm, kFixedShape, KX_DEBUG_QUEUE_READ_LOG},
    {KX_DCMD_CTRL_SNAPDUMP_GET, KX_SNAPDUMP_GET_HEADER,
     counted(offsetof(KX_SNAPDUMP_INFO, snapInfo), offsetof(KX_SNAPDUMP_INFO, countOfSnapInfo), 1,
             sizeof(KX_SNAPDUMP_HDR))},
    // The caller's byte count is the room the firmware fills; it answers
    // with the bytes that follow.
    {KX_DCMD_CTRL_SNAPDUMP_GET, KX_SNAPDUMP_GET_DATA,
     counted(KX_SNAPDUMP_DATA_HEAD, offsetof(KX_SNAPDUMP_DATA, actualByteCount), 4, 1,
             KX_SNAPDUMP_DATA_HEAD)},
    // A segment of captured events is written whole, zeros past the last.
    {KX_DCMD_CTRL_AEC_GET, kAnyForm, kFixedShape},
    // Word 1 the kind of statistics: the summary and the histogram are
    // records of their own size, the long-time commands fill the room asked
    // for them, zeros past those kept.
    {KX_DCMD_DPM_GET_DATA, kAnyForm, ownSize(sizeof(KX_DPM_SUMMARY_EXT)), KX_DPM_DATA_TYPE_SUMMARY},
    {KX_DCMD_DPM_GET_DATA, kAnyForm, ownSize(KX_DPM_HISTOGRAM_BINS * sizeof(U64)),
     KX_DPM_DATA_TYPE_HISTOGRAM},
    {KX_DCMD_DPM_GET_DATA, kAnyForm, kFixedShape, KX_DPM_DATA_TYPE_LONGCMDS},
    // Only a run that reports (word 1) answers data; the caller's `size`
    // gives the room for results.
    {KX_DCMD_CTRL_DIAG_SELF_CHECK, kAnyForm,
     counted(offsetof(KX_DIAG_INFO, diagInfo), offsetof(KX_DIAG_INFO, diagCount), 2,
             sizeof(KX_DIAG_DETAILS), sizeof(U32)),
     KX_DIAG_SELF_CHECK_RESULTS},
    {KX_DCMD_CTRL_DIAG_SELF_CHECK, kAnyForm, kNotARead},
    {KX_DCMD_CTRL_DIAG_PHY_LOOPBACK, kAnyForm,
     counted(offsetof(KX_DIAG_PHY_LOOPBACK, diagPhyLoopbackDetails),
             offsetof(KX_DIAG_PHY_LOOPBACK, phyCount), 1, sizeof(KX_DIAG_PHY_LOOPBACK_DETAILS),
             sizeof(U32))},
    // Every virtual drive's log at its target id, zeros elsewhere.
    {KX_LD_BBM_LOG_LIST_GET, kAnyForm, kFixedShape},
    // The counters of every drive or slot.
    {KX_DCMD_PD_ERROR_STATS, kAnyForm, ownSize(sizeof(KX_PD_ERROR_STATS))},
    // A region of the board's VPD, always its 256 bytes.
    {KX_DCMD_CTRL_MFC_MFG_VPD_GET, kAnyForm, kFixedShape},
    // The raw data sets: a head whose size gives the bytes that follow.
    {KX_DCMD_CTRL_RAW_DATA_GET, kAnyForm,
     counted(offsetof(KX_RAW_DATA_BUFFER, data), offsetof(KX_RAW_DATA_BUFFER, size), 4, 1)},
    {KX_DCMD_LD_SNAPSHOT_VIEW_GET_INFO, kAnyForm, kFixedShape},
    // The request's head (what page, and the lengths the firmware answers
    // in it) is the caller's; the page after it begins with its own header.
    {KX_DCMD_CTRL_CONFIG_PAGE_GET, kAnyForm, kMpiPageShape},
    {KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH, kAnyForm, kMpiPageShape},
};

const DcmdOpcodeAttr* rowOf(U32 opcode) {
    if (const DcmdOpcodeAttr* row = dcmdPublicTable().find(opcode))
        return row;
    if (const DcmdOpcodeAttr* row = dcmdPrivateTable().find(opcode))
        return row;
    return dcmdDriverTable().find(opcode);
}

U32 u32At(const U8* p) {
    U32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

U16 u16At(const U8* p) {
    U16 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The end of the record inside the area of `asked` bytes, with an area too
// small for its header read as the record cut there.
U64 declaredEnd(const Shape& shape, const U8* bytes) {
    switch (shape.kind) {
        case Kind::SizeAt0:
            return u32At(bytes);
        case Kind::TotalAt0:
            return U64{u32At(bytes)} + shape.head;
        case Kind::Total16At0:
            return U64{u16At(bytes)} + shape.head;
        case Kind::Size16At0:
            return u16At(bytes);
        case Kind::CountAt0:
            return U64{u32At(bytes)} * shape.entry + shape.head;
        case Kind::EntriesAt4:
            return U64{bytes[8]} + U64{u16At(bytes + 4)} * u16At(bytes + 6);
        case Kind::Counted: {
            U64 word = 0;
            std::memcpy(&word, bytes + shape.at, shape.width);  // little-endian, as the record
            return word * shape.entry + shape.head;
        }
        case Kind::MpiPage: {
            // A header read answers the page's header alone.
            const U8* page = bytes + KX_SAS_CONFIG_PAGE_HEAD;
            U64 words = 0;
            if (bytes[offsetof(KX_SAS_CONFIG_PAGE, action)] != KX_MPI2_CONFIG_ACTION_PAGE_HEADER) {
                const bool extended = (page[offsetof(MPI2_CONFIG_PAGE_HEADER, PageType)] &
                                       KX_MPI2_CONFIG_PAGETYPE_MASK) ==
                                      KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
                words = extended ? u16At(page + 4)
                                 : page[offsetof(MPI2_CONFIG_PAGE_HEADER, PageLength)];
            }
            return std::max<U64>(shape.head, KX_SAS_CONFIG_PAGE_HEAD + words * KX_MPI2_PAGE_WORD);
        }
        case Kind::Config: {
            KX_CONFIG_DATA head;
            std::memcpy(&head, bytes, KX_CONFIG_HEADER_SIZE);
            return kxConfigDataSize(head);
        }
        case Kind::Fixed:
        case Kind::Unjudged:
            break;
    }
    return 0;
}

// The area a judged request reads into and the shape of its record.
struct Area {
    U8* bytes = nullptr;
    U32 size = 0;
    Shape shape;
};

// A page request that reads (a header, the current, default or stored
// page); one that writes carries its page in.
bool readsPage(const Area& a) {
    if (a.size <= KX_SAS_CONFIG_PAGE_HEAD)
        return false;
    switch (a.bytes[offsetof(KX_SAS_CONFIG_PAGE, action)]) {
        case KX_MPI2_CONFIG_ACTION_PAGE_HEADER:
        case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
        case KX_MPI2_CONFIG_ACTION_READ_DEFAULT:
        case KX_MPI2_CONFIG_ACTION_READ_NVRAM:
            return true;
        default:
            return false;
    }
}

Area areaOf(const QJ_LIB_CMD_PARAM_T& param) {
    Area a;
    if (!param.pData)
        return a;
    if (param.cmdType == QJ_PASSTHRU_CMD_TYPE && param.cmd == QJ_DCMD_PASSTHRU) {
        if (param.dataSize < sizeof(QJ_DCMD_INPUT_T))
            return a;
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, param.pData, sizeof(in));
        if ((in.flags != QJ_DIR_READ && in.flags != QJ_DIR_BOTH) || in.dataTransferLength == 0 ||
            !in.pData)
            return a;
        a.bytes = static_cast<U8*>(in.pData);
        a.size = in.dataTransferLength;
        a.shape = dcmdShape(in.opCode, in.mbox.b[0], in.mbox.w[1]);
        // What goes both ways is the caller's record, but for the reads
        // known to carry input of their own (a page read after the
        // request's head).
        if (in.flags == QJ_DIR_BOTH &&
            (!a.shape.bothWays || (a.shape.kind == Kind::MpiPage && !readsPage(a))))
            a.shape = Shape{};
        return a;
    }
    if (param.cmdType != QJ_CTRL_CMD_TYPE || param.dataSize == 0)
        return a;
    size_t own = 0;
    switch (param.cmd) {
        case QJ_GET_CTRL_INFO:
            own = sizeof(KX_CTRL_INFO);
            break;
        case QJ_GET_PCI_INFO:
            own = sizeof(KX_DRV_PCI_INFORMATION);
            break;
        case QJ_GET_DRIVER_VER:
            own = sizeof(KX_DRV_DRIVER_VERSION);
            break;
        default:
            return a;
    }
    a.bytes = static_cast<U8*>(param.pData);
    a.size = static_cast<U32>(std::min<size_t>(param.dataSize, own));
    a.shape.kind = Kind::Fixed;
    return a;
}

void noteCut(const QJ_LIB_CMD_PARAM_T& param) {
    ++cuts;
    if (param.cmdType == QJ_PASSTHRU_CMD_TYPE) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, param.pData, sizeof(in));
        lastCutOpcode = in.opCode;
        lastCutByte0 = in.mbox.b[0];
        lastCutWord1 = in.mbox.w[1];
        lastCutLibCmd = -1;
        DEBUG_LOG(CRITICAL, "DCMD 0x%08X: the record came back cut short twice", in.opCode);
    } else {
        lastCutOpcode = 0;
        lastCutLibCmd = param.cmd;
        DEBUG_LOG(CRITICAL, "Library command %u: the record came back cut short twice",
                  static_cast<unsigned>(param.cmd));
    }
}

}  // namespace

Shape dcmdShape(U32 opcode, U8 mboxByte0, U32 mboxWord1) {
    for (const Declared& d : kDeclared) {
        if (d.opcode == opcode && (d.mboxByte0 == kAnyForm || d.mboxByte0 == mboxByte0) &&
            (d.mboxWord1 == kAnyForm || d.mboxWord1 == mboxWord1))
            return d.shape;
    }
    Shape s;
    // A record of its own size: every read the tables give a fixed length
    // for. A default length is the room of a list that says nothing of its
    // own length, and a read without a length asks for more than any record
    // holds: those are sent as they are.
    const DcmdOpcodeAttr* row = rowOf(opcode);
    if (!row || row->dir != OXU_DIR_READ)
        return s;
    if (row->lengthRule == DCMD_LENGTH_FIXED)
        s.kind = Kind::Fixed;
    return s;
}

U32 wholeEnd(const Shape& shape, const U8* bytes, U32 asked, U8 fill) {
    if (shape.kind == Kind::Unjudged || asked == 0)
        return asked;
    U64 end = asked;
    if (shape.kind != Kind::Fixed) {
        // A header that does not fit what was asked is not judged by its word.
        if (shape.head > asked)
            return bytes[asked - 1] != fill ? asked : 0;
        // The caller's own bytes tell nothing of the answer.
        if (shape.head > shape.keep && bytes[shape.head - 1] == fill)
            return 0;
        end = std::max<U64>(std::min<U64>(declaredEnd(shape, bytes), asked), shape.head);
    }
    return bytes[end - 1] != fill ? static_cast<U32>(end) : 0;
}

U32 send(QJ_LIB_CMD_PARAM_T* param, const Entry& entry) {
    const Area a = param ? areaOf(*param) : Area{};
    if (a.shape.kind == Kind::Unjudged)
        return entry(param);
    // What the caller gave: kept where the answer did not reach.
    const std::vector<U8> given(a.bytes, a.bytes + a.size);
    auto restoreFrom = [&](U32 from, U8 fill, bool onlyFill, U32 to) {
        for (U32 i = from; i < to; ++i) {
            if (!onlyFill || a.bytes[i] == fill)
                a.bytes[i] = given[i];
        }
    };
    const U32 keep = std::min(a.shape.keep, a.size);
    // Bytes from here on are the caller's input again: never filled.
    const U32 filled = a.shape.inputFrom != 0 ? std::max(keep, std::min(a.shape.inputFrom, a.size)) : a.size;
    for (const U8 fill : kFills) {
        // Asked again, the caller's bytes go out as it wrote them, not as
        // the cut answer left them.
        std::memcpy(a.bytes, given.data(), keep);
        std::memcpy(a.bytes + filled, given.data() + filled, a.size - filled);
        std::memset(a.bytes + keep, fill, filled - keep);
        const U32 status = entry(param);
        if (status != QJ_STATUS_SUCCESS) {
            // A failed read keeps what the library wrote, and nothing of the
            // pattern.
            restoreFrom(keep, fill, true, a.size);
            return status;
        }
        const U32 end = wholeEnd(a.shape, a.bytes, filled, fill);
        if (end != 0) {
            restoreFrom(end, fill, false, filled);
            return QJ_STATUS_SUCCESS;
        }
    }
    restoreFrom(0, 0, false, a.size);
    noteCut(*param);
    return kIncompleteRecord;
}

U64 cutCount() {
    return cuts;
}

std::string incompleteRecordText() {
    const U32 opcode = lastCutOpcode;
    const int libCmd = lastCutLibCmd;
    const char* what = nullptr;
    if (libCmd >= 0) {
        for (const Named& n : kLibNames) {
            if (n.code == static_cast<U32>(libCmd))
                what = n.what;
        }
        return std::string("Incomplete ") + (what ? what : "record") +
               " received from the controller";
    }
    // The configuration's own wording, which every command reading it shows.
    if (opcode == KX_DCMD_CFG_READ)
        return "Incomplete configuration data received";
    for (const Named& n : kDcmdNames) {
        if (n.code == opcode)
            what = n.what;
    }
    for (const NamedForm& n : kFormNames) {
        if (n.code == opcode && (n.mboxByte0 == kAnyByte || n.mboxByte0 == lastCutByte0) &&
            (n.mboxWord1 == kAnyWord || n.mboxWord1 == lastCutWord1))
            what = n.what;
    }
    char text[120];
    std::snprintf(text, sizeof(text), "Incomplete %s received from the controller (0x%08X)",
                  what ? what : "record", static_cast<unsigned>(opcode));
    return text;
}

}  // namespace wholerecord
