// The firmware's TOOLBOX clean (tool 0): the persistent pages its flags name
// take their defaults in NVRAM and become current at the next hard reset;
// the manufacturing pages only with the flag that names them all; any other
// flag or a short request is refused and changes nothing.
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// An image of `size` bytes whose body is `fill` (the stand-in writes the header).
std::string image(size_t size, uint8_t fill) {
    static const char* d = "0123456789abcdef";
    std::string s;
    // Each byte becomes two hex digits, high nibble first: image(16, 0x12) is "12" sixteen times,
    // 32 characters.
    for (size_t i = 0; i < size; ++i)
        s += d[fill >> 4], s += d[fill & 15];
    return s;
}

Json persistent(size_t size, uint8_t now, uint8_t byDefault) {
    return {{"attribute", "persistent"},
            {"current", image(size, now)},
            {"default", image(size, byDefault)}};
}

// In each page or instance the current fill ends in 1 and the default in 2, and the high digit
// differs from one to the next, so a single body byte tells which page and which copy a read
// returned.
Json host() {
    Json pages = {
        {"1/8", persistent(16, 0x11, 0x12)},
        {"9/2", persistent(20, 0x21, 0x22)},
        {"15/0x1A/50", persistent(24, 0x31, 0x32)},
        {"0/1",
         {{"attribute", "changeable"}, {"current", image(8, 0x41)}, {"default", image(8, 0x42)}}},
        {"15/0x13/0",
         {{"attribute", "persistent"},
          {"instances",
           {{"0", {{"current", image(32, 0x51)}, {"default", image(32, 0x52)}}},
            {"1", {{"current", image(32, 0x61)}, {"default", image(32, 0x62)}}}}}}},
    };
    Json adapter = {{"minor", 0}, {"family", "it"}, {"pages", pages}};
    return Json::array({{{"op", "add"}, {"path", "/hvk"}, {"value", {{"adapters", {adapter}}}}}});
}

// The flags sit in bytes 12 to 15. The resize comes after they are written, so a size of 12 cuts
// them off and makes the short request, while 16 leaves the message whole.
Mpi clean(uint32_t flags, size_t size = 16) {
    Mpi m;
    m.message.assign(16, 0);
    m.message[3] = KX_MPI2_FUNCTION_TOOLBOX;
    std::memcpy(m.message.data() + 12, &flags, 4);
    m.message.resize(size);
    return m;
}

struct Page {
    uint8_t type, number, extType;
    uint32_t address;
};
// kPhy0 and kPhy1 differ only in address, which picks instance "0" or "1" of page 15/0x13/0.
const Page kIoc8{1, 8, 0, 0}, kMan2{9, 2, 0, 0}, kExtMan50{15, 50, 0x1A, 0},
    kChangeable{0, 1, 0, 0}, kPhy0{15, 0, 0x13, 0}, kPhy1{15, 0, 0x13, 1};

class ToolboxClean : public SimTest {
  protected:
    void SetUp() override {
        start(host().dump());
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
    }
    // The last body byte of a page's copy: 1 current, 6 NVRAM.
    uint8_t body(uint8_t action, const Page& p) {
        // The last byte is compared because the header takes the front of the image. A read
        // without data gives 0, a value no page is filled with.
        Mpi r = readPage(h_, action, p.type, p.number, p.extType, p.address);
        return r.dataIn.empty() ? 0 : r.dataIn.back();
    }
    void reset() {
        uint8_t record[12] = {0};
        // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 22, 1, record, nullptr), 0);
    }
    Library lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

TEST_F(ToolboxClean, OtherPersistentPagesTakeTheirDefaultsAtTheReset) {
    Mpi m = clean(0x20000000);
    m.send(h_);
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.iocStatus(), 0);
    EXPECT_EQ(m.reply[3], KX_MPI2_FUNCTION_TOOLBOX);
    EXPECT_EQ(body(6, kIoc8), 0x12);
    EXPECT_EQ(body(1, kIoc8), 0x11) << "current until the reset";
    // The two instances have defaults of their own, so one request must reach both and not mix
    // them up.
    EXPECT_EQ(body(6, kPhy0), 0x52);
    EXPECT_EQ(body(6, kPhy1), 0x62);
    EXPECT_EQ(body(6, kMan2), 0x21);
    EXPECT_EQ(body(6, kExtMan50), 0x31);
    reset();
    EXPECT_EQ(body(1, kIoc8), 0x12);
    EXPECT_EQ(body(1, kPhy1), 0x62);
    EXPECT_EQ(body(1, kMan2), 0x21);
    EXPECT_EQ(body(1, kChangeable), 0x41) << "a changeable page is no persistent page";
    size_t cleans = 0;
    for (const Json& line : linesOf("mpi"))
        if (line.value("function", "") == "0x17") {
            ++cleans;
            EXPECT_EQ(line["tool"], "0x00");
            EXPECT_EQ(line["cleanFlags"], "0x20000000");
        }
    EXPECT_EQ(cleans, 1u);
}

TEST_F(ToolboxClean, EveryPersistentPageWithTheManufacturingOnes) {
    Mpi m = clean(0x04000000);
    m.send(h_);
    EXPECT_EQ(m.iocStatus(), 0);
    // One flag is enough here: the manufacturing pages and IOC page 8 all change without
    // 0x20000000 being set as well.
    EXPECT_EQ(body(6, kMan2), 0x22);
    EXPECT_EQ(body(6, kExtMan50), 0x32);
    EXPECT_EQ(body(6, kIoc8), 0x12);
    EXPECT_EQ(body(6, kChangeable), 0x41);
}

TEST_F(ToolboxClean, UnknownFlagsAndShortRequestsChangeNothing) {
    // 0x20000001 and 0x24000008 join flags that work alone with an unknown bit, and must be
    // refused whole, not carried out in part.
    const struct {
        uint32_t flags;
        size_t size;
    } refused[] = {{0x40000000, 16}, {0x20000001, 16}, {0x24000008, 16}, {0x20000000, 12}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " in " << std::dec << c.size);
        Mpi m = clean(c.flags, c.size);
        m.send(h_);
        EXPECT_EQ(m.iocStatus(), 0x0007);
    }
    Mpi none = clean(0);
    none.send(h_);
    EXPECT_EQ(none.iocStatus(), 0);
    // An untouched page reads the same in NVRAM as in its current copy, and no reset is done here,
    // so a default written by one of the requests above would show as a difference.
    for (const Page& p : {kIoc8, kMan2, kExtMan50, kPhy0})
        EXPECT_EQ(body(6, p), body(1, p));
}

}  // namespace
}  // namespace hvksimtest
