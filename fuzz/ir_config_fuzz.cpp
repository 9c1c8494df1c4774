// The integrated-RAID library's reader of the configuration record that
// QJ_ADD_CONFIG takes from the tool: a header whose counts and record sizes
// claim anything, arrays that name any number of drives, logical drives
// with any span reference and stripe code, in a buffer that may be shorter
// than the size the caller states. Nothing may be read outside the buffer
// the caller really gave, and an accepted record must be walkable the way
// the add walks it.
//
// Input: a 32-bit little-endian dataSize the caller states (kept to the
// real length: a caller's buffer never holds less than it says), then the
// record's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "irlib/src/IrConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t stated = 0;
    std::memcpy(&stated, data, 4);
    // The record in a buffer of its own exact length, so that a read past it
    // is seen.
    std::vector<uint8_t> record(data + 4, data + size);
    stated = std::min<uint32_t>(stated, uint32_t(record.size()));
    if (record.empty())
        return 0;
    if (qjir::CheckAddConfigRecord(record.data(), stated) != 0)
        return 0;
    // Accepted: every count is within the record; walk it as the add does.
    const auto* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(record.data());
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; i < cfg->arrayCount; ++i) {
        const KX_ARRAY* a = kxConfigArray(cfg, i);
        for (uint32_t k = 0; k < a->numDrives; ++k)
            sink = sink + a->pd[k].ref.deviceId;
    }
    for (uint32_t i = 0; i < cfg->logDrvCount; ++i) {
        const KX_LD_CONFIG* ld = kxConfigLd(cfg, i);
        sink = sink + uint32_t(kxConfigFindArray(cfg, ld->span[0].arrayRef, false) + 1) + ld->params.PRL;
    }
    for (uint32_t i = 0; i < cfg->sparesCount; ++i)
        sink = sink + kxConfigSpare(cfg, i)->ref.deviceId;
    return 0;
}
