// The controller settings on the frame, against a scripted library: which
// setting a command with several is served by, and the page requests as
// they go to the library (record sizes, actions, lengths, the DCMD around
// them).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITStCtPrCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"

namespace {

// What one page request carried, and the page bytes it wrote.
struct Sent {
    U8 action, pageType, pageNumber, pageLength, selector, flags;
    U32 recordBytes, dcmdBytes, opCode;
    std::vector<U8> page;
};

// An adapter whose manufacturing page 0 (19 words) answers every read.
class HbaSettingsRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&man0_, 0, sizeof(man0_));
        man0_.Header.PageLength = 19;
        man0_.Header.PageType = 9;
        std::memcpy(man0_.BoardName, "Board", 5);
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType != QJ_PASSTHRU_CMD_TYPE || p->cmd != QJ_DCMD_PASSTHRU)
                return 0x8001;
            auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
            KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
            U8* page = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
            const U32 bytes = dcmd->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
            Sent s{head->action,
                   head->pageType,
                   head->pageNumber,
                   head->pageLength,
                   p->cmdParam_1b[0],
                   dcmd->flags,
                   dcmd->dataTransferLength,
                   p->dataSize,
                   dcmd->opCode,
                   std::vector<U8>(page, page + bytes)};
            sent_.push_back(s);
            if (head->action == KX_MPI2_CONFIG_ACTION_READ_NVRAM && head->pageNumber == 0)
                std::memcpy(page, &man0_, std::min<U32>(bytes, sizeof(man0_)));
            return 0;
        });
    }

    int run(const std::vector<std::pair<U16, std::string>>& options) {
        CmdObject cmd;
        std::vector<std::unique_ptr<KeyValue>> values;
        for (const auto& o : options) {
            values.push_back(std::make_unique<KeyValue>(o.first, o.second));
            cmd.getAttributeList()->add(values.back().get());
        }
        int status = 0;
        printed_ = hbaclitest::runProcessor<ITStCtPrCp>(ControllerId::LIB_KIND_IT, cmd, &status);
        return status;
    }

    MPI2_CONFIG_PAGE_MAN_0 man0_;
    std::vector<Sent> sent_;
    std::string printed_;
};

TEST_F(HbaSettingsRequests, TheBoardNumberIsAReadAndAWriteOfTheNvramPage) {
    ASSERT_EQ(run({{TOKEN_ASSEMBLYNUMBER, "A12345"}}), 0) << printed_;
    ASSERT_EQ(sent_.size(), 2u);
    for (const Sent& s : sent_) {
        EXPECT_EQ(s.recordBytes, 107u);  // the head and the 76-byte page
        EXPECT_EQ(s.dcmdBytes, 36u);
        EXPECT_EQ(s.opCode, KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH);
        EXPECT_EQ(s.flags, 3);
        EXPECT_EQ(s.selector, 1);
        EXPECT_EQ(s.pageType, 9);
        EXPECT_EQ(s.pageNumber, 0);
        EXPECT_EQ(s.pageLength, 19);
    }
    EXPECT_EQ(sent_[0].action, KX_MPI2_CONFIG_ACTION_READ_NVRAM);
    EXPECT_EQ(sent_[1].action, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM);
    // Only the field changes; every other byte goes back as read.
    std::vector<U8> expected(reinterpret_cast<U8*>(&man0_),
                             reinterpret_cast<U8*>(&man0_) + sizeof(man0_));
    std::memcpy(expected.data() + 44, "A12345", 6);
    EXPECT_EQ(sent_[1].page, expected);
}

// The first setting of the priority list present is the one served.
TEST_F(HbaSettingsRequests, TheFirstSettingInPriorityOrderIsServed) {
    struct Case {
        std::vector<std::pair<U16, std::string>> options;
        U8 firstPage;    // the page number of the first request
        U8 firstAction;  // and its action
    };
    const Case cases[] = {
        {{{TOKEN_TRACERNUMBER, "T1"}, {TOKEN_ASSEMBLYNUMBER, "A1"}}, 0, 6},
        {{{TOKEN_SBR, ""}, {TOKEN_TRACERNUMBER, "T1"}}, 0, 6},
        {{{TOKEN_PERST, "1"}, {TOKEN_SBR, ""}}, 2, 0},
        {{{TOKEN_REFCLOCK, "1"}, {TOKEN_HTB, std::to_string(TOKEN_OFF)}}, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front().first);
        sent_.clear();
        run(c.options);
        ASSERT_FALSE(sent_.empty()) << printed_;
        EXPECT_EQ(sent_[0].pageNumber, c.firstPage);
        EXPECT_EQ(sent_[0].action, c.firstAction);
    }
    // Both board numbers given: the assembly number is the one written.
    sent_.clear();
    ASSERT_EQ(run({{TOKEN_TRACERNUMBER, "T1"}, {TOKEN_ASSEMBLYNUMBER, "A1"}}), 0);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].page[44], 'A');
    EXPECT_EQ(sent_[1].page[60], 0);
}

}  // namespace
