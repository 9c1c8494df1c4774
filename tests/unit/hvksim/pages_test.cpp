// The configuration-page engine judged as the firmware: each action on each
// kind of page, the header a write must carry, NVRAM made current by a hard
// reset, the page address forms, and a not-ready adapter.
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// An image of `size` bytes whose body is `fill` (the stand-in writes the header).
std::string image(size_t size, uint8_t fill) {
    // The scenario holds page images as hex text, two digits a byte with the high half first, so
    // image(28, 0x11) is a string of 56 ones.
    std::vector<uint8_t> b(size, fill);
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b)
        s += d[v >> 4], s += d[v & 15];
    return s;
}

// Page keys are "type/number", or "type/extended type/number" for type 15. Each image has its own
// fill byte, so one byte of an answer tells which page, and which of its current, NVRAM or default
// values, was read. The instances are listed out of order (0xB, 9, 0xA), with hex and decimal keys
// mixed, so a walk in ascending order cannot come from the listing.
Json host(bool ready = true) {
    Json pages = {
        {"1/0", {{"version", 6}, {"current", image(28, 0x11)}}},
        {"0/1", {{"attribute", "changeable"}, {"current", image(8, 0x21)}, {"nvram", image(8, 0x22)},
                 {"default", image(8, 0x23)}}},
        {"15/0x10/1", {{"attribute", "persistent"}, {"version", 9}, {"current", image(32, 0x31)},
                       {"nvram", image(32, 0x32)}, {"default", image(32, 0x33)}}},
        {"15/0x12/0", {{"instances", {{"0x000B", {{"current", image(56, 0xB)}}},
                                      {"9", {{"current", image(56, 0x9)}}},
                                      {"0x000A", {{"current", image(56, 0xA)}}}}}}},
        {"15/0x13/0", {{"instances", {{"0", {{"current", image(32, 0x40)}}},
                                      {"1", {{"current", image(32, 0x41)}}}}}}},
    };
    Json adapter = {{"minor", 0}, {"family", "it"}, {"pages", pages}};
    // The key is added only for a host that is not ready; the other tests rely on its absence
    // meaning ready.
    if (!ready)
        adapter["ready"] = false;
    return Json::array({{{"op", "add"}, {"path", "/hvk"}, {"value", {{"adapters", {adapter}}}}}});
}

class Pages : public SimTest {
  protected:
    void SetUp() override {
        start(host().dump());
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
    }
    // A write of the page as read, its body set to `fill`.
    Mpi write(uint8_t action, uint8_t type, uint8_t number, uint8_t extType, uint8_t fill,
              bool keepHeader = true) {
        // The current page is read first whatever the action is, because its reply supplies the
        // header and its data the full length that a write must have.
        Mpi read = readPage(h_, 1, type, number, extType);
        Mpi w = config(action, type, number, extType);
        // Bytes 20 to 23 are the page header and bytes 4 and 5 the extended page length. Both go
        // into the message as the adapter reported them, since a write whose header does not match
        // is refused with 0x0023.
        std::memcpy(w.message.data() + 20, read.reply.data() + 20, 4);
        std::memcpy(w.message.data() + 4, read.reply.data() + 4, 2);
        w.dataOut = read.dataIn;
        // Extended pages (type 15) have an 8-byte header and the others 4 bytes. The fill starts
        // after it, so the header in the data stays as read.
        const size_t head = (type & 0x0F) == 0x0F ? 8 : 4;
        std::fill(w.dataOut.begin() + head, w.dataOut.end(), fill);
        // Only the header in the data is changed; the one in the message stays right, so the two
        // disagree.
        if (!keepHeader)
            w.dataOut[2] ^= 1;  // another page number
        w.send(h_);
        return w;
    }
    // The fixture's bodies are one repeated byte, so the last byte stands for the whole body. No
    // image uses 0, which is left to mean that no data came back.
    uint8_t body(uint8_t action, uint8_t type, uint8_t number, uint8_t extType = 0) {
        Mpi r = readPage(h_, action, type, number, extType);
        return r.dataIn.empty() ? 0 : r.dataIn.back();
    }
    Library lib_;
    hvk::HvkMgmtHandle h_ = 0;
};

