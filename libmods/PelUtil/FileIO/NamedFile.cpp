#include "libmods/PelUtil/FileIO/NamedFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace namedfile {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMostLinks = 40;

std::string& failureStore() {
    thread_local std::string text;
    return text;
}

std::string& refusalStore() {
    thread_local std::string text;
    return text;
}

// A refusal of the rules (not a failure of the system), kept for the
// commands that tell their own text and add why.
void refused(const std::string& why) {
    refusalStore() = why;
    errno = EPERM;
}

std::string failure(const std::string& path, int error) {
    return "cannot open " + path + ": " + std::strerror(error);
}

std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

bool sharedFolder(mode_t mode) {
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string uidText(uid_t uid) {
    return "(uid " + std::to_string(static_cast<unsigned long>(uid)) + ")";
}

// The target of the link `name` in `folder`, read from the very link whose
// status is put in *st, so that the link judged is the link followed.
bool readJudgedLink(int folder, const std::string& name, struct stat* st, std::string* target) {
    const int link = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return false;
    bool ok = ::fstat(link, st) == 0 && S_ISLNK(st->st_mode);
    if (ok) {
        std::vector<char> text(static_cast<size_t>(st->st_size > 0 ? st->st_size : 255) + 2);
        const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
        ok = n >= 0 && static_cast<size_t>(n) < text.size();
        if (ok)
            target->assign(text.data(), static_cast<size_t>(n));
        else if (n >= 0)
            errno = ENAMETOOLONG;
    } else if (errno == 0) {
        errno = EAGAIN;
    }
    const int error = errno;
    ::close(link);
    errno = error;
    return ok;
}

int openFolder(int base, const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base == AT_FDCWD)
        return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return ::fcntl(base, F_DUPFD_CLOEXEC, 0);
}

// Judges the folders a walk holds, for a name whose contents decide what a
// run does (a settings file, the folder a setting sends logs to): each must
// be root's or the running user's, and one that others may write must be
// sticky, its entry on the way then root's or the running user's too. The
// first problem is kept; the walk goes on, so that what stands at the name
// is still known.
struct ChainJudge {
    uid_t euid = 0;
    std::string problem;
    std::string folderShown;  // the last folder walked, as a name
};

std::string writersOf(mode_t mode) {
    const bool group = (mode & S_IWGRP) != 0;
    const bool others = (mode & S_IWOTH) != 0;
    return group && others ? "group and others" : others ? "others" : group ? "group" : "";
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void judgeFolder(ChainJudge* judge, int fd, const std::string& shown, const std::string& next) {
    if (!judge || !judge->problem.empty())
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        judge->problem = "the folder " + shown + " cannot be looked at: " + std::strerror(errno);
        return;
    }
    if (st.st_uid != judge->euid && st.st_uid != 0) {
        judge->problem = "the folder " + shown + " is owned by another user " + uidText(st.st_uid);
        return;
    }
    const std::string writers = writersOf(st.st_mode);
    if (writers.empty())
        return;
    if ((st.st_mode & S_ISVTX) == 0) {
        judge->problem = "the folder " + shown + " is writable by " + writers;
        return;
    }
    // Sticky: only an entry's owner (or the folder's, root's or ours) may
    // rename or remove it. A folder on the way is judged as itself next.
    struct stat entry {};
    if (!next.empty() && ::fstatat(fd, next.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(entry.st_mode) && entry.st_uid != judge->euid && entry.st_uid != 0)
        judge->problem = joined(shown, next) + " is owned by another user " +
                         uidText(entry.st_uid) + " in a folder others may write";
}

int walk(int base, const std::string& path, size_t keep, int* links, std::string* why,
         std::vector<std::string>* rest, ChainJudge* judge = nullptr,
         const std::string& shownBase = std::string());

// The folder `name` in `current`, a link there followed only when the rule
// allows it; an O_PATH descriptor, or -1 with *why.
int descend(int current, const std::string& name, int* links, std::string* why,
            ChainJudge* judge, const std::string& shown) {
    const int next = ::openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(next, &st) != 0) {
        *why = std::strerror(errno);
        ::close(next);
        return -1;
    }
    if (S_ISDIR(st.st_mode))
        return next;
    ::close(next);
    if (!S_ISLNK(st.st_mode)) {
        *why = std::strerror(ENOTDIR);
        return -1;
    }
    struct stat folder {};
    std::string target;
    if (::fstat(current, &folder) != 0 || !readJudgedLink(current, name, &st, &target)) {
        *why = std::strerror(errno);
        return -1;
    }
    const std::string distrust = linkDistrust(st.st_uid, folder.st_mode, folder.st_uid, ::geteuid());
    if (!distrust.empty()) {
        *why = name + " is " + distrust;
        refused("cannot open a path where " + *why);
        return -1;
    }
    if (++*links > kMostLinks) {
        *why = std::strerror(ELOOP);
        return -1;
    }
    return walk(current, target, 0, links, why, nullptr, judge, target[0] == '/' ? "" : shown);
}

