// The RAID provider against the simulated RAID access library, which is built
// beside the test programs. Each session gets its own state folder, and what
// the library received is read back from its transcript.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/System/System.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool simulatorBuilt() {
    return fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "libcorbelix.so");
}

// A new state folder, named to the library before it initialises, and
// removed with the test.
class StateDir {
  public:
    StateDir() {
        char pattern[] = "/tmp/tovrane-datapro-sim-XXXXXX";
        const char* dir = mkdtemp(pattern);
        EXPECT_NE(dir, nullptr);
        path_ = dir ? dir : "";
        setenv("TOVRANE_SIM_DIR", path_.c_str(), 1);
        unsetenv("TOVRANE_SIM_SCENARIO");
    }
    ~StateDir() {
        unsetenv("TOVRANE_SIM_DIR");
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::vector<json> transcript(const std::string& dir) {
    std::vector<json> lines;
    std::ifstream in(dir + "/transcript.jsonl");
    std::string line;
    while (std::getline(in, line))
        lines.push_back(json::parse(line));
    return lines;
}

std::vector<json> linesOfKind(const std::vector<json>& lines, const std::string& kind) {
    std::vector<json> found;
    for (const json& line : lines) {
        if (line.value("kind", "") == kind)
            found.push_back(line);
    }
    return found;
}

class LoadedDp : public CorbelixDp {
  public:
    LoadedDp(const std::string& library, const std::string& entry) : CorbelixDp(library, entry) {}
    U8 getDataProviderId() override { return 0; }
};

// Declared first: it makes the process's one RAID provider and ends its session.
TEST(RaidProviderThroughSim, InitRequestsAndExitAsTheLibraryReceivedThem) {
    if (!simulatorBuilt())
        GTEST_SKIP() << "the simulated RAID access library is not built";
    StateDir state;
    const std::string& dir = state.path();
    CorbelixOxuDp* provider = CorbelixOxuDp::getInstance();

    QJ_CTRL_LIST_T list = {};
    QJ_LIB_CMD_PARAM_T param = {};
    param.cmdType = QJ_SYSTEM_CMD_TYPE;
    param.cmd = QJ_GET_CTRL_LIST;
    param.dataSize = sizeof(list);
    param.pData = &list;
    ASSERT_EQ(provider->processLibCommand(&param), 0u);
    ASSERT_EQ(list.count, 2);  // the built-in host
    EXPECT_EQ(list.ctrlId[0], 0u);
    EXPECT_EQ(list.ctrlId[1], 3u);

    QjCtrlId id(3, 0);
    std::vector<U8> info(2488);
    DcmdOxuDpParams getInfo(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, info.data(), 0, 0, 0,
                            static_cast<U32>(info.size()));
    getInfo.setControllerId(&id);
    EXPECT_EQ(provider->execute(&getInfo), 0);

    U8 readiness[24] = {};
    DcmdOxuDpParams oem(0x010E8481, 0, 0, 0, readiness, 0, 0, 0, sizeof(readiness));
    oem.setControllerId(&id);
    EXPECT_EQ(provider->execute(&oem), 0);

    // Refused before it reaches the library: 2488 bytes into a 100-byte buffer.
    std::vector<U8> small(100);
    DcmdOxuDpParams overrun(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, small.data(), 100, 0, 0);
    overrun.setControllerId(&id);
    EXPECT_EQ(provider->execute(&overrun), -1);

    char driverVersion[33] = {};
    EXPECT_EQ(System::getInstance()->getDriverVersion(driverVersion, 0), 0);
    EXPECT_NE(driverVersion[0], '\0');

    EXPECT_EQ(provider->cleanUp(), 0);
    // Unloaded: a late request is not sent anywhere.
    EXPECT_EQ(provider->processLibCommand(&param), 1u);

    const std::vector<json> lines = transcript(dir);
    ASSERT_FALSE(lines.empty());
    const json& init = lines.front();
    EXPECT_EQ(init["kind"], "init");
    EXPECT_EQ(init["cmdType"], 0);
    EXPECT_EQ(init["cmd"], 0);
    EXPECT_EQ(init["appsSupportEXTConfig"], 1);
    EXPECT_EQ(init["dataSize"], 260);

    const std::vector<json> dcmds = linesOfKind(lines, "dcmd");
    ASSERT_EQ(dcmds.size(), 2u);
    EXPECT_EQ(dcmds[0]["opcode"], "0x01010000");
    EXPECT_EQ(dcmds[0]["ctrlId"], 3);
    EXPECT_EQ(dcmds[0]["dir"], "read");
    EXPECT_EQ(dcmds[0]["length"], 2488);
    EXPECT_EQ(dcmds[0]["mbox"], "010000000000000000000000");  // the forced byte
    EXPECT_EQ(dcmds[0]["status"], 0);
    EXPECT_EQ(dcmds[1]["opcode"], "0x010E8481");
    EXPECT_EQ(dcmds[1]["length"], 24);

    const std::vector<json> versions = linesOfKind(lines, "driverVersion");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]["cmdType"], 1);
    EXPECT_EQ(versions[0]["cmd"], 19);
    EXPECT_EQ(versions[0]["dataSize"], 112);
    EXPECT_EQ(lines.back()["kind"], "exit");
}

