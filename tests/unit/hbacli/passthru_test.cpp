// SCSI and NVMe requests to drives behind an HBA: the records as sent, and
// what is taken from the answers, short and over-long ones included.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

using fakehba::calls;

// One SCSI request as sent, and the answer a test gives it.
struct Sent {
    // Copied before the answer runs, so a dataSize the answer lowers does not show here; this is
    // the request as it was sent.
    QJ_SCSI_PASSTHRU_T head;
    // Size of the whole record, head and data area together.
    U32 recordBytes;
};

// Answers each SCSI request through `answer` (data area, its size, the
// head); the answer sets how many bytes came back (default: all asked).
struct Drive {
    // Requests in the order they came. Clearing it between two calls lets a test count the second
    // call on its own.
    std::vector<Sent> sent;
    // Looked up at each request, so it may be set or replaced after install(). When empty, the
    // request succeeds and its data area is left as the caller sent it.
    std::function<U32(QJ_SCSI_PASSTHRU_T&, U8* data)> answer;
    // The handler keeps a pointer to this Drive, so the object must stay in place and alive for as
    // long as requests are made.
    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            auto* h = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
            EXPECT_EQ(p->cmdType, QJ_PASSTHRU_CMD_TYPE);
            EXPECT_EQ(p->cmd, QJ_SCSI_PASSTHRU);
            // The data area follows the head directly in one buffer; a record shorter than head
            // plus data would let an answer write past its end.
            EXPECT_EQ(p->dataSize, QJ_SCSI_PASSTHRU_HEAD_SIZE + h->dataSize);
            sent.push_back({*h, p->dataSize});
            return answer ? answer(*h, reinterpret_cast<U8*>(h) + QJ_SCSI_PASSTHRU_HEAD_SIZE) : 0;
        });
    }
};

// Takes cdbLength bytes only, so comparing the vector with an expected one checks the length of
// the command as well as its bytes.
std::vector<U8> cdbOf(const QJ_SCSI_PASSTHRU_T& h) {
    return std::vector<U8>(h.cdb, h.cdb + h.cdbLength);
}

// An interface type and the command it must lead to. An empty cdb means the request is still sent,
// with a command length of 0.
struct InquiryCase {
    const char* name;
    unsigned type;
    std::vector<U8> cdb;
};

class InquiryRequests : public ::testing::TestWithParam<InquiryCase> {};

TEST_P(InquiryRequests, AskTheDriveByItsInterface) {
    const InquiryCase& c = GetParam();
    Drive drive;
    // Each byte holds its position plus one, so 1 at out[0] and 128 at out[127] show that the data
    // was neither shifted nor cut.
    drive.answer = [](QJ_SCSI_PASSTHRU_T&, U8* data) {
        for (int i = 0; i < 128; ++i)
            data[i] = static_cast<U8>(i + 1);
        return 0u;
    };
    drive.install();
    // Two bytes more than the 128 asked for. The 0xEE fill shows a copy that runs over: out[128]
    // must still hold it.
    U8 out[130];
    std::memset(out, 0xEE, sizeof(out));
    // Target 0x109 does not fit in one byte, so an id narrowed to 8 bits on the way would arrive
    // as 0x09 and fail the check below.
    ASSERT_EQ(readInquiryData(15, 2, c.type, 0x109, out, 3), 0);
    ASSERT_EQ(drive.sent.size(), 1u);
    const QJ_SCSI_PASSTHRU_T& h = drive.sent[0].head;
    EXPECT_EQ(h.targetId, 0x109);
    EXPECT_EQ(h.lun, 3);
    EXPECT_EQ(h.cmd, 1);
    EXPECT_EQ(h.dir, QJ_DIR_READ);
    EXPECT_EQ(h.timeout, 6);
    EXPECT_EQ(h.dataSize, 128u);
    EXPECT_EQ(cdbOf(h), c.cdb);
    // The unused tail of the 16-byte command field must be zero, not leftover memory. For the
    // "other" case, with length 0, this covers all 16 bytes.
    for (int i = h.cdbLength; i < 16; ++i)
        EXPECT_EQ(h.cdb[i], 0);
    EXPECT_EQ(calls()[0].param.ctrlId, 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[127], 128);
    EXPECT_EQ(out[128], 0xEE);
}