// Walks `path` from `base`, every component but the last `keep` ones
// (handed back in *rest); the folder reached, or -1 with *why.
int walk(int base, const std::string& path, size_t keep, int* links, std::string* why,
         std::vector<std::string>* rest, ChainJudge* judge, const std::string& shownBase) {
    std::vector<std::string> parts = componentsOf(path);
    int current = openFolder(base, path);
    if (current < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    std::string shown = !path.empty() && path[0] == '/' ? std::string("/") : shownBase;
    const size_t walked = parts.size() > keep ? parts.size() - keep : 0;
    for (size_t i = 0; i < walked; ++i) {
        judgeFolder(judge, current, shown.empty() ? std::string(".") : shown, parts[i]);
        const int next = descend(current, parts[i], links, why, judge, shown);
        ::close(current);
        if (next < 0)
            return -1;
        current = next;
        shown = joined(shown, parts[i]);
    }
    if (judge && rest)
        judge->folderShown = shown.empty() ? std::string(".") : shown;
    if (rest)
        rest->assign(parts.begin() + static_cast<long>(walked), parts.end());
    return current;
}

void clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why opening `place` failed with `error`, told as what stands there.
std::string openFailure(const Place& place, int error) {
    const struct stat& st = place.entry();
    if (error == ELOOP && place.exists() && S_ISLNK(st.st_mode))
        return "cannot open " + place.path() + ": it is a symbolic link";
    if (error == ENXIO && place.exists() && S_ISFIFO(st.st_mode))
        return "cannot open " + place.path() + ": it is a FIFO that nothing reads";
    return failure(place.path(), error);
}

}  // namespace

Place::~Place() {
    if (folder_ >= 0)
        ::close(folder_);
}

bool Place::resolve(const std::string& path, std::string* why) {
    return resolveFrom(AT_FDCWD, path, nullptr, why);
}

bool Place::resolveFrom(int base, const std::string& path, int* links, std::string* why) {
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    exists_ = false;
    path_ = path;
    reason_.clear();
    if (path.empty()) {
        reason_ = std::strerror(ENOENT);
        *why = failure(path, ENOENT);
        return false;
    }
    int own = 0;
    std::vector<std::string> rest;
    errno = 0;
    folder_ = walk(base, path, 1, links ? links : &own, &reason_, &rest);
    if (folder_ < 0 || ::fstat(folder_, &folderStat_) != 0) {
        if (reason_.empty())
            reason_ = std::strerror(errno);
        *why = "cannot open " + path + ": " + reason_;
        return false;
    }
    name_ = rest.empty() ? std::string(".") : rest.back();
    refresh();
    return true;
}

