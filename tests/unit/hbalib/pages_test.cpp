// The configuration page engine against the stand-in: the header and the
// page-length cache (per controller, cleared at reset), reads by action,
// writes by attribute, the statuses of a refused page, SAS IO unit page 1's
// write and the tool's configuration-page pass-through.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

// The two ids follow the order of the adapters in the host: 0x05000000 is the first of the array
// and 0x05000001 the second. SasIoUnitPage1IsWrittenOnlyWhereTheAdapterLetsIt counts on it when it
// makes the second adapter's page read-only.
constexpr U32 kCtrl0 = 0x05000000;
constexpr U32 kCtrl1 = 0x05000001;

// The tests below judge traffic by position: they note the transcript's size as a mark, act, and
// then look at the requests logged from that mark on. A mark must therefore be taken after the
// set-up and just before the call under test.
class Pages : public SimTest {
protected:
    // An ASSERT here returns from this helper alone and not from the test that called it.
    // Discovery has to run before any read, since the ids name controllers it has found.
    void startTwo() {
        start(host(Json::array({itAdapter(0), itAdapter(1)})));
        ASSERT_EQ(channel().discover(), 0u);
        ASSERT_EQ(channel().count(), 2u);
    }
    // Reads a page into a fresh buffer of `nominal` bytes.
    U32 read(U32 ctrlId, U8 type, U8 number, U8 ext, U32 nominal, U8 action, std::vector<U8>* out = nullptr,
             U32* length = nullptr) {
        // The buffer comes from the malloc family because QJReadPage is given the pointer's
        // address and may grow or move the block. A 212-byte page read with a nominal 32 bytes
        // comes back whole this way.
        U8* buf = static_cast<U8*>(std::calloc(1, nominal));
        U32 real = 0;
        U32 rc = qjcore::QJReadPage(channel().ch, ctrlId, type, number, ext, 0, nominal, action, &buf, &real);
        // The copy takes the real length, not the nominal one, and is skipped on failure, so a
        // caller's vector keeps its old content when the read is refused.
        if (out != nullptr && rc == 0)
            out->assign(buf, buf + real);
        if (length != nullptr)
            *length = real;
        // This frees whatever block the pointer now names, which need not be the one allocated
        // above.
        std::free(buf);
        return rc;
    }
    // The transcript is matched on the function as the text "0x04", whereas the injected faults
    // below name the same function as the number 4.
    std::vector<Json> configs(size_t from) { return lines({{"kind", "mpi"}, {"function", "0x04"}}, from); }
    // Reduces the configuration requests since the mark to their action numbers in the order sent,
    // so {0, 1} means the header was asked and then the page read. An empty result means nothing
    // went out, for instance because a kept read answered.
    std::vector<int> actions(size_t from) {
        std::vector<int> a;
        for (const Json& l : configs(from))
            a.push_back(l["action"].get<int>());
        return a;
    }
};

// Two stores are told apart here: the page contents kept from earlier reads and the page lengths.
// Dropping the reads leaves the lengths, so the second read sends action 1 without action 0.
TEST_F(Pages, TheFirstReadAsksTheHeaderAndLaterOnesOnlyRead) {
    startTwo();
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl0, 1, 0, 0, 28, 1), 0u);
    auto first = configs(mark);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["action"], 0);
    EXPECT_EQ(first[1]["action"], 1);
    EXPECT_EQ(first[0]["pageType"], 1);
    EXPECT_EQ(first[1]["pageType"], 1);

    // The page is asked again rather than answered from the run's reads,
    // so that what goes out shows the length kept.
    qjcore::QJDropAllReads(channel().ch);
    mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl0, 1, 0, 0, 28, 1), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({1}));

    // Each controller keeps its own lengths: another adapter may hold a
    // longer page.
    mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl1, 1, 0, 0, 28, 1), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({0, 1}));
}

// Both controllers are read first so that both lengths are known, then one is reset. The reset one
// must send {0, 1} again and the other just {1}, which shows that a reset clears a single
// controller's lengths.
TEST_F(Pages, AResetMakesTheLengthsBeAskedAgain) {
    startTwo();
    ASSERT_EQ(read(kCtrl0, 1, 0, 0, 28, 1), 0u);
    ASSERT_EQ(read(kCtrl1, 1, 0, 0, 28, 1), 0u);
    ASSERT_EQ(qjcore::ResetControllerFunc(channel().ch, kCtrl0), 0u);
    // Asked again rather than answered from the run's reads, so that what
    // goes out shows the lengths kept.
    qjcore::QJDropAllReads(channel().ch);
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl0, 1, 0, 0, 28, 1), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({0, 1}));
    mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl1, 1, 0, 0, 28, 1), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({1}));
}

