#include "libmods/DataPro/CorbelixDp/CorbelixDp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/StpOxuDpParams.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/ExactCast.h"
#include "libmods/System/System.h"

namespace {

constexpr int kNotSent = static_cast<int>(QJ_STATUS_NOT_SENT);
// The firmware's busy status, which the tool shows as its own busy status.
constexpr int kFirmwareBusy = 249;
constexpr int kToolBusy = 250;

constexpr U8 kScsiCheckCondition = 0x02;

// A zero-filled pass-through area: the record's head and its data areas.
std::unique_ptr<U8[]> allocateArea(size_t size) {
    return std::unique_ptr<U8[]>(new (std::nothrow) U8[size]());
}

bool writesData(U8 dir) {
    return (dir & OXU_DIR_WRITE) != 0;
}

void logScsiStatus(U8 status) {
    const char* text = nullptr;
    switch (status) {
        case 0x00:
            text = "Success";
            break;
        case 0x02:
            text = "CHECK CONDITION";
            break;
        case 0x04:
            text = "Condition met";
            break;
        case 0x08:
            text = "Busy";
            break;
        case 0x10:
            text = "Intermediate";
            break;
        case 0x14:
            text = "Intermediate condition met";
            break;
        case 0x18:
            text = "Reservation conflict";
            break;
        case 0x22:
            text = "Command terminated";
            break;
        case 0x28:
            text = "Task set full";
            break;
        case 0x30:
            text = "ACA active";
            break;
    }
    if (text)
        DEBUG_LOG(CRITICAL, "Returned SCSI status for the command : %s\n", text);
    else
        DEBUG_LOG(CRITICAL, "Returned SCSI status for the command : 0x%X (Not Defined)\n", status);
}

}  // namespace

CorbelixDp* CorbelixDp::getInstance(U8 dataProvId) {
    if (dataProvId != CORBELIXOXU_DATA_PROVIDER_ID && dataProvId != UNKNOWN_DATA_PROVIDER_ID)
        return nullptr;
    return CorbelixOxuDp::getInstance();
}

CorbelixDp::CorbelixDp(const std::string& libraryName, const std::string& entryName) {
    // Registration order is part of the table's contract: a later entry for
    // a type wins.
    registerExecuteMethod(SMPPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeSmp));
    registerExecuteMethod(NVMEPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeNVMe));
    registerExecuteMethod(DCMDPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeDcmd));
    registerExecuteMethod(DCDBPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeDcdb));
    registerExecuteMethod(DRVIOCTLPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeDrv));
    registerExecuteMethod(STPPRMTYPE,
                          makeFunctor((OxuDpExecuteMethod*)0, *this, &CorbelixDp::executeStp));

    // Only the safe loader: the tool's library directory or the folder of
    // the running program. It reports a library that is there and will not
    // load; none installed is a host without RAID controllers, said only here.
    corbelixHandle_ = System::getInstance()->loadLibrary(libraryName);
    if (!corbelixHandle_) {
        DEBUG_LOG(CRITICAL, "CorbelixDp: no RAID access library lib%s.so loaded",
                  libraryName.c_str());
        return;
    }
    pLibCmdPtr_ = reinterpret_cast<PROCESSLIBCOMMANDPTR>(
        System::getInstance()->getFuncAddress(corbelixHandle_, entryName));
    if (!pLibCmdPtr_) {
        // Loaded but unusable: as much a broken install as a file that will
        // not load. Standard output carries the XML document.
        fprintf(stderr, "lib%s.so: no entry %s\n", libraryName.c_str(), entryName.c_str());
        return;
    }

    QJ_CTRL_LIST_T ctrlList;
    QJ_LIB_CMD_PARAM_T param = qjInitLibRequest(ctrlList);
    // The provider stays bound whatever the library answers; exploring finds
    // out whether it works.
    libInitStatus_ = processLibCommand(&param);
}

CorbelixDp::~CorbelixDp() {}

U32 CorbelixDp::processLibCommand(QJ_LIB_CMD_PARAM_T* param) {
    if (!pLibCmdPtr_ || !param)
        return QJ_STATUS_NOT_SENT;
    DEBUG_LOG(CRITICAL, "CorbelixDp::processLibCommand - Entering CmdType:%d Cmd:%d",
              param->cmdType, param->cmd);
    const PROCESSLIBCOMMANDPTR entry = pLibCmdPtr_;
    // Only a record judged whole is kept: the reader stands between the
    // cache and the library.
    U32 status = readCache_.send(*param, [entry](QJ_LIB_CMD_PARAM_T* p) {
        return wholerecord::send(p, [entry](QJ_LIB_CMD_PARAM_T* q) { return entry(q); });
    });
    DEBUG_LOG(CRITICAL, "CorbelixDp::processLibCommand - Exiting CmdType:%d Cmd:%d", param->cmdType,
              param->cmd);
    return status;
}

