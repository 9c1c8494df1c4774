// The run's read cache, seen from the provider: what reaches the library
// entry when the tool asks the same thing twice.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/System/System.h"
#include "tests/unit/datapro/EntryDouble.h"

namespace {

using entrydouble::calls;
using entrydouble::respond;

// A firmware that answers every read with bytes that number the call (the
// first is 1), so a caller can tell an answer served again from a fresh one.
U32 answerNumbered(QJ_LIB_CMD_PARAM_T* p) {
    const U8 n = static_cast<U8>(calls().size());
    if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, p->pData, sizeof(in));
        if (in.pData && in.dataTransferLength >= 4)
            std::memset(in.pData, n, 4);
    } else if (p->pData && p->dataSize > QJ_SCSI_PASSTHRU_HEAD_SIZE) {
        std::memset(static_cast<U8*>(p->pData) + QJ_SCSI_PASSTHRU_HEAD_SIZE, n, 4);
    }
    return 0;
}

class RaidReadCache : public entrydouble::ProviderTest {
  public:
    void SetUp() override {
        ProviderTest::SetUp();
        respond() = answerNumbered;
    }

    // A DCMD read of `opcode` (mailbox word 0 `mbox0`) into a fresh buffer; its
    // first byte, or -1 on failure.
    int dcmd(U32 opcode, U32 mbox0 = 0, U32 len = 512, QjCtrlId* on = nullptr) {
        std::vector<U8> buffer(len);
        DcmdOxuDpParams record(opcode, mbox0, 0, 0, buffer.data(), len, 0, 0, len);
        record.setControllerId(on ? on : &id_);
        const int status = dp_->execute(&record);
        return status == 0 ? buffer[0] : -1;
    }

    // A DCMD that hands the firmware `data` and reads its answer back over it.
    int bothWays(U32 opcode, U32 word0, std::vector<U8> data) {
        DcmdOxuDpParams record(opcode, word0, 0, 0, data.data(), static_cast<U32>(data.size()), 0,
                               0, static_cast<U32>(data.size()));
        const int status = send(record);
        return status == 0 ? data[0] : -1;
    }

    int scsi(std::vector<U8> cdb, U8 dir = OXU_DIR_READ) {
        U8 data[512] = {};
        DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 9, 0, static_cast<U8>(cdb.size()), cdb.data(),
                               sizeof(data), data, dir, 0, nullptr, 0, 0);
        const int status = send(record);
        return status == 0 ? data[0] : -1;
    }

    int ctrlInfo() {
        std::vector<U8> info(2488);
        QJ_LIB_CMD_PARAM_T p = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 3, info.data(),
                                            static_cast<U32>(info.size()));
        const U32 status = dp_->processLibCommand(&p);
        return status == 0 ? info[0] : -1;
    }

    void write() {
        DcmdOxuDpParams record(KX_DCMD_PD_STATE_SET, 9, 0, 0, nullptr, 0, 0, 0);
        ASSERT_EQ(send(record), 0);
    }
};

std::string testName(const char* what) {
    std::string name;
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

TEST_F(RaidReadCache, RepeatedReadIsSentOnceAndAnsweredAlike) {
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 9), 1);
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 9), 1);
    EXPECT_EQ(calls().size(), 1u);
    // Another drive is another request.
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 10), 2);
    EXPECT_EQ(calls().size(), 2u);
}

struct Twice {
    const char* what;
    std::function<int(RaidReadCache&)> read;
    size_t sent;  // of the two sendings
};

class RaidReadTwice : public RaidReadCache, public testing::WithParamInterface<Twice> {};

