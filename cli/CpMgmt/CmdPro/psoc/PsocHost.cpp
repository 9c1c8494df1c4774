// The bootloader host. Every packet goes out whole before its answer is
// read, the answer is read in the length the command calls for, and a
// status other than success ends the operation with that status.
#include "cli/CpMgmt/CmdPro/psoc/PsocHost.h"

#include <algorithm>

#include "libmods/Logger/DebugFileLogger.h"

namespace psoc {

namespace {

// Array id (1) and row number (2, little-endian): the head of the row
// commands.
constexpr size_t kRowHead = 3;
constexpr size_t kEnterAnswer = 8;

}  // namespace

int BootloaderHost::inPieces(uint8_t* data, size_t size, bool write) {
    const char* what = write ? "write" : "read";
    const auto busAccess = [&](uint8_t* at, size_t n) {
        return write ? comm_->WriteData(at, static_cast<int>(n))
                     : comm_->ReadData(at, static_cast<int>(n));
    };
    const size_t piece = comm_->MaxTransferSize;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        int rc = busAccess(data + at, n);
        if (rc != 0) {
            DEBUG_LOG(3, "CyBtldr: %s failed 0x%x, made once more", what,
                      static_cast<unsigned>(rc));
            rc = busAccess(data + at, n);
        }
        if (rc != 0) {
            DEBUG_LOG(3, "CyBtldr: %s failed 0x%x", what, static_cast<unsigned>(rc));
            return kHostComm;
        }
    }
    return kHostOk;
}

int BootloaderHost::readAnswer(std::vector<uint8_t>& in) {
    return inPieces(in.data(), in.size(), false);
}

int BootloaderHost::send(const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> out(packet);
    return inPieces(out.data(), out.size(), true);
}

int BootloaderHost::transfer(uint8_t command, const uint8_t* data, size_t length,
                             size_t answerLength, Packet* answer) {
    const std::vector<uint8_t> packet = buildPacket(command, data, length, checksumType_);
    if (packet.size() > comm_->MaxTransferSize)
        return kHostTransfer;
    int rc = send(packet);
    if (rc != kHostOk)
        return rc;
    if (command == kCmdEnterBootloader)
        enterSent_ = true;
    std::vector<uint8_t> in(answerLength + kPacketOverhead, 0);
    rc = readAnswer(in);
    if (rc != kHostOk)
        return rc;
    if (parsePacket(in.data(), in.size(), checksumType_, answer) != kParsed) {
        DEBUG_LOG(3, "CyBtldr: command 0x%02x: no valid answer", command);
        return kHostFrame;
    }
    if (answer->code != kStatusSuccess) {
        DEBUG_LOG(3, "CyBtldr: command 0x%02x: status 0x%02x", command, answer->code);
        return answer->code;
    }
    if (answer->data.size() != answerLength)
        return kHostFrame;
    return kHostOk;
}

int BootloaderHost::startBootload(const Communications& comm, uint32_t siliconId,
                                  uint8_t siliconRev, uint32_t* bootloaderVersion) {
    comm_ = &comm;
    arrays_.clear();
    enterSent_ = false;
    if (comm.MaxTransferSize < kPacketOverhead + kRowHead + 1)
        return kHostTransfer;
    const int opened = comm.OpenConnection();
    if (opened != 0) {
        DEBUG_LOG(3, "CyBtldr: open connection failed 0x%x", static_cast<unsigned>(opened));
        return kHostComm;
    }
    Packet a;
    const int rc = transfer(kCmdEnterBootloader, nullptr, 0, kEnterAnswer, &a);
    if (rc != kHostOk)
        return rc;
    const uint32_t id = static_cast<uint32_t>(a.data[0]) | static_cast<uint32_t>(a.data[1]) << 8 |
                        static_cast<uint32_t>(a.data[2]) << 16 |
                        static_cast<uint32_t>(a.data[3]) << 24;
    if (bootloaderVersion)
        *bootloaderVersion = static_cast<uint32_t>(a.data[5] | a.data[6] << 8 | a.data[7] << 16);
    if (id != siliconId || a.data[4] != siliconRev) {
        DEBUG_LOG(3, "CyBtldr: silicon 0x%08x rev 0x%02x, expected 0x%08x rev 0x%02x", id,
                  a.data[4], siliconId, siliconRev);
        return kHostDevice;
    }
    return kHostOk;
}

