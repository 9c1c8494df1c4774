/* Preloaded into the tool by the end-to-end tests of a build for a real
 * host, whose tool loads only the RAID access library installed on the
 * system: the installed library's path is answered with the simulated
 * library that TOVRANE_TEST_RAID_LIBRARY names, so that the product itself
 * knows no way to be pointed at other code. The loader's look at whether
 * anything stands at that path, when it will not load, is redirected too. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef void* (*OpenFn)(const char*, int);
typedef int (*AccessAtFn)(int, const char*, int, int);

static const char* redirected(const char* file) {
    const char* simulated = getenv("TOVRANE_TEST_RAID_LIBRARY");
    if (file && simulated && simulated[0] == '/' &&
        strcmp(file, "/opt/tovrane/lib64/libcorbelix.so") == 0)
        return simulated;
    return file;
}

void* dlopen(const char* file, int mode) {
    static OpenFn real;
    if (!real)
        real = (OpenFn)dlsym(RTLD_NEXT, "dlopen");
    return real ? real(redirected(file), mode) : NULL;
}

int faccessat(int dir, const char* file, int mode, int flags) {
    static AccessAtFn real;
    if (!real)
        real = (AccessAtFn)dlsym(RTLD_NEXT, "faccessat");
    return real ? real(dir, redirected(file), mode, flags) : -1;
}
