// The PSoC access over the adapter: the four channel operations of command
// (1, 49) as ISTWI TOOLBOX requests, their refusals before anything is
// sent, the reservation the adapter keeps, and the PSoC identity of command
// (1, 50) and of the controller information. Each case runs in a process of
// its own over the built-in host, whose /c2 carries a PSoC.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPsoc.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl = 0x05000000;

// The default host with `patch` (JSON Patch operations on /hvk) applied.
void startHost(const Json& patch = Json::array()) {
    std::ifstream in(TOVRANE_FIXTURES "/hvk/default-host.json");
    Json ops = Json::parse(in);
    for (const Json& op : patch)
        ops.push_back(op);
    startLibraryHost("psoc", ops.dump());
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_GE(list.count, 1u);
}

Json replace(const std::string& path, const Json& value) {
    return {{"op", "add"}, {"path", "/hvk/adapters/0" + path}, {"value", value}};
}

U32 psocOp(U32 op, void* data = nullptr, U32 size = 0, U32 ctrlId = kCtrl) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_PSOC_OPERATION;
    p.ctrlId = ctrlId;
    p.reserved1 = op;
    p.dataSize = size;
    p.pData = data;
    return ProcessLibCommandIT(&p);
}

std::vector<Json> istwi(size_t from) {
    std::vector<Json> out;
    for (const Json& l : lines({{"function", "0x17"}, {"tool", "0x03"}}, from))
        out.push_back(l);
    return out;
}

size_t transcriptSize() {
    return hvksim::transcript().size();
}

Json psocState() {
    return Json::parse(hvksim::state())["adapters"][0]["images"]["psoc"];
}

// The enter-bootloader packet of a basic-summation bootloader.
std::vector<U8> enterPacket() {
    return {0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17};
}

struct OpCase {
    const char* name;
    U32 op;
    U32 size;  // bytes of the buffer handed over
    bool nullData;
    const char* fault;  // a stand-in rule, or null
    U32 status;
    const char* action;  // the ISTWI action sent; null: nothing sent
};

void channelOperations() {
    startHost();
    std::vector<U8> buffer(70000, 0);
    const std::vector<U8> enter = enterPacket();
    std::memcpy(buffer.data(), enter.data(), enter.size());
    const OpCase cases[] = {
        {"data before any reservation", 3, 7, false, nullptr, 0x4008, "0x02"},
        {"reserve", 0, 0, false, nullptr, 0, "0x10"},
        {"a second reserve", 0, 0, false, nullptr, 0x4008, "0x10"},
        {"write the enter packet", 3, 7, false, nullptr, 0, "0x02"},
        {"read its answer", 2, 15, false, nullptr, 0, "0x01"},
        {"read of no bytes", 2, 0, false, nullptr, QJ_STATUS_INVALID_DATA_PTR, nullptr},
        {"write without a buffer", 3, 7, true, nullptr, QJ_STATUS_INVALID_DATA_PTR, nullptr},
        {"write past the 16-bit length", 3, 65536, false, nullptr, QJ_STATUS_INVALID_PARAMETER,
         nullptr},
        {"unsupported operation 4", 4, 0, false, nullptr, QJ_STATUS_INVALID_OPCODE, nullptr},
        {"invalid operation 7", 7, 0, false, nullptr, QJ_STATUS_INVALID_OPCODE, nullptr},
        {"adapter refuses the write", 3, 7, false,
         R"({"kind":"mpi","function":"0x17","opcode":2,"iocStatus":"0x0004"})", 0x4004, "0x02"},
        {"driver completes nothing", 2, 8, false,
         R"({"kind":"mpi","function":"0x17","opcode":1,"noReply":true})", QJ_STATUS_OS_CMD_FAILED,
         "0x01"},
        {"release", 1, 0, false, nullptr, 0, "0x11"},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            hvksim::injectFault(c.fault);
            // Sent again, not answered from the reads the run made before it.
            qjcore::QJDropAllReads(qjit::ItChannel());
        }
        const size_t from = transcriptSize();
        EXPECT_EQ(psocOp(c.op, c.nullData ? nullptr : buffer.data(), c.size), c.status);
        const std::vector<Json> sent = istwi(from);
        if (!c.action) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["istwiAction"], c.action);
        EXPECT_EQ(sent[0]["address"], "0x006E01E1");
        const bool data = c.op == 2 || c.op == 3;
        EXPECT_EQ(sent[0]["msgSize"], data ? 48 : 60);
        EXPECT_EQ(sent[0]["txLength"], c.op == 3 ? c.size : 0u);
        EXPECT_EQ(sent[0]["rxLength"], c.op == 2 ? c.size : 0u);
        hvksim::clearFaults();
    }
    // The answer read back is the bootloader's: success, silicon id 0x1D8A1193,
    // revision 0x11, version 0x01011E.
    const std::vector<U8> answer(buffer.begin(), buffer.begin() + 15);
    EXPECT_EQ(hex(answer), "0100080093118a1d111e01017bfe17");
    EXPECT_FALSE(psocState().value("reserved", true));
    endIsolatedCase();
}
TEST(PsocOperation, ChannelOperationsAndTheirRefusals) {
    QJ_ISOLATED(channelOperations());
}

