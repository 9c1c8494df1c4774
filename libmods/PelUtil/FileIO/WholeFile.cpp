#include "libmods/PelUtil/FileIO/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libmods/PelUtil/FileIO/FileIO.h"

WholeFileRead readWholeFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out) {
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->fopen(path.c_str(), "rb");
    if (!file)
        return WholeFileRead::kCannotOpen;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    bool tooLarge = false;
    for (;;) {
        // One byte past the bound is asked for, to tell a full file from a larger one.
        const size_t room = maxBytes + 1 - bytes.size();
        const size_t want = room < sizeof(chunk) ? room : sizeof(chunk);
        const size_t got = io->fread(chunk, 1, static_cast<unsigned>(want), file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxBytes) {
            tooLarge = true;
            break;
        }
        if (got < want)
            break;
    }
    const bool failed = io->ferror(file) != 0;
    io->fclose(file);
    if (tooLarge)
        return WholeFileRead::kTooLarge;
    if (failed)
        return WholeFileRead::kCannotOpen;
    if (out)
        out->swap(bytes);
    return WholeFileRead::kRead;
}

namespace {

// Ends a file made beside `path`: flushed, closed and renamed over `path`
// when it was written whole (`ok`) and every step succeeds, else removed.
bool closeAndRename(FileHandle** file, bool ok, const std::string& temp, const std::string& path) {
    FileIO* io = FileIO::getInstance();
    ok = io->fflush(*file) == 0 && ok;
    ok = io->fclose(*file) == 0 && ok;
    *file = nullptr;
    if (!ok || io->rename(temp.c_str(), path.c_str()) != 0) {
        io->remove(temp.c_str());
        return false;
    }
    return true;
}

std::string tempNameFor(const std::string& path) {
    return path + "." + std::to_string(static_cast<long>(getpid())) + ".part";
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool setMode(FileHandle* file, const std::string& temp, mode_t mode) {
    auto* own = dynamic_cast<FileHandleLibStdC*>(file);
    const int fd = own && own->getFp() ? fileno(own->getFp()) : -1;
    return (fd >= 0 ? ::fchmod(fd, mode) : ::chmod(temp.c_str(), mode)) == 0;
}

// Gives the new file the mode of the file it replaces (and, for root, its
// owner and group), before anything is written to it: a file the
// administrator had closed to others stays closed. The owner goes first,
// since a change of owner may clear the set-id bits of the mode.
bool takeOverOwnership(FileHandle* file, const std::string& temp, const struct stat& old) {
    auto* own = dynamic_cast<FileHandleLibStdC*>(file);
    const int fd = own && own->getFp() ? fileno(own->getFp()) : -1;
    if (geteuid() == 0) {
        const int owned = fd >= 0 ? ::fchown(fd, old.st_uid, old.st_gid)
                                  : ::chown(temp.c_str(), old.st_uid, old.st_gid);
        if (owned != 0)
            return false;
    }
    return setMode(file, temp, old.st_mode & 07777);
}

std::string failureText(const char* what, const std::string& where, int error) {
    return std::string(what) + " " + where + ": " + std::strerror(error);
}

}  // namespace

std::string ReplacingFile::lastError_;

ReplacingFile::ReplacingFile(const std::string& path, unsigned newFileMode)
    : path_(path), temp_(tempNameFor(path)) {
    FileIO* io = FileIO::getInstance();
    // "x": made anew or not at all, so a name planted beforehand is never written through.
    errno = 0;
    file_ = io->fopen(temp_.c_str(), "wbx");
    if (!file_) {
        const int error = errno != 0 ? errno : EIO;
        error_ = failureText("cannot create a temporary file in", folderOf(path_), error);
    } else {
        // Only a regular file hands its mode on; a link at `path` is replaced, not followed.
        struct stat old {};
        const bool replaces = ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        if (replaces && !takeOverOwnership(file_, temp_, old)) {
            error_ = failureText("cannot give the new file the mode and owner of", path_, errno);
        } else if (!replaces && newFileMode != kUmaskMode &&
                   !setMode(file_, temp_, static_cast<mode_t>(newFileMode & 07777))) {
            error_ = failureText("cannot set the mode of a temporary file in", folderOf(path_), errno);
        }
        if (!error_.empty()) {
            io->fclose(file_);
            io->remove(temp_.c_str());
            file_ = nullptr;
        }
    }
    lastError_ = error_;
}

ReplacingFile::~ReplacingFile() {
    if (!file_)
        return;
    FileIO* io = FileIO::getInstance();
    io->fclose(file_);
    io->remove(temp_.c_str());
}

bool ReplacingFile::commit(const void* data, size_t size) {
    write(data, size);
    return commit();
}

bool ReplacingFile::write(const void* data, size_t size) {
    if (!file_ || writeFailed_)
        return false;
    if (size != 0 && FileIO::getInstance()->fwrite(data, 1, static_cast<unsigned>(size), file_) != size)
        writeFailed_ = true;
    return !writeFailed_;
}

bool ReplacingFile::commit() {
    return file_ && closeAndRename(&file_, !writeFailed_, temp_, path_);
}

AppendingFile::AppendingFile(const std::string& path) : path_(path), temp_(tempNameFor(path)) {
    FileIO* io = FileIO::getInstance();
    FileHandle* old = io->fopen(path_.c_str(), "rb");
    struct stat oldStat {};
    const bool hadFile = old && ::stat(path_.c_str(), &oldStat) == 0;
    if (!old && access(path_.c_str(), F_OK) == 0)
        return;  // there, but not readable: its contents cannot be carried over
    file_ = io->fopen(temp_.c_str(), "wbx");
    if (!file_) {
        if (old)
            io->fclose(old);
        return;
    }
    bool ok = !hadFile || takeOverOwnership(file_, temp_, oldStat);
    if (old) {
        unsigned char chunk[8192];
        while (ok) {
            const size_t got = io->fread(chunk, 1, sizeof(chunk), old);
            if (got > 0 && io->fwrite(chunk, 1, static_cast<unsigned>(got), file_) != got)
                ok = false;
            if (got < sizeof(chunk))
                break;
        }
        ok = io->ferror(old) == 0 && ok;
        io->fclose(old);
    }
    if (!ok) {
        io->fclose(file_);
        io->remove(temp_.c_str());
        file_ = nullptr;
    }
}

AppendingFile::~AppendingFile() {
    if (!file_)
        return;
    FileIO* io = FileIO::getInstance();
    io->fclose(file_);
    io->remove(temp_.c_str());
}

bool AppendingFile::commit() {
    return file_ && closeAndRename(&file_, FileIO::getInstance()->ferror(file_) == 0, temp_, path_);
}
