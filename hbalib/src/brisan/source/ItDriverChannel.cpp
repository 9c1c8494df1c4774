// The HBA library's driver profile on the hypervisor platform: its callback
// table and its discovery rules.
#include "hbalib/src/common/source/ItHostMap.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItThreads.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjLibChannel.h"

namespace qjit {

namespace {

// The diagnostic callbacks take a 16-byte record and an 8-byte word.
hvk::HvkMgmtCallbackInfo diagCallback(U64 id) {
    hvk::HvkMgmtCallbackInfo info = qjcore::QJDriverCallback(id, 16);
    info.numParams = 2;
    info.paramTypes[0] = 5;
    info.paramSizes[1] = 8;
    info.paramTypes[1] = 1;
    return info;
}

// The driver's new-event notification: the new-event handler counts and
// starts delivery (it takes no lock of the platform's).
void NewEventsCallback(uint64_t, uint64_t, void*) {
    // The platform's thread runs the library's handler: its pause is the library's.
    qjcore::QJChannelScope scope(&ItChannel());
    NotifyNewEvents();
}

std::unique_ptr<qjcore::CQJCtrlBase> newItRecord() { return NewCtrlRecord(); }

const qjcore::QJChannelBinding kBinding(QJ_IT_LIB_TYPE, ItChannel);

}  // namespace

const qjcore::QJDriverProfile& ItDriverProfile() {
    // The diagnostic callbacks follow the common ones.
    static const std::vector<hvk::HvkMgmtCallbackInfo> kMsgptIoctl = qjcore::QJDriverCallbackTable({
        diagCallback(KX_DRV_CB_DIAG_TRIGGER),
        diagCallback(30),
        diagCallback(31),
        diagCallback(32),
        diagCallback(33),
        diagCallback(34),
        diagCallback(35),
        qjcore::QJLibraryCallback(KX_DRV_CB_NEW_EVENTS, &NewEventsCallback),
    });
    static const qjcore::QJDriverProfile kItProfile = {
        "/dev/quinto3ctl",
        0xFC000000u,
        kMsgptIoctl.data(),
        U32(kMsgptIoctl.size()),
        KX_DRV_ADAPTER_TYPE_SAS3,
        128,
        true,
        newItRecord,
        isSwitchController,
        GetAdapterInfo,
        qj_proc_get_host_no,
    };
    return kItProfile;
}

}  // namespace qjit