// Without a cell to keep a length in, no header is asked: the nominal 40 bytes go out directly as
// a page length of 10 four-byte words.
TEST_F(Pages, APageWithoutACacheCellIsReadAtItsNominalLength) {
    startTwo();
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(read(kCtrl0, 9, 30, 0, 40, 1), 0u);
    auto sent = configs(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action"], 1);
    EXPECT_EQ(sent[0]["pageLength"], 10);
}

// The page is 64 bytes and the buffer 40. GetConfigPage grows the buffer through the record and
// puts the real length in dataLen, so both must be read from the record after the call.
TEST_F(Pages, APageLongerThanTheCallersBufferComesWholeInAGrownOne) {
    startTwo();
    U8* buf = static_cast<U8*>(std::calloc(1, 40));
    qjcore::QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = kCtrl0;
    rec.request.config.Header.PageType = 0;
    rec.request.config.Header.PageNumber = 7;
    rec.dataLen = 40;
    rec.pData = buf;
    ASSERT_EQ(qjcore::GetConfigPage(channel().ch, &rec, 1), 0u);
    // The allocator may give more than was asked for, so the usable size is checked as a lower
    // bound.
    EXPECT_EQ(rec.dataLen, 64u);
    // The buffer handed back (moved or grown where it stood) holds the page.
    EXPECT_GE(malloc_usable_size(rec.pData), 64u);
    std::vector<U8> want = pageBytes(64, 7);
    // The first 8 bytes are left out, as in the other content checks, because they belong to the
    // header rather than to the test pattern; 64 - 8 leaves 56 to compare.
    EXPECT_EQ(std::memcmp(static_cast<U8*>(rec.pData) + 8, want.data() + 8, 56), 0);
    // Freed through the record and not through buf, which no longer names a valid block if the
    // buffer was moved.
    std::free(rec.pData);
}

// The whole transcript's size is compared, not just the configuration requests, so a header
// request or any other exchange before the refusal would fail the test.
TEST_F(Pages, AWriteActionIsRefusedByTheReaderBeforeAnythingIsSent) {
    startTwo();
    for (U8 action : {2, 4, 7}) {
        size_t mark = hvksim::transcript().size();
        EXPECT_EQ(read(kCtrl0, 1, 0, 0, 28, action), U32(QJ_STATUS_INVALID_PARAMETER));
        EXPECT_EQ(hvksim::transcript().size(), mark);
    }
}

// An adapter status is added to 0x4000: 34 is 0x22, so the caller sees 0x4022. Faults are cleared
// between the cases so that each one meets its own fault alone.
TEST_F(Pages, ARefusedPageCarriesTheAdaptersStatus) {
    startTwo();
    hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"iocStatus":34})");
    EXPECT_EQ(read(kCtrl0, 9, 0, 0, 76, 1), 0x4022u);
    hvksim::clearFaults();
    hvksim::injectFault(
        R"({"kind":"mpi","function":4,"pageKey":"9/5","action":1,"iocStatus":32,"logInfo":983041})");
    // Status 32 arrives here together with a log info value, and the caller gets a named code of
    // its own that tells it the page is not ready.
    EXPECT_EQ(read(kCtrl0, 9, 5, 0, 32, 1), qjcore::QJ_CONFIG_NOT_READY);
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"mpi","function":4,"pageKey":"1/0","action":0,"iocStatus":34})");
    // This is the first read of page 1/0 on the controller, so its length is unknown and action 0
    // goes out first. The fault sits on that action, and its status must reach the caller as a
    // page read's would.
    EXPECT_EQ(read(kCtrl0, 1, 0, 0, 28, 1), 0x4022u) << "the header's refusal";
    hvksim::clearFaults();
    hvksim::injectFault(R"({"kind":"mpi","function":4,"noReply":true})");
    // With no reply there is no adapter status to pass on, so the failure is reported as one of
    // the command itself.
    EXPECT_EQ(read(kCtrl1, 9, 0, 0, 76, 1), U32(QJ_STATUS_OS_CMD_FAILED));
}

// No fault is injected: the host holds no page 9/11 and refuses by itself, with the same status as
// the injected refusal above.
TEST_F(Pages, ThePageThatIsNotThereIsRefused) {
    startTwo();
    EXPECT_EQ(read(kCtrl0, 9, 11, 0, 92, 1), 0x4022u);
}

// Reads of one page by action: each gives the image the action names.
struct ReadCase {
    U8 action;
    U8 seed;  // of the image in the host
};
// Joining the fixture with WithParamInterface makes it parameterised while its helpers stay
// usable; GetParam gives the action and seed of the case.
class PageReads : public Pages, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PageReads, EachActionReadsItsImage) {
    startTwo();
    std::vector<U8> got;
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, GetParam().action, &got), 0u);
    ASSERT_EQ(got.size(), 32u);
    std::vector<U8> want = pageBytes(32, GetParam().seed);
    // The three images differ in their seed alone, so comparing the bytes after the 8-byte
    // extended header is enough to tell which one was read.
    EXPECT_EQ(std::vector<U8>(got.begin() + 8, got.end()), std::vector<U8>(want.begin() + 8, want.end()));
}

