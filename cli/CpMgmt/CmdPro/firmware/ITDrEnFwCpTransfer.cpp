// The transfer side of the drive and expander firmware download: the
// library's prepare command, the download command sequences of modes 5, 7, E
// and F with their CDBs, the pass-through records and the image reads.
//
// Every read is checked against what the image still holds: a file that
// yields fewer bytes than a command is to carry fails the target before that
// command goes out, so no part-filled piece ever reaches a device. No CDB
// field is ever sent wrapped: a length or offset that does not fit its form
// fails the target instead.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/DriveImageLimit.h"
#include "cli/CpMgmt/CmdPro/firmware/ITDrEnFwCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"

namespace {

constexpr U32 kHead = static_cast<U32>(QJ_SCSI_PASSTHRU_HEAD_SIZE);
constexpr U64 kSixteenMiB = 16777216;
constexpr U32 kAtaBlock = 512;
constexpr U64 kLongestImage = 0x7FFFFFFF;
constexpr U32 kReadPiece = 64 * 1024;
// The activation record: the head and 32 bytes that are not sent.
constexpr U32 kActivationRecord = 96;
constexpr U8 kDcmdWrite = 1;
// The library's status for a CHECK CONDITION, and the sense that says a
// command or one of its fields is not taken.
constexpr int kCheckCondition = 0x404C;
constexpr U8 kSenseIllegalRequest = 0x05;
constexpr U8 kSenseAbortedCommand = 0x0B;
constexpr U8 kAscInvalidOpcode = 0x20;
constexpr U8 kAscInvalidFieldInCdb = 0x24;
constexpr U8 kScsiCheckCondition = 0x02;

// One pass-through record: the 64-byte head and its data area, zeroed.
class PassThruRecord {
  public:
    explicit PassThruRecord(U64 dataBytes)
        : size_(kHead + dataBytes),
          bytes_(size_ <= 0xFFFFFFFFull ? static_cast<U8*>(std::calloc(size_, 1)) : nullptr) {}
    ~PassThruRecord() { std::free(bytes_); }
    PassThruRecord(const PassThruRecord&) = delete;
    PassThruRecord& operator=(const PassThruRecord&) = delete;

    bool held() const { return bytes_ != nullptr; }
    QJ_SCSI_PASSTHRU_T& head() { return *reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes_); }
    U8* data() { return bytes_ + kHead; }
    U8* bytes() { return bytes_; }

  private:
    U64 size_;
    U8* bytes_;
};

void putBe(U8* at, U64 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<U8>(value >> (8 * (bytes - 1 - i)));
}

void writeBuffer10(U8* cdb, U8 mode, U8 bufferId, U32 offset, U32 length) {
    cdb[0] = 0x3B;
    cdb[1] = mode;
    cdb[2] = bufferId;
    putBe(cdb + 3, offset, 3);
    putBe(cdb + 6, length, 3);
}

void writeBuffer16(U8* cdb, U8 mode, U8 bufferId, U32 offset, U32 length) {
    cdb[0] = 0x96;
    cdb[1] = mode;
    putBe(cdb + 6, offset, 4);
    putBe(cdb + 10, length, 4);
    cdb[14] = bufferId;
}

// ATA PASS-THROUGH (12) carrying DOWNLOAD MICROCODE (0x92): PIO data-out,
// the transfer counted in 512-byte blocks.
void ataDownload(U8* cdb, U8 flags, U8 subcommand, U32 blocks, U32 blockOffset) {
    const U8 form[12] = {0xA1,
                         0x0A,
                         flags,
                         subcommand,
                         static_cast<U8>(blocks),
                         static_cast<U8>(blocks >> 8),
                         static_cast<U8>(blockOffset),
                         static_cast<U8>(blockOffset >> 8),
                         0xA0,
                         0x92,
                         0x00,
                         0x00};
    std::memcpy(cdb, form, sizeof form);
}

U64 roundUpToBlock(U64 bytes) {
    return (bytes + kAtaBlock - 1) / kAtaBlock * kAtaBlock;
}

// Reads exactly `length` bytes; false when the file yields fewer.
bool readExactly(FILE* fp, U8* into, U64 length) {
    return std::fread(into, 1, length, fp) == length;
}

void logCdb(const char* method, const U8* cdb, U32 dataLength) {
    DEBUG_LOG(INFO, "%s cdb %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X datalength=%x",
              method, cdb[0], cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8],
              cdb[9], dataLength);
}