void CorbelixDp::forgetReads(ControllerId* id) {
    if (const QjCtrlId* qj = exactCast<const QjCtrlId>(id))
        readCache_.dropController(qj->getCtrlId());
}

int CorbelixDp::executeDcmd(DpParams* params) {
    OxuDpParams* record = exactCast<DcmdOxuDpParams>(params);
    if (!record)
        return -1;
    int status = Send_OxuFrame(record);
    return status == kFirmwareBusy ? kToolBusy : status;
}

int CorbelixDp::executeDcdb(DpParams* params) {
    OxuDpParams* record = exactCast<DcdbOxuDpParams>(params);
    if (!record)
        return -1;
    retryNeeded = false;
    int status = Send_OxuFrame(record);
    int resends = 0;
    for (;;) {
        DEBUG_LOG(INFO, "CorbelixDp::executeDcdb scsiRetryCount:%d retryNeeded:%d", resends,
                  retryNeeded);
        if (!retryNeeded || resends + 1 >= MAX_SCSI_SENDS)
            break;
        ++resends;
        DEBUG_LOG(INFO, "CorbelixDp::executeDcdb calling fireIoctl scsiRetryCount:%d", resends);
        status = Send_OxuFrame(record);
        DEBUG_LOG(INFO, "CorbelixDp::executeDcdb out of fireIoctl retVal:%d", status);
    }
    return status;
}

int CorbelixDp::executeDrv(DpParams* params) {
    DriverOxuDPParams* record = exactCast<DriverOxuDPParams>(params);
    if (!record)
        return -1;
    return Send_OxuFrame_Drv(record);
}

int CorbelixDp::executeStp(DpParams* params) {
    OxuDpParams* record = exactCast<StpOxuDpParams>(params);
    if (!record)
        return -1;
    return Send_OxuFrame(record);
}

int CorbelixDp::executeSmp(DpParams* params) {
    OxuDpParams* record = exactCast<SMPOxuDpParams>(params);
    if (!record)
        return -1;
    return Send_OxuFrame(record);
}

int CorbelixDp::executeNVMe(DpParams* params) {
    OxuDpParams* record = exactCast<NvmeOxuDpParams>(params);
    if (!record)
        return -1;
    return Send_OxuFrame(record);
}

int CorbelixDp::Send_OxuFrame(OxuDpParams* params) {
    if (!params)
        return -1;
    const U32 len = params->getDataLen();
    U8* buf = params->getBufferPtr();
    const int controlCode = params->getControlcode();
    const U16 timeout = params->getDpTimeOut();
    const U8 dir = oxuFlagsDir(params->getflag());
    retryNeeded = false;

    const QjCtrlId* id = exactCast<const QjCtrlId>(params->getControllerId());
    if (!id)
        return kNotSent;
    QJ_LIB_CMD_PARAM_T lib;
    std::memset(&lib, 0, sizeof(lib));
    lib.ctrlId = id->getCtrlId();

    switch (params->getOxuFrame()->GetMF_b(0)) {
        case OXU_CMD_OP_LD_SCSI:
        case OXU_CMD_OP_PD_SCSI:
            return sendScsi(params, lib, len, buf, dir, timeout);
        case OXU_CMD_OP_DCMD:
            return sendDcmd(params, lib, len, buf, dir, controlCode);
        case OXU_CMD_OP_SMP:
            return sendSmp(params, lib, dir);
        case OXU_CMD_OP_STP:
            return sendStp(params, lib, len, buf, dir);
        case OXU_CMD_OP_NVME:
            return sendNvme(params, lib, len, buf, dir, timeout);
    }
    return -1;
}