// Seeds do not follow the order of the actions: action 5 must give the image of seed 5 and action
// 6 that of seed 4. A mix-up of the two actions therefore shows.
INSTANTIATE_TEST_SUITE_P(Actions, PageReads,
                         ::testing::Values(ReadCase{1, 3}, ReadCase{5, 5}, ReadCase{6, 4}));

TEST_F(Pages, AChangeablePageTakesAWriteAndAReadOnlyOneRefusesIt) {
    startTwo();
    std::vector<U8> page;
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &page), 0u);
    page[20] = 0x5A;
    qjcore::QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = kCtrl0;
    // The 4-byte header is taken from the page just read, so the write carries the adapter's own
    // number, type and attribute. An extended page's length goes separately in ExtPageLength, in
    // words: 32 / 4 = 8.
    std::memcpy(&rec.request.config.Header, page.data(), 4);
    rec.request.config.ExtPageType = 0x10;
    rec.request.config.ExtPageLength = 8;
    rec.pData = page.data();
    rec.dataLen = 32;
    ASSERT_EQ(qjcore::WriteConfigPage(channel().ch, &rec, 2), 0u);
    std::vector<U8> back;
    // No kept reads are dropped before this read. It must still give 0x5A, so a write may not
    // leave the earlier image to answer later reads.
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &back), 0u);
    EXPECT_EQ(back[20], 0x5A);

    std::vector<U8> readOnly;
    ASSERT_EQ(read(kCtrl0, 15, 0, 0x10, 36, 1, &readOnly), 0u);
    std::vector<U8> changed = readOnly;
    changed[20] ^= 0xFF;
    // The record is reused for page 0, so what differs is set again: header, number, data and
    // length (36 / 4 = 9 words). The extended page type stays 0x10.
    std::memcpy(&rec.request.config.Header, changed.data(), 4);
    rec.request.config.ExtPageLength = 9;
    rec.request.config.Header.PageNumber = 0;
    rec.pData = changed.data();
    rec.dataLen = 36;
    U32 rc = qjcore::WriteConfigPage(channel().ch, &rec, 2);
    // The low byte is masked off, so any adapter status passes; the test asks that the refusal
    // comes from the adapter's range, not which one it is.
    EXPECT_EQ(rc & 0xFFFFFF00u, qjcore::QJ_IOC_STATUS_BASE) << std::hex << rc;
    EXPECT_NE(rc, 0u);
    std::vector<U8> after;
    ASSERT_EQ(read(kCtrl0, 15, 0, 0x10, 36, 1, &after), 0u);
    EXPECT_EQ(after, readOnly);
}

// A status without a text gives an empty string and not null, so callers can print the result as
// it is. 0x4022 is not reduced to 0x22: the caller has to take the base off first.
TEST(PagesText, IocStatusTexts) {
    EXPECT_STREQ(qjcore::translateIocStatus(0x00), "Success");
    EXPECT_STREQ(qjcore::translateIocStatus(0x22), "Invalid Page");
    EXPECT_STREQ(qjcore::translateIocStatus(0x25), "Can't Commit");
    EXPECT_STREQ(qjcore::translateIocStatus(0xA0), "Diagnostic Buffer Released");
    EXPECT_STREQ(qjcore::translateIocStatus(5), "");
    EXPECT_STREQ(qjcore::translateIocStatus(0x4022), "") << "statuses are judged whole";
}

// ---- the configuration-page pass-through ------------------------------------------------------

