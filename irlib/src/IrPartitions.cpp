/*
 * Turns the start of a disk into the tool's partition record, for a classic boot-record table as
 * well as a GUID table. ReadPartitionTable takes the boot record through a cursor over the image,
 * and the type byte of its first entry decides which parser runs. The GPT parser goes on reading
 * with the same cursor, so the reader it gets must already stand just past the boot record. Both
 * parsers count the used entries they find but describe only those that fit the caller's record,
 * so a count above the room tells the caller to come back with a larger one.
 */
#include "irlib/src/IrPartitions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

namespace {

constexpr U32 kMbrTable = 446;
constexpr U32 kMbrEntries = 4;
constexpr U32 kMbrEntryBytes = 16;
constexpr U32 kGptHeaderBytes = 512;
constexpr U32 kGptBlock = 512;
constexpr U32 kGptEntryBytes = 128;
constexpr U32 kGptCountAt = 80;
constexpr U32 kGptEntrySizeAt = 84;
constexpr U8 kEspGuid[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                             0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};

// Needs a size of at least the head, since the subtraction is unsigned and would wrap; both
// parsers refuse smaller sizes first. With 1000 bytes, (1000 - 8) / 112 gives 8 whole entries.
U32 room(U32 size) { return (size - QJ_PARTITION_INFO_HEAD_SIZE) / sizeof(QJ_PARTITION_DETAILS_T); }

QJ_PARTITION_DETAILS_T* details(QJ_PARTITION_INFO_T* info, U32 i) {
    return reinterpret_cast<QJ_PARTITION_DETAILS_T*>(reinterpret_cast<U8*>(info) + QJ_PARTITION_INFO_HEAD_SIZE) + i;
}

// One GPT entry into the next details, while there is room.
void describeGptEntry(const U8* entry, QJ_PARTITION_INFO_T* info, U32 size) {
    // Counted before the room check, so partitionCount is the number found and may exceed the
    // number described.
    const U32 n = info->partitionCount++;
    if (n >= room(size))
        return;
    QJ_PARTITION_DETAILS_T d;
    std::memset(&d, 0, sizeof d);
    d.bootIndicator = std::memcmp(entry, kEspGuid, sizeof kEspGuid) == 0 ? 1 : 0;
    d.systemId = 0xEE;
    const U64 first = qjcore::GetField<U64>(entry, 32);
    const U64 last = qjcore::GetField<U64>(entry, 40);
    // Both block addresses are inclusive: 2048 to 4095 is 2048 sectors, which the shift by 11
    // turns into 1 MB. A last address before the first gives 0 instead of wrapping.
    d.numSectors = last >= first ? last - first + 1 : 0;
    d.sizeInMB = d.numSectors >> 11;
    std::memcpy(d.guid, entry, sizeof d.guid);
    std::memcpy(d.name, entry + 56, sizeof d.name);
    std::memcpy(details(info, n), &d, sizeof d);
}

struct Image {
    const U8* bytes;
    size_t length;
    size_t at;
};

bool readImage(void* context, U8* buffer, size_t length) {
    Image* image = static_cast<Image*>(context);
    // The position is compared first so that the subtraction cannot wrap. A refused read copies
    // nothing and leaves the position where it was.
    if (image->at > image->length || image->length - image->at < length)
        return false;
    std::memcpy(buffer, image->bytes + image->at, length);
    image->at += length;
    return true;
}

}  // namespace

