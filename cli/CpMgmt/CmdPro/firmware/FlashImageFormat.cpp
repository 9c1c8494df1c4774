// Readers of controller firmware image files.
#include "cli/CpMgmt/CmdPro/firmware/FlashImageFormat.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace flashimage {

namespace {

struct TableRow {
    const char* table;
    const char* value;
    const char* meaning;
};

// The families' check words, the accepted component names and the
// energy-pack module codes, as the build was given them.
const TableRow kRows[] = {
#include "cli/CpMgmt/CmdPro/firmware/gen/FlashImageTables.inc"
};

struct Tables {
    std::vector<U32> flash;  // accepted by the flash command
    std::vector<U32> scan;   // recognised by the in-memory scan: flash, then the rest
    std::vector<U32> names;
    std::vector<std::string> legacy;
    std::vector<std::string> replacement;
};

const Tables& tables() {
    static const Tables t = [] {
        Tables out;
        std::vector<U32> scanOnly;
        for (const TableRow& row : kRows) {
            const std::string table = row.table;
            if (table == "flash")
                out.flash.push_back(static_cast<U32>(std::strtoul(row.value, nullptr, 16)));
            else if (table == "scan")
                scanOnly.push_back(static_cast<U32>(std::strtoul(row.value, nullptr, 16)));
            else if (table == "name")
                out.names.push_back(nameWord(row.value));
            else if (table == "legacyModule")
                out.legacy.push_back(row.value);
            else if (table == "replacementModule")
                out.replacement.push_back(row.value);
        }
        out.scan = out.flash;
        out.scan.insert(out.scan.end(), scanOnly.begin(), scanOnly.end());
        return out;
    }();
    return t;
}

bool contains(const std::vector<U32>& list, U32 word) {
    for (U32 w : list) {
        if (w == word)
            return true;
    }
    return false;
}

bool containsText(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& t : list) {
        if (t == text)
            return true;
    }
    return false;
}

// The four probe offsets of a window.
constexpr U16 kFlashLocs[] = {0x0, 0x20, 0x2020, 0xFF80};

U32 load32(const U8* p) {
    U32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Reads `n` bytes at `offset` of the file; false unless all of them came.
bool readAt(FileHandle* fp, U64 offset, void* out, U32 n) {
    FileIO* io = FileIO::getInstance();
    if (io->fseek(fp, static_cast<long>(offset), FILE_IO_SEEK_SET) != 0)
        return false;
    return io->fread(out, 1, n, fp) == n;
}

// The file offset of the header that the first matching probe of the window
// names, when there is room for a whole header there.
bool probeWindow(FileHandle* fp, U32 fileLength, U64 window, U64* headerAt) {
    for (U16 probe : kFlashLocs) {
        const U64 at = window + probe;
        U32 word = 0;
        if (at + sizeof(word) > fileLength || !readAt(fp, at, &word, sizeof(word)))
            continue;
        if (!isFlashCheckword(word))
            continue;
        // Only the first matching probe of a window counts.
        if (at + FLASH_HDR_SIZE > fileLength)
            return false;
        *headerAt = at;
        return true;
    }
    return false;
}

// Whole-number comparison of two runs of decimal digits.
int compareRuns(const char* a, size_t na, const char* b, size_t nb) {
    while (na > 0 && *a == '0') {
        ++a;
        --na;
    }
    while (nb > 0 && *b == '0') {
        ++b;
        --nb;
    }
    if (na != nb)
        return na < nb ? -1 : 1;
    const int c = std::memcmp(a, b, na);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

size_t digitRun(const char* p) {
    size_t n = 0;
    while (p[n] >= '0' && p[n] <= '9')
        ++n;
    return n;
}

}  // namespace

const U32* flashCheckword(U32* count) {
    *count = static_cast<U32>(tables().flash.size());
    return tables().flash.data();
}

const U32* chkWord(U32* count) {
    *count = static_cast<U32>(tables().scan.size());
    return tables().scan.data();
}

bool isFlashCheckword(U32 word) {
    return contains(tables().flash, word);
}

bool isChkWord(U32 word) {
    return contains(tables().scan, word);
}

const U32* appChkWord(U32* count) {
    *count = static_cast<U32>(tables().names.size());
    return tables().names.data();
}

bool isLegacyModule(const std::string& module) {
    return containsText(tables().legacy, module);
}

bool isReplacementModule(const std::string& module) {
    return containsText(tables().replacement, module);
}

U32 nameWord(const char* four) {
    U8 bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && four; ++i) {
        bytes[i] = static_cast<U8>(four[i]);
        if (four[i] == '\0')
            break;
    }
    return load32(bytes);
}