class PassThrough : public Pages {
protected:
    // A pass-through buffer of head + room bytes, the room filled with a
    // mark that shows what was written.
    struct Request {
        // Sized by request() as the transfer length plus 64 more bytes, which stand as a guard
        // area behind what the callee is told it may use.
        std::vector<U8> buffer;
        QJ_DCMD_INPUT_T dcmd{};
        QJ_LIB_CMD_PARAM_T lib{};
        // The head is laid directly over the start of the buffer, so fields set here are what the
        // callee reads, and the lengths it reports are read back the same way.
        KX_SAS_CONFIG_PAGE* page() { return reinterpret_cast<KX_SAS_CONFIG_PAGE*>(buffer.data()); }
        U8* bytes() { return buffer.data() + KX_SAS_CONFIG_PAGE_HEAD; }
    };
    // The record chain points into the Request itself: lib.pData to dcmd, and dcmd.pData to the
    // buffer. That is why it lives on the heap behind a unique_ptr; a copied or moved Request
    // would keep pointing at the old dcmd.
    std::unique_ptr<Request> request(U8 action, U8 type, U8 number, U8 ext, U32 transferLength) {
        auto r = std::make_unique<Request>();
        r->buffer.assign(transferLength + 64, 0xCC);
        // A zeroed head leaves pageLength at 0, which asks for no limit beyond the transfer
        // length. Tests that want a limit set it afterwards.
        std::memset(r->buffer.data(), 0, KX_SAS_CONFIG_PAGE_HEAD);
        r->page()->action = action;
        r->page()->pageType = type;
        r->page()->pageNumber = number;
        r->page()->extPageType = ext;
        r->dcmd.dataTransferLength = transferLength;
        r->dcmd.opCode = 0x07040000;
        r->dcmd.pData = r->buffer.data();
        r->lib.cmdType = 6;
        r->lib.cmd = 3;
        r->lib.ctrlId = kCtrl0;
        // This is the size of the inner record, while the size of the page buffer travels in
        // dataTransferLength.
        r->lib.dataSize = sizeof r->dcmd;
        r->lib.pData = &r->dcmd;
        return r;
    }
    U32 send(Request& r) { return qjcore::GetSASConfigPageFunc(channel().ch, &r.lib); }
};

// A transfer length of 31 covers the head and no page byte, so it is refused for its size. The
// length is then raised to 64 so that the call gets past that check and reaches the null pointers,
// first the page buffer and then the record itself.
TEST_F(PassThrough, TooShortARecordOrNoRecordIsRefused) {
    startTwo();
    auto r = request(1, 1, 0, 0, 31);
    EXPECT_EQ(send(*r), U32(QJ_STATUS_INVALID_DATA_SIZE));
    r->dcmd.dataTransferLength = 64;
    r->dcmd.pData = nullptr;
    EXPECT_EQ(send(*r), U32(QJ_STATUS_INVALID_DATA_PTR));
    r->lib.pData = nullptr;
    EXPECT_EQ(send(*r), U32(QJ_STATUS_INVALID_DATA_PTR));
}

// The call succeeds although it does nothing. The comparison starts behind the 31-byte head and
// runs through the guard area.
TEST_F(PassThrough, AnUnknownActionChangesNothing) {
    startTwo();
    auto r = request(7, 1, 0, 0, 64);
    std::vector<U8> before = r->buffer;
    EXPECT_EQ(send(*r), 0u);
    EXPECT_EQ(std::vector<U8>(r->buffer.begin() + 31, r->buffer.end()),
              std::vector<U8>(before.begin() + 31, before.end()));
}

TEST_F(PassThrough, AMissingPageIsAnInvalidPageRequest) {
    startTwo();
    auto r = request(1, 9, 11, 0, 128);
    // A direct read of this missing page gives 0x4022; the pass-through answers with its own
    // invalid-page status instead.
    EXPECT_EQ(send(*r), U32(QJ_STATUS_INVALID_CONFIG_PAGE));
}

// Page 9/9 is 356 bytes, and 356 / 4 = 89 words. The length is given twice, in the page's own
// header and in the request's head.
TEST_F(PassThrough, TheHeaderActionGivesTheHeaderAndTheLengthInWords) {
    startTwo();
    auto r = request(0, 9, 9, 0, 512);
    ASSERT_EQ(send(*r), 0u);
    EXPECT_EQ(r->bytes()[1], 89) << "the header's PageLength";
    EXPECT_EQ(r->bytes()[2], 9);
    // The high four bits of this byte carry the page's attribute, so they are masked off before
    // the type is compared.
    EXPECT_EQ(r->bytes()[3] & 0x0F, 9);
    EXPECT_EQ(r->page()->pageLength, 89);
}

TEST_F(PassThrough, AReadAsksTheHeaderOnceAndThenReads) {
    startTwo();
    auto r = request(1, 9, 0, 0, 128);
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(send(*r), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({0, 1}));
}

// A transfer length of 131 less the 31-byte head leaves 100 bytes. Of these, 8 are header and 92
// are compared, and 100 / 4 = 25 words are reported as delivered.
TEST_F(PassThrough, AReadNeverGoesPastTheCallersBuffer) {
    startTwo();
    // Manufacturing page 9 is 356 bytes; the caller has room for 100.
    auto r = request(1, 9, 9, 0, 131);
    ASSERT_EQ(send(*r), 0u);
    std::vector<U8> want = pageBytes(356);
    EXPECT_EQ(std::memcmp(r->bytes() + 8, want.data() + 8, 92), 0);
    // The guard area starts at the transfer length, so a copy of the full 356 bytes would
    // overwrite its marks at once.
    for (size_t i = 131; i < r->buffer.size(); ++i)
        ASSERT_EQ(r->buffer[i], 0xCC) << "byte " << i << " written past the buffer";
    EXPECT_EQ(r->page()->pageLength, 25) << "the words delivered";
}