TEST_P(RaidReadTwice, ReachesTheLibraryAsOftenAsTheRequestNeeds) {
    GetParam().read(*this);
    GetParam().read(*this);
    EXPECT_EQ(calls().size(), GetParam().sent) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RaidReadTwice,
    testing::Values(
        Twice{"a listed read", [](RaidReadCache& t) { return t.dcmd(KX_DCMD_BBU_GET_STATUS); }, 1},
        Twice{"progress", [](RaidReadCache& t) { return t.dcmd(KX_DCMD_LD_PROGRESS); }, 2},
        Twice{"the event list", [](RaidReadCache& t) { return t.dcmd(KX_DCMD_CTRL_EVENT_GET); }, 2},
        Twice{"the clock", [](RaidReadCache& t) { return t.dcmd(KX_DCMD_CTRL_TIME_GET); }, 2},
        Twice{"a group opcode the tables list without a length",
              [](RaidReadCache& t) { return t.dcmd(KX_DCMD_CTRL, 0, DCMD_LENGTH_NOT_LISTED); }, 2},
        Twice{"the controller record", [](RaidReadCache& t) { return t.ctrlInfo(); }, 1},
        Twice{"INQUIRY",
              [](RaidReadCache& t) {
                  return t.scsi({0x12, 0, 0, 2, 0, 0});
              },
              1},
        Twice{"ATA IDENTIFY DEVICE",
              [](RaidReadCache& t) {
                  return t.scsi({0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0});
              },
              1},
        Twice{"ATA SMART READ DATA",
              [](RaidReadCache& t) {
                  return t.scsi({0xA1, 0x08, 0x0B, 0xD0, 1, 0, 0x4F, 0xC2, 0, 0xB0, 0, 0});
              },
              2},
        Twice{"a media read",
              [](RaidReadCache& t) {
                  return t.scsi({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0});
              },
              2},
        Twice{"a write",
              [](RaidReadCache& t) {
                  return t.scsi({0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, OXU_DIR_WRITE);
              },
              2},
        Twice{"auto-configuration read",
              [](RaidReadCache& t) {
                  return t.bothWays(KX_DCMD_CFG_AUTOCFG, 0, std::vector<U8>(16));
              },
              1},
        Twice{"auto-configuration set",
              [](RaidReadCache& t) {
                  return t.bothWays(KX_DCMD_CFG_AUTOCFG, 1, std::vector<U8>(16));
              },
              2},
        Twice{"NV cache erase",
              [](RaidReadCache& t) {
                  return t.bothWays(KX_DCMD_CTRL_NVCACHE_ERASE, 0, std::vector<U8>(24));
              },
              2}),
    [](const testing::TestParamInfo<Twice>& info) { return testName(info.param.what); });

TEST_F(RaidReadCache, DataHandedOverIsPartOfTheRequest) {
    std::vector<U8> page(32);
    page[1] = 4;
    EXPECT_EQ(bothWays(KX_DCMD_CTRL_CONFIG_PAGE_GET, 0, page), 1);
    page[1] = 5;
    EXPECT_EQ(bothWays(KX_DCMD_CTRL_CONFIG_PAGE_GET, 0, page), 2);
    page[1] = 4;
    EXPECT_EQ(bothWays(KX_DCMD_CTRL_CONFIG_PAGE_GET, 0, page), 1);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(RaidReadCache, AnswerIsTheWholeAreaAsTheLibraryLeftIt) {
    // The library writes its whole record, four bytes of it set: a caller
    // whose buffer held something else is a request of its own, since the
    // bytes the caller hands over are part of the request.
    std::vector<U8> first(512, 0);
    DcmdOxuDpParams a(KX_DCMD_PD_GET_INFO, 9, 0, 0, first.data(), 512, 0, 0, 512);
    ASSERT_EQ(send(a), 0);
    EXPECT_EQ(first[0], 1);
    std::vector<U8> again(512, 0);
    DcmdOxuDpParams b(KX_DCMD_PD_GET_INFO, 9, 0, 0, again.data(), 512, 0, 0, 512);
    ASSERT_EQ(send(b), 0);
    EXPECT_EQ(again, first);
    std::vector<U8> filled(512, 0xAA);
    DcmdOxuDpParams c(KX_DCMD_PD_GET_INFO, 9, 0, 0, filled.data(), 512, 0, 0, 512);
    ASSERT_EQ(send(c), 0);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(filled[0], 2);
    EXPECT_EQ(std::count(filled.begin() + 4, filled.end(), 0), 508);
}

TEST_F(RaidReadCache, AnAreaFilledWithAPatternIsARequestOfItsOwn) {
    // A caller that fills its area to see how much of it an answer wrote:
    // the run of the pattern goes into the request as its byte and length,
    // and no two areas of one size are taken for each other.
    auto read = [this](const std::vector<U8>& area) {
        std::vector<U8> buffer = area;
        DcmdOxuDpParams r(KX_DCMD_PD_GET_INFO, 9, 0, 0, buffer.data(), 512, 0, 0, 512);
        return send(r) == 0 ? buffer[0] : -1;
    };
    std::vector<U8> shortRun(512, 0);
    std::fill(shortRun.begin(), shortRun.begin() + 256, U8{0xA5});
    std::vector<U8> led(512, 0xA5);
    led[0] = 0x01;
    std::vector<U8> otherByteInRun(512, 0xA5);
    otherByteInRun[300] = 0x5A;
    const struct {
        const char* what;
        std::vector<U8> area;
        int answer;  // the call that answered it
    } cases[] = {
        {"one pattern", std::vector<U8>(512, 0xA5), 1},
        {"the other pattern", std::vector<U8>(512, 0x5A), 2},
        {"the first again", std::vector<U8>(512, 0xA5), 1},
        {"a shorter run before zeros", shortRun, 3},
        {"a run after another byte", led, 4},
        {"a run broken by another byte", otherByteInRun, 5},
        {"the run broken again", otherByteInRun, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.area), c.answer);
    }
    EXPECT_EQ(calls().size(), 5u);
}

TEST_F(RaidReadCache, KeptAnswerComesBackByteForByte) {
    // Zero runs short and long (beyond 16 bits), lone zeros among bytes, a
    // last byte at the end of the area.
    constexpr U32 kLength = 300000;
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, p->pData, sizeof(in));
        U8* d = static_cast<U8*>(in.pData);
        const U8 bytes[] = {1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 4};
        std::memcpy(d + 5, bytes, sizeof(bytes));
        d[70000] = 5;
        std::memset(d + 100000, 0xEE, 70000);  // longer than one piece
        d[kLength - 1] = 6;
        return 0u;
    };
    std::vector<U8> first(kLength), again(kLength);
    DcmdOxuDpParams a(KX_LD_BBM_LOG_LIST_GET, 0, 0, 0, first.data(), kLength, 0, 0, kLength);
    DcmdOxuDpParams b(KX_LD_BBM_LOG_LIST_GET, 0, 0, 0, again.data(), kLength, 0, 0, kLength);
    ASSERT_EQ(send(a), 0);
    ASSERT_EQ(send(b), 0);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_TRUE(again == first);
}