std::string nameText(U32 word) {
    char text[4];
    std::memcpy(text, &word, sizeof(text));
    return std::string(text, sizeof(text));
}

U32 kindName(FLASH_COMP kind) {
    switch (kind) {
    case FLASH_APP:
        return nameWord("APP ");
    case FLASH_BIOS:
        return nameWord("BIOS");
    case FLASH_BLK:
        return nameWord("BTBL");
    case FLASH_CTLR:
        return nameWord("CTLR");
    case FLASH_PCLI:
        return nameWord("PCLI");
    case FLASH_RKPC:
        return nameWord("RkpC");
    case FLASH_CPLD:
        return nameWord("CPLD");
    default:
        return 0;
    }
}

std::string versionText(const FLASH_HDR& hdr) {
    if (hdr.versionOffset >= FLASH_HDR_SIZE)
        return std::string();
    const char* start = reinterpret_cast<const char*>(&hdr) + hdr.versionOffset;
    return std::string(start, strnlen(start, FLASH_HDR_SIZE - hdr.versionOffset));
}

FLASH_HDR* findFlashHdr(FileHandle* fp, U32 fileLength, U32 flashStart, U32 flashSize,
                        FLASH_COMP findWhat, U32* headerAt) {
    const U32 wanted = kindName(findWhat);
    if (findWhat != FLASH_ANY && wanted == 0)
        return nullptr;
    // Windows past the end of the file hold nothing to find.
    U64 end = static_cast<U64>(flashStart) + flashSize;
    if (end > fileLength)
        end = fileLength;
    for (U64 window = flashStart; window < end; window += kFlashWindow) {
        U64 at = 0;
        if (!probeWindow(fp, fileLength, window, &at))
            continue;
        auto* hdr = new FLASH_HDR;
        if (!readAt(fp, at, hdr, sizeof(*hdr))) {
            delete hdr;
            continue;
        }
        if (findWhat == FLASH_ANY || hdr->name == wanted) {
            if (headerAt)
                *headerAt = static_cast<U32>(at);
            return hdr;
        }
        delete hdr;
    }
    return nullptr;
}

HeaderList headerList(FileHandle* fp, U32 fileLength, std::vector<FLASH_HDR*>& out) {
    U32 start = 0;
    U32 remaining = fileLength;
    while (start < fileLength) {
        U32 at = 0;
        FLASH_HDR* hdr = findFlashHdr(fp, fileLength, start, remaining, FLASH_ANY, &at);
        if (!hdr)
            break;
        // A component must cover its own header and end inside the file, or
        // the walk would read outside the data or never advance.
        if (hdr->flashSize < FLASH_HDR_SIZE || hdr->flashSize > fileLength - at) {
            delete hdr;
            return HeaderList::Damaged;
        }
        out.push_back(hdr);
        remaining -= hdr->flashSize;
        start += hdr->flashSize;
    }
    return out.empty() ? HeaderList::None : HeaderList::Found;
}

char* readFlashImgEnvData(FileHandle* fp, U32 fileLength, FLASH_COMP findWhat, U32& dataSize,
                          bool* damaged) {
    dataSize = 0;
    const U32 wanted = kindName(findWhat);
    for (U64 window = 0; window < fileLength; window += kFlashWindow) {
        U64 at = 0;
        if (!probeWindow(fp, fileLength, window, &at))
            continue;
        FLASH_HDR hdr;
        if (!readAt(fp, at, &hdr, sizeof(hdr)))
            continue;
        if (findWhat == FLASH_ANY || wanted == 0)
            return nullptr;
        if (hdr.name != wanted)
            continue;
        // The block lies at the component's own start plus its offset.
        const U64 blockAt = at + hdr.environmentOffset;
        U32 size = 0;
        // The size is judged against the file and against the most an
        // adapter's flash holds before a byte is allocated for it, and the
        // memory asked for first: a sparse file may declare any size.
        if (blockAt + sizeof(size) > fileLength || !readAt(fp, blockAt, &size, sizeof(size)) ||
            size > fileLength - blockAt - sizeof(size) || size >= kMostImageBytes ||
            !memoryFor(static_cast<size_t>(size) + 1)) {
            if (damaged)
                *damaged = true;
            return nullptr;
        }
        // One byte more, always zero, so that no reader runs off the copy.
        auto* entries = new char[static_cast<size_t>(size) + 1]();
        if (size != 0 && !readAt(fp, blockAt + sizeof(size), entries, size)) {
            delete[] entries;
            if (damaged)
                *damaged = true;
            return nullptr;
        }
        dataSize = size;
        return entries;
    }
    return nullptr;
}