// The transfer has ample room here, so the limit comes from the caller's pageLength: 4 words are
// 16 bytes. Byte 15 is the last one written and byte 16 still holds the mark.
TEST_F(PassThrough, ARequestedLengthBoundsTheCopy) {
    startTwo();
    auto r = request(1, 9, 9, 0, 512);
    r->page()->pageLength = 4;
    ASSERT_EQ(send(*r), 0u);
    EXPECT_EQ(r->bytes()[16], 0xCC) << "only 4 words are copied";
    EXPECT_NE(r->bytes()[15], 0xCC);
}

// An extended page reports its length in extPageLength: 32 bytes are 8 words. Action 6 must
// deliver the image of seed 4, the same one PageReads expects for it.
TEST_F(PassThrough, AnExtendedPageReadGivesItsExtendedLength) {
    startTwo();
    auto r = request(6, 15, 1, 0x10, 64);
    ASSERT_EQ(send(*r), 0u);
    EXPECT_EQ(r->page()->extPageLength, 8);
    std::vector<U8> nvram = pageBytes(32, 4);
    EXPECT_EQ(std::memcmp(r->bytes() + 8, nvram.data() + 8, 24), 0);
}

// The first send fills the buffer with the current page and the lengths, and the same request then
// becomes a write by changing its action and one byte. The write asks the header, reads the
// current page, lays the caller's bytes over it and sends the result, hence {0, 1, 2}.
TEST_F(PassThrough, AWriteLaysTheCallersBytesOverTheCurrentPage) {
    startTwo();
    auto r = request(1, 15, 1, 0x10, 64);
    ASSERT_EQ(send(*r), 0u);
    r->page()->action = 2;
    r->bytes()[24] = 0x77;
    // The current page is asked again rather than answered from the run's
    // reads, so that what goes out shows the whole exchange.
    qjcore::QJDropAllReads(channel().ch);
    size_t mark = hvksim::transcript().size();
    ASSERT_EQ(send(*r), 0u);
    EXPECT_EQ(actions(mark), std::vector<int>({0, 1, 2}));
    std::vector<U8> back;
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &back), 0u);
    EXPECT_EQ(back[24], 0x77);
}

// Write action 4 takes its base from the image read with action 6, so the fault is put on that
// read. Its status is passed on and action 4 must not appear, since there would be no sound page
// to lay the bytes over.
TEST_F(PassThrough, AWriteWhoseReadFailsWritesNothing) {
    startTwo();
    auto r = request(4, 15, 1, 0x10, 64);
    hvksim::injectFault(R"({"kind":"mpi","function":4,"action":6,"iocStatus":34})");
    size_t mark = hvksim::transcript().size();
    EXPECT_EQ(send(*r), 0x4022u);
    for (int a : actions(mark))
        EXPECT_NE(a, 4);
}

// Both adapters get the same write. On the second one the attribute stops it before action 2 is
// sent, and the caller gets 0x4020.
TEST_F(Pages, SasIoUnitPage1IsWrittenOnlyWhereTheAdapterLetsIt) {
    Json readOnly = itAdapter(1);
    readOnly["pages"]["15/0x10/1"]["attribute"] = "readOnly";
    start(host(Json::array({itAdapter(0), readOnly})));
    ASSERT_EQ(channel().discover(), 0u);
    for (U32 ctrlId : {kCtrl0, kCtrl1}) {
        std::vector<U8> page;
        ASSERT_EQ(read(ctrlId, 15, 1, 0x10, 32, 1, &page), 0u);
        page[18] = 0x21;
        page[19] = 0x12;
        size_t mark = hvksim::transcript().size();
        U32 rc = qjcore::SetIOUnitPage1(channel().ch, ctrlId, page.data(),
                                        static_cast<U32>(page.size()));
        std::vector<U8> back;
        ASSERT_EQ(read(ctrlId, 15, 1, 0x10, 32, 1, &back), 0u);
        if (ctrlId == kCtrl0) {
            EXPECT_EQ(rc, 0u);
            EXPECT_EQ(back[18], 0x21);
        } else {
            EXPECT_EQ(rc, 0x4020u);
            EXPECT_NE(back[18], 0x21);
            // The list also holds the requests of the read back above, which does no harm: they
            // are reads and cannot be taken for action 2.
            for (int a : actions(mark))
                EXPECT_NE(a, 2) << "a read-only page is not written";
        }
    }
}

