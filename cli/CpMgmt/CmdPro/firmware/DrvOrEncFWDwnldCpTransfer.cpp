// The requests that move a firmware image into a drive or an enclosure: the
// controller's preparation, readiness and offline download mode, and the
// transfer commands of the four download modes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/DrvOrEncFWDwnldCp.h"
#include "cli/CpMgmt/CmdPro/firmware/DriveImageLimit.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/System/System.h"

namespace {

constexpr U8 kIntfSata = 3;
constexpr U32 k16MiB = 0x1000000;
constexpr U32 kBlock = 512;
constexpr int kPrepareAttempts = 11;  // the first and ten retries of a busy controller
constexpr unsigned kRetrySeconds = 30;
constexpr U8 kSenseLen = 32;
constexpr U32 kModeFBuffer = 32 * 1024;

constexpr U8 kWriteBuffer = 0x3B;
constexpr U8 kWriteBuffer16 = 0x96;
constexpr U8 kAtaPassThrough12 = 0xA1;
constexpr U8 kDownloadMicrocode = 0x92;
constexpr U8 kModeActivate = 0x0F;

U32 roundUpToBlock(U32 n) {
    return (n + kBlock - 1) / kBlock * kBlock;
}

void putBe(U8* at, unsigned width, U32 value) {
    for (unsigned i = 0; i < width; ++i)
        at[i] = static_cast<U8>(value >> (8 * (width - 1 - i)));
}

// The WRITE BUFFER command of one piece of the image; its CDB length.
U8 writeBufferCdb(U8 (&cdb)[16], bool sixteen, U8 mode, U8 bufferId, U32 offset, U32 len) {
    std::memset(cdb, 0, sizeof(cdb));
    if (sixteen) {
        cdb[0] = kWriteBuffer16;
        cdb[1] = mode;
        putBe(cdb + 6, 4, offset);
        putBe(cdb + 10, 4, len);
        cdb[14] = bufferId;
        return 16;
    }
    cdb[0] = kWriteBuffer;
    cdb[1] = mode;
    cdb[2] = bufferId;
    putBe(cdb + 3, 3, offset);
    putBe(cdb + 6, 3, len);
    return 10;
}

// ATA DOWNLOAD MICROCODE in ATA PASS-THROUGH(12): PIO data-out, the length
// in 512-byte blocks in the sector count.
void ataDownloadCdb(U8 (&cdb)[16], U8 feature, U16 blocks, U16 blockOffset) {
    std::memset(cdb, 0, sizeof(cdb));
    cdb[0] = kAtaPassThrough12;
    cdb[1] = 0x0A;
    cdb[2] = 0x06;
    cdb[3] = feature;
    cdb[4] = static_cast<U8>(blocks);
    cdb[5] = static_cast<U8>(blocks >> 8);
    cdb[6] = static_cast<U8>(blockOffset);
    cdb[7] = static_cast<U8>(blockOffset >> 8);
    cdb[8] = 0xA0;
    cdb[9] = kDownloadMicrocode;
}

// The command's image, read from its start (the processor holds it open).
class ImageFile {
  public:
    explicit ImageFile(FileHandle* held) : io_(FileIO::getInstance()), fh_(held) {}
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool open() const { return fh_ != nullptr; }
    size_t read(U8* to, U32 n) { return io_->fread(to, 1, n, fh_); }
    FileHandle* handle() const { return fh_; }

  private:
    FileIO* io_;
    FileHandle* fh_;
};

// Measures the image and rewinds it for the transfer; false when either
// fails, with the failure told as each mode tells it.
bool openForTransfer(DrvOrEncFWDwnldCp& cp, const std::string& name, U32* length,
                     std::unique_ptr<ImageFile>& file, std::string& errMsg, bool modeE) {
    const int measured = cp.getFileLength(name, length);
    if (measured != 0) {
        errMsg = measured == driveimage::kTooLarge ? std::string(driveimage::kTooLargeText)
                                                   : withOpenReason("File open failed.");
        return false;
    }
    file.reset(new ImageFile(cp.image(name)));
    if (file->open())
        return true;
    if (modeE)
        errMsg = "Failed to open file.";
    else
        PRINT_MESSAGE(MSGID_CP_FILEOPEN_FAIL, name.c_str());
    return false;
}

}  // namespace