U32 scanHeadersInMem(U8* buffer, U32 size, FlashHdrInfo* out, bool* damaged) {
    std::memset(static_cast<void*>(out), 0, sizeof(FlashHdrInfo) * kMaxFlashHeaders);
    if (!buffer)
        return 0;
    U32 count = 0;
    U32 fileOffset = 0;
    bool haveWord = false;
    U32 acceptedWord = 0;
    U32 names = 0;
    const U32* accepted = appChkWord(&names);
    U64 cursor = 0;
    while (cursor + sizeof(U32) <= size && count < kMaxFlashHeaders) {
        const U32 word = load32(buffer + cursor);
        const bool recognised = haveWord ? word == acceptedWord : isChkWord(word);
        if (!recognised) {
            cursor += sizeof(U32);
            continue;
        }
        if (cursor + FLASH_HDR_SIZE > size) {
            if (damaged)
                *damaged = true;
            break;
        }
        FlashHdrInfo& e = out[count];
        e.phdr = reinterpret_cast<FLASH_HDR*>(buffer + cursor);
        std::memcpy(&e.hdr, buffer + cursor, sizeof(e.hdr));
        e.file_offset = fileOffset;
        bool known = false;
        for (U32 i = 0; i < names; ++i)
            known = known || e.hdr.name == accepted[i];
        if (!known) {
            std::memset(static_cast<void*>(&e), 0, sizeof(e));
            cursor += FLASH_HDR_SIZE;
            continue;
        }
        if (e.hdr.flashSize < FLASH_HDR_SIZE || e.hdr.flashSize > size - cursor) {
            std::memset(static_cast<void*>(&e), 0, sizeof(e));
            if (damaged)
                *damaged = true;
            break;
        }
        e.mem_location = buffer + cursor;
        cursor += e.hdr.flashSize;
        fileOffset += e.hdr.flashSize;
        if (!haveWord) {
            acceptedWord = word;
            haveWord = true;
        }
        ++count;
    }
    return count;
}

FW_ENV_DATA* envBlockOf(const FlashHdrInfo& info, const U8* buffer, U32 size) {
    if (!info.mem_location || !buffer || info.mem_location < buffer ||
        info.mem_location >= buffer + size)
        return nullptr;
    const U32 start = static_cast<U32>(info.mem_location - buffer);
    U32 length = info.hdr.flashSize;
    if (length > size - start)
        length = size - start;
    const U32 at = info.hdr.environmentOffset;
    if (length < sizeof(U32) || at > length - sizeof(U32))
        return nullptr;
    const U32 entries = load32(info.mem_location + at);
    if (entries > length - at - sizeof(U32))
        return nullptr;
    return reinterpret_cast<FW_ENV_DATA*>(info.mem_location + at);
}

const char* envGetIn(const char* name, const char* entries, U32 size) {
    if (!name || !entries)
        return nullptr;
    const size_t length = std::strlen(name);
    U32 pos = 0;
    while (pos < size && entries[pos] != '\0') {
        const char* entry = entries + pos;
        const void* end = std::memchr(entry, '\0', size - pos);
        if (!end)
            return nullptr;
        const size_t entryLength = static_cast<const char*>(end) - entry;
        if (entryLength > length && std::memcmp(entry, name, length) == 0 &&
            entry[length] == '=')
            return entry + length + 1;
        pos += static_cast<U32>(entryLength) + 1;
    }
    return nullptr;
}

const char* envGet(const char* name, const FW_ENV_DATA* block) {
    if (!block)
        return nullptr;
    return envGetIn(name, block->data, block->size);
}

bool vpdInside(U32 flashSize, U32 vpdOffset, U32 vpdSize) {
    return vpdOffset >= FLASH_HDR_SIZE && vpdOffset <= flashSize && vpdSize <= flashSize - vpdOffset;
}

short compareVersion(const char* ver1, const char* ver2) {
    const char* p1 = ver1 ? ver1 : "";
    const char* p2 = ver2 ? ver2 : "";
    constexpr size_t kLongest = 127;
    if (strnlen(p1, kLongest + 1) > kLongest || strnlen(p2, kLongest + 1) > kLongest)
        return 0;
    short tie = 0;
    for (;;) {
        const size_t n1 = digitRun(p1);
        const size_t n2 = digitRun(p2);
        const bool end1 = p1[n1] == '\0';
        const bool end2 = p2[n2] == '\0';
        if (end1 && !end2)
            tie = -1;
        else if (!end1 && end2)
            tie = 1;
        const int diff = compareRuns(p1, n1, p2, n2);
        if (diff != 0)
            return static_cast<short>(diff);
        if (end1 || end2)
            return tie;
        // One separator character of each text.
        p1 += n1 + 1;
        p2 += n2 + 1;
    }
}

}  // namespace flashimage
