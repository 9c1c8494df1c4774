#include "hbalib/src/common/source/ItTransport.h"

#include <cstring>

#include "hbalib/src/core/QjConfigPage.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

qjcore::QJDriverChannel& ItChannel() {
    static qjcore::QJDriverChannel* channel = [] {
        auto* ch = new qjcore::QJDriverChannel();
        ch->profile = &ItDriverProfile();
        ch->system = &gQJSystemIT;
        ch->debug = &gQJDebugIT;
        return ch;
    }();
    return *channel;
}

U32 PlatformCheck() { return qjcore::OSSpecificInitialize(ItChannel()); }

U32 ReadSASDevicePage0ByHandle(U32 ctrlId, U16 handle, U8** page) {
    // Page address form 2: the device's handle.
    return qjcore::QJReadPage(ItChannel(), ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0,
                              KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, 0x20000000u | handle, 56,
                              KX_MPI2_CONFIG_ACTION_READ_CURRENT, page);
}

}  // namespace qjit
