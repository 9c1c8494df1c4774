// The integrated-RAID adapter of ir-adapter.json for the enclosure and
// monitor tests: the library started on it, and its devices by handle.
#pragma once

#include <string>

#include "irlib/src/IrDeviceCache.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace irencl {

constexpr U32 kCtrl = 0x04000000;
constexpr U16 kSepHandle = 0x000F;

// Starts the library on the fixture (its only IR controller is kCtrl).
inline void start(const char* fixture = "ir-adapter.json") {
    hvksim::startSession(irtest::runFolder(), std::string(TOVRANE_FIXTURES) + "/hvk/" + fixture);
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    ASSERT_EQ(1, list.count);
}

// The device id of the cached device at `handle` (0xFFFF, and a failure,
// when there is none).
inline U16 deviceOf(U16 handle) {
    qjir::QJ_IR_PD_INFO_T e{};
    for (bool more = qjir::GetFirstPD(kCtrl, &e); more;
         more = qjir::GetNextPD(kCtrl, e.deviceId, &e))
        if (e.devHandle == handle)
            return e.deviceId;
    ADD_FAILURE() << "no device at handle " << handle;
    return 0xFFFF;
}

inline U16 sepId() {
    return deviceOf(kSepHandle);
}

}  // namespace irencl