// Action 0 asks for the header alone. Byte 23 joins the attribute in the high half with the page
// type in the low half: 0x2F is persistent (0x20) with type 15, and 0x10 is changeable with type
// 0. Lengths count 4-byte words, so 28 bytes give 7 and 32 bytes give 8.
TEST_F(Pages, TheHeaderTellsLengthAttributeAndVersion) {
    Mpi std = config(0, 1, 0);
    std.send(h_);
    EXPECT_EQ(std.iocStatus(), 0);
    EXPECT_EQ(std.reply[20], 6);       // version
    EXPECT_EQ(std.reply[21], 7);       // 28 bytes in words
    EXPECT_EQ(std.reply[23], 0x01);    // read only
    Mpi ext = config(0, 15, 1, 0x10);
    ext.send(h_);
    EXPECT_EQ(ext.reply[23], 0x2F);    // persistent, extended
    EXPECT_EQ(ext.reply[4], 8);        // ExtPageLength in words
    EXPECT_EQ(ext.reply[6], 0x10);
    Mpi changeable = config(0, 0, 1);
    changeable.send(h_);
    EXPECT_EQ(changeable.reply[23], 0x10);
}

TEST_F(Pages, ReadsAnswerTheImageTheActionNames) {
    EXPECT_EQ(body(1, 15, 1, 0x10), 0x31);  // current
    EXPECT_EQ(body(5, 15, 1, 0x10), 0x33);  // default
    EXPECT_EQ(body(6, 15, 1, 0x10), 0x32);  // NVRAM
    EXPECT_EQ(body(6, 1, 0), 0x11);         // a page without NVRAM values of its own
    // The image is 0x31 throughout, so other values here show that the header was written over its
    // first bytes: version at 0, attribute and type at 3, extended type at 6.
    Mpi r = readPage(h_, 1, 15, 1, 0x10);
    EXPECT_EQ(r.dataIn[0], 9);
    EXPECT_EQ(r.dataIn[3], 0x2F);
    EXPECT_EQ(r.dataIn[6], 0x10);
}

TEST_F(Pages, ABufferShorterThanThePageGetsWhatFits) {
    // The last argument is the buffer size, 16 bytes for a 32-byte page. The read still succeeds,
    // and the transcript counts the bytes transferred, not the page's length.
    Mpi r = config(1, 15, 1, 0x10, 0, 16);
    r.send(h_);
    EXPECT_EQ(r.iocStatus(), 0);
    EXPECT_EQ(r.dataIn.size(), 16u);
    EXPECT_EQ(linesOf("mpi").back()["transferCount"], 16);
}

// One row of the write table. The two wanted bodies are read back after the write with action 1
// (current) and action 6 (NVRAM).
struct WriteCase {
    const char* what;
    uint8_t action, type, number, extType;
    uint16_t wantStatus;
    uint8_t wantCurrent, wantNvram;  // bodies after the write
};

TEST_F(Pages, WritesAreJudgedByThePageAttribute) {
    // The rows share one session, so their order matters: the fourth still expects 0x77 as current
    // because the third wrote it, and the sixth relies on the fifth in the same way. The read-only
    // page has no NVRAM image, so reading its NVRAM gives the current 0x11.
    const WriteCase cases[] = {
        {"write current of a read-only page", 2, 1, 0, 0, 0x0020, 0x11, 0x11},
        {"write NVRAM of a read-only page", 4, 1, 0, 0, 0x0020, 0x11, 0x11},
        {"write current of a changeable page", 2, 0, 1, 0, 0x0000, 0x77, 0x22},
        {"write NVRAM of a changeable page", 4, 0, 1, 0, 0x0020, 0x77, 0x22},
        {"write current of a persistent page", 2, 15, 1, 0x10, 0x0000, 0x77, 0x32},
        {"write NVRAM of a persistent page", 4, 15, 1, 0x10, 0x0000, 0x77, 0x77},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Mpi w = write(c.action, c.type, c.number, c.extType, 0x77);
        // A refused write still returns 0 from the call itself; the refusal is found only in the
        // IOCStatus.
        EXPECT_EQ(w.rc, 0);
        EXPECT_EQ(w.iocStatus(), c.wantStatus);
        EXPECT_EQ(body(1, c.type, c.number, c.extType), c.wantCurrent);
        EXPECT_EQ(body(6, c.type, c.number, c.extType), c.wantNvram);
    }
}

