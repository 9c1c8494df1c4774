/* Preloaded into the tool by the end-to-end tests of a build for a real
 * host, whose tool loads only the RAID access library installed on the
 * system: the installed library's path is answered with the simulated
 * library that TOVRANE_TEST_RAID_LIBRARY names, so that the product itself
 * knows no way to be pointed at other code. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef void* (*OpenFn)(const char*, int);

void* dlopen(const char* file, int mode) {
    static OpenFn real;
    if (!real)
        real = (OpenFn)dlsym(RTLD_NEXT, "dlopen");
    const char* simulated = getenv("TOVRANE_TEST_RAID_LIBRARY");
    if (file && simulated && simulated[0] == '/' &&
        strcmp(file, "/opt/tovrane/lib64/libcorbelix.so") == 0)
        file = simulated;
    return real ? real(file, mode) : NULL;
}
