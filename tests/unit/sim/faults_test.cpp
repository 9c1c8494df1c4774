// Fault rules of the RAID library stand-in: which calls they count, when
// they act, and what each session reports of them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

U32 ctrlInfo(U32 ctrlId) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    return send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, ctrlId, &info, sizeof(info)));
}

using FaultRules = SimTest;

// `times` calls from the `call`-th; `call` alone, only that call; neither,
// every call; counted among the calls the rule matches.
TEST_F(FaultRules, CallAndTimesCountTheCallsTheRuleMatches) {
    struct Case {
        const char* rule;
        std::vector<U32> want;  // calls alternate: controller 0, controller 3, ...
    };
    const Case cases[] = {
        {R"({"cmdType":1,"cmd":0,"call":2,"times":2,"status":7})", {0, 7, 7, 0, 0, 0}},
        {R"({"cmdType":1,"cmd":0,"call":3,"status":7})", {0, 0, 7, 0, 0, 0}},
        {R"({"cmdType":1,"cmd":0,"times":2,"status":7})", {7, 7, 0, 0, 0, 0}},
        {R"({"cmdType":1,"cmd":0,"status":7})", {7, 7, 7, 7, 7, 7}},
        {R"({"cmdType":1,"cmd":0,"call":2,"times":1000000,"status":7})", {0, 7, 7, 7, 7, 7}},
        {R"({"cmdType":1,"cmd":0,"ctrlId":3,"call":2,"times":2,"status":7})", {0, 0, 0, 7, 0, 7}},
        {R"({"cmdType":1,"cmd":0,"call":0,"status":7})", {7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        writeState("faults.json", std::string("[") + c.rule + "]");
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(initLib(&list), 0u);
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(ctrlInfo(i % 2 ? 3 : 0), c.want[i]) << "call " << i + 1;
        ASSERT_EQ(exitLib(), 0u);
    }
}

TEST_F(FaultRules, TimesIsAtLeastOneCall) {
    for (const char* rule :
         {R"({"cmdType":1,"times":0,"status":7})", R"({"cmdType":1,"times":"x","status":7})"}) {
        SCOPED_TRACE(rule);
        writeState("faults.json", std::string("[") + rule + "]");
        testing::internal::CaptureStderr();
        QJ_CTRL_LIST_T list;
        EXPECT_EQ(initLib(&list), 0x8019u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(".times"), std::string::npos) << err;
    }
}

// A controller list may count fewer or more controllers than its entries:
// the entries stay as they are, and those past the last are zeros.
TEST_F(FaultRules, AListCountsWhatTheRuleSaysOverItsEntries) {
    struct Case {
        const char* count;
        U16 want;  // the built-in host has controllers 0 and 3
    };
    const Case cases[] = {{"0", 0},        {"\"-1\"", 1}, {"\"-5\"", 0}, {"\"+1\"", 3},
                          {"\"max\"", 64}, {"64", 64},    {"70", 70}};
    for (U8 cmd : {U8(QJ_INIT_LIB), U8(QJ_GET_CTRL_LIST)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.count) + " on command " + std::to_string(cmd));
            writeState("faults.json", std::string(R"([{"cmdType":0,"cmd":)") + std::to_string(cmd) +
                                          R"(,"listCount":)" + c.count + "}]");
            std::vector<U8> area(sizeof(QJ_CTRL_LIST_T) + 16, 0xAA);
            QJ_CTRL_LIST_T list;
            if (cmd == QJ_INIT_LIB) {
                ASSERT_EQ(send(qjInitLibRequest(*reinterpret_cast<QJ_CTRL_LIST_T*>(area.data()))),
                          0u);
            } else {
                ASSERT_EQ(initLib(&list), 0u);
                ASSERT_EQ(send(record(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, area.data(),
                                      sizeof(QJ_CTRL_LIST_T))),
                          0u);
            }
            std::memcpy(&list, area.data(), sizeof(list));
            EXPECT_EQ(list.count, c.want);
            EXPECT_EQ(list.ctrlId[0], 0u);
            EXPECT_EQ(list.ctrlId[1], 3u);
            for (unsigned i = 2; i < QJ_MAX_CONTROLLERS; ++i)
                EXPECT_EQ(list.ctrlId[i], 0u) << "entry " << i;
            EXPECT_EQ(std::count(area.begin() + sizeof(QJ_CTRL_LIST_T), area.end(), 0xAA), 16);
            ASSERT_EQ(exitLib(), 0u);
        }
    }
}

TEST_F(FaultRules, AListCountIsACountOrOneMoreOrFewerOrTheMost) {
    for (const char* count : {"65536", "\"+0\"", "\"-x\"", "\"most\"", "-1", "\"1x\""}) {
        SCOPED_TRACE(count);
        writeState("faults.json",
                   std::string(R"([{"cmdType":0,"cmd":3,"listCount":)") + count + "}]");
        testing::internal::CaptureStderr();
        QJ_CTRL_LIST_T list;
        EXPECT_EQ(initLib(&list), 0x8019u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(".listCount"), std::string::npos) << err;
    }
}

