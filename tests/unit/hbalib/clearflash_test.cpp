// The flash erase of command (1, 45): the erase option becomes one TOOLBOX
// clean request, only two clean flags are ever sent, and only the adapter's
// success is an erase done. The pages the clean reaches are checked in the
// stand-in's NVRAM copies.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItClearFlash.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/phy_fixture.h"

using namespace phy_test;

namespace {

// IOC page 8 (persistent) and manufacturing page 2 (persistent) whose
// current values differ from their defaults; SAS IO unit page 1 of the test
// adapter is changeable and differs too, but no clean may touch it.
const std::string kIoc8Current = hex(pageBytes(16, 0x10));
const std::string kIoc8Default = hex(pageBytes(16, 0x20));
const std::string kMan2Current = hex(pageBytes(20, 0x30));
const std::string kMan2Default = hex(pageBytes(20, 0x40));

void startCleanAdapter() {
    startAdapter(
        {{"1/8",
          {{"attribute", "persistent"}, {"current", kIoc8Current}, {"default", kIoc8Default}}},
         {"9/2",
          {{"attribute", "persistent"}, {"current", kMan2Current}, {"default", kMan2Default}}}});
}

U32 clearFlash(U8 option, U32 ctrlId = kCtrl) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = QJ_CTRL_CMD_TYPE;
    p.cmd = QJ_CLEAR_CTRL_FLASH;
    p.ctrlId = ctrlId;
    p.cmdParam_1b[0] = option;
    return ProcessLibCommandIT(&p);
}

std::vector<Json> cleans(size_t from) {
    return lines({{"function", "0x17"}}, from);
}

// The body (past the header the stand-in writes) of a page image.
std::string body(const std::string& hexImage) {
    return hexImage.substr(16);
}

// The body of the adapter's copy `which` of a page, as the stand-in holds it
// now.
std::string kept(const char* key, const char* which) {
    const Json pages = Json::parse(hvksim::state())["adapters"][0]["pages"];
    const Json& page = pages[key];
    return body(page.contains(which) ? page[which].get<std::string>()
                                     : page["current"].get<std::string>());
}

struct ClearCase {
    const char* name;
    U8 option;
    U32 ctrlId;
    const char* fault;  // a stand-in rule for the clean, or null
    U32 status;
    const char* flagsSent;  // null: nothing sent
};

void clearCases() {
    startCleanAdapter();
    const ClearCase cases[] = {
        {"option 0", 0, kCtrl, nullptr, QJ_STATUS_INVALID_ERASE_OPTION, nullptr},
        {"option 11", 11, kCtrl, nullptr, QJ_STATUS_INVALID_ERASE_OPTION, nullptr},
        {"NVSRAM is no page region", 1, kCtrl, nullptr, QJ_STATUS_ERASE_REGION_UNSUPPORTED,
         nullptr},
        {"manufacturing region", 4, kCtrl, nullptr, QJ_STATUS_ERASE_REGION_UNSUPPORTED, nullptr},
        {"whole flash", 7, kCtrl, nullptr, QJ_STATUS_ERASE_REGION_UNSUPPORTED, nullptr},
        {"unknown controller", 3, 0x05000007, nullptr, QJ_STATUS_INVALID_CTRL, nullptr},
        // Every refusal of the adapter is a failed erase, not only 0x0007.
        {"invalid field", 3, kCtrl, R"({"kind":"mpi","function":"0x17","iocStatus":"0x0007"})",
         0x4007, "0x20000000"},
        {"busy", 3, kCtrl, R"({"kind":"mpi","function":"0x17","iocStatus":"0x0002"})", 0x4002,
         "0x20000000"},
        {"internal error", 3, kCtrl, R"({"kind":"mpi","function":"0x17","iocStatus":"0x0004"})",
         0x4004, "0x20000000"},
        {"driver refused", 3, kCtrl, R"({"kind":"mpi","function":"0x17","errno":"EIO"})",
         QJ_STATUS_OS_CMD_FAILED, "0x20000000"},
        {"no reply", 3, kCtrl, R"({"kind":"mpi","function":"0x17","noReply":true})",
         QJ_STATUS_OS_CMD_FAILED, "0x20000000"},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        hvksim::clearFaults();
        if (c.fault)
            hvksim::injectFault(c.fault);
        const size_t from = transcriptSize();
        EXPECT_EQ(clearFlash(c.option, c.ctrlId), c.status);
        const std::vector<Json> sent = cleans(from);
        if (c.flagsSent == nullptr) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0]["cleanFlags"], c.flagsSent);
        }
        // Nothing refused changed a page.
        EXPECT_EQ(kept("1/8", "nvram"), body(kIoc8Current));
        EXPECT_EQ(kept("9/2", "nvram"), body(kMan2Current));
    }
    endIsolatedCase();
}
TEST(ClearCtrlFlash, RefusedOptionsAndFailedCleans) {
    QJ_ISOLATED(clearCases());
}

// Option 3: one clean of the other persistent pages; their defaults wait in
// NVRAM while the current values stay, and the manufacturing page and the
// changeable page keep theirs.
void persistentPages() {
    startCleanAdapter();
    const size_t from = transcriptSize();
    ASSERT_EQ(clearFlash(3), 0u);
    const std::vector<Json> sent = cleans(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["tool"], "0x00");
    EXPECT_EQ(sent[0]["cleanFlags"], "0x20000000");
    EXPECT_EQ(sent[0]["msgSize"], 16);
    EXPECT_EQ(sent[0]["timeout"], 180);
    EXPECT_EQ(sent[0]["iocStatus"], "0x0000");
    EXPECT_EQ(kept("1/8", "nvram"), body(kIoc8Default));
    EXPECT_EQ(kept("1/8", "current"), body(kIoc8Current));
    EXPECT_EQ(kept("9/2", "nvram"), body(kMan2Current));
    EXPECT_EQ(kept("15/0x10/1", "nvram"), body(hex(pageBytes(32, 4))));
    endIsolatedCase();
}
TEST(ClearCtrlFlash, OtherPersistentPagesWaitInNvram) {
    QJ_ISOLATED(persistentPages());
}

// The clean of every persistent page reaches the manufacturing pages too;
// any other flags are refused before anything is sent.
void toolboxFlags() {
    startCleanAdapter();
    size_t from = transcriptSize();
    EXPECT_EQ(qjit::UseToolBoxToClean(kCtrl, 0x40000000), QJ_STATUS_ERASE_REGION_UNSUPPORTED);
    EXPECT_EQ(qjit::UseToolBoxToClean(kCtrl, 0x24000000), QJ_STATUS_ERASE_REGION_UNSUPPORTED);
    EXPECT_TRUE(cleans(from).empty());
    from = transcriptSize();
    ASSERT_EQ(qjit::UseToolBoxToClean(kCtrl, 0x04000000), 0u);
    ASSERT_EQ(cleans(from).size(), 1u);
    EXPECT_EQ(kept("9/2", "nvram"), body(kMan2Default));
    EXPECT_EQ(kept("1/8", "nvram"), body(kIoc8Default));
    EXPECT_EQ(kept("9/2", "current"), body(kMan2Current));
    endIsolatedCase();
}
TEST(UseToolBoxToClean, AllPersistentPagesAndRefusedFlags) {
    QJ_ISOLATED(toolboxFlags());
}

}  // namespace
