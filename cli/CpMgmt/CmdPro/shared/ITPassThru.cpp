// One pass-through record per request: the head and the data area in one
// zeroed block, sent once; the answer is copied out bounded both by what the
// library says came back and by what the caller's buffer holds.
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

// Bytes of the answers the callers hold.
constexpr U32 kInquiryBytes = 128;
constexpr U32 kNvmeIdentifyBytes = 4096;
constexpr U32 kSataIdentityBuffer = 512;
// REPORT LUNS: the head alone, then at most 256 entries of 8 bytes.
constexpr U32 kLunHeadBytes = 16;
constexpr U32 kLunEntryBytes = 8;
constexpr U32 kMostLuns = 256;

class ScsiRequest {
  public:
    ScsiRequest(unsigned int targetId, U8 lun, U16 timeout, U32 dataBytes,
                std::initializer_list<U8> cdb)
        : block_(static_cast<U8*>(std::calloc(QJ_SCSI_PASSTHRU_HEAD_SIZE + dataBytes, 1))),
          size_(static_cast<U32>(QJ_SCSI_PASSTHRU_HEAD_SIZE + dataBytes)) {
        if (!block_)
            return;
        QJ_SCSI_PASSTHRU_T& h = head();
        h.targetId = static_cast<U16>(targetId);
        h.cmd = 1;
        h.lun = lun;
        h.dir = QJ_DIR_READ;
        h.timeout = timeout;
        h.cdbLength = static_cast<U8>(cdb.size());
        std::copy(cdb.begin(), cdb.end(), h.cdb);
        h.dataSize = dataBytes;
    }
    ~ScsiRequest() { std::free(block_); }
    ScsiRequest(const ScsiRequest&) = delete;
    ScsiRequest& operator=(const ScsiRequest&) = delete;

    QJ_SCSI_PASSTHRU_T& head() { return *reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(block_); }
    const U8* data() const { return block_ + QJ_SCSI_PASSTHRU_HEAD_SIZE; }
    // What came back, never more than the data area asked.
    U32 received() {
        return std::min(head().dataSize, size_ - static_cast<U32>(QJ_SCSI_PASSTHRU_HEAD_SIZE));
    }

    int send(int ctrlType, unsigned int ctrlId) {
        if (!block_)
            return -1;
        QJ_LIB_CMD_PARAM_T param =
            qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_SCSI_PASSTHRU, ctrlId, block_, size_);
        return sendItLibCommand(ctrlType, param);
    }
    // Copies at most `capacity` bytes of the answer; the count copied.
    U32 copyOut(U8* out, U32 capacity) {
        const U32 n = std::min(received(), capacity);
        std::memcpy(out, data(), n);
        return n;
    }

  private:
    U8* block_;
    U32 size_;
};

U32 bigEndian32(const U8* b) {
    return U32(b[0]) << 24 | U32(b[1]) << 16 | U32(b[2]) << 8 | b[3];
}

// ATA strings hold two characters per 16-bit word, the first in the high
// byte.
void copyAtaString(const U8* identify, size_t offset, size_t bytes, U8* out) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        out[i] = identify[offset + i + 1];
        out[i + 1] = identify[offset + i];
    }
}

}  // namespace

int readInquiryData(int ctrlType, unsigned int controllerId, unsigned int scsiDevType,
                    unsigned int targetId, unsigned char* inquiryData, unsigned char lunNo) {
    int status;
    if (scsiDevType == kHbaIntfSata) {
        ScsiRequest r(targetId, lunNo, 6, kInquiryBytes,
                      {0xA1, 0x08, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00, 0x00});
        status = r.send(ctrlType, controllerId);
        if (status == 0)
            r.copyOut(inquiryData, kInquiryBytes);
    } else if (scsiDevType == kHbaIntfSas || scsiDevType == kHbaIntfNvme) {
        ScsiRequest r(targetId, lunNo, 6, kInquiryBytes, {0x12, 0x00, 0x00, 0x00, 0x80, 0x00});
        status = r.send(ctrlType, controllerId);
        if (status == 0)
            r.copyOut(inquiryData, kInquiryBytes);
    } else {
        ScsiRequest r(targetId, lunNo, 6, kInquiryBytes, {});
        status = r.send(ctrlType, controllerId);
        if (status == 0)
            r.copyOut(inquiryData, kInquiryBytes);
    }
    DEBUG_LOG(3, "readInquiryData target %u type %u lun %u: status 0x%x", targetId, scsiDevType,
              lunNo, status);
    return status;
}

