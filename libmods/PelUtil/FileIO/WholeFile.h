// Whole files through the file service: a file read with a bound on its size
// that holds however the file changes while it is read, and a file written
// so that its name only ever shows a complete file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class FileHandle;
namespace namedfile {
class Place;
}

enum class WholeFileRead {
    kRead,        // the file's bytes are in the vector
    kCannotOpen,  // nothing was read
    kTooLarge,    // the file holds more than the bound; nothing is handed over
};

// The whole regular file `path` into *out when it holds at most maxBytes
// bytes (anything else at the name is refused before it is opened, so
// nothing waits on a FIFO). The bound is kept by the read itself, not by a
// size looked up beforehand, so a file that grows meanwhile is still held
// to it.
WholeFileRead readWholeFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out);

// The most an adapter's flash holds, of any family the tool serves: an
// image file larger than this cannot be flashed or inspected, and is
// refused by its size before any of it is read into memory.
constexpr size_t kMostImageBytes = size_t(128) << 20;

// Whether `bytes` of memory can be had now. The tool's allocator ends the
// run when memory runs out, which would leave the XML document unended: a
// buffer sized by a file is asked for here first, and refused with a
// Failure when it cannot be had.
bool memoryFor(size_t bytes);

enum class ImageFileRead {
    kRead,        // the file's bytes are in the vector
    kCannotOpen,  // no regular file could be opened at the name; nothing was read
    kTooLarge,    // the opened file holds more than the bound, or memory ran out
    kShort,       // the file read fewer bytes than its size, or it is empty
};

// An image: the regular file `path` opened once through namedfile's rules
// (anything else refused before it is opened, so a FIFO never holds the
// run), its size that of the file opened and its bytes read from the same
// descriptor, so the size checked and the bytes sent are of one file.
ImageFileRead readImageFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out);

// A command's own text for a file it could not open, with the reason when
// the rules of namedfile refused the latest open of this thread ("Subject
// file not found: cannot open s: it is a link of another user (uid 1001) in
// a folder others may write"); a file that is not there keeps the text alone.
std::string withOpenReason(const std::string& text);

// Every file these writers make anew is created with mode 0600 (a saved
// image, dump or log is its owner's alone); a file that is already there
// keeps its own mode.
//
// What may stand at the name a file is written to (beyond the rules of
// namedfile, which refuse what another user placed in a folder others may
// write): nothing, a regular file
// or a symbolic link (replaced, never followed), or a character device or a
// FIFO, which is opened and written where it stands (no file is made beside
// it and nothing is renamed, so /dev/null discards and a pipe takes the
// bytes). Anything else (a directory, a block device, a socket) is refused
// and left as it is. Nothing is ever opened so that it waits: a FIFO that
// nothing reads is refused at once ("cannot open p: it is a FIFO that
// nothing reads"), and a reader that goes away makes the writes fail
// ("cannot write p: Broken pipe").

// A file that replaces `path` in one step: it is made as a new file beside
// it (created exclusively, never through an existing link) and renamed over
// `path` by commit. Until then `path` is as it was; a file never committed is
// removed. When `path` is a regular file the new one takes its mode (and, for
// root, its owner and group) before anything is written.
class ReplacingFile {
  public:
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The new file could be made (or the device opened).
    bool opened() const { return file_ != nullptr; }
    // Why it could not, for the user ("cannot create a temporary file in
    // /path: Permission denied"), or why a write or commit failed ("cannot
    // write /dev/full: No space left on device"); empty while all went well.
    const std::string& error() const { return error_; }
    // The same for the latest file of the process that could not be made
    // or written, for callers that reach the file through a layer returning
    // a status only; clearLastError() forgets it before such a call.
    static const std::string& lastError() { return lastError_; }
    static void clearLastError() { lastError_.clear(); }
    // Writes the bytes and renames the file over `path`; false when any
    // step failed, and then `path` is as it was.
    bool commit(const void* data, size_t size);

    // For a file made piece by piece: write appends to the new file (false
    // once any piece failed), commit renames what was written over `path`
    // when every piece was written; false when a step failed, and then
    // `path` is as it was.
    bool write(const void* data, size_t size);
    bool commit();

  private:
    std::string path_;
    namedfile::Place* place_;  // the folder the new file is made and renamed in
    std::string temp_;
    std::string error_;
    FileHandle* file_ = nullptr;
    bool inPlace_ = false;  // a device or FIFO written where it stands
    int writeError_ = 0;    // errno of the first piece that failed
    static std::string lastError_;
};

// Appending to a file so that its name only ever shows the file before or
// after the whole append: the new file is made beside `path` (created
// exclusively) and takes what is written through handle(); commit renames
// it over `path`. Until then `path` is as it was; a file never committed is
// removed. When a regular file stands at `path` (opened without following
// a link, and still a regular file once open), the new file takes its mode
// (and, for root, its owner) and starts as a copy of it. Anything else that
// is a file's name (nothing, or a link, which is replaced and never read)
// gives a new file of mode 0600 that starts empty. A device or FIFO at
// `path` is appended to where it stands.
class AppendingFile {
  public:
    explicit AppendingFile(const std::string& path);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // The new file was made and holds the old contents.
    bool opened() const { return file_ != nullptr; }
    // A device or FIFO is written where it stands: it has no contents to
    // read back.
    bool inPlace() const { return inPlace_; }
    // Where the appended text goes; null when not opened.
    FileHandle* handle() const { return file_; }
    // The regular file that stood at `path`, open for reading from its
    // start (the very file that was copied, never a link's target); null
    // when there was none. It stays open until commit.
    FileHandle* previous() const { return previous_; }
    // Why the file could not be opened or written, for the user ("cannot
    // write d: it is a directory"); empty while all went well.
    const std::string& error() const { return error_; }
    // For the caller whose write through handle() just failed: the reason,
    // from errno as that write left it; error() says it from then on.
    const std::string& writeFailed();
    // Flushes and closes the new file and renames it over `path`; false when
    // any write or step failed, and then `path` is as it was.
    bool commit();

  private:
    std::string path_;
    namedfile::Place* place_;  // the folder the new file is made and renamed in
    std::string temp_;
    std::string error_;
    FileHandle* file_ = nullptr;
    FileHandle* previous_ = nullptr;
    bool inPlace_ = false;
};

// Opens the log `path` for appending (emptied first with `truncate`) the
// way every log of the tool is opened (namedfile::openLog): never through a
// symbolic link, only a regular file of the running user or root with one
// name (with `streams`, a character device or FIFO of theirs too, for an
// output file the user named), created with mode 0600, and never waiting
// on a FIFO that nothing reads. Null when it cannot be opened so, with the
// text in *error and, when the rules refused what stands at the name, the
// reason alone in *reason.
FileHandle* openLogFile(const std::string& path, bool truncate = false, bool streams = false,
                        std::string* error = nullptr, std::string* reason = nullptr);

// The size of the regular file at `path`, the name itself looked at (no
// link followed, nothing opened); -1 for anything else or nothing.
long regularFileSize(const std::string& path);