const char* scsiStatusText(U8 status) {
    switch (status) {
        case 0x00:
            return "Success";
        case 0x02:
            return "Check condition";
        case 0x04:
            return "Condition met";
        case 0x08:
            return "Busy";
        case 0x10:
            return "Intermediate";
        case 0x14:
            return "Intermediate condition met";
        case 0x18:
            return "Reservation conflict";
        case 0x22:
            return "Command terminated";
        case 0x28:
            return "Task set full";
        case 0x30:
            return "ACA active";
    }
    return nullptr;
}

// The sense key and additional sense code of fixed or descriptor sense; 0
// for sense of neither form.
void decodeSense(const U8* sense, U8* key, U8* code) {
    const U8 format = sense[0] & 0x7F;
    *key = 0;
    *code = 0;
    if (format == 0x70 || format == 0x71) {
        *key = sense[2] & 0x0F;
        *code = sense[12];
    } else if (format == 0x72 || format == 0x73) {
        *key = sense[1] & 0x0F;
        *code = sense[2];
    }
}

QJ_LIB_CMD_PARAM_T passThruRequest(U32 controllerId, U16 deviceId, PassThruRecord& record,
                                   U32 recordBytes) {
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_SCSI_PASSTHRU, controllerId,
                                            record.bytes(), recordBytes);
    param.pdRef.deviceId = deviceId;
    return param;
}

}  // namespace

ITDrEnFwCp::~ITDrEnFwCp() {
    if (image_)
        std::fclose(image_);
}

FILE* ITDrEnFwCp::image(const std::string& name) {
    if (!image_ || imageName_ != name) {
        if (image_)
            std::fclose(image_);
        image_ = namedfile::fopenForReading(name.c_str());
        imageName_ = name;
    }
    if (image_)
        std::rewind(image_);
    return image_;
}

int ITDrEnFwCp::getFileLength(std::string fileName, U32* fLength) {
    FILE* file = image(fileName);
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    // Judged by the size of the file opened, before any of it is read.
    if (end >= 0 && static_cast<U64>(end) > driveimage::kMostBytes)
        return driveimage::kTooLarge;
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    std::vector<U8> piece(kReadPiece);
    U64 total = 0;
    while (total < static_cast<U64>(end)) {
        const size_t n = std::fread(piece.data(), 1, kReadPiece, file);
        total += n;
        if (n < kReadPiece)
            break;
    }
    *fLength = static_cast<U32>(std::min<U64>(total, static_cast<U64>(end)));
    return 0;
}

int ITDrEnFwCp::PrepareForPDFirmwareDownload(int, U32 ControllerId, U16 deviceID, int modeType,
                                             KX_PD_FW_DOWNLOAD_PARAMS* params, char* pFileName) {
    params->updateTime = 0;
    if (modeType != 15) {
        FILE* fp = image(pFileName ? pFileName : "");
        if (!fp || std::fseek(fp, 0, SEEK_END) != 0)
            return -2;
        const long length = std::ftell(fp);
        if (length < 1)
            return -3;
        std::rewind(fp);
        std::vector<U8> piece(kReadPiece);
        U64 read = 0;
        while (read < static_cast<U64>(length)) {
            const size_t want =
                static_cast<size_t>(std::min<U64>(kReadPiece, static_cast<U64>(length) - read));
            const size_t n = std::fread(piece.data(), 1, want, fp);
            read += n;
            if (n < want)
                break;
        }
        params->imageSize = static_cast<U32>(std::min<U64>(read, 0xFFFFFFFFull));
        params->cdbCount =
            modeType == 5 ? 1
                          : static_cast<U8>((U64(params->imageSize) + chunkSize - 1) / chunkSize);
        if (params->imageSize == 0)
            return -3;
    }
    QJ_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.dataTransferLength = sizeof(KX_PD_FW_DOWNLOAD_PARAMS);
    input.opCode = KX_DCMD_CTRL_PD_FW_DOWNLOAD_PREPARE;
    input.flags = kDcmdWrite;
    input.mbox.b[0] = static_cast<U8>(deviceID);
    input.mbox.b[1] = static_cast<U8>(deviceID >> 8);
    input.pData = params;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, ControllerId, &input, sizeof input);
    return sendItLibCommand(getCtrlType(), param);
}

int ITDrEnFwCp::DoPDFirmwareDownload(U16 deviceID, U32 ControllerId, U8 devType, U8 mode,
                                     KX_PD_FW_DOWNLOAD_PARAMS downloadParams, char* pFileName) {
    FILE* const file = image(pFileName ? pFileName : "");
    if (!file) {
        PRINT_MESSAGE(MSGID_CP_FILEOPEN_FAIL, pFileName);
        return -1;
    }
    const U64 total = downloadParams.imageSize;
    if (mode != 7) {
        return DoPDFirmwareDownloadMode5(deviceID, ControllerId, devType, downloadParams,
                                         file,
                                         static_cast<int>(std::min<U64>(total, kLongestImage)));
    }
    int result = 0;
    U64 offset = 0;
    do {
        // Each chunk asks for no more than the image still holds.
        const U64 length = std::min<U64>(chunkSize, total - offset);
        result =
            DoPDFirmwareDownloadMode7(deviceID, ControllerId, devType, downloadParams, file,
                                      static_cast<int>(offset), static_cast<int>(length));
        if (result != 0)
            return result;
        offset += length;
    } while (offset < total);
    return result;
}