TEST_F(Pages, AWriteWhoseHeaderDoesNotMatchChangesNothing) {
    Mpi w = write(2, 15, 1, 0x10, 0x55, false);
    EXPECT_EQ(w.iocStatus(), 0x0023);
    EXPECT_EQ(body(1, 15, 1, 0x10), 0x31);
    // Nor does a write without the whole page.
    Mpi r = readPage(h_, 1, 15, 1, 0x10);
    // The data is a true beginning of the current page, header included, but only 16 of its 32
    // bytes.
    Mpi shortWrite = config(2, 15, 1, 0x10);
    std::memcpy(shortWrite.message.data() + 4, r.reply.data() + 4, 2);
    shortWrite.dataOut.assign(r.dataIn.begin(), r.dataIn.begin() + 16);
    shortWrite.send(h_);
    EXPECT_EQ(shortWrite.iocStatus(), 0x0023);
}

TEST_F(Pages, AHardResetMakesNvramCurrent) {
    ASSERT_EQ(write(4, 15, 1, 0x10, 0x66).iocStatus(), 0);
    // The NVRAM write must leave the current values alone; otherwise the 0x66 read after the reset
    // would not prove that the reset copied it.
    ASSERT_EQ(body(1, 15, 1, 0x10), 0x31);
    uint8_t reset[12] = {0};
    // Callback 22 with a zeroed 12-byte request is the hard reset. It keeps the handle usable, as
    // the reads after it go through the same h_.
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 22, 1, reset, nullptr), 0);
    EXPECT_EQ(body(1, 15, 1, 0x10), 0x66);
    // A changeable page returns to its NVRAM values; a read-only page stays.
    EXPECT_EQ(body(1, 0, 1), 0x22);
    // This page has no NVRAM image, so the reset has nothing to put in place of its current
    // values.
    EXPECT_EQ(body(1, 1, 0), 0x11);
}

// Action 3 puts the default image into both current and NVRAM and returns it as data. All three
// start out different (0x31, 0x32, 0x33), so each 0x33 shows a copy. A read-only page refuses the
// action with 0x0020.
TEST_F(Pages, TheDefaultActionRestoresTheDefaults) {
    Mpi d = readPage(h_, 3, 15, 1, 0x10);
    EXPECT_EQ(d.iocStatus(), 0);
    EXPECT_EQ(d.dataIn.back(), 0x33);
    EXPECT_EQ(body(1, 15, 1, 0x10), 0x33);
    EXPECT_EQ(body(6, 15, 1, 0x10), 0x33);
    Mpi ro = readPage(h_, 3, 1, 0);
    EXPECT_EQ(ro.iocStatus(), 0x0020);
}

// A page that does not exist gives 0x0022, an action that does not exist 0x0020. The zero log info
// tells the second case from a not-ready adapter, which answers the same status with 0x000F0001.
TEST_F(Pages, MissingPagesAndUnknownActions) {
    Mpi missing = config(0, 9, 3);
    missing.send(h_);
    EXPECT_EQ(missing.iocStatus(), 0x0022);
    Mpi action = config(7, 1, 0, 0, 0, 28);
    action.send(h_);
    EXPECT_EQ(action.iocStatus(), 0x0020);
    EXPECT_EQ(action.logInfo(), 0u);
}

TEST_F(Pages, DevicePagesWalkByHandleAndEndWithInvalidPage) {
    std::vector<int> walked;
    // With a zero top digit the address means "the next handle after this one", and 0xFFFF starts
    // the walk. The answers run 0xFFFF to 9, 9 to 0xA, 0xA to 0xB, and after 0xB status 0x0022.
    uint32_t handle = 0xFFFF;
    // Three instances need four reads. The limit of ten ends the loop even if the end is not
    // reported, and the comparison of the walked handles then fails.
    for (int guard = 0; guard < 10; ++guard) {
        Mpi r = config(1, 15, 0, 0x12, handle, 56);
        r.send(h_);
        if (r.iocStatus() != 0) {
            EXPECT_EQ(r.iocStatus(), 0x0022);
            break;
        }
        walked.push_back(r.dataIn.back());
        handle = r.dataIn.back();  // the body repeats the handle in this host
    }
    EXPECT_EQ(walked, (std::vector<int>{0x9, 0xA, 0xB}));
    // A top digit of 2 asks for exactly this handle. The absent 0xC is therefore an error and not
    // a step to another device.
    Mpi byHandle = config(1, 15, 0, 0x12, 0x2000000A, 56);
    byHandle.send(h_);
    EXPECT_EQ(byHandle.iocStatus(), 0);
    EXPECT_EQ(byHandle.dataIn.back(), 0xA);
    Mpi unknown = config(1, 15, 0, 0x12, 0x2000000C, 56);
    unknown.send(h_);
    EXPECT_EQ(unknown.iocStatus(), 0x0022);
    // Phy pages are addressed by the plain phy number, so address 1 picks instance "1".
    Mpi phy = config(1, 15, 0, 0x13, 1, 32);
    phy.send(h_);
    EXPECT_EQ(phy.dataIn.back(), 0x41);
}