// ---- Sizing ----

FileHandle* DrvOrEncFWDwnldCp::image(const std::string& name) {
    FileIO* io = FileIO::getInstance();
    if (!image_ || imageName_ != name) {
        if (image_)
            io->fclose(image_);
        image_ = io->fopen(name.c_str(), "rb");
        imageName_ = name;
    }
    if (image_ && io->fseek(image_, 0, SEEK_SET) != 0)
        return nullptr;
    return image_;
}

bool DrvOrEncFWDwnldCp::imageTooLarge(const std::string& name) {
    FileHandle* file = image(name);
    FileIO* io = FileIO::getInstance();
    if (!file || io->fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = io->ftell(file);
    io->fseek(file, 0, SEEK_SET);
    return end >= 0 && static_cast<unsigned long long>(end) > driveimage::kMostBytes;
}

int DrvOrEncFWDwnldCp::getFileLength(std::string fileName, U32* fLength) {
    ImageFile file(image(fileName));
    if (!file.open())
        return -1;
    FileIO* io = FileIO::getInstance();
    if (io->fseek(file.handle(), 0, SEEK_END) != 0)
        return -1;
    const long end = io->ftell(file.handle());
    if (end >= 0 && static_cast<unsigned long long>(end) > driveimage::kMostBytes)
        return driveimage::kTooLarge;
    if (end < 0 || io->fseek(file.handle(), 0, SEEK_SET) != 0)
        return -1;
    // What can actually be read counts, read in pieces so that a large
    // image costs no more memory than one piece; never more than the size
    // the file has (a file of the kernel's that says 0 bytes is no image,
    // whatever reading it gives).
    std::vector<U8> piece(64 * 1024);
    U32 total = 0;
    while (total < static_cast<U32>(end)) {
        const size_t n = file.read(piece.data(), static_cast<U32>(piece.size()));
        total += static_cast<U32>(n);
        if (n < piece.size())
            break;
    }
    *fLength = std::min(total, static_cast<U32>(end));
    return 0;
}

int DrvOrEncFWDwnldCp::getDwldSizeCnt(std::string fileName, U32* fLength, int* count, U8 mode,
                                      bool isForceActivate) {
    U32 length = 0;
    const int measured = getFileLength(fileName, &length);
    if (measured != 0)
        return measured;
    *fLength = length;
    const U32 chunks = chunkSize == 0 ? 0 : length / chunkSize + (length % chunkSize ? 1 : 0);
    if (mode == 7)
        *count = static_cast<int>(chunks) + (isForceActivate ? 1 : 0);
    else
        *count = 1;
    return 0;
}

// ---- Controller requests ----

int DrvOrEncFWDwnldCp::sendCmd(U32 cmd, U8* dataBuffer, CpController* cpControllerPtr,
                               DCMD_MBOX mbox) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    // Every caller's buffer holds the opcode's own data length.
    DcmdOxuDpParams request(cmd, mbox, dataBuffer, 0, 0, 0, dcmdDataLength(cmd, 0));
    return controller->execute(&request);
}

