// The manufacturing pages an NVDATA downgrade would lose, for both access
// libraries: every page whose NVRAM copy differs from its default is kept in
// memory and in a backup file before the persistent region is cleaned, and
// written back after the new firmware runs. The state is the controller's
// own, so two adapters flashed at once keep apart. The file is created
// afresh (never over a name that is there, never through a link), private to
// the user, and on disk before the caller erases anything; a file that could
// not be written whole is removed and the store fails.
#include "hbalib/src/core/QjMfgBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/KxMpiFwDownload.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

constexpr U32 kBufferBytes = 65536;
// Width of a tag and of a number field alike. A backup is the start tag, the page records, then
// the end tag. A record is page start tag, page number, size, page bytes, page end tag, so it
// takes 32 bytes beyond its page: 132 for a page of 100.
constexpr U32 kTag = 8;
constexpr const char* kStartTag = "<$#ST#$>";
constexpr const char* kEndTag = "<$#ED#$>";
constexpr const char* kPageStartTag = "<$#PS#$>";
constexpr const char* kPageEndTag = "<$#PE#$>";
constexpr U8 kManufacturingPage = 9;
constexpr U8 kReadDefault = 5, kReadNvram = 6, kWriteNvram = 4;
constexpr const char* kDummyName = "DmyName_SaveCnfig.dat";
// Names tried beside the chosen one when it is taken: "<name>_1.dat" on.
constexpr int kMostSuffixes = 999;

// The record is made on first use and held by pointer, so the reference stays good when other
// controllers are added to the table. The lock covers the lookup alone; work on the record itself
// is not serialised here, so one controller's store and restore must not overlap.
MfgBackupRecord& backupOf(QJMfgBackupContext& cx, U32 ctrlId) {
    std::lock_guard<std::mutex> lock(cx.mutex);
    std::unique_ptr<MfgBackupRecord>& b = cx.backups[ctrlId];
    if (!b)
        b = std::make_unique<MfgBackupRecord>();
    return *b;
}

// Frees whatever p holds at scope end, so a buffer put in its place through &b.p is released too.
// It must come from the malloc family.
struct PageBuffer {
    U8* p = nullptr;
    ~PageBuffer() { std::free(p); }
};

}  // namespace

// Reads eight bytes whatever they hold, so the caller makes sure beforehand that they lie inside
// its buffer.
bool QJCheckTag(const U8* bytes, const char* tag) { return std::memcmp(bytes, tag, kTag) == 0; }

// 1 when the pages are equal, 0 at the first differing byte, whose offset is logged. A length of 0
// counts as equal.
U32 QJComparePageData(QJLogFn log, const U8* a, const U8* b, U32 length) {
    for (U32 i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            log(2, "%s: Mismatch at page length 0x%x", "ComparePageData", i);
            return 0;
        }
    }
    return 1;
}

namespace {

// The size of manufacturing page `page` (0 with the status when it cannot
// be had).
U32 manPageSize(QJMfgBackupContext& cx, U32 ctrlId, U8 page, U32* size) {
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = kManufacturingPage;
    rec.request.config.Header.PageNumber = page;
    const U32 rval = cx.hooks.getConfigPageSize(&rec);
    *size = rval == 0 ? rec.dataLen : 0;
    return rval;
}

}  // namespace

