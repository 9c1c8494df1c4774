// The out-of-band state opcode: the first SAS device read probes the
// adapter's firmware (each case in a process of its own).
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace transport_test;

namespace {

struct OobCase {
    const char* name;
    const char* fault;  // null: none
    U32 status;
    U32 state;
    Json adapter = Json::object();  // merged over the test adapter
};

// A SAS device page 0 of one end device at handle 9.
Json withEndDevice() {
    std::vector<U8> dev(56, 0);
    put<U16>(dev, 24, 0x0009);
    put<U32>(dev, 28, 0x0401);
    return {{"pages", {{"15/0x12/0", {{"instances", {{"0x0009", {{"current", hex(dev)}}}}}}}}}};
}

// An adapter without end devices answers the probe that there is no next
// device: it is operational all the same.
const OobCase kOobCases[] = {
    {"noEndDevices", nullptr, 0, 12},
    {"endDevice", nullptr, 0, 12, withEndDevice()},
    // Firmware coming up again after discovery answers the read of the page
    // (whose length the library knows) with its state.
    {"notReady",
     R"({"kind":"mpi","function":4,"pageKey":"15/0x12/0","action":1,"iocStatus":"0x0020","logInfo":"0x000F0001"})",
     0, 11, withEndDevice()},
    {"internalError", R"({"kind":"mpi","function":4,"pageKey":"15/0x12/0","iocStatus":"0x0004"})",
     0x4004, 0},
    {"driverFails", R"({"kind":"mpi","function":4,"pageKey":"15/0x12/0","errno":"EIO"})",
     QJ_STATUS_OS_CMD_FAILED, 0},
};

U32 oob(U32* state, U32 length = 4) {
    QJ_DCMD_INPUT_T input{};
    input.opCode = 0x0B010000;
    input.dataTransferLength = length;
    input.pData = state;
    return libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, 0x05000000, &input, sizeof input);
}

void oobState(const OobCase& c) {
    Json a = itAdapter(0);
    a.merge_patch(c.adapter);
    startLibraryHost("oob", host(Json::array({a})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
    if (c.fault) {
        hvksim::injectFault(c.fault);
        // Sent again, not answered from the reads the run made before it.
        qjcore::QJDropAllReads(qjit::ItChannel());
    }
    U32 state = 0xCCCCCCCC;
    EXPECT_EQ(oob(&state), c.status);
    EXPECT_EQ(state, c.state);
    if (!c.fault) {
        U32 shortState = 0xCCCCCCCC;
        EXPECT_EQ(oob(&shortState, 3), U32(QJ_STATUS_INVALID_DATA_SIZE));
        EXPECT_EQ(oob(nullptr), U32(QJ_STATUS_INVALID_DATA_PTR));
        EXPECT_EQ(shortState, 0xCCCCCCCCu);
    }
    endIsolatedCase();
}

class CtrlInfoOob : public ::testing::TestWithParam<OobCase> {};
TEST_P(CtrlInfoOob, StateOfTheAdapter) {
    QJ_ISOLATED(oobState(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Probes, CtrlInfoOob, ::testing::ValuesIn(kOobCases),
                         [](const ::testing::TestParamInfo<OobCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
