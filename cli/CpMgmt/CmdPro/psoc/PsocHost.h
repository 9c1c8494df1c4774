// The host side of the PSoC bootloader protocol: the operations a
// programming run calls, over a byte channel the caller supplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/psoc/PsocCyacd.h"
#include "cli/CpMgmt/CmdPro/psoc/PsocPacket.h"

namespace psoc {

// The byte channel: each operation returns 0 on success. Packets are moved
// in pieces of at most MaxTransferSize bytes, and no packet is longer.
struct Communications {
    int (*OpenConnection)() = nullptr;
    int (*CloseConnection)() = nullptr;
    int (*ReadData)(uint8_t* data, int byteCount) = nullptr;
    int (*WriteData)(uint8_t* data, int byteCount) = nullptr;
    unsigned MaxTransferSize = 0;
};

// Results of the host operations: 0, a bootloader status (1-255) the
// bootloader answered, or one of these.
enum HostResult : int {
    kHostOk = 0,
    kHostComm = 0x100,        // the channel failed
    kHostFrame = 0x101,       // the answer is no frame of the expected length
    kHostDevice = 0x102,      // another silicon id or revision than expected
    kHostRowRange = 0x103,    // a row outside the flash array
    kHostRowVerify = 0x104,   // the row read back differs from the file's
    kHostAppInvalid = 0x105,  // the application's checksum is not valid
    kHostDataFile = 0x106,    // a row line that cannot be read
    kHostTransfer = 0x107,    // a transfer size too small for a packet
    kHostNotLeft = 0x108,     // the bootloader could not be seen to have been left
};

// Progress after each programmed row.
using UpdateCallback = void (*)(uint8_t appId, uint8_t arrayId, uint32_t rowNum);

class BootloaderHost {
  public:
    void setChecksumType(uint8_t type) { checksumType_ = type; }
    uint8_t checksumType() const { return checksumType_; }

    // Opens the channel and enters the bootloader without a key; fails when
    // the device is not the expected silicon. The channel stays open on a
    // failure: the caller releases it.
    int startBootload(const Communications& comm, uint32_t siliconId, uint8_t siliconRev,
                      uint32_t* bootloaderVersion);
    // Whether the last start sent its enter packet: the bootloader may then
    // run though the start failed, and is left as after a programming run.
    bool enterSent() const { return enterSent_; }
    int getApplicationStatus(uint8_t appId, uint8_t* valid, uint8_t* active);
    int setActiveApplication(uint8_t appId);
    int verifyApplication();
    // Sends the exit command (no answer comes), asks once more to see that
    // nothing answers (the application runs), and closes the channel:
    // kHostNotLeft when the exit did not go out or the bootloader still
    // answers or cannot be heard, else the close's result.
    int endBootload();
    // One row line of the data file: programmed (with send-data pieces when
    // it is longer than one packet) and verified against the file.
    int programRow(const char* line, size_t length, uint8_t appId, UpdateCallback callback);

  private:
    int transfer(uint8_t command, const uint8_t* data, size_t length, size_t answerLength,
                 Packet* answer);
    int send(const std::vector<uint8_t>& packet);
    // Moves `size` bytes to or from the bootloader in pieces of at most the
    // transfer size. A piece that fails is moved once more: a write the
    // adapter refused or did not answer never reached the bootloader, and a
    // read that failed left its answer waiting.
    int inPieces(uint8_t* data, size_t size, bool write);
    // Reads an answer of in.size() bytes.
    int readAnswer(std::vector<uint8_t>& in);
    int flashSize(uint8_t arrayId, uint16_t* first, uint16_t* last);
    // kHostOk when a question the bootloader answers meets an idle bus.
    int confirmLeft();

    const Communications* comm_ = nullptr;
    uint8_t checksumType_ = kChecksumSum;
    std::map<uint8_t, std::pair<uint16_t, uint16_t>> arrays_;
    bool enterSent_ = false;
};

}  // namespace psoc
