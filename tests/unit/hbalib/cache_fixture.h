// A small adapter for the device cache's cases: SAS and PCIe device pages
// and enclosure pages made here, INQUIRY answered by a stand-in of the
// pass-through, and the library initialised over it.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/hbalib/transport_fixture.h"

namespace cache_test {

using namespace transport_test;
using qjit::QJ_IT_PD_INFO_T;

constexpr U32 kCtrl0 = 0x05000000;
constexpr U64 kEnclLogicalId = 0x50015B21400A3F3EULL;
constexpr U64 kHbaAddress = 0x500605B00000AB00ULL;
constexpr U32 kSsp = 0x0401, kSata = 0x0281, kSep = 0x4401, kExpander = 0x0102,
              kDirectSata = 0x0A81;

struct Dev {
    U16 handle, slot, encl;
    U64 address;
    U32 info;
    const char* connector;
    U8 access;
    U8 port = 0;     // PhysicalPort
    U16 parent = 0;  // ParentDevHandle
    U8 phy = 0;      // PhyNum
};

inline std::vector<U8> sasDev0(const Dev& d) {
    std::vector<U8> b(56, 0);
    put<U16>(b, 8, d.slot);
    put<U16>(b, 10, d.encl);
    put<U64>(b, 12, d.address);
    put<U16>(b, 20, d.parent);
    b[22] = d.phy;
    b[23] = d.access;
    put<U16>(b, 24, d.handle);
    put<U32>(b, 28, d.info);
    b[34] = d.port;
    std::memcpy(b.data() + 48, d.connector, std::strlen(d.connector));
    return b;
}

inline std::vector<U8> enclosure0(U64 logicalId, U16 flags, U16 handle, U16 sep, U8 level = 0,
                                  U8 oem = 0, U16 numSlots = 16) {
    std::vector<U8> b(40, 0);
    put<U64>(b, 12, logicalId);
    put<U16>(b, 20, flags);
    put<U16>(b, 22, handle);
    put<U16>(b, 24, numSlots);
    b[29] = level;
    put<U16>(b, 30, sep);
    b[32] = oem;
    return b;
}

// An expander enclosure managed through SES (SEP 0x12 at a slot of its own)
// with a dual-ported SAS drive seen on two handles, a SATA drive, a blocked
// drive, and a SATA drive on an adapter phy (enclosure 1, unmanaged).
inline std::vector<Dev> baseDevices() {
    return {
        {0x11, 0, 2, 0x500062B20A5C487FULL, kExpander, "C0", 0},
        {0x12, 8, 2, 0x500062B20A5C487EULL, kSep, "C0", 0},
        {0x13, 0, 2, 0x5000C500A1B2C301ULL, kSsp, "C0", 0},
        {0x14, 1, 2, 0x500062B20A5C4844ULL, kSata, "C0", 0},
        {0x15, 2, 2, 0x5000C500A1B2C509ULL, kSsp, "C0", 7},
        {0x16, 0, 2, 0x5000C500A1B2C302ULL, kSsp, "C0", 0},
        {0x1A, 8, 1, 0x500062B20A5C4808ULL, kDirectSata, "C1", 0},
    };
}

// A third enclosure handle, 3, of the same enclosure, whose SEP is `sep`.
// Pages a case adds to the adapter.
inline Json& extraPages() {
    static Json pages = Json::object();
    return pages;
}

// Drives a case puts behind the adapter's pass-through (`targets`, by
// device handle "0x0013"); the cache's own INQUIRY stays the stand-in above.
inline Json& extraTargets() {
    static Json targets = Json::object();
    return targets;
}

// Other members a case gives the adapter (the SEPs' `slotStatus`, ...).
inline Json& extraAdapter() {
    static Json members = Json::object();
    return members;
}

// PCIe device page 0: the same places as the SAS page but for the device
// info's type nibble and the connector name at 44.
inline std::vector<U8> pcieDev0(const Dev& d) {
    std::vector<U8> b = sasDev0(d);
    std::memset(b.data() + 48, 0, 4);
    std::memcpy(b.data() + 44, d.connector, std::strlen(d.connector));
    return b;
}

// Devices whose info is above 0xFFFF go on PCIe (the info's low bits).
inline std::string scenario(const std::vector<Dev>& devices, U16 thirdSep = 0,
                            U16 enclFlags = 0x0001) {
    Json a = itAdapter(0);
    Json dev = Json::object(), pcie = Json::object();
    for (Dev d : devices) {
        if (d.info > 0xFFFF) {
            d.info &= 0xFFFF;
            pcie[std::to_string(d.handle)] = {{"current", hex(pcieDev0(d))}};
        } else {
            dev[std::to_string(d.handle)] = {{"current", hex(sasDev0(d))}};
        }
    }
    a["pages"]["15/0x12/0"] = {{"instances", dev}};
    a["pages"]["15/0x1D/0"] = {{"instances", pcie}};
    Json encl = {{"1", {{"current", hex(enclosure0(kHbaAddress, 0x0000, 1, 0))}}},
                 {"2", {{"current", hex(enclosure0(kEnclLogicalId, enclFlags, 2, 0x12, 3, 9))}}}};
    if (thirdSep)
        encl["3"] = {{"current", hex(enclosure0(kEnclLogicalId, 0x0001, 3, thirdSep))}};
    a["pages"]["15/0x15/0"] = {{"instances", encl}};
    for (auto it = extraPages().begin(); it != extraPages().end(); ++it)
        a["pages"][it.key()] = it.value();
    if (!extraTargets().empty())
        a["targets"] = extraTargets();
    a.update(extraAdapter());
    return host(Json::array({a}));
}

// The INQUIRY answers of the cases: the SEP is an enclosure services
// device, handle 0x14 a host-managed zoned disk, the rest disks; handles in
// `failing` answer CHECK CONDITION (the device itself refuses, and is left
// out or learnt as unknown).
inline std::set<U16>& failing() {
    static std::set<U16> f;
    return f;
}
inline U32 answerInquiry(U32, U16 targetId, U8* buffer, U32 length) {
    if (failing().count(targetId))
        return 0x404C;
    std::memset(buffer, 0, length);
    buffer[0] = targetId == 0x12 ? 0x0D : targetId == 0x14 ? 0x14 : 0x00;
    return 0;
}

// Initialises the library over the open session, with one adapter.
inline void initLibrary(U8 supportUnknown = 0) {
    QJ_CTRL_LIST_T list{};
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_SYSTEM_CMD_TYPE;
    p.cmd = QJ_INIT_LIB;
    p.pData = &list;
    p.dataSize = sizeof list;
    p.cmdParam_1b[0] = supportUnknown;
    ASSERT_EQ(ProcessLibCommandIT(&p), 0u);
    ASSERT_EQ(list.count, 1u);
}

inline void startAndInit(const std::vector<Dev>& devices, U8 supportUnknown = 0, U16 thirdSep = 0,
                         U16 enclFlags = 0x0001) {
    qjit::SetCacheInquiry(answerInquiry);
    startLibraryHost("cache", scenario(devices, thirdSep, enclFlags));
    initLibrary(supportUnknown);
}

// A drive command (type 2) for one device id of the adapter.
inline U32 pdCmd(U8 cmd, U16 deviceId, void* data = nullptr, U32 size = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_PD_CMD_TYPE;
    p.cmd = cmd;
    p.ctrlId = kCtrl0;
    p.pdRef.deviceId = deviceId;
    p.pData = data;
    p.dataSize = size;
    return ProcessLibCommandIT(&p);
}

inline std::vector<U16> cachedHandles() {
    std::vector<U16> out;
    QJ_IT_PD_INFO_T e;
    for (bool more = qjit::GetFirstPD(kCtrl0, &e); more;
         more = qjit::GetNextPD(kCtrl0, e.deviceId, &e))
        out.push_back(e.devHandle);
    return out;
}

inline QJ_IT_PD_INFO_T byHandle(U16 handle) {
    QJ_IT_PD_INFO_T e{};
    EXPECT_TRUE(qjit::GetPdInfoByDeviceHandle(kCtrl0, handle, &e)) << std::hex << handle;
    return e;
}

}  // namespace cache_test
