// /cx set sasadd and set sasaddhi/sasaddlow against a scripted library: the
// addresses each form and method gives the phys in manufacturing page 5, the
// reset after the write, and the refusals that send or write nothing.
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

namespace {

using Options = std::vector<std::pair<U16, std::string>>;

// The printed block with the envelope's entities decoded.
std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos; at = text.find(e.first, at))
            text.replace(at, std::strlen(e.first), e.second), ++at;
    return text;
}

U64 u64At(const std::vector<U8>& b, size_t at) {
    U64 v = 0;
    std::memcpy(&v, b.data() + at, sizeof(v));
    return v;
}

// An adapter with an 8-phy manufacturing page 5 and SAS IO unit page 1
// (phys 0-3 in port 0, 4-7 in port 1).
class HbaSasAddress : public ::testing::Test {
  protected:
    void SetUp() override {
        setMan5(8, 8);
        ioUnit1_.assign(20 + 12 * 8, 0);
        ioUnit1_[16] = 8;
        for (int i = 0; i < 8; ++i)
            ioUnit1_[20 + 12 * i] = i < 4 ? 0 : 1;
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_RESET_CONTROLLER) {
                order_ += 'R';
                return resetAnswer_;
            }
            auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
            KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
            U8* page = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
            const U32 room = dcmd->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
            const bool ioUnit = head->pageType == 15;
            const std::vector<U8>& image = ioUnit ? ioUnit1_ : man5_;
            order_ += ioUnit                 ? 'u'
                      : head->action == 0 ? 'h'
                      : head->action == 6 ? 'r'
                      : head->action == 4 ? 'w'
                                          : '?';
            if (!ioUnit)
                man5Records_.push_back(dcmd->dataTransferLength);
            if (ioUnit && ioUnitAnswer_)
                return ioUnitAnswer_;
            switch (head->action) {
                case 0:
                    if (ioUnit)
                        head->extPageLength = static_cast<U16>(image.size() / 4);
                    else
                        std::memcpy(page, image.data(), 4);
                    return 0;
                case 6: {
                    // NVRAM keeps what was written.
                    const std::vector<U8>& kept = !ioUnit && !written_.empty() ? written_ : image;
                    std::memcpy(page, kept.data(), std::min<size_t>(room, kept.size()));
                    return 0;
                }
                case 4:
                    written_.assign(page, page + room);
                    return writeAnswer_;
            }
            return 0x8001;
        });
    }

    // A page of `entries` 16-byte entries that says it has `numPhys`; every
    // address starts as 0x11..., every device name as 0x22....
    void setMan5(U8 numPhys, U8 entries) {
        man5_.assign(16 + 16 * entries, 0);
        man5_[1] = static_cast<U8>(man5_.size() / 4);
        man5_[3] = 9;
        man5_[4] = numPhys;
        for (U8 i = 0; i < entries; ++i) {
            const U64 wwid = 0x1111111111111100ull + i, name = 0x2222222222222200ull + i;
            std::memcpy(&man5_[16 + 16 * i], &wwid, 8);
            std::memcpy(&man5_[24 + 16 * i], &name, 8);
        }
    }

    int run(const Options& options) {
        CmdObject cmd;
        std::vector<std::unique_ptr<KeyValue>> values;
        for (const auto& o : options) {
            values.push_back(std::make_unique<KeyValue>(o.first, o.second));
            cmd.getAttributeList()->add(values.back().get());
        }
        written_.clear();
        order_.clear();
        man5Records_.clear();
        int status = 0;
        printed_ = unescaped(
            hbaclitest::runProcessor<ITStCtPrCp>(ControllerId::LIB_KIND_IT, cmd, &status));
        return status;
    }
    U64 wwid(int phy) const { return u64At(written_, 16 + 16 * phy); }
    U64 deviceName(int phy) const { return u64At(written_, 24 + 16 * phy); }

    std::vector<U8> man5_, ioUnit1_, written_;
    std::string order_, printed_;
    std::vector<U32> man5Records_;
    U32 writeAnswer_ = 0, resetAnswer_ = 0, ioUnitAnswer_ = 0;
};

