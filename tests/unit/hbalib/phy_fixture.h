// A small IT adapter whose phys, lanes and connectors a test lays out page
// by page, and the emulated-opcode call that reads them back (each test in
// a process of its own: the library's exit is final).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

namespace phy_test {

using namespace transport_test;

constexpr U32 kCtrl = 0x05000000;

// One phy as SAS IO unit page 0 and SAS PHY page 0 describe it.
struct Phy {
    U16 attached = 0;  // 0: nothing attached
    U8 rate = 0x0B;
    U8 port = 0;
    U8 portFlags = 0x01;  // bit 3: no port
    U8 phyFlags = 0;      // 0x08: disabled
    U8 attachedPhy = 0;
    U32 counters[4] = {0, 0, 0, 0};  // SAS PHY page 1
};

// A device page 0 (SAS or PCIe: both keep the address at 12 and the device
// information at 28).
struct Device {
    U16 handle;
    U64 address;
    U32 info;
};

struct Connector {
    U8 receptacle;
    U8 location = 0x02;
    const char* name = "C0";
};

inline std::vector<U8> sasIoUnit0(const std::vector<Phy>& phys, int numPhys = -1) {
    std::vector<U8> b(16 + 20 * phys.size(), 0);
    b[12] = U8(numPhys < 0 ? phys.size() : numPhys);
    for (size_t i = 0; i < phys.size(); ++i) {
        U8* e = b.data() + 16 + 20 * i;
        e[0] = phys[i].port;
        e[1] = phys[i].portFlags;
        e[2] = phys[i].phyFlags;
        e[3] = phys[i].rate;
        std::memcpy(e + 8, &phys[i].attached, 2);
    }
    return b;
}

inline std::vector<U8> man5(U8 phys) {
    std::vector<U8> b(16 + 16 * (phys ? phys : 1), 0);
    b[4] = phys;
    return b;
}

inline std::vector<U8> man7(const std::vector<Connector>& entries) {
    std::vector<U8> b(36 + 28 * entries.size(), 0);
    b[32] = U8(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        U8* e = b.data() + 36 + 28 * i;
        std::strncpy(reinterpret_cast<char*>(e + 4), entries[i].name, 16);
        e[20] = entries[i].location;
        e[21] = entries[i].receptacle;
    }
    return b;
}

inline std::vector<U8> devicePage(const Device& d) {
    std::vector<U8> b(56, 0);
    put<U64>(b, 12, d.address);
    put<U16>(b, 24, d.handle);
    put<U32>(b, 28, d.info);
    return b;
}

inline std::string key(U32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// The pages of a SAS adapter with these phys, devices and connectors.
inline Json sasPages(const std::vector<Phy>& phys, const std::vector<Device>& devices,
                     const std::vector<Connector>& connectors) {
    Json phy0 = Json::object(), phy1 = Json::object(), dev = Json::object();
    for (size_t i = 0; i < phys.size(); ++i) {
        std::vector<U8> p0(32, 0);
        put<U16>(p0, 12, phys[i].attached);
        p0[14] = phys[i].attachedPhy;
        p0[28] = phys[i].rate;
        phy0[key(U32(i))] = {{"current", hex(p0)}};
        std::vector<U8> p1(28, 0);
        for (int c = 0; c < 4; ++c)
            put<U32>(p1, 12 + 4 * c, phys[i].counters[c]);
        phy1[key(U32(i))] = {{"current", hex(p1)}};
    }
    for (const Device& d : devices)
        dev[key(d.handle)] = {{"current", hex(devicePage(d))}};
    Json pages = {
        {"9/5", {{"current", hex(man5(U8(phys.size())))}}},
        {"9/7", {{"current", hex(man7(connectors))}}},
        {"15/0x10/0", {{"current", hex(sasIoUnit0(phys))}}},
        {"15/0x13/0", {{"instances", phy0}}},
        {"15/0x13/1", {{"instances", phy1}}},
    };
    if (!devices.empty())
        pages["15/0x12/0"] = {{"instances", dev}};
    return pages;
}

// Starts the library over one adapter whose pages are merged over the test
// adapter's, with `extra` merged over the adapter itself.
inline void startAdapter(const Json& pages, const Json& extra = Json::object()) {
    Json a = itAdapter(0);
    for (auto it = pages.begin(); it != pages.end(); ++it)
        a["pages"][it.key()] = *it;
    a.merge_patch(extra);
    startLibraryHost("phy", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// An emulated opcode through the library's entry.
inline U32 dcmd(U32 opcode, void* data, U32 length, U8 mbox0 = 0, U32 ctrlId = kCtrl) {
    QJ_DCMD_INPUT_T input{};
    input.opCode = opcode;
    input.dataTransferLength = length;
    input.pData = data;
    input.mbox.b[0] = mbox0;
    return libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, ctrlId, &input, sizeof input);
}

// IO UNIT CONTROL requests of the transcript from line `from` on, as
// (operation, phy) pairs.
inline std::vector<std::pair<int, int>> ioUnitControls(size_t from = 0) {
    std::vector<std::pair<int, int>> out;
    for (const Json& line : lines({{"function", "0x1B"}}, from))
        out.emplace_back(std::stoi(line.value("operation", "0x0"), nullptr, 16), line.value("phy", -1));
    return out;
}

inline size_t transcriptSize() { return hvksim::transcript().size(); }

}  // namespace phy_test
