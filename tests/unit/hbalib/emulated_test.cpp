// The DCMD opcodes the library serves itself: the dispatcher's checks, every
// opcode of its table reaching its handler, and the configuration-page
// pass-through through the library's entry.
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItCtrlInfo.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

struct Dcmd {
    std::vector<U8> data;
    QJ_DCMD_INPUT_T input{};
    QJ_LIB_CMD_PARAM_T lib{};
    Dcmd(U32 opcode, U32 length, U8 fill = 0xCC) : data(length + 16, fill) {
        input.opCode = opcode;
        input.dataTransferLength = length;
        input.pData = data.data();
        lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
        lib.cmd = QJ_DCMD_PASSTHRU;
        lib.ctrlId = 0x05000000;
        lib.dataSize = sizeof input;
        lib.pData = &input;
    }
    U32 send() { return qjit::SendDCMDPassthru(&lib); }
};

TEST(Emulated, TheRecordIsCheckedBeforeTheOpcodeIsLookedAt) {
    Dcmd d(0x07040000, 64);
    d.lib.dataSize = 35;
    EXPECT_EQ(d.send(), U32(QJ_STATUS_INVALID_DATA_SIZE));
    d.lib.dataSize = 36;
    d.lib.pData = nullptr;
    EXPECT_EQ(d.send(), U32(QJ_STATUS_INVALID_DATA_PTR));
    EXPECT_EQ(qjit::SendDCMDPassthru(nullptr), U32(QJ_STATUS_INVALID_DATA_PTR));
}

TEST(Emulated, AnOpcodeOutsideTheTableIsAnInvalidCommandAndChangesNothing) {
    Dcmd d(0x01040000, 64);
    std::vector<U8> before = d.data;
    EXPECT_EQ(d.send(), U32(QJ_STATUS_INVALID_CMD));
    EXPECT_EQ(d.data, before);
}

TEST(Emulated, ManufacturingDefaultsAreZeroAndDoNotExist) {
    Dcmd d(0x010E0201, 100);
    EXPECT_EQ(d.send(), U32(QJ_STATUS_INVALID_CMD));
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(d.data[i], 0) << i;
    EXPECT_EQ(d.data[100], 0xCC) << "nothing past the buffer";
    Dcmd shortOne(0x010E0201, 75);
    EXPECT_EQ(shortOne.send(), U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(shortOne.data[0], 0xCC);
    Dcmd none(0x010E0201, 100);
    none.input.pData = nullptr;
    EXPECT_EQ(none.send(), U32(QJ_STATUS_INVALID_DATA_PTR));
}

// Every opcode of the table reaches its handler: each shows itself by
// refusing a record too short for it (or an unknown controller), and touches
// nothing.
struct OpcodeCase {
    U32 opcode;
    U32 statusOfShortRecord;
};
class EmulatedTable : public ::testing::TestWithParam<OpcodeCase> {};

TEST_P(EmulatedTable, EachOpcodeReachesItsHandler) {
    Dcmd d(GetParam().opcode, 31);
    std::vector<U8> before = d.data;
    EXPECT_EQ(d.send(), GetParam().statusOfShortRecord) << std::hex << GetParam().opcode;
    EXPECT_EQ(d.data, before);
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, EmulatedTable,
    ::testing::Values(OpcodeCase{0x010E0201, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x01120600, QJ_STATUS_INVALID_CTRL},
                      OpcodeCase{0x01130200, QJ_STATUS_INVALID_CTRL},
                      OpcodeCase{0x01300100, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x01300200, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x01300300, QJ_STATUS_INVALID_CTRL},
                      OpcodeCase{0x01400100, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x07010000, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x07030000, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x07040000, QJ_STATUS_INVALID_DATA_SIZE},
                      OpcodeCase{0x0B010000, QJ_STATUS_INVALID_CTRL},
                      OpcodeCase{0x0C010000, QJ_STATUS_INVALID_DATA_SIZE}));

void readsAPageThroughTheEntry() {
    startLibraryHost("emu", host(Json::array({itAdapter(0)})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
    for (U32 opcode : {0x07040000u, 0x01400100u}) {
        Dcmd d(opcode, 31 + 28, 0);
        auto* page = reinterpret_cast<KX_SAS_CONFIG_PAGE*>(d.data.data());
        page->action = 1;
        page->pageType = 1;
        page->pageNumber = 0;
        ASSERT_EQ(ProcessLibCommandIT(&d.lib), 0u);
        U16 deviceId;
        std::memcpy(&deviceId, d.data.data() + 31 + 14, sizeof deviceId);
        EXPECT_EQ(deviceId, 0x00E6);
    }
    endIsolatedCase();
}
TEST(Emulated, TheConfigurationPagePassThroughServesTheTool) { QJ_ISOLATED(readsAPageThroughTheEntry()); }

}  // namespace