int ITDrEnFwCp::DoPDFirmwareDownloadMode5(U16 deviceID, U32 ControllerId, U8 devType,
                                          KX_PD_FW_DOWNLOAD_PARAMS, FILE* fp, int dataLength) {
    if (dataLength <= 0)
        return -1;
    const U64 length = static_cast<U64>(dataLength);
    const U64 padded = roundUpToBlock(length);
    PassThruRecord record(padded);
    if (!record.held())
        return static_cast<int>(QJ_STATUS_MEMORY_ALLOC_FAILED);
    QJ_SCSI_PASSTHRU_T& h = record.head();
    h.targetId = deviceID;
    h.cmd = 1;
    h.lun = lunNo;
    h.dir = QJ_DIR_WRITE;
    if (!readExactly(fp, record.data(), length)) {
        DEBUG_LOG(WARNING, "DoPDFirmwareDownloadMode5 - short read of the image, nothing sent");
        return -1;
    }
    if (devType == kHbaIntfSata) {
        // The count field holds 16 bits of blocks.
        if (padded / kAtaBlock > 0xFFFF)
            return -1;
        ataDownload(h.cdb, 0x06, 0x07, static_cast<U32>(padded / kAtaBlock), 0);
        h.cdbLength = 12;
        h.dataSize = static_cast<U32>(padded);
    } else {
        if (length >= kSixteenMiB && support16ByteCdb)
            writeBuffer16(h.cdb, 0x05, _bufferID, 0, static_cast<U32>(length));
        else
            writeBuffer10(h.cdb, 0x05, _bufferID, 0, static_cast<U32>(length));
        h.cdbLength = 16;
        h.dataSize = static_cast<U32>(length);
    }
    logCdb("DoPDFirmwareDownloadMode5", h.cdb, h.dataSize);
    QJ_LIB_CMD_PARAM_T param = passThruRequest(ControllerId, deviceID, record, kHead + h.dataSize);
    return IssueSCSIPassthroughCmd(&param);
}

int ITDrEnFwCp::DoPDFirmwareDownloadMode7(U16 deviceID, U32 ControllerId, U8 devType,
                                          KX_PD_FW_DOWNLOAD_PARAMS downloadParams, FILE* fp,
                                          int dataOffset, int dataLength) {
    if (dataOffset < 0 || dataLength <= 0)
        return -1;
    const U64 offset = static_cast<U64>(dataOffset);
    const U64 length = static_cast<U64>(dataLength);
    const bool sata = devType == kHbaIntfSata;
    // A SATA chunk goes in whole blocks: its tail is padded with zeros.
    const U64 room = sata ? roundUpToBlock(length) : length;
    PassThruRecord record(room);
    if (!record.held())
        return static_cast<int>(QJ_STATUS_MEMORY_ALLOC_FAILED);
    QJ_SCSI_PASSTHRU_T& h = record.head();
    h.targetId = deviceID;
    h.cmd = 1;
    h.lun = lunNo;
    h.dir = QJ_DIR_WRITE;
    h.timeout = downloadParams.updateTime;
    if (!readExactly(fp, record.data(), length)) {
        DEBUG_LOG(WARNING, "DoPDFirmwareDownloadMode7 - short read at offset %llu, nothing sent",
                  static_cast<unsigned long long>(offset));
        return -1;
    }
    const U8 mode = forceActivate ? 0x0E : 0x07;
    if (sata) {
        if (offset % kAtaBlock != 0 || room / kAtaBlock > 0xFFFF || offset / kAtaBlock > 0xFFFF)
            return -1;
        ataDownload(h.cdb, 0xC6, 0x03, static_cast<U32>(room / kAtaBlock),
                    static_cast<U32>(offset / kAtaBlock));
        h.cdbLength = 12;
    } else if (fileLength > kSixteenMiB && support16ByteCdb) {
        writeBuffer16(h.cdb, mode, _bufferID, static_cast<U32>(offset), static_cast<U32>(length));
        h.cdbLength = 16;
    } else {
        if (offset + length > 0xFFFFFF)
            return -1;
        writeBuffer10(h.cdb, mode, _bufferID, static_cast<U32>(offset), static_cast<U32>(length));
        h.cdbLength = 10;
    }
    h.dataSize = static_cast<U32>(room);
    logCdb("DoPDFirmwareDownloadMode7", h.cdb, h.dataSize);
    QJ_LIB_CMD_PARAM_T param = passThruRequest(ControllerId, deviceID, record, kHead + h.dataSize);
    return IssueSCSIPassthroughCmd(&param);
}

