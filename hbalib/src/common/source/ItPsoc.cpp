// The PSoC access over the adapter's ISTWI bus. Every access is one TOOLBOX
// request of the ISTWI tool; the bootloader packets that travel inside the
// reads and writes belong to the tool's bootloader host and pass unchanged.
// The bus reservation is the adapter's: it outlives this process, so the
// tool pairs every reserve with a release.
#include "hbalib/src/common/source/ItPsoc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/common/source/ItImages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjAlloc.h"
#include "libmods/DataPro/KxMpiToolboxIstwi.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U32 kIocFailed = 0x4000;
constexpr U32 kReadPauseMs = 50;
constexpr U32 kIdentityBytes = 8;
constexpr int kFirstPsocFirmware = 24;

// The request and reply frames of one exchange, freed on every path; the
// data buffer stays the caller's.
struct IstwiFrames {
    qjcore::QJ_MPI_IOCTL_T mpi;
    ~IstwiFrames() {
        std::free(mpi.pMessageFrame);
        std::free(mpi.pReplyFrame);
    }
};

struct Exchange {
    U8 action = 0;
    U32 address = KX_ISTWI_PSOC_CHANNEL;
    U8* data = nullptr;
    U32 length = 0;
    bool logSend = false;  // the part-number read logs the transport's result
    bool pause = true;     // reads wait before they go out
};

// Steps 3 to 9 of every bus access: 0, 0x8015, 0x8017, the transport's
// status, or 0x4000 + the adapter's IOCStatus.
U32 sendIstwi(const char* fn, U32 ctrlId, const Exchange& e) {
    IstwiFrames f;
    f.mpi.ctrlId = ctrlId;
    f.mpi.pMessageFrame = qjcore::QJZeroAlloc(KX_MPI2_TOOLBOX_ISTWI_REQUEST_ALLOC);
    f.mpi.pReplyFrame = qjcore::QJZeroAlloc(KX_MPI2_TOOLBOX_ISTWI_REPLY_SIZE);
    if (f.mpi.pMessageFrame == nullptr || f.mpi.pReplyFrame == nullptr) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    auto* r = static_cast<KX_MPI2_TOOLBOX_ISTWI_REQUEST*>(f.mpi.pMessageFrame);
    r->Tool = KX_MPI2_TOOLBOX_ISTWI_TOOL;
    r->Function = KX_MPI2_FUNCTION_TOOLBOX;
    r->MsgFlags = 0x01;
    r->Action = e.action;
    r->DeviceAddress = e.address;
    const bool isData =
        e.action == KX_MPI2_ISTWI_ACTION_READ_DATA || e.action == KX_MPI2_ISTWI_ACTION_WRITE_DATA;
    f.mpi.messageFrameSize =
        isData ? KX_MPI2_TOOLBOX_ISTWI_DATA_REQUEST_SIZE : KX_MPI2_TOOLBOX_ISTWI_BUS_REQUEST_SIZE;
    f.mpi.replyFrameSize = KX_MPI2_TOOLBOX_ISTWI_REPLY_SIZE;
    if (e.action == KX_MPI2_ISTWI_ACTION_READ_DATA) {
        r->RxDataLength = static_cast<U16>(e.length);
        f.mpi.pDataRead = e.data;
        f.mpi.dataReadSize = e.length;
    } else if (e.action == KX_MPI2_ISTWI_ACTION_WRITE_DATA) {
        r->TxDataLength = static_cast<U16>(e.length);
        f.mpi.pDataWrite = e.data;
        f.mpi.dataWriteSize = e.length;
    }
    if (e.action == KX_MPI2_ISTWI_ACTION_READ_DATA && e.pause)
        Sleep(kReadPauseMs);
    // Every access, the part-number read too, is judged by its reply on
    // either channel: a reply that did not come is no answer of the bus.
    qjcore::QJReplyVerdict verdict = qjcore::QJReplyVerdict::Answered;
    const U32 rval = qjcore::SendMpiIoctlChecked(ItChannel(), &f.mpi, &verdict);
    // The caller's buffer is never the transport's to free.
    f.mpi.pDataRead = nullptr;
    f.mpi.pDataWrite = nullptr;
    if (e.logSend)
        DebugLog(2, "%s: SendMpiIoctl rval =0x%x", fn, rval);
    if (verdict != qjcore::QJReplyVerdict::Answered) {
        DebugLog(8, "%s: Exit rval = 0x%x", fn, rval);
        return rval;
    }
    if (rval != 0) {
        DebugLog(8, "%s: failed while programming PSOC", fn);
        return rval;
    }
    const U16 masked = qjcore::QJReplyIocStatus(f.mpi.pReplyFrame) & 0x7FFF;
    if (masked != 0) {
        DebugLog(8, "%s: reqStatus == 1 : PSOC Programming failed, maskedIOCStatus=0x%x", fn,
                 masked);
        return kIocFailed + masked;
    }
    return 0;
}

