// Programming the board's PSoC: the image layouts, the channel operations
// that carry the bootloader's packets through the HBA library, and the run.
// Every offset and size of an image is checked against the image before a
// byte goes to the adapter, and once the bootloader has been entered every
// path leaves it and gives the channel back.
#include "cli/CpMgmt/CmdPro/psoc/PsocProgramming.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/psoc/PsocCyacd.h"
#include "cli/CpMgmt/CmdPro/psoc/PsocHost.h"
#include "cli/CpMgmt/CmdPro/psoc/PsocImage.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "platform/hvk/HvkPlatform.h"

namespace psoc {

namespace {

constexpr unsigned kMaxTransferDual = 128;
constexpr unsigned kMaxTransferSingle = 32;
constexpr int kStartAttempts = 10;
constexpr uint32_t kStartPauseMs = 1000;
constexpr uint32_t kItLibrary = 15;
constexpr uint32_t kPsocOpReserve = 0, kPsocOpRelease = 1, kPsocOpRead = 2, kPsocOpWrite = 3;

// The controller being programmed, for the channel operations.
uint32_t psocCtrlId = 0;

struct CYBTLDR_IMAGES {
    const char* Image = nullptr;
    uint32_t ImageSize = 0;
    uint32_t SiliconId = 0;
    uint32_t SiliconRev = 0;
    uint8_t ChksumType = 0;
};
CYBTLDR_IMAGES fwImages[2];

int psocCommand(uint32_t operation, uint8_t* data, int byteCount) {
    CorbelixItDp* dp = CorbelixItDp::getInstance(kItLibrary);
    if (dp == nullptr || byteCount < 0)
        return -1;
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_PSOC_OPERATION;
    p.ctrlId = psocCtrlId;
    p.reserved1 = operation;
    p.dataSize = static_cast<U32>(byteCount);
    p.pData = data;
    return static_cast<int>(dp->processLibCommand(&p));
}

int psocReserve() {
    return psocCommand(kPsocOpReserve, nullptr, 0);
}
int psocRelease() {
    return psocCommand(kPsocOpRelease, nullptr, 0);
}
int psocRead(uint8_t* data, int byteCount) {
    return psocCommand(kPsocOpRead, data, byteCount);
}
int psocWrite(uint8_t* data, int byteCount) {
    return psocCommand(kPsocOpWrite, data, byteCount);
}

void CyBtldr_UpdateCallback(uint8_t appId, uint8_t arrayId, uint32_t rowNum) {
    DEBUG_LOG(INFO, "CyBtldr: appId = %x, arrayId = %x, rowNum = %x\n", appId, arrayId, rowNum);
}

// The header line of an application into fwImages[appId]: 0 or the
// reader's result.
int CyBtldr_ProcessImage(uint8_t appId, const char* image, uint32_t imageSize, char* lineBuffer) {
    DataReader reader;
    reader.open(image, imageSize);
    size_t n = 0;
    DataHeader h;
    h.checksumType = kChecksumCrc;
    int rc = reader.readLine(lineBuffer, &n);
    if (rc == kDataOk)
        rc = parseHeader(lineBuffer, n, &h);
    if (rc == kDataOk) {
        fwImages[appId].Image = image;
        fwImages[appId].ImageSize = imageSize;
        fwImages[appId].SiliconId = h.siliconId;
        fwImages[appId].SiliconRev = h.siliconRev;
        fwImages[appId].ChksumType = h.checksumType;
    }
    reader.close();
    return rc;
}

// The rows from the reader's position: 1 when every row to the end of the
// data was programmed, 0 at the first row that fails.
int CyBtldr_ProgramImage(BootloaderHost& host, DataReader& reader, uint8_t appId,
                         char* lineBuffer, size_t* rows) {
    size_t n = 0;
    for (;;) {
        const DataResult r = reader.readLine(lineBuffer, &n);
        if (r == kDataEnd)
            return 1;
        if (r != kDataOk)
            return 0;
        const int rc = host.programRow(lineBuffer, n, appId, CyBtldr_UpdateCallback);
        if (rc != kHostOk) {
            DEBUG_LOG(INFO, "PSOCProgramming: row of application %u failed with error 0x%08x\n",
                      appId, static_cast<unsigned>(rc));
            // A row the bootloader refused took nothing; one that reads back
            // otherwise, or whose answers did not come back, may hold data.
            if (rc == kHostRowVerify || rc == kHostComm || rc == kHostFrame)
                ++*rows;
            return 0;
        }
        ++*rows;
    }
}

// Opens the reader on an application and passes its header line.
void openApplication(DataReader& reader, uint8_t appId, char* lineBuffer) {
    reader.open(fwImages[appId].Image, fwImages[appId].ImageSize);
    size_t n = 0;
    reader.readLine(lineBuffer, &n);
}

std::string rowsText(size_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

int programSingle(BootloaderHost& host, char* lineBuffer, std::string* taken) {
    DataReader reader;
    openApplication(reader, 0, lineBuffer);
    size_t rows = 0;
    const int programmed = CyBtldr_ProgramImage(host, reader, 0, lineBuffer, &rows);
    reader.close();
    const int released = psocRelease();
    if (released != 0)
        DEBUG_LOG(INFO, "PSOCProgramming: release failed 0x%08x\n",
                  static_cast<unsigned>(released));
    if (programmed != 1 && rows != 0)
        *taken = "The application took " + rowsText(rows) + " of the image in place.";
    return released == 0 && programmed == 1 ? 0 : -1;
}

int programDual(BootloaderHost& host, char* lineBuffer, std::string* taken) {
    bool programmed = false;
    uint8_t programmedId = 0;
    size_t rows = 0;
    // What became of the set active: not sent, answered, or unknown (its
    // answer did not come back, so the bootloader may have taken it).
    enum class Active { NotSent, Set, Unknown } active = Active::NotSent;
    bool switchedBack = false;
    for (uint8_t appId = 0; appId < 2 && !programmed; ++appId) {
        DataReader reader;
        openApplication(reader, appId, lineBuffer);
        uint8_t valid = 0, active = 0;
        const int rc = host.getApplicationStatus(appId, &valid, &active);
        if (rc != kHostOk) {
            DEBUG_LOG(INFO, "PSOCProgramming: application status failed with error 0x%08x\n",
                      static_cast<unsigned>(rc));
            reader.close();
            return host.endBootload() == kHostNotLeft ? kBootloaderNotLeft : -1;
        }
        if (!active) {
            programmed = CyBtldr_ProgramImage(host, reader, appId, lineBuffer, &rows) == 1;
            programmedId = appId;
        }
        reader.close();
    }
    const uint8_t otherId = static_cast<uint8_t>(1 - programmedId);
    if (programmed) {
        const int rc = host.setActiveApplication(programmedId);
        active = rc == kHostOk ? Active::Set : rc == kHostComm || rc == kHostFrame ? Active::Unknown
                                                                                   : Active::NotSent;
        if (rc != kHostOk) {
            DEBUG_LOG(INFO, "PSOCProgramming: set active application %u failed\n", programmedId);
            programmed = false;
        }
    }
    if (programmed && host.verifyApplication() != kHostOk) {
        DEBUG_LOG(INFO, "PSOCProgramming: verify application %u failed\n", programmedId);
        programmed = false;
        // The application that ran before takes over again.
        switchedBack = host.setActiveApplication(otherId) == kHostOk;
    }
    const int ended = host.endBootload();
    if (ended != kHostOk)
        DEBUG_LOG(INFO, "PSOCProgramming: end bootloader operation failed 0x%08x\n",
                  static_cast<unsigned>(ended));
    if (programmed && ended == kHostNotLeft)
        *taken = "Application " + std::to_string(programmedId) +
                 " was written, verified and set active.";
    if (!programmed && rows != 0) {
        const std::string app = "Application " + std::to_string(programmedId);
        const std::string other = "application " + std::to_string(otherId);
        std::string text = app + " took " + rowsText(rows);
        if (active == Active::NotSent)
            text += " and was not set active; " + other + " stays active.";
        else if (active == Active::Unknown)
            text += "; whether it was set active could not be told.";
        else if (switchedBack)
            text += " and failed its verify; " + other + " is active again.";
        else
            text += " and is set active, though its verify did not pass.";
        *taken = text;
    }
    // A PSoC left in its bootloader runs no application, whatever was written.
    if (ended == kHostNotLeft)
        return kBootloaderNotLeft;
    return programmed ? 0 : -1;
}

}  // namespace

int PSOCProgramming(unsigned ctrlId, unsigned char* psocImage, unsigned long long imageSize,
                    std::string* taken) {
    DEBUG_LOG(INFO, "Entering PSOCProgramming");
    std::string took;
    if (!taken)
        taken = &took;
    taken->clear();
    psocCtrlId = ctrlId;
    Communications comm;
    comm.OpenConnection = psocReserve;
    comm.CloseConnection = psocRelease;
    comm.ReadData = psocRead;
    comm.WriteData = psocWrite;
    comm.MaxTransferSize = kMaxTransferDual;
    if (psocImage == nullptr) {
        DEBUG_LOG(INFO, "PSOCProgramming: error in image file");
        return -1;
    }
    PsocApplication app[2];
    int apps = 0;
    if (!findPsocApplications(psocImage, imageSize, app, &apps)) {
        DEBUG_LOG(INFO, "PSOCProgramming: error in image file");
        return -1;
    }
    const bool single = apps == 1;
    if (single)
        comm.MaxTransferSize = kMaxTransferSingle;

    std::vector<char> lineBuffer(kMaxLineLength, 0);
    int rc = 0;
    for (int i = 0; i < apps; ++i) {
        // The whole data file is judged before anything is sent.
        DataHeader header;
        if (checkDataFile(app[i], lineBuffer.data(), &header) != kDataOk) {
            DEBUG_LOG(INFO, "PSOCProgramming: error in cypress image file");
            return -1;
        }
        rc |= CyBtldr_ProcessImage(static_cast<uint8_t>(i),
                                   reinterpret_cast<const char*>(app[i].data), app[i].size,
                                   lineBuffer.data());
    }
    if (rc != 0) {
        DEBUG_LOG(INFO, "PSOCProgramming: error in cypress image file");
        return -1;
    }
    if (!single && (fwImages[0].SiliconId != fwImages[1].SiliconId ||
                    fwImages[0].SiliconRev != fwImages[1].SiliconRev ||
                    fwImages[0].ChksumType != fwImages[1].ChksumType)) {
        DEBUG_LOG(INFO, "PSOCProgramming: failed with app mismatch");
        return -1;
    }

    BootloaderHost host;
    host.setChecksumType(fwImages[0].ChksumType);
    bool started = false;
    bool seenLeft = true;
    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
        uint32_t version = 0;
        const int s =
            host.startBootload(comm, fwImages[0].SiliconId,
                               static_cast<uint8_t>(fwImages[0].SiliconRev & 0xFF), &version);
        if (s == kHostOk) {
            started = true;
            break;
        }
        DEBUG_LOG(INFO, "PSOCProgramming: start bootloader operation: failed with error 0x%08x\n",
                  static_cast<unsigned>(s));
        if (host.enterSent()) {
            // The enter went out, so the bootloader may run with no answer
            // understood: it is left, and the channel given back, as after
            // a programming run.
            seenLeft = host.endBootload() != kHostNotLeft;
        } else {
            seenLeft = true;
            const int released = psocRelease();
            if (released != 0)
                DEBUG_LOG(INFO, "PSOCProgramming: release failed 0x%08x\n",
                          static_cast<unsigned>(released));
        }
        // The pause runs on the adapter platform's clock.
        hvk::hvkSleepMs(kStartPauseMs);
    }
    if (!started)
        return seenLeft ? -1 : kBootloaderNotLeft;
    const int result =
        single ? programSingle(host, lineBuffer.data(), taken)
               : programDual(host, lineBuffer.data(), taken);
    DEBUG_LOG(INFO, "Exiting PSOCProgramming with %d", result);
    return result;
}

}  // namespace psoc
