// Serves the drive list of both access libraries: KX_PD_LIST built from a
// library's cache entries (fields deviceId, enclDeviceId, scsiDevType and
// sasAddr[2]); where the enclosure index and slot come from is each
// library's own.
#pragma once

#include <cstring>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace qjcore {

// size = 24 × n + 32, count = n, then one address per entry in order;
// place(entry, address) fills the enclosure index and slot (or position).
template <typename Entry, typename Place>
std::vector<U8> QJBuildPdList(const std::vector<Entry>& entries, Place place) {
    const U32 n = U32(entries.size());
    const U32 size = 24 * n + 32;
    std::vector<U8> buf(size, 0);
    const U32 head[2] = {size, n};  // KX_PD_LIST's size and count
    std::memcpy(buf.data(), head, sizeof head);
    for (U32 i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        KX_PD_ADDRESS a{};
        a.deviceId = e.deviceId;
        a.enclDeviceId = e.enclDeviceId;
        place(e, a);
        a.scsiDevType = e.scsiDevType;
        a.sasAddr[0] = e.sasAddr[0];
        a.sasAddr[1] = e.sasAddr[1];
        std::memcpy(buf.data() + 8 + sizeof(KX_PD_ADDRESS) * i, &a, sizeof a);
    }
    return buf;
}

}  // namespace qjcore