bool Place::resolveTrusted(const std::string& path, std::string* why, std::string* distrust) {
    distrust->clear();
    std::string absolute = path;
    if (!path.empty() && path[0] != '/') {
        // The folders above the working one count as much as those below.
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE || cwd.size() > (1u << 20)) {
                const int error = errno;
                if (folder_ >= 0)
                    ::close(folder_);
                folder_ = -1;
                exists_ = false;
                path_ = path;
                reason_ = std::strerror(error);
                *why = failure(path, error);
                errno = error;
                return false;
            }
            cwd.resize(cwd.size() * 2);
        }
        absolute = joined(cwd.data(), path);
    }
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    exists_ = false;
    path_ = path;
    reason_.clear();
    ChainJudge judge;
    judge.euid = ::geteuid();
    int links = 0;
    std::vector<std::string> rest;
    errno = 0;
    folder_ = walk(AT_FDCWD, absolute, 1, &links, &reason_, &rest, &judge);
    if (folder_ < 0 || ::fstat(folder_, &folderStat_) != 0) {
        if (reason_.empty())
            reason_ = std::strerror(errno);
        *why = "cannot open " + path + ": " + reason_;
        *distrust = judge.problem;
        return false;
    }
    name_ = rest.empty() ? std::string(".") : rest.back();
    judgeFolder(&judge, folder_, judge.folderShown, name_);
    *distrust = judge.problem;
    refresh();
    return true;
}

void Place::refresh() {
    exists_ = folder_ >= 0 && ::fstatat(folder_, name_.c_str(), &entry_, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists_)
        entry_ = {};
}

bool Place::shared() const {
    return sharedFolder(folderStat_.st_mode);
}

std::string linkDistrust(uid_t linkOwner, mode_t folderMode, uid_t folderOwner, uid_t euid) {
    if (!sharedFolder(folderMode) || linkOwner == euid || linkOwner == folderOwner)
        return std::string();
    return "a link of another user " + uidText(linkOwner) + " in a folder others may write";
}

