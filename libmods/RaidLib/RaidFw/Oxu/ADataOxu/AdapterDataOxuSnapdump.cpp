// The newer controller commands' requests: snapdump settings and the stored
// snapdumps, a firmware debug attribute, the out-of-band management method,
// the platform-security certificate slots and the NVMe devices that failed
// initialisation. Nothing is kept: every record is the caller's or lives on
// the stack for the call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxNvmeInitError.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSnapdump.h"

int AdapterDataOxu::getSnapDumpInfo(KX_SNAPDUMP_PROPERTIES* prop) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSnapDumpInfo");
    const int status = sendDcmd(KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, mailbox(), prop, 0,
                                sizeof(KX_SNAPDUMP_PROPERTIES));
    if (status == 0)
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSnapDumpInfo retCode %d", status);
    return status;
}

int AdapterDataOxu::setSnapDumpInfo(U8 snapDumpNum, U8 trigSnapdumpMinNumSecBforeOcr,
                                    bool ptbVal) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setSnapDumpInfo %d %d %d", snapDumpNum,
              trigSnapdumpMinNumSecBforeOcr, ptbVal ? 1 : 0);
    KX_SNAPDUMP_PROPERTIES prop;
    std::memset(&prop, 0, sizeof(prop));
    int status =
        sendDcmd(KX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, mailbox(), &prop, 0, sizeof(prop));
    DEBUG_LOG(INFO, "AdapterDataOxu::setSnapDumpInfo Getting snapdump property retCode = %d",
              status);
    if (status != 0)
        return status;
    prop.offloadNum = snapDumpNum;
    prop.triggerMinNumSecBeforeOcr = trigSnapdumpMinNumSecBforeOcr;
    prop.flags.disablePtb = ptbVal ? 1 : 0;
    status = sendDcmd(KX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, mailbox(), &prop, 0, sizeof(prop));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setSnapDumpInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::getSnapDumpHDR(U8* snapdumpHdr, U32 hdrFullSize) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSnapDumpHDR");
    const int status = sendDcmd(KX_DCMD_CTRL_SNAPDUMP_GET, mailbox(KX_SNAPDUMP_GET_HEADER),
                                snapdumpHdr, hdrFullSize, hdrFullSize);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSnapDumpHDR retCode = %d", status);
    return status;
}

int AdapterDataOxu::getSnapDumpData(U8* snapdumpDataPtr, U8 id, U32 offset, U32 dataSize) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSnapDumpData");
    DCMD_MBOX mbox = mailbox(KX_SNAPDUMP_GET_DATA);
    mbox.b[1] = id;
    mbox.w[1] = offset;
    const int status =
        sendDcmd(KX_DCMD_CTRL_SNAPDUMP_GET, mbox, snapdumpDataPtr, dataSize, dataSize);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSnapDumpData retCode = %d", status);
    return status;
}

int AdapterDataOxu::setFirmwareDebug(U16 index, U8 option, U64 level) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setFirmwareDebug");
    KX_DEBUG_INPUTS inputs;
    std::memset(&inputs, 0, sizeof(inputs));
    inputs.debugVar = index;
    inputs.debugOpcode = option;
    inputs.argCount = 1;
    inputs.debugArgs[0] = level;
    const int status = sendDcmd(KX_DCMD_CTRL_SET_DEBUG_ATTRIBUTES, mailbox(), &inputs,
                                sizeof(inputs), sizeof(inputs));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setFirmwareDebug retCode = %d", status);
    return status;
}

int AdapterDataOxu::getOOBInfo(U8* mode, U16* maxPayloadSize, U16* maxPcktSize, bool isDefault) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getOOBInfo");
    OXU_OOB_METHOD_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int status =
        sendDcmd(KX_DCMD_OOB_METHOD_GET, mailbox(isDefault ? 1 : 0), &info, 0, sizeof(info));
    if (status != 0)
        return status;
    *mode = info.OOBCommunicationMode;
    *maxPcktSize = info.OOBMaxPacketSize;
    *maxPayloadSize = info.OOBMaxPayloadSize;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getOOBInfo retCode = %d", status);
    return status;
}

int AdapterDataOxu::setOOBInfo(U8 mode, U16 maxPayloadSize, U16 maxPcktSize) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setOOBInfo");
    OXU_OOB_METHOD_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.OOBMaxPayloadSize = maxPayloadSize;
    info.OOBMaxPacketSize = maxPcktSize;
    info.OOBCommunicationMode = mode;
    return sendDcmd(KX_DCMD_OOB_METHOD_SET, mailbox(), &info, 0, sizeof(info));
}