int ITDrEnFwCp::ModeEPdFwdownLoad(U16 deviceID, U32 ControllerId, U8,
                                  KX_PD_FW_DOWNLOAD_PARAMS downloadParams, char* pFileName) {
    FILE* const file = image(pFileName ? pFileName : "");
    if (!file) {
        PRINT_MESSAGE(MSGID_CP_FILEOPEN_FAIL, pFileName);
        return -1;
    }
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // An image that is gone, or too long for the commands, sends nothing.
    if (end <= 0 || static_cast<U64>(end) > kLongestImage)
        return -1;
    const U64 total = static_cast<U64>(end);
    U64 offset = 0;
    do {
        const U64 length = std::min<U64>(chunkSize, total - offset);
        PassThruRecord record(length);
        if (!record.held())
            return -1;
        QJ_SCSI_PASSTHRU_T& h = record.head();
        h.targetId = deviceID;
        h.cmd = 1;
        h.lun = lunNo;
        h.dir = QJ_DIR_WRITE;
        h.timeout = downloadParams.updateTime;
        if (!readExactly(file, record.data(), length)) {
            DEBUG_LOG(WARNING, "ModeEPdFwdownLoad - short read at offset %llu, nothing sent",
                      static_cast<unsigned long long>(offset));
            return -1;
        }
        if (fileLength > kSixteenMiB && support16ByteCdb) {
            writeBuffer16(h.cdb, 0x0E, _bufferID, static_cast<U32>(offset),
                          static_cast<U32>(length));
            h.cdbLength = 16;
        } else {
            if (offset + length > 0xFFFFFF)
                return -1;
            writeBuffer10(h.cdb, 0x0E, _bufferID, static_cast<U32>(offset),
                          static_cast<U32>(length));
            h.cdbLength = 10;
        }
        h.dataSize = static_cast<U32>(length);
        QJ_LIB_CMD_PARAM_T param =
            passThruRequest(ControllerId, deviceID, record, kHead + h.dataSize);
        const int result = IssueSCSIPassthroughCmd(&param);
        if (result != 0)
            return result;
        offset += length;
    } while (offset < total);
    return 0;
}

int ITDrEnFwCp::ModeFPdFwdownLoad(U16 deviceID, U32 ControllerId, U8) {
    PassThruRecord record(kActivationRecord - kHead);
    if (!record.held())
        return -1;
    QJ_SCSI_PASSTHRU_T& h = record.head();
    h.targetId = deviceID;
    h.cmd = 1;
    h.lun = lunNo;
    h.dir = QJ_DIR_WRITE;
    h.timeout = 0;
    h.cdbLength = 10;
    writeBuffer10(h.cdb, 0x0F, _bufferID, 0, 0);
    h.dataSize = 0;
    QJ_LIB_CMD_PARAM_T param = passThruRequest(ControllerId, deviceID, record, kActivationRecord);
    return IssueSCSIPassthroughCmd(&param);
}

int ITDrEnFwCp::IssueSCSIPassthroughCmd(QJ_LIB_CMD_PARAM_T* libCmdParam) {
    senseKey_ = 0;
    senseCode_ = 0;
    const auto* record = static_cast<const QJ_SCSI_PASSTHRU_T*>(libCmdParam->pData);
    const int status = sendItLibCommand(getCtrlType(), *libCmdParam);
    // The sense is the device's only where its answer came back as a CHECK
    // CONDITION.
    if (status == kCheckCondition && record->scsiStatus == kScsiCheckCondition)
        decodeSense(record->pRequestSenseData, &senseKey_, &senseCode_);
    if (status != 0)
        return status;
    const U8 scsiStatus = record->scsiStatus;
    if (const char* text = scsiStatusText(scsiStatus))
        DEBUG_LOG(INFO, "Returned SCSI status for the command : %s", text);
    else
        DEBUG_LOG(INFO, "Returned SCSI status for the command : 0x%X (Not Defined)", scsiStatus);
    return scsiStatus;
}

bool ITDrEnFwCp::refusedMode(int result, U8 devType) const {
    if (result != kCheckCondition)
        return false;
    if (devType == kHbaIntfSata)
        return senseKey_ == kSenseAbortedCommand;
    return senseKey_ == kSenseIllegalRequest &&
           (senseCode_ == kAscInvalidOpcode || senseCode_ == kAscInvalidFieldInCdb);
}
