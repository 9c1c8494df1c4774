#include "libmods/PelUtil/FileIO/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"

std::string withOpenReason(const std::string& text) {
    const std::string& why = namedfile::lastRefusal();
    if (why.empty())
        return text;
    // "File open failed." reads "File open failed: cannot open ...".
    const bool stop = !text.empty() && text.back() == '.';
    return text.substr(0, text.size() - (stop ? 1 : 0)) + ": " + why;
}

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

bool memoryFor(size_t bytes) {
    void* probe = std::malloc(bytes == 0 ? 1 : bytes);
    std::free(probe);
    return probe != nullptr;
}

ImageFileRead readImageFile(const std::string& path, size_t maxBytes,
                            std::vector<unsigned char>* out) {
    std::string why;
    const int fd = namedfile::openRegularForReading(path, &why);
    if (fd < 0) {
        namedfile::noteFailure(why);
        return ImageFileRead::kCannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ImageFileRead::kCannotOpen;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return ImageFileRead::kTooLarge;
    }
    std::vector<unsigned char> bytes;
    if (!memoryFor(static_cast<size_t>(st.st_size))) {
        ::close(fd);
        return ImageFileRead::kTooLarge;
    }
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return ImageFileRead::kTooLarge;
    }
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (bytes.empty() || got != bytes.size())
        return ImageFileRead::kShort;
    if (out)
        out->swap(bytes);
    return ImageFileRead::kRead;
}

