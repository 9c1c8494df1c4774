// The per-controller list cache against the simulated RAID access library:
// what it sends (read back from the library's transcript), what it keeps and
// how it fails. Each test gets a fresh state folder and its own session of the
// library; the peer-node check uses a controller double, as the simulated
// controllers are never part of a high-availability pair.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/Ctrl/ZuqCtrl/ZuqSasHwrController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixDp.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DataProvider.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/System/System.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SimTranscript.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Looks beside the running test binary, found through /proc/self/exe, so the answer does not
// depend on the working directory.
bool simulatorBuilt() {
    return fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "libcorbelix.so");
}

std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

class LoadedDp : public CorbelixDp {
  public:
    LoadedDp() : CorbelixDp("corbelix", "ProcessLibCommand") {}
    U8 getDataProviderId() override { return 0; }
};

// Controllers are released through their own deleteSelf(); a plain unique_ptr would call delete on
// them instead.
struct ControllerDeleter {
    void operator()(Controller* c) const { c->deleteSelf(); }
};
using ControllerPtr = std::unique_ptr<Controller, ControllerDeleter>;

// One DCMD as the library received it.
struct Sent {
    std::string opcode;
    U32 length;
    // Hexadecimal text, two digits for each byte: the first two characters are the first mailbox
    // byte, and 24 characters are 12 bytes.
    std::string mbox;
    U32 status;
};

class OxuDataTest : public ::testing::Test {
  protected:
    // Tests that loop over cases call TearDown() and SetUp() by hand between rounds, so both have
    // to work repeatedly on the same object. After a skip the test body does not run but
    // TearDown() still does, and it then finds nothing to release.
    void SetUp() override {
        if (!simulatorBuilt())
            GTEST_SKIP() << "the simulated RAID access library is not built";
        dir_ = scratch_.path().string() + "/state";
        // Clears the transcript and the fault file of an earlier round, which would otherwise leak
        // into the next case.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Has to go back to 0 together with the folder: the new transcript starts again at its
        // first line.
        seen_ = 0;
        setenv("TOVRANE_SIM_DIR", dir_.c_str(), 1);
        unsetenv("TOVRANE_SIM_SCENARIO");
    }
    void TearDown() override {
        // The cache entry is given up while its controller and provider still exist, because
        // freeInstance() finds it by the controller.
        if (data_) {
            EXPECT_EQ(OxuData::freeInstance(ctrl_.get()), 0);
        }
        // Keeps a second TearDown() from freeing the entry again, which would return -1 and fail
        // the check above.
        data_ = nullptr;
        if (dp_)
            dp_->cleanUp();
        dp_.reset();
        ctrl_.reset();
        unsetenv("TOVRANE_SIM_DIR");
        unsetenv("TOVRANE_SIM_SCENARIO");
    }

    // Opens a session of the library on the scenario (the built-in host when
    // empty) and the cache of the controller at that library index.
    void start(const std::string& scenario, U32 index = 0, const std::string& faults = "") {
        // Scenario and faults are in place before the provider and the cache are made, so the very
        // first request already runs under them.
        if (!scenario.empty())
            setenv("TOVRANE_SIM_SCENARIO", fixture(scenario).c_str(), 1);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the library is used.
        if (!faults.empty())
            std::ofstream(dir_ + "/faults.json") << faults;
        dp_ = std::make_unique<LoadedDp>();
        id_ = std::make_unique<QjCtrlId>(index, 0);
        ctrl_.reset(ZuqSasHwrController::create(id_.get()));
        ctrl_->addDataProvider(dp_.get());
        data_ = OxuData::getInstance(ctrl_.get());
        // A fatal assertion in a helper leaves only the helper; the calling test would go on.
        ASSERT_NE(data_, nullptr);
    }

    // The DCMDs sent since the last call.
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        // Lines still held back have to reach the file first, or the newest requests would be
        // missing from the answer.
        simtranscript::flushHeldLines();
        std::ifstream in(dir_ + "/transcript.jsonl");
        size_t n = 0;
        for (std::string line; std::getline(in, line); ++n) {
            if (n < seen_)
                continue;
            const json j = json::parse(line);
            if (j.value("kind", "") == "dcmd")
                out.push_back({j["opcode"], j["length"], j["mbox"], j["status"]});
        }
        seen_ = n;
        return out;
    }

    // Goes through sent() and so uses up the new requests: a call to either one right after the
    // other finds nothing.
    std::vector<U32> lengths() {
        std::vector<U32> out;
        for (const Sent& s : sent())
            out.push_back(s.length);
        return out;
    }

    testsupport::ScratchDir scratch_;
    std::string dir_;
    size_t seen_ = 0;
    std::unique_ptr<LoadedDp> dp_;
    // The controller is created from this id, so the id is declared before it and destroyed after
    // it.
    std::unique_ptr<QjCtrlId> id_;
    ControllerPtr ctrl_;
    OxuData* data_ = nullptr;
};