int CorbelixDp::sendScsi(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                         U16 timeout) {
    DcdbOxuDpParams* record = exactCast<DcdbOxuDpParams>(params);
    if (!record)
        return -1;
    // The data area would be read from or copied back into a buffer that
    // is not there.
    if (len != 0 && !buf)
        return kNotSent;
    if (len > 0xFFFFFFFFu - QJ_SCSI_PASSTHRU_HEAD_SIZE)
        return -1;
    const OxuFrame* frame = params->getOxuFrame();
    const size_t size = QJ_SCSI_PASSTHRU_HEAD_SIZE + len;
    std::unique_ptr<U8[]> area = allocateArea(size);
    if (!area)
        return kNotSent;
    QJ_SCSI_PASSTHRU_T* scsi = reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(area.get());
    U8* data = area.get() + QJ_SCSI_PASSTHRU_HEAD_SIZE;

    const U16 targetId = static_cast<U16>(frame->GetMF_b(3) << 8 | frame->GetMF_b(4));
    scsi->targetId = targetId;
    scsi->cmd = frame->GetMF_b(0) == OXU_CMD_OP_PD_SCSI ? QJ_CMD_OP_PD_SCSI : QJ_CMD_OP_LD_SCSI;
    scsi->lun = frame->GetMF_b(5);
    scsi->dir = dir;
    scsi->timeout = timeout;
    scsi->cdbLength = record->getCdbLen();
    for (U8 i = 0; i < scsi->cdbLength && i < sizeof(scsi->cdb); ++i)
        scsi->cdb[i] = frame->GetMF_b(static_cast<U8>(32 + i));
    scsi->dataSize = len;
    if (writesData(dir) && len != 0)
        std::memcpy(data, buf, len);

    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_SCSI_PASSTHRU;
    lib.pdRef.deviceId = targetId;
    lib.dataSize = static_cast<U32>(size);
    lib.pData = scsi;
    U32 status = processLibCommand(&lib);
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame returnValueFromCorbelix=%d ", status & 0xFF);

    completeScsi(*scsi);
    // Whatever the outcome, the caller's buffer holds what the area holds.
    const U32 back = std::min<U32>(scsi->dataSize, len);
    if (back != 0)
        std::memcpy(buf, data, back);
    return static_cast<int>(status);
}

void CorbelixDp::completeScsi(const QJ_SCSI_PASSTHRU_T& area) {
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame  pSCSIPassthru->scsiStatus : 0x%X \n",
              area.scsiStatus);
    logScsiStatus(area.scsiStatus);
    if (area.scsiStatus == kScsiCheckCondition) {
        retryNeeded = isRetryNeeded(area.pRequestSenseData);
        DEBUG_LOG(INFO, "CorbelixDp::Send_OxuFrame retryNeeded:%d", retryNeeded);
    }
}

int CorbelixDp::sendDcmd(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                         int controlCode) {
    DcmdOxuDpParams* record = exactCast<DcmdOxuDpParams>(params);
    if (!record)
        return -1;
    DEBUG_LOG(CRITICAL,
              "CorbelixDp::Send_OxuFrame DCMD=%lx mbox.w[0]=%lx mbox.w[1]=%lx mbox.w[2]=%lx",
              static_cast<unsigned long>(record->getDcmd()),
              static_cast<unsigned long>(record->getmboxW0()),
              static_cast<unsigned long>(record->getmboxW1()),
              static_cast<unsigned long>(record->getmboxW2()));
    // The library moves the table's length, which may exceed what the caller
    // gave room for.
    if (dir != OXU_DIR_NONE && len > record->getBufferSize())
        return -1;

    QJ_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof(input));
    input.dataTransferLength = len;
    input.opCode = record->getDcmd();
    input.controlCode = static_cast<U32>(controlCode);
    input.flags = dir;
    input.mbox.w[0] = record->getmboxW0();
    input.mbox.w[1] = record->getmboxW1();
    input.mbox.w[2] = record->getmboxW2();
    input.pData = buf;

    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_DCMD_PASSTHRU;
    lib.dataSize = sizeof(input);
    lib.pData = &input;
    U32 status = processLibCommand(&lib);
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame returnValueFromCorbelix=%d ", status & 0xFF);
    if (status == QJ_STATUS_CTRL_BUSY)
        return kFirmwareBusy;
    return static_cast<int>(status);
}

