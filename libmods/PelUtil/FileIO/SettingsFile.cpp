#include "libmods/PelUtil/FileIO/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libmods/PelUtil/FileIO/NamedFile.h"

namespace {

std::string ownerProblem(uid_t owner, uid_t euid) {
    if (owner == euid || owner == 0)
        return std::string();
    return "owned by another user (uid " + std::to_string(owner) + ")";
}

std::string writeProblem(mode_t mode) {
    const bool group = (mode & S_IWGRP) != 0;
    const bool others = (mode & S_IWOTH) != 0;
    if (group && others)
        return "writable by group and others";
    if (others)
        return "writable by others";
    if (group)
        return "writable by group";
    return std::string();
}

// A file with a second name is judged as a log with one is: anybody may
// make a name of a file they cannot write, and the file then stands where
// they chose, its contents root's.
std::string namesProblem(const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink <= 1)
        return std::string();
    return "it has " + std::to_string(static_cast<unsigned long>(st.st_nlink)) +
           " names (hard links)";
}

// "a/b/" names what "a/b" names, but lstat of it follows a link at "b".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string settingsFileDistrust(mode_t mode, uid_t owner, uid_t euid) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (!S_ISREG(mode))
        return "not a regular file";
    std::string why = ownerProblem(owner, euid);
    return why.empty() ? writeProblem(mode) : why;
}

std::string settingsFolderDistrust(mode_t mode, uid_t owner, uid_t euid) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (!S_ISDIR(mode))
        return "not a directory";
    std::string why = ownerProblem(owner, euid);
    if (!why.empty() || (mode & S_ISVTX) != 0)
        return why;
    return writeProblem(mode);
}

SettingsFileState openSettingsFile(const std::string& path, int* fd, std::string* why) {
    *fd = -1;
    why->clear();
    namedfile::Place place;
    std::string text;
    std::string distrust;
    if (!place.resolveTrusted(path, &text, &distrust)) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == 0)
            return SettingsFileState::kAbsent;
        if (err == EPERM) {
            *why = place.reason();
            return SettingsFileState::kIgnored;
        }
        *why = std::strerror(err);
        return SettingsFileState::kUnreadable;
    }
    if (!place.exists())
        return SettingsFileState::kAbsent;
    const uid_t euid = ::geteuid();
    // What stands at the name is judged before it is opened, so that no
    // FIFO or device is opened at all.
    const struct stat& entry = place.entry();
    *why = settingsFileDistrust(entry.st_mode, entry.st_uid, euid);
    if (why->empty())
        *why = namesProblem(entry);
    if (why->empty())
        *why = distrust;
    if (!why->empty())
        return SettingsFileState::kIgnored;
    const int opened = ::openat(place.folder(), place.name().c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        const int err = errno;
        if (err == ENOENT)
            return SettingsFileState::kAbsent;
        *why = err == ELOOP ? std::string("a symbolic link") : std::strerror(err);
        return err == ELOOP ? SettingsFileState::kIgnored : SettingsFileState::kUnreadable;
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0)
        *why = std::strerror(errno);
    else if (st.st_dev != entry.st_dev || st.st_ino != entry.st_ino)
        *why = "it changed while it was opened";
    else
        *why = settingsFileDistrust(st.st_mode, st.st_uid, euid);
    if (why->empty())
        *why = namesProblem(st);
    if (!why->empty()) {
        ::close(opened);
        return SettingsFileState::kIgnored;
    }
    *fd = opened;
    return SettingsFileState::kTrusted;
}

SettingsFileState readSettingsFile(const std::string& path, size_t maxBytes, std::string* text) {
    int fd = -1;
    std::string why;
    const SettingsFileState state = openSettingsFile(path, &fd, &why);
    if (state == SettingsFileState::kIgnored)
        reportIgnoredSetting(path, why);
    if (state != SettingsFileState::kTrusted)
        return state;
    text->clear();
    char buffer[4096];
    while (text->size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - text->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return state;
}

std::string settingsFolderProblem(const std::string& path) {
    if (path.empty())
        return std::string();
    // "a/b/" and "a/b/." name what "a/b" names: a link at "b" is the
    // folder's own name then, and refused as such.
    std::string name = withoutTrailingSlashes(path);
    while (name.size() > 2 && name.compare(name.size() - 2, 2, "/.") == 0)
        name = withoutTrailingSlashes(name.substr(0, name.size() - 2));
    namedfile::Place place;
    std::string why;
    std::string distrust;
    if (!place.resolveTrusted(name, &why, &distrust)) {
        return errno == EPERM ? place.reason() : std::string();
    }
    if (!distrust.empty())
        return distrust;
    const struct stat& st = place.entry();
    if (!place.exists() || (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)))
        return std::string();
    return settingsFolderDistrust(st.st_mode, st.st_uid, ::geteuid());
}

std::string settingsLogFileProblem(const std::string& path) {
    if (path.empty())
        return std::string();
    // The folder the log is made in is judged as a folder a setting names
    // for logs: one that another user owns, or reached through one, could
    // be made to hold a link to anywhere at the moment the log is made.
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                   : path.substr(0, slash);
    std::string problem = settingsFolderProblem(folder);
    if (!problem.empty())
        return problem;
    namedfile::Place place;
    std::string why;
    std::string distrust;
    if (!place.resolveTrusted(path, &why, &distrust))
        return errno == EPERM ? place.reason() : std::string();
    if (!distrust.empty())
        return distrust;
    const struct stat& st = place.entry();
    if (!place.exists() || S_ISREG(st.st_mode))
        return std::string();
    return S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file";
}

void reportIgnoredSetting(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "tovrane: ignoring %s: %s\n", what.c_str(), why.c_str());
}