TEST_F(OxuDataTest, DriveListIsReadInTwoPassesOnceASnapshot) {
    start("");
    // Drops the requests made while starting, so that the counts below cover the list reads alone.
    sent();
    KX_PD_LIST* list = nullptr;
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 14u);
    const std::vector<Sent> first = sent();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].opcode, "0x02010000");
    // The first read has room for the 8-byte head and a single 24-byte entry. The count it returns
    // sizes the second read: 8 + 24 * 14 = 344 bytes.
    EXPECT_EQ(first[0].length, 32u);
    EXPECT_EQ(first[1].length, 8u + 24 * 14);
    EXPECT_EQ(first[1].mbox, std::string(24, '0'));

    KX_PD_LIST* again = nullptr;
    ASSERT_EQ(data_->getKxPdList(&again), 0);
    // The same pointer comes back, so callers share the cached list and do not own it.
    EXPECT_EQ(again, list);
    EXPECT_TRUE(sent().empty()) << "handed out from the cache";

    EXPECT_EQ(data_->initialize(), 0);
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    EXPECT_TRUE(sent().empty()) << "a new snapshot asks again; nothing changed since the reads";
    // Even a wait of zero length counts as a wait: after it, earlier answers are no longer reused
    // for a new snapshot.
    System::getInstance()->sysSleep(0);
    EXPECT_EQ(data_->initialize(), 0);
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    EXPECT_EQ(sent().size(), 2u) << "a new snapshot after a wait reads again";
}

TEST_F(OxuDataTest, AControllerWithoutDrivesHasAnEmptyDriveList) {
    start("single_controller.json");
    sent();
    KX_PD_LIST* list = nullptr;
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    EXPECT_EQ(list->count, 0u);
    // A count of 0 does not save the second read; it just shrinks to the 8-byte head.
    EXPECT_EQ(lengths(), (std::vector<U32>{32, 8}));
}

TEST_F(OxuDataTest, SystemDriveListAsksForAllDrivesOnBothReads) {
    start("");
    sent();
    KX_PD_LIST* list = nullptr;
    ASSERT_EQ(data_->getKxSystemPdList(&list), 0);
    EXPECT_EQ(list->count, 13u) << "the drives without their enclosure";
    const std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 2u);
    for (const Sent& one : s) {
        EXPECT_EQ(one.opcode, "0x02010100");
        EXPECT_EQ(one.mbox.substr(0, 2), "00");
    }
    EXPECT_EQ(s[1].length, 8u + 24 * 13);
    KX_PD_LIST* drives = nullptr;
    ASSERT_EQ(data_->getKxPdList(&drives), 0);
    // If both calls shared one buffer, the second would overwrite the list that the first caller
    // still holds.
    EXPECT_NE(drives, list) << "a list of its own";
}

TEST_F(OxuDataTest, LogicalDriveListIsOneFixedRead) {
    start("");
    sent();
    KX_LD_LIST* list = nullptr;
    ASSERT_EQ(data_->getKxLdList(&list), 0);
    EXPECT_EQ(list->ldCount, 2u);
    EXPECT_EQ(list->ldList[1].ref.targetId, 1);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].opcode, "0x03010000");
    // The length is fixed and does not follow the number of drives, so no first read is needed to
    // learn the count.
    EXPECT_EQ(s[0].length, 4104u);
    EXPECT_EQ(s[0].mbox.substr(0, 2), "01") << "the record's forced byte";
    ASSERT_EQ(data_->getKxLdList(&list), 0);
    EXPECT_TRUE(sent().empty());
}

struct CfgCase {
    const char* scenario;
    // The lengths of the expected requests in order; a single one means that the probe was enough.
    std::vector<U32> lengths;
    U16 arrays, lds, spares;
};