// A page of 16 phys goes back whole, every phy's entry as the caller holds
// it; a caller holding less than the page writes nothing.
TEST_F(Pages, SasIoUnitPage1IsWrittenWhole) {
    Json adapter = itAdapter(0);
    // The page is 20 fixed bytes followed by 16 entries of 12 bytes each, 212 in all.
    adapter["pages"]["15/0x10/1"] = {{"attribute", "changeable"},
                                     {"current", hex(pageBytes(20 + 16 * 12, 3))}};
    start(host(Json::array({adapter})));
    ASSERT_EQ(channel().discover(), 0u);
    std::vector<U8> page;
    // The nominal 32 bytes hold one entry, 20 + 12. The length the adapter declares decides, so
    // the buffer grows to 212.
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &page), 0u);
    ASSERT_EQ(page.size(), 212u);
    page[18] = 0x3C;
    page[211] = 0x5A;  // the last phy's entry
    EXPECT_EQ(qjcore::SetIOUnitPage1(channel().ch, kCtrl0, page.data(),
                                     static_cast<U32>(page.size())),
              0u);
    std::vector<U8> back;
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &back), 0u);
    // The whole page is compared, header included, so bytes dropped or altered anywhere between
    // the two marked ones show as well.
    EXPECT_EQ(back, page);

    page[18] = 0x11;
    const size_t mark = hvksim::transcript().size();
    // The caller offers 32 bytes for a page of 212. The call is refused before the write, and byte
    // 18 keeps 0x3C from the first write rather than taking 0x11.
    EXPECT_EQ(qjcore::SetIOUnitPage1(channel().ch, kCtrl0, page.data(), 32), 0x800Cu);
    for (int a : actions(mark))
        EXPECT_NE(a, 2);
    ASSERT_EQ(read(kCtrl0, 15, 1, 0x10, 32, 1, &back), 0u);
    EXPECT_EQ(back[18], 0x3C);
}

}  // namespace

// ---- the library's page getters ----------------------------------------------------------------

namespace {

// A page whose phy count claims more entries than its length holds.
struct ClampCase {
    // The key is the page's name in the host: type/number, or 15/extended type/number for an
    // extended page.
    const char* key;
    size_t size;
    // Offset of the byte that holds the count, used both to plant the false count and to read the
    // corrected one.
    size_t countAt;
    U8 kept;  // entries the page really holds
    // A plain function pointer, so the lambdas in the table must capture nothing; they bring
    // getters with different parameters to one form.
    U32 (*get)(U32, U8**);
};

// Each page claims 30 entries and the getter must lower that to what fits. SAS IO unit page 0 has
// 16 fixed bytes and 20 per entry, so 56 bytes hold (56 - 16) / 20 = 2.
void clampsCounts() {
    const ClampCase cases[] = {
        {"9/5", 32, 4, 1, [](U32 c, U8** p) { return qjit::GetManufacturingPage5(c, p); }},
        {"9/7", 64, 32, 1, [](U32 c, U8** p) { return qjit::GetManufacturingPage7(c, 1, p); }},
        {"15/0x10/0", 56, 12, 2, [](U32 c, U8** p) { return qjit::GetSasIOUnitPage0(c, p); }},
        {"15/0x1B/0", 36, 12, 1, [](U32 c, U8** p) { return qjit::GetPcieIOUnitPage0(c, p); }},
    };
    Json adapter = itAdapter(0);
    // All four pages are planted in one adapter before the host starts, so a single start and
    // initialisation serves every case.
    for (const ClampCase& c : cases) {
        std::vector<U8> page(c.size, 0);
        page[c.countAt] = 30;
        adapter["pages"][c.key] = {{"current", hex(page)}};
    }
    startLibraryHost("pages", host(Json::array({adapter})));
    QJ_CTRL_LIST_T list{};
    // The getters take a controller id and no channel, so the library has to be initialised before
    // the first of them is called.
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    for (const ClampCase& c : cases) {
        // Allocated at the page's full size and from the heap, as the getter receives the
        // pointer's address and may replace the block.
        U8* buf = static_cast<U8*>(std::calloc(1, c.size));
        ASSERT_EQ(c.get(kCtrl0, &buf), 0u) << c.key;
        EXPECT_EQ(buf[c.countAt], c.kept) << c.key;
        std::free(buf);
    }
    endIsolatedCase();
}

// Run isolated because initialising the library sets up state that belongs to the process and
// would reach other tests.
TEST(PagesGetters, APhyCountIsKeptToTheEntriesThePageHolds) { QJ_ISOLATED(clampsCounts()); }

}  // namespace

