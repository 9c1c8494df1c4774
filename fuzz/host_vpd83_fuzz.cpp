// The host-disk map's comparisons of VPD page 0x83 over hostile pages: a
// drive's kept page (96 bytes) against a host page of any length and any
// length byte, and a host page against a volume's WWID. The input: 96 bytes
// of the drive's page, 8 of the WWID, then the host page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hbalib/src/core/QjHostMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < qjcore::QJ_VPD83_KEPT + 8)
        return 0;
    std::vector<U8> drive(data, data + qjcore::QJ_VPD83_KEPT);
    U64 wwid = 0;
    std::memcpy(&wwid, data + qjcore::QJ_VPD83_KEPT, sizeof wwid);
    // Exactly the host's bytes, so that a read past them is caught.
    std::vector<U8> host(data + qjcore::QJ_VPD83_KEPT + 8, data + size);
    const U8* page = host.empty() ? drive.data() : host.data();
    volatile bool a = qjcore::QJVpd83Matches(drive.data(), page, host.size());
    volatile bool b = qjcore::QJVolumeVpd83Matches(page, host.size(), wwid);
    (void)a;
    (void)b;
    return 0;
}