// The reservation is the run's: a process that reserves and ends without a
// release (or whose release failed) leaves the bus free for the next one.
void reservationEndsWithTheProcess() {
    const std::string dir = qjtest::scratchFolder("psoc-kept");
    std::filesystem::current_path(dir);
    // The first run, in a process of its own, reserves and ends.
    const pid_t first = fork();
    if (first == 0) {
        std::ifstream in(TOVRANE_FIXTURES "/hvk/default-host.json");
        hvksim::startSession(dir, Json::parse(in).dump());
        QJ_CTRL_LIST_T list{};
        const bool ok =
            libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list) == 0 && psocOp(0) == 0;
        hvksim::endSession();
        std::_Exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The second run opens its session from the state the first one kept.
    setenv("TOVRANE_SIM_DIR", dir.c_str(), 1);
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    EXPECT_FALSE(psocState().value("reserved", false));
    EXPECT_EQ(psocOp(0), 0u);
    // Within the run it holds: a second reserve is refused until a release.
    EXPECT_EQ(psocOp(0), 0x4008u);
    EXPECT_EQ(psocOp(1), 0u);
    EXPECT_EQ(psocOp(0), 0u);
    EXPECT_EQ(psocOp(1), 0u);
    endIsolatedCase();
}
TEST(PsocOperation, ReservationEndsWithTheProcess) {
    QJ_ISOLATED(reservationEndsWithTheProcess());
}

// Firmware 23 refuses every operation, firmware 24 allows them.
void firmwareGate() {
    startHost(Json::array({replace("/images/firmware/version", "23.05.00.00")}));
    const size_t from = transcriptSize();
    U8 b[8] = {};
    for (U32 op : {0u, 1u, 2u, 3u, 4u, 9u})
        EXPECT_EQ(psocOp(op, b, sizeof b), QJ_STATUS_PSOC_NOT_SUPPORTED) << op;
    EXPECT_TRUE(istwi(from).empty());
    EXPECT_EQ(psocOp(0, nullptr, 0, 0x05000009), QJ_STATUS_INVALID_CTRL);
    endIsolatedCase();
}
TEST(PsocOperation, FirmwareBelow24RefusesEveryOperation) {
    QJ_ISOLATED(firmwareGate());
}

U32 partNumber(char* text, U32 size) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_PSOC_GETPSOCPARTNUM;
    p.ctrlId = kCtrl;
    p.dataSize = size;
    p.pData = text;
    return ProcessLibCommandIT(&p);
}

struct IdentityCase {
    const char* name;
    Json patch;
    U32 status;
    const char* text;     // what the buffer holds afterwards
    const char* address;  // the identity read's address word; null: none sent
    bool reserves;
};

void identity(const IdentityCase& c) {
    startHost(c.patch);
    const size_t from = transcriptSize();
    char text[16];
    std::strcpy(text, "untouched");
    EXPECT_EQ(partNumber(text, sizeof text), c.status);
    EXPECT_STREQ(text, c.text);
    std::vector<std::string> actions;
    const std::vector<Json> sent = istwi(from);
    for (const Json& l : sent)
        actions.push_back(l["istwiAction"]);
    if (c.address) {
        EXPECT_EQ(actions, c.reserves ? std::vector<std::string>({"0x10", "0x01", "0x11"})
                                      : std::vector<std::string>({"0x01"}));
        const Json& read = sent.at(c.reserves ? 1 : 0);
        EXPECT_EQ(read["address"], c.address);
        EXPECT_EQ(read["rxLength"], 8);
    } else {
        EXPECT_EQ(actions,
                  c.reserves ? std::vector<std::string>({"0x10"}) : std::vector<std::string>());
    }
    endIsolatedCase();
}