TEST_F(OxuDataTest, ConfigurationIsProbedThenReadAtItsSize) {
    // The first record takes 32 + 576 + 512 + 40 = 1160 bytes, more than the 872 of the probe.
    // Three spares without arrays also cost a second read, of 32 + 288 + 256 + 120 = 696 bytes,
    // although that is less than the probe. Extended arrays take 544 bytes each instead of 288,
    // which gives 2176.
    const CfgCase cases[] = {
        {"", {872, 32 + 2 * 288 + 2 * 256 + 40}, 2, 2, 1},
        {"config/no_virtual_drives_one_spare.json", {872}, 0, 0, 1},
        {"config/no_virtual_drives_three_spares.json", {872, 32 + 288 + 256 + 3 * 40}, 0, 0, 3},
        {"config/extended_arrays.json", {872, 32 + 3 * 544 + 2 * 256}, 3, 2, 0},
    };
    for (const CfgCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Gives each case its own folder, library session and empty cache. In the first round
        // there is nothing to release yet.
        TearDown();
        SetUp();
        start(c.scenario);
        sent();
        KX_CONFIG_DATA* cfg = nullptr;
        ASSERT_EQ(data_->getKxCfgData(&cfg, false), 0);
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->arrayCount, c.arrays);
        EXPECT_EQ(cfg->logDrvCount, c.lds);
        EXPECT_EQ(cfg->sparesCount, c.spares);
        EXPECT_EQ(lengths(), c.lengths);
        KX_CONFIG_DATA* cached = nullptr;
        ASSERT_EQ(data_->getKxCfgData(&cached, false), 0);
        // The flag false accepts the cached record; true, further down, asks for an update.
        EXPECT_EQ(cached, cfg);
        EXPECT_TRUE(sent().empty());
        ASSERT_EQ(data_->getKxCfgData(&cfg, true), 0);
        EXPECT_TRUE(sent().empty()) << "an update with nothing changed since the reads";
        System::getInstance()->sysSleep(0);
        ASSERT_EQ(data_->getKxCfgData(&cfg, true), 0);
        EXPECT_EQ(lengths(), c.lengths) << "an update after a wait reads again";
    }
}

TEST_F(OxuDataTest, AFailedFirstConfigurationReadIsAFailureNotAnEmptyConfiguration) {
    start("", 0, R"([{ "opcode": "0x04010000", "call": 1, "status": 45 }])");
    sent();
    // A pointer that is neither null nor valid, so the null check below proves that the failing
    // call cleared it.
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(1);
    EXPECT_EQ(data_->getKxCfgData(&cfg, false), 45);
    EXPECT_EQ(cfg, nullptr);
    // A failed probe ends the call at once: its content is not used to size a second read.
    EXPECT_EQ(lengths(), (std::vector<U32>{872}));
    // Nothing was cached: the next call asks again and sees the configuration.
    ASSERT_EQ(data_->getKxCfgData(&cfg, false), 0);
    EXPECT_EQ(cfg->logDrvCount, 2);
    EXPECT_EQ(lengths().size(), 2u);
}

TEST_F(OxuDataTest, AFailedOrInconsistentSecondReadLeavesNothingCached) {
    // The probe succeeds here and the read of the full record fails. The caller gets that status
    // and no pointer, not the part that the probe brought.
    start("", 0, R"([{ "opcode": "0x04010000", "call": 2, "status": 45 }])");
    KX_CONFIG_DATA* cfg = nullptr;
    EXPECT_EQ(data_->getKxCfgData(&cfg, false), 45);
    EXPECT_EQ(cfg, nullptr);
    ASSERT_EQ(data_->getKxCfgData(&cfg, false), 0) << "read again from the start";
    EXPECT_EQ(cfg->arrayCount, 2);
}