// SATA drives get ATA PASS-THROUGH (0xA1) carrying IDENTIFY DEVICE (0xEC, byte 9). SAS and NVMe
// drives share a plain INQUIRY whose allocation length, 0x80, is the 128 bytes of the data area.
const InquiryCase kInquiryCases[] = {
    {"sata", 3, {0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0}},
    {"sas", 2, {0x12, 0, 0, 0, 0x80, 0}},
    {"nvme", 5, {0x12, 0, 0, 0, 0x80, 0}},
    {"other", 9, {}},
};
// The case name becomes the end of the test name, so names must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, InquiryRequests, ::testing::ValuesIn(kInquiryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HbaPassThru, ShortAnswerCopiesOnlyTheBytesReceivedAndFailureNothing) {
    Drive drive;
    U32 status = 0;
    // Fills all 128 bytes but reports 36 as received. A copy by the size asked for would put 0x5A
    // at out[36]; a copy by the size received stops at out[35]. The status is captured by
    // reference so that the second half can change it.
    drive.answer = [&](QJ_SCSI_PASSTHRU_T& h, U8* data) {
        std::memset(data, 0x5A, h.dataSize);
        h.dataSize = 36;
        return status;
    };
    drive.install();
    U8 out[128];
    std::memset(out, 0, sizeof(out));
    ASSERT_EQ(readInquiryData(15, 0, 2, 1, out, 0), 0);
    EXPECT_EQ(out[35], 0x5A);
    EXPECT_EQ(out[36], 0);

    // The answer still fills its data area here, so a zero at out[0] shows that nothing is copied
    // once the status is an error. The status itself comes back unchanged.
    status = 0x4045;
    std::memset(out, 0, sizeof(out));
    EXPECT_EQ(readInquiryData(15, 0, 2, 1, out, 0), 0x4045);
    EXPECT_EQ(out[0], 0);
}

TEST(HbaPassThru, SataIdentitySwapsTheBytesOfEachWord) {
    Drive drive;
    drive.answer = [](QJ_SCSI_PASSTHRU_T&, U8* data) {
        // Writes each pair of characters in reverse, as ATA strings are stored: "SE" goes in as
        // 'E', 'S'. The text must have an even length, since the loop steps by two and would
        // otherwise jump over the terminator.
        auto put = [&](size_t at, const char* text) {
            for (size_t i = 0; text[i]; i += 2) {
                data[at + i] = static_cast<U8>(text[i + 1]);
                data[at + i + 1] = static_cast<U8>(text[i]);
            }
        };
        // Byte offsets are twice the ATA word numbers: the serial is at word 10, the firmware at
        // word 23 and the model at word 27.
        put(20, "SERIAL0123456789ABCD");
        put(46, "FW01REV2");
        put(54, "MODEL NUMBER OF A SATA SSD              ");
        return 0u;
    };
    drive.install();
    // Serial 20, model 40 and firmware 8 make 68 characters, plus one byte for the terminator. The
    // model comes before the firmware here, unlike in the drive's record.
    U8 identity[69] = {};
    ASSERT_EQ(getSATAPDRevision(15, 1, 3, 7, identity), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(identity), 68),
              "SERIAL0123456789ABCDMODEL NUMBER OF A SATA SSD              FW01REV2");
    EXPECT_EQ(drive.sent[0].head.cdb[0], 0xA1);
    EXPECT_EQ(drive.sent[0].head.lun, 0);
}