namespace {

// A page read that does not arrive whole is refused with 0x8111 and kept
// nowhere: read again once the adapter answers whole, it is sent again.
TEST_F(Pages, APageNotReadWholeIsRefusedAndKeptNowhere) {
    // shortData is the number of page bytes that arrive. The cuts run from nothing through the
    // header and the middle to a single missing byte, since each leaves a different part of the
    // buffer unwritten.
    const char* const kCuts[] = {
        R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"shortData":0})",
        R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"shortData":3})",   // the header cut
        R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"shortData":8})",
        R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"shortData":38})",  // half
        R"({"kind":"mpi","function":4,"pageKey":"9/0","action":1,"shortData":75})",  // all but its last byte
        R"({"kind":"mpi","function":4,"pageKey":"9/0","hostile":true})",             // claims more than it holds
        R"({"kind":"mpi","function":4,"pageKey":"15/0x10/0","action":1,"shortData":20})",
    };
    startTwo();
    for (const char* cut : kCuts) {
        SCOPED_TRACE(cut);
        // The fault's own text decides which page is read, so a new line in the table needs no
        // second entry here as long as it names one of these two pages.
        const bool ioUnit = std::strstr(cut, "15/0x10/0") != nullptr;
        const U8 type = ioUnit ? 15 : 9;
        const U8 ext = ioUnit ? 0x10 : 0;
        const U32 nominal = ioUnit ? 36 : 76;
        hvksim::clearFaults();
        hvksim::injectFault(cut);
        // Without this the page read whole in the previous round would answer, and the injected
        // cut would not be met.
        qjcore::QJDropAllReads(channel().ch);
        std::vector<U8> page;
        EXPECT_EQ(read(kCtrl1, type, 0, ext, nominal, 1, &page), U32(QJ_STATUS_INVALID_CONFIG_PAGE));
        hvksim::clearFaults();
        const size_t mark = hvksim::transcript().size();
        // Nothing is dropped before this second read, on purpose: had the cut read been kept, it
        // would answer here and no request would follow the mark.
        ASSERT_EQ(read(kCtrl1, type, 0, ext, nominal, 1, &page), 0u);
        EXPECT_FALSE(configs(mark).empty()) << "answered from a cut read";
        const std::vector<U8> want = ioUnit ? ioUnitPage0() : pageBytes(76);
        // The sizes must be known to agree first, because std::equal below walks the page by the
        // length of the expected bytes.
        ASSERT_EQ(page.size(), want.size());
        EXPECT_TRUE(std::equal(want.begin() + 8, want.end(), page.begin() + 8));
    }
}

// A whole page costs one request; one that ends in the first fill by chance
// is asked once more and read whole.
TEST_F(Pages, APageEndingInTheFillIsAskedOnceMoreAndReadWhole) {
    Json adapter = itAdapter(0);
    // Bytes count up from the seed, so byte 75, the last of 76, becomes (0xA5 - 75) + 75 = 0xA5.
    // That is the fill the buffer holds before a read, so a whole page looks as if its last byte
    // had not arrived.
    std::vector<U8> man0 = pageBytes(76, static_cast<U8>(0xA5 - 75));
    adapter["pages"]["9/0"]["current"] = hex(man0);
    start(host(Json::array({adapter})));
    ASSERT_EQ(channel().discover(), 0u);
    // This read settles the length beforehand; otherwise the count below would also contain the
    // header request, action 0.
    ASSERT_EQ(read(kCtrl0, 9, 0, 0, 76, 1), 0u);  // the length is known from here on
    qjcore::QJDropAllReads(channel().ch);
    const size_t mark = hvksim::transcript().size();
    std::vector<U8> page;
    ASSERT_EQ(read(kCtrl0, 9, 0, 0, 76, 1, &page), 0u);
    // Two reads and no more: the first ends in the fill and is in doubt, and the second settles
    // it.
    EXPECT_EQ(actions(mark), std::vector<int>({1, 1}));
    ASSERT_EQ(page.size(), 76u);
    EXPECT_EQ(page.back(), 0xA5);
    EXPECT_EQ(std::memcmp(page.data() + 8, man0.data() + 8, 68), 0);
}

