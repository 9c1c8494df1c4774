// The compare commands of an HBA: the hexadecimal reader (what it reads,
// where it stops, and that a stop is told apart from a whole read), and a
// controller record that cannot be read, which no value may match.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITtestCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace {

struct ReadCase {
    const char* text;
    U64 value;
    int result;  // 0 read whole, 1 stopped early
};

const ReadCase kReads[] = {
    {"1000", 0x1000, 0},
    {"0x1000", 0x1000, 0},
    {"3090", 0x3090, 0},
    {"00E6", 0xE6, 0},
    {"abcDEF", 0xABCDEF, 0},
    {"", 0, 0},
    {"x1x0", 0x10, 0},                 // a small x is skipped wherever it stands
    {"0X1000", 0, 1},                  // a capital X is no digit
    {"12g4", 0x12, 1},                 // reading stops at the first non-digit
    {"ffffffffffffffff", ~0ULL, 0},    // sixteen digits are the most
    {"1ffffffffffffffff", 0x1fffffffffffffffULL, 1},
    {"0x0123456789abcdef", 0x0123456789abcdULL, 1},  // skipped x characters count
};

TEST(HbaCompareValue, ReadsHexadecimalAndTellsAStop) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.text);
        U64 value = 42;
        EXPECT_EQ(ITtestCp::convStr2U64(c.text, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

// With the record unread, its components are empty and its ids zero: "0:0"
// and an empty version would match them.
TEST(HbaCompare, AnUnreadControllerRecordFailsEveryRecordCheck) {
    const std::vector<std::pair<U16, std::string>> checks = {
        {TOKEN_FIRMWARE, ""}, {TOKEN_BIOS, ""}, {TOKEN_SSID, "0:0"}};
    for (const auto& check : checks) {
        SCOPED_TRACE(check.first);
        fakehba::reset([](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            return p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO ? 0x8001 : 0;
        });
        CmdObject cmd;
        KeyValue item(check.first, "");
        KeyValue ver(TOKEN_VER, check.second);
        cmd.getAttributeList()->add(&item);
        cmd.getAttributeList()->add(&ver);
        int status = 0;
        const std::string printed =
            hbaclitest::runProcessor<ITtestCp>(ControllerId::LIB_KIND_IT, cmd, &status);
        EXPECT_EQ(status, 0x8001) << printed;
        EXPECT_NE(printed.find("Failed to get controller information."), std::string::npos)
            << printed;
    }
}

}  // namespace
