// The integrated-RAID library's road to an adapter's configuration pages and
// RAID actions, bound to its own driver channel.
#include "irlib/src/IrPages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/RecordNotes.h"

namespace qjir {

using qjcore::GetField;

namespace {

// Types 0 to 30 and numbers 0 to 31 have a cell. Rows and cells outside these bounds are dropped
// while the table is filled, and lookups outside them give 0.
constexpr U32 kLengthTypes = 31;
constexpr U32 kLengthNumbers = 32;
// Lengths in bytes by page type and number; 0 marks a page that no row lists. The table is written
// only inside the once-call and just read afterwards, so readers take no lock.
U32 gPageLength[kLengthTypes][kLengthNumbers];
std::once_flag gPageLengthOnce;

struct LengthRow {
    const char* type;   // "0x00 IO unit"
    const char* cells;  // "0: 20, 1: 8, 8-31: 8"
};
constexpr LengthRow kLengthRows[] = {
#include "irlib/src/gen/IrPageLengths.inc"
};

// Fills the cells of one row: "n: bytes" or "first-last: bytes", comma
// separated.
void fillRow(U32 type, const char* cells) {
    // With "0: 20, 1: 8, 8-31: 8" cell 0 becomes 20, cell 1 becomes 8 and cells 8 to 31 become 8,
    // while 2 to 7 keep the zero from the clearing.
    const char* s = cells;
    while (*s != '\0') {
        char* end = nullptr;
        unsigned long first = std::strtoul(s, &end, 10);
        unsigned long last = first;
        if (end != nullptr && *end == '-')
            last = std::strtoul(end + 1, &end, 10);
        // A cell without its colon ends the row; the cells already parsed stay. Text that holds no
        // number also stops here, so the loop cannot stand still on it.
        if (end == nullptr || *end != ':')
            return;
        unsigned long bytes = std::strtoul(end + 1, &end, 10);
        // The second bound clips a range that runs past the table's last number.
        for (unsigned long n = first; n <= last && n < kLengthNumbers; ++n)
            gPageLength[type][n] = U32(bytes);
        s = end;
        while (*s == ',' || *s == ' ')
            ++s;
    }
}

void buildLengthTable() {
    std::memset(gPageLength, 0, sizeof gPageLength);
    for (const LengthRow& row : kLengthRows) {
        // Base 16 accepts the 0x prefix and the parse stops at the space, so "0x00 IO unit" gives
        // type 0 and the name after it is ignored.
        unsigned long type = std::strtoul(row.type, nullptr, 16);
        if (type < kLengthTypes)
            fillRow(U32(type), row.cells);
    }
}

constexpr U8 kTypeIoc = KX_MPI2_CONFIG_PAGETYPE_IOC;
constexpr U8 kTypeManufacturing = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
constexpr U8 kTypeExtended = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;

}  // namespace

const qjcore::QJConfigReadRules kIrReadRules{false, false, true, true, true, true};

// Concurrent first callers wait here until the table is complete; later calls cost almost nothing.
void setConfigPageSize() { std::call_once(gPageLengthOnce, buildLengthTable); }

// Builds the table on first use, so no earlier setup call is needed. A result of 0 means that no
// length is known, not that the page is empty.
U32 getConfigurationPageSize(U8 type, U8 number) {
    setConfigPageSize();
    if (type >= kLengthTypes || number >= kLengthNumbers)
        return 0;
    return gPageLength[type][number];
}

U32 GetIOCPage6(U32 ctrlId, U8** page) {
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    // The facts held in the controller record decide this, so an adapter without the page is never
    // asked for it.
    if (!IsIOCPage6(ctrl->iocFacts)) {
        DebugLog("GetIOCPage6: IOC page 6 is not supported\n");
        return QJ_STATUS_INVALID_CONFIG_PAGE;
    }
    return qjcore::ReadCurrentPage(ctrlId, kTypeIoc, 6, 0, 0, 60, page);
}

U32 GetManufacturingPage4(U32 ctrlId, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeManufacturing, 4, 0, 0, 108, page);
}

U32 GetManufacturingPage10(U32 ctrlId, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeManufacturing, 10, 0, 0, 104, page);
}

// For an extended page the page type says only that it is extended; the extended type selects the
// SAS device pages, and pageAddress selects the device.
U32 GetSasDevicePage0(U32 ctrlId, U32 pageAddress, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, pageAddress, 56, page);
}

U32 GetSasEnclosurePage0(U32 ctrlId, U32 pageAddress, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 0, KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE, pageAddress, 40, page);
}

U32 GetSasExpanderPage0(U32 ctrlId, U32 pageAddress, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER, pageAddress, 60, page);
}

U32 GetSasExpanderPage1(U32 ctrlId, U32 pageAddress, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 1, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER, pageAddress, 44, page);
}

// Message version 0x0105 passes only from header version 0x0D00 on: 0x0105 with 0x0CFF fails,
// while 0x0106 passes with any header. The integrated RAID capability is required in either case.
bool IsIOCPage6(const KX_MPI2_IOC_FACTS_REPLY_MSG& facts) {
    const bool version = facts.MsgVersion > 0x0105 || (facts.MsgVersion == 0x0105 && facts.HeaderVersion >= 0x0D00);
    return version && (facts.IOCCapabilities & QJ_IOC_CAP_INTEGRATED_RAID) != 0;
}

