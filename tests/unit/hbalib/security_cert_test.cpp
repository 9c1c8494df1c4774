// The certificate-slot commands of the library: the TOOLBOX request each
// slot record becomes (its bytes as the stand-in saw them), the checks that
// send nothing, and the adapter's answers as the library hands them back.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "tests/unit/hbalib/phy_fixture.h"

using namespace phy_test;

namespace {

// Drives the three certificate-slot opcodes through the library against a simulated adapter and
// compares what went out with what came back. A case builds the adapter with startSecurityAdapter,
// notes the transcript position, issues a command, then reads the TOOLBOX lines recorded from that
// position on. Requests are compared with bytes laid out independently by request(), while results
// are checked in the caller's own record. Adapter state matters within a case: an export leaves a
// request waiting that a later import or export of slot 0 runs into, so each case has its own
// process.
constexpr U32 kExport = 0x01300100, kImport = 0x01300200, kSlotMgmt = 0x01300300;
constexpr U32 kSecurityPageBytes = 4264;

std::vector<U8> slotPage(U8 slot, U8 flags) {
    std::vector<U8> b(kSecurityPageBytes, 0);
    b[9] = slot;
    b[12] = flags;
    if (flags & 0x04) {
        // Flag 0x04 goes with certificate bytes: the length 4 stored at offset 10 has to match the
        // four bytes placed from offset 168. With flags 0x00 both stay zero and the slot reads as
        // empty.
        put<U16>(b, 10, 4);
        b[168] = 0x30, b[169] = 0x02, b[170] = 0x04, b[171] = 0x00;
    }
    return b;
}

// One slot group of two slots (asymmetric 0x10, hash 0x02): slot 0 empty,
// slot 1 sealed; `spdm` is the adapter's certificate-slot member.
void startSecurityAdapter(const Json& spdm = Json::object()) {
    std::vector<U8> p50(176, 0);
    p50[8] = 1, p50[9] = 2, p50[12] = 1;
    // The same two algorithm values that csrRecord puts in its requests, so an export is not
    // turned down over its algorithms.
    put<U32>(p50, 16, 0x10);
    put<U32>(p50, 20, 0x02);
    // Each slot is a separate instance of the page, with the slot number in the low digit of its
    // key. Current and nvram copies start out identical. Flags 0x05 give slot 1 both the sealed
    // bit 0x01 and the certificate bit 0x04.
    Json pages = {
        {"15/0x1A/50", {{"current", hex(p50)}}},
        {"15/0x1F/0",
         {{"instances",
           {{"0x10000000", {{"current", hex(slotPage(0, 0x00))}, {"nvram", hex(slotPage(0, 0x00))}}},
            {"0x10000001", {{"current", hex(slotPage(1, 0x05))}, {"nvram", hex(slotPage(1, 0x05))}}}}}}},
    };
    Json extra = {{"iocFacts", {{"iocCapabilities", 0x0041285C}}}};
    // An empty argument adds no member at all, so the adapter then behaves by its own defaults
    // instead of by an empty override.
    if (!spdm.empty())
        extra["spdm"] = spdm;
    startAdapter(pages, extra);
}

KX_CTRL_PSEC_CSR_REQ_RES csrRecord(U8 slot, const char* subject) {
    KX_CTRL_PSEC_CSR_REQ_RES r;
    // Clears padding as well as fields, because the tests compare and send this record as raw
    // bytes.
    std::memset(&r, 0, sizeof r);
    r.slot = slot;
    r.csrReq.rBaseAsymAlgo = 0x10;
    r.csrReq.rBaseHashAlgo = 0x02;
    // The length counts the terminator, so "CN=t" gives 5, and the copy below takes the terminator
    // along. The subject may have at most 255 characters, as the field holds 256 bytes.
    r.csrReq.rSubNameLen = static_cast<U16>(std::strlen(subject) + 1);
    std::memcpy(r.csrReq.rSubName, subject, r.csrReq.rSubNameLen);
    return r;
}

// Function 0x17 is the TOOLBOX request. Passing a position taken just before the command keeps
// lines from startup and from earlier commands out of the count.
std::vector<Json> toolboxLines(size_t from) { return lines({{"function", "0x17"}}, from); }

// Copies the object's memory as it lies, so it suits plain records without pointers or
// constructors that matter.
template <class Record>
std::vector<U8> bytesOf(const Record& r) {
    const U8* p = reinterpret_cast<const U8*>(&r);
    return std::vector<U8>(p, p + sizeof r);
}

// The 44 request bytes, zero but for what is named.
std::string request(U8 slot, U8 operation, U32 word10, U32 word14, U8 at20, U8 at21, U32 word24,
                    U32 word28) {
    // The arguments are named after their hexadecimal offsets in the request. Starting from zeros
    // makes the comparison strict: a stray value in a byte not listed here fails the test too.
    std::vector<U8> b(44, 0);
    b[0x00] = 0x09;
    b[0x03] = 0x17;
    b[0x0D] = slot;
    b[0x0E] = operation;
    put<U32>(b, 0x10, word10);
    put<U32>(b, 0x14, word14);
    b[0x20] = at20;
    b[0x21] = at21;
    put<U32>(b, 0x24, word24);
    put<U32>(b, 0x28, word28);
    return hex(b);
}

void requestBytesOfEachCommand() {
    startSecurityAdapter();
    size_t from = transcriptSize();
    KX_CTRL_PSEC_CSR_REQ_RES csr = csrRecord(0, "CN=t");
    ASSERT_EQ(dcmd(kExport, &csr, sizeof csr), 0u);
    std::vector<Json> sent = toolboxLines(from);
    ASSERT_EQ(sent.size(), 1u);
    // The last two words repeat the transfer sizes checked below: 5 bytes go out and 1024, the
    // size of the CSR field, may come in.
    EXPECT_EQ(sent[0]["request"], request(0, 1, 0x10, 0x02, 0x2C, 0x38, 5, 1024));
    EXPECT_EQ(sent[0]["dataOut"], 5) << "the subject's bytes, its terminator included";
    EXPECT_EQ(sent[0]["dataIn"], 1024);
    EXPECT_EQ(sent[0]["msgSize"], 44);
    EXPECT_EQ(sent[0]["timeout"], 180);

    // The sealed flag is bit 0 of the flags byte; the other bits are not sent.
    for (U8 flags : {U8(0xFE), U8(0xFF), U8(0x01), U8(0x00)}) {
        KX_CTRL_PSEC_CER_CHAIN_REQ chain;
        std::memset(&chain, 0, sizeof chain);
        // Writes the flags as one raw byte, so bits without a meaning here can be set too. For
        // 0xFE the expected word is 0xFE & 1 = 0, for 0xFF it is 1.
        std::memcpy(&chain.flags, &flags, 1);
        from = transcriptSize();
        // The returned status is left aside: the chain is all zeros, and this loop is about the
        // request that was sent, not about whether the adapter accepts it.
        dcmd(kImport, &chain, sizeof chain);
        sent = toolboxLines(from);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["request"], request(0, 2, flags & 1, 0, 0x2C, 0, 4096, 0)) << int(flags);
        EXPECT_EQ(sent[0]["dataOut"], 4096);
        EXPECT_EQ(sent[0]["dataIn"], 0);
    }