// Reads through a buffer of its own and touches the caller's only once the read succeeded. A page
// shorter than asked is filled up with zeros: with length 100 and 60 bytes read, the last 40 are
// zero, so comparing two copies never meets stale bytes.
U32 QJReadManPage(QJMfgBackupContext& cx, U32 ctrlId, U8 page, U32 length, U8 action, U8* buffer) {
    PageBuffer b;
    // One byte at least is asked for, so that a null pointer means a failed allocation even for
    // length 0.
    b.p = static_cast<U8*>(qjcore::QJZeroAlloc(length ? length : 1));
    if (b.p == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 real = 0;
    const U32 rval = QJReadPage(cx.hooks.channel(), ctrlId, kManufacturingPage, page, 0, 0, length, action, &b.p,
                                        &real);
    if (rval != 0)
        return rval;
    std::memset(buffer, 0, length);
    std::memcpy(buffer, b.p, std::min(real, length));
    return 0;
}

// Asks for the page's size first and reuses that same record for the write, replacing the length
// with the caller's. The caller's buffer is changed as well: its second byte takes the new length.
U32 QJWriteManPage(QJMfgBackupContext& cx, U32 ctrlId, U8 page, U32 length, U8* buffer) {
    if (length < 4)
        return QJ_STATUS_INVALID_PARAMETER;
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = kManufacturingPage;
    rec.request.config.Header.PageNumber = page;
    U32 rval = cx.hooks.getConfigPageSize(&rec);
    if (rval != 0)
        return rval;
    // The header counts in units of four bytes, so 100 bytes become 25. The page's own header in
    // the buffer must say the same as the request.
    rec.request.config.Header.PageLength = U8(length / 4);
    buffer[1] = U8(length / 4);
    rec.pData = buffer;
    rec.dataLen = length;
    rec.direction = 1;
    return cx.hooks.writeConfigPage(&rec, kWriteNvram);
}

// Names the file after the adapter's 64-bit WWID, read from the hook's page 5, or takes the fixed
// name when that page cannot be had. The name need not be unique: writeBackupFile adds a suffix
// when it is taken.
void QJGenerateSaveFileName(QJMfgBackupContext& cx, U32 ctrlId) {
    static const char* const fn = "GenerateSaveFileName";
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    U8* page = static_cast<U8*>(qjcore::QJZeroAlloc(32));
    U32 length = 0;
    const U32 rval = page != nullptr ? cx.hooks.manPage5(ctrlId, &page, &length) : QJ_STATUS_MEMORY_ALLOC_FAILED;
    // The WWID fills bytes 16 to 23, so a page below 24 bytes does not hold it whole.
    if (rval != 0 || page == nullptr || length < 24) {
        b.fileName = kDummyName;
    } else {
        const U64 wwid = GetField<U64>(page, 16);
        char name[32];
        // The low half loses its top four bits, so its first digit is 0: 0x1122334455667788 gives
        // "1122334405667788.dat". Changing this pattern changes the names users find on disk.
        std::snprintf(name, sizeof name, "%08x%08x.dat", U32(wwid >> 32), U32(wwid) & 0x0FFFFFFF);
        b.fileName = name;
    }
    std::free(page);
    cx.hooks.log(2, "%s: Backup file name %s", fn, b.fileName.c_str());
}

// Appends one record for a page whose NVRAM copy differs from its default; a page equal to its
// default needs no saving. The buffer must have been prepared by QJSaveManPages, and b.length is
// its write position, moved on once the record is complete.
void QJCompareManPageToSave(QJMfgBackupContext& cx, U32 ctrlId, U8 page) {
    static const char* const fn = "CompareManPageToSave";
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    if (b.buffer.size() != kBufferBytes || b.length < kTag)
        return;  // no backup being built
    U32 size = 0;
    const U32 rval = manPageSize(cx, ctrlId, page, &size);
    if (rval != 0 || size == 0) {
        cx.hooks.log(2, "%s: Returning without saving the Manpage pageNumber = 0x%x length = 0x%x rval = 0x%x", fn,
                 page, size, rval);
        return;
    }
    std::vector<U8> nvram(size), defaults(size);
    if (QJReadManPage(cx, ctrlId, page, size, kReadNvram, nvram.data()) != 0 ||
        QJReadManPage(cx, ctrlId, page, size, kReadDefault, defaults.data()) != 0)
        return;
    cx.hooks.hexDump("NVRAM page", nvram.data(), size);
    cx.hooks.hexDump("Default page", defaults.data(), size);
    if (QJComparePageData(cx.hooks.log, nvram.data(), defaults.data(), size) == 1)
        return;
    // The record and the end tag behind it must fit the buffer.
    const U64 record = 4 * U64(kTag) + size;
    // The eight bytes held back are what lets QJSaveManPages append the end tag without a check. A
    // record of 132 bytes still fits at position 65396 and no later.
    if (b.length + record + kTag > kBufferBytes) {
        cx.hooks.log(4, "%s: Man page %d (len %d) would overflow gfilebuffer; skipping", fn, page, size);
        return;
    }
    char* at = reinterpret_cast<char*>(b.buffer.data() + b.length);
    std::memcpy(at, kPageStartTag, kTag);
    char digits[32];  // the size is below the buffer's, so both fields take 8 digits
    // Page 5 of 100 bytes gives "0000000500000100". The restore cuts this text into two fields of
    // eight, so the widths must stay equal to kTag; the terminating zero is not copied.
    std::snprintf(digits, sizeof digits, "%08d%08u", page, size);
    std::memcpy(at + kTag, digits, 2 * kTag);
    std::memcpy(at + 3 * kTag, nvram.data(), size);
    std::memcpy(at + 3 * kTag + size, kPageEndTag, kTag);
    b.length += U32(record);
}

namespace {

// Writes the backup to a new file beside the chosen name: false when a file
// was made but could not be written whole (it is removed then); *written is
// the name written, "" when no file could be created.
bool writeBackupFile(QJMfgBackupContext& cx, const MfgBackupRecord& b, std::string* written) {
    static const char* const fn = "SaveManPages";
    written->clear();
    // Drops the four characters of ".dat", so a second backup under the fixed name becomes
    // "DmyName_SaveCnfig_1.dat".
    const std::string stem = b.fileName.size() > 4 ? b.fileName.substr(0, b.fileName.size() - 4) : b.fileName;
    int fd = -1;
    std::string name;
    for (int n = 0; n <= kMostSuffixes && fd < 0; ++n) {
        name = n == 0 ? b.fileName : stem + "_" + std::to_string(n) + ".dat";
        // O_EXCL answers EEXIST for a name already there, a link included, and the loop moves to
        // the next suffix. Another error, such as a directory that cannot be written, would meet
        // the next name too, so it ends the search.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        cx.hooks.log(4, "%s: Could not create the backup file %s, errno = 0x%x", fn, name.c_str(), errno);
        // Having no file is not a failure of the store, which goes on with the copy in memory. The
        // empty *written keeps later steps from reporting or deleting a file.
        return true;
    }
    ::fchmod(fd, 0600);
    U32 done = 0;
    // A write may take less than it was given, so the loop goes on from the bytes done. An
    // interrupted call is repeated; another error or a count of zero leaves done short, which
    // marks the file as not whole.
    while (done < b.length) {
        const ssize_t n = ::write(fd, b.buffer.data() + done, b.length - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        done += U32(n);
    }
    // The sync is tried only when the bytes are all written, and its failure counts like a short
    // write, since the caller erases the region relying on this file.
    const bool whole = done == b.length && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole) {
        cx.hooks.log(8, "%s: fwrite Failed to write", fn);
        ::unlink(name.c_str());
        return false;
    }
    *written = name;
    return true;
}

}  // namespace

// Builds the backup in b.buffer and then writes it to disk. Returns 1 also when no file could be
// created, and 0 when a file was begun but not completed; b.written tells the first two outcomes
// apart.
U32 QJSaveManPages(QJMfgBackupContext& cx, U32 ctrlId) {
    static const char* const fn = "SaveManPages";
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    QJGenerateSaveFileName(cx, ctrlId);
    // QJCompareManPageToSave takes a buffer of exactly this size, with the start tag counted in
    // b.length, as the sign that a backup is being built. Both must be set before the page loop.
    b.buffer.assign(kBufferBytes, ' ');
    std::memcpy(b.buffer.data(), kStartTag, kTag);
    b.length = kTag;
    // Pages are numbered from 0 up to, but not including, this limit, so 63 is the highest page
    // looked at.
    const U32 pages = std::min<U32>(cx.hooks.maxManPage(), 64);
    for (U32 page = 0; page < pages; ++page)
        QJCompareManPageToSave(cx, ctrlId, U8(page));
    std::memcpy(b.buffer.data() + b.length, kEndTag, kTag);
    b.length += kTag;
    cx.hooks.log(2, "%s: Backup of 0x%x bytes", fn, b.length);
    return writeBackupFile(cx, b, &b.written) ? 1 : 0;
}

// Puts one saved page back, 1 when it was written. The size is asked anew because the firmware now
// running may lay the page out differently from the one that was saved.
U32 QJCheckIfPageExistsAndRestore(QJMfgBackupContext& cx, U32 ctrlId, const U8* bytes, U8 page, U32 length) {
    static const char* const fn = "CheckIfPageExistsAndRestore";
    U32 size = 0;
    if (manPageSize(cx, ctrlId, page, &size) != 0 || size < 2) {
        cx.hooks.log(8, "%s: CheckIfPageExistsAndRestore : Error for page %2d. Going for next page if any.", fn, page);
        return 0;
    }
    std::vector<U8> current;
    try {
        current.assign(size, 0);
    } catch (const std::bad_alloc&) {
        cx.hooks.log(8, "%s: CheckIfPageExistsAndRestore : Could not allocate memory for Manufacturing page %2d Restored",
                 fn, page);
        return 0;
    }
    if (QJReadManPage(cx, ctrlId, page, size, kReadNvram, current.data()) != 0) {
        cx.hooks.log(8, "%s: CheckIfPageExistsAndRestore : Manufacturing page %2d Does not exist", fn, page);
        return 0;
    }
    // Only the part both layouts share is written. A page saved with 100 bytes and now 80 long
    // gets the first 80; one now 120 long is written with length 100.
    const U32 n = std::min(size, length);
    std::memcpy(current.data(), bytes, n);
    if (QJWriteManPage(cx, ctrlId, page, n, current.data()) != 0) {
        cx.hooks.log(8, "%s: CheckIfPageExistsAndRestore : Manufacturing page %2d Not Restored", fn, page);
        return 0;
    }
    cx.hooks.log(2, "%s: CheckIfPageExistsAndRestore : Manufacturing page %2d Restored", fn, page);
    return 1;
}

// Walks the copy in memory, not the file, and writes back the pages it finds. A page that fails
// does not stop the walk, so the others still go back, but the result is then 0.
U32 QJRestoreManPages(QJMfgBackupContext& cx, U32 ctrlId) {
    static const char* const fn = "RestoreManPages";
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    if (!b.hasSaved || b.saved.size() <= kTag) {
        cx.hooks.log(8, "%s: Buffer To Restore Do Not Have Valid Restore File Tag ", fn);
        return 0;
    }
    const U8* copy = b.saved.data();
    const U64 size = b.saved.size();
    if (!QJCheckTag(copy, kStartTag))
        return 1;
    bool everyPage = true;
    U64 at = kTag;
    while (at + kTag <= size) {
        if (QJCheckTag(copy + at, kEndTag)) {
            cx.hooks.log(2, "%s: Reached end of file buffer", fn);
            break;
        }
        // Bytes that start no tag are stepped over one at a time until the next tag is found,
        // which lets the walk go on after a damaged record.
        if (!QJCheckTag(copy + at, kPageStartTag)) {
            ++at;
            continue;
        }
        char number[kTag + 1] = {}, length[kTag + 1] = {};
        U32 page = 0, pageSize = 0;
        if (at + 3 * kTag > size) {
            everyPage = false;
            break;
        }
        std::memcpy(number, copy + at + kTag, kTag);
        std::memcpy(length, copy + at + 2 * kTag, kTag);
        // The number must fit the one-byte page field. A record whose fields cannot be read is
        // given up, and the search for a tag resumes behind its start tag.
        if (!QJConvertDec(cx.hooks.log, number, &page) || !QJConvertDec(cx.hooks.log, length, &pageSize) || page > 0xFF) {
            everyPage = false;
            at += 9;
            continue;
        }
        cx.hooks.log(2, "%s: RestoreManPages : pgnum = 0x%x, pgsize = 0x%x", fn, page, pageSize);
        // The record's page and its end tag must lie in the copy.
        const U64 end = at + 3 * kTag + pageSize;
        // The sum is 64 bits wide, so a large size field cannot wrap round and pass. For a
        // 100-byte page recorded at offset 8, end is 8 + 24 + 100 = 132, and the next record
        // starts at 140.
        if (end + kTag > size) {
            cx.hooks.log(8, "%s: Page %u runs past the backup", fn, page);
            everyPage = false;
            break;
        }
        if (QJCheckTag(copy + end, kPageEndTag)) {
            if (QJCheckIfPageExistsAndRestore(cx, ctrlId, copy + at + 3 * kTag, U8(page), pageSize) != 1)
                everyPage = false;
        } else {
            everyPage = false;
        }
        at = end + kTag;
    }
    // The copy serves once: it is dropped whether or not the pages all went back, so another
    // restore needs a new store first.
    b.saved.clear();
    b.hasSaved = false;
    if (cx.hooks.logUpdateCompleted)
        cx.hooks.log(2, "%s: Manufacturing Pages Update Completed.", fn);
    return everyPage ? 1 : 0;
}

// Forgets the controller's backup but leaves its file on disk. Needed before a fresh store, which
// is refused while hasSaved is set.
void QJClearMfgPageBackup(QJMfgBackupContext& cx, U32 ctrlId) {
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    b.buffer.clear();
    b.length = 0;
    b.fileName.clear();
    b.written.clear();
    b.saved.clear();
    b.hasSaved = false;
}

std::string QJMfgPageBackupFile(QJMfgBackupContext& cx, U32 ctrlId) { return backupOf(cx, ctrlId).written; }

U32 QJStoreOrRestoreConfigPage(QJMfgBackupContext& cx, U32 ctrlId, U8 operation) {
    static const char* const fn = "StoreOrRestoreConfigPage";
    MfgBackupRecord& b = backupOf(cx, ctrlId);
    if (operation == QJ_MFG_PAGES_STORE) {
        // A second store is refused, so pages read after an erase cannot replace the ones saved
        // before it.
        if (b.hasSaved)
            return 0;
        if (QJSaveManPages(cx, ctrlId) == 0) {
            cx.hooks.log(8, "%s: Saving Manufacturing Pages failed!", fn);
            return 0;
        }
        if (b.length > kBufferBytes) {
            cx.hooks.log(8, "%s: gcurBufOffset exceeds MAX_BUFFER_SAVE_CONFIG_FILE", fn);
            return 0;
        }
        try {
            b.saved.assign(b.buffer.begin(), b.buffer.begin() + b.length);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        b.hasSaved = true;
        return 1;
    }
    if (operation != QJ_MFG_PAGES_RESTORE)
        return 0;
    if (!b.hasSaved) {
        // Nothing was saved, so nothing is owed back.
        cx.hooks.log(2, "%s: No Manufacturing Pages to restore.", fn);
        return 1;
    }
    cx.hooks.log(2, "%s: Restoring Manufacturing Pages.", fn);
    const U32 rval = QJRestoreManPages(cx, ctrlId);
    // The adapter is reset only when the pages were all restored. The outcome of that reset is
    // logged and does not change the result, which speaks for the pages alone.
    if (rval == 1) {
        cx.hooks.log(2, "%s: Restored Manufacturing Pages. Resetting Adapter...", fn);
        if (cx.hooks.restoreWaitMs != 0)
            Sleep(cx.hooks.restoreWaitMs);
        if (cx.hooks.reset(ctrlId) == 0)
            cx.hooks.log(2, "%s: Adapter Successfully Reset.", fn);
        else
            cx.hooks.log(8, "%s: Adapter Reset Failed!", fn);
    } else {
        cx.hooks.log(8, "%s: Restoring Manufacturing Pages failed!", fn);
    }
    return rval;
}


int QJCharToInt(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// True only when the whole text was read. When it stops at another character, *value keeps what
// came before, so "12 " gives 12 and false; an empty or too large number leaves 0.
bool QJConvertDec(QJLogFn log, const char* text, U32* value) {
    static const char* const fn = "ConvertDec";
    *value = 0;
    if (text == nullptr || *text == '\0')
        return false;
    U32 v = 0;
    const char* c = text;
    for (; *c != '\0'; ++c) {
        const int d = QJCharToInt(*c);
        if (d < 0)
            break;
        // Worked out in 64 bits to see the overflow before it is stored: "4294967296" reaches
        // 429496729 * 10 + 6, one above the limit, and is refused.
        const U64 next = U64(v) * 10 + U64(d);
        if (next > 0xFFFFFFFFull) {
            log(8, "%s: Value Overwrapped", fn);
            return false;
        }
        v = U32(next);
    }
    *value = v;
    return *c == '\0';
}

namespace {

// Tells the user where the saved pages are, for the ends where they may still be needed. Silent
// when no file was written.
void keepBackupFile(const QJDowngradeSteps& s, U32 ctrlId) {
    QJMfgBackupContext& cx = s.backups();
    const std::string file = QJMfgPageBackupFile(cx, ctrlId);
    if (!file.empty())
        cx.hooks.log(8, "DownloadFirmware: Manufacturing pages kept in the file = %s%s", file.c_str(), s.lineEnd);
}

U32 resetAdapter(const QJDowngradeSteps& s, U32 ctrlId) {
    const QJMfgBackupHooks& h = s.backups().hooks;
    const U32 rval = h.reset(ctrlId);
    if (rval == 0)
        h.log(2, "DownloadFirmware: Adapter Successfully Reset.%s", s.lineEnd);
    else
        h.log(8, "DownloadFirmware: Adapter Reset Failed!%s", s.lineEnd);
    return rval;
}

}  // namespace

// A file that cannot be removed is logged and nothing more, so a finished download does not fail
// over it.
void QJDeleteBackupFile(QJMfgBackupContext& cx, U32 ctrlId, const QJBackupFileTexts& t) {
    const std::string file = QJMfgPageBackupFile(cx, ctrlId);
    if (file.empty())
        return;
    cx.hooks.log(2, t.deleting, file.c_str());
    if (::unlink(file.c_str()) != 0)
        cx.hooks.log(8, t.unlinkFailed, errno);
    else
        cx.hooks.log(2, t.deleted);
}

// Runs in a fixed order: store the pages, erase the region, download, reset, restore. Once the
// erase has succeeded, both a failed and a finished download lead to the restore; a failed erase
// returns without one.
U32 QJDownloadFirmwareKeepingPages(const QJDowngradeSteps& s, U32 ctrlId, const U8* image, U32 length) {
    const char* const nl = s.lineEnd;
    QJMfgBackupContext& cx = s.backups();
    const QJLogFn log = cx.hooks.log;
    // A copy left from an earlier run would make the store below refuse, and its pages may no
    // longer be the board's.
    QJClearMfgPageBackup(cx, ctrlId);
    bool stored = false;
    // With no pages to look at, nothing is stored, and stored stays false so that the later
    // restores are skipped.
    if (cx.hooks.maxManPage() != 0) {
        // Nothing is erased without a backup of what the erase takes.
        if (QJStoreOrRestoreConfigPage(cx, ctrlId, QJ_MFG_PAGES_STORE) != 1) {
            log(8, "DownloadFirmware: Saving the manufacturing pages failed; nothing erased%s", nl);
            return QJ_STATUS_INVALID_PARAMETER;
        }
        stored = true;
    }
    log(2, "DownloadFirmware: Erasing Persistent Configuration Pages Region...%s", nl);
    log(2, "DownloadFirmware: Do Not Power Off Or Unplug Your Computer%s", nl);
    U32 rval = s.toolboxClean(ctrlId, KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES);
    if (rval != 0) {
        log(8, "DownloadFirmware: Failed Erase Persistent region%s", nl);
        keepBackupFile(s, ctrlId);
        return rval;
    }
    const U32 download = s.download(ctrlId, KX_MPI2_FW_DOWNLOAD_ITYPE_FW, image, length, 0);
    // For a library that accepts this answer, the firmware counts as written: the reset and the
    // restore still run, and the caller gets the status at the end.
    const bool powerCycle = s.powerCycleAnswer && download == QJ_STATUS_FLASH_NEEDS_POWER_CYCLE;
    if (download != 0 && !powerCycle) {
        // The region is erased: the board's pages go back before failing
        // (the restore resets the adapter once more when it wrote them).
        log(8, "DownloadFirmware: Firmware Download Failed retVal 0x%x %s", download, nl);
        resetAdapter(s, ctrlId);
        // A failed restore is logged, but the caller still gets the download's status, the first
        // cause.
        if (stored && QJStoreOrRestoreConfigPage(cx, ctrlId, QJ_MFG_PAGES_RESTORE) != 1)
            log(8, "DownloadFirmware: Restoring Manufacturing Pages failed!%s", nl);
        keepBackupFile(s, ctrlId);
        return download;
    }
    log(2, "DownloadFirmware: Downgrading of the Firmware is completed succesfully%s", nl);
    // A failed reset does not stop the restore; its status is kept and returned at the end if the
    // pages went back.
    rval = resetAdapter(s, ctrlId);
    // The file is named and left in place here, since the copy in memory may already be gone.
    if (stored && QJStoreOrRestoreConfigPage(cx, ctrlId, QJ_MFG_PAGES_RESTORE) != 1) {
        log(8, "DownloadFirmware: Restoring Manufacturing Pages failed!%s", nl);
        keepBackupFile(s, ctrlId);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // Reached only with the pages restored or none stored, so the file is no longer needed. A null
    // deleteBackup leaves it on disk.
    if (s.deleteBackup != nullptr)
        QJDeleteBackupFile(cx, ctrlId, *s.deleteBackup);
    // The power-cycle answer goes before the reset's status, so a failed reset is then seen only
    // in the log.
    return powerCycle ? download : rval;
}

}  // namespace qjcore