// IOC page 0 of the default adapter naming PCI device id 0xAF (byte 14).
Json versionChip() {
    std::ifstream in(TOVRANE_FIXTURES "/hvk/default-host.json");
    const Json host = Json::parse(in);
    std::string page = host[0]["value"]["adapters"][0]["pages"]["1/0"]["current"];
    page.replace(28, 4, "af00");
    return replace("/pages/1~10/current", page);
}

const IdentityCase kIdentityCases[] = {
    {"part number and firmware", Json::array(), 0, "12345007", "0x006001E1", true},
    {"eight zero bytes copy nothing",
     Json::array({replace("/images/psoc/identity", Json::array({0, 0, 0, 0, 0, 0, 0, 0}))}), 0,
     "untouched", "0x006001E1", true},
    {"a byte of 200 gives three digits",
     Json::array({replace("/images/psoc/identity", Json::array({0, 1, 200, 3, 4, 5, 6, 7}))}), 0,
     "0120034567", "0x006001E1", true},
    {"a version chip reads its version without the bus", Json::array({versionChip()}), 0,
     "12345007", "0x006001E2", false},
    {"MPI 2.5 firmware", Json::array({replace("/iocFacts/msgVersion", "0x0205")}),
     QJ_STATUS_PSOC_NOT_SUPPORTED, "untouched", nullptr, false},
    {"firmware 23", Json::array({replace("/images/firmware/version", "23.00.00.00")}),
     QJ_STATUS_PSOC_NOT_SUPPORTED, "untouched", nullptr, false},
    {"the bus held by another", Json::array({replace("/images/psoc/reserved", true)}), 0x4008,
     "untouched", nullptr, true},
};

TEST(PsocGetPartNumber, IdentityTextAndWhereItComesFrom) {
    for (const IdentityCase& c : kIdentityCases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(identity(c));
    }
}

// The controller information reads the PSoC once per controller and shows
// it as a component, with the part number, firmware and support bits.
void controllerInformation() {
    startHost();
    KX_CTRL_INFO info{};
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl, &info, sizeof info), 0u);
    // Reserve, read, release: once, whether the library's start or this
    // command read the controller information first.
    EXPECT_EQ(istwi(0).size(), 3u);
    bool found = false;
    for (U32 i = 0; i < info.imageComponentCount; ++i)
        if (std::strncmp(info.imageComponent[i].name, "PSOC", 4) == 0) {
            found = true;
            EXPECT_STREQ(info.imageComponent[i].version, "12345007");
        }
    EXPECT_TRUE(found);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.pSoC.partNumber), "12345");
    EXPECT_EQ(info.pSoC.firmwareVer, 7);
    EXPECT_EQ(info.adapterOperationExt.adapterOperations5.supportPSOCUpdate, 1u);
    EXPECT_EQ(info.adapterOperationExt.adapterOperations6.supportPSoCPartInfo, 1u);
    const size_t from = transcriptSize();
    ASSERT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, kCtrl, &info, sizeof info), 0u);
    EXPECT_TRUE(istwi(from).empty());
    EXPECT_FALSE(psocState().value("reserved", true));
    endIsolatedCase();
}
TEST(PsocIdentity, ControllerInformationReadsItOnce) {
    QJ_ISOLATED(controllerInformation());
}

TEST(PsocIdentity, ProgrammingCommandsOfTheFamilyAreNotSupported) {
    QJ_ISOLATED({
        startHost();
        const size_t from = transcriptSize();
        EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_SPD_PROGRAMMING, kCtrl), QJ_STATUS_CMD_NOT_SUPPORTED);
        EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_SBR_PROGRAMMING, kCtrl), QJ_STATUS_CMD_NOT_SUPPORTED);
        EXPECT_EQ(transcriptSize(), from);
        endIsolatedCase();
    });
}

}  // namespace