TEST(HbaPassThru, NvmeIdentifyAsksTheControllerStructure) {
    // Filled inside the handler, because the checks on it run after the call has returned.
    QJ_NVME_ENCAPSULATION_T head{};
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        EXPECT_EQ(p->cmd, QJ_NVME_ENCAP_PASSTHRU);
        // 228 bytes more than the 4096 of data asked for.
        EXPECT_EQ(p->dataSize, 4324u);
        auto* h = static_cast<QJ_NVME_ENCAPSULATION_T*>(p->pData);
        head = *h;
        U8* data = static_cast<U8*>(p->pData) + QJ_NVME_ENCAPSULATION_HEAD_SIZE;
        // Byte 24 is where the model number starts in the Identify Controller structure.
        std::memcpy(data + 24, "NVME MODEL", 10);
        return 0;
    });
    // The answer writes bytes 24 to 33 only, so a 0 at out[0] afterwards shows that the rest of
    // the structure was copied over the fill too.
    std::vector<U8> out(4096, 0xEE);
    ASSERT_EQ(getNVMEIdentify(15, 1, 0x21, out.data()), 0);
    EXPECT_EQ(head.targetId, 0x21);
    EXPECT_EQ(head.dir, QJ_DIR_READ);
    EXPECT_EQ(head.timeout, 180);
    EXPECT_EQ(head.encapsulatedCmdLength, 64);
    // Opcode 0x06 is Identify. The low byte of CDW10 selects the structure, and 1 is the
    // controller's rather than a namespace's.
    EXPECT_EQ(head.encapsulatedNVMeCmd[0], 0x06);
    EXPECT_EQ(head.encapsulatedNVMeCmd[40], 0x01);  // CDW10
    EXPECT_EQ(head.encapsulatedNVMeFlags, 0x32);
    EXPECT_EQ(head.dataSize, 4096u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 24, 10), "NVME MODEL");
    EXPECT_EQ(out[0], 0);

    // A refused request must leave the caller's buffer alone: the fill is still there afterwards,
    // and the library's status is returned.
    fakehba::reset([](int, QJ_LIB_CMD_PARAM_T*) -> U32 { return 0x800E; });
    out.assign(4096, 0xEE);
    EXPECT_EQ(getNVMEIdentify(16, 0, 0x21, out.data()), 0x800E);
    EXPECT_EQ(out[0], 0xEE);
}

// A REPORT LUNS list and the peripheral type each LUN's inquiry answers.
struct LunCase {
    const char* name;
    U32 claimedBytes;          // LUN LIST LENGTH of the answers
    std::vector<U8> luns;      // the entries the device holds
    // A LUN past the end of this list answers 0x1F. The value 0xFF is no type but a marker that
    // makes the inquiry fail with 0x4045.
    std::vector<U8> types;     // peripheral type per LUN number (index)
    U32 secondReturns;         // bytes the full answer says came back (0: all)
    int status;
    int lun;                   // lunNo after (starts at 99)
    U32 askedSecond;           // allocation length of the second request
    // INQUIRY requests sent after the two REPORT LUNS, which shows where the walk stopped.
    size_t inquiries;
};

class LunWalk : public ::testing::TestWithParam<LunCase> {};

TEST_P(LunWalk, PicksTheFirstDirectAccessUnit) {
    const LunCase& c = GetParam();
    Drive drive;
    // Plays both commands: REPORT LUNS (0xA0) returns the list, and anything else is taken as an
    // inquiry to the LUN in the head.
    drive.answer = [&](QJ_SCSI_PASSTHRU_T& h, U8* data) -> U32 {
        if (h.cdb[0] == 0xA0) {
            data[0] = static_cast<U8>(c.claimedBytes >> 24);
            data[1] = static_cast<U8>(c.claimedBytes >> 16);
            data[2] = static_cast<U8>(c.claimedBytes >> 8);
            data[3] = static_cast<U8>(c.claimedBytes);
            // Entries are 8 bytes each after an 8-byte header, with the LUN number in byte 1. The
            // bound keeps writes inside the data area: a 16-byte request gets one entry, since the
            // second would land on byte 17.
            for (size_t i = 0; i < c.luns.size() && 8 + i * 8 + 1 < h.dataSize; ++i)
                data[8 + i * 8 + 1] = c.luns[i];
            // The first request asks for exactly 16 bytes, so only the second can be shortened.
            if (h.dataSize > 16 && c.secondReturns)
                h.dataSize = c.secondReturns;
            return 0;
        }
        const U8 type = h.lun < c.types.size() ? c.types[h.lun] : 0x1F;
        if (type == 0xFF)
            return 0x4045;
        data[0] = type;
        return 0;
    };
    drive.install();
    // A number no case lists, so 99 afterwards means that no LUN was stored.
    unsigned char lun = 99;
    EXPECT_EQ(GetPDLunInfo(15, 0, 2, 5, lun), c.status);
    EXPECT_EQ(lun, c.lun);
    // Stops the test here if a request is missing, because sent[0] and sent[1] are read next.
    ASSERT_GE(drive.sent.size(), 2u);
    EXPECT_EQ(cdbOf(drive.sent[0].head),
              (std::vector<U8>{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}));
    EXPECT_EQ(drive.sent[0].head.dataSize, 16u);
    const QJ_SCSI_PASSTHRU_T& second = drive.sent[1].head;
    EXPECT_EQ(second.timeout, 10);
    EXPECT_EQ(second.dataSize, c.askedSecond);
    // The allocation length is big-endian in bytes 6 to 9 and must agree with the data size in the
    // head; if they differed, the drive could be told of more room than there is.
    EXPECT_EQ(U32(second.cdb[6]) << 24 | U32(second.cdb[7]) << 16 | U32(second.cdb[8]) << 8 |
                  second.cdb[9],
              c.askedSecond);
    EXPECT_EQ(drive.sent.size() - 2, c.inquiries);
}

