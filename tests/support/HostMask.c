/* Preloaded into every run of the tool by the end-to-end tests: the host
 * answers uname with a kernel release and a node name that no machine has,
 * so that what a run prints of its host cannot match a golden file by the
 * chance of the machine it was written on. Every other field is the host's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
#include <sys/utsname.h>

typedef int (*UnameFn)(struct utsname*);

int uname(struct utsname* id) {
    static UnameFn real;
    if (!real)
        real = (UnameFn)dlsym(RTLD_NEXT, "uname");
    if (!real)
        return -1;
    const int rc = real(id);
    if (rc == 0) {
        strncpy(id->release, "0.0.0-tovrane-test", sizeof id->release - 1);
        id->release[sizeof id->release - 1] = '\0';
        strncpy(id->nodename, "tovrane-test-host", sizeof id->nodename - 1);
        id->nodename[sizeof id->nodename - 1] = '\0';
    }
    return rc;
}
