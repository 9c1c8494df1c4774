// The HBA library's settings-file parser over any text: whatever a settings
// file holds, parsing ends, keeps every field in its range, and never reads
// past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hbalib/src/core/QjDebug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No log mutex is made, so the lines parsing logs go nowhere.
    static qjcore::CQJDebug debug;
    qjcore::CQJDebug_ctor(&debug);
    bool dirGiven = false;
    qjcore::CQJDebug_ParseIniText(&debug, reinterpret_cast<const char*>(data), size, &dirGiven);
    if (debug.level.load() > 2 || debug.maxManPage > 64 || debug.debugDir.size() > qjcore::QJ_MAX_PATH_CHARS)
        std::abort();
    return 0;
}