TEST_F(HbaSasAddress, EachFormGivesItsBaseAddress) {
    struct Case {
        const char* name;
        Options options;
        U64 base;
        const char* shown;
    };
    const Case cases[] = {
        {"whole", {{TOKEN_SASADD, "5a1b2c3d4e5f6070"}}, 0x5A1B2C3D4E5F6070ull,
         "5a1b2c3d4e5f6070"},
        {"high and low", {{TOKEN_SASADDHI, "5a1b2c3"}, {TOKEN_SASADDLOW, "d4e5f6070"}},
         0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070"},
        // Fewer low digits are still the low 36 bits, not a shifted split.
        {"a short low part", {{TOKEN_SASADDHI, "5a1b2c3"}, {TOKEN_SASADDLOW, "d4e5f"}},
         0x5A1B2C30000D4E5Full, "5a1b2c3d4e5f"},
        {"no low part", {{TOKEN_SASADDHI, "5a1b2c3"}, {TOKEN_SASADDLOW, ""}},
         0x5A1B2C3000000000ull, "5a1b2c3"},
        {"the high/low form wins",
         {{TOKEN_SASADD, "1111111111111111"}, {TOKEN_SASADDHI, "5a1b2c3"},
          {TOKEN_SASADDLOW, "d4e5f6070"}},
         0x5A1B2C3D4E5F6070ull, "5a1b2c3d4e5f6070"},
        // "0x" counts in the 16 characters: 14 digits, read as the number.
        {"0x before the whole form", {{TOKEN_SASADD, "0x5a1b2c3d4e5f60"}},
         0x005A1B2C3D4E5F60ull, "0x5a1b2c3d4e5f60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.options), 0) << printed_;
        EXPECT_NE(printed_.find(std::string("\"Value\" : \"") + c.shown + "\""),
                  std::string::npos)
            << printed_;
        ASSERT_EQ(written_.size(), man5_.size());
        // The position method: phy i gets base + i; the device names stay.
        for (int phy = 0; phy < 8; ++phy) {
            EXPECT_EQ(wwid(phy), c.base + static_cast<U64>(phy)) << phy;
            EXPECT_EQ(deviceName(phy), 0x2222222222222200ull + static_cast<U64>(phy));
        }
        EXPECT_EQ(order_, "hrwR");  // the reset follows the write
    }
}

TEST_F(HbaSasAddress, TheRequestsCarryThePageSizes) {
    ASSERT_EQ(run({{TOKEN_SASADD, "5a1b2c3d4e5f6070"}}), 0) << printed_;
    EXPECT_EQ(man5Records_, (std::vector<U32>{71, 31 + 144, 31 + 144}));
}

TEST_F(HbaSasAddress, RefusedTextsSendNothing) {
    struct Case {
        Options options;
        const char* text;
        const char* order;  // the requests that went out
    };
    const Case cases[] = {
        {{{TOKEN_SASADD, "5a1b2c3d4e5f607"}}, "Invalid SAS Address \\n", ""},
        {{{TOKEN_SASADD, "5a1b2c3d4e5f60701"}}, "Invalid SAS Address \\n", ""},
        {{{TOKEN_SASADDHI, "5a1b2c"}, {TOKEN_SASADDLOW, "d4e5f6070"}},
         "Partial SAS Address should be 7 hex digits only\\n", ""},
        {{{TOKEN_SASADDHI, "5a1b2c3d"}, {TOKEN_SASADDLOW, "4e5f6070"}},
         "Partial SAS Address should be 7 hex digits only\\n", ""},
        // A low part longer than its 9 digits is refused, never cut.
        {{{TOKEN_SASADDHI, "5a1b2c3"}, {TOKEN_SASADDLOW, "d4e5f6070999"}},
         "Partial SAS Address low part should be at most 9 hex digits\\n", ""},
        // Judged after the page is read: nothing is written.
        {{{TOKEN_SASADD, "5a1b2c3d4e5f607g"}}, "Invalid SAS Address", "hr"},
        {{{TOKEN_SASADDHI, "5a1b2c3"}, {TOKEN_SASADDLOW, "0x4e5f6"}}, "Invalid SAS Address",
         "hr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front().second);
        EXPECT_EQ(run(c.options), -1);
        EXPECT_NE(printed_.find(std::string("\"Description\" : \"") + c.text + "\""),
                  std::string::npos)
            << printed_;
        EXPECT_EQ(order_, c.order);
        EXPECT_TRUE(written_.empty());
    }
}

TEST_F(HbaSasAddress, ThePositionMethodWrapsWithinTheVendorPart) {
    struct Case {
        const char* address;
        std::vector<U64> wwids;
    };
    const Case cases[] = {
        {"5a1b2c31fffffffe",
         {0x5A1B2C31FFFFFFFEull, 0x5A1B2C31FFFFFFFFull, 0x5A1B2C3200000000ull,
          0x5A1B2C3200000001ull}},
        // A high word ending in F turns to 0: the upper 28 bits never change.
        {"5a1b2c3ffffffffe",
         {0x5A1B2C3FFFFFFFFEull, 0x5A1B2C3FFFFFFFFFull, 0x5A1B2C3000000000ull,
          0x5A1B2C3000000001ull}},
    };
    setMan5(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_EQ(run({{TOKEN_SASADD, c.address}}), 0) << printed_;
        for (int phy = 0; phy < 4; ++phy)
            EXPECT_EQ(wwid(phy), c.wwids[static_cast<size_t>(phy)]) << phy;
    }
}

TEST_F(HbaSasAddress, ThePortMethodAddsThePhysPort) {
    ASSERT_EQ(run({{TOKEN_SASADD, "5a1b2c3d4e5f6070"}, {TOKEN_METHODPORT, ""}}), 0) << printed_;
    EXPECT_EQ(order_, "hruuwR");
    for (int phy = 0; phy < 8; ++phy)
        EXPECT_EQ(wwid(phy), 0x5A1B2C3D4E5F6070ull + (phy < 4 ? 0 : 1)) << phy;
}

TEST_F(HbaSasAddress, DeviceNamesTakeTheBaseAndThePhysTheirPositions) {
    for (bool withPort : {false, true}) {
        SCOPED_TRACE(withPort ? "devicename methodport" : "devicename");
        Options options = {{TOKEN_SASADD, "5a1b2c3d4e5f6070"}, {TOKEN_DEVICENAME, ""}};
        if (withPort)
            options.push_back({TOKEN_METHODPORT, ""});
        ASSERT_EQ(run(options), 0) << printed_;
        EXPECT_EQ(order_, "hrwR");  // no SAS IO unit page: no port method
        for (int phy = 0; phy < 8; ++phy) {
            EXPECT_EQ(deviceName(phy), 0x5A1B2C3D4E5F6070ull);
            EXPECT_EQ(wwid(phy), 0x5A1B2C3D4E5F6070ull + static_cast<U64>(phy));
        }
    }
}

TEST_F(HbaSasAddress, APageThatCountsMorePhysThanItHoldsIsLowered) {
    setMan5(12, 4);
    ASSERT_EQ(run({{TOKEN_SASADD, "5a1b2c3d4e5f6070"}}), 0) << printed_;
    ASSERT_EQ(written_.size(), man5_.size());
    EXPECT_EQ(written_[4], 4);
    for (int phy = 0; phy < 4; ++phy)
        EXPECT_EQ(wwid(phy), 0x5A1B2C3D4E5F6070ull + static_cast<U64>(phy));
}

// A failure after the command was accepted: a failure row for the root to
// print (status only here), or a block of the page function's own; never a
// reset without a write.
TEST_F(HbaSasAddress, FailuresAfterTheTextIsAccepted) {
    struct Case {
        const char* name;
        int which;  // 0 write, 1 reset, 2 SAS IO unit page 1, 3 a phy without a port entry
        int status;
        const char* order;
        const char* text;  // "" when the row is the report
    };
    const Case cases[] = {
        {"the page write", 0, 0x8004, "hruuw", ""},
        // The page read back holds the address: it waits for the next reset.
        {"the reset", 1, -1, "hruuwRr",
         "The SAS address is stored and takes effect at the next reset: the controller reset "
         "failed."},
        {"SAS IO unit page 1", 2, -1, "hru", "Failed to get GetSasIoUnit1"},
        // Six counted beside eight held: the page is not whole, and no
        // port is programmed from it.
        {"a page counting fewer phys than it holds", 3, -1, "hruu", "Failed to get GetSasIoUnit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAnswer_ = c.which == 0 ? 0x8004 : 0;
        resetAnswer_ = c.which == 1 ? 0x8004 : 0;
        ioUnitAnswer_ = c.which == 2 ? 0x8004 : 0;
        ioUnit1_[16] = c.which == 3 ? 6 : 8;  // six entries for eight phys
        EXPECT_EQ(run({{TOKEN_SASADD, "5a1b2c3d4e5f6070"}, {TOKEN_METHODPORT, ""}}), c.status);
        EXPECT_EQ(order_, c.order);
        if (c.which >= 2) {
            EXPECT_TRUE(written_.empty());
        }
        if (*c.text) {
            EXPECT_NE(printed_.find(c.text), std::string::npos) << printed_;
            EXPECT_NE(printed_.find("\"Status\" : \"Failure\""), std::string::npos) << printed_;
        } else {
            EXPECT_EQ(printed_, "");
        }
    }
}

}  // namespace