// The second request asks for the claimed length plus the 8-byte header: 16 gives 24, and an empty
// list still gives 8. Type 0 is a disk and ends the walk with its LUN stored. A failed inquiry
// ends it too, and leaves the number of the LUN that failed.
const LunCase kLunCases[] = {
    {"emptyList", 0, {}, {}, 0, 0, 99, 8, 0},
    {"enclosureThenDisk", 16, {0, 1}, {0x0D, 0x00}, 0, 0, 1, 24, 2},
    {"noDirectAccess", 16, {0, 1}, {0x0D, 0x01}, 0, 0, 99, 24, 2},
    {"failedInquiryEndsTheWalk", 24, {0, 1, 2}, {0x0D, 0xFF, 0x00}, 0, 0x4045, 1, 32, 2},
    // A claimed length of 0xFFFFFFF8 would wrap the second request to 0
    // bytes: no more than 256 entries are asked.
    {"hugeLengthIsBounded", 0xFFFFFFF8, {0x0D, 3}, {0x0D, 0x1F, 0x1F, 0x00}, 0, 0, 3, 2056, 2},
    // Entries only from the bytes that came back, however long the list is
    // said to be.
    {"shortAnswerWalksWhatCame", 64, {0, 1, 2, 3}, {0x0D, 0x0D, 0x00, 0x00}, 24, 0, 99, 72, 2},
};
INSTANTIATE_TEST_SUITE_P(Lists, LunWalk, ::testing::ValuesIn(kLunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HbaPassThru, EnclosureSerialNeedsPage80Listed) {
    Drive drive;
    bool listed = true;
    // Page 0x00 lists the supported pages, with their count in byte 3. When 0x80 is not listed,
    // 0x83 takes its place, so the list keeps its length and only the missing entry can change the
    // outcome.
    drive.answer = [&](QJ_SCSI_PASSTHRU_T& h, U8* data) -> U32 {
        if (h.cdb[2] == 0x00) {
            data[3] = 3;
            data[4] = 0x00;
            data[5] = listed ? 0x80 : 0x83;
            data[6] = 0x83;
            return 0;
        }
        data[3] = 6;
        std::memcpy(data + 4, "SN1234", 6);
        return 0;
    };
    drive.install();
    U8 serial[252];
    // Zeroed so that the six characters can be compared as a C string.
    std::memset(serial, 0, sizeof(serial));
    ASSERT_EQ(getEnclSerialNum(0, 15, 9, serial), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(serial), "SN1234");
    ASSERT_EQ(drive.sent.size(), 2u);
    EXPECT_EQ(cdbOf(drive.sent[0].head), (std::vector<U8>{0x12, 1, 0, 0, 0x20, 0, 0, 0, 0, 0}));
    EXPECT_EQ(drive.sent[0].head.dataSize, 32u);
    // The command asks for 0xFC = 252 bytes, the size of the serial buffer, while the data area is
    // 256.
    EXPECT_EQ(cdbOf(drive.sent[1].head), (std::vector<U8>{0x12, 1, 0x80, 0, 0xFC, 0}));
    EXPECT_EQ(drive.sent[1].head.dataSize, 256u);
    EXPECT_EQ(drive.sent[1].head.timeout, 10);

    // Without page 0x80 in the list, the call ends with -1 after the first request and never asks
    // for the serial.
    listed = false;
    drive.sent.clear();
    EXPECT_EQ(getEnclSerialNum(0, 15, 9, serial), -1);
    EXPECT_EQ(drive.sent.size(), 1u);
}

TEST(HbaPassThru, ExpanderPsocVersionIsZeroedThenRead) {
    Drive drive;
    U32 status = 0;
    drive.answer = [&](QJ_SCSI_PASSTHRU_T&, U8* data) -> U32 {
        data[0] = 0x12;
        data[15] = 0x34;
        return status;
    };
    drive.install();
    U8 version[16];
    std::memset(version, 0xEE, sizeof(version));
    // The answer sets the first and last of the 16 bytes, so both ends of the copy are checked.
    // The command carries the same size, 0x10, in byte 8.
    ASSERT_EQ(getExpanderPsocVersion(1, 15, 4, version), 0);
    EXPECT_EQ(version[0], 0x12);
    EXPECT_EQ(version[15], 0x34);
    EXPECT_EQ(cdbOf(drive.sent[0].head),
              (std::vector<U8>{0x3C, 0x01, 0x05, 0, 0, 0, 0, 0, 0x10, 0}));
    // The answer writes 0x12 even when it fails. A 0 at version[0] therefore shows two things: the
    // 0xEE fill was cleared, and the failed data was not copied.
    status = 0x8111;
    std::memset(version, 0xEE, sizeof(version));
    EXPECT_EQ(getExpanderPsocVersion(1, 15, 4, version), 0x8111);
    EXPECT_EQ(version[0], 0);
}

// A VPD page 0x83 answer and the name taken from it.
struct WwnCase {
    const char* name;
    U8 interfaceType;
    std::vector<U8> page;  // from byte 0; the rest of the 255 bytes zero
    // In these cases it is the identifier length of the last whole descriptor walked, whether or
    // not a name was taken from it, and 0 where the page is not used.
    int result;
    const char* wwn;       // "" for the buffer untouched ("~" kept)
};

class WorldWideName : public ::testing::TestWithParam<WwnCase> {};

TEST_P(WorldWideName, IsTakenFromWholeDescriptorsOnly) {
    const WwnCase& c = GetParam();
    QjItCtrlId id(4, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
    id.setControllerType(ControllerId::LIB_KIND_IT);
    // Controllers are released through deleteSelf(), so a plain unique_ptr with its default delete
    // would not do.
    struct Deleter {
        void operator()(Controller* ctrl) const { ctrl->deleteSelf(); }
    };
    std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
    Drive drive;
    drive.answer = [&](QJ_SCSI_PASSTHRU_T& h, U8* data) {
        // The command asks for 0x80 = 128 bytes although the data area has room for 255.
        EXPECT_EQ(cdbOf(h), (std::vector<U8>{0x12, 0x01, 0x83, 0x00, 0x80, 0x00}));
        EXPECT_EQ(h.cmd, 0);
        EXPECT_EQ(h.timeout, 0);
        EXPECT_EQ(h.dataSize, 255u);
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes. The cap is the size of the data area.
        if (!c.page.empty())
            std::memcpy(data, c.page.data(), std::min<size_t>(c.page.size(), 255));
        return 0u;
    };
    drive.install();
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    pd.ref.deviceId = 0x10A;
    pd.interfaceType = c.interfaceType;
    // The drive record has an identifier of its own, 0x50 to 0x57, unlike any in the answers, so
    // the result tells which source was used.
    for (int i = 0; i < 8; ++i)
        pd.vpdPage83[8 + i] = static_cast<U8>(0x50 + i);
    char wwn[600];
    std::memset(wwn, 0, sizeof(wwn));
    // An untouched buffer reads as "~", which keeps apart a name never written and an empty one.
    wwn[0] = '~';
    EXPECT_EQ(getWWN(controller.get(), pd, reinterpret_cast<U8*>(wwn), 0), c.result);
    EXPECT_STREQ(wwn, *c.wwn ? c.wwn : "~");
    // The page is requested once for every interface type, even for those whose name does not come
    // from it.
    ASSERT_EQ(drive.sent.size(), 1u);
    EXPECT_EQ(drive.sent[0].head.targetId, 0x10A);
}

// Builds a page from whole descriptors behind the 4-byte header. With claimed left at -1 the
// length field is the true one; any other value lets the page lie about its size.
std::vector<U8> vpd83(std::vector<std::vector<U8>> descriptors, int claimed = -1) {
    std::vector<U8> page = {0, 0x83, 0, 0};
    for (const auto& d : descriptors)
        page.insert(page.end(), d.begin(), d.end());
    const size_t length = claimed >= 0 ? static_cast<size_t>(claimed) : page.size() - 4;
    page[2] = static_cast<U8>(length >> 8);
    page[3] = static_cast<U8>(length);
    return page;
}
// A binary NAA identifier of 8 bytes, given as 16 hex digits when it is the one taken.
const std::vector<U8> kNaa = {0x01, 0x03, 0x00, 0x08, 0x50, 0x00, 0xC5, 0x00,
                              0x12, 0x34, 0x56, 0x78};
// A SCSI name string of 12 bytes: the prefix "naa.", seven characters and a terminator. The name
// taken starts after the four prefix characters.
const std::vector<U8> kName1 = {0x03, 0x08, 0x00, 0x0C, 'n', 'a', 'a', '.',
                                'A', 'B', 'C', 'D', 'E', 'F', '1', 0};
const std::vector<U8> kName2 = {0x03, 0x08, 0x00, 0x08, 'e', 'u', 'i', '.', 'X', 'Y', 'Z', 0};
// Two bytes, less than the four of a prefix, so there is no name to take.
const std::vector<U8> kShortName = {0x03, 0x08, 0x00, 0x02, 'n', 'a'};

// A vendor-specific descriptor of 112 bytes, so the next starts at byte 120.
std::vector<U8> filler112() {
    std::vector<U8> d(116, 0);
    d[1] = 0x00;
    d[3] = 112;
    return d;
}
// Objects at namespace scope are built from top to bottom within a file, so the descriptors must
// stay above kWwnCases, which copies them.
const std::vector<U8> kFiller112 = filler112();

std::vector<U8> cut(std::vector<U8> page, size_t size) {
    page.resize(size);
    return page;
}

// Among several names on a SAS page the last one wins. In the cut page, the second descriptor
// starts at byte 120 and claims 32 bytes, so it would end at 156, beyond the 128 asked for; the
// walk stops with 112, the length of the filler.
const WwnCase kWwnCases[] = {
    {"sasName", 2, vpd83({kNaa, kName1}), 12, "ABCDEF1"},
    {"sasSecondNameWins", 2, vpd83({kName1, kName2}), 8, "XYZ"},
    {"sasWithoutName", 2, vpd83({kNaa}), 8, ""},
    {"sasShortNameSkipped", 2, vpd83({kShortName}), 2, ""},
    {"nvmeNaaAsHex", 5, vpd83({kName1, kNaa}), 8, "5000C50012345678"},
    // The page claims 0x1F0 bytes: a descriptor running past the 128 held
    // is not read.
    {"descriptorPastTheBytesHeld", 2,
     cut(vpd83({kFiller112, {0x03, 0x08, 0x00, 0x20, 'n', 'a', 'a', '.', 'Q'}},
               0x1F0),
         128),
     112, ""},
    {"sataFromTheRecord", 3, {}, 0, "5051525354555657"},
    {"otherInterfaceUntouched", 6, vpd83({kName1}), 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Pages, WorldWideName, ::testing::ValuesIn(kWwnCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