TEST_F(RaidReadCache, WriteBetweenTwoReadsSendsBoth) {
    dcmd(KX_DCMD_PD_GET_INFO, 9);
    write();
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 9), 3);
    EXPECT_EQ(calls().size(), 3u);
    // After the write the new answer is kept.
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 9), 3);
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(RaidReadCache, WriteReachesOnlyItsController) {
    QjCtrlId other{4, 0};
    dcmd(KX_DCMD_PD_GET_INFO, 9, 512, &other);
    write();
    dcmd(KX_DCMD_PD_GET_INFO, 9, 512, &other);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(RaidReadCache, WaitBetweenTwoReadsSendsBoth) {
    dcmd(KX_DCMD_PD_GET_INFO, 9);
    System::getInstance()->sysSleep(0);
    EXPECT_EQ(dcmd(KX_DCMD_PD_GET_INFO, 9), 2);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(RaidReadCache, NewEventDropsTheControllersAnswers) {
    U32 newest = 40;
    respond() = [&newest](QJ_LIB_CMD_PARAM_T* p) {
        answerNumbered(p);
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, p->pData, sizeof(in));
        if (in.opCode == KX_DCMD_CTRL_EVENT_GET_INFO)
            std::memcpy(in.pData, &newest, sizeof(newest));
        return 0u;
    };
    auto eventInfo = [this] { dcmd(KX_DCMD_CTRL_EVENT_GET_INFO, 0, 20); };
    eventInfo();
    dcmd(KX_DCMD_PD_GET_INFO, 9);
    eventInfo();  // nothing new
    dcmd(KX_DCMD_PD_GET_INFO, 9);
    EXPECT_EQ(calls().size(), 3u);
    newest = 41;
    eventInfo();
    dcmd(KX_DCMD_PD_GET_INFO, 9);
    EXPECT_EQ(calls().size(), 5u);
}

TEST_F(RaidReadCache, KeepsTheNewestAnswersWithinItsBudget) {
    // Large answers filled to the end: the oldest go first.
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, p->pData, sizeof(in));
        std::memset(in.pData, static_cast<int>(calls().size()), in.dataTransferLength);
        return 0u;
    };
    constexpr U32 kLength = 256 * 1024;
    constexpr U8 kReads = 24;  // 6 MB of answers
    for (U8 i = 0; i < kReads; ++i)
        EXPECT_EQ(dcmd(KX_LD_BBM_LOG_LIST_GET, U32{i} << 8, kLength), i + 1);
    EXPECT_EQ(dcmd(KX_LD_BBM_LOG_LIST_GET, U32{kReads - 1} << 8, kLength), kReads);
    EXPECT_EQ(calls().size(), kReads + 0u);
    EXPECT_EQ(dcmd(KX_LD_BBM_LOG_LIST_GET, 0, kLength), kReads + 1);
    EXPECT_EQ(calls().size(), kReads + 1u);
}