int DrvOrEncFWDwnldCp::preparePDFwDownload(CpController* cpControllerPtr, U16 devId,
                                           std::string fwFileName, U8 mode,
                                           bool isForceActivate, std::string& errMsg) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::preparePDFwDownload devId=%u mode=%u", devId, mode);
    KX_PD_FW_DOWNLOAD_PARAMS params;
    std::memset(&params, 0, sizeof(params));
    U32 length = 0;
    int cdbCount = 0;
    const int measured = getDwldSizeCnt(fwFileName, &length, &cdbCount, mode, isForceActivate);
    if (measured != 0) {
        errMsg = measured == driveimage::kTooLarge ? std::string(driveimage::kTooLargeText)
                                                   : withOpenReason("File open failed.");
        return -1;
    }
    if (length == 0) {
        errMsg = "Empty File provided.";
        return -1;
    }
    if (mode == 5)
        length = roundUpToBlock(length);

    for (int attempt = 1; attempt <= kPrepareAttempts; ++attempt) {
        std::memset(&params, 0, sizeof(params));
        params.updateTime = 0;
        params.imageSize = length;
        if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID))
            return -1;
        DCMD_MBOX mbox;
        std::memset(&mbox, 0, sizeof(mbox));
        mbox.s[0] = devId;
        if (support16ByteCdb)
            mbox.s[2] = static_cast<U16>(cdbCount);
        else
            params.cdbCount = static_cast<U8>(cdbCount);
        const int status = sendCmd(KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE,
                                   reinterpret_cast<U8*>(&params), cpControllerPtr, mbox);
        DEBUG_LOG(4, "DrvOrEncFWDwnldCp::preparePDFwDownload attempt %d status %d", attempt,
                  status);
        switch (status) {
            case 0:
                return 0;
            case OXU_STAT_MULTIPLE_PDS_IN_ARRAY:
                errMsg = "Only one Drive can be updated within an array at once";
                return status;
            case OXU_STAT_UNSUPPORTED_HW:
                errMsg = "Unsupported Hardware";
                return status;
            case OXU_STAT_WRONG_STATE:
                if (attempt == kPrepareAttempts) {
                    errMsg =
                        "MicroCode Update failed due to another microcode update in progress. "
                        "Try again later";
                    return status;
                }
                errMsg = "A MicroCode Update is already in progress. Retrying...";
                System::getInstance()->sysSleep(kRetrySeconds);
                break;
            case OXU_STAT_MEMORY_NOT_AVAILABLE:
                errMsg = "Firmware can't allocate sufficient memory";
                return status;
            case OXU_STAT_DEVICE_NOT_FOUND:
                errMsg = "Invalid device ID";
                return status;
            case OXU_STAT_INVALID_CMD:
                errMsg = "Firmware doesn't support microcode update to multiple drives";
                return status;
            case OXU_STAT_INVALID_PARAMETER:
                errMsg = "One or more input Parameters is invalid";
                return status;
            default:
                errMsg = "Prepare for download failed";
                return -1;
        }
    }
    return OXU_STAT_WRONG_STATE;
}

int DrvOrEncFWDwnldCp::prepareParallelPDFwDownload(CpController* cpControllerPtr,
                                                   KX_PD_FW_DOWNLOAD_PARAMS* ptrpdFwDwParams,
                                                   bool isForce, std::string& errMsg,
                                                   int cdbCount) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = 1;
    mbox.b[2] = 1;
    mbox.b[3] = isForce ? 1 : 0;
    if (support16ByteCdb)
        mbox.s[2] = static_cast<U16>(cdbCount);
    const int status = sendCmd(KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE,
                               reinterpret_cast<U8*>(ptrpdFwDwParams), cpControllerPtr, mbox);
    errMsg = getfwerrordescription(status);
    return status;
}

int DrvOrEncFWDwnldCp::sendEnableOfflineCmd(CpController* cpControllerPtr, bool enbl) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::sendEnableOfflineCmd");
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = enbl ? 1 : 0;
    const int status =
        sendCmd(KX_DCMD_CTRL_PD_FW_DOWNLOAD_ENABLE, nullptr, cpControllerPtr, mbox);
    DEBUG_LOG(3, "Exiting DrvOrEncFWDwnldCp::sendEnableOfflineCmd - retCode:%d", status);
    return status;
}

// ---- Transfer commands ----

int DrvOrEncFWDwnldCp::IssueSCSIPassthroughCmd(CpController* cpControllerPtr, U16 targetId,
                                               U8 gdpDir, U8 cdbLen, U8 cdb[16], U32 dataLen,
                                               U8* dataBufferPtr, U8* reqSenseBufferPtr,
                                               U8 reqSenseLen, std::string& errMsg) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID) || !controller) {
        errMsg = "Failed to get OXU DataProvider Instance.";
        return -1;
    }
    DEBUG_LOG(3,
              "IssueSCSIPassthroughCmd cdb %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
              "%02X %02X %02X %02X %02X %02X datalength=%X",
              cdb[0], cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8], cdb[9],
              cdb[10], cdb[11], cdb[12], cdb[13], cdb[14], cdb[15], dataLen);
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, targetId, 0, cdbLen, cdb, dataLen, dataBufferPtr,
                            gdpDir, reqSenseLen, reqSenseBufferPtr, 0, 0);
    return controller->execute(&request);
}