U32 busOperation(const char* fn, QJ_LIB_CMD_PARAM_T* plcp, U8 action) {
    DebugLog(1, "%s: Entry", fn);
    U32 rval = 0;
    if (plcp == nullptr) {
        DebugLog(8, "%s: plcp was NULL", fn);
        rval = QJ_STATUS_INVALID_DATA_PTR;
    } else if (GetCtrl(plcp->ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL, ctrlId 0x%x", fn, plcp->ctrlId);
        rval = QJ_STATUS_INVALID_CTRL;
    } else {
        Exchange e;
        e.action = action;
        rval = sendIstwi(fn, plcp->ctrlId, e);
    }
    DebugLog(1, "%s: Exit rval 0x%x", fn, rval);
    return rval;
}

U32 dataOperation(const char* fn, QJ_LIB_CMD_PARAM_T* plcp, U8 action) {
    DebugLog(1, "%s: Entry", fn);
    U32 rval = 0;
    if (plcp == nullptr || plcp->pData == nullptr || plcp->dataSize == 0) {
        DebugLog(8, "%s: Either plcp or pData/dataSize was NULL", fn);
        rval = QJ_STATUS_INVALID_DATA_PTR;
    } else if (GetCtrl(plcp->ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL, ctrlId 0x%x", fn, plcp->ctrlId);
        rval = QJ_STATUS_INVALID_CTRL;
    } else if (plcp->dataSize > KX_MPI2_ISTWI_MAX_LENGTH) {
        // The request's lengths are 16 bits: a longer block would go out
        // cut to its low bits.
        DebugLog(8, "%s: dataSize 0x%x past the bus's length field", fn, plcp->dataSize);
        rval = QJ_STATUS_INVALID_PARAMETER;
    } else {
        Exchange e;
        e.action = action;
        e.data = static_cast<U8*>(plcp->pData);
        e.length = plcp->dataSize;
        rval = sendIstwi(fn, plcp->ctrlId, e);
    }
    DebugLog(1, "%s: Exit rval 0x%x", fn, rval);
    return rval;
}

// The running firmware's major number, or -1 when it cannot be told.
int firmwareMajor(U32 ctrlId) {
    char text[32] = {};
    int major = 0, minor = 0, unit = 0, dev = 0;
    if (GetFirmwareVersion(ctrlId, text) != 0 ||
        std::sscanf(text, "%d.%d.%d.%d", &major, &minor, &unit, &dev) != 4)
        return -1;
    return major;
}

bool versionChip(const QJ_CTRL* ctrl) {
    return ctrl->pciDeviceId == 0xAC || ctrl->pciDeviceId == 0xAF || ctrl->pciDeviceId == 0xD1;
}

}  // namespace

U32 psocReserveChannel(QJ_LIB_CMD_PARAM_T* plcp) {
    return busOperation("psocReserveChannel", plcp, KX_MPI2_ISTWI_ACTION_RESERVE_BUS);
}

U32 psocReleaseChannel(QJ_LIB_CMD_PARAM_T* plcp) {
    return busOperation("psocReleaseChannel", plcp, KX_MPI2_ISTWI_ACTION_RELEASE_BUS);
}

U32 psocIstwiRead(QJ_LIB_CMD_PARAM_T* plcp) {
    return dataOperation("psocIstwiRead", plcp, KX_MPI2_ISTWI_ACTION_READ_DATA);
}

U32 psocIstwiWrite(QJ_LIB_CMD_PARAM_T* plcp) {
    return dataOperation("psocIstwiWrite", plcp, KX_MPI2_ISTWI_ACTION_WRITE_DATA);
}

U32 PsocOperation(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "PsocOperation";
    if (plcp == nullptr) {
        DebugLog(8, "%s: plcp was NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (GetCtrl(plcp->ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL, ctrlId 0x%x", fn, plcp->ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    const int major = firmwareMajor(plcp->ctrlId);
    if (major >= 0)
        DebugLog(2, "%s: fwVersionMajor 0x%x ", fn, static_cast<U32>(major));
    if (major < kFirstPsocFirmware) {
        DebugLog(8, "%s: PSOC Command not supported.", fn);
        return QJ_STATUS_PSOC_NOT_SUPPORTED;
    }
    U32 rval = 0;
    switch (plcp->reserved1) {
        case QJ_PSOC_OP_RESERVE:
            rval = psocReserveChannel(plcp);
            break;
        case QJ_PSOC_OP_RELEASE:
            rval = psocReleaseChannel(plcp);
            break;
        case QJ_PSOC_OP_READ:
            rval = psocIstwiRead(plcp);
            break;
        case QJ_PSOC_OP_WRITE:
            rval = psocIstwiWrite(plcp);
            break;
        case QJ_PSOC_OP_UNSUPPORTED:
            DebugLog(8, "%s: Unsupported PSOC operation 0x%x", fn, plcp->reserved1);
            return QJ_STATUS_INVALID_OPCODE;
        default:
            DebugLog(8, "%s: Invalid PSOC operation 0x%x", fn, plcp->reserved1);
            return QJ_STATUS_INVALID_OPCODE;
    }
    DebugLog(2, "%s: Exit rval 0x%x ", fn, rval);
    return rval;
}

U32 psocGetPartNo(U32 ctrlId, U8* partNumber) {
    const char* fn = "psocGetPartNo";
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    QJ_LIB_CMD_PARAM_T bus{};
    bus.ctrlId = ctrlId;
    U32 rval = psocReserveChannel(&bus);
    if (rval != 0) {
        DebugLog(8, "%s: psocReserveChannel failed, rval = 0x%x", fn, rval);
        return rval;
    }
    U8 digits[kIdentityBytes] = {};
    Exchange e;
    e.action = KX_MPI2_ISTWI_ACTION_READ_DATA;
    e.address = KX_ISTWI_PSOC_PART_NUMBER;
    e.data = digits;
    e.length = sizeof digits;
    e.logSend = true;
    rval = sendIstwi(fn, ctrlId, e);
    if (rval != 0) {
        psocReleaseChannel(&bus);  // the read's failure is what counts
        return rval;
    }
    rval = psocReleaseChannel(&bus);
    if (rval != 0) {
        DebugLog(8, "%s: psocReleaseChannel failed, rval = 0x%x", fn, rval);
        return rval;
    }
    std::memcpy(partNumber, digits, sizeof digits);
    DebugHexDump(16, "psocGetPartNo - psocver", digits, sizeof digits);
    return 0;
}

U32 psocReadVersion(U32 ctrlId, U8* version) {
    const char* fn = "psocReadVersion";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: pCtrl is NULL, ctrlId %d", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    U8 digits[kIdentityBytes] = {};
    Exchange e;
    e.action = KX_MPI2_ISTWI_ACTION_READ_DATA;
    e.address = KX_ISTWI_PSOC_VERSION;
    e.data = digits;
    e.length = sizeof digits;
    e.pause = false;  // no reservation and no pause: the version is read at once
    const U32 rval = sendIstwi(fn, ctrlId, e);
    if (rval == 0)
        std::memcpy(version, digits, sizeof digits);
    return rval;
}

U32 PsocGetPartNumber(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "PsocGetPartNumber";
    if (plcp == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJ_CTRL* ctrl = GetCtrl(plcp->ctrlId);
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    U8 d[kIdentityBytes] = {};
    if (versionChip(ctrl)) {
        const U32 rval = psocReadVersion(plcp->ctrlId, d);
        if (rval != 0) {
            DebugLog(8, "%s: psocReadVersion failed 0x%x", fn, rval);
            return rval;
        }
    } else {
        if (ctrl->iocFacts.MsgVersion != 0x0206) {
            DebugLog(8, "%s: PSOC not supported", fn);
            return QJ_STATUS_PSOC_NOT_SUPPORTED;
        }
        const int major = firmwareMajor(plcp->ctrlId);
        if (major < 0) {
            DebugLog(8, "%s: PSOC Command can not be supported.", fn);
            return QJ_STATUS_PSOC_NOT_SUPPORTED;
        }
        if (major < kFirstPsocFirmware) {
            DebugLog(8, "%s: PSOC Command not supported because of FW issue.", fn);
            return QJ_STATUS_PSOC_NOT_SUPPORTED;
        }
        const U32 rval = psocGetPartNo(plcp->ctrlId, d);
        if (rval != 0) {
            DebugLog(8, "%s: psocGetPartNo failed 0x%x", fn, rval);
            return rval;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, "%d%d%d%d%d%d%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                  d[7]);
    if (std::strtoll(text, nullptr, 10) != 0 && plcp->pData != nullptr && plcp->dataSize > 0) {
        // Bounded by the caller's buffer, which always ends in a zero.
        const size_t n = std::min<size_t>(std::strlen(text), plcp->dataSize - 1);
        std::memcpy(plcp->pData, text, n);
        static_cast<char*>(plcp->pData)[n] = '\0';
        DebugLog(8, "%s: psocVerString %s", fn, text);
    }
    return 0;
}

U32 SpdProgramming(QJ_LIB_CMD_PARAM_T*) {
    return QJ_STATUS_CMD_NOT_SUPPORTED;
}

U32 SbrProgramming(QJ_LIB_CMD_PARAM_T*) {
    return QJ_STATUS_CMD_NOT_SUPPORTED;
}

}  // namespace qjit