// The firmware tells no length back. An answer cut short (inside its header,
// or before the end of the record its header declares, within the read) is
// found by the bytes it left unwritten and asked once more; cut again it is a
// failure that keeps nothing, and the next call reads afresh (a probe that
// came back whole is kept, and the next call reads the record). Without the
// check the probe cut after the array count read as a configuration of
// arrays and no virtual drive.
TEST_F(OxuDataTest, AConfigurationReadCutShortIsAskedAgainAndFailsWhenCutAgain) {
    struct Case {
        const char* faults;
        int status;
        std::vector<U32> lengths;
        std::vector<U32> again;  // of the next call, after a failure
    };
    // "call" counts the requests of this opcode, repeats included, and "shortData" is the number
    // of bytes delivered. In the third case a single missing byte, 1159 of 1160, is enough to ask
    // again. In the last case request 1 is the whole probe and 2 and 3 are the cut record, so the
    // next call sends just request 4, with 1160 bytes.
    const Case cases[] = {
        {R"([{ "opcode": "0x04010000", "call": 1, "shortData": 8 }])", 0, {872, 872, 1160}, {}},
        {R"([{ "opcode": "0x04010000", "call": 1, "shortData": 600 }])", 0, {872, 872, 1160}, {}},
        {R"([{ "opcode": "0x04010000", "call": 2, "shortData": 1159 }])", 0, {872, 1160, 1160}, {}},
        {R"([{ "opcode": "0x04010000", "call": 1, "shortData": 8 },
             { "opcode": "0x04010000", "call": 2, "shortData": 8 }])",
         -1,
         {872, 872},
         {872, 1160}},
        {R"([{ "opcode": "0x04010000", "call": 2, "shortData": 40 },
             { "opcode": "0x04010000", "call": 3, "shortData": 1000 }])",
         -1,
         {872, 1160, 1160},
         {1160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        TearDown();
        SetUp();
        start("", 0, c.faults);
        sent();
        KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(1);
        EXPECT_EQ(data_->getKxCfgData(&cfg, false), c.status);
        EXPECT_EQ(lengths(), c.lengths);
        // After a failure the faults are used up, so the next call is expected to succeed, and its
        // requests show what was kept.
        if (c.status != 0) {
            EXPECT_EQ(cfg, nullptr);
            ASSERT_EQ(data_->getKxCfgData(&cfg, false), 0) << "read again from the start";
            EXPECT_EQ(lengths(), c.again);
        }
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->arrayCount, 2);
        EXPECT_EQ(cfg->logDrvCount, 2);
        EXPECT_EQ(cfg->sparesCount, 1);
    }
}

// A configuration that ends within the probe: the bytes past it read as
// zeros, as in a zeroed buffer, and a record of nothing is no short one.
TEST_F(OxuDataTest, TheBytesPastAWholeConfigurationReadAsZeros) {
    for (const char* scenario :
         {"single_controller.json", "config/no_virtual_drives_one_spare.json"}) {
        SCOPED_TRACE(scenario);
        TearDown();
        SetUp();
        start(scenario);
        sent();
        KX_CONFIG_DATA* cfg = nullptr;
        ASSERT_EQ(data_->getKxCfgData(&cfg, false), 0);
        // A single request: the probe already contains the whole record.
        EXPECT_EQ(lengths(), (std::vector<U32>{872}));
        const U8* bytes = reinterpret_cast<const U8*>(cfg);
        // The size that the record's own contents add up to; everything behind it in the structure
        // is the tail under test.
        const size_t end = kxConfigDataSize(*cfg);
        // Keeps the start of the tail inside the structure, since the count below would otherwise
        // run from behind its end.
        ASSERT_LE(end, sizeof(KX_CONFIG_DATA));
        // The number of zero bytes must equal the length of the tail, so one stray byte fails the
        // check.
        EXPECT_EQ(std::count(bytes + end, bytes + sizeof(KX_CONFIG_DATA), 0),
                  static_cast<long>(sizeof(KX_CONFIG_DATA) - end));
    }
}

struct FirstReadFault {
    const char* opcode;
    // Hides the different list types behind one signature, so a single loop can run all three
    // reads.
    std::function<int(OxuData*)> read;
};