int DrvOrEncFWDwnldCp::chunkedTransfer(CpController* cpControllerPtr, U16 devId,
                                       const std::string& fwFileName, U8 phyDrvTyp, U8 wbMode,
                                       bool ata, bool activate, std::string& errMsg, bool modeE) {
    U32 length = 0;
    std::unique_ptr<ImageFile> file;
    if (!openForTransfer(*this, fwFileName, &length, file, errMsg, modeE))
        return -1;
    // Without a chunk size, or with a file that stops giving bytes, the
    // loop would never move on.
    if (chunkSize == 0) {
        errMsg = "Chunksize given is invalid";
        return -1;
    }
    std::vector<U8> buffer(chunkSize);
    const bool sixteen = length > k16MiB && support16ByteCdb;
    U32 offset = 0;
    U32 request = std::min(length, chunkSize);
    U8 lastCdbLen = 10;
    while (offset < length) {
        std::fill(buffer.begin(), buffer.end(), 0);
        const U32 len = static_cast<U32>(file->read(buffer.data(), request));
        if (len == 0) {
            errMsg = "Failed to read the image file.";
            return -1;
        }
        U8 cdb[16];
        U8 cdbLen = 0;
        U32 dataLen = len;
        if (ata) {
            // A last piece that is not whole blocks goes padded with zeros:
            // the drive takes whole blocks only, and nothing may be left out.
            dataLen = roundUpToBlock(len);
            ataDownloadCdb(cdb, 0x03, static_cast<U16>(dataLen / kBlock),
                           static_cast<U16>(offset / kBlock));
            cdbLen = 12;
        } else {
            cdbLen = writeBufferCdb(cdb, sixteen, wbMode, _bufferID, offset, len);
        }
        lastCdbLen = cdbLen;
        U8 sense[kSenseLen] = {};
        const int status = IssueSCSIPassthroughCmd(cpControllerPtr, devId, OXU_DIR_WRITE, cdbLen,
                                                   cdb, dataLen, buffer.data(), sense, kSenseLen,
                                                   errMsg);
        if (status != 0) {
            errMsg = modeE ? "ModeE PD FW Download failed." : getfwerrordescription(status);
            return status;
        }
        offset += len;
        request = std::min(length - offset, chunkSize);
    }
    (void)phyDrvTyp;
    if (!activate || ata)
        return 0;
    U8 cdb[16];
    writeBufferCdb(cdb, false, kModeActivate, _bufferID, 0, 0);
    U8 sense[kSenseLen] = {};
    const int status = IssueSCSIPassthroughCmd(cpControllerPtr, devId, OXU_DIR_WRITE, lastCdbLen,
                                               cdb, 0, buffer.data(), sense, kSenseLen, errMsg);
    if (status != 0)
        errMsg = getfwerrordescription(status);
    return status;
}

int DrvOrEncFWDwnldCp::Mode7PdFwdownLoad(CpController* cpControllerPtr, U16 devId,
                                         std::string fwFileName, U8 phyDrvTyp,
                                         bool BehindInterposer, bool isForceActivate,
                                         std::string& errMsg) {
    const bool ata = phyDrvTyp == kIntfSata && !BehindInterposer;
    return chunkedTransfer(cpControllerPtr, devId, fwFileName, phyDrvTyp,
                           isForceActivate ? 0x0E : 0x07, ata, isForceActivate, errMsg, false);
}

