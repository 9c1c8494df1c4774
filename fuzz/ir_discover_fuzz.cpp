// The integrated-RAID topology walk over hostile SMP answers: the input
// gives the adapter's phy connections, then the bytes of every REPORT
// GENERAL and DISCOVER response in the order the walk asks for them. The
// map must stay within its buffer, its offsets within the map, and the walk
// must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "irlib/src/IrTopology.h"
#include "libmods/DataPro/QjTopologyRecords.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    size_t answers = 0;
    uint8_t take() { return at < size ? data[at++] : 0; }
};

// Each answer: one byte of status (odd: the road fails), one of length,
// then that many response bytes.
U32 road(void* context, U32, U64, const U8*, U32, std::vector<U8>* response) {
    Input& in = *static_cast<Input*>(context);
    if (++in.answers > 4096 || in.at >= in.size)
        return 0x8017;
    const uint8_t status = in.take();
    if (status & 1)
        return 0x4000u | status;
    response->assign(qjir::QJ_IR_SMP_RESPONSE_AREA, 0);
    const size_t n = in.take();
    for (size_t i = 0; i < n; ++i)
        (*response)[i] = in.take();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    KX_SAS_PHY_CONNECTIONS phys{};
    phys.count = in.take();
    for (U32 i = 0; i < 24; ++i) {
        KX_SAS_PHY_CONNECTION& p = phys.phy[i];
        const uint8_t kind = in.take();
        if (kind == 0)
            continue;
        // A few addresses, so that the walk meets the same devices again.
        p.sasAddr = 0x5000000000000000ull | (kind & 0x0F);
        p.phyIdentifier = in.take();
        p.attached.deviceType = (kind >> 4) & 7;
    }
    qjir::CTopologyDiscovery walk;
    walk.SetSmpRoad(road, &in);
    std::vector<U8> map;
    walk.Walk(phys, &map);
    if (map.empty())
        return 0;
    if (map.size() > 0xFFFF || map.size() < sizeof(QJ_TOPOLOGY_HEAD_NODE_T))
        __builtin_trap();
    U16 total = 0;
    std::memcpy(&total, map.data() + 2, 2);
    if (total != map.size())
        __builtin_trap();
    return 0;
}
