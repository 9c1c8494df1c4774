// Hostile firmware: the configuration snapshot and the reports of
// /c0 show all, /c0/vall show all and /c0/eall/sall show all run against
// answers the fuzzer makes up (HostileFirmware.h), request by request. No
// count, length or offset the firmware gives may make the tool crash, read
// or write outside a buffer, leak, or hang.
//
// For long runs pass -entropic=0: an input reaches tens of thousands of
// coverage features, and the entropic schedule's upkeep of its rare ones
// costs more per input than the run itself. An input allocates much, and
// ASAN_OPTIONS=malloc_context_size=0 takes about a sixth off each one: no
// allocation stacks are kept for reports (rerun a finding without it to get
// them).
#include <cstdint>
#include <cstdlib>

#include "fuzz/HostileFirmware.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!hostile::setUp())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostile::runInput(data, size);
    return 0;
}
