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
    struct stat st {};
    std::string text;
    int err = 0;
    const int opened = namedfile::openAsItStands(path, O_RDONLY, &st, &text, &err);
    if (opened < 0) {
        if (err == ENOENT || err == ENOTDIR)
            return SettingsFileState::kAbsent;
        const std::string prefix = "cannot open " + path + ": ";
        if (err == ELOOP || err == EPERM) {
            *why = err == ELOOP ? std::string("a symbolic link") : text.substr(prefix.size());
            return SettingsFileState::kIgnored;
        }
        *why = std::strerror(err);
        return SettingsFileState::kUnreadable;
    }
    *why = settingsFileDistrust(st.st_mode, st.st_uid, ::geteuid());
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
    struct stat st {};
    if (path.empty() || ::lstat(withoutTrailingSlashes(path).c_str(), &st) != 0)
        return std::string();
    if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode))
        return std::string();
    return settingsFolderDistrust(st.st_mode, st.st_uid, ::geteuid());
}

std::string settingsLogFileProblem(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::string();
    return S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file";
}

void reportIgnoredSetting(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "tovrane: ignoring %s: %s\n", what.c_str(), why.c_str());
}
