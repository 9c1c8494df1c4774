// Arbitrary bytes as SMP responses of REPORT GENERAL, DISCOVER and REPORT
// PHY ERROR LOG, of every length up to the data's: the decoders may read
// nothing past the bytes they are given, and what they give back must
// follow from those bytes alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/SmpFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::vector<U8> bytes(data, data + size);
    const U8* p = bytes.empty() ? nullptr : bytes.data();
    const smp::GeneralInfo g = smp::decodeReportGeneral(p, bytes.size());
    const smp::DiscoverInfo d = smp::decodeDiscover(p, bytes.size());
    const smp::PhyErrorCounters c = smp::decodePhyErrorLog(p, bytes.size());
    const U8 result = smp::functionResult(p, bytes.size());
    if (d.attachedDeviceType > 15 || g.numberOfZoneGroups > 3)
        abort();
    if (size > 2 && result != data[2])
        abort();
    if (size < 10 && g.numberOfPhys != 0)
        abort();
    if (size < 16 && c.invalidDwordCount != 0 && size <= 12)
        abort();
    if (size >= 28) {
        U32 first = 0;
        for (int i = 12; i < 16; ++i)
            first = first << 8 | data[i];
        if (first != c.invalidDwordCount)
            abort();
    }
    return 0;
}