int CorbelixDp::sendSmp(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U8 dir) {
    SMPOxuDpParams* record = exactCast<SMPOxuDpParams>(params);
    if (!record)
        return -1;
    const U32 responseLen = record->getResponseLen();
    const U32 requestLen = record->getRequestLen();
    const U64 total = U64{responseLen} + requestLen + 26;
    if (total > 0xFFFFFFFFu)
        return -1;
    std::unique_ptr<U8[]> area = allocateArea(static_cast<size_t>(total));
    if (!area)
        return kNotSent;
    QJ_SMP_PASSTHRU_EXT_T* smp = reinterpret_cast<QJ_SMP_PASSTHRU_EXT_T*>(area.get());
    U8* response = area.get() + QJ_SMP_PASSTHRU_EXT_HEAD_SIZE;
    U8* request = response + responseLen;

    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_SMP_PASSTHRU_EXT;
    lib.dataSize = static_cast<U32>(total);
    smp->sasAddr = record->getSASAddress();
    smp->sasPortNumber = record->getPortValidity() ? record->getPortNumber() : QJ_SMP_NO_PORT;
    smp->dir = dir;
    smp->requestLen = requestLen;
    smp->responseLen = responseLen;
    // The request travels with its own length.
    if (writesData(dir) && requestLen != 0) {
        if (!record->getRequestBufferPtr())
            return kNotSent;
        std::memcpy(request, record->getRequestBufferPtr(), requestLen);
    }
    lib.pData = smp;
    U32 status = processLibCommand(&lib);
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame returnValueFromCorbelix=%d ", status & 0xFF);
    if (status != QJ_STATUS_SUCCESS)
        return static_cast<int>(status);
    const U32 back = std::min(smp->responseLen, responseLen);
    if (back != 0 && record->getResponseBufferPtr())
        std::memcpy(record->getResponseBufferPtr(), response, back);
    return 0;
}

int CorbelixDp::sendStp(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir) {
    StpOxuDpParams* record = exactCast<StpOxuDpParams>(params);
    if (!record)
        return -1;
    // The library's record holds 8 bits of target id; a drive beyond them
    // must not be reached as another drive.
    if (record->getTargetId() > 0xFF)
        return -1;
    // The data area would be read from or copied back into a buffer that
    // is not there.
    if (len != 0 && !buf)
        return kNotSent;
    const U32 fisResponseLen = record->getSTPfisResponseLen();
    const U64 total = U64{fisResponseLen} + len + 42;
    if (total > 0xFFFFFFFFu)
        return -1;
    std::unique_ptr<U8[]> area = allocateArea(static_cast<size_t>(total));
    if (!area)
        return kNotSent;
    QJ_STP_PASSTHRU_T* stp = reinterpret_cast<QJ_STP_PASSTHRU_T*>(area.get());
    U8* data = area.get() + QJ_STP_PASSTHRU_HEAD_SIZE + fisResponseLen;
    const OxuFrame* frame = params->getOxuFrame();

    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_STP_PASSTHRU;
    lib.dataSize = static_cast<U32>(total);
    stp->targetId = static_cast<U8>(record->getTargetId());
    stp->dir = dir;
    stp->stpFlags = frame->GetMF_w(44);
    for (U8 i = 0; i < sizeof(stp->fis); ++i)
        reinterpret_cast<U8*>(stp->fis)[i] = frame->GetMF_b(static_cast<U8>(24 + i));
    stp->fisResponseLen = fisResponseLen;
    stp->dataLen = len;
    if (dir == OXU_DIR_WRITE && len != 0)
        std::memcpy(data, buf, len);
    lib.pData = stp;
    U32 status = processLibCommand(&lib);
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame returnValueFromCorbelix=%d ", status & 0xFF);
    if (status != QJ_STATUS_SUCCESS)
        return static_cast<int>(status);
    const U32 back = std::min(stp->dataLen, len);
    if (back != 0)
        std::memcpy(buf, data, back);
    return 0;
}

