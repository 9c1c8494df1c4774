// The virtual drive's operations: each is one request addressed by the LD
// reference, with a small record where the firmware needs one.
#include <cstring>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

namespace {

constexpr U16 kReconDrives = 32;  // room in the request record
constexpr U8 kPatternA = 0xAA;
constexpr U8 kPatternB = 0x55;

}  // namespace

KX_LD_REF VdDataOxu::ldRef() const {
    KX_LD_REF ref;
    ref.ref = 0;
    if (vdIdOxuPtr_) {
        ref.targetId = static_cast<U8>(vdIdOxuPtr_->getTargetId() & 0xFF);
        ref.seqNum = vdIdOxuPtr_->getSeqNumber();
    }
    return ref;
}

int VdDataOxu::sendRef(U32 opcode, U32 ref, U8 byte4) {
    if (!vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = ref;
    mbox.b[4] = byte4;
    return send(opcode, mbox, nullptr, 0);
}

int VdDataOxu::startVdOperations(U32 opcode, U32 param) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::startVdOperations opcode=0x%08X", opcode);
    const int status = sendRef(opcode, ldRef().ref, static_cast<U8>(param & 0xFF));
    DEBUG_LOG(EVERYTHING, "VdDataOxu::startVdOperations param=%u", param);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::startVdOperations retCode = %d", status);
    return status;
}

int VdDataOxu::startFastInit() {
    return startVdOperations(KX_DCMD_LD_INIT_START, 0);
}
int VdDataOxu::startFullInit() {
    return startVdOperations(KX_DCMD_LD_INIT_START, 1);
}
int VdDataOxu::abortInit() {
    return startVdOperations(KX_DCMD_LD_INIT_ABORT, 0);
}
int VdDataOxu::startCc() {
    return startVdOperations(KX_DCMD_LD_CC_START, 0);
}
int VdDataOxu::abortCc() {
    return startVdOperations(KX_DCMD_LD_CC_ABORT, 0);
}
int VdDataOxu::suspendCCBGI() {
    return startVdOperations(KX_DCMD_LD_CC_SUSPEND_RESUME, 0);
}
int VdDataOxu::resumeCCBGI() {
    return startVdOperations(KX_DCMD_LD_CC_SUSPEND_RESUME, 1);
}
int VdDataOxu::suspendReconstruction() {
    return startVdOperations(KX_DCMD_LD_RECONS_SUSPEND_RESUME, 0);
}
int VdDataOxu::resumeReconstruction() {
    return startVdOperations(KX_DCMD_LD_RECONS_SUSPEND_RESUME, 1);
}
int VdDataOxu::LdMakeSecure() {
    return startVdOperations(KX_DCMD_LD_SECURE, 0);
}
int VdDataOxu::HideVd() {
    return startVdOperations(KX_DCMD_LD_SET_HIDDEN, 0);
}
int VdDataOxu::HideDG() {
    return startVdOperations(KX_DCMD_LD_SET_HIDDEN, 1);
}
int VdDataOxu::UnHideVd() {
    return startVdOperations(KX_DCMD_LD_CLEAR_HIDDEN, 0);
}
int VdDataOxu::UnHideDG() {
    return startVdOperations(KX_DCMD_LD_CLEAR_HIDDEN, 1);
}
int VdDataOxu::TransportDG(U32 options) {
    return startVdOperations(KX_DCMD_LD_SET_TRANSPORT_READY, options);
}
int VdDataOxu::TransportClearDG() {
    return startVdOperations(KX_DCMD_LD_CLEAR_TRANSPORT_READY, 0);
}

// The record of the request forces byte 4 of this one.
int VdDataOxu::setRemoveBlockedAccess(U8 ldAll) {
    KX_LD_REF ref = ldRef();
    if (ldAll)
        ref.targetId = 0xFF;
    return sendRef(KX_DCMD_LD_CLEAR_BLOCKED, ref.ref, 0);
}

int VdDataOxu::clearVdBadBlock() {
    return sendRef(KX_DCMD_LD_BBM_LOG_CLEAR, ldRef().ref, 0);
}

int VdDataOxu::startSecureErase(U8 eraseType, U8 LdDel, U8 erasePatternA, U8 erasePatternB) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::startSecureErase");
    if (!vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = ldRef().ref;
    mbox.b[4] = eraseType;
    mbox.b[5] = erasePatternA ? erasePatternA : kPatternA;
    mbox.b[6] = erasePatternB ? erasePatternB : kPatternB;
    mbox.b[7] = LdDel;
    const int status = send(KX_DCMD_LD_SECURE_ERASE_START, mbox, nullptr, 0);
    DEBUG_LOG(EVERYTHING, "VdDataOxu::startSecureErase type=%u patterns=0x%02X/0x%02X", eraseType,
              mbox.b[5], mbox.b[6]);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::startSecureErase retCode = %d", status);
    return status;
}

int VdDataOxu::stopSecureErase() {
    return sendRef(KX_DCMD_LD_SECURE_ERASE_ABORT, ldRef().ref, 0);
}

