// Shared by the controller property tests: the data object with its held
// property records in reach, the capability words a scenario announces, and
// the accessors reached through the facade as uniform getters and setters.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"

namespace propstest {

using adaptertest::Json;

class Probe : public AdapterDataOxu {
  public:
    using AdapterDataOxu::AdapterDataOxu;

    // Hex of the held records (basic, then extended), "-" when absent.
    std::string basicBytes() const {
        return kxCtrlPropPtr_ ? adaptertest::hexOf(kxCtrlPropPtr_.get(), sizeof(KX_CTRL_PROP))
                              : "-";
    }
    std::string extBytes() const {
        return kxCtrlPropExtPtr_
                   ? adaptertest::hexOf(kxCtrlPropExtPtr_.get(), sizeof(KX_CTRL_PROP_EXT))
                   : "-";
    }
    std::string flags() const {
        return std::to_string(kxAdpPropertiesChanged_) +
               std::to_string(kxCtrlPropertiesExtChanged_);
    }
};

// The first controller's Adapter over a probe; the Adapter owns the probe.
struct Probed {
    std::unique_ptr<Adapter> adapter;
    Probe* data = nullptr;
};

inline Probed probed() {
    Probed p;
    Controller* ctrl = adaptertest::firstController();
    if (!ctrl)
        return p;
    p.data = new Probe(ctrl, nullptr);
    p.adapter.reset(static_cast<Adapter*>(Adapter::create(p.data, ctrl)));
    return p;
}

// The scenario's capability words for the bits `announce` sets, taken from
// the shared record so that they are the bits the tool reads.
inline Json capabilityWords(const std::function<void(KX_CTRL_INFO&)>& announce) {
    auto info = std::make_unique<KX_CTRL_INFO>();
    std::memset(info.get(), 0, sizeof(KX_CTRL_INFO));
    announce(*info);
    auto word = [](const void* bits) {
        U32 w = 0;
        std::memcpy(&w, bits, sizeof(w));
        char text[11];
        std::snprintf(text, sizeof(text), "0x%08X", w);
        return std::string(text);
    };
    return {{"adapterOperations", word(&info->adapterOperations)},
            {"adapterOperations2", word(&info->adapterOperations2)},
            {"adapterOperations3", word(&info->adapterOperations3)},
            {"adapterOperations4", word(&info->adapterOperations4)},
            {"ldOperations", word(&info->ldOperations)},
            {"pdOperations", word(&info->pdOperations)},
            {"adapterOperations5", word(&info->adapterOperationExt.adapterOperations5)},
            {"adapterOperations6", word(&info->adapterOperationExt.adapterOperations6)},
            {"adapterOperations7", word(&info->adapterOperationExt.adapterOperations7)}};
}

// Every feature the property switches may need, and the extended record.
inline Json everythingAnnounced() {
    return capabilityWords([](KX_CTRL_INFO& i) {
        i.adapterOperations2.supportJBOD = 1;
        i.adapterOperations2.supportPIcontroller = 1;
        i.adapterOperations2.supportSSDPatrolRead = 1;
        i.adapterOperations3.supportDisableSESMonitoring = 1;
        i.adapterOperations3.supportLargeIO = 1;
        i.adapterOperations3.supportLargeQD = 1;
        i.adapterOperationExt.adapterOperations5.supportSnapDump = 1;
        i.adapterOperationExt.adapterOperations6.supportCtrlPropExt = 1;
        i.adapterOperationExt.adapterOperations6.supportPdSpindownAtShutdown = 1;
        i.adapterOperationExt.adapterOperations7.supportEnableShieldState = 1;
        i.adapterOperationExt.adapterOperations7.supportBlockSIDAuth = 1;
        // Enclosure, boot, PCIe and shutdown switches.
        i.adapterOperations3.supportMaxExtLDs = 1;
        i.adapterOperations3.supportCacheFlushWriteVerify = 1;
        i.adapterOperations4.supportSESCtrlInMultipathCfg = 1;
        i.adapterOperationExt.adapterOperations5.supportFwDevOrder = 1;
        i.adapterOperationExt.adapterOperations6.supportParityReadCacheBypass = 1;
        i.adapterOperationExt.adapterOperations6.supportOverrideSlowArrayThresholds = 1;
        i.adapterOperationExt.adapterOperations6.supportPCIeRefClkOverride = 1;
        i.adapterOperationExt.adapterOperations6.supportPCIePERSTOverride = 1;
        i.adapterOperationExt.adapterOperations6.supportSODPLCapture = 1;
        i.adapterOperationExt.adapterOperations6.supportInactivityPrint = 1;
        i.adapterOperationExt.adapterOperations6.supportDisableAutoSelectBootDrive = 1;
        i.adapterOperationExt.adapterOperations6.supportNvmeThermalPoll = 1;
        // Emergency spares on SMART errors and SCSI unmap.
        i.adapterOperations2.supportEmergencySpares = 1;
        i.ldOperations.supportScsiUnmap = 1;
        // Immediate I/O, the activity LED, the JBOD write cache and the
        // degraded-media options.
        i.adapterOperations3.supportDisableImmediateIO = 1;
        i.adapterOperations3.supportDrvActivityLEDSetting = 1;
        i.adapterOperations3.supportDiskCacheSettingForSysPDs = 1;
        i.pdOperations.supportDegradedMedia = 1;
    });
}

// An accessor pair seen uniformly: a setter sends its value, a getter
// delivers into a variable that starts at a marker, `untouched`.
using Setter = std::function<int(Adapter&)>;
struct Getter {
    std::function<int(Adapter&, U32&)> read;
    U32 untouched;
};

template <typename T>
constexpr T marker() {
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else
        return static_cast<T>(0xA5A5A5A5u);
}

template <typename T>
Getter get(int (Adapter::*fn)(T*)) {
    return {[fn](Adapter& a, U32& out) {
                T v = marker<T>();
                const int status = (a.*fn)(&v);
                out = static_cast<U32>(v);
                return status;
            },
            static_cast<U32>(marker<T>())};
}

template <typename T>
Setter byPtr(int (Adapter::*fn)(T*), T value) {
    return [fn, value](Adapter& a) {
        T v = value;
        return (a.*fn)(&v);
    };
}

template <typename T>
Setter byVal(int (Adapter::*fn)(T), T value) {
    return [fn, value](Adapter& a) { return (a.*fn)(value); };
}

// The parts in order: the elements of a braced list are evaluated left to
// right, the operands of + are not, and the parts here call the object.
inline std::string cat(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts)
        out += part;
    return out;
}

}  // namespace propstest
