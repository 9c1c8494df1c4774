// /cx show vpd and /cx set updatevpd against a scripted library: the page
// request as it goes out, the write that keeps the old VPD past the image,
// and the commands that must send no write.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITStVpdCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"

namespace {

struct Sent {
    U8 action, pageType, pageNumber, selector, flags;
    U32 transfer, dcmdBytes;
    std::vector<U8> page;  // the 260 page bytes as sent
};

class HbaVpdProcessor : public ::testing::Test {
  protected:
    void SetUp() override {
        page_.assign(260, 0xEE);  // an old VPD that the image only partly covers
        page_[0] = 1;
        page_[1] = 65;
        page_[2] = 1;
        page_[3] = 9;
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
            KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
            U8* bytes = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
            sent_.push_back({head->action, head->pageType, head->pageNumber, p->cmdParam_1b[0],
                             dcmd->flags, dcmd->dataTransferLength, p->dataSize,
                             std::vector<U8>(bytes, bytes + 260)});
            const U32 answer = head->action == 6 ? readAnswer_ : writeAnswer_;
            if (answer == 0 && head->action == 6)
                std::memcpy(bytes, page_.data(), page_.size());
            return answer;
        });
    }

    int run(U8 kind, const std::vector<std::pair<U16, std::string>>& options) {
        CmdObject cmd;
        std::vector<std::unique_ptr<KeyValue>> values;
        for (const auto& o : options) {
            values.push_back(std::make_unique<KeyValue>(o.first, o.second));
            cmd.getAttributeList()->add(values.back().get());
        }
        int status = 0;
        printed_ = hbaclitest::runProcessor<ITStVpdCp>(kind, cmd, &status);
        return status;
    }
    int update(const std::string& file) {
        return run(ControllerId::LIB_KIND_IT,
                   {{TOKEN_UPDATE_VPD, ""}, {TOKEN_FILEPATH, file}, {TOKEN_SET, ""}});
    }
    size_t writes() const {
        size_t n = 0;
        for (const Sent& s : sent_)
            n += s.action == 4;
        return n;
    }

    std::vector<U8> page_;
    U32 readAnswer_ = 0;
    U32 writeAnswer_ = 0;
    std::vector<Sent> sent_;
    std::string printed_;
};

std::string fixture(const char* name) {
    return std::string(TOVRANE_FIXTURES) + "/vpd-it/" + name;
}

TEST_F(HbaVpdProcessor, TheUpdateWritesTheImageOverTheOldVpd) {
    ASSERT_EQ(update(fixture("canonical.txt")), 0) << printed_;
    EXPECT_NE(printed_.find("VPD Information Written successfully On the Controller."),
              std::string::npos)
        << printed_;
    ASSERT_EQ(sent_.size(), 2u);
    for (const Sent& s : sent_) {
        EXPECT_EQ(s.pageType, 9);
        EXPECT_EQ(s.pageNumber, 1);
        EXPECT_EQ(s.selector, 1);
        EXPECT_EQ(s.flags, 3);
        EXPECT_EQ(s.transfer, 1024u);
        EXPECT_EQ(s.dcmdBytes, 36u);
    }
    EXPECT_EQ(sent_[0].action, 6);
    EXPECT_EQ(sent_[1].action, 4);
    const std::vector<U8>& written = sent_[1].page;
    // The header as read, the 57-byte image, then the old bytes.
    EXPECT_EQ(std::vector<U8>(written.begin(), written.begin() + 4),
              std::vector<U8>(page_.begin(), page_.begin() + 4));
    EXPECT_EQ(written[4], 0x82);
    EXPECT_EQ(written[4 + 56], 0x78);
    EXPECT_EQ(std::vector<U8>(written.begin() + 4 + 57, written.end()),
              std::vector<U8>(page_.begin() + 4 + 57, page_.end()));
}

TEST_F(HbaVpdProcessor, CommandsThatWriteNothing) {
    struct Case {
        const char* name;
        std::string file;
        U32 readAnswer;
        int status;
        const char* text;  // in the printed block ("" for the root's own)
    };
    const std::string empty = testing::TempDir() + "/vpd-empty.txt";
    std::ofstream(empty).close();
    const Case cases[] = {
        {"an unreadable page", fixture("canonical.txt"), 0x8004, -1, "VPD write failed."},
        {"a text that fails", fixture("length-mismatch.txt"), 0, -1, "VPD File parse failed."},
        {"an image past 256 bytes", fixture("over-256.txt"), 0, -1, "VPD File parse failed."},
        {"an empty file", empty, 0, -1, "Invalid VPD data."},
        {"no such file", fixture("absent.txt"), 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent_.clear();
        readAnswer_ = c.readAnswer;
        EXPECT_EQ(update(c.file), c.status) << printed_;
        if (*c.text) {
            EXPECT_NE(printed_.find(c.text), std::string::npos) << printed_;
        }
        EXPECT_EQ(writes(), 0u);
    }
}

TEST_F(HbaVpdProcessor, AFailedWriteFails) {
    writeAnswer_ = 0x8004;
    EXPECT_EQ(update(fixture("canonical.txt")), -1);
    EXPECT_NE(printed_.find("VPD write failed."), std::string::npos) << printed_;
}

TEST_F(HbaVpdProcessor, AnUnreadablePageShowsAsNotProgrammed) {
    for (U32 answer : {0x800Au, 0x8004u}) {
        readAnswer_ = answer;
        EXPECT_EQ(run(ControllerId::LIB_KIND_IT, {{TOKEN_GET, ""}}), 0);
        EXPECT_NE(printed_.find("VPD information is not programmed on this controller"),
                  std::string::npos)
            << printed_;
    }
}

TEST_F(HbaVpdProcessor, AnIntegratedRaidControllerIsRefusedUnsent) {
    EXPECT_EQ(run(ControllerId::LIB_KIND_IR3, {{TOKEN_GET, ""}}), -1);
    EXPECT_NE(printed_.find("Un-supported Command"), std::string::npos) << printed_;
    EXPECT_TRUE(sent_.empty());
}

}  // namespace