    KX_CTRL_PSEC_SLOT_MGMT_REQ slot{};
    slot.action = 1;
    from = transcriptSize();
    ASSERT_EQ(dcmd(kSlotMgmt, &slot, sizeof slot), 0u);
    sent = toolboxLines(from);
    ASSERT_EQ(sent.size(), 1u);
    // Invalidation carries no data in either direction, so both sizes and both offset bytes stay
    // zero.
    EXPECT_EQ(sent[0]["request"], request(0, 3, 0xFFFF, 0, 0, 0, 0, 0));
    EXPECT_EQ(sent[0]["dataOut"], 0);
    EXPECT_EQ(sent[0]["dataIn"], 0);
    endIsolatedCase();
}
TEST(SecurityCert, EachCommandIsOneToolboxRequest) { QJ_ISOLATED(requestBytesOfEachCommand()); }

// Records the library refuses before anything is sent; the caller's record
// stays as it was.
struct Refusal {
    // Becomes part of the test's name, where gtest accepts letters, digits and underscores but no
    // spaces.
    const char* name;
    U32 opcode;
    U32 length;  // dataTransferLength
    U32 status;
    // Spoils one thing in an otherwise acceptable call; null when the length alone is the reason
    // for the refusal. It is a plain function pointer, so the lambdas given for it cannot capture.
    void (*change)(std::vector<U8>& record, QJ_DCMD_INPUT_T& input, U32& ctrlId);
};
class SecurityCertRefusals : public ::testing::TestWithParam<Refusal> {};

