// The integrated-RAID adapter of ir-adapter.json (and its variants) started
// for the device cache's and the drive records' cases: its drives by slot,
// and the controller id the library gave it.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace ircache {

using irtest::Json;
using qjir::QJ_IR_PD_INFO_T;

// Handles of ir-adapter.json's /c3: slots 0-1 the RAID 1 members, slot 2 the
// global hot spare, slots 3-4 unconfigured (SAS, SATA), the enclosure
// processor in slot 8 with the highest handle.
constexpr U16 kMember0 = 0x000A, kMember1 = 0x000B, kSpare = 0x000C, kFreeSas = 0x000D, kFreeSata = 0x000E,
              kSep = 0x000F;
constexpr int kIrMinor = 1;

inline std::string fixture(const char* name) { return std::string(TOVRANE_FIXTURES "/hvk/") + name; }

// The hvk document of a fixture, for a case that changes a member of it.
inline Json fixtureHvk(const char* name) {
    std::ifstream in(fixture(name));
    Json doc = Json::parse(in);
    return doc.at(0).at("value");
}

// Starts the scenario (a fixture path or host JSON text) with these fault
// rules (JSON text; none when empty), initialises the
// library and gives the id of the IR adapter (0 when there is none).
inline U32 startIr(const std::string& scenario, const std::string& faults = "") {
    hvksim::startSession(irtest::runFolder("DEBUGLEVEL=1\n"), scenario);
    if (!faults.empty())
        hvksim::injectFault(faults);
    QJ_CTRL_LIST_T list;
    EXPECT_EQ(0u, irtest::initLib(&list));
    // The adapter of minor 1 (the other one is the IT adapter of minor 0).
    for (U16 i = 0; i < list.count; ++i) {
        const U32 id = (list.ctrlId[i] & 0x00FFFFFF) | 0x04000000u;
        const qjir::CQJCtrl* c = qjir::GetCtrl(id);
        if (c != nullptr && c->handle == U32(kIrMinor))
            return id;
    }
    return 0;
}

inline std::vector<QJ_IR_PD_INFO_T> snapshot(U32 ctrlId) {
    std::vector<QJ_IR_PD_INFO_T> v;
    qjir::GetPdSnapshot(ctrlId, &v);
    return v;
}

inline const QJ_IR_PD_INFO_T* byHandle(const std::vector<QJ_IR_PD_INFO_T>& v, U16 handle) {
    for (const auto& e : v)
        if (e.devHandle == handle)
            return &e;
    return nullptr;
}

}  // namespace ircache
