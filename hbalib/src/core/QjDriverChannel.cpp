#include "hbalib/src/core/QjDriverChannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjDriverRecord.h"
#include "hbalib/src/core/QjNodeCensus.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/RecordNotes.h"

namespace qjcore {

// "%s" of every line is the function that logs it.
#define QJ_LOG(level, format, ...) CQJDebug_Log(ch.debug, level, format, __func__, ##__VA_ARGS__)

namespace {

constexpr const char* kPlatformDir = "/etc/brisan";
constexpr const char* kInterfaceName = "msgptIoctlInterface";
constexpr const char* kVendorName = "ZUQ";
constexpr const char* kPciUtility = "pci-info";
constexpr const char* kPciUtilityDefault = "/usr/libexec/pci-info";
// Where the system's own programs live; a utility is run only from here (or
// from its default path), never found through a search path.
constexpr const char* kProgramDirs[] = {"/sbin", "/bin", "/usr/sbin", "/usr/bin", "/usr/libexec"};

U64 address(const void* p) { return static_cast<U64>(reinterpret_cast<uintptr_t>(p)); }

// What the driver answered this thread's last fixed-record operation.
thread_local int tlsFixedRecordErrno = 0;

U32 timeoutOf(const QJ_MPI_IOCTL_T* mpi) {
    return mpi->timeout < QJ_MPI_MIN_TIMEOUT ? QJ_MPI_MIN_TIMEOUT : mpi->timeout;
}

unsigned long nodeRequestOf(QJ_DRV_OPERATION operation) {
    switch (operation) {
        case QJ_DRV_OP_ADAPTER_INFO:
            return KX_DRV_IOCTL_ADAPTER_INFO;
        case QJ_DRV_OP_PCI_CONFIG:
            return KX_DRV_IOCTL_PCI_CONFIG;
        case QJ_DRV_OP_EVENT_QUERY:
            return KX_DRV_IOCTL_EVENT_QUERY;
        case QJ_DRV_OP_EVENT_ENABLE:
            return KX_DRV_IOCTL_EVENT_ENABLE;
        case QJ_DRV_OP_EVENT_PAGE:
            return KX_DRV_IOCTL_EVENT_PAGE;
    }
    return 0;
}

// The operations whose record the driver writes back, and the names their
// failure lines give them.
bool answersRecord(QJ_DRV_OPERATION operation) {
    return operation == QJ_DRV_OP_ADAPTER_INFO || operation == QJ_DRV_OP_PCI_CONFIG ||
           operation == QJ_DRV_OP_EVENT_QUERY || operation == QJ_DRV_OP_EVENT_PAGE;
}

const char* recordName(QJ_DRV_OPERATION operation) {
    switch (operation) {
        case QJ_DRV_OP_ADAPTER_INFO:
            return "adapter information";
        case QJ_DRV_OP_PCI_CONFIG:
            return "PCI configuration space";
        case QJ_DRV_OP_EVENT_QUERY:
            return "event query";
        case QJ_DRV_OP_EVENT_PAGE:
            return "event page";
        default:
            return "fixed";
    }
}

// The parameter size the callback table declares for a callback id: the
// platform reads that many bytes, so a buffer is never shorter.
U32 declaredSize(const QJDriverChannel& ch, U32 callbackId) {
    for (U32 i = 0; i < ch.profile->numCallbacks; ++i)
        if (ch.profile->callbacks[i].callbackId == callbackId)
            return ch.profile->callbacks[i].paramSizes[0];
    return 0;
}

hvk::HvkMgmtHandle handleOf(const QJDriverChannel& ch, U32 ctrlId) {
    U32 slot = QJMgmtSlot(ctrlId);
    return slot < QJ_MAX_MGMT_HANDLES ? ch.mgmtHandle[slot] : 0;
}

void destroyHandle(QJDriverChannel& ch, hvk::HvkMgmtHandle handle) {
    if (handle != 0)
        hvk::hvk_MgmtUserDestroy(handle);
    (void)ch;
}

// A busy driver's retry waits for this library's adapter, whoever calls.
void busyPause(QJDriverChannel& ch) {
    QJChannelScope scope(&ch);
    Sleep(QJ_MPI_BUSY_SLEEP_MS);
}

U32 sendNative(QJDriverChannel& ch, const CQJCtrlBase* ctrl, QJ_MPI_IOCTL_T* mpi) {
    int last = 0;
    for (U32 attempt = 0; attempt < QJ_MPI_BUSY_TRIES; ++attempt) {
        KX_DRV_NATIVE_MPI_CMD rec;
        std::memset(&rec, 0, sizeof rec);
        rec.header.iocNumber = ctrl->iocNumber;
        rec.timeout = timeoutOf(mpi);
        rec.replyAddress = address(mpi->pReplyFrame);
        rec.dataReadAddress = address(mpi->pDataRead);
        rec.dataWriteAddress = address(mpi->pDataWrite);
        rec.senseAddress = address(mpi->pSenseData);
        rec.replySize = mpi->replyFrameSize;
        rec.dataReadSize = mpi->dataReadSize;
        rec.dataWriteSize = mpi->dataWriteSize;
        rec.senseSize = mpi->senseDataSize;
        rec.dataSgeOffset = mpi->messageFrameSize / 4;
        rec.messageAddress = address(mpi->pMessageFrame);
        errno = 0;
        int rc = hvk::hvk_MgmtUserCallbackInvokeInt(handleOf(ch, mpi->ctrlId), 0,
                                                    KX_DRV_CB_MPI_COMMAND, 1, &rec, nullptr);
        int err = errno;
        if (rc == 0)
            return 0;
        if (err != EAGAIN) {
            CQJDebug_Log(ch.debug, QJ_DBG_ERROR,
                         "%s: Brisan Native Driver IOCTL Failed, rval = 0x%x, errno = 0x%x",
                         "SendMsgptIoctl", rc, err);
            return QJ_STATUS_OS_CMD_FAILED;
        }
        last = rc;
        busyPause(ch);
    }
    return static_cast<U32>(last);
}

U32 sendNode(QJDriverChannel& ch, const CQJCtrlBase* ctrl, QJ_MPI_IOCTL_T* mpi) {
    int last = 0;
    size_t size = static_cast<size_t>(mpi->messageFrameSize) + 71;
    for (U32 attempt = 0; attempt < QJ_MPI_BUSY_TRIES; ++attempt) {
        auto* rec = static_cast<KX_DRV_QUINTO3COMMAND*>(qjcore::QJZeroAlloc(size));
        if (rec == nullptr) {
            QJ_LOG(QJ_DBG_ERROR, "%s: [pMpiCmd] Memory Alloc failed");
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        rec->header.iocNumber = ctrl->handle;
        rec->timeout = timeoutOf(mpi);
        rec->replyAddress = address(mpi->pReplyFrame);
        rec->dataReadAddress = address(mpi->pDataRead);
        rec->dataWriteAddress = address(mpi->pDataWrite);
        rec->senseAddress = address(mpi->pSenseData);
        rec->replySize = mpi->replyFrameSize;
        rec->dataReadSize = mpi->dataReadSize;
        rec->dataWriteSize = mpi->dataWriteSize;
        rec->senseSize = mpi->senseDataSize;
        rec->dataSgeOffset = mpi->messageFrameSize / 4;
        if (mpi->pMessageFrame != nullptr && mpi->messageFrameSize != 0)
            std::memcpy(rec->message, mpi->pMessageFrame, mpi->messageFrameSize);
        errno = 0;
        int rc = hvk::hvkIoctl(ch.nodeFd.load(), KX_DRV_IOCTL_MPI_COMMAND, rec);
        int err = errno;
        std::free(rec);
        if (rc == 0)
            return 0;
        if (err != EAGAIN) {
            QJ_LOG(QJ_DBG_ERROR, "%s: Linux IOCTL Failed, rval = 0x%x, errno = 0x%x", rc, err);
            return QJ_STATUS_OS_CMD_FAILED;
        }
        last = rc;
        busyPause(ch);
    }
    return static_cast<U32>(last);
}

}  // namespace

U16 QJReplyIocStatus(const void* reply) {
    U16 status;
    std::memcpy(&status, static_cast<const U8*>(reply) + KX_MPI2_REPLY_IOCSTATUS_OFFSET,
                sizeof status);
    return status & KX_MPI2_IOCSTATUS_MASK;
}

U32 QJReplyLogInfo(const void* reply) {
    U32 info;
    std::memcpy(&info, static_cast<const U8*>(reply) + KX_MPI2_REPLY_IOCLOGINFO_OFFSET,
                sizeof info);
    return info;
}

void QJNoteDiscoveryFailure(QJDriverChannel& ch, U32 ctrlId, U32 status) {
    if (status == 0 || ch.discovering.load() != ctrlId)
        return;
    QJMarkDiscoveryFailure(CQJSystem_GetCtrl(ch.system, ctrlId), status);
}

int QJLastFixedRecordErrno() { return tlsFixedRecordErrno; }

U32 SendMpiIoctl(QJDriverChannel& ch, QJ_MPI_IOCTL_T* mpi) {
    if (mpi == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, mpi->ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    // An adapter whose discovery failed is asked nothing more.
    if (const U32 failed = QJDiscoveryFailure(ctrl))
        return failed;
    const QJRequestKind kind = QJClassifyRequest(*mpi);
    QJReadCache::Ticket ticket;
    if (kind == QJRequestKind::Kept && ch.reads.answer(*mpi, ctrl->handle, &ticket))
        return 0;
    if (kind == QJRequestKind::Changes)
        ch.reads.drop(mpi->ctrlId);
    const U32 rval = ch.nativeSupport.load() != 0 ? sendNative(ch, ctrl, mpi) : sendNode(ch, ctrl, mpi);
    if (rval != 0)
        QJNoteDiscoveryFailure(ch, mpi->ctrlId, rval);
    // A read answered while a change was on its way may have seen either
    // side of it: the drop after the send makes sure it is not kept.
    if (kind == QJRequestKind::Changes ||
        (rval == 0 && (QJAnswerReportsChange(*mpi) || ch.reads.operationMoved(*mpi))))
        ch.reads.drop(mpi->ctrlId);
    else if (kind == QJRequestKind::Kept && rval == 0 && QJAnswerIsWhole(*mpi))
        ch.reads.keep(*mpi, ticket);
    return rval;
}

U32 SendMpiIoctlChecked(QJDriverChannel& ch, QJ_MPI_IOCTL_T* mpi, QJReplyVerdict* verdict) {
    if (verdict != nullptr)
        *verdict = QJReplyVerdict::Answered;
    if (mpi == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    constexpr U32 kFunction = 3;
    const bool judged = mpi->pReplyFrame != nullptr &&
                        mpi->replyFrameSize >= KX_MPI2_REPLY_IOCSTATUS_OFFSET + 2 &&
                        mpi->pMessageFrame != nullptr && mpi->messageFrameSize > kFunction;
    auto* reply = static_cast<U8*>(mpi->pReplyFrame);
    if (judged) {
        U16 noReply = KX_MPI2_IOCSTATUS_NO_REPLY;
        std::memcpy(reply + KX_MPI2_REPLY_IOCSTATUS_OFFSET, &noReply, sizeof noReply);
    }
    U32 rval = SendMpiIoctl(ch, mpi);
    if (rval != 0 || !judged)
        return rval;
    const U8 function = static_cast<const U8*>(mpi->pMessageFrame)[kFunction];
    U16 word;
    std::memcpy(&word, reply + KX_MPI2_REPLY_IOCSTATUS_OFFSET, sizeof word);
    QJReplyVerdict v = QJReplyVerdict::Answered;
    if (reply[kFunction] != function)
        v = word == KX_MPI2_IOCSTATUS_NO_REPLY ? QJReplyVerdict::NoReply : QJReplyVerdict::NotTheAnswer;
    else if (word == KX_MPI2_IOCSTATUS_NO_REPLY)
        v = QJReplyVerdict::Cut;
    if (verdict != nullptr)
        *verdict = v;
    if (v == QJReplyVerdict::Answered)
        return 0;
    QJ_LOG(QJ_DBG_ERROR, "%s: the reply to function 0x%x %s", unsigned(function),
           v == QJReplyVerdict::NoReply ? "did not arrive"
           : v == QJReplyVerdict::Cut   ? "arrived without its status"
                                        : "was another request's");
    // Whatever was kept of it is not the adapter's answer. Whether the
    // failure is the discovery's is the caller's to say: a cut reply may be
    // asked again.
    ch.reads.drop(mpi->ctrlId);
    return QJ_STATUS_OS_CMD_FAILED;
}

void FreeMpiIOCTL(QJ_MPI_IOCTL_T* mpi) {
    if (mpi == nullptr)
        return;
    for (void** p : {&mpi->pDataRead, &mpi->pDataWrite, &mpi->pMessageFrame, &mpi->pReplyFrame,
                     &mpi->pSenseData}) {
        std::free(*p);
        *p = nullptr;
    }
}

U32 brisanDriverPassThru(QJDriverChannel& ch, int descriptor, U32 ctrlId,
                         QJ_DRV_OPERATION operation, void* buffer, U32 length, U32* out) {
    if (out != nullptr)
        *out = 0;
    if (length > QJ_MAX_FIXED_RECORD) {
        QJ_LOG(QJ_DBG_ERROR, "%s: BufLength %d exceeds safe limit", static_cast<int>(length));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    if (buffer == nullptr && length != 0)
        return QJ_STATUS_INVALID_DATA_PTR;
    bool native = ch.nativeSupport.load() != 0;
    size_t total = static_cast<size_t>(length) + sizeof(KX_DRV_IOCTL_HEADER);
    size_t room = total;
    if (native && declaredSize(ch, operation) > room)
        room = declaredSize(ch, operation);
    auto* rec = static_cast<U8*>(qjcore::QJZeroAlloc(room));
    if (rec == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ctrlId);
    KX_DRV_IOCTL_HEADER header = {ctrl != nullptr ? ctrl->handle : 0, 0, static_cast<U32>(total)};
    std::memcpy(rec, &header, sizeof header);
    if (length != 0)
        std::memcpy(rec + sizeof header, buffer, length);
    int rc = 0;
    int err = 0;
    auto ask = [&] {
        errno = 0;
        if (native)
            rc = hvk::hvk_MgmtUserCallbackInvokeInt(handleOf(ch, ctrlId), 0, operation, 1, rec, nullptr);
        else
            rc = hvk::hvkIoctl(descriptor, nodeRequestOf(operation), rec);
        err = errno;
        return rc;
    };
    // Nothing is taken from a record the driver did not write to its end.
    // The event page tells no count of its own: the driver writes the
    // caller's whole length, its unused records zeroed, so a page cut
    // short is told by its last byte as every other record is.
    const QJRecordAnswer answer = answersRecord(operation) && length != 0
                                      ? QJReadDriverRecord(rec, total - 1, recordName(operation), ask)
                                      : (ask() == 0 ? QJRecordAnswer::Whole : QJRecordAnswer::Refused);
    tlsFixedRecordErrno = answer == QJRecordAnswer::Refused ? err : 0;
    if (answer != QJRecordAnswer::Whole) {
        if (answer == QJRecordAnswer::Cut)
            QJ_LOG(QJ_DBG_ERROR, "%s: the driver's %s record came back cut short", recordName(operation));
        else
            QJ_LOG(QJ_DBG_ERROR, "%s: IOCTL Failed, rval = 0x%x, errno = 0x%x", rc, err);
        std::free(rec);
        QJNoteDiscoveryFailure(ch, ctrlId, QJ_STATUS_OS_CMD_FAILED);
        return QJ_STATUS_OS_CMD_FAILED;
    }
    if (length != 0)
        std::memcpy(buffer, rec + sizeof header, length);
    if (ch.profile->dumpFixedRecords)
        CQJDebug_HexDump(ch.debug, QJ_DBG_DUMP, "EventData", buffer, length);
    std::free(rec);
    return 0;
}

U32 DriverPassThru(QJDriverChannel& ch, U32 ctrlId, QJ_DRV_OPERATION operation, void* buffer,
                   U32 length, U32* out) {
    if (out != nullptr)
        *out = 0;
    tlsFixedRecordErrno = 0;
    CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (const U32 failed = QJDiscoveryFailure(ctrl))
        return failed;
    if (operation == QJ_DRV_OP_ADAPTER_INFO && (ctrl->adapterType & 0xFF) == 0 && ch.nodeFd.load() == -1) {
        QJ_LOG(QJ_DBG_ERROR, "%s: Invalid device handle for Gen2 controller scan.");
        return QJ_STATUS_INVALID_CTRL;
    }
    return brisanDriverPassThru(ch, ch.nodeFd.load(), ctrlId, operation, buffer, length, out);
}

U32 ResetControllerFunc(QJDriverChannel& ch, U32 ctrlId) {
    CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (const U32 failed = QJDiscoveryFailure(ctrl))
        return failed;
    U32 rval = 0;
    if (ch.nativeSupport.load() != 0) {
        KX_DRV_HARD_RESET rec = {};
        int rc = hvk::hvk_MgmtUserCallbackInvokeInt(handleOf(ch, ctrlId), 0, KX_DRV_CB_HARD_RESET,
                                                    1, &rec, nullptr);
        if (rc != 0)
            QJ_LOG(QJ_DBG_ERROR,
                   "%s: Brisan Native Driver ioctl for QUINTO3HARDRESET failed. retVal = 0x%x", rc);
        rval = static_cast<U32>(rc);
    } else {
        KX_DRV_HARD_RESET rec = {{ctrl->handle, 0, 0}};
        int rc = hvk::hvkIoctl(ch.nodeFd.load(), KX_DRV_IOCTL_HARD_RESET, &rec);
        if (rc != 0)
            QJ_LOG(QJ_DBG_ERROR, "%s: ioctl for QUINTO3HARDRESET failed. Return value = 0x%x", rc);
        rval = static_cast<U32>(rc);
    }
    // The adapter comes back with whatever firmware and pages it now holds;
    // whether or not the reset was reported done, its page lengths and
    // everything it answered are asked again.
    ch.reads.drop(ctrlId);
    U32 slot = QJMgmtSlot(ctrlId);
    if (slot < QJ_MAX_CTRL) {
        std::lock_guard<std::mutex> lock(ch.pageLengths.mutex);
        std::memset(ch.pageLengths.length[slot], 0, sizeof ch.pageLengths.length[slot]);
    }
    return rval;
}

U32 QJFindPciExpressCapability(const U8* config, U32 size) {
    constexpr U32 kMaxSteps = 48;  // the most capabilities that fit above the header
    constexpr U8 kPciExpressId = 0x10;
    if (config == nullptr || size < 0x100)
        return 0;
    U32 pointer = config[0x34] & 0xFC;
    for (U32 step = 0; step < kMaxSteps && pointer >= 0x40 && pointer <= 0xFC; ++step) {
        if (config[pointer] == kPciExpressId)
            return pointer;
        pointer = config[pointer + 1] & 0xFC;
    }
    return 0;
}

char* GetPathOfUtility(QJDriverChannel& ch, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    size_t nameLength = strnlen(buffer, size);
    if (nameLength == 0 || nameLength == size)
        return nullptr;
    for (size_t i = 0; i < nameLength; ++i) {
        char c = buffer[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
        if (!ok) {
            QJ_LOG(QJ_DBG_ERROR, "%s: Invalid characters in utility name");
            return nullptr;
        }
    }
    std::string name(buffer, nameLength);
    for (const char* dir : kProgramDirs) {
        std::string path = std::string(dir) + "/" + name;
        hvk::HvkFileStat st;
        if (hvk::hvkStat(path.c_str(), &st) != 0 || !st.isRegular || (st.mode & S_IWOTH) != 0)
            continue;
        if (path.size() + 1 > size)
            return nullptr;
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return buffer;
    }
    return nullptr;
}

namespace {

// Reads the utility's output, which must be `size` bytes exactly: 0, or
// 0x8017. The configuration space has no length of its own to tell a cut
// print by, so a shorter output (or a longer one: then it is not the space
// asked for) is no answer, never a space whose missing bytes read as zeros.
U32 runPciUtility(QJDriverChannel& ch, const char* const argv[], U8* output, size_t size) {
    // One byte more than the space, to see an output that goes past it.
    std::string taken(size + 1, '\0');
    size_t got = 0;
    bool inConsole = false;
    if (hvk::HvkuserCompat_InCOS(&inConsole) != 0)
        return QJ_STATUS_OS_CMD_FAILED;
    if (inConsole) {
        int exitStatus = 0;
        if (hvk::hvkRun(argv, &taken[0], taken.size(), &got, &exitStatus) != 0 || exitStatus != 0)
            return QJ_STATUS_OS_CMD_FAILED;
    } else {
        hvk::HvkProcess process;
        if (hvk::HvkuserCompat_POpen(argv, &process) != 0)
            return QJ_STATUS_OS_CMD_FAILED;
        bool readFailed = false;
        while (got < taken.size()) {
            ssize_t n = hvk::hvkRead(process.outputFd, &taken[got], taken.size() - got);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                readFailed = true;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        int exitStatus = 0;
        if (hvk::HvkuserCompat_PClose(&process, &exitStatus) != 0 || exitStatus != 0 || readFailed)
            return QJ_STATUS_OS_CMD_FAILED;
    }
    if (got != size) {
        QJ_LOG(QJ_DBG_ERROR, "%s: the PCI utility printed %u bytes, not the %u of a configuration space",
               unsigned(got), unsigned(size));
        recordnotes::note("the PCI utility's output was not a whole configuration space");
        return QJ_STATUS_OS_CMD_FAILED;
    }
    std::memcpy(output, taken.data(), size);
    return 0;
}

// The configuration space as the system's PCI utility prints it for the
// controller's bus, device and function.
U32 GetConfigSpaceFromBSF(QJDriverChannel& ch, const CQJCtrlBase* ctrl, U8* space) {
    char path[200] = {};
    std::snprintf(path, sizeof path, "%s", kPciUtility);
    const char* program = GetPathOfUtility(ch, path, sizeof path);
    if (program == nullptr)
        program = kPciUtilityDefault;
    std::string bus = std::to_string(ctrl->bus);
    std::string dev = std::to_string(ctrl->dev);
    std::string func = std::to_string(ctrl->func);
    const char* argv[] = {program, "-b", bus.c_str(), "-s", dev.c_str(), "-f", func.c_str(), "-c",
                          nullptr};
    std::memset(space, 0, QJ_PCI_CONFIG_SPACE);
    return runPciUtility(ch, argv, space, QJ_PCI_CONFIG_SPACE);
}

}  // namespace

U32 GetPCIInfoFunc(QJDriverChannel& ch, U32 ctrlId, void* destination, U32 length) {
    if (destination == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (length > QJ_PCI_CONFIG_SPACE)
        length = QJ_PCI_CONFIG_SPACE;
    // Nor is the system's utility run for an adapter that discovery could not read.
    if (const U32 failed = QJDiscoveryFailure(CQJSystem_GetCtrl(ch.system, ctrlId)))
        return failed;
    KX_DRV_PCI_CONFIG payload = {};
    U32 out = 0;
    if (DriverPassThru(ch, ctrlId, QJ_DRV_OP_PCI_CONFIG, &payload, sizeof payload, &out) == 0) {
        std::memcpy(destination, payload.configSpace, length);
        QJ_LOG(QJ_DBG_DETAIL, "%s: Obtained pPciConfigSpace successfully");
        return 0;
    }
    CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ctrlId);
    U8 space[QJ_PCI_CONFIG_SPACE];
    if (ctrl == nullptr || GetConfigSpaceFromBSF(ch, ctrl, space) != 0) {
        QJ_LOG(QJ_DBG_ERROR, "%s: Getting ConfigSpace From BSF failed");
        return QJ_STATUS_OS_CMD_FAILED;
    }
    std::memcpy(destination, space, length);
    return 0;
}

int GetNativeDriverParameters(QJDriverChannel& ch, U32 ctrlId, msgpt_ioctl_drv_parameters* params) {
    switch (QJAskDriverParameters(handleOf(ch, ctrlId), params)) {
        case QJRecordAnswer::Whole:
            return 0;
        case QJRecordAnswer::Cut:
            QJ_LOG(QJ_DBG_ERROR, "%s: the driver parameters came back cut short");
            break;
        case QJRecordAnswer::Refused:
            break;
    }
    return -1;
}

QJRecordAnswer QJAskDriverParameters(hvk::HvkMgmtHandle handle, msgpt_ioctl_drv_parameters* params) {
    return QJReadDriverRecord(params, sizeof *params - 1, "parameters", [&] {
        return hvk::hvk_MgmtUserCallbackInvokeInt(handle, 0, KX_DRV_CB_DRV_PARAMETERS, 1, params, nullptr);
    });
}

QJRecordAnswer QJAskIocInfo(hvk::HvkMgmtHandle handle, KX_DRV_IOC_INFO* ioc) {
    return QJReadDriverRecord(ioc, sizeof *ioc - 1, "IOC information", [&] {
        return hvk::hvk_MgmtUserCallbackInvokeInt(handle, 0, KX_DRV_CB_IOC_INFO, 1, ioc, nullptr);
    });
}

QJRecordAnswer QJAskDeviceMap(hvk::HvkMgmtHandle handle, KX_DRV_DEVICE_MAP* map) {
    // The bus is the last field the driver writes; the handle after it is the
    // caller's.
    return QJReadDriverRecord(map, offsetof(KX_DRV_DEVICE_MAP, bus) + sizeof map->bus - 1, "device mapping", [&] {
        return hvk::hvk_MgmtUserCallbackInvokeInt(handle, 0, KX_DRV_CB_DEVICE_MAP, 1, map, nullptr);
    });
}

U32 OSSpecificInitialize(QJDriverChannel& ch) {
    hvk::HvkFileStat st;
    if (hvk::hvkStat(kPlatformDir, &st) == 0) {
        ch.parentPid.store(static_cast<int>(getpid()));
        return 0;
    }
    QJ_LOG(QJ_DBG_ERROR, "%s: Brisan Library on Non Brisan System Exiting..");
    return QJ_STATUS_NOT_PLATFORM;
}

bool QJIsParentProcess(const QJDriverChannel& ch) {
    return ch.parentPid.load() != 0 && ch.parentPid.load() == static_cast<int>(getpid());
}

hvk::HvkMgmtSignature QJMakeSignature(const QJDriverProfile& profile, U32 minor) {
    hvk::HvkMgmtSignature sig;
    std::memset(&sig, 0, sizeof sig);
    sig.version = profile.versionBase | (minor & 0xFF) << 16;
    hvk::hvk_NameFormat(&sig.name, "%s%d", kInterfaceName, static_cast<int>(minor));
    hvk::hvk_NameInitialize(&sig.vendor, kVendorName);
    sig.numCallbacks = profile.numCallbacks;
    sig.callbacks = address(profile.callbacks);
    return sig;
}

namespace {

// An instance that is there but could not be opened, begun or asked what it
// is keeps its place: a record without a channel, marked with the failure,
// so that the instances after it keep their ids. With `kind`, its kind is
// not known either (QJNoteKindUnknown). 0, or the mutex status that ends
// discovery.
U32 keepUnreadInstance(QJDriverChannel& ch, U32 minor, U16 count, U32 status,
                       QJKindUnread kind = QJKindUnread::No) {
    std::unique_ptr<CQJCtrlBase> record = ch.profile->newRecord();
    record->handle = minor;
    ch.mgmtHandle[count] = 0;
    const U32 rc = QJInitMutex(&record->ctrlMutex, QJ_RANK_CONTROLLER, "controller");
    if (rc != 0) {
        QJ_LOG(QJ_DBG_ERROR, "%s: InitMutex Failed Return Value 0x%x!!", rc);
        return rc;
    }
    QJMarkDiscoveryFailure(record.get(), status);
    record->kindUnread = kind;
    if (kind != QJKindUnread::No)
        QJNoteKindUnknown();
    CQJSystem_AddCtrl(ch.system, std::move(record));
    QJ_LOG(QJ_DBG_ERROR, "%s: minor %u keeps controller id 0x%x unread, rval 0x%x", minor,
           ch.system->idPrefix | count, status);
    return 0;
}

// A switch test that failed: whether the adapter is left out is not known.
void markSwitchUnread(CQJCtrlBase* ctrl, U32 status) {
    QJMarkDiscoveryFailure(ctrl, status);
    if (ctrl == nullptr)
        return;
    ctrl->kindUnread = QJKindUnread::Switch;
    QJNoteKindUnknown();
}

// Behind the control node, an instance this library could not read: were it
// of this library's type, its switch test was never made.
void noteSwitchUntested(QJDriverChannel& ch, U32 index) {
    if (ch.profile->isSwitch != nullptr)
        QJNoteSwitchUntested(index, ch.profile->managedAdapterType);
}

}  // namespace

U32 QJNativeIocInfo(QJDriverChannel& ch, U32 ctrlId, KX_DRV_IOC_INFO* ioc) {
    if (const U32 failed = QJDiscoveryFailure(CQJSystem_GetCtrl(ch.system, ctrlId)))
        return failed;
    const QJRecordAnswer answer = QJAskIocInfo(handleOf(ch, ctrlId), ioc);
    if (answer == QJRecordAnswer::Whole)
        return 0;
    if (answer == QJRecordAnswer::Cut)
        QJ_LOG(QJ_DBG_ERROR, "%s: the IOC information of ctrlId 0x%x came back cut short", ctrlId);
    QJNoteDiscoveryFailure(ch, ctrlId, QJ_STATUS_OS_CMD_FAILED);
    return QJ_STATUS_OS_CMD_FAILED;
}

U32 brisanNativeDriverDiscovery(QJDriverChannel& ch) {
    {
        std::lock_guard<std::mutex> lock(ch.pageLengths.mutex);
        std::memset(ch.pageLengths.length, 0, sizeof ch.pageLengths.length);
    }
    ch.reads.dropAll();
    bool firstInstance = true;
    // Only a library that keeps any type and tests for no switch knows an
    // instance's kind from its open alone; the HBA library leaves out
    // unmanaged types and switches, so one it could not read may be either.
    const QJKindUnread unread = ch.nativeAnyAdapterType && ch.profile->isSwitch == nullptr
                                    ? QJKindUnread::No
                                    : QJKindUnread::Type;
    for (U32 minor = 0; minor < QJ_MAX_MGMT_HANDLES; ++minor) {
        U16 count = CQJSystem_GetCount(ch.system);
        // A 65th adapter is not opened at all: the table has no room for it.
        if (count >= QJ_MAX_CTRL) {
            QJ_LOG(QJ_DBG_WARNING, "%s: controller count has reached QJ_MAX_CONTROLLERS");
            return 0;
        }
        hvk::HvkMgmtSignature sig = QJMakeSignature(*ch.profile, minor);
        hvk::HvkMgmtHandle handle = 0;
        errno = 0;
        if (hvk::hvk_MgmtUserInit(&sig, 0, &handle) != 0) {
            const int err = errno;
            // Only "no such instance" says that nothing is there.
            if (err == ENOENT)
                continue;
            QJ_LOG(QJ_DBG_ERROR, "%s: hvk_MgmtUserInit failed for minor %u, errno = 0x%x", minor, err);
            // The channel answered: the control node is not asked instead.
            ch.nativeSupport.store(1);
            if (U32 status = keepUnreadInstance(ch, minor, count, QJ_STATUS_OS_CMD_FAILED, unread))
                return status;
            continue;
        }
        int rc = hvk::hvk_MgmtUserBegin(handle);
        ch.nativeSupport.store(1);
        if (rc != 0) {
            QJ_LOG(QJ_DBG_WARNING, "%s: hvk_MgmtUserBegin failed rc = %d", rc);
            destroyHandle(ch, handle);
            if (U32 status = keepUnreadInstance(ch, minor, count, QJ_STATUS_OS_CMD_FAILED, unread))
                return status;
            continue;
        }
        KX_DRV_IOC_INFO ioc;
        std::memset(&ioc, 0, sizeof ioc);
        // An instance of the library's family answered its open: whatever
        // its IOC information says, an answer cut short keeps it in its
        // place, unread, as a refused one does.
        const QJRecordAnswer answer = QJAskIocInfo(handle, &ioc);
        if (answer != QJRecordAnswer::Whole) {
            if (answer == QJRecordAnswer::Cut)
                QJ_LOG(QJ_DBG_WARNING, "%s : the IOC information of minor %u came back cut short", minor);
            else
                QJ_LOG(QJ_DBG_WARNING, "%s : hvk_MgmtUserCallbackInvoke failed for minor %u", minor);
            destroyHandle(ch, handle);
            if (U32 status = keepUnreadInstance(ch, minor, count, QJ_STATUS_OS_CMD_FAILED, unread))
                return status;
            continue;
        }
        ioc.info.driverVersion[sizeof ioc.info.driverVersion - 1] = '\0';
        QJ_LOG(QJ_DBG_DETAIL,
               "%s: minor %u iocNumber 0x%x adapterType 0x%x portNumber 0x%x pciId 0x%x "
               "hwRev 0x%x subsysDev 0x%x subsysVendor 0x%x fw 0x%x bios 0x%x driver %s",
               minor, ioc.header.iocNumber, ioc.info.adapterType, ioc.info.portNumber,
               ioc.info.pciDeviceId, ioc.info.hwRevision, ioc.info.subsystemId,
               ioc.info.subsystemVendorId, ioc.info.mpiVersion, ioc.info.biosVersion,
               ioc.info.driverVersion);
        if (!ch.nativeAnyAdapterType && ioc.info.adapterType != ch.profile->managedAdapterType) {
            // Not ours, but the instances above it may be.
            QJ_LOG(QJ_DBG_ERROR, "%s: UNMANAGED controller");
            destroyHandle(ch, handle);
            continue;
        }
        std::unique_ptr<CQJCtrlBase> record = ch.profile->newRecord();
        record->handle = minor;
        ch.mgmtHandle[count] = handle;
        U32 status = QJInitMutex(&record->ctrlMutex, QJ_RANK_CONTROLLER, "controller");
        if (status != 0) {
            QJ_LOG(QJ_DBG_ERROR, "%s: InitMutex Failed Return Value 0x%x!!", status);
            ch.mgmtHandle[count] = 0;
            destroyHandle(ch, handle);
            return status;
        }
        record->adapterType = static_cast<U8>(ioc.info.adapterType);
        record->portNum = ioc.info.portNumber;
        record->iocNumber = ioc.header.iocNumber;
        if (firstInstance) {
            msgpt_ioctl_drv_parameters params;
            std::memset(&params, 0, sizeof params);
            int prc = GetNativeDriverParameters(ch, count, &params);
            if (prc != 0) {
                // Unanswered is not "without 64-bit support": the adapter
                // keeps its place unread, and the next instance asks again.
                QJ_LOG(QJ_DBG_ERROR, "%s: GetNativeDriverParameters failed. rval = 0x%x", prc);
                QJDestroyMutex(&record->ctrlMutex);
                destroyHandle(ch, handle);
                if (U32 kept = keepUnreadInstance(ch, minor, count, QJ_STATUS_OS_CMD_FAILED, unread))
                    return kept;
                continue;
            }
            if (params.support64BitMsgCommand == 0) {
                QJ_LOG(QJ_DBG_ERROR,
                       "%s: Driver doesn't support 64 bit application, please update the driver.");
                QJDestroyMutex(&record->ctrlMutex);
                ch.mgmtHandle[count] = 0;
                destroyHandle(ch, handle);
                return QJ_STATUS_DRIVER_NO_64BIT;
            }
        }
        CQJSystem_AddCtrl(ch.system, std::move(record));
        firstInstance = false;
        U32 ctrlId = ch.system->idPrefix | count;
        U8 isSwitch = 0;
        U32 asked = 0;
        if (ch.profile->isSwitch != nullptr) {
            QJDiscoveryWatch watch(ch, ctrlId);
            asked = ch.profile->isSwitch(ctrlId, &isSwitch);
        }
        if (asked != 0) {
            // Whether it is a switch is not known: it keeps its place unread.
            markSwitchUnread(CQJSystem_GetCtrl(ch.system, ctrlId), asked);
        } else if (isSwitch != 0) {
            CQJSystem_RemoveCtrl(ch.system, ctrlId);
            // The next adapter takes its slot.
            ch.reads.drop(ctrlId);
            ch.mgmtHandle[count] = 0;
            destroyHandle(ch, handle);
            QJ_LOG(QJ_DBG_ERROR, "%s: Switch id 0x%x removed", ctrlId);
        }
    }
    return 0;
}

U32 init_ioctl_handler(QJDriverChannel& ch) {
    ch.nodeToldAbsent = false;
    hvk::HvkFileStat st;
    if (hvk::hvkStat(ch.profile->nodePath, &st) != 0) {
        const int err = errno;
        QJ_LOG(QJ_DBG_DETAIL,
               "%s: stat failed, /dev/quinto3ctl does not exist, creating it now. errno: 0x%x",
               err);
        // Only a node that is not there means no adapter behind it; one that
        // cannot be looked at hides them (see the open below). A node that
        // the other library holds open is there, whatever this look was
        // told.
        if (err != ENOENT && err != ENOTDIR)
            return QJ_STATUS_OS_CMD_FAILED;
        if (!QJNodeReached()) {
            ch.nodeToldAbsent = true;
            return 0;
        }
        QJ_LOG(QJ_DBG_ERROR, "%s: %s is held open by the other library; opening it", ch.profile->nodePath);
    }
    int fd = hvk::hvkOpen(ch.profile->nodePath, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        QJ_LOG(QJ_DBG_ERROR, "%s: Couldn't open or create /dev/quintoctl! errno: 0x%x", errno);
    ch.nodeFd.store(fd < 0 ? -1 : fd);
    if (fd >= 0)
        QJNoteNodeOpened();
    // A node that is there but cannot be opened hides every adapter behind
    // it: a failure of the operating system's, not the status of a host
    // without the platform, which a caller passes over in silence.
    return fd < 0 ? U32(QJ_STATUS_OS_CMD_FAILED) : 0;
}

U32 OSSpecificInit(QJDriverChannel& ch) {
    U32 rval = init_ioctl_handler(ch);
    QJ_LOG(QJ_DBG_DETAIL, "%s: init_ioctl_handler returned 0x%x\n", rval);
    return rval;
}

U32 OSSpecificDiscoverCtrl(QJDriverChannel& ch) {
    ch.reads.dropAll();
    for (U32 index = 0; index < ch.profile->nodeInstances; ++index) {
        U16 count = CQJSystem_GetCount(ch.system);
        if (count >= QJ_MAX_CTRL) {
            QJ_LOG(QJ_DBG_DETAIL, "%s: controller count has reached QJ_MAX_CONTROLLERS");
            break;
        }
        std::unique_ptr<CQJCtrlBase> record = ch.profile->newRecord();
        record->handle = index;
        U32 status = QJInitMutex(&record->ctrlMutex, QJ_RANK_CONTROLLER, "controller");
        if (status != 0)
            return status;
        CQJSystem_AddCtrl(ch.system, std::move(record));
        U32 ctrlId = ch.system->idPrefix | count;
        QJDiscoveryWatch watch(ch, ctrlId);
        KX_DRV_ADAPTER_INFO info;
        std::memset(&info, 0, sizeof info);
        U32 rval = ch.profile->adapterInfo(ctrlId, &info);
        // "No such device" says that nothing is there only if the other
        // library was told the same: an instance either library reached
        // keeps its place, unread, as one that failed to answer does.
        const int err = QJLastFixedRecordErrno();
        const bool noDevice = rval != 0 && (err == ENODEV || err == ENXIO);
        CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ctrlId);
        if (ctrl != nullptr)
            ctrl->adapterType = static_cast<U8>(info.adapterType);
        U8 isSwitch = 0;
        U32 asked = 0;
        if (rval == 0)
            QJNoteNodeInstance(index, QJNodeRead::Whole, info.adapterType);
        if (noDevice) {
            // Every index past the last adapter answers so: it takes no
            // slot unless the other library's read finds it there.
            QJNoteNodeInstance(index, QJNodeRead::NoDevice, 0);
            noteSwitchUntested(ch, index);
            CQJSystem_RemoveCtrl(ch.system, ctrlId);
            ch.noDeviceInstances.emplace_back(index, rval);
            QJ_LOG(QJ_DBG_ERROR, "%s: GetAdapterInfo failed for scsi port %d. rval 0x%x",
                   static_cast<int>(index), rval);
        } else if (rval != 0 && rval != QJ_STATUS_INVALID_CTRL) {
            // Which library it belongs to is for the other one's read to
            // tell when the list is given (QJGetCtrlList).
            QJNoteNodeInstance(index, QJNodeRead::Failed, 0);
            noteSwitchUntested(ch, index);
            if (ctrl != nullptr)
                ctrl->familyUnread = true;
            QJMarkDiscoveryFailure(ctrl, rval);
            QJ_LOG(QJ_DBG_ERROR, "%s: GetAdapterInfo failed for scsi port %d. rval 0x%x; kept unread",
                   static_cast<int>(index), rval);
        } else if (rval != 0 || info.adapterType != ch.profile->managedAdapterType) {
            CQJSystem_RemoveCtrl(ch.system, ctrlId);
            QJ_LOG(QJ_DBG_ERROR, "%s: GetAdapterInfo failed for scsi port %d. rval 0x%x",
                   static_cast<int>(index), rval);
        } else if (ch.profile->isSwitch != nullptr && (asked = ch.profile->isSwitch(ctrlId, &isSwitch)) != 0) {
            // Whether it is a switch is not known: it keeps its place unread.
            markSwitchUnread(ctrl, asked);
        } else if (isSwitch != 0) {
            CQJSystem_RemoveCtrl(ch.system, ctrlId);
            QJ_LOG(QJ_DBG_ERROR, "%s: Switch id 0x%x removed", ctrlId);
        } else if (ctrl != nullptr && ch.profile->hostNumber != nullptr) {
            U32 host = 0;
            if (ch.profile->hostNumber(ctrlId, &host) == 0)
                ctrl->portNum = host;
        }
    }
    QJ_LOG(QJ_DBG_DETAIL, "%s: Controller count = %d",
           static_cast<int>(CQJSystem_GetCount(ch.system)));
    return 0;
}

void QJRestoreNodeInstances(QJDriverChannel& ch) {
    std::vector<std::pair<U32, U32>> told;
    told.swap(ch.noDeviceInstances);
    for (const auto& [index, status] : told) {
        if (QJNodeInstanceAbsent(index))
            continue;
        const U16 count = CQJSystem_GetCount(ch.system);
        if (count >= QJ_MAX_CTRL || keepUnreadInstance(ch, index, count, status) != 0)
            return;
        // Its type, or that no library could read it, settles whether it
        // is this library's (QJGetCtrlList).
        if (CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, ch.system->idPrefix | count))
            ctrl->familyUnread = true;
        QJ_LOG(QJ_DBG_ERROR, "%s: instance %u, said to hold no device, was reached by the other library", index);
    }
}

void DestroyMgmtHandles(QJDriverChannel& ch) {
    for (U32 slot = 0; slot < QJ_MAX_CTRL; ++slot) {
        hvk::HvkMgmtHandle handle = ch.mgmtHandle[slot];
        if (handle == 0)
            continue;
        int rc = hvk::hvk_MgmtUserDestroy(handle);
        if (rc != 0)
            QJ_LOG(QJ_DBG_DETAIL, "%s: hvk_MgmtUserDestroy failed for mgmtHandle[0x%x] and rval = 0x%x",
                   slot, rc);
        else
            QJ_LOG(QJ_DBG_DETAIL, "%s: hvk_MgmtUserDestroy succeeded for mgmtHandle[0x%x]", slot);
        // Cleared so that a second clean-up cannot close the handle again.
        ch.mgmtHandle[slot] = 0;
    }
}

void QJCloseControlNode(QJDriverChannel& ch) {
    int fd = ch.nodeFd.exchange(-1);
    if (fd >= 0) {
        hvk::hvkClose(fd);
        QJNoteNodeClosed();
    }
}

std::vector<hvk::HvkMgmtCallbackInfo> QJDriverCallbackTable(std::initializer_list<hvk::HvkMgmtCallbackInfo> own) {
    // Callback 17 carries the 12-byte head and the 268-byte payload the
    // libraries pass.
    std::vector<hvk::HvkMgmtCallbackInfo> table = {
        QJDriverCallback(KX_DRV_CB_IOC_INFO, sizeof(KX_DRV_IOC_INFO)),
        QJDriverCallback(KX_DRV_CB_PCI_CONFIG, sizeof(KX_DRV_PCI_CONFIG_CMD)),
        QJDriverCallback(KX_DRV_CB_RESERVED18, 56),
        QJDriverCallback(KX_DRV_CB_EVENT_QUERY, 32),
        QJDriverCallback(KX_DRV_CB_EVENT_ENABLE, 28),
        QJDriverCallback(KX_DRV_CB_EVENT_PAGE, 40012),
        QJDriverCallback(KX_DRV_CB_HARD_RESET, sizeof(KX_DRV_HARD_RESET)),
        QJDriverCallback(KX_DRV_CB_DEVICE_MAP, sizeof(KX_DRV_DEVICE_MAP)),
        QJDriverCallback(KX_DRV_CB_MPI_COMMAND, sizeof(KX_DRV_NATIVE_MPI_CMD)),
        QJDriverCallback(KX_DRV_CB_DRV_PARAMETERS, sizeof(msgpt_ioctl_drv_parameters)),
    };
    table.insert(table.end(), own.begin(), own.end());
    return table;
}

}  // namespace qjcore
