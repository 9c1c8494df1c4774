#include "tests/unit/system/platform_stubs.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

enum class Mode { Real, Fixture, Fail };

Mode gInterfacesMode = Mode::Real;
ifaddrs* gInterfaces = nullptr;
ifaddrs* gFreed = nullptr;

Mode gUnameMode = Mode::Real;
utsname gUname;

int gOpenCount = 0;
stub::LogCall gPending;

void record(int level, const char* format, va_list args) {
    stub::LogCall call = gPending;
    call.level = level;
    call.format = format ? format : "";
    call.openWhenSent = gOpenCount > 0;
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    call.message = text;
    stub::logCalls().push_back(call);
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace stub {

std::vector<LogCall>& logCalls() {
    static std::vector<LogCall> calls;
    return calls;
}

bool logClosed() {
    return gOpenCount == 0;
}

void useInterfaces(ifaddrs* list) {
    gInterfacesMode = Mode::Fixture;
    gInterfaces = list;
    gFreed = nullptr;
}
void failInterfaces() {
    gInterfacesMode = Mode::Fail;
}
void realInterfaces() {
    gInterfacesMode = Mode::Real;
}
ifaddrs* freedInterfaces() {
    return gFreed;
}

void useUname(const utsname& id) {
    gUnameMode = Mode::Fixture;
    gUname = id;
}
void failUname() {
    gUnameMode = Mode::Fail;
}
void realUname() {
    gUnameMode = Mode::Real;
}

}  // namespace stub

extern "C" {

void openlog(const char* ident, int option, int facility) {
    ++gOpenCount;
    gPending.ident = ident ? ident : "";
    gPending.option = option;
    gPending.facility = facility;
}

void closelog(void) {
    if (gOpenCount > 0)
        --gOpenCount;
}

void vsyslog(int level, const char* format, va_list args) {
    record(level, format, args);
}

// What a fortified build calls in place of vsyslog.
void __vsyslog_chk(int level, int, const char* format, va_list args) {
    record(level, format, args);
}

void syslog(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    record(level, format, args);
    va_end(args);
}

int getifaddrs(ifaddrs** list) __THROW {
    switch (gInterfacesMode) {
        case Mode::Fixture:
            *list = gInterfaces;
            return 0;
        case Mode::Fail:
            errno = ENOMEM;
            return -1;
        case Mode::Real:
            break;
    }
    return next<int (*)(ifaddrs**)>("getifaddrs")(list);
}

void freeifaddrs(ifaddrs* list) __THROW {
    if (gInterfacesMode == Mode::Fixture) {
        gFreed = list;
        return;
    }
    next<void (*)(ifaddrs*)>("freeifaddrs")(list);
}

int uname(utsname* id) __THROW {
    switch (gUnameMode) {
        case Mode::Fixture:
            *id = gUname;
            return 0;
        case Mode::Fail:
            errno = EFAULT;
            return -1;
        case Mode::Real:
            break;
    }
    return next<int (*)(utsname*)>("uname")(id);
}

}  // extern "C"