int BootloaderHost::getApplicationStatus(uint8_t appId, uint8_t* valid, uint8_t* active) {
    Packet a;
    const int rc = transfer(kCmdGetAppStatus, &appId, 1, 2, &a);
    if (rc != kHostOk)
        return rc;
    *valid = a.data[0];
    *active = a.data[1];
    return kHostOk;
}

int BootloaderHost::setActiveApplication(uint8_t appId) {
    Packet a;
    return transfer(kCmdSetActiveApp, &appId, 1, 0, &a);
}

int BootloaderHost::verifyApplication() {
    Packet a;
    const int rc = transfer(kCmdVerifyChecksum, nullptr, 0, 1, &a);
    if (rc != kHostOk)
        return rc;
    return a.data[0] != 0 ? kHostOk : kHostAppInvalid;
}

int BootloaderHost::confirmLeft() {
    // A question the bootloader would answer: the application leaves the
    // bus idle, which reads as 0xFF.
    const uint8_t arrayId = 0;
    if (send(buildPacket(kCmdGetFlashSize, &arrayId, 1, checksumType_)) != kHostOk)
        return kHostNotLeft;
    std::vector<uint8_t> in(4 + kPacketOverhead, 0);
    if (readAnswer(in) != kHostOk)
        return kHostNotLeft;
    const bool idle = std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0xFF; });
    return idle ? kHostOk : kHostNotLeft;
}

int BootloaderHost::endBootload() {
    // The device starts its application at once and answers nothing.
    const int sent = send(buildPacket(kCmdExitBootloader, nullptr, 0, checksumType_));
    if (sent != kHostOk)
        DEBUG_LOG(3, "CyBtldr: exit bootloader not sent");
    const int left = sent == kHostOk ? confirmLeft() : kHostNotLeft;
    if (left != kHostOk)
        DEBUG_LOG(3, "CyBtldr: the bootloader was not seen to have been left");
    const int closed = comm_->CloseConnection();
    if (left != kHostOk)
        return left;
    return closed != 0 ? kHostComm : kHostOk;
}

int BootloaderHost::flashSize(uint8_t arrayId, uint16_t* first, uint16_t* last) {
    const auto known = arrays_.find(arrayId);
    if (known == arrays_.end()) {
        Packet a;
        const int rc = transfer(kCmdGetFlashSize, &arrayId, 1, 4, &a);
        if (rc != kHostOk)
            return rc;
        arrays_[arrayId] = {static_cast<uint16_t>(a.data[0] | a.data[1] << 8),
                            static_cast<uint16_t>(a.data[2] | a.data[3] << 8)};
    }
    *first = arrays_[arrayId].first;
    *last = arrays_[arrayId].second;
    return kHostOk;
}

int BootloaderHost::programRow(const char* line, size_t length, uint8_t appId,
                               UpdateCallback callback) {
    DataRow row;
    if (parseRow(line, length, &row) != kDataOk)
        return kHostDataFile;
    uint16_t first = 0, last = 0;
    int rc = flashSize(row.arrayId, &first, &last);
    if (rc != kHostOk)
        return rc;
    if (row.rowNum < first || row.rowNum > last)
        return kHostRowRange;
    const size_t maxSend = comm_->MaxTransferSize - kPacketOverhead;
    const size_t maxProgram = maxSend - kRowHead;
    size_t at = 0;
    Packet a;
    while (row.data.size() - at > maxProgram) {
        const size_t n = std::min(maxSend, row.data.size() - at);
        rc = transfer(kCmdSendData, row.data.data() + at, n, 0, &a);
        if (rc != kHostOk)
            return rc;
        at += n;
    }
    const uint8_t head[kRowHead] = {row.arrayId, static_cast<uint8_t>(row.rowNum),
                                    static_cast<uint8_t>(row.rowNum >> 8)};
    std::vector<uint8_t> program(head, head + kRowHead);
    program.insert(program.end(), row.data.begin() + static_cast<std::ptrdiff_t>(at),
                   row.data.end());
    rc = transfer(kCmdProgramRow, program.data(), program.size(), 0, &a);
    if (rc != kHostOk)
        return rc;
    rc = transfer(kCmdVerifyRow, head, kRowHead, 1, &a);
    if (rc != kHostOk)
        return rc;
    if (a.data[0] != rowChecksum(row.data))
        return kHostRowVerify;
    if (callback)
        callback(appId, row.arrayId, row.rowNum);
    return kHostOk;
}

}  // namespace psoc
