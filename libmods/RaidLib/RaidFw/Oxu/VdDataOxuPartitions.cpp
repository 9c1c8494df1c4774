// What is stored on a virtual drive (its partition table, read block by block
// through the drive's SCSI pass-through) and when it was made (the creation
// time the firmware keeps in its identification page).
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

namespace {

constexpr U32 kSectorBuffer = 4096;
constexpr U32 kGptEntry = 128;
constexpr U32 kGptMaxEntries = 128;
constexpr U32 kSecondsPerDay = 86400;

// UEFI partition type GUIDs in their on-disk byte order.
constexpr U8 kEfiSystem[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                               0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
constexpr U8 kMsReserved[16] = {0x16, 0xE3, 0xC9, 0xE3, 0x5C, 0x0B, 0xB8, 0x4D,
                                0x81, 0x7D, 0xF9, 0x2D, 0xF0, 0x02, 0x15, 0xAE};

U32 le32(const U8* p) {
    return U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16 | U32(p[3]) << 24;
}

U64 le64(const U8* p) {
    return U64(le32(p)) | U64(le32(p + 4)) << 32;
}

bool isLeapYear(U32 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

int VdDataOxu::readLBA(U8* buff, int startLBA, int count) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::readLBA");
    U16 blockSize = 0;
    if (getBlockSizeOfVd(&blockSize) != 0 || blockSize == 0)
        blockSize = 512;
    if (!buff || !kxLdInfoPtr_ || !vdIdOxuPtr_ || !controllerPtr_ || count < 0 ||
        blockSize % 512 != 0)
        return -1;
    const U64 size = kxLdInfoPtr_->size;
    if (startLBA < 0 || size == 0 || U64(startLBA) > size - 1 || U64(startLBA) + U64(count) > size)
        return -1;
    U32 lba = static_cast<U32>(startLBA);
    U8* position = buff;
    for (int i = 0; i < count; ++i) {
        U8 cdb[10] = {0x28,
                      0,
                      static_cast<U8>(lba >> 24),
                      static_cast<U8>(lba >> 16),
                      static_cast<U8>(lba >> 8),
                      static_cast<U8>(lba),
                      0,
                      0,
                      1,
                      0};
        U8 sense[32] = {0};
        DcdbOxuDpParams request(OXU_CMD_OP_LD_SCSI, static_cast<U8>(vdIdOxuPtr_->getTargetId()), 0,
                                sizeof(cdb), cdb, blockSize, position, OXU_DIR_READ, sizeof(sense),
                                sense, 0, 0);
        const int status = controllerPtr_->execute(&request);
        if (status != 0) {
            DEBUG_LOG(EVERYTHING, "VdDataOxu::readLBA block %u returned %d", lba, status);
            DEBUG_LOG(INFO, "Exiting VdDataOxu::readLBA retCode = %d", status);
            return status;
        }
        ++lba;
        position += blockSize;
    }
    DEBUG_LOG(INFO, "Exiting VdDataOxu::readLBA retCode = 0");
    return 0;
}

// A block that cannot be read means the drive's content is unknown, not that
// it is empty: the failure goes to the caller, so a destructive command that
// asks whether the drive holds an operating system stops instead of going on.
int VdDataOxu::scanPartitions() {
    DEBUG_LOG(INFO, "Entering VdDataOxu::scanPartitions");
    _hasBootPartition = false;
    _hasUserPartition = false;
    U16 blockSize = 0;
    int status = getBlockSizeOfVd(&blockSize);
    if (status != 0)
        return status;
    if (blockSize == 0)
        blockSize = 512;
    if ((status = getKxLdInfo()) != 0 || !kxLdInfoPtr_)
        return status != 0 ? status : -1;
    // A block larger than the sector buffer cannot be looked at, so nothing
    // can be said about its content.
    if (blockSize > kSectorBuffer)
        return -1;
    const U64 vdBlocks = kxLdInfoPtr_->size;
    U8 sector[kSectorBuffer] = {0};
    if ((status = readLBA(sector, 0, 1)) != 0)
        return status;
    if (sector[510] != 0x55 || sector[511] != 0xAA)
        return 0;
    bool gpt = false;
    for (int e = 0; e < 4 && !gpt; ++e) {
        const U8* entry = sector + 446 + 16 * e;
        if (entry[4] == 0xEE) {
            gpt = true;
        } else if (le32(entry + 8) < vdBlocks && le32(entry + 12) != 0) {
            _hasUserPartition = true;
            if (entry[0] == 0x80)
                _hasBootPartition = true;
        }
    }
    if (gpt)
        status = scanGpt(sector, blockSize, vdBlocks);
    DEBUG_LOG(EVERYTHING, "VdDataOxu::scanPartitions boot=%d user=%d", _hasBootPartition,
              _hasUserPartition);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::scanPartitions retCode = %d", status);
    return status;
}

int VdDataOxu::scanGpt(U8* sector, U32 blockSize, U64 vdBlocks) {
    std::memset(sector, 0, kSectorBuffer);
    int status = readLBA(sector, 1, 1);
    if (status != 0)
        return status;
    if (std::memcmp(sector, "EFI PART", 8) != 0)
        return 0;
    U32 n = le32(sector + 80);
    if (n > kGptMaxEntries)
        n = kGptMaxEntries;
    const U32 arrayLba = le32(sector + 72);
    const U32 blocks = (n * kGptEntry + blockSize - 1) / blockSize;
    const U32 bytes = blocks * blockSize;
    if (bytes == 0 || bytes < n * kGptEntry)
        return 0;
    std::unique_ptr<U8[]> entries(new (std::nothrow) U8[bytes]());
    if (!entries)
        return -1;
    if (arrayLba > 0x7FFFFFFFU)
        return -1;
    if ((status = readLBA(entries.get(), static_cast<int>(arrayLba), static_cast<int>(blocks))) !=
        0)
        return status;
    for (U32 i = 0; i < n; ++i) {
        const U8* entry = entries.get() + i * kGptEntry;
        if (std::memcmp(entry, kMsReserved, 16) == 0)
            continue;
        if (std::memcmp(entry, kEfiSystem, 16) == 0) {
            _hasBootPartition = true;
            continue;
        }
        const U64 first = le64(entry + 32);
        const U64 last = le64(entry + 40);
        if (first < last && first < vdBlocks && last < vdBlocks)
            _hasUserPartition = true;
    }
    return 0;
}

int VdDataOxu::hasBootPartition() {
    const int status = scanPartitions();
    return status != 0 ? status : _hasBootPartition;
}

int VdDataOxu::hasUserPartition() {
    const int status = scanPartitions();
    return status != 0 ? status : _hasUserPartition;
}

int VdDataOxu::isOSVD() {
    return hasUserPartition();
}

int VdDataOxu::InterpretDate(U32 seconds, KX_TIME_STAMP* timeStamp) {
    U32 days = seconds / kSecondsPerDay;
    U32 rest = seconds - days * kSecondsPerDay;
    const U32 hours = rest / 3600;
    rest -= hours * 3600;
    const U32 minutes = rest / 60;
    const U32 secs = rest % 60;
    U32 year = 2000;
    while (days > 364) {
        const bool leap = isLeapYear(year);
        if (days == 365 && leap)
            break;
        days -= leap ? 366 : 365;
        ++year;
    }
    static const U8 kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    U32 month = 0;
    while (month < 11) {
        const U32 length = kMonthDays[month] + (month == 1 && isLeapYear(year) ? 1 : 0);
        if (days < length)
            break;
        days -= length;
        ++month;
    }
    timeStamp->year = static_cast<U16>(year);
    timeStamp->month = static_cast<U8>(month + 1);
    timeStamp->day = static_cast<U8>(days + 1);
    timeStamp->hour = static_cast<U8>(hours);
    timeStamp->min = static_cast<U8>(minutes);
    timeStamp->sec = static_cast<U8>(secs);
    return 0;
}

int VdDataOxu::getVdCreatedDateTime(char* Date, char* Time) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getVdCreatedDateTime");
    int status = getKxLdInfo();
    if (status != 0 || !kxLdInfoPtr_)
        return status != 0 ? status : -1;
    const U8* page = kxLdInfoPtr_->logicalVPDPage83;
    const U32 created = U32(page[16]) << 24 | U32(page[17]) << 16 | U32(page[18]) << 8 | page[19];
    DEBUG_LOG(EVERYTHING, "VdDataOxu::getVdCreatedDateTime seconds=0x%08X", created);
    if ((created >> 24) == 0xFF) {
        std::snprintf(Date, 11, "N/A");
        std::snprintf(Time, 12, "N/A");
        return 0;
    }
    if (created == 0)
        return -1;
    KX_TIME_STAMP stamp;
    std::memset(&stamp, 0, sizeof(stamp));
    InterpretDate(created, &stamp);
    // Every 32-bit time fits "DD-MM-YYYY" and "HH:MM:SS XM"; the copies are
    // bounded by the callers' buffers all the same.
    char text[32];
    std::snprintf(text, sizeof(text), "%02d-%02d-%02d", stamp.day, stamp.month, stamp.year);
    std::snprintf(Date, 11, "%.10s", text);
    const int hour12 = stamp.hour == 0 ? 12 : stamp.hour > 12 ? stamp.hour - 12 : stamp.hour;
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d %2s", hour12, stamp.min, stamp.sec,
                  stamp.hour < 12 ? "AM" : "PM");
    std::snprintf(Time, 12, "%.11s", text);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getVdCreatedDateTime retCode = 0");
    return 0;
}
