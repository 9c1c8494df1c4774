// The drive's SMART data and the SMART command transport of SATA drives.
#include <cctype>
#include <cstring>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"

namespace {

constexpr U8 kIntfSas = 2;
constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;
// In the ATA SCT protocol, writing log 0xE0 issues a command and reading it returns the command's
// status; log 0xE1 carries the data the command moves.
constexpr U8 kSctCommandLog = 0xE0;
constexpr U8 kSctDataLog = 0xE1;
constexpr U16 kSctDiagIdentify = 0xC002;  // vendor action code, function 0

// What varies between SMART requests: the feature register, the transfer direction and flags for
// sendDriveStp, and whether the request addresses a log, so that LBA low must hold a log address.
struct SmartCommand {
    U8 feature;
    U8 dir;
    U32 stpFlags;
    bool logCommand;
};

// IDENTIFY_DEVICE, like a value outside the enum, gets the all-zero entry with no data direction.
SmartCommand smartCommand(PdDataOxu::Commands command) {
    switch (command) {
        case PdDataOxu::SMART_READ_VALUES:
            return {0xD0, OXU_DIR_READ, 0x11, false};
        case PdDataOxu::SMART_READ_THRESHOLDS:
            return {0xD1, OXU_DIR_READ, 0x11, false};
        case PdDataOxu::SMART_READ_LOG:
            return {0xD5, OXU_DIR_READ, 0x11, true};
        case PdDataOxu::SMART_WRITE_LOG:
            return {0xD6, OXU_DIR_WRITE, 0x12, true};
        case PdDataOxu::IDENTIFY_DEVICE:
            break;
    }
    return {0x00, OXU_DIR_NONE, 0, false};
}

// A host-to-device register FIS of the SMART feature set.
void smartFis(U8 (&fis)[20], U8 feature, U8 lbaLow, U8 device, U32 size) {
    std::memset(fis, 0, sizeof(fis));
    fis[0] = 0x27;
    fis[1] = 0x80;
    fis[2] = 0xB0;
    fis[3] = feature;
    fis[4] = lbaLow;
    // SMART commands need the signature 0x4F, 0xC2 in LBA mid and high; a drive rejects the
    // command without it.
    fis[5] = 0x4F;
    fis[6] = 0xC2;
    fis[7] = device;
    // The count is in 512-byte sectors and one byte wide: 512 gives 1 and 1024 gives 2, while a
    // size below 512 gives 0 and 131072 wraps to 0.
    fis[12] = static_cast<U8>(size / 512);
}

}  // namespace

// Interface types other than SATA, SAS and NVMe send nothing: the answer is then 0 and the buffer
// is left as it was.
int PdDataOxu::PdSmartInfo(U8* buffer, U32 size, U8 devIntType) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::PdSmartInfo");
    int status = getKxPdInfo();
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::PdSmartInfo retCode = %d", status);
        return status;
    }
    if (devIntType == kIntfSata) {
        U8 fis[20];
        smartFis(fis, 0xD0, 0, 0x10, size);
        status = sendDriveStp(fis, buffer, size, OXU_DIR_READ, 0x11);
        if (status != 0)
            status = static_cast<int>(SmartGetCommandStatus(1));
    } else if (devIntType == kIntfSas || devIntType == kIntfNvme) {
        // Informational exceptions, cumulative values; the page is asked for
        // whole whatever the caller keeps of it.
        const U8 cdb[10] = {0x4D, 0x00, 0x6F, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
        // CDB byte 2, 0x6F, is page control 01 in the top two bits plus page 0x2F. Bytes 7 and 8
        // are the allocation length, high byte first: 0x0200 is 512.
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), buffer, size, OXU_DIR_READ);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::PdSmartInfo retCode = %d", status);
    return status;
}