int DrvOrEncFWDwnldCp::ModeEPdFwDownload(CpController* cpControllerPtr, U16 devId,
                                         std::string fwFileName, U8 phyDrvTyp,
                                         std::string& errMsg) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::ModeEPdFwDownload");
    int status = -1;
    if (phyDrvTyp == kIntfSata)
        errMsg = "ModeE PD FW Flash is not supported on SATA Drives.";
    else
        status = chunkedTransfer(cpControllerPtr, devId, fwFileName, phyDrvTyp, 0x0E, false,
                                 false, errMsg, true);
    DEBUG_LOG(3, "Exiting DrvOrEncFWDwnldCp::ModeEPdFwDownload - retCode:%d", status);
    return status;
}

int DrvOrEncFWDwnldCp::Mode5PdFwdownLoad(CpController* cpControllerPtr, U16 devId,
                                         std::string fwFileName, U8 phyDrvTyp,
                                         std::string& errMsg) {
    U32 length = 0;
    std::unique_ptr<ImageFile> file;
    if (!openForTransfer(*this, fwFileName, &length, file, errMsg, false))
        return -1;
    const U32 padded = roundUpToBlock(length);
    // A SATA drive is told the image's length in a 16-bit count of blocks:
    // a longer image is refused, never sent with its count cut down.
    if (phyDrvTyp == kIntfSata && padded / kBlock > 0xFFFF) {
        errMsg = driveimage::kSataMode5TooLargeText;
        return -1;
    }
    // Mode 5 sends the image in one piece: the memory for it is asked for
    // first, so that a run without it fails in a whole document.
    if (!memoryFor(padded)) {
        errMsg = "Not enough memory to read the image file.";
        return -1;
    }
    std::vector<U8> buffer(padded, 0);
    if (length == 0 || file->read(buffer.data(), length) == 0) {
        errMsg = "Failed to read the image file.";
        return -1;
    }
    U8 cdb[16];
    U8 cdbLen = 16;
    if (phyDrvTyp == kIntfSata) {
        ataDownloadCdb(cdb, 0x07, static_cast<U16>(padded / kBlock), 0);
        cdbLen = 12;
    } else {
        writeBufferCdb(cdb, length > k16MiB && support16ByteCdb, 0x05, _bufferID, 0, length);
    }
    U8 sense[kSenseLen] = {};
    const int status = IssueSCSIPassthroughCmd(cpControllerPtr, devId, OXU_DIR_WRITE, cdbLen, cdb,
                                               padded, buffer.data(), sense, kSenseLen, errMsg);
    errMsg = getfwerrordescription(status);
    return status;
}

int DrvOrEncFWDwnldCp::ModeFPdFwdownLoad(CpController* cpControllerPtr, U16 devId,
                                         U8 phyDrvTyp, std::string& errMsg) {
    DEBUG_LOG(3, "Entering DrvOrEncFWDwnldCp::ModeFPdFwdownLoad");
    (void)phyDrvTyp;
    std::vector<U8> buffer(kModeFBuffer, 0);
    U8 cdb[16];
    writeBufferCdb(cdb, false, kModeActivate, _bufferID, 0, 0);
    U8 sense[kSenseLen] = {};
    const int status = IssueSCSIPassthroughCmd(cpControllerPtr, devId, OXU_DIR_WRITE, 10, cdb, 0,
                                               buffer.data(), sense, kSenseLen, errMsg);
    if (status != 0)
        errMsg = "ModeF PD FW Download failed.";
    DEBUG_LOG(3, "Exiting DrvOrEncFWDwnldCp::ModeFPdFwdownLoad");
    return status;
}

int DrvOrEncFWDwnldCp::sendInquiryCommand(CpController* cpControllerPtr, U16 devId,
                                          int delay_in_sec) {
    DEBUG_LOG(4, "DrvOrEncFWDwnldCp::sendInquiryCommand - Issuing SCSI Passthru - devID:%d",
              devId);
    if (delay_in_sec > 0)
        System::getInstance()->sysSleep(static_cast<unsigned>(delay_in_sec));
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    U8 cdb[16] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00};
    std::vector<U8> data(256, 0);
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, devId, 0, 6, cdb, static_cast<U32>(data.size()),
                            data.data(), OXU_DIR_READ, 0, nullptr, 0, 0);
    return controller->execute(&request);
}