int VdDataOxu::disablePI() {
    return sendRef(KX_DCMD_LD_PI_DISABLE, ldRef().ref, 0);
}

int VdDataOxu::VdBreakMirror() {
    return sendRef(KX_DCMD_LD_MIRROR_BREAK, ldRef().ref, 0);
}

int VdDataOxu::VdJoinMirror(U8 DataSrc) {
    return sendRef(KX_DCMD_LD_MIRROR_JOIN, ldRef().ref, DataSrc);
}

// The opcode table gives this request no length, so the transport moves the
// largest transfer: a buffer of that size is given, never a null one.
int VdDataOxu::clearLdCounters(bool allVd, U8 ldCounterType) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::clearLdCounters");
    if (!vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = allVd ? 0x000000FFU : ldRef().ref;
    mbox.b[4] = ldCounterType;
    std::vector<U8> unused(DCMD_LENGTH_NOT_LISTED, 0);
    const int status =
        send(KX_DCMD_LD_COUNTERS_CLEAR, mbox, unused.data(), static_cast<U32>(unused.size()));
    DEBUG_LOG(INFO, "Exiting VdDataOxu::clearLdCounters retCode = %d", status);
    return status;
}

// More drives than the record has room for are refused before anything is
// sent, rather than cut short into a different reconstruction.
int VdDataOxu::startRecons(U8 raid, U8 addRem, ArrayList<PhysicalDevice*>* pdListPtr,
                           U8 expansion) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::startRecons");
    const U16 count = pdListPtr ? pdListPtr->getCount() : 0;
    if (!vdIdOxuPtr_ || count > kReconDrives) {
        DEBUG_LOG(INFO, "Exiting VdDataOxu::startRecons retCode = -1 (%u drives)", count);
        return -1;
    }
    KX_RECON recon;
    std::memset(&recon, 0, sizeof(recon));
    for (U16 i = 0; i < count; ++i) {
        PhysicalDevice* pd = pdListPtr->get(i);
        U16 deviceId = 0;
        U16 seqNum = 0;
        if (!pd || pd->getDeviceId(&deviceId) != 0 || pd->getSeqNum(&seqNum) != 0)
            return -1;
        recon.newPd[i].deviceId = deviceId;
        recon.newPd[i].seqNum = seqNum;
    }
    recon.newPdCount = static_cast<U8>(count);
    if (addRem == KX_RECON_OP_INSERT || addRem == KX_RECON_OP_DELETE) {
        recon.operation = addRem;
    } else {
        recon.operation = KX_RECON_OP_NONE;
        recon.percentExpansion = expansion;
    }
    recon.ldRef = ldRef();
    recon.newRaidLevel = raid;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = recon.ldRef.ref;
    const int status = send(KX_DCMD_LD_RECONS_START, mbox, &recon, sizeof(recon));
    DEBUG_LOG(EVERYTHING, "VdDataOxu::startRecons raid=%u operation=%u drives=%u expansion=%u",
              raid, recon.operation, recon.newPdCount, recon.percentExpansion);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::startRecons retCode = %d", status);
    return status;
}

int VdDataOxu::VdViewMirror(KX_CONFIG_DATA** cfgPtrP) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::VdViewMirror");
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0 || !adapter || !cfgPtrP || !vdIdOxuPtr_)
        return -1;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = ldRef().ref;
    U8* first = new (std::nothrow) U8[sizeof(KX_CONFIG_DATA)]();
    if (!first)
        return -1;
    int status = send(KX_DCMD_LD_MIRROR_VIEW, mbox, first, sizeof(KX_CONFIG_DATA));
    if (status != 0) {
        delete[] first;
        return status;
    }
    const KX_CONFIG_DATA* head = reinterpret_cast<KX_CONFIG_DATA*>(first);
    U64 full = 0;
    if (head->logDrvCount != 0) {
        full = U64(head->arrayCount) * head->arraySize + U64(head->logDrvCount) * head->logDrvSize +
               U64(head->sparesCount) * head->sparesSize + 32;
    } else if (head->sparesCount <= 1) {
        *cfgPtrP = reinterpret_cast<KX_CONFIG_DATA*>(first);
        DEBUG_LOG(INFO, "Exiting VdDataOxu::VdViewMirror retCode = 0");
        return 0;
    } else {
        full = U64(head->arraySize) + head->logDrvSize + U64(head->sparesCount) * head->sparesSize +
               sizeof(KX_CONFIG_DATA);
    }
    delete[] first;
    if (full > 0xFFFFFFFFULL)
        return -1;
    U8* whole = new (std::nothrow) U8[full]();
    if (!whole)
        return -1;
    status = send(KX_DCMD_LD_MIRROR_VIEW, mbox, whole, static_cast<U32>(full));
    if (status != 0) {
        delete[] whole;
        return status;
    }
    *cfgPtrP = reinterpret_cast<KX_CONFIG_DATA*>(whole);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::VdViewMirror retCode = 0");
    return 0;
}