namespace {

constexpr mode_t kNewFileMode = 0600;

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

int fdOf(FileHandle* file) {
    auto* own = dynamic_cast<FileHandleLibStdC*>(file);
    return own && own->getFp() ? fileno(own->getFp()) : -1;
}

// A handle of the file service over a descriptor this file opened; the
// descriptor is closed when no stream can be made of it.
FileHandle* handleOf(int fd, const char* mode) {
    FILE* fp = ::fdopen(fd, mode);
    if (!fp) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    auto* handle = new FileHandleLibStdC;
    handle->setFp(fp);
    return handle;
}

// Puts the new file `temp` at the name of `place`. When nothing stood at
// the name as the write began, nothing may be replaced now: a name planted
// meanwhile (another user's file in /tmp) makes the commit fail. When
// something stood there, it must still be what was judged then. 0, or the
// errno of the failure (EEXIST for a name that changed).
int putInPlace(const std::string& temp, const namedfile::Place& place) {
    const int folder = place.folder();
    const char* name = place.name().c_str();
    if (!place.exists()) {
        if (::renameat2(folder, temp.c_str(), folder, name, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errnoOr(EIO);
        // A file system without the flag: a second name made exclusively,
        // then the temporary one removed.
        if (::linkat(folder, temp.c_str(), folder, name, 0) != 0)
            return errnoOr(EIO);
        ::unlinkat(folder, temp.c_str(), 0);
        return 0;
    }
    struct stat now {};
    const struct stat& then = place.entry();
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EEXIST : errnoOr(EIO);
    if (now.st_dev != then.st_dev || now.st_ino != then.st_ino ||
        !namedfile::writeDistrust(now, place.folderStat(), ::geteuid()).empty())
        return EEXIST;
    if (::renameat(folder, temp.c_str(), folder, name) != 0)
        return errnoOr(EIO);
    return 0;
}

// Ends a file: flushed and closed, then, for a file made beside the name
// in `place`'s folder, put at the name when it was written whole and every
// step succeeded, else removed. 0, or the errno of the step that failed
// (`failed` when the writes already had).
int closeAndRename(FileHandle** file, int failed, const std::string& temp,
                   const namedfile::Place& place, bool inPlace) {
    FileIO* io = FileIO::getInstance();
    errno = 0;
    if (io->fflush(*file) != 0 && failed == 0)
        failed = errnoOr(EIO);
    errno = 0;
    if (io->fclose(*file) != 0 && failed == 0)
        failed = errnoOr(EIO);
    *file = nullptr;
    if (inPlace)
        return failed;
    errno = 0;
    if (failed == 0)
        failed = putInPlace(temp, place);
    if (failed != 0)
        ::unlinkat(place.folder(), temp.c_str(), 0);
    return failed;
}

// The text of a failed commit: a name that changed while the file was
// written is told as such, not as "File exists".
std::string commitFailure(const std::string& path, int error) {
    if (error == EEXIST)
        return "cannot write " + path + ": the name changed while the file was written";
    return "cannot write " + path + ": " + std::strerror(error);
}

// The name of the new file beside the one it replaces, in the same folder:
// the name with a mark nobody can foresee after it (a mark made of the
// process number lets another user fill a sticky folder with every name a
// save could take), the name cut so that the whole fits wherever the name
// itself fits.
std::string tempNameFor(const namedfile::Place& place) {
    static thread_local std::random_device random;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%08x%08x", static_cast<unsigned>(random()),
                  static_cast<unsigned>(random()));
    const std::string mark = std::string(".") + digits + ".part";
    long most = place.folder() >= 0 ? ::fpathconf(place.folder(), _PC_NAME_MAX) : -1;
    if (most <= 0)
        most = NAME_MAX;
    const std::string& name = place.name();
    const size_t room = static_cast<size_t>(most) > mark.size() + 1
                            ? static_cast<size_t>(most) - mark.size()
                            : 1;
    return (name.size() > room ? name.substr(0, room) : name) + mark;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string failureText(const char* what, const std::string& where, int error) {
    return std::string(what) + " " + where + ": " + std::strerror(error);
}

bool isStream(mode_t mode) {
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

enum class Target {
    kFile,     // nothing, a regular file or a link: a new file takes the name
    kStream,   // a character device or FIFO: written where it stands
    kRefused,  // anything else, or what another user placed; left as it is
};

// What stands at `path`, its folder held open in *place, the name looked
// at without following a link. A folder that cannot be reached, or an
// entry that the running user may not write (another user's in a folder
// others may write), is refused with the reason.
Target targetAt(const std::string& path, namedfile::Place* place, std::string* refusal) {
    std::string why;
    if (!place->resolve(path, &why)) {
        const int error = errno;
        // A link on the way that may not be followed is told as such; a
        // folder that is not there, as the new file that cannot be made in it.
        *refusal = error == EPERM ? "cannot write " + path + ": " + place->reason()
                                  : "cannot create a temporary file in " + folderOf(path) + ": " +
                                        place->reason();
        return Target::kRefused;
    }
    if (!place->exists())
        return Target::kFile;
    const struct stat& st = place->entry();
    const std::string distrust = namedfile::writeDistrust(st, place->folderStat(), ::geteuid());
    if (!distrust.empty()) {
        *refusal = "cannot write " + path + ": " + distrust;
        return Target::kRefused;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return Target::kFile;
    if (isStream(st.st_mode))
        return Target::kStream;
    *refusal = "cannot write " + path + ": it is " + namedfile::kindOf(st.st_mode);
    return Target::kRefused;
}

// The device or FIFO at `path`, opened for writing where it stands (never
// waiting on a FIFO that nothing reads); null with *error when it cannot
// be, or when something else took the name meanwhile.
FileHandle* openStream(const std::string& path, const char* mode, std::string* error) {
    struct stat st {};
    const int fd = namedfile::openAsItStands(path, O_WRONLY, &st, error);
    if (fd < 0)
        return nullptr;
    if (!isStream(st.st_mode)) {
        ::close(fd);
        *error = failureText("cannot open", path, EEXIST);
        return nullptr;
    }
    FileHandle* handle = handleOf(fd, mode);
    if (!handle)
        *error = failureText("cannot open", path, errnoOr(EIO));
    return handle;
}

// The regular file at the name of `place` for reading its contents, opened
// without following a link and taken only when it is still a regular file
// once open (whatever was swapped in since it was looked at); *st is what
// it is. Null with *error otherwise.
FileHandle* openRegularForReading(const namedfile::Place& place, struct stat* st,
                                  std::string* error) {
    const int fd = ::openat(place.folder(), place.name().c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = failureText("cannot open", place.path(), errno);
        return nullptr;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) ||
        !namedfile::writeDistrust(*st, place.folderStat(), ::geteuid()).empty()) {
        ::close(fd);
        *error = "cannot open " + place.path() + ": it is not a regular file of its own";
        return nullptr;
    }
    FileHandle* handle = handleOf(fd, "rb");
    if (!handle)
        *error = failureText("cannot open", place.path(), errnoOr(EIO));
    return handle;
}

// How many new names are tried when the ones drawn are taken: a name
// that is taken by chance is one in 2^64, so a run of them means the
// folder is being filled, and the save fails as it would have.
constexpr int kTempNameTries = 16;

// A new file of mode 0600 beside the name, its name in *temp: made anew or
// not at all, so a name planted beforehand is never written through.
FileHandle* createBeside(const namedfile::Place& place, std::string* temp) {
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        *temp = tempNameFor(place);
        const int fd = ::openat(place.folder(), temp->c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0)
            return handleOf(fd, "wb");
        if (errno != EEXIST)
            break;
    }
    temp->clear();
    return nullptr;
}

// The mode is set whatever the umask left of it, so that every new file
// has the same one.
bool setNewFileMode(FileHandle* file) {
    return ::fchmod(fdOf(file), kNewFileMode) == 0;
}

// Gives the new file the mode of the file it replaces (and, for root, its
// owner and group), before anything is written to it: a file the
// administrator had closed to others stays closed. The owner goes first,
// since a change of owner may clear the set-id bits of the mode.
bool takeOverOwnership(FileHandle* file, const struct stat& old) {
    const int fd = fdOf(file);
    if (geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

std::string ReplacingFile::lastError_;

ReplacingFile::ReplacingFile(const std::string& path)
    : path_(path), place_(new namedfile::Place) {
    const Target target = targetAt(path_, place_, &error_);
    const struct stat old = place_->entry();
    if (target == Target::kStream) {
        file_ = openStream(path_, "wb", &error_);
        inPlace_ = true;
    } else if (target == Target::kFile) {
        FileIO* io = FileIO::getInstance();
        errno = 0;
        file_ = createBeside(*place_, &temp_);
        if (!file_) {
            error_ = failureText("cannot create a temporary file in", folderOf(path_), errnoOr(EIO));
        } else {
            // Only a regular file hands its mode on; a link at `path` is replaced, not followed.
            const bool replaces = S_ISREG(old.st_mode);
            if (replaces && !takeOverOwnership(file_, old))
                error_ = failureText("cannot give the new file the mode and owner of", path_, errno);
            else if (!replaces && !setNewFileMode(file_))
                error_ = failureText("cannot set the mode of a temporary file in", folderOf(path_),
                                     errno);
            if (!error_.empty()) {
                io->fclose(file_);
                ::unlinkat(place_->folder(), temp_.c_str(), 0);
                file_ = nullptr;
            }
        }
    }
    lastError_ = error_;
}

ReplacingFile::~ReplacingFile() {
    if (file_) {
        FileIO::getInstance()->fclose(file_);
        if (!inPlace_)
            ::unlinkat(place_->folder(), temp_.c_str(), 0);
    }
    delete place_;
}

bool ReplacingFile::commit(const void* data, size_t size) {
    write(data, size);
    return commit();
}

bool ReplacingFile::write(const void* data, size_t size) {
    if (!file_ || writeError_ != 0)
        return false;
    errno = 0;
    if (size != 0 &&
        FileIO::getInstance()->fwrite(data, 1, static_cast<unsigned>(size), file_) != size) {
        writeError_ = errnoOr(EIO);
        error_ = lastError_ = failureText("cannot write", path_, writeError_);
    }
    return writeError_ == 0;
}

bool ReplacingFile::commit() {
    if (!file_)
        return false;
    const int failed = closeAndRename(&file_, writeError_, temp_, *place_, inPlace_);
    if (failed != 0)
        error_ = lastError_ =
            writeError_ != 0 ? failureText("cannot write", path_, failed) : commitFailure(path_, failed);
    return failed == 0;
}

AppendingFile::AppendingFile(const std::string& path)
    : path_(path), place_(new namedfile::Place) {
    const Target kind = targetAt(path_, place_, &error_);
    const struct stat target = place_->entry();
    switch (kind) {
        case Target::kRefused:
            return;
        case Target::kStream:
            file_ = openStream(path_, "ab", &error_);
            inPlace_ = true;
            return;
        case Target::kFile:
            break;
    }
    // Only a regular file at the name is carried over, and only as the file
    // that was opened: a link there is replaced, never read, so that a
    // link planted by another user cannot copy what it points at (nor its
    // mode) into the new file.
    struct stat old {};
    if (S_ISREG(target.st_mode)) {
        previous_ = openRegularForReading(*place_, &old, &error_);
        if (!previous_)
            return;
    }
    FileIO* io = FileIO::getInstance();
    errno = 0;
    file_ = createBeside(*place_, &temp_);
    if (!file_) {
        error_ = failureText("cannot create a temporary file in", folderOf(path_), errnoOr(EIO));
        return;
    }
    bool ok = previous_ ? takeOverOwnership(file_, old) : setNewFileMode(file_);
    if (!ok)
        error_ = failureText("cannot set the mode of a temporary file in", folderOf(path_), errno);
    if (ok && previous_) {
        unsigned char chunk[8192];
        for (;;) {
            errno = 0;
            const size_t got = io->fread(chunk, 1, sizeof(chunk), previous_);
            if (got < sizeof(chunk) && io->ferror(previous_) != 0) {
                error_ = failureText("cannot read", path_, errnoOr(EIO));
                ok = false;
                break;
            }
            errno = 0;
            if (got > 0 && io->fwrite(chunk, 1, static_cast<unsigned>(got), file_) != got) {
                error_ = failureText("cannot write", path_, errnoOr(EIO));
                ok = false;
                break;
            }
            if (got < sizeof(chunk))
                break;
        }
        // The caller reads the old contents from their start.
        if (ok && io->fseek(previous_, 0, SEEK_SET) != 0) {
            error_ = failureText("cannot read", path_, errnoOr(EIO));
            ok = false;
        }
    }
    if (!ok) {
        io->fclose(file_);
        ::unlinkat(place_->folder(), temp_.c_str(), 0);
        file_ = nullptr;
    }
}

AppendingFile::~AppendingFile() {
    FileIO* io = FileIO::getInstance();
    if (previous_)
        io->fclose(previous_);
    if (file_) {
        io->fclose(file_);
        if (!inPlace_)
            ::unlinkat(place_->folder(), temp_.c_str(), 0);
    }
    delete place_;
}

const std::string& AppendingFile::writeFailed() {
    if (error_.empty())
        error_ = failureText("cannot write", path_, errnoOr(EIO));
    return error_;
}

bool AppendingFile::commit() {
    if (!file_)
        return false;
    FileIO* io = FileIO::getInstance();
    if (previous_) {
        io->fclose(previous_);
        previous_ = nullptr;
    }
    // A write that failed before says why; else the flush that fails now does.
    const int failed = io->ferror(file_) != 0 ? EIO : 0;
    const int cause = closeAndRename(&file_, failed, temp_, *place_, inPlace_);
    if (cause != 0 && error_.empty())
        error_ = failed != 0 ? failureText("cannot write", path_, cause) : commitFailure(path_, cause);
    return cause == 0;
}

FileHandle* openLogFile(const std::string& path, bool truncate, bool streams, std::string* error,
                        std::string* reason) {
    std::string why;
    const int fd = namedfile::openLog(path, truncate, streams, &why, reason);
    if (fd >= 0) {
        FileHandle* handle = handleOf(fd, "a");
        if (handle)
            return handle;
        why = failureText("cannot open", path, errnoOr(EIO));
    }
    if (error)
        *error = why;
    return nullptr;
}

long regularFileSize(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long>(st.st_size);
}