const char* kindOf(mode_t mode) {
    return S_ISREG(mode)    ? "a regular file"
           : S_ISDIR(mode)  ? "a directory"
           : S_ISLNK(mode)  ? "a symbolic link"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

std::string writeDistrust(const struct stat& entry, const struct stat& folder, uid_t euid) {
    if (!sharedFolder(folder.st_mode))
        return std::string();
    if (entry.st_uid != euid) {
        const char* what = S_ISREG(entry.st_mode) ? "a file" : S_ISLNK(entry.st_mode) ? "a link"
                                                                                     : kindOf(entry.st_mode);
        return std::string("it is ") + what + " of another user " + uidText(entry.st_uid) +
               " in a folder others may write";
    }
    if (S_ISREG(entry.st_mode) && entry.st_nlink > 1)
        return "it has " + std::to_string(static_cast<unsigned long>(entry.st_nlink)) +
               " names (hard links) in a folder others may write";
    return std::string();
}

std::string logDistrust(const struct stat& entry, uid_t euid, bool streams) {
    const bool stream = S_ISCHR(entry.st_mode) || S_ISFIFO(entry.st_mode);
    if (!S_ISREG(entry.st_mode) && !(streams && stream))
        return std::string("it is ") + kindOf(entry.st_mode);
    if (entry.st_uid != euid && entry.st_uid != 0)
        return "it is owned by another user " + uidText(entry.st_uid);
    if (S_ISREG(entry.st_mode) && entry.st_nlink != 1)
        return "it has " + std::to_string(static_cast<unsigned long>(entry.st_nlink)) +
               " names (hard links)";
    return std::string();
}

namespace {

// What a read takes: a regular file, or a FIFO or character device (a pipe
// given as /dev/stdin, /dev/zero), but in a folder others may write only
// what is no other user's and has one name; the reason when refused.
std::string readDistrust(const struct stat& entry, const Place& place) {
    if (!S_ISREG(entry.st_mode) && !S_ISFIFO(entry.st_mode) && !S_ISCHR(entry.st_mode))
        return std::string("it is ") + kindOf(entry.st_mode);
    if (!place.shared())
        return std::string();
    if (entry.st_nlink > 1)
        return "it has " + std::to_string(static_cast<unsigned long>(entry.st_nlink)) +
               " names (hard links) in a folder others may write";
    // Another user's plain file is theirs to give; their FIFO or device
    // could hold the read for ever or hand over what they could not read.
    if (!S_ISREG(entry.st_mode))
        return writeDistrust(entry, place.folderStat(), ::geteuid());
    return std::string();
}

// The process's own open files under /proc (/dev/stdin is such a link, to
// "pipe:[n]") are links no name can follow: the kernel follows them.
bool inProc(int folder) {
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

namespace {

int openReading(const std::string& path, bool regularOnly, std::string* why) {
    refusalStore().clear();
    auto place = std::make_unique<Place>();
    if (!place->resolve(path, why)) {
        if (!refusalStore().empty())
            refusalStore() = *why;
        return -1;
    }
    int links = 0;
    bool kernelFollows = false;
    while (place->exists() && S_ISLNK(place->entry().st_mode)) {
        if (inProc(place->folder())) {
            kernelFollows = true;
            break;
        }
        struct stat link {};
        std::string target;
        if (!readJudgedLink(place->folder(), place->name(), &link, &target)) {
            *why = failure(path, errno);
            return -1;
        }
        const struct stat& folder = place->folderStat();
        const std::string distrust =
            linkDistrust(link.st_uid, folder.st_mode, folder.st_uid, ::geteuid());
        if (!distrust.empty()) {
            *why = "cannot open " + path + ": it is " + distrust;
            refused(*why);
            return -1;
        }
        if (++links > kMostLinks) {
            *why = failure(path, ELOOP);
            return -1;
        }
        auto next = std::make_unique<Place>();
        std::string ignored;
        if (!next->resolveFrom(place->folder(), target, &links, &ignored)) {
            *why = "cannot open " + path + " (a link to " + target + "): " + next->reason();
            if (errno == EPERM)
                refused(*why);
            return -1;
        }
        place = std::move(next);
    }
    if (!place->exists()) {
        *why = failure(path, ENOENT);
        return -1;
    }
    // Judged before the open: a FIFO that is not to be read must not hold
    // the run waiting for a writer.
    if (regularOnly && !kernelFollows && !S_ISREG(place->entry().st_mode)) {
        *why = "cannot open " + path + ": it is " + kindOf(place->entry().st_mode);
        return -1;
    }
    if (!kernelFollows) {
        const std::string distrust = readDistrust(place->entry(), *place);
        if (!distrust.empty()) {
            *why = "cannot open " + path + ": " + distrust;
            if (S_ISREG(place->entry().st_mode) || S_ISFIFO(place->entry().st_mode) ||
                S_ISCHR(place->entry().st_mode))
                refused(*why);
            return -1;
        }
    }
    // A FIFO the user may read is read as the pipe it is: the open waits for
    // its writer (a FIFO that is another user's in a folder others may
    // write was refused above, so nobody else can hold the run so).
    const bool pipe = !kernelFollows && S_ISFIFO(place->entry().st_mode);
    const int fd = ::openat(place->folder(), place->name().c_str(),
                            O_RDONLY | (kernelFollows ? 0 : O_NOFOLLOW) | (pipe ? 0 : O_NONBLOCK) |
                                O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = openFailure(*place, errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || (!kernelFollows && !sameFile(opened, place->entry())) ||
        !readDistrust(opened, *place).empty() || (regularOnly && !S_ISREG(opened.st_mode))) {
        ::close(fd);
        *why = kernelFollows && regularOnly && !S_ISREG(opened.st_mode)
                   ? "cannot open " + path + ": it is " + kindOf(opened.st_mode)
               : kernelFollows && !readDistrust(opened, *place).empty()
                   ? "cannot open " + path + ": " + readDistrust(opened, *place)
                   : "cannot open " + path + ": it changed while it was opened";
        return -1;
    }
    clearNonBlocking(fd);
    return fd;
}

}  // namespace

int openForReading(const std::string& path, std::string* why) {
    return openReading(path, false, why);
}

int openRegularForReading(const std::string& path, std::string* why) {
    return openReading(path, true, why);
}

std::FILE* fopenForReading(const char* path) {
    std::string why;
    const int fd = openRegularForReading(path ? path : "", &why);
    if (fd < 0) {
        noteFailure(why);
        return nullptr;
    }
    std::FILE* fp = ::fdopen(fd, "rb");
    if (!fp)
        ::close(fd);
    return fp;
}

int openAsItStands(const std::string& path, int flags, struct stat* st, std::string* why,
                   int* err) {
    Place place;
    int ignored = 0;
    int& error = err ? *err : ignored;
    error = 0;
    refusalStore().clear();
    if (!place.resolve(path, why)) {
        error = errno != 0 ? errno : ENOENT;
        if (!refusalStore().empty())
            refusalStore() = *why;
        return -1;
    }
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const uid_t euid = ::geteuid();
    if (writes && place.exists()) {
        const std::string distrust = writeDistrust(place.entry(), place.folderStat(), euid);
        if (!distrust.empty()) {
            *why = "cannot write " + path + ": " + distrust;
            refused(*why);
            error = EPERM;
            return -1;
        }
    }
    const int fd =
        ::openat(place.folder(), place.name().c_str(),
                 (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        *why = openFailure(place, error);
        return -1;
    }
    std::string distrust;
    if (::fstat(fd, st) != 0)
        distrust = std::strerror(errno);
    else if (writes)
        distrust = writeDistrust(*st, place.folderStat(), euid);
    if (!distrust.empty()) {
        ::close(fd);
        *why = "cannot write " + path + ": " + distrust;
        refused(*why);
        error = EPERM;
        return -1;
    }
    if ((flags & O_TRUNC) && S_ISREG(st->st_mode) && ::ftruncate(fd, 0) != 0) {
        error = errno;
        *why = "cannot write " + path + ": " + std::strerror(error);
        ::close(fd);
        return -1;
    }
    clearNonBlocking(fd);
    return fd;
}

// How often a log is opened again when another run's rotation moved it
// away between the open and the look at it: each retry follows a rotation
// that completed, and rotations are seldom.
constexpr int kLogReopens = 8;

int openLog(const std::string& path, bool truncate, bool streams, std::string* why,
            std::string* refusal) {
    std::string bare;
    Place place;
    if (!place.resolve(path, why)) {
        if (refusal && errno == EPERM)
            *refusal = place.reason();
        return -1;
    }
    const uid_t euid = ::geteuid();
    auto judge = [&](const struct stat& st) {
        bare = logDistrust(st, euid, streams);
        if (bare.empty())
            bare = writeDistrust(st, place.folderStat(), euid);
        return bare.empty();
    };
    auto refuse = [&](int fd) {
        if (fd >= 0)
            ::close(fd);
        *why = "cannot open " + path + ": " + bare;
        if (refusal)
            *refusal = bare;
        return -1;
    };
    for (int attempt = 0;; ++attempt) {
        // Judged before it is opened, so that no device or FIFO is opened
        // that the log could not use; and again on the descriptor.
        if (place.exists() && !S_ISLNK(place.entry().st_mode) && !judge(place.entry()))
            return refuse(-1);
        const int fd = ::openat(place.folder(), place.name().c_str(),
                                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK |
                                    O_NOCTTY | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            // Told as what stands there when the rules refuse it, whichever
            // way the system failed the open (a host with protected_symlinks
            // on answers EACCES for another user's link in /tmp).
            const int error = errno;
            place.refresh();
            if (place.exists() && S_ISLNK(place.entry().st_mode)) {
                bare = "it is a symbolic link";
                return refuse(-1);
            }
            if (place.exists() && !judge(place.entry()))
                return refuse(-1);
            *why = openFailure(place, error);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            *why = failure(path, errno);
            ::close(fd);
            return -1;
        }
        // Runs that share a log folder rotate each other's log: the file
        // opened may have been renamed to an old generation (the name then
        // names another file or none) or removed (no name left) since.
        // That is no file to refuse but one to open again by its name.
        if (S_ISREG(st.st_mode)) {
            place.refresh();
            if (st.st_nlink == 0 || !place.exists() || !sameFile(st, place.entry())) {
                ::close(fd);
                if (attempt + 1 < kLogReopens)
                    continue;
                // Rotated under every open: this write goes nowhere, the
                // next one opens again.
                *why = "cannot open " + path + ": it was moved away while it was opened";
                return -1;
            }
        }
        if (!judge(st))
            return refuse(fd);
        if (truncate && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
            *why = failure(path, errno);
            ::close(fd);
            return -1;
        }
        clearNonBlocking(fd);
        return fd;
    }
}

bool standsAt(const std::string& path) {
    Place place;
    std::string why;
    return place.resolve(path, &why) && place.exists();
}

bool isFolder(const std::string& path) {
    if (path.empty())
        return false;
    Place place;
    std::string why;
    return place.resolve(path + "/.", &why) && place.exists() && S_ISDIR(place.entry().st_mode);
}

std::string logNameProblem(const std::string& path) {
    Place place;
    std::string why;
    if (!place.resolve(path, &why))
        return errno == EPERM ? place.reason() : std::string();
    if (!place.exists())
        return std::string();
    const uid_t euid = ::geteuid();
    std::string problem = logDistrust(place.entry(), euid, false);
    if (problem.empty())
        problem = writeDistrust(place.entry(), place.folderStat(), euid);
    return problem;
}

LogRotation::LogRotation(const std::string& path, unsigned generations) : path_(path) {
    std::string why;
    if (!place_.resolve(path, &why) || !place_.exists())
        return;
    const uid_t euid = ::geteuid();
    std::string problem;
    unsigned bad = 0;
    for (unsigned k = 0; k <= generations && problem.empty(); ++k) {
        struct stat st {};
        if (::fstatat(place_.folder(), name(k).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        problem = logDistrust(st, euid, false);
        if (problem.empty())
            problem = writeDistrust(st, place_.folderStat(), euid);
        bad = k;
    }
    allowed_ = problem.empty();
    // A log that may not be one is refused where it is opened, and said so
    // there.
    if (allowed_ || bad == 0)
        return;
    // Told once per log: a log that keeps growing past its limit asks again
    // with every line.
    static std::mutex told;
    static std::set<std::string>* paths = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(told);
    if (paths->insert(path).second)
        std::fprintf(stderr, "tovrane: not rotating the log %s: %s: %s\n", path.c_str(),
                     this->path(bad).c_str(), problem.c_str());
}

std::string LogRotation::name(unsigned k) const {
    return k == 0 ? place_.name() : place_.name() + "." + std::to_string(k);
}

std::string LogRotation::path(unsigned k) const {
    return k == 0 ? path_ : path_ + "." + std::to_string(k);
}

bool LogRotation::exists(unsigned k) const {
    struct stat st {};
    return allowed_ && ::fstatat(place_.folder(), name(k).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int LogRotation::remove(unsigned k) const {
    if (!allowed_)
        return EPERM;
    return ::unlinkat(place_.folder(), name(k).c_str(), 0) == 0 ? 0 : errno;
}

int LogRotation::move(unsigned from, unsigned to) const {
    if (!allowed_)
        return EPERM;
    return ::renameat(place_.folder(), name(from).c_str(), place_.folder(), name(to).c_str()) == 0
               ? 0
               : errno;
}

const std::string& lastFailure() {
    return failureStore();
}

void noteFailure(const std::string& why) {
    failureStore() = why;
}

const std::string& lastRefusal() {
    return refusalStore();
}

}  // namespace namedfile