int getSATAPDRevision(int ctrlType, unsigned int controllerId, unsigned short scsiDevType,
                      unsigned short deviceId, unsigned char* sataPDInquiry) {
    U8 identify[kSataIdentityBuffer] = {};
    const int status =
        readInquiryData(ctrlType, controllerId, scsiDevType, deviceId, identify, 0);
    if (status != 0)
        return status;
    // IDENTIFY DEVICE words 10-19 (serial), 23-26 (firmware), 27-46 (model).
    copyAtaString(identify, 20, 20, sataPDInquiry);
    copyAtaString(identify, 54, 40, sataPDInquiry + 20);
    copyAtaString(identify, 46, 8, sataPDInquiry + 60);
    return 0;
}

int getNVMEIdentify(int ctrlType, unsigned int controllerId, unsigned short devId,
                    unsigned char* nvmeInquiryData) {
    const U32 size = static_cast<U32>(QJ_NVME_ENCAPSULATION_HEAD_SIZE + kNvmeIdentifyBytes);
    U8* block = static_cast<U8*>(std::calloc(size, 1));
    if (!block)
        return -1;
    auto* h = reinterpret_cast<QJ_NVME_ENCAPSULATION_T*>(block);
    h->targetId = devId;
    h->dir = QJ_DIR_READ;
    h->timeout = 180;
    h->encapsulatedCmdLength = 64;
    h->encapsulatedNVMeCmd[0] = 0x06;   // Identify
    h->encapsulatedNVMeCmd[40] = 0x01;  // CDW10: CNS 01h, the controller
    // Admin submission queue, forced admin error response, data read.
    h->encapsulatedNVMeFlags = 0x32;
    h->dataSize = kNvmeIdentifyBytes;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_NVME_ENCAP_PASSTHRU, controllerId, block, size);
    const int status = sendItLibCommand(ctrlType, param);
    if (status == 0)
        std::memcpy(nvmeInquiryData, block + QJ_NVME_ENCAPSULATION_HEAD_SIZE,
                    std::min(h->dataSize, kNvmeIdentifyBytes));
    std::free(block);
    return status;
}

int GetPDLunInfo(int ctrlType, unsigned int controllerId, unsigned short scsiDevType,
                 unsigned short deviceId, unsigned char& lunNo) {
    U32 listBytes = 0;
    {
        ScsiRequest head(deviceId, 0, 6, kLunHeadBytes,
                         {0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0});
        const int status = head.send(ctrlType, controllerId);
        if (status != 0)
            return status;
        // A device may claim any list length: no more than 256 entries are
        // asked for, so the second request's length cannot wrap.
        if (head.received() >= 4)
            listBytes = std::min(bigEndian32(head.data()), kMostLuns * kLunEntryBytes);
    }
    const U32 asked = listBytes + 8;
    ScsiRequest full(deviceId, 0, 10, asked,
                     {0xA0, 0, 0, 0, 0, 0, static_cast<U8>(asked >> 24), static_cast<U8>(asked >> 16),
                      static_cast<U8>(asked >> 8), static_cast<U8>(asked), 0, 0});
    int status = full.send(ctrlType, controllerId);
    if (status != 0)
        return status;
    // Entries only from the bytes that came back.
    const U32 got = full.received();
    const U32 held = got > 8 ? std::min(listBytes, got - 8) / kLunEntryBytes : 0;
    status = 0;
    for (U32 i = 0; i < held; ++i) {
        const U8 lun = full.data()[8 + i * kLunEntryBytes + 1];
        U8 inquiry[kInquiryBytes] = {};
        status = readInquiryData(ctrlType, controllerId, scsiDevType, deviceId, inquiry, lun);
        // A failed inquiry leaves the buffer zero, which also ends the walk
        // here; its status tells the caller.
        if ((inquiry[0] & 0x1F) == 0) {
            lunNo = lun;
            break;
        }
    }
    return status;
}

int getExpanderPsocVersion(unsigned int ctrlId, int ctrlType, unsigned short deviceId,
                           unsigned char* pExpPsocVersionInfo) {
    constexpr U32 kPsocBytes = 16;
    std::memset(pExpPsocVersionInfo, 0, kPsocBytes);
    ScsiRequest r(deviceId, 0, 6, kPsocBytes, {0x3C, 0x01, 0x05, 0, 0, 0, 0, 0, 0x10, 0});
    const int status = r.send(ctrlType, ctrlId);
    if (status == 0)
        r.copyOut(pExpPsocVersionInfo, kPsocBytes);
    return status;
}