TEST_F(Pages, ANotReadyAdapterAnswersInvalidActionWithItsLogInfo) {
    // SetUp has already started a ready host. This starts another with the same pages, and a new
    // handle is opened for it in place of h_. Page 1/0 exists there, so the refusal comes from the
    // adapter's state and not from the page.
    start(host(false).dump());
    const hvk::HvkMgmtHandle h = lib_.open(0);
    Mpi r = config(0, 1, 0);
    r.send(h);
    EXPECT_EQ(r.iocStatus(), 0x0020);
    EXPECT_EQ(r.logInfo(), 0x000F0001u);
    EXPECT_EQ(linesOf("mpi").back()["logInfo"], "0x000F0001");
}

TEST_F(Pages, WritesAreKeptBetweenSessions) {
    ASSERT_EQ(write(4, 15, 1, 0x10, 0x5A).iocStatus(), 0);
    // Ending the session writes the state file, so it has to come before stateFile reads it.
    hvksim::endSession();
    const Json kept = stateFile();
    EXPECT_NE(kept["adapters"][0]["pages"]["15/0x10/1"]["nvram"].get<std::string>().find("5a5a"),
              std::string::npos);
    // The next session (the next run) starts from the state, not the scenario.
    Library again;
    const hvk::HvkMgmtHandle h = again.open(0);
    // Action 6 reads NVRAM. The scenario has 0x32 there, so 0x5A can only have come through the
    // state file.
    Mpi r = readPage(h, 6, 15, 1, 0x10);
    EXPECT_EQ(r.dataIn.back(), 0x5A);
}

TEST_F(Pages, ASessionThatChangedNothingLeavesTheStateFileAlone) {
    // The session begun by SetUp has to end first, so that the state file exists and its time can
    // be taken. The second session then reads a page but changes nothing.
    hvksim::endSession();
    const auto written = std::filesystem::last_write_time(dir_ + "/hvk-state.json");
    Library again;
    const hvk::HvkMgmtHandle h = again.open(0);
    ASSERT_EQ(readPage(h, 1, 1, 0).dataIn.back(), 0x11);
    hvksim::endSession();
    EXPECT_EQ(std::filesystem::last_write_time(dir_ + "/hvk-state.json"), written);
}

TEST_F(Pages, TheTranscriptNamesEveryConfigField) {
    // Marks the transcript's end, so that lines from before this request are left out and exactly
    // one remains.
    const size_t from = hvksim::transcript().size();
    Mpi r = config(1, 15, 1, 0x10, 0x1234, 32);
    // The two length fields are set by hand, so the transcript's pageLength and extPageLength have
    // known, different values. The address 0x1234 is there to be logged; this page has no
    // instances, and the read succeeds with it.
    r.message[21] = 0;
    r.message[4] = 8;
    r.send(h_);
    const std::vector<Json> lines = transcriptLines(from);
    ASSERT_EQ(lines.size(), 1u);
    const Json& l = lines[0];
    const Json want = {{"kind", "mpi"},         {"adapter", 0},          {"minor", 0},
                       {"callback", 27},        {"size", 96},            {"function", "0x04"},
                       {"msgSize", 28},         {"dataOut", 0},          {"dataIn", 32},
                       {"timeout", 180},        {"action", 1},           {"pageType", 15},
                       {"pageNumber", 1},       {"extPageType", 16},     {"pageAddress", "0x00001234"},
                       {"pageLength", 0},       {"extPageLength", 8},    {"iocStatus", "0x0000"},
                       {"logInfo", "0x00000000"}, {"transferCount", 32}, {"status", 0},
                       {"thread", "command"}};
    // Only the wanted keys are compared, so further fields in the line do no harm. The process id
    // changes from run to run and is checked by itself.
    for (auto it = want.begin(); it != want.end(); ++it)
        EXPECT_EQ(l[it.key()], it.value()) << it.key();
    EXPECT_EQ(l["pid"], static_cast<long>(getpid()));
    // The line begins with its kind.
    EXPECT_EQ(hvksim::transcript(from)[0].rfind("{\"kind\":\"mpi\",\"adapter\":0,\"minor\":0", 0), 0u);
}

}  // namespace
}  // namespace hvksimtest