// A cut with `times` cuts each of those askings, whatever the read: DCMD
// reads answered by the firmware's own records or by a handler, the
// library's controller records and its controller list.
TEST_F(FaultRules, ACutWithTimesCutsEveryAskingOfEveryReadKind) {
    struct Read {
        const char* rule;                      // the cut and its times are added
        std::function<std::vector<U8>()> ask;  // the answer's area, filled before
    };
    auto filled = [](size_t n) { return std::vector<U8>(n, 0xEE); };
    auto record = [&](U8 cmd, size_t n) {
        std::vector<U8> area = filled(n);
        EXPECT_EQ(send(simtest::record(QJ_CTRL_CMD_TYPE, cmd, 0, area.data(), U32(n))), 0u);
        return area;
    };
    const Read reads[] = {
        {R"({"opcode":"0x01010000")",
         [&] {
             std::vector<U8> area = filled(sizeof(KX_CTRL_INFO));
             EXPECT_EQ(dcmd(0, 0x01010000, QJ_DIR_READ, area.data(), U32(area.size()), {1}), 0u);
             return area;
         }},
        {R"({"opcode":"0x04010000")",
         [&] {
             std::vector<U8> area = filled(4000);
             EXPECT_EQ(dcmd(0, 0x04010000, QJ_DIR_READ, area.data(), U32(area.size()), {1}), 0u);
             return area;
         }},
        {R"({"cmdType":1,"cmd":0)", [&] { return record(QJ_GET_CTRL_INFO, sizeof(KX_CTRL_INFO)); }},
        {R"({"cmdType":1,"cmd":11)",
         [&] { return record(QJ_GET_PCI_INFO, sizeof(KX_DRV_PCI_INFORMATION)); }},
        {R"({"cmdType":1,"cmd":19)",
         [&] { return record(QJ_GET_DRIVER_VER, sizeof(KX_DRV_DRIVER_VERSION)); }},
        {R"({"cmdType":0,"cmd":3)",
         [&] {
             std::vector<U8> area = filled(sizeof(QJ_CTRL_LIST_T));
             EXPECT_EQ(send(simtest::record(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, area.data(),
                                            U32(area.size()))),
                       0u);
             return area;
         }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.rule);
        writeState("faults.json",
                   std::string("[") + r.rule + R"(,"call":2,"times":3,"shortData":4}])");
        QJ_CTRL_LIST_T list;
        ASSERT_EQ(initLib(&list), 0u);
        const bool want[] = {false, true, true, true, false};
        for (size_t asking = 0; asking < 5; ++asking) {
            const std::vector<U8> area = r.ask();
            const bool cut =
                std::all_of(area.begin() + 4, area.end(), [](U8 b) { return b == 0xEE; });
            EXPECT_EQ(cut, want[asking]) << "asking " << asking + 1;
        }
        ASSERT_EQ(exitLib(), 0u);
    }
}

Json tallyFile(const std::string& dir) {
    const std::string path = dir + "/faults-fired.json";
    return testsupport::fileExists(path) ? Json::parse(testsupport::readFile(path)) : Json();
}

// Runs one session in a child that ends as told: through QJ_EXIT_LIB, by
// leaving the process normally, or by dying.
enum class Ending { kExitLib, kProcessExit, kDeath };

void sessionInChild(Ending ending) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QJ_CTRL_LIST_T list;
        bool ok = initLib(&list) == 0;
        const U32 want[] = {0, 0x8046, 0x8135, 0};
        for (int i = 0; i < 4; ++i)
            ok = ctrlInfo(i == 0 ? 0 : 3) == want[i] && ok;
        if (ending == Ending::kExitLib)
            ok = exitLib() == 0 && ok;
        if (ending == Ending::kDeath)
            _exit(ok ? 0 : 1);
        std::exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every session adds what each rule matched and did to the folder's counts;
// a rule that an earlier one took a call from matched it without acting, and
// a session that dies reports nothing.
TEST_F(FaultRules, EachSessionAddsWhatItsRulesMatchedAndDid) {
    const Json rules = Json::parse(R"([
        {"cmdType": 1, "cmd": 0, "ctrlId": 3, "call": 2, "status": "0x8135"},
        {"cmdType": 1, "cmd": 0, "call": 2, "times": 2, "busy": true},
        {"opcode": "0x010E8481", "status": 3}
    ])");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    ASSERT_EQ(exitLib(), 0u);
    EXPECT_TRUE(tallyFile(dir_).is_null()) << "a session without rules counts nothing";

    writeState("faults.json", rules.dump());
    // Counts a rule of another list left are kept beside them.
    const Json other = {{{"rule", {{"cmdType", 6}, {"status", 1}}}, {"matched", 5}, {"fired", 1}}};
    writeState("faults-fired.json", other.dump());
    sessionInChild(Ending::kExitLib);
    sessionInChild(Ending::kProcessExit);
    sessionInChild(Ending::kDeath);
    const Json want = {
        other[0],
        {{"rule", rules[0]}, {"matched", 6}, {"fired", 2}},
        {{"rule", rules[1]}, {"matched", 8}, {"fired", 2}},
        {{"rule", rules[2]}, {"matched", 0}, {"fired", 0}},
    };
    EXPECT_EQ(tallyFile(dir_), want);
}

}  // namespace
}  // namespace simtest