TEST_F(OxuDataTest, AFailedFirstListReadIsPassedUpAndCachesNothing) {
    const FirstReadFault cases[] = {
        {"0x02010000",
         [](OxuData* d) {
             KX_PD_LIST* l = nullptr;
             return d->getKxPdList(&l);
         }},
        {"0x02010100",
         [](OxuData* d) {
             KX_PD_LIST* l = nullptr;
             return d->getKxSystemPdList(&l);
         }},
        {"0x03010000",
         [](OxuData* d) {
             KX_LD_LIST* l = nullptr;
             return d->getKxLdList(&l);
         }},
    };
    for (const FirstReadFault& c : cases) {
        SCOPED_TRACE(c.opcode);
        TearDown();
        SetUp();
        // Builds the fault entry around the opcode of the case. It covers the first request of
        // that opcode, so a repeat goes through.
        start("", 0,
              std::string(R"([{ "opcode": ")") + c.opcode + R"(", "call": 1, "busy": true }])");
        EXPECT_EQ(c.read(data_), 250) << "the tool's busy status";
        // Success here also shows that the failed read left no empty list behind in the cache.
        EXPECT_EQ(c.read(data_), 0) << "asked again";
    }
}

TEST_F(OxuDataTest, EnclosureListIsFreshAndTheCallersEveryTime) {
    start("");
    sent();
    for (int i = 0; i < 2; ++i) {
        KX_ENCL_LIST* list = nullptr;
        ASSERT_EQ(data_->getKxEnclList(&list), 0);
        // Takes ownership at once, so the list is released even if a later check fails.
        std::unique_ptr<KX_ENCL_LIST> owned(list);
        EXPECT_EQ(list->count, 1u);
        EXPECT_EQ(list->encl[0].deviceId, 252);
        EXPECT_EQ(list->encl[0].pdCount, 12);
    }
    // Each call hands its caller a list of its own; the second is filled
    // from the first call's answer.
    EXPECT_EQ(lengths(), (std::vector<U32>{4616}));
}

TEST_F(OxuDataTest, SpinUpSendsTheDriveListAndReportsHowManyWoke) {
    start("config/stopped_drives_held_target_ids.json");
    sent();
    // An arbitrary mark: it is still 77 after the call without drives, so that call does not write
    // the count.
    U32 woke = 77;
    EXPECT_EQ(data_->SpinUpPds(0, nullptr, &woke), 0);
    EXPECT_TRUE(sent().empty()) << "nothing to wake";
    EXPECT_EQ(woke, 77u);

    U8 ids[] = {0, 1, 3};
    ASSERT_EQ(data_->SpinUpPds(3, ids, &woke), 0);
    EXPECT_EQ(woke, 3u);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].opcode, "0x020D0200");
    EXPECT_EQ(s[0].length, 16u);
    EXPECT_EQ(s[0].mbox.substr(0, 2), "00") << "to the active state";
}

TEST_F(OxuDataTest, InstancesAreOnePerControllerAndOutliveEachOther) {
    start("");
    // Declared before the controller made from it, so it is destroyed after it.
    QjCtrlId otherId(3, 1);
    ControllerPtr other(ZuqSasHwrController::create(&otherId));
    // Both controllers use the same provider, so their requests end up in the same transcript.
    other->addDataProvider(dp_.get());
    OxuData* second = OxuData::getInstance(other.get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, data_);
    EXPECT_EQ(OxuData::getInstance(ctrl_.get()), data_);
    EXPECT_EQ(second->getController(), other.get());

    KX_PD_LIST* list = nullptr;
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    sent();
    EXPECT_EQ(OxuData::freeInstance(other.get()), 0);
    EXPECT_EQ(OxuData::freeInstance(other.get()), -1) << "freed already";
    EXPECT_EQ(OxuData::getInstance(ctrl_.get()), data_);
    ASSERT_EQ(data_->getKxPdList(&list), 0);
    EXPECT_TRUE(sent().empty()) << "the other controller's lists stayed";

    // Controllers that come and go take freed entries; a full table has none.
    std::vector<std::unique_ptr<QjCtrlId>> ids;
    std::vector<ControllerPtr> more;
    for (U32 i = 0; i < 40; ++i) {
        // The vector holds pointers, so the ids keep their addresses when it grows and the
        // controllers made from them are not affected.
        ids.push_back(std::make_unique<QjCtrlId>(100 + i, 0));
        more.emplace_back(ZuqSasHwrController::create(ids.back().get()));
        OxuData* made = OxuData::getInstance(more.back().get());
        // One entry is still taken by the fixture's own controller, which leaves MAX_INSTANCES - 1
        // for the new ones.
        if (i < OxuData::MAX_INSTANCES - 1) {
            ASSERT_NE(made, nullptr) << i;
        } else {
            EXPECT_EQ(made, nullptr) << i;
        }
    }
    // One freed entry is enough for a controller that was refused while the table was full.
    ASSERT_EQ(OxuData::freeInstance(more[5].get()), 0);
    EXPECT_NE(OxuData::getInstance(more[35].get()), nullptr);
    // Entries are given up before the controllers go out of scope. The results are ignored because
    // some of these controllers never got an entry.
    for (U32 i = 0; i < 40; ++i)
        OxuData::freeInstance(more[i].get());
}

