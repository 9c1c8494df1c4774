#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/QJITDPPrm/CorbelixItDpParams.h"
#include "tests/unit/datapro/EntryDouble.h"

extern bool isKXOnly;

namespace {

using entrydouble::calls;

// A provider over a library of the test's choosing, through the tool's loader.
class LoadedDp : public CorbelixDp {
  public:
    LoadedDp(const std::string& library, const std::string& entry) : CorbelixDp(library, entry) {}
    U8 getDataProviderId() override { return 0; }
};

TEST(RaidProviderLoading, MissingLibraryAnswersOneAndSendsNothing) {
    testing::internal::CaptureStderr();
    LoadedDp dp("tovrane-no-such-library", "ProcessLibCommand");
    const std::string loaderText = testing::internal::GetCapturedStderr();
    // No library installed is an ordinary host: nothing is said of it.
    EXPECT_EQ(loaderText, "");

    QJ_LIB_CMD_PARAM_T param = {};
    param.cmd = QJ_GET_CTRL_LIST;
    EXPECT_EQ(dp.processLibCommand(&param), 1u);
    QjCtrlId id(0, 0);
    DcmdOxuDpParams record(0x01040200, 0, 0, 0, nullptr, 0, 0, 0);
    record.setControllerId(&id);
    EXPECT_EQ(dp.execute(&record), 1);
    EXPECT_EQ(dp.cleanUp(), 0);
}

// ---- the IT and IR3 providers --------------------------------------------------------------

// Both HBA libraries refuse to start off the hypervisor platform (the
// stand-in's host without /etc/brisan), each time they are asked. This runs before any other test of the program reaches
// the platform, so the stand-in's session is this host's.
TEST(ItProvider, LibraryThatFailsInitGivesNoProviderEveryTime) {
    char folder[] = "/tmp/tovrane-datapro-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("TOVRANE_SIM_DIR", folder, 1);
    setenv("TOVRANE_SIM_SCENARIO", TOVRANE_FIXTURES "/hvk/no-brisan.json", 1);
    // The libraries read their settings from the current folder: their
    // debug logs go to the test's folder, not the system's.
    for (const char* ini : {"/corbelixconfit.ini", "/corbelixconf.ini"})
        std::ofstream(std::string(folder) + ini) << "DEBUGDIR=" << folder << "\n";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(CorbelixItDp::getInstance(15), nullptr);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_FALSE(CorbelixItDp::qjIt35InitStatus_);
    ASSERT_EQ(chdir(folder), 0);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(CorbelixItDp::getInstance(16), nullptr);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_FALSE(CorbelixItDp::qjIt3InitStatus_);
    EXPECT_EQ(CorbelixItDp::getInstance(0), nullptr);
    EXPECT_EQ(CorbelixItDp::getInstance(7), nullptr);
}

TEST(ItProvider, RaidOnlyRunGetsNoProvider) {
    isKXOnly = true;
    EXPECT_EQ(CorbelixItDp::getInstance(15), nullptr);
    EXPECT_EQ(CorbelixItDp::getInstance(16), nullptr);
    isKXOnly = false;
}

// An IT provider bound to the recording entry, as a library that initialised.
class BoundItDp : public CorbelixItDp {
  public:
    BoundItDp() : CorbelixItDp("tovrane-test", "ProcessLibCommandIT") {
        pLibCmdPtr_ = &entrydouble::entry;
        qjInitStatus_ = true;
    }
    void uninitialise() { qjInitStatus_ = false; }
    void unbind() { pLibCmdPtr_ = nullptr; }
};

class ItProviderTest : public testing::Test {
  protected:
    void SetUp() override { entrydouble::reset(); }
    void TearDown() override { entrydouble::reset(); }
    BoundItDp dp_;
};

TEST_F(ItProviderTest, DrelCommandsGoToTheListedController) {
    dp_.setDrelCtrlId(0x05000002);
    QJ_LIB_CMD_PARAM_T param = {};
    param.cmdType = QJ_DREL_CMD_TYPE;
    param.ctrlId = 9;
    CorbelixItDpParams record(&param);
    EXPECT_EQ(dp_.execute(&record), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(+calls()[0].param.ctrlId, 0x05000002u);

    // Other types, and direct library commands, go as the caller filled them.
    param.cmdType = QJ_CTRL_CMD_TYPE;
    param.ctrlId = 9;
    EXPECT_EQ(dp_.execute(&record), 0);
    param.cmdType = QJ_DREL_CMD_TYPE;
    EXPECT_EQ(dp_.processLibCommand(&param), 0u);
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(+calls()[1].param.ctrlId, 9u);
    EXPECT_EQ(+calls()[2].param.ctrlId, 9u);
}

TEST_F(ItProviderTest, StatusesPassUpUnchanged) {
    entrydouble::respond() = [](QJ_LIB_CMD_PARAM_T*) { return 0x8135u; };
    QJ_LIB_CMD_PARAM_T param = {};
    CorbelixItDpParams record(&param);
    EXPECT_EQ(dp_.execute(&record), 0x8135);
}

TEST_F(ItProviderTest, ServesOnlyCallerBuiltRecords) {
    EXPECT_TRUE(dp_.isSupported(4));
    for (int type : {0, 1, 2, 3, 5, 6})
        EXPECT_FALSE(dp_.isSupported(type)) << type;
    DcmdOxuDpParams dcmd(0x01040200, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(dp_.execute(&dcmd), -1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ItProviderTest, UninitialisedOrUnboundProviderAnswersMinusOne) {
    QJ_LIB_CMD_PARAM_T param = {};
    CorbelixItDpParams record(&param);
    dp_.uninitialise();
    EXPECT_EQ(dp_.execute(&record), -1);
    dp_.unbind();
    EXPECT_EQ(dp_.processLibCommand(&param), 1u);
    EXPECT_TRUE(calls().empty());
}

// The tool's integrated-RAID entry is the library's own: a null record is
// refused as the HBA entry refuses it, and before the library has started a
// controller command is answered "not initialised" without reaching an
// adapter.
TEST(ItProviderEntries, Ir3EntryIsTheLibrarysOwn) {
    EXPECT_EQ(ProcessLibCommandIR3(nullptr), QJ_STATUS_INVALID_DATA_PTR);
    EXPECT_EQ(ProcessLibCommandIT(nullptr), QJ_STATUS_INVALID_DATA_PTR);
    std::vector<U8> info(65536);
    QJ_LIB_CMD_PARAM_T param = {};
    param.cmdType = QJ_CTRL_CMD_TYPE;
    param.cmd = QJ_GET_CTRL_INFO;
    param.ctrlId = 0x04000000;
    param.pData = info.data();
    param.dataSize = static_cast<U32>(info.size());
    EXPECT_EQ(ProcessLibCommandIR3(&param), QJ_STATUS_LIB_NOT_INITIALIZED);
}

}  // namespace