void refusedBeforeSending(const Refusal& c) {
    startSecurityAdapter();
    // Larger than the biggest record, 4104 bytes, so the lengths in the table stay inside the
    // buffer.
    std::vector<U8> record(4200, 0);
    KX_CTRL_PSEC_CSR_REQ_RES csr = csrRecord(0, "CN=t");
    // The record starts out acceptable for its opcode. Otherwise a zero subject length or a zero
    // action could cause the refusal in place of the fault under test.
    if (c.opcode == kExport)
        std::memcpy(record.data(), &csr, sizeof csr);
    if (c.opcode == kSlotMgmt)
        record[2] = 1;
    QJ_DCMD_INPUT_T input{};
    input.opCode = c.opcode;
    input.dataTransferLength = c.length;
    input.pData = record.data();
    U32 ctrlId = kCtrl;
    // Runs after the input is filled in, so it can replace the pointer, the record's bytes or the
    // controller id.
    if (c.change)
        c.change(record, input, ctrlId);
    // Taken after the change, since the change may itself edit the record; from here on a
    // difference could come only from the library.
    const std::vector<U8> before = record;
    const size_t from = transcriptSize();
    // Goes through the passthrough command directly, because the length, pointer and controller id
    // must reach the library exactly as the case set them.
    EXPECT_EQ(libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, ctrlId, &input, sizeof input), c.status);
    EXPECT_TRUE(toolboxLines(from).empty());
    EXPECT_EQ(record, before);
    endIsolatedCase();
}
TEST_P(SecurityCertRefusals, NothingIsSent) { QJ_ISOLATED(refusedBeforeSending(GetParam())); }