TEST(RaidProviderThroughSim, FailedInitLeavesTheProviderBound) {
    if (!simulatorBuilt())
        GTEST_SKIP() << "the simulated RAID access library is not built";
    StateDir state;
    const std::string& dir = state.path();
    std::ofstream(dir + "/faults.json") << R"([{ "cmdType": 0, "cmd": 0, "status": "0x8019" }])";

    LoadedDp dp("corbelix", "ProcessLibCommand");
    QJ_CTRL_LIST_T list = {};
    QJ_LIB_CMD_PARAM_T param = {};
    param.cmdType = QJ_SYSTEM_CMD_TYPE;
    param.cmd = QJ_GET_CTRL_LIST;
    param.dataSize = sizeof(list);
    param.pData = &list;
    // The library itself answers: it is not initialised.
    EXPECT_EQ(dp.processLibCommand(&param), QJ_STATUS_LIB_NOT_INITIALIZED);

    const std::vector<json> lines = transcript(dir);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "init");
    EXPECT_EQ(lines[0]["status"], 0x8019);
    EXPECT_EQ(lines[1]["kind"], "ctrlList");
    EXPECT_EQ(lines[1]["status"], QJ_STATUS_LIB_NOT_INITIALIZED);
}

TEST(RaidProviderThroughSim, LibraryWithoutTheEntryStaysUnbound) {
    if (!simulatorBuilt())
        GTEST_SKIP() << "the simulated RAID access library is not built";
    StateDir state;
    const std::string& dir = state.path();
    LoadedDp dp("corbelix", "NoSuchEntry");
    QJ_LIB_CMD_PARAM_T param = {};
    EXPECT_EQ(dp.processLibCommand(&param), 1u);
    // Loaded but unbound: the exit cannot be sent, and the library stays.
    EXPECT_EQ(dp.cleanUp(), 1);
    EXPECT_TRUE(transcript(dir).empty());
}

TEST(RaidProvider, OneProviderForIdsZeroAnd255) {
    StateDir state;
    CorbelixOxuDp* provider = CorbelixOxuDp::getInstance();
    EXPECT_EQ(OxuDataProvider::getInstance(0), provider);
    EXPECT_EQ(OxuDataProvider::getInstance(255), provider);
    EXPECT_EQ(CorbelixDp::getInstance(0), provider);
    EXPECT_EQ(CorbelixDp::getInstance(255), provider);
    EXPECT_EQ(OxuDataProvider::getInstance(1), nullptr);
    EXPECT_EQ(CorbelixDp::getInstance(1), nullptr);
    EXPECT_EQ(provider->getDataProviderId(), 0);
}

}  // namespace
