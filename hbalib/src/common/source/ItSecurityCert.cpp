// The certificate-slot requests: each slot record becomes one 44-byte
// TOOLBOX request with its data, sent with the 180-second time-out, and the
// adapter's refusal comes back as 0x4000 + its IOCStatus. The order of
// export and import is the adapter's to judge.
#include "hbalib/src/common/source/ItSecurityCert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjAlloc.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiSecurityToolbox.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"

namespace qjit {

namespace {

constexpr U32 kIocFailed = 0x4000;
constexpr U32 kTimeoutSeconds = 180;
constexpr U32 kLogInfoShown = 0x000FFFFF;

// One request's buffers, freed however the request ends.
struct Exchange {
    QJ_MPI_IOCTL_T mpi;
    ~Exchange() { qjcore::FreeMpiIOCTL(&mpi); }
    // The request and reply frames and `out`/`in` bytes of data; false when
    // memory is short.
    bool allocate(U32 ctrlId, U32 out, U32 in) {
        mpi.ctrlId = ctrlId;
        mpi.timeout = kTimeoutSeconds;
        mpi.messageFrameSize = KX_MPI2_TOOLBOX_SECURITY_REQUEST_SIZE;
        mpi.replyFrameSize = KX_MPI2_TOOLBOX_SECURITY_REPLY_SIZE;
        mpi.pMessageFrame = qjcore::QJZeroAlloc(mpi.messageFrameSize);
        mpi.pReplyFrame = qjcore::QJZeroAlloc(mpi.replyFrameSize);
        if (out != 0) {
            mpi.dataWriteSize = out;
            mpi.pDataWrite = qjcore::QJZeroAlloc(out);
        }
        if (in != 0) {
            mpi.dataReadSize = in;
            mpi.pDataRead = qjcore::QJZeroAlloc(in);
        }
        return mpi.pMessageFrame && mpi.pReplyFrame && (out == 0 || mpi.pDataWrite) &&
               (in == 0 || mpi.pDataRead);
    }
    KX_MPI2_TOOLBOX_SECURITY_REQUEST* request() {
        return static_cast<KX_MPI2_TOOLBOX_SECURITY_REQUEST*>(mpi.pMessageFrame);
    }
    const KX_MPI2_TOOLBOX_SECURITY_REPLY* reply() const {
        return static_cast<const KX_MPI2_TOOLBOX_SECURITY_REPLY*>(mpi.pReplyFrame);
    }
};

// The slot record of the command when the command can be served: the record
// is as long as its type and the controller is one of the library's; else
// null with *status set.
template <class Record>
Record* slotRecord(const char* fn, QJ_LIB_CMD_PARAM_T* plcp, const char* recordName, U32* status) {
    auto* dcmd = plcp ? static_cast<QJ_DCMD_INPUT_T*>(plcp->pData) : nullptr;
    if (dcmd == nullptr) {
        *status = QJ_STATUS_INVALID_DATA_PTR;
        return nullptr;
    }
    if (dcmd->dataTransferLength < sizeof(Record)) {
        DebugLog(8, "%s: dataTransferLength (0x%x) < %s (0x%lx)", fn, dcmd->dataTransferLength,
                 recordName, static_cast<unsigned long>(sizeof(Record)));
        *status = QJ_STATUS_INVALID_DATA_SIZE;
        return nullptr;
    }
    if (dcmd->pData == nullptr) {
        DebugLog(8, "%s: [pDcmdInput->pData] is NULL", fn);
        *status = QJ_STATUS_INVALID_DATA_PTR;
        return nullptr;
    }
    if (GetCtrl(plcp->ctrlId) == nullptr) {
        DebugLog(8, "%s: invalid ctrl id = 0x%x", fn, plcp->ctrlId);
        *status = QJ_STATUS_INVALID_CTRL;
        return nullptr;
    }
    return static_cast<Record*>(dcmd->pData);
}

void fillHead(KX_MPI2_TOOLBOX_SECURITY_REQUEST* r, U8 slotGroup, U8 slot, U8 operation) {
    r->Tool = KX_MPI2_TOOLBOX_SECURITY_TOOL;
    r->Function = KX_MPI2_FUNCTION_TOOLBOX;
    r->SlotGroup = slotGroup;
    r->Slot = slot;
    r->Operation = operation;
}

// Sends the request with the reply sentinel of the native channel: 0, or the
// status that ends the command.
U32 send(const char* fn, Exchange& x, const char* what) {
    const U32 rval = qjcore::SendMpiIoctlChecked(ItChannel(), &x.mpi);
    if (rval == QJ_STATUS_OS_CMD_FAILED && x.reply()->IOCStatus == KX_MPI2_IOCSTATUS_NO_REPLY) {
        DebugLog(1, "%s: Exit rval = 0x%x", fn, rval);
        return rval;
    }
    if (rval != 0)
        DebugLog(8, "%s: Failed to %s", fn, what);
    return rval;
}

U16 iocStatusOf(const Exchange& x) { return qjcore::QJReplyIocStatus(x.mpi.pReplyFrame); }
U32 logInfoOf(const Exchange& x) {
    return qjcore::QJReplyLogInfo(x.mpi.pReplyFrame) & kLogInfoShown;
}

}  // namespace

U32 ExportCSR(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "ExportCSR";
    DebugLog(1, "%s: Entry", fn);
    U32 status = 0;
    auto* csr = slotRecord<KX_CTRL_PSEC_CSR_REQ_RES>(fn, plcp, "KX_CTRL_PSEC_CSR_REQ_RES", &status);
    if (csr == nullptr)
        return status;
    // The subject is sent as long as the record says, from a field of 256
    // bytes: a longer length would send what lies past the field.
    const U32 subjectLength = csr->csrReq.rSubNameLen;
    if (subjectLength > sizeof csr->csrReq.rSubName) {
        DebugLog(8, "%s: rSubNameLen (0x%x) > rSubName (0x%lx)", fn, subjectLength,
                 static_cast<unsigned long>(sizeof csr->csrReq.rSubName));
        return QJ_STATUS_INVALID_PARAMETER;
    }
    Exchange x;
    if (!x.allocate(plcp->ctrlId, subjectLength, KX_MPI2_TOOLBOX_SECURITY_CSR_MAX)) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    KX_MPI2_TOOLBOX_SECURITY_REQUEST* r = x.request();
    fillHead(r, csr->slotGroup, csr->slot, KX_MPI2_TOOLBOX_SECURITY_EXPORT_CSR);
    r->Parameter1 = csr->csrReq.rBaseAsymAlgo;
    r->Parameter2 = csr->csrReq.rBaseHashAlgo;
    r->DataOutSgeOffset = KX_MPI2_TOOLBOX_SECURITY_DATA_OUT_AT;
    r->DataInSgeOffset = KX_MPI2_TOOLBOX_SECURITY_DATA_IN_AT;
    r->DataOutLength = subjectLength;
    r->DataInLength = KX_MPI2_TOOLBOX_SECURITY_CSR_MAX;
    if (subjectLength != 0)
        std::memcpy(x.mpi.pDataWrite, csr->csrReq.rSubName, subjectLength);
    DebugHexDump(16, "mpiIoctl.pDataWrite", x.mpi.pDataWrite, subjectLength);
    DebugHexDump(16, "Before: mpiIoctl.pDataRead", x.mpi.pDataRead, x.mpi.dataReadSize);
    DebugHexDump(16, "mpiIoctl.pMessageFrame", r, x.mpi.messageFrameSize);

    if ((status = send(fn, x, "Export CSR")) != 0)
        return status;
    DebugHexDump(16, "pSecCntrlReply", x.reply(), x.mpi.replyFrameSize);
    const U16 ioc = iocStatusOf(x);
    DebugLog(2, "%s: IOCStatus = 0x%x, IOCLogInfo = 0x%x", fn, ioc, logInfoOf(x));
    if (ioc != 0) {
        DebugLog(8, "%s: ExportCSR failed", fn);
        return kIocFailed + ioc;
    }
    // The length is kept as the adapter reports it; no more than the
    // record's field is copied, and the caller judges a longer one.
    csr->csrRes.csrDataLen = static_cast<U16>(x.reply()->CsrLength);
    const U32 copied = std::min<U32>(csr->csrRes.csrDataLen, sizeof csr->csrRes.csrData);
    std::memcpy(csr->csrRes.csrData, x.mpi.pDataRead, copied);
    DebugHexDump(16, "mpiIoctl.pDataRead", csr->csrRes.csrData, copied);
    return 0;
}

U32 ImportCertificateChain(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "ImportCertificateChain";
    DebugLog(1, "%s: Entry", fn);
    U32 status = 0;
    auto* chain =
        slotRecord<KX_CTRL_PSEC_CER_CHAIN_REQ>(fn, plcp, "KX_CTRL_PSEC_CER_CHAIN_REQ", &status);
    if (chain == nullptr)
        return status;
    Exchange x;
    if (!x.allocate(plcp->ctrlId, KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE, 0)) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    DebugHexDump(16, "pCerChainReq->cerChainData", chain->cerChainData, sizeof chain->cerChainData);
    std::memcpy(x.mpi.pDataWrite, chain->cerChainData, KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE);
    KX_MPI2_TOOLBOX_SECURITY_REQUEST* r = x.request();
    fillHead(r, chain->slotGroup, chain->slot, KX_MPI2_TOOLBOX_SECURITY_IMPORT_CHAIN);
    r->Parameter1 = chain->flags.sealed ? 1 : 0;
    r->DataOutSgeOffset = KX_MPI2_TOOLBOX_SECURITY_DATA_OUT_AT;
    r->DataOutLength = KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE;
    DebugHexDump(16, "mpiIoctl.pMessageFrame", r, x.mpi.messageFrameSize);
    DebugHexDump(16, "mpiIoctl.pDataWrite", x.mpi.pDataWrite, x.mpi.dataWriteSize);

    if ((status = send(fn, x, "Import Certificate Chain")) != 0)
        return status;
    const U16 ioc = iocStatusOf(x);
    DebugLog(2, "%s: IOCStatus = 0x%x, IOCLogInfo= 0x%x", fn, ioc, logInfoOf(x));
    if (ioc != 0) {
        DebugLog(8, "%s: ImportCertificateChain failed", fn);
        return kIocFailed + ioc;
    }
    return 0;
}

U32 SlotManagement(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "SlotManagement";
    DebugLog(1, "%s: Entry", fn);
    U32 status = 0;
    auto* slot =
        slotRecord<KX_CTRL_PSEC_SLOT_MGMT_REQ>(fn, plcp, "KX_CTRL_PSEC_SLOT_MGMT_REQ", &status);
    if (slot == nullptr)
        return status;
    // The one request this command sends invalidates the slot's chain; an
    // action it does not name must not do that.
    if (slot->action != KX_PSEC_SLOT_INVALIDATE) {
        DebugLog(8, "%s: action 0x%x not supported", fn, slot->action);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    Exchange x;
    if (!x.allocate(plcp->ctrlId, 0, 0)) {
        DebugLog(8, "%s: Memory alloc failed", fn);
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    KX_MPI2_TOOLBOX_SECURITY_REQUEST* r = x.request();
    fillHead(r, slot->slotGroup, slot->slot, KX_MPI2_TOOLBOX_SECURITY_SLOT_MGMT);
    r->Parameter1 = KX_MPI2_TOOLBOX_SECURITY_SLOT_ALL;
    // As for the export and import, a driver that never answers must not
    // read as a slot invalidated.
    if ((status = send(fn, x, "manage certificate slots")) != 0)
        return status;
    const U16 ioc = iocStatusOf(x);
    DebugLog(2, "%s: IOCStatus = 0x%x, IOCLogInfo= 0x%x", fn, ioc, logInfoOf(x));
    if (ioc != 0) {
        DebugLog(8, "%s: SlotManagement failed", fn);
        return kIocFailed + ioc;
    }
    return 0;
}

}  // namespace qjit