// A failed record read passes its own code through, while a failed transfer becomes 1, so callers
// should test only for nonzero.
U32 PdDataOxu::HandleSmartCommand(Commands command, bool dataTransfer, U8* buffer, U32 size) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::HandleSmartCommand");
    const int loaded = getKxPdInfo();
    if (loaded != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::HandleSmartCommand retCode = %d", loaded);
        return static_cast<U32>(loaded);
    }
    const SmartCommand cmd = smartCommand(command);
    // dataTransfer matters only for the two log commands; the others leave LBA low at 0.
    const U8 log = cmd.logCommand ? (dataTransfer ? kSctDataLog : kSctCommandLog) : 0;
    U8 fis[20];
    smartFis(fis, cmd.feature, log, 0, size);
    const int status = sendDriveStp(fis, buffer, size, cmd.dir, cmd.stpFlags);
    DEBUG_LOG(EVERYTHING, "PdDataOxu::HandleSmartCommand command %d status %d",
              static_cast<int>(command), status);
    const U32 result = status != 0 ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting PdDataOxu::HandleSmartCommand retCode = %u", result);
    return result;
}

U32 PdDataOxu::SmartGetCommandStatus(U32 retries) {
    (void)retries;
    U8 status[512] = {};
    return HandleSmartCommand(SMART_READ_LOG, false, status, sizeof(status));
}

U32 PdDataOxu::SSDSmartSendCommand(U8* buffer, U32 size) {
    if (HandleSmartCommand(SMART_WRITE_LOG, false, buffer, size) != 0)
        return 1;
    return SmartGetCommandStatus(1);
}

// Log 0xE1 answers for the SCT command issued before it, so SSDSmartSendCommand has to succeed
// first.
U32 PdDataOxu::SSDSmartReadData(U8* buffer, U32 size) {
    if (HandleSmartCommand(SMART_READ_LOG, true, buffer, size) != 0)
        return 1;
    return SmartGetCommandStatus(1);
}

// The buffer must have room for 512 bytes; it is filled only after the command was accepted.
U32 PdDataOxu::DiagIdentify(U8* buffer) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::DiagIdentify");
    U8 command[512] = {};
    // SCT words are little-endian: 0xC002 goes out as 0x02, 0xC0. The zeroed rest supplies
    // function code 0.
    command[0] = static_cast<U8>(kSctDiagIdentify);
    command[1] = static_cast<U8>(kSctDiagIdentify >> 8);
    U32 result = SSDSmartSendCommand(command, sizeof(command));
    if (result == 0)
        result = SSDSmartReadData(buffer, 512);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::DiagIdentify retCode = %u", result);
    return result;
}

bool PdDataOxu::isSMARTSupported() {
    DEBUG_LOG(INFO, "Entering PdDataOxu::isSMARTSupported");
    bool validation = false;
    const int status = doesFWSupportPdValidation(&validation);
    // A failed query counts as unsupported, as both the firmware's validation support and the
    // drive's own SMART flag are required.
    const bool supported = status == 0 && validation && pdAllowedOps_.SMARTSupported != 0;
    DEBUG_LOG(INFO, "Exiting PdDataOxu::isSMARTSupported: %d", supported);
    return supported;
}

// The letter after the first hyphen picks the vendor, in either case: "AB-m12" gives Micron. True
// means only that a hyphen was found; with an unknown letter, or none after it, pdNandVendor keeps
// its old value.
bool PdDataOxu::getPdNandVendor(std::string& pdNandVendor, std::string& modelStr) {
    const size_t hyphen = modelStr.find('-');
    if (hyphen == std::string::npos)
        return false;
    if (hyphen + 1 < modelStr.size()) {
        // The cast matters because toupper is undefined for negative char values other than EOF.
        switch (std::toupper(static_cast<unsigned char>(modelStr[hyphen + 1]))) {
            case 'G':
                pdNandVendor = "Samsung";
                break;
            case 'I':
                pdNandVendor = "Intel";
                break;
            case 'M':
                pdNandVendor = "Micron";
                break;
            case 'S':
                pdNandVendor = "Sandisk";
                break;
            case 'T':
                pdNandVendor = "Toshiba";
                break;
        }
    }
    return true;
}
