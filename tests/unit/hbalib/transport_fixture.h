// A driver channel of its own for each transport and page test, over a
// stand-in session built from a small host: the core's operations take the
// channel they work on, so these tests need no library initialisation and
// share nothing between them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/hbalib/lib_fixture.h"

namespace transport_test {

using qjlibtest::hex;
using qjlibtest::Json;
using qjlibtest::lines;

// A page image of `size` bytes (header included; the stand-in writes the
// header) whose body bytes count up from `seed`.
inline std::vector<U8> pageBytes(size_t size, U8 seed = 1) {
    std::vector<U8> b(size, 0);
    for (size_t i = 8; i < size; ++i)
        b[i] = static_cast<U8>(seed + i);
    return b;
}

template <typename T>
void put(std::vector<U8>& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// One IT adapter as the stand-in's host describes it, with the pages the
// transport and page tests read.
// IOC page 0 of a chip of device id 0xE6, revision 0.
inline std::vector<U8> iocPage0(U16 subsystemVendor) {
    std::vector<U8> ioc0(28, 0);
    put<U16>(ioc0, 12, 0x1F3C);
    put<U16>(ioc0, 14, 0x00E6);
    ioc0[16] = 0;
    put<U16>(ioc0, 24, subsystemVendor);
    put<U16>(ioc0, 26, 0x4050);
    return ioc0;
}

// SAS IO unit page 0 of the adapter below: its one phy attaches no device,
// as the device walk is judged against the devices the adapter's phys name.
inline std::vector<U8> ioUnitPage0() {
    std::vector<U8> unit = pageBytes(36, 9);
    put<U16>(unit, 24, 0);
    return unit;
}

inline Json itAdapter(int minor) {
    std::vector<U8> ioc0 = iocPage0(0x1F3C);
    const std::vector<U8> unit = ioUnitPage0();
    std::vector<U8> man5(48, 0);  // 2 phys
    man5[4] = 2;
    put<U64>(man5, 16, 0x500605B00000AB00ULL);
    Json pages = {
        {"1/0", {{"current", hex(ioc0)}}},
        {"9/0", {{"current", hex(pageBytes(76))}}},
        {"9/5", {{"current", hex(man5)}}},
        {"9/30", {{"current", hex(pageBytes(40))}}},
        {"9/9", {{"current", hex(pageBytes(356))}}},
        // Longer than any getter's nominal length.
        {"0/7", {{"current", hex(pageBytes(64, 7))}}},
        {"15/0x10/1", {{"attribute", "changeable"},
                       {"current", hex(pageBytes(32, 3))},
                       {"nvram", hex(pageBytes(32, 4))},
                       {"default", hex(pageBytes(32, 5))}}},
        {"15/0x10/0", {{"current", hex(unit)}}},
    };
    return {
        {"minor", minor},
        {"family", "it"},
        {"type", 7},
        {"iocNumber", minor},
        {"portNumber", 0},
        {"pci", {{"vendorId", 0x1F3C}, {"deviceId", 0xE6}, {"bus", 0x3B}, {"device", 0}, {"function", 0}}},
        {"iocFacts", {{"msgVersion", 0x0206}, {"requestCredit", 1024}, {"maxChainDepth", 128},
                      {"iocRequestFrameSize", 32}, {"iocCapabilities", 0x0001285C}}},
        {"portFacts", {{"portType", 0x30}}},
        {"pages", pages},
    };
}

// A host: the platform facts and the adapters, as a patch of the built-in
// host.
inline std::string host(const Json& adapters, const Json& platform = Json::object(),
                        const Json& driver = Json::object()) {
    Json hvk = {{"platform", platform}, {"adapters", adapters}};
    if (!driver.empty())
        hvk["driver"] = driver;
    return Json::array({{{"op", "add"}, {"path", "/hvk"}, {"value", hvk}}}).dump();
}

// For a library initialised over the stand-in: a folder of the test's own
// holding the library's settings file, made the working directory, and a
// session in it. The folder lives under the process's scratch root: these
// cases end with _Exit, so only the parent that ran them can remove it.
inline void startLibraryHost(const std::string& tag, const std::string& scenario) {
    const std::filesystem::path dir = qjlibtest::libraryFolder("hbalib-" + tag);
    std::ofstream(dir / "corbelixconfit.ini") << "DEBUGLEVEL=2\nDEBUGDIR=" << dir.string() << "\n";
    hvksim::startSession(dir.string(), scenario);
}

inline U32 libCmd(U8 type, U8 cmd, U32 ctrlId = 0, void* data = nullptr, U32 size = 0) {
    return qjlibtest::libCmd(ProcessLibCommandIT, type, cmd, ctrlId, data, size);
}

// Ends a case run in a process of its own once its checks are made: the
// session is ended as the process's end would end it, and the process leaves
// without its exit handlers, which the library's lifecycle tests judge.
inline void endIsolatedCase() {
    hvksim::endSession();
    qjtest::showFailures();
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

class TestChannel;
inline TestChannel*& current() {
    static TestChannel* c = nullptr;
    return c;
}

// The library's profile (callback table, adapter type), with discovery
// hooks that work on this channel.
class TestChannel {
public:
    TestChannel() {
        system.idPrefix = 0x05000000;
        int failed = 0;
        qjcore::CQJSystem_InitMutexes(&system, &failed);
        debug.disableLog = 1;
        profile = qjit::ItDriverProfile();
        profile.newRecord = [] { return std::make_unique<qjcore::CQJCtrlBase>(); };
        profile.isSwitch = [](U32 ctrlId, U8* isSwitch) -> U32 {
            KX_MPI2_PORT_FACTS_REPLY_MSG reply = {};
            U32 rc = qjcore::GetPortFacts(current()->ch, ctrlId, &reply);
            *isSwitch = rc == 0 && reply.PortType == 0x31;
            return rc;
        };
        profile.adapterInfo = [](U32 ctrlId, KX_DRV_ADAPTER_INFO* info) -> U32 {
            U32 out = 0;
            return qjcore::DriverPassThru(current()->ch, ctrlId, qjcore::QJ_DRV_OP_ADAPTER_INFO, info,
                                          sizeof *info, &out);
        };
        ch.profile = &profile;
        ch.system = &system;
        ch.debug = &debug;
        current() = this;
    }
    ~TestChannel() {
        qjcore::DestroyMgmtHandles(ch);
        qjcore::QJCloseControlNode(ch);
        qjcore::CQJSystem_CleanUp(&system);
        current() = nullptr;
    }
    TestChannel(const TestChannel&) = delete;
    TestChannel& operator=(const TestChannel&) = delete;

    // Platform check and native discovery, as the library's initialisation
    // runs them.
    U32 discover() {
        U32 rc = qjcore::OSSpecificInitialize(ch);
        if (rc != 0)
            return rc;
        rc = qjcore::brisanNativeDriverDiscovery(ch);
        if (rc != 0 || ch.nativeSupport.load() != 0)
            return rc;
        rc = qjcore::OSSpecificInit(ch);
        return rc != 0 ? rc : qjcore::OSSpecificDiscoverCtrl(ch);
    }
    U16 count() const { return qjcore::CQJSystem_GetCount(&system); }

    qjcore::CQJSystem system;
    qjcore::CQJDebug debug;
    qjcore::QJDriverProfile profile{};
    qjcore::QJDriverChannel ch;
};

// A stand-in session in a folder of the test's own.
class SimTest : public ::testing::Test {
protected:
    void start(const std::string& scenario) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir_ = (std::filesystem::temp_directory_path() /
                ("hbalib-" + std::to_string(getpid()) + "-" + name))
                   .string();
        std::filesystem::remove_all(dir_);
        hvksim::startSession(dir_, scenario);
    }
    void TearDown() override {
        channel_.reset();
        hvksim::endSession();
        if (!dir_.empty() && !HasFailure())
            std::filesystem::remove_all(dir_);
    }
    TestChannel& channel() {
        if (!channel_)
            channel_ = std::make_unique<TestChannel>();
        return *channel_;
    }
    std::string dir_;
    std::unique_ptr<TestChannel> channel_;
};

}  // namespace transport_test
