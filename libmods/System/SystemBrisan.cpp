#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <sys/utsname.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "libmods/System/System.h"

namespace {

// Constant-initialised, so it is in place before any static constructor runs.
System::DriverVersionQuery gDriverVersionQuery = nullptr;
std::atomic<U64> gPausesEnded{0};

#if TOVRANE_LIBRARY_BESIDE_EXECUTABLE
// The folder of the running program, with its trailing "/", or empty when the
// kernel does not say.
std::string executableDirectory() {
    std::vector<char> path(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < path.size()) {
            std::string exe(path.data(), static_cast<size_t>(n));
            size_t slash = exe.rfind('/');
            return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
        }
        path.resize(path.size() * 2);
    }
}
#endif

std::string loaderError() {
    const char* text = dlerror();
    return text ? text : "";
}

// A NUL-padded record text, which may fill its field without a terminator.
void copyField(char* out, const U8* field, size_t width) {
    size_t n = strnlen(reinterpret_cast<const char*>(field), width);
    memcpy(out, field, n);
    out[n] = '\0';
}

int queryDriverText(char* out, U8 controllerId, bool wantName) {
    System::DriverVersionQuery query = gDriverVersionQuery;
    if (!query)
        return 0;
    _KX_DRV_DRIVER_VERSION record;
    memset(&record, 0, sizeof(record));
    int status = query(controllerId, &record);
    if (status != 0)
        return status;
    if (wantName)
        copyField(out, record.driverName, sizeof(record.driverName));
    else
        copyField(out, record.driverVersion, sizeof(record.driverVersion));
    return 0;
}

// Opens one candidate. A failure is kept for the report only when something
// stands at the path: no library installed there is an ordinary host, while a
// file that is there and will not load (no shared object, a link to nowhere,
// an unresolved dependency) is a fault its owner must hear of.
void* openCandidate(const std::string& path, std::string& failure) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    if (handle)
        return handle;
    const std::string error = loaderError();
    if (faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0 ||
        (errno != ENOENT && errno != ENOTDIR))
        failure = error;
    return nullptr;
}

}  // namespace

System* System::getInstance() {
    static SystemBrisan instance;
    return &instance;
}

void System::setDriverVersionQuery(DriverVersionQuery query) {
    gDriverVersionQuery = query;
}

void* SystemBrisan::loadLibrary(const std::string& name) {
    // A root tool loads code only from where it was installed: never from the
    // working directory, and never from a path smuggled in through the name.
    if (name.find('/') != std::string::npos)
        return nullptr;
    const std::string file = "lib" + name + ".so";

    std::string failure;
    void* handle = openCandidate("/opt/tovrane/lib64/" + file, failure);
    if (handle)
        return handle;

#if TOVRANE_LIBRARY_BESIDE_EXECUTABLE
    // Only a development build, whose platform is the stand-in, also takes
    // the simulated library built beside it: a build for a real host must
    // never find simulated controllers.
    const std::string dir = executableDirectory();
    if (!dir.empty()) {
        handle = openCandidate(dir + file, failure);
        if (handle)
            return handle;
    }
#endif
    // Standard output carries the XML document.
    if (!failure.empty())
        fprintf(stderr, "%s\n", failure.c_str());
    return nullptr;
}

int SystemBrisan::freeLibrary(void* handle) {
    // The loader crashes on a null handle.
    if (!handle)
        return -1;
    return dlclose(handle);
}

void* SystemBrisan::getFuncAddress(void* handle, const std::string& functionName) {
    // A null handle would make the loader search the whole process instead.
    if (!handle)
        return nullptr;
    return dlsym(handle, functionName.c_str());
}

void SystemBrisan::writeLog(int priority, unsigned eventId, ...) {
    int level;
    switch (priority) {
        case 0:
            level = LOG_INFO;
            break;
        case 1:
            level = LOG_WARNING;
            break;
        case 2:
            level = LOG_CRIT;
            break;
        case 3:
        case 4:
            level = LOG_EMERG;
            break;
        default:
            level = LOG_WARNING;
            break;
    }
    va_list args;
    va_start(args, eventId);
    openlog("KX_MONITOR", LOG_PID, LOG_USER);
    vsyslog(level, "%s", args);
    closelog();
    va_end(args);
}

void SystemBrisan::sysSleep(unsigned seconds) {
    // Unlike sleep(), this resumes after a signal until the time is up.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    gPausesEnded.fetch_add(1, std::memory_order_release);
}

U64 System::pausesEnded() {
    return gPausesEnded.load(std::memory_order_acquire);
}

std::string SystemBrisan::getExecutablePathName(const std::string&) {
    return "/usr/bin";
}

int SystemBrisan::getMyIpAddress(in_addr* address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    bool found = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (entry->ifa_name && strcmp(entry->ifa_name, "lo") == 0)
            continue;
        sockaddr_in ipv4;
        memcpy(&ipv4, entry->ifa_addr, sizeof(ipv4));
        *address = ipv4.sin_addr;
        found = true;
        break;
    }
    if (!found)
        address->s_addr = htonl(INADDR_LOOPBACK);
    freeifaddrs(list);
    return 0;
}

std::string SystemBrisan::getEnv(const std::string& name) {
    const char* value = getenv(name.c_str());
    return value ? value : "";
}

int SystemBrisan::getHostName(char* out) {
    utsname id;
    int rc = uname(&id);
    if (rc != 0)
        return rc;
    size_t n = strnlen(id.nodename, sizeof(id.nodename) - 1);
    memcpy(out, id.nodename, n);
    out[n] = '\0';
    return rc;
}

int SystemBrisan::getOSVersion(char* out) {
    utsname id;
    int rc = uname(&id);
    if (rc != 0)
        return rc;
    const int sysLen = static_cast<int>(strnlen(id.sysname, sizeof(id.sysname) - 1));
    const int relLen = static_cast<int>(strnlen(id.release, sizeof(id.release) - 1));
    snprintf(out, 130, "%.*s %.*s", sysLen, id.sysname, relLen, id.release);
    return rc;
}

int SystemBrisan::getDriverVersion(char* out, U8 controllerId) {
    return queryDriverText(out, controllerId, false);
}

int SystemBrisan::getDriverName(char* out, U8 controllerId) {
    return queryDriverText(out, controllerId, true);
}