// A controller that answers the peer-node check's two requests itself.
class PeerController : public DataProvider {
  public:
    // With 1 the controller has no peer; the list query is expected from 2 on.
    U8 haNodes = 2;
    std::vector<U8> peerIds;
    U32 reportedCount = 0;  // the count of the second answer; 0: the real one
    int ctrlInfoReads = 0, queries = 0;

    bool isSupported(int prmType) override { return prmType == DCMDPRMTYPE; }
    int execute(DpParams* params) override {
        DcmdOxuDpParams* req = dynamic_cast<DcmdOxuDpParams*>(params);
        if (!req)
            return -1;
        U8* buf = req->getBufferPtr();
        if (req->getDcmd() == KX_DCMD_CTRL_GET_INFO) {
            ++ctrlInfoReads;
            // Fills in just the one byte the check needs and leaves the rest of the buffer as it
            // was.
            buf[offsetof(KX_CTRL_INFO, maxHANodes)] = haNodes;
            return 0;
        }
        // Any other request, or a list query whose first mailbox byte is not 2, is refused with 1.
        if (req->getDcmd() != KX_DCMD_LD_LIST_QUERY || (req->getmboxW0() & 0xFF) != 2)
            return 1;
        ++queries;
        // The answer starts with its size in 4 bytes and the count in 4 more; the ids follow from
        // byte 11, one byte each. Two ids make 13 bytes.
        const U32 size = static_cast<U32>(11 + peerIds.size());
        // The first query tells the true count. From the second on, reportedCount can replace it
        // to imitate an answer that contradicts the first.
        const U32 count = queries > 1 && reportedCount ? reportedCount : U32(peerIds.size());
        const U32 room = req->getDataLen();
        std::vector<U8> answer(std::max<size_t>(size, 16), 0);
        std::memcpy(answer.data(), &size, 4);
        std::memcpy(answer.data() + 4, &count, 4);
        std::copy(peerIds.begin(), peerIds.end(), answer.begin() + 11);
        // Copies no more than the caller has room for, so a short first read gets the head and
        // loses the rest.
        std::memcpy(buf, answer.data(), std::min<size_t>(room, answer.size()));
        return 0;
    }
};

TEST(OxuDataPeerNode, PeerTargetIdsAreReadOnceASnapshotAndOnlyForAPair) {
    // Declared before the controller that is given its address, so it is still there when the
    // controller is destroyed.
    PeerController peer;
    QjCtrlId id(0, 0);
    ControllerPtr ctrl(ZuqSasHwrController::create(&id));
    ctrl->addDataProvider(&peer);
    OxuData* data = OxuData::getInstance(ctrl.get());
    ASSERT_NE(data, nullptr);

    peer.haNodes = 1;
    peer.peerIds = {3, 7};
    // Id 7 is in the peer's list, yet the answer is 0, because a single node count keeps the list
    // from being asked for.
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(7), 0);
    EXPECT_EQ(peer.queries, 0) << "no peer to ask";

    // The node count is held for the command like the records: a new
    // snapshot reads it again.
    peer.haNodes = 2;
    // Still 0 although the double now reports two nodes: the count read earlier holds until
    // initialize().
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(7), 0);
    data->initialize();
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(7), 1);
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(4), 0);
    EXPECT_EQ(peer.queries, 2) << "the count, then the list, once";

    // A long list is scanned to its end; a second answer claiming more ids
    // than the first counted is held to the first count.
    data->initialize();
    // The double replaces the count from its second query on, so its counter has to start again
    // for this snapshot.
    peer.queries = 0;
    peer.peerIds.assign(300, 1);
    // The id looked for is the very last of 300, so a scan that stops early would miss it.
    peer.peerIds[299] = 9;
    peer.reportedCount = 5000;
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(9), 1);
    // The list holds only the ids 1 and 9. The second answer claims 5000, but the scan has to stay
    // within the 300 first counted.
    EXPECT_EQ(data->isTargetIdAlreadyUsedOnAnotherNode(200), 0);
    EXPECT_EQ(peer.queries, 2);
    // Given up by hand, as this test has no fixture, and before the controller is destroyed at the
    // end of the scope.
    EXPECT_EQ(OxuData::freeInstance(ctrl.get()), 0);
}

}  // namespace
