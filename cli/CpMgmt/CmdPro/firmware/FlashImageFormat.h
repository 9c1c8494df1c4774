// Readers of controller firmware image files: the check-word tables, the
// component names and kinds, the environment-block lookup, the two header
// scans (the windowed probe scan over an open file and the word-step scan
// over an image in memory) and the version comparison. Shared by the flash
// commands and the image inspection; nothing here writes an image.
//
// Every length and offset taken from a file is checked against the file's
// own length before it is used: a scan over a damaged file stops with
// `damaged` set instead of reading outside the data or looping.
#pragma once

#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"

class FileHandle;

// The component kind a reader asks for; a kind without a name finds nothing.
enum FLASH_COMP : U8 {
    FLASH_ANY = 0,
    FLASH_APP = 1,
    FLASH_BIOS = 2,
    FLASH_BLK = 3,
    FLASH_CTLR = 4,
    FLASH_PCLI = 5,
    FLASH_RKPC = 6,
    FLASH_FSP = 7,
    FLASH_EDFF = 8,
    FLASH_CDFF = 9,
    FLASH_SDFF = 10,
    FLASH_CPLD = 11,
    FLASH_COMP_CNT = 12,
};

// The most components one in-memory scan keeps.
constexpr U32 kMaxFlashHeaders = 64;
// Images are laid out in windows of this size; the probe scan looks at four
// offsets in each.
constexpr U32 kFlashWindow = 0x10000;

// One component found in an image held in memory.
struct FlashHdrInfo {
    FLASH_HDR hdr;         // copy of the header
    FLASH_HDR* phdr;       // the header inside the image buffer
    FW_ENV_DATA* envData;  // left null by the scan; see flashimage::envBlockOf
    U32 file_offset;       // sum of the flashSize of the components accepted before
    U8* mem_location;      // the component's first byte inside the image buffer
};

namespace flashimage {

// The check words the controller flash command accepts (19), and those the
// in-memory scan recognises (those and three more, 22).
const U32* flashCheckword(U32* count);
const U32* chkWord(U32* count);
bool isFlashCheckword(U32 word);
bool isChkWord(U32 word);
// The 16 component names the in-memory scan accepts, as header name words.
const U32* appChkWord(U32* count);
// The energy-pack module codes a large-cache board no longer takes, and the
// codes that replace them.
bool isLegacyModule(const std::string& module);
bool isReplacementModule(const std::string& module);

// A header name word from four characters.
U32 nameWord(const char* four);
// The four characters of a name word.
std::string nameText(U32 word);
// The name word a kind looks for; 0 for FLASH_ANY and for kinds without one.
U32 kindName(FLASH_COMP kind);

// The version text of a header: NUL-terminated inside the header; empty when
// versionOffset does not lie inside it.
std::string versionText(const FLASH_HDR& hdr);

// Windowed probe scan over an open file of fileLength bytes: a new copy of
// the first matching header (the caller frees it) or null. *headerAt gets
// the header's file offset when given.
FLASH_HDR* findFlashHdr(FileHandle* fp, U32 fileLength, U32 flashStart, U32 flashSize,
                        FLASH_COMP findWhat, U32* headerAt = nullptr);

// What a walk over the components of a file came to.
enum class HeaderList { Found, None, Damaged };

// The component headers of a file of fileLength bytes, in file order: each
// probe scan starts flashSize bytes after the start of the one before. A
// header whose flashSize does not cover the header or ends past the file
// stops the walk as Damaged. The caller deletes the headers.
HeaderList headerList(FileHandle* fp, U32 fileLength, std::vector<FLASH_HDR*>& out);

// Environment entries of the first component of kind findWhat in the file:
// a new copy of `dataSize` bytes (delete[]), or null. A block that does not
// fit in the file sets *damaged.
char* readFlashImgEnvData(FileHandle* fp, U32 fileLength, FLASH_COMP findWhat, U32& dataSize,
                          bool* damaged);

// Word-step scan of `size` bytes at `buffer` into `out` (kMaxFlashHeaders
// entries, cleared first); the number of components found. A recognised
// header that does not fit in the data, or an accepted component whose
// flashSize is shorter than its header or runs past the end, ends the scan
// with *damaged set.
U32 scanHeadersInMem(U8* buffer, U32 size, FlashHdrInfo* out, bool* damaged);

// The environment block of a found component inside an image of `size`
// bytes at `buffer`: the block when its head and its entries lie inside the
// component and the data, else null.
FW_ENV_DATA* envBlockOf(const FlashHdrInfo& info, const U8* buffer, U32 size);

// The value of NAME=value in the block, or null. Entries are walked inside
// the block's `size` bytes; an entry whose terminating zero byte is not
// inside them never matches, so the value is always a terminated text.
const char* envGet(const char* name, const FW_ENV_DATA* block);
// The same over `size` entry bytes at `entries`.
const char* envGetIn(const char* name, const char* entries, U32 size);

// The VPD of an energy-pack component lies inside it, after the whole header.
bool vpdInside(U32 flashSize, U32 vpdOffset, U32 vpdSize);

// Compares two version texts run of digits by run of digits: positive when
// ver1 is newer, negative when older, 0 when equal. Runs are compared as
// whole numbers of any length, so 70000 is newer than 4464 and 1 is older
// than 40000. A text longer than 127 characters compares equal.
short compareVersion(const char* ver1, const char* ver2);

}  // namespace flashimage