// The judgement itself, on the reply's header and the data as they stand.
TEST(PageJudgement, TheDataIsJudgedAgainstTheHeaderTheReplyCarries) {
    // The fill marks bytes that were not delivered. A last declared byte still equal to it is the
    // sign of a cut page.
    constexpr U8 kFill = 0xA5;
    struct Case {
        const char* what;
        U8 type, number, ext;
        // All three are in bytes: what the reply's header says the page holds, what the caller
        // made room for, and what reached the buffer.
        U32 declared, asked, delivered;
        qjcore::QJPageVerdict verdict;
    };
    using V = qjcore::QJPageVerdict;
    // The end that counts is the declared one: 24 bytes read into an area of 40 are whole although
    // the rest is still fill. A page can also arrive complete and be refused, when it declares
    // less than its header or its fixed part needs, or more than was asked for.
    const Case cases[] = {
        {"whole", 9, 0, 0, 76, 76, 76, V::Whole},
        {"whole, read in a larger area", 9, 30, 0, 24, 40, 24, V::Whole},
        {"its last byte missing", 9, 0, 0, 76, 76, 75, V::LooksCut},
        {"its header missing", 9, 0, 0, 76, 76, 2, V::LooksCut},
        {"an extended page cut in its header", 15, 0, 0x16, 56, 56, 6, V::LooksCut},
        {"declares no header", 9, 30, 0, 0, 40, 0, V::NoHeader},
        {"an extended page declaring 4 bytes", 15, 1, 0x10, 4, 32, 4, V::NoHeader},
        {"a volume page declaring 12 bytes", 8, 0, 0, 12, 44, 12, V::ShortOfFixedPart},
        {"the configuration page declaring 4 words", 15, 0, 0x16, 16, 56, 16, V::ShortOfFixedPart},
        {"longer than the length read", 0, 7, 0, 64, 40, 40, V::Longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool extended = c.type == 15;
        KX_MPI2_CONFIG_REQUEST_MSG req{};
        req.Header.PageType = c.type;
        req.Header.PageNumber = c.number;
        req.ExtPageType = c.ext;
        std::vector<U8> reply(64, 0);
        // The page header sits at offset 20 of the reply, its length byte in words: 76 bytes are
        // 19. An extended page leaves that byte 0 and gives its length in the 16-bit field at
        // offset 4.
        reply[20 + 1] = extended ? 0 : static_cast<U8>(c.declared / 4);
        reply[20 + 2] = c.number;
        reply[20 + 3] = c.type;
        if (extended) {
            put<U16>(reply, 4, static_cast<U16>(c.declared / 4));
            reply[6] = c.ext;
        }
        // The page as the adapter holds it: its header, then counting bytes.
        std::vector<U8> page(std::max(c.declared, 8u), 0);
        std::memcpy(page.data(), reply.data() + 20, 4);
        if (extended) {
            put<U16>(page, 4, static_cast<U16>(c.declared / 4));
            page[6] = c.ext;
        }
        // The longest page is 76 bytes, so the counting bytes end at 75 and do not reach the fill
        // value 0xA5; a whole page here cannot be mistaken for a cut one.
        for (size_t i = 8; i < page.size(); ++i)
            page[i] = static_cast<U8>(i);
        std::vector<U8> data(c.asked, kFill);
        // Copies just what the case delivers and leaves the fill behind it. With 75 of 76 bytes
        // delivered, byte 75 still reads 0xA5 and the verdict is LooksCut.
        std::memcpy(data.data(), page.data(), std::min<size_t>(c.delivered, c.asked));
        EXPECT_EQ(qjcore::QJJudgePage(reply.data(), data.data(), c.asked, kFill, req), c.verdict);
    }
}

}  // namespace

namespace {

// A facts reply that arrives cut (its status word, or only its last bytes,
// missing) is no answer: 0x8017, and kept nowhere.
TEST_F(Pages, AFactsReplyCutShortIsNoAnswer) {
    startTwo();
    // The cuts fall at the very start, before the status, and near the end of the longer reply, so
    // a check of the first bytes alone would not pass them all.
    for (const int cut : {0, 8, 20, 60}) {
        SCOPED_TRACE(cut);
        for (const int function : {3, 5}) {
            const int size = function == 3 ? sizeof(KX_MPI2_IOC_FACTS_REPLY_MSG) : sizeof(KX_MPI2_PORT_FACTS_REPLY_MSG);
            // A cut at or beyond the reply's size would remove nothing, and the call would rightly
            // succeed.
            if (cut >= size)
                continue;
            hvksim::clearFaults();
            hvksim::injectFault(R"({"kind":"mpi","function":)" + std::to_string(function) + R"(,"shortData":)" +
                                std::to_string(cut) + "}");
            // Facts are kept like pages are, so the answer from the round before has to go first
            // or the fault would not be met.
            qjcore::QJDropAllReads(channel().ch);
            KX_MPI2_IOC_FACTS_REPLY_MSG ioc{};
            KX_MPI2_PORT_FACTS_REPLY_MSG port{};
            const U32 rc = function == 3 ? qjcore::GetIOCFacts(channel().ch, kCtrl0, &ioc)
                                         : qjcore::GetPortFacts(channel().ch, kCtrl0, &port);
            EXPECT_EQ(rc, U32(QJ_STATUS_OS_CMD_FAILED)) << function;
            hvksim::clearFaults();
            const size_t mark = hvksim::transcript().size();
            ASSERT_EQ(function == 3 ? qjcore::GetIOCFacts(channel().ch, kCtrl0, &ioc)
                                    : qjcore::GetPortFacts(channel().ch, kCtrl0, &port),
                      0u);
            // Exactly one request must follow the mark: none would mean the cut reply had been
            // kept, and the drop is left out before this call so that it would show.
            EXPECT_EQ(lines({{"kind", "mpi"}, {"function", function == 3 ? "0x03" : "0x05"}}, mark).size(), 1u)
                << "answered from a cut reply";
        }
    }
}

}  // namespace