// The short lengths are one byte under the accepted sizes: 1311 against 1312, 4103 against 4104
// and 7 against 8. The other cases pass the full size, so the size check cannot hide the refusal
// they are after. Offset 16 of the export record is the subject length and offset 2 of the slot
// record is the action.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityCertRefusals,
    ::testing::Values(
        Refusal{"ExportShortRecord", kExport, 1311, QJ_STATUS_INVALID_DATA_SIZE, nullptr},
        Refusal{"ImportShortRecord", kImport, 4103, QJ_STATUS_INVALID_DATA_SIZE, nullptr},
        Refusal{"SlotShortRecord", kSlotMgmt, 7, QJ_STATUS_INVALID_DATA_SIZE, nullptr},
        Refusal{"ImportWithoutRecord", kImport, 4104, QJ_STATUS_INVALID_DATA_PTR,
                [](std::vector<U8>&, QJ_DCMD_INPUT_T& in, U32&) { in.pData = nullptr; }},
        Refusal{"UnknownController", kSlotMgmt, 8, QJ_STATUS_INVALID_CTRL,
                [](std::vector<U8>&, QJ_DCMD_INPUT_T&, U32& id) { id = kCtrl | 7; }},
        // The subject field holds 256 bytes: a longer length is refused.
        Refusal{"SubjectPastItsField", kExport, 1312, QJ_STATUS_INVALID_PARAMETER,
                [](std::vector<U8>& r, QJ_DCMD_INPUT_T&, U32&) { put<U16>(r, 16, 257); }},
        // Only action 1 (invalidate) is what the one request does.
        Refusal{"SlotActionNone", kSlotMgmt, 8, QJ_STATUS_INVALID_PARAMETER,
                [](std::vector<U8>& r, QJ_DCMD_INPUT_T&, U32&) { r[2] = 0; }},
        Refusal{"SlotActionTwo", kSlotMgmt, 8, QJ_STATUS_INVALID_PARAMETER,
                [](std::vector<U8>& r, QJ_DCMD_INPUT_T&, U32&) { r[2] = 2; }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

void subjectOfAWholeField() {
    startSecurityAdapter();
    // 255 letters and the terminator make a length of 256, the largest accepted; the refusal table
    // covers 257.
    std::vector<char> subject(256, 'a');
    subject.back() = 0;
    KX_CTRL_PSEC_CSR_REQ_RES csr = csrRecord(0, subject.data());
    ASSERT_EQ(csr.csrReq.rSubNameLen, 256);
    const size_t from = transcriptSize();
    EXPECT_EQ(dcmd(kExport, &csr, sizeof csr), 0u);
    ASSERT_EQ(toolboxLines(from).size(), 1u);
    EXPECT_EQ(toolboxLines(from)[0]["dataOut"], 256);
    endIsolatedCase();
}
TEST(SecurityCert, ASubjectFillingItsFieldIsSent) { QJ_ISOLATED(subjectOfAWholeField()); }

// The CSR comes back with its length; a length past the record's field is
// kept as reported and only the field is filled.
void csrReturned(U32 reported) {
    // Zero means the adapter reports the real length of the CSR it makes; another value overrides
    // the reported length.
    startSecurityAdapter(reported ? Json{{"csrLength", reported}} : Json::object());
    KX_CTRL_PSEC_CSR_REQ_RES csr = csrRecord(0, "CN=Tovrane");
    // The marker 0xEE shows afterwards which bytes the library wrote: a byte that still holds it
    // was not touched.
    std::memset(csr.csrRes.csrData, 0xEE, sizeof csr.csrRes.csrData);
    ASSERT_EQ(dcmd(kExport, &csr, sizeof csr), 0u);
    EXPECT_EQ(csr.csrRes.csrData[0], 0x30) << "a DER sequence";
    if (reported == 0) {
        const U16 made = csr.csrRes.csrDataLen;
        ASSERT_GT(made, 10);
        // Also keeps the index below inside the 1024-byte field, so the bound has to be strict.
        ASSERT_LT(made, 1024);
        EXPECT_EQ(csr.csrRes.csrData[made], 0xEE) << "nothing past the length is copied";
    } else {
        EXPECT_EQ(csr.csrRes.csrDataLen, reported);
        // With 1500 reported, the copy stops at the field's end. The last byte has turned from
        // 0xEE to 0, so the whole field was written, although the length still says 1500.
        EXPECT_EQ(csr.csrRes.csrData[1023], 0) << "1024 bytes copied from the cleared buffer";
    }
    EXPECT_EQ(csr.csrReq.rSubNameLen, 11) << "the request part is left as given";
    endIsolatedCase();
}
TEST(SecurityCert, TheCsrComesBackWithItsLength) { QJ_ISOLATED(csrReturned(0)); }
TEST(SecurityCert, ALongerCsrLengthIsKeptAndOnlyTheFieldFilled) { QJ_ISOLATED(csrReturned(1500)); }

// The adapter's answers: a refusal as 0x4000 + its IOCStatus, a driver that
// leaves the reply unanswered as 0x8017, and the record untouched by both.
struct Answer {
    const char* name;
    U32 opcode;
    const char* fault;  // a rule on the TOOLBOX request, or null
    // Decides the slot of an export as well: slot 0 again when one is waiting, otherwise the
    // sealed slot 1.
    bool exportFirst;   // an export of slot 0 is waiting
    U32 status;
};
class SecurityCertAnswers : public ::testing::TestWithParam<Answer> {};

void answered(const Answer& c) {
    startSecurityAdapter();
    if (c.exportFirst) {
        KX_CTRL_PSEC_CSR_REQ_RES first = csrRecord(0, "CN=first");
        ASSERT_EQ(dcmd(kExport, &first, sizeof first), 0u);
    }
    // Injected after the first export, which would otherwise be hit by the rule and leave nothing
    // waiting.
    if (c.fault)
        hvksim::injectFault(c.fault);
    std::vector<U8> record;
    if (c.opcode == kExport) {
        // Slot 1 is sealed and answers 0xC2, giving 0x40C2. A repeated export of slot 0 answers
        // 0x81, giving 0x4081. Under a no-reply rule the slot plays no part.
        record = bytesOf(csrRecord(c.exportFirst ? 0 : 1, "CN=t"));
    } else if (c.opcode == kImport) {
        record.assign(sizeof(KX_CTRL_PSEC_CER_CHAIN_REQ), 0);
        // The chain begins at byte 8 of the record. With an export waiting, these bytes get past
        // the 0x4080 answer and are refused as a chain with 0x40C0.
        record[8] = 0x30, record[9] = 0x01, record[10] = 0x00;
    } else {
        // A well-formed invalidation, action 1 at byte 2, so the status comes from the injected
        // rule alone.
        record = {0, 0, 1, 0, 0, 0, 0, 0};
    }
    const std::vector<U8> before = record;
    EXPECT_EQ(dcmd(c.opcode, record.data(), U32(record.size())), c.status);
    EXPECT_EQ(record, before);
    endIsolatedCase();
}
TEST_P(SecurityCertAnswers, StatusAndRecordUntouched) { QJ_ISOLATED(answered(GetParam())); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityCertAnswers,
    ::testing::Values(
        Answer{"ExportOfASealedSlot", kExport, nullptr, false, 0x40C2},
        Answer{"SecondExport", kExport, nullptr, true, 0x4081},
        Answer{"ImportWithoutExport", kImport, nullptr, false, 0x4080},
        Answer{"ChainNotValid", kImport, nullptr, true, 0x40C0},
        Answer{"Busy", kSlotMgmt, R"({"function":"0x17","iocStatus":"0x0002"})", false, 0x4002},
        Answer{"ExportUnanswered", kExport, R"({"function":"0x17","noReply":true})", false,
               QJ_STATUS_OS_CMD_FAILED},
        Answer{"ImportUnanswered", kImport, R"({"function":"0x17","noReply":true})", true,
               QJ_STATUS_OS_CMD_FAILED},
        Answer{"SlotManagementUnanswered", kSlotMgmt, R"({"function":"0x17","noReply":true})",
               false, QJ_STATUS_OS_CMD_FAILED}),
    [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

}  // namespace