U32 ProcessMBRPartition(const U8* bootRecord, QJ_PARTITION_INFO_T* info, U32 size) {
    if (size < QJ_PARTITION_INFO_HEAD_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    info->partitionStyle = QJ_PARTITION_STYLE_MBR;
    info->partitionCount = 0;
    // Described from the used entries, so that a table whose first entry is
    // empty still shows the active partition behind it.
    for (U32 i = 0; i < kMbrEntries; ++i) {
        // Entries lie 16 bytes apart, so the second starts at 446 + 16 = 462, with its type at
        // byte 4 and its sector count at byte 12.
        const U8* entry = bootRecord + kMbrTable + i * kMbrEntryBytes;
        const U32 sectors = qjcore::GetField<U32>(entry, 12);
        if (sectors == 0)
            continue;
        const U32 n = info->partitionCount++;
        // Goes on instead of stopping, so used entries behind a full record are still counted.
        if (n >= room(size))
            continue;
        QJ_PARTITION_DETAILS_T d;
        std::memset(&d, 0, sizeof d);
        d.bootIndicator = entry[0] == 0x80 ? 1 : 0;
        d.systemId = entry[4];
        d.numSectors = sectors;
        d.sizeInMB = d.numSectors >> 11;
        std::memcpy(details(info, n), &d, sizeof d);
    }
    return 0;
}

U32 ProcessGPTPartition(QJDiskReadFn read, void* context, QJ_PARTITION_INFO_T* info, U32 size) {
    if (size < QJ_PARTITION_INFO_HEAD_SIZE)
        return QJ_STATUS_INVALID_DATA_SIZE;
    std::vector<U8> header(kGptHeaderBytes, 0);
    if (!read(context, header.data(), header.size())) {
        DebugLog("ProcessGPTPartition: Failed to read GPT Header\n");
        info->partitionStyle = QJ_PARTITION_STYLE_GPT;
        info->partitionCount = 0;
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    if (std::memcmp(header.data(), "EFI PART", 8) != 0) {
        DebugLog("ProcessGPTPartition: Invalid GPT, Partition table header signature is wrong\n");
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    info->partitionStyle = QJ_PARTITION_STYLE_GPT;
    info->partitionCount = 0;
    const U32 count = qjcore::GetField<U32>(header.data(), kGptCountAt);
    const U32 entrySize = qjcore::GetField<U32>(header.data(), kGptEntrySizeAt);
    if (count == 0)
        return 0;
    // These bounds come before the allocation and limit the table to 4096 * 4096 bytes, 16 MB. The
    // multiple of 128 also guarantees that the fields describeGptEntry reads lie inside the entry.
    if (count > QJ_GPT_MAX_ENTRIES || entrySize == 0 || entrySize % kGptEntryBytes != 0 ||
        entrySize > QJ_GPT_MAX_ENTRY_SIZE) {
        DebugLog("ProcessGPTPartition: Invalid GPT, %u entries of %u bytes\n", count, entrySize);
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    }
    // The entries follow the header, whole blocks of them.
    const U64 bytes = U64(count) * entrySize;
    // Rounded up to whole blocks: 128 entries of 128 bytes are 16384 bytes, or 32 blocks, while 5
    // entries are 640 bytes and take 2.
    const U64 blocks = (bytes + kGptBlock - 1) / kGptBlock;
    std::vector<U8> table(size_t(blocks * kGptBlock), 0);
    for (U64 b = 0; b < blocks; ++b) {
        if (!read(context, table.data() + b * kGptBlock, kGptBlock)) {
            DebugLog("ProcessGPTPartition: Failed to read GPT Entry... block read #%d\n", int(b));
            info->partitionCount = 0;
            return QJ_STATUS_PARTITION_TABLE_INVALID;
        }
    }
    static const U8 unused[16] = {};
    for (U32 i = 0; i < count; ++i) {
        // Steps by the header's entry size, not by 128, so larger entries are walked correctly;
        // only their first 128 bytes are described.
        const U8* entry = table.data() + size_t(i) * entrySize;
        // An unused entry has a type GUID of all zeros.
        if (std::memcmp(entry, unused, sizeof unused) != 0)
            describeGptEntry(entry, info, size);
    }
    return 0;
}

U32 ReadPartitionTable(const U8* image, size_t length, QJ_PARTITION_INFO_T* info, U32 size) {
    Image disk{image, length, 0};
    U8 boot[QJ_BOOT_RECORD_BYTES] = {};
    if (!readImage(&disk, boot, sizeof boot))
        return QJ_STATUS_PARTITION_TABLE_INVALID;
    // Byte 450 is the type byte of the first entry, 446 + 4. A 0xEE type in a later entry does not
    // select the GPT parser.
    if (boot[QJ_MBR_FIRST_TYPE_BYTE] == 0xEE)
        return ProcessGPTPartition(readImage, &disk, info, size);
    return ProcessMBRPartition(boot, info, size);
}

}  // namespace qjir
