// The seam bound to a plain Linux host. There is no hypervisor here, so the
// management channel never opens and the storage library knows no adapter;
// what remains are the real system calls the libraries make through the
// driver's control node and the host.
#include "platform/hvk/HvkPlatform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hvk {

namespace {

constexpr HvkStatus kNotPlatform = 0xBAD0001;  // ours: "not on the platform"

void copyName(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

void fillStat(const struct stat& s, HvkFileStat* st) {
    st->isRegular = S_ISREG(s.st_mode);
    st->isDirectory = S_ISDIR(s.st_mode);
    st->isCharDevice = S_ISCHR(s.st_mode);
    st->isSymlink = S_ISLNK(s.st_mode);
    st->mode = s.st_mode & 07777;
    st->uid = s.st_uid;
    st->size = static_cast<uint64_t>(s.st_size);
}

// Starts argv[0] with its standard output on a pipe; no shell.
int spawnWithPipe(const char* const argv[], pid_t* pid, int* readFd) {
    if (!argv || !argv[0] || argv[0][0] != '/') {
        errno = EINVAL;
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The tool ignores SIGPIPE; the program it starts gets the usual one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int rc =
        posix_spawn(pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        errno = rc;
        return -1;
    }
    *readFd = fds[0];
    return 0;
}

int waitExit(pid_t pid, int* exitStatus) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (exitStatus)
        *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return 0;
}

}  // namespace

int hvk_NameFormat(HvkName* name, const char* format, ...) {
    if (!name || !format)
        return -1;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(name->string, sizeof name->string, format, ap);
    va_end(ap);
    return 0;
}

int hvk_NameInitialize(HvkName* name, const char* text) {
    if (!name)
        return -1;
    copyName(name->string, sizeof name->string, text);
    return 0;
}

int hvk_MgmtUserInit(const HvkMgmtSignature*, uint64_t, HvkMgmtHandle* handle) {
    if (handle)
        *handle = 0;
    errno = ENOENT;
    return -1;
}
int hvk_MgmtUserBegin(HvkMgmtHandle) {
    errno = EBADF;
    return -1;
}
int hvk_MgmtUserCallbackInvokeInt(HvkMgmtHandle, uint64_t, uint64_t, uint32_t, void*, void*) {
    errno = EBADF;
    return -1;
}
int hvk_MgmtUserDestroy(HvkMgmtHandle) {
    errno = EBADF;
    return -1;
}

HvkStatus HvkuserCompat_InCOS(bool* inConsole) {
    if (inConsole)
        *inConsole = false;
    return 0;
}

HvkStatus HvkuserCompat_POpen(const char* const argv[], HvkProcess* process) {
    if (!process)
        return kNotPlatform;
    return spawnWithPipe(argv, &process->pid, &process->outputFd) == 0 ? 0 : kNotPlatform;
}

HvkStatus HvkuserCompat_PClose(HvkProcess* process, int* exitStatus) {
    if (!process || process->pid < 0)
        return kNotPlatform;
    if (process->outputFd >= 0)
        close(process->outputFd);
    process->outputFd = -1;
    int rc = waitExit(process->pid, exitStatus);
    process->pid = -1;
    return rc == 0 ? 0 : kNotPlatform;
}

HvkStatus HvkuserCompat_RescanHvkernelHba(const char*) { return kNotPlatform; }
HvkStatus HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(uint32_t, uint32_t, uint32_t,
                                                                   char* name, size_t nameSize) {
    if (name && nameSize)
        name[0] = '\0';
    return kNotPlatform;
}
HvkStatus HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(const char*, char**,
                                                                         uint32_t,
                                                                         uint32_t* count) {
    if (count)
        *count = 0;
    return kNotPlatform;
}
HvkStatus HvkuserStorage_GetVPD83ForHvkernelDeviceUID(const char*, uint8_t*, size_t) {
    return kNotPlatform;
}
HvkStatus HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(const char*, char**,
                                                                       uint32_t*, uint32_t*,
                                                                       uint32_t*, uint32_t,
                                                                       uint32_t* count) {
    if (count)
        *count = 0;
    return kNotPlatform;
}
int HvkuserStatus_CodeToErrno(HvkStatus status) { return status == 0 ? 0 : ENOSYS; }
const char* HvkuserStatus_CodeToString(HvkStatus status) {
    return status == 0 ? "Success" : "Not supported on this host";
}

int hvkStat(const char* path, HvkFileStat* st) {
    struct stat s;
    if (!path || !st || stat(path, &s) != 0)
        return -1;
    fillStat(s, st);
    return 0;
}

int hvkLstat(const char* path, HvkFileStat* st) {
    struct stat s;
    if (!path || !st || lstat(path, &s) != 0)
        return -1;
    fillStat(s, st);
    return 0;
}

// Files the libraries create hold logs and page backups: readable by the
// owner alone.
int hvkOpen(const char* path, int flags) { return open(path, flags | O_CLOEXEC, 0600); }
// A signal the process takes (a terminal's resize, a child's end) must not
// fail the libraries' reads, driver requests and waits: each is made again,
// a wait with the time it has left.
ssize_t hvkRead(int fd, void* buffer, size_t size) {
    ssize_t n;
    do {
        n = read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
int hvkIoctl(int fd, unsigned long request, void* argument) {
    int rc;
    do {
        rc = ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}
int hvkPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    const uint64_t deadline = timeoutMs < 0 ? 0 : hvkMonotonicMs() + static_cast<uint64_t>(timeoutMs);
    int wait = timeoutMs;
    for (;;) {
        const int rc = poll(fds, count, wait);
        if (rc >= 0 || errno != EINTR)
            return rc;
        if (timeoutMs >= 0) {
            const uint64_t now = hvkMonotonicMs();
            wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
    }
}
int hvkClose(int fd) { return close(fd); }

int hvkWakeFdCreate() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
int hvkWakeFdSignal(int fd) {
    uint64_t one = 1;
    return write(fd, &one, sizeof one) == sizeof one ? 0 : -1;
}
int hvkWakeFdClear(int fd) {
    uint64_t value;
    while (read(fd, &value, sizeof value) == sizeof value) {
    }
    return 0;
}

ssize_t hvkReadLink(const char* path, char* buffer, size_t size) {
    if (!buffer || size == 0) {
        errno = EINVAL;
        return -1;
    }
    ssize_t n = readlink(path, buffer, size - 1);
    if (n < 0)
        return -1;
    buffer[n] = '\0';
    return n;
}

int hvkScanDir(const char* path, char*** names) {
    if (!names) {
        errno = EINVAL;
        return -1;
    }
    *names = nullptr;
    DIR* dir = opendir(path);
    if (!dir)
        return -1;
    std::vector<std::string> found;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            found.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    char** out = static_cast<char**>(std::calloc(found.size() + 1, sizeof(char*)));
    if (!out) {
        errno = ENOMEM;
        return -1;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        out[i] = strdup(found[i].c_str());
        if (!out[i]) {
            for (size_t j = 0; j < i; ++j)
                std::free(out[j]);
            std::free(out);
            errno = ENOMEM;
            return -1;
        }
    }
    *names = out;
    return static_cast<int>(found.size());
}

int hvkRun(const char* const argv[], char* output, size_t maxOutput, size_t* outputLength,
           int* exitStatus) {
    pid_t pid;
    int fd;
    if (spawnWithPipe(argv, &pid, &fd) != 0)
        return -1;
    size_t got = 0;
    char scratch[512];
    for (;;) {
        char* into = got < maxOutput ? output + got : scratch;
        size_t room = got < maxOutput ? maxOutput - got : sizeof scratch;
        ssize_t n = read(fd, into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (into != scratch)
            got += static_cast<size_t>(n);
    }
    close(fd);
    if (outputLength)
        *outputLength = got;
    return waitExit(pid, exitStatus);
}

int hvkUname(HvkUname* name) {
    struct utsname u;
    if (!name || uname(&u) != 0)
        return -1;
    copyName(name->sysname, sizeof name->sysname, u.sysname);
    copyName(name->release, sizeof name->release, u.release);
    copyName(name->version, sizeof name->version, u.version);
    copyName(name->machine, sizeof name->machine, u.machine);
    return 0;
}

int64_t hvkTime() { return static_cast<int64_t>(::time(nullptr)); }

uint64_t hvkMonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void hvkSleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct HvkWake {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
};

HvkWake* hvkWakeCreate() { return new (std::nothrow) HvkWake; }
void hvkWakeDestroy(HvkWake* wake) { delete wake; }
void hvkWakeSignal(HvkWake* wake) {
    {
        std::lock_guard<std::mutex> lock(wake->mutex);
        wake->signalled = true;
    }
    wake->cv.notify_all();
}
bool hvkWakeWait(HvkWake* wake, uint64_t deadlineMs) {
    std::unique_lock<std::mutex> lock(wake->mutex);
    if (deadlineMs == UINT64_MAX) {
        wake->cv.wait(lock, [&] { return wake->signalled; });
        return true;
    }
    while (!wake->signalled) {
        uint64_t now = hvkMonotonicMs();
        if (now >= deadlineMs)
            return false;
        wake->cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    }
    return true;
}
bool hvkWakeIsSignalled(HvkWake* wake) {
    std::lock_guard<std::mutex> lock(wake->mutex);
    return wake->signalled;
}

}  // namespace hvk
