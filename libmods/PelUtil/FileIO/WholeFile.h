// Whole files through the file service: a file read with a bound on its size
// that holds however the file changes while it is read, and a file written
// so that its name only ever shows a complete file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class FileHandle;

enum class WholeFileRead {
    kRead,        // the file's bytes are in the vector
    kCannotOpen,  // nothing was read
    kTooLarge,    // the file holds more than the bound; nothing is handed over
};

// The whole file `path` into *out when it holds at most maxBytes bytes. The
// bound is kept by the read itself, not by a size looked up beforehand, so a
// file that grows meanwhile, or one without a size (a pipe), is still held to it.
WholeFileRead readWholeFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out);

// A file that replaces `path` in one step: it is made as a new file beside
// it (created exclusively, never through an existing link) and renamed over
// `path` by commit. Until then `path` is as it was; a file never committed is
// removed. When `path` is a regular file the new one takes its mode (and, for
// root, its owner and group) before anything is written; a link at `path` is
// replaced, never followed.
class ReplacingFile {
  public:
    // A name that holds no regular file yet gets `newFileMode` (with
    // kUmaskMode, what the process's umask leaves of 0666); an existing
    // file hands its own mode on.
    static constexpr unsigned kUmaskMode = ~0u;
    explicit ReplacingFile(const std::string& path, unsigned newFileMode = kUmaskMode);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The new file could be made.
    bool opened() const { return file_ != nullptr; }
    // Why it could not, for the user ("cannot create a temporary file in
    // /path: Permission denied"); empty when it was made.
    const std::string& error() const { return error_; }
    // The same for the latest file of the process that could not be made,
    // for callers that reach the file through a layer returning a status
    // only; clearLastError() forgets it before such a call.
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
    std::string temp_;
    std::string error_;
    FileHandle* file_ = nullptr;
    bool writeFailed_ = false;
    static std::string lastError_;
};

// Appending to a file so that its name only ever shows the file before or
// after the whole append: the new file is made beside `path` (created
// exclusively), takes the mode (and, for root, the owner) of what `path`
// holds, starts as a copy of it (nothing when there is no such file) and
// takes what is written through handle(); commit renames it over `path`. Until then `path` is as it
// was; a file never committed is removed.
class AppendingFile {
  public:
    explicit AppendingFile(const std::string& path);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // The new file was made and holds the old contents.
    bool opened() const { return file_ != nullptr; }
    // Where the appended text goes; null when not opened.
    FileHandle* handle() const { return file_; }
    // Flushes and closes the new file and renames it over `path`; false when
    // any write or step failed, and then `path` is as it was.
    bool commit();

  private:
    std::string path_;
    std::string temp_;
    FileHandle* file_ = nullptr;
};