int CorbelixDp::sendNvme(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                         U16 timeout) {
    NvmeOxuDpParams* record = exactCast<NvmeOxuDpParams>(params);
    if (!record)
        return -1;
    if (len != 0 && !buf)
        return kNotSent;
    if (len > 0xFFFFFFFFu - QJ_NVME_ENCAPSULATION_HEAD_SIZE)
        return -1;
    const size_t size = QJ_NVME_ENCAPSULATION_HEAD_SIZE + len;
    std::unique_ptr<U8[]> area = allocateArea(size);
    if (!area)
        return kNotSent;
    QJ_NVME_ENCAPSULATION_T* nvme = reinterpret_cast<QJ_NVME_ENCAPSULATION_T*>(area.get());
    U8* data = area.get() + QJ_NVME_ENCAPSULATION_HEAD_SIZE;

    // The submission-queue entry: 64 bytes from offset 4 of the capsule, no
    // more than the capsule holds.
    constexpr U32 kEntryOffset = 4;
    constexpr U32 kEntrySize = 64;
    const U8* capsule = record->getNVMeCapslCmd();
    const U32 capsuleLen = record->getRequestLen();
    const U32 entryBytes =
        capsule && capsuleLen > kEntryOffset ? std::min(kEntrySize, capsuleLen - kEntryOffset) : 0;

    const U16 targetId = params->getOxuFrame()->GetMF_s(4);
    nvme->targetId = targetId;
    nvme->dir = dir;
    nvme->timeout = timeout;
    nvme->dataSize = len;
    nvme->encapsulatedCmdLength = kEntrySize;
    if (entryBytes != 0)
        std::memcpy(nvme->encapsulatedNVMeCmd, capsule + kEntryOffset, entryBytes);
    nvme->encapsulatedNVMeFlags = record->getNVMeFlags();
    if (writesData(dir) && len != 0)
        std::memcpy(data, buf, len);

    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_NVME_ENCAP_PASSTHRU;
    lib.pdRef.deviceId = targetId;
    lib.dataSize = static_cast<U32>(size);
    lib.pData = nvme;
    U32 status = processLibCommand(&lib);
    DEBUG_LOG(CRITICAL, "CorbelixDp::Send_OxuFrame returnValueFromCorbelix=%d ", status & 0xFF);
    if (status != QJ_STATUS_SUCCESS)
        return static_cast<int>(status);
    const U32 back = std::min(nvme->dataSize, len);
    if (back != 0)
        std::memcpy(buf, data, back);
    return 0;
}

int CorbelixDp::Send_OxuFrame_Drv(DriverOxuDPParams* params) {
    if (!params)
        return -1;
    const U32 len = params->getDataLen();
    const U8 dir = oxuFlagsDir(params->getflag());
    const QjCtrlId* id = exactCast<const QjCtrlId>(params->getControllerId());
    if (!id)
        return kNotSent;
    if (dir != OXU_DIR_NONE && len > params->getBufferSize())
        return -1;

    QJ_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof(input));
    input.dataTransferLength = len;
    input.opCode = params->getDrDcmd();
    input.controlCode = static_cast<U32>(params->getControlcode());
    input.flags = dir;
    input.mbox.w[0] = params->getmboxW0();
    input.mbox.w[1] = params->getmboxW1();
    input.mbox.w[2] = params->getmboxW2();
    input.pData = params->getBufferPtr();

    QJ_LIB_CMD_PARAM_T lib = qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, id->getCtrlId(),
                                          &input, sizeof(input));
    return static_cast<int>(processLibCommand(&lib));
}

bool CorbelixDp::isRetryNeeded(const U8* sense) {
    U8 format = sense[0] & 0x7F;
    U8 key = 5;
    U8 asc = 0x20;
    U8 ascq = 0;
    if (format == 0x70 || format == 0x71) {
        key = sense[2] & 0x0F;
        asc = sense[12];
        ascq = sense[13];
    } else if (format == 0x72 || format == 0x73) {
        key = sense[1] & 0x0F;
        asc = sense[2];
        ascq = sense[3];
    }
    DEBUG_LOG(INFO, "CorbelixDp::isRetryNeeded ");
    DEBUG_LOG(INFO, "CorbelixDp::isRetryNeeded senseFormat:0x%x, senseKey:0x%x", format, key);
    DEBUG_LOG(INFO, "CorbelixDp::isRetryNeeded asc:0x%x, ascq:0x%x", asc, ascq);
    if (key == 0x0B && asc == 0x0B && ascq == 0x13)
        return false;
    return key == 0x06 || key == 0x0B;
}

int CorbelixDp::exitLib() {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr, 0);
    return static_cast<int>(processLibCommand(&param));
}

int CorbelixDp::cleanUp() {
    if (!corbelixHandle_)
        return 0;
    // A library whose start failed holds no session: its exit can only fail
    // and would turn every command after a failed start, however it went,
    // into "Failed to Exit" (the start's failure is reported where it hurt).
    int status = libInitStatus_ == 0 ? exitLib() : 0;
    if (status != 0)
        return status;
    status = System::getInstance()->freeLibrary(corbelixHandle_);
    if (status == 0) {
        // The entry is gone with the library: a late request must answer
        // "not sent" rather than jump into unmapped code.
        corbelixHandle_ = nullptr;
        pLibCmdPtr_ = nullptr;
    }
    return status;
}
