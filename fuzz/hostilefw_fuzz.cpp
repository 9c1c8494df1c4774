// Hostile firmware: the configuration snapshot and the reports of
// /c0 show all, /c0/vall show all and /c0/eall/sall show all run against
// answers the fuzzer makes up (HostileFirmware.h), request by request. No
// count, length or offset the firmware gives may make the tool crash, read
// or write outside a buffer, or hang.
#include <cstdint>
#include <cstdlib>

#include "fuzz/HostileFirmware.h"

// The drive lists the manager hands out before a snapshot is taken have no
// owner, so a hostile answer that stops the snapshot leaves them behind:
// known, and not what this target looks for.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!hostile::setUp())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostile::runReports(data, size);
    return 0;
}