U32 RaidActionRequest(QJ_IR_CMD_PARAM_T* p) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // A null data pointer is accepted as long as the length is 0.
    if (p->dataLen != 0 && p->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    constexpr U32 kReplySize = 256;
    constexpr U32 kMessageSize = sizeof(KX_MPI2_RAID_ACTION_REQUEST);
    QJ_MPI_IOCTL_T mpi;
    // Declared after mpi, so it runs before mpi goes away, and on every return below, including
    // the one where only one of the two frames could be allocated.
    struct Free {
        QJ_MPI_IOCTL_T* m;
        ~Free() { qjcore::FreeMpiIOCTL(m); }
    } freeAll{&mpi};
    mpi.ctrlId = p->ctrlId;
    mpi.pMessageFrame = qjcore::QJZeroAlloc(kMessageSize);
    mpi.pReplyFrame = qjcore::QJZeroAlloc(kReplySize);
    if (mpi.pMessageFrame == nullptr || mpi.pReplyFrame == nullptr) {
        DebugLog("RaidActionRequest: Memory alloc failed\n");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    // The caller's request is copied and stays unchanged. The function code and both ids are set
    // after the copy, so whatever the caller left in those fields has no effect.
    std::memcpy(mpi.pMessageFrame, p->request.raw, kMessageSize);
    auto* msg = static_cast<KX_MPI2_RAID_ACTION_REQUEST*>(mpi.pMessageFrame);
    msg->Function = KX_MPI2_FUNCTION_RAID_ACTION;
    msg->VP_ID = 0;
    msg->VF_ID = 0;
    mpi.messageFrameSize = kMessageSize;
    mpi.replyFrameSize = kReplySize;
    if (p->dataLen != 0) {
        void* data = qjcore::QJZeroAlloc(p->dataLen);
        if (data == nullptr) {
            DebugLog("RaidActionRequest: Memory alloc failed\n");
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        if (p->direction == 1) {
            std::memcpy(data, p->pData, p->dataLen);
            mpi.pDataWrite = data;
            mpi.dataWriteSize = p->dataLen;
            mpi.direction = 1;
        } else {
            mpi.pDataRead = data;
            mpi.dataReadSize = p->dataLen;
        }
    }
    // The reply's action data (a volume's progress, a drive's attributes)
    // comes after its status and tells no length of its own: the reads
    // that answer it are judged by a mark in its last byte, asked once more
    // under the other mark, and cut twice they fail. The actions that
    // change the adapter are sent once.
    const bool answersData = msg->Action == KX_MPI2_RAID_ACTION_INDICATOR_STRUCT ||
                             msg->Action == KX_MPI2_RAID_ACTION_COMPATIBILITY_CHECK;
    constexpr U8 kMarks[] = {0xA5, 0x5A};
    constexpr U32 kDataAt = offsetof(KX_MPI2_RAID_ACTION_REPLY, ActionData);
    constexpr U32 kLast = sizeof(KX_MPI2_RAID_ACTION_REPLY) - 1;
    auto* reply = static_cast<U8*>(mpi.pReplyFrame);
    U32 rval = 0;
    for (size_t asked = 0;; ++asked) {
        // Cleared before each pass, so nothing of the first reply can be taken for part of the
        // second.
        std::memset(reply, 0, kReplySize);
        if (answersData)
            std::memset(reply + kDataAt, kMarks[asked], kLast + 1 - kDataAt);
        rval = qjcore::SendMpiIoctlChecked(IrChannel(), &mpi);
        if (rval != 0) {
            DebugLog("RaidActionRequest: SendMpiIoctl failed rval 0x%x\n", rval);
            return rval;
        }
        // The answer to another action is none to this one.
        if (reply[offsetof(KX_MPI2_RAID_ACTION_REPLY, Action)] != msg->Action) {
            DebugLog("RaidActionRequest: the reply answers action 0x%x, not 0x%x\n",
                     unsigned(reply[offsetof(KX_MPI2_RAID_ACTION_REPLY, Action)]), unsigned(msg->Action));
            recordnotes::note("the reply to a RAID action was another action's");
            return QJ_STATUS_OS_CMD_FAILED;
        }
        // A last byte that differs from the mark was written by the reply. If the true byte is
        // 0xA5, the first pass cannot tell; the second fills with 0x5A, finds 0xA5 and accepts. A
        // failing IOC status ends the loop too, since its action data is not judged.
        if (!answersData || qjcore::QJReplyIocStatus(reply) != 0 || reply[kLast] != kMarks[asked])
            break;
        // Also keeps the index within kMarks: the second pass either leaves the loop or returns
        // here.
        if (asked + 1 == sizeof kMarks) {
            DebugLog("RaidActionRequest: the reply to action 0x%x was not read whole\n", unsigned(msg->Action));
            recordnotes::note("the reply to a RAID action was not read whole");
            return QJ_STATUS_OS_CMD_FAILED;
        }
    }
    // Copied before the status is judged, so the caller can read the reply even when the action
    // failed. The earlier error returns leave the caller's reply untouched.
    std::memcpy(p->reply, mpi.pReplyFrame, sizeof p->reply);
    U16 status = qjcore::QJReplyIocStatus(mpi.pReplyFrame);
    if (status != 0) {
        DebugLog("RaidActionRequest: Action 0x%x failed, IOCStatus 0x%x\n", msg->Action, status);
        // The offset keeps adapter statuses apart from the library's own codes; subtracting the
        // base gives the IOC status back.
        return qjcore::QJ_IOC_STATUS_BASE + status;
    }
    return 0;
}

// Only 0x4A has its text here; other statuses get the core's.
const char* translateIocStatus(U32 status) {
    if (status == 0x4A)
        return "Task Managment Failed";
    return qjcore::translateIocStatus(status);
}

// The text buffer must hold 17 bytes: 16 lower-case hex digits and the terminator. Both halves are
// zero-padded, so address 1 gives "0000000000000001".
void FormatSASAddr(U64 address, char* text) {
    if (text == nullptr)
        return;
    std::snprintf(text, 17, "%.8x%.8x", unsigned(address >> 32), unsigned(address & 0xFFFFFFFFu));
}

}  // namespace qjir