int getEnclSerialNum(unsigned int ctrlId, int ctrlType, unsigned short deviceId,
                     unsigned char* pEnclSNo, unsigned int* serialLength) {
    {
        ScsiRequest pages(deviceId, 0, 6, 32, {0x12, 0x01, 0x00, 0x00, 0x20, 0, 0, 0, 0, 0});
        const int status = pages.send(ctrlType, ctrlId);
        if (status != 0)
            return status;
        const U32 listed = std::min<U32>(pages.data()[3], 28u);
        bool serialListed = false;
        for (U32 i = 0; i < listed; ++i)
            serialListed = serialListed || pages.data()[4 + i] == 0x80;
        if (!serialListed)
            return -1;
    }
    ScsiRequest serial(deviceId, 0, 10, 256, {0x12, 0x01, 0x80, 0x00, 0xFC, 0x00});
    const int status = serial.send(ctrlType, ctrlId);
    if (status != 0)
        return status;
    const U32 length = std::min<U32>(serial.data()[3], 252u);
    std::memcpy(pEnclSNo, serial.data() + 4, length);
    if (serialLength)
        *serialLength = length;
    return 0;
}

int getVPDPage83(Controller* controllerPtr_, int targetId, unsigned char* vpdPage,
                 unsigned char lunNo) {
    auto* id = controllerPtr_ ? dynamic_cast<QjItCtrlId*>(controllerPtr_->getControllerId())
                              : nullptr;
    if (!id || (id->getControllerType() != kHbaControllerKind &&
                id->getControllerType() != kIr3ControllerKind))
        return 0;
    ScsiRequest r(static_cast<unsigned>(targetId), lunNo, 0, 255,
                  {0x12, 0x01, 0x83, 0x00, 0x80, 0x00});
    r.head().cmd = 0;
    const int status = r.send(id->getControllerType(), id->getCtrlId());
    if (status == 0) {
        std::memset(vpdPage, 0, kInquiryBytes);
        r.copyOut(vpdPage, kInquiryBytes);
    }
    return status;
}

int getWWN(Controller* ctrlPtr, KX_PD_INFO pdInfo, unsigned char* wwnBuffer, unsigned char lunNo) {
    const unsigned intf = pdInfo.interfaceType;
    // Every drive is asked for its page, also a SATA drive, whose name
    // comes from its record once the page has answered.
    U8 page[kInquiryBytes] = {};
    const int status = getVPDPage83(ctrlPtr, pdInfo.ref.deviceId, page, lunNo);
    if (status != 0)
        return status;
    if (intf == kHbaIntfSata) {
        for (int i = 0; i < 8; ++i)
            std::snprintf(reinterpret_cast<char*>(wwnBuffer) + 2 * i, 3, "%02X",
                          pdInfo.vpdPage83[8 + i]);
        return 0;
    }
    if (intf != kHbaIntfSas && intf != kHbaIntfNvme)
        return 0;
    // Only whole descriptors inside the page as held are read: the page
    // length is two bytes and may claim more than the 128 bytes asked.
    const size_t end = std::min<size_t>(4 + (size_t(page[2]) << 8 | page[3]), kInquiryBytes);
    int lastLength = 0;
    for (size_t at = 4; at + 4 <= end;) {
        const size_t length = page[at + 3];
        if (at + 4 + length > end)
            break;
        lastLength = static_cast<int>(length);
        const U8 type = page[at + 1] & 0x0F;
        if (intf == kHbaIntfSas && type == 8 && length > 4) {
            // The name after its "naa."/"eui." prefix, ending in its NUL.
            std::memcpy(wwnBuffer, page + at + 8, length - 4);
            wwnBuffer[length - 4] = 0;
        } else if (intf == kHbaIntfNvme && type == 3) {
            for (size_t i = 0; i < length; ++i)
                std::snprintf(reinterpret_cast<char*>(wwnBuffer) + 2 * i, 3, "%02X",
                              page[at + 4 + i]);
            wwnBuffer[2 * length] = 0;
        }
        at += 4 + length;
    }
    return lastLength;
}

int GetInquiryData(KX_PD_INFO* pdInfoPtr, ENCL_INQUIRY_DATA* InquiryData) {
    return ShowEncInfoCp::getInquiryData(pdInfoPtr, InquiryData);
}