struct Failure {
    const char* what;
    std::function<U32(QJ_LIB_CMD_PARAM_T*)> first;  // the first answer
};

class RaidFailedRead : public RaidReadCache, public testing::WithParamInterface<Failure> {};

TEST_P(RaidFailedRead, IsNotKept) {
    bool failed = false;
    respond() = [&failed](QJ_LIB_CMD_PARAM_T* p) {
        if (!failed) {
            failed = true;
            return GetParam().first(p);
        }
        return answerNumbered(p);
    };
    scsi({0x12, 0, 0, 2, 0, 0});
    EXPECT_EQ(scsi({0x12, 0, 0, 2, 0, 0}), 2) << GetParam().what;
    EXPECT_EQ(calls().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RaidFailedRead,
    testing::Values(Failure{"status", [](QJ_LIB_CMD_PARAM_T*) { return 12u; }},
                    Failure{"busy", [](QJ_LIB_CMD_PARAM_T*) { return 0x8046u; }},
                    Failure{"check condition",
                            [](QJ_LIB_CMD_PARAM_T* p) {
                                static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData)->scsiStatus = 0x02;
                                return 0u;
                            }},
                    Failure{"short",
                            [](QJ_LIB_CMD_PARAM_T* p) {
                                static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData)->dataSize = 100;
                                return 0u;
                            }}),
    [](const testing::TestParamInfo<Failure>& info) { return testName(info.param.what); });

TEST(RaidReadCacheRules, SessionAndControllerListNeverComeFromTheCache) {
    QJ_CTRL_LIST_T list;
    EXPECT_EQ(LibReadCache::ruleFor(qjInitLibRequest(list)), LibReadCache::Rule::DropAll);
    EXPECT_EQ(LibReadCache::ruleFor(
                  qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof(list))),
              LibReadCache::Rule::Send);
    EXPECT_EQ(LibReadCache::ruleFor(qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr, 0)),
              LibReadCache::Rule::DropAll);
    // A controller command the cache does not know may change the controller.
    EXPECT_EQ(
        LibReadCache::ruleFor(qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, 0, nullptr, 0)),
        LibReadCache::Rule::DropController);
}

}  // namespace