int AdapterDataOxu::setInvalidateSlot(KX_CTRL_PSEC_SLOT_MGMT_REQ sltMgmtReq) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setInvalidateSlot");
    return sendDcmd(KX_DCMD_CTRL_PSEC_SLOT_MGMT, mailbox(), &sltMgmtReq, 0, sizeof(sltMgmtReq));
}

int AdapterDataOxu::exportCSR(KX_CTRL_PSEC_CSR_REQ_RES& csrReq) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::exportCSR");
    return sendDcmd(KX_DCMD_CTRL_PSEC_EXPORT_CSR, mailbox(), &csrReq, 0, sizeof(csrReq));
}

int AdapterDataOxu::importCSR(KX_CTRL_PSEC_CER_CHAIN_REQ& csrReq) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::importCSR");
    return sendDcmd(KX_DCMD_CTRL_PSEC_IMPORT_CER, mailbox(), &csrReq, 0, sizeof(csrReq));
}

int AdapterDataOxu::getNVMEErrorList(KX_PCIE_NVME_INIT_ERROR_LIST** NVMEErrorList) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getNVMEErrorList");
    KX_PCIE_NVME_INIT_ERROR_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = sendDcmd(KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, mailbox(), &head, sizeof(head),
                          sizeof(head));
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getNVMEErrorList retCode = %d", status);
        return status;
    }
    DEBUG_LOG(INFO,
              "AdapterDataOxu::getNVMEErrorList nvmeInitErrorList_size.size = %d, "
              "nvmeInitErrorList_size.count= %d",
              head.size, head.count);
    // A list of no bytes is an empty list: asking again with length 0 would
    // take the opcode's default length into a buffer of nothing.
    if (head.size == 0) {
        U8* empty = new U8[sizeof(KX_PCIE_NVME_INIT_ERROR_LIST)]();
        *NVMEErrorList = reinterpret_cast<KX_PCIE_NVME_INIT_ERROR_LIST*>(empty);
        DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getNVMEErrorList retCode = %d", status);
        return 0;
    }
    // The buffer always holds the record's head, and the count handed on is
    // held to the entries the bytes read can carry: a count the firmware
    // claims past its own size must not lead the caller past the buffer.
    const size_t room = std::max<size_t>(head.size, sizeof(KX_PCIE_NVME_INIT_ERROR_LIST));
    std::unique_ptr<U8[]> list(new (std::nothrow) U8[room]());
    if (!list)
        return -1;
    status = sendDcmd(KX_DCMD_PCIE_NVME_INIT_ERROR_GET_LIST, mailbox(), list.get(), head.size,
                      head.size);
    if (status == 0) {
        auto* held = reinterpret_cast<KX_PCIE_NVME_INIT_ERROR_LIST*>(list.get());
        const size_t fit = head.size > kxNvmeInitErrorListSize(0)
                               ? (head.size - kxNvmeInitErrorListSize(0)) /
                                     sizeof(KX_PCIE_NVME_INIT_ERROR_DEVICE)
                               : 0;
        if (held->count > fit) {
            DEBUG_LOG(INFO, "AdapterDataOxu::getNVMEErrorList count %d held to %zu", held->count,
                      fit);
            held->count = static_cast<U16>(fit);
        }
        *NVMEErrorList = reinterpret_cast<KX_PCIE_NVME_INIT_ERROR_LIST*>(list.release());
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getNVMEErrorList retCode = %d", status);
    return status;
}

int AdapterDataOxu::sendNVMeRepairRequest(U16 EnclId, U16 SlotId, U8 RequestedOperation) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::sendNVMeRepairRequest");
    if (!controllerPtr_) {
        DEBUG_LOG(INFO,
                  "Exiting AdapterDataOxu::sendNVMeRepairRequest as controller pointer is not "
                  "valid");
        return -1;
    }
    KX_PCIE_NVME_REPAIR repair;
    std::memset(&repair, 0, sizeof(repair));
    repair.enclId = EnclId;
    repair.slotId = SlotId;
    const int status =
        sendDcmd(KX_DCMD_PCIE_NVME_REPAIR, mailbox(RequestedOperation), &repair, 0, sizeof(repair));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::sendNVMeRepairRequest with retCode %d", status);
    return status;
}
