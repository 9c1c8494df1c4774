// The SCSI retry rules against a drive that answers with sense, busy or an
// underrun, with and without the retry settings, counted on the transcript
// and timed on the stand-in's virtual clock; the SATA status FIS and the
// firmware-download preparation (each case in a process of its own).
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/core/QjPassThruExec.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"
#include "hbalib/src/common/source/ItTransport.h"

using namespace transport_test;

namespace {

constexpr U32 kCtrl0 = 0x05000000;
constexpr U64 kExpanderAddress = 0x500062B20A5C487FULL;

// The adapter with a SAS drive at handle 9, a SATA drive at 0x109 and an
// expander, and
// the library's settings file given `settings` before initialisation.
void start(const char* settings, const char* senseFormat = "fixed") {
    Json a = itAdapter(0);
    a["targets"] = {{"0x0009", {{"kind", "sas"}, {"senseFormat", senseFormat}}},
                    {"0x0109", {{"kind", "sata"}}}};
    std::vector<U8> expander(64, 0);
    put<U64>(expander, 12, kExpanderAddress);
    put<U16>(expander, 24, 0x0011);
    expander[32] = 2;
    a["pages"]["15/0x11/0"] = {{"instances", {{"0x0011", {{"current", hex(expander)}}}}}};
    startLibraryHost("sense", host(Json::array({a})));
    std::ofstream("corbelixconfit.ini", std::ios::app) << settings;
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

struct SenseCase {
    const char* name;
    const char* settings;
    const char* senseFormat;
    U8 opcode;  // TEST UNIT READY or INQUIRY (the target answers both GOOD)
    const char* fault;
    U32 status;
    size_t sends;
    U64 pausedMs;
    U8 senseByte0;  // the record's sense: its response code (0: none copied)
    U8 senseKey;    // and its key
};

#define NOT_READY(times) R"({"kind":"mpi","function":0,"sense":"02/04/01")" times "}"
const SenseCase kSenseCases[] = {
    // INQUIRY keeps its own limit: none by default, three more with the setting.
    {"inquiryNotReady", "", "fixed", 0x12, NOT_READY(""), 0x404C, 1, 0, 0x70, 2},
    {"inquiryNotReadyRetried", "SCSI_INQ_COMMAND_RETRY_COUNT=3\n", "fixed", 0x12, NOT_READY(""),
     0x404C, 4, 3000, 0x70, 2},
    // The sense of the last failed attempt stays in the record.
    {"inquiryBecomesReady", "SCSI_INQ_COMMAND_RETRY_COUNT=3\n", "fixed", 0x12,
     NOT_READY(R"(,"times":2)"), 0, 3, 2000, 0x70, 2},
    // Other commands are asked 20 more times by default, a second apart.
    {"notReady", "", "fixed", 0x00, NOT_READY(""), 0x404C, 21, 20000, 0x70, 2},
    {"notReadyWithSetting", "SCSI_COMMAND_RETRY_COUNT=2\n", "fixed", 0x00, NOT_READY(""), 0x404C, 3,
     2000, 0x70, 2},
    {"becomesReady", "", "fixed", 0x00, NOT_READY(R"(,"times":5)"), 0, 6, 5000, 0x70, 2},
    {"descriptorBecomesReady", "", "descriptor", 0x00, NOT_READY(R"(,"times":1)"), 0, 2, 1000, 0x72,
     2},
    {"descriptorNotReady", "", "descriptor", 0x00, NOT_READY(""), 0x404C, 21, 20000, 0x72, 2},
    // A reset on the drive, and the unit attention of changed parameters.
    {"powerOnReset", "", "fixed", 0x00,
     R"({"kind":"mpi","function":0,"sense":"06/29/00","times":1})", 0, 2, 1000, 0x70, 6},
    {"parametersChanged", "", "fixed", 0x00,
     R"({"kind":"mpi","function":0,"sense":"06/2A/10","times":1})", 0, 2, 1000, 0x70, 6},
    // Sense that asks for nothing again, and sense of no known format.
    {"illegalRequest", "", "fixed", 0x00, R"({"kind":"mpi","function":0,"sense":"05/24/00"})",
     0x404C, 1, 0, 0x70, 5},
    {"unknownFormat", "", "fixed", 0x00,
     R"({"kind":"mpi","function":0,"sense":"02/04/01","senseCode":"0x7F"})", 0x404C, 1, 0, 0x7F, 0},
    // CHECK CONDITION whose sense was lost: the data cannot be trusted.
    {"noAutosense", "", "fixed", 0x00, R"({"kind":"mpi","function":0,"noAutosense":true})", 0x404C,
     1, 0, 0, 0},
    // A busy drive is asked three more times, without pauses, as far as the
    // command's limit allows.
    {"busy", "", "fixed", 0x00, R"({"kind":"mpi","function":0,"scsiStatus":8})", 0x4000, 4, 0, 0,
     0},
    {"inquiryTaskSetFull", "", "fixed", 0x12, R"({"kind":"mpi","function":0,"scsiStatus":"0x28"})",
     0x4000, 1, 0, 0, 0},
};

struct Scsi {
    std::vector<U8> bytes;
    Scsi(U8 opcode, U32 data) : bytes(sizeof(QJ_SCSI_PASSTHRU_T) + data) {
        head().targetId = 9;
        head().cmd = QJ_CMD_OP_PD_SCSI;
        head().dir = data ? QJ_DIR_READ : QJ_DIR_NONE;
        head().cdbLength = 6;
        head().cdb[0] = opcode;
        head().cdb[3] = static_cast<U8>(data >> 8);
        head().cdb[4] = static_cast<U8>(data);
        head().dataSize = data;
        head().timeout = 10;
    }
    QJ_SCSI_PASSTHRU_T& head() { return *reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.data()); }
};

void senseRetries(const SenseCase& c) {
    start(c.settings, c.senseFormat);
    hvksim::injectFault(c.fault);
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjit::ItChannel());
    const size_t mark = hvksim::transcript().size();
    const uint64_t before = hvksim::clockMs();
    Scsi s(c.opcode, c.opcode == 0x12 ? 96 : 0);
    EXPECT_EQ(qjit::FireScsiCmd(kCtrl0, &s.head()), c.status);
    EXPECT_EQ(lines({{"kind", "mpi"}, {"function", "0x00"}}, mark).size(), c.sends);
    EXPECT_EQ(hvksim::clockMs() - before, c.pausedMs);
    const U8* sense = s.head().pRequestSenseData;
    EXPECT_EQ(sense[0], c.senseByte0);
    if (c.senseByte0 == 0x70) {
        EXPECT_EQ(sense[2] & 0x0F, c.senseKey);
    }
    if (c.senseByte0 == 0x72) {
        EXPECT_EQ(sense[1] & 0x0F, c.senseKey);
    }
    endIsolatedCase();
}
class PassThruSense : public ::testing::TestWithParam<SenseCase> {};
TEST_P(PassThruSense, RetriesAndResult) {
    QJ_ISOLATED(senseRetries(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Answers, PassThruSense, ::testing::ValuesIn(kSenseCases),
                         [](const ::testing::TestParamInfo<SenseCase>& i) {
                             return std::string(i.param.name);
                         });

// A read that gets less than it asked: the count moved becomes dataSize,
// whether the drive had less to give or the adapter stopped early.
void underruns() {
    start("");
    struct Case {
        const char* fault;
        U32 asked, moved;
    };
    const Case cases[] = {
        {nullptr, 512, 96},
        {R"({"kind":"mpi","function":0,"iocStatus":"0x0045","transferCount":64})", 512, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        hvksim::clearFaults();
        if (c.fault) {
            hvksim::injectFault(c.fault);
            // Sent again, not answered from the reads the run made before it.
            qjcore::QJDropAllReads(qjit::ItChannel());
        }
        Scsi s(0x12, c.asked);
        EXPECT_EQ(qjit::FireScsiCmd(kCtrl0, &s.head()), 0u);
        EXPECT_EQ(s.head().dataSize, c.moved);
        EXPECT_EQ(s.bytes[sizeof(QJ_SCSI_PASSTHRU_T) + 8], 'Z') << "the vendor text arrived";
    }
    endIsolatedCase();
}
TEST(PassThruSense, UnderrunsReportTheCountMoved) {
    QJ_ISOLATED(underruns());
}

// The status FIS of a SATA command: at most the 28 bytes the reply holds
// from it, the data behind the whole area the record asked for.
void sataStatusFis() {
    start("");
    for (U32 fisLength : {20u, 40u}) {
        SCOPED_TRACE(fisLength);
        std::vector<U8> rec(sizeof(QJ_STP_PASSTHRU_T) + fisLength + 512, 0xEE);
        auto* t = reinterpret_cast<QJ_STP_PASSTHRU_T*>(rec.data());
        std::memset(t, 0, sizeof *t);
        t->targetId = 0x09;
        t->dir = QJ_DIR_READ;
        t->stpFlags = 0x0004;  // read
        t->fisResponseLen = fisLength;
        t->dataLen = 512;
        t->fis[0] = 0x8027;  // host-to-device register FIS with its command bit

        reinterpret_cast<U8*>(t->fis)[2] = 0xEC;
        ASSERT_EQ(qjit::FireSATACmd(kCtrl0, t, 0x109), 0u);
        const U8* fis = rec.data() + sizeof *t;
        EXPECT_EQ(fis[0], 0x34) << "a device-to-host register FIS";
        for (U32 i = 28; i < fisLength; ++i)
            EXPECT_EQ(fis[i], 0xEE) << "byte " << i << " lies past the reply";
        const U8* identify = fis + fisLength;
        EXPECT_EQ(identify[0], 0x40) << "IDENTIFY word 0 behind the area asked for";
    }
    endIsolatedCase();
}
TEST(PassThruSense, SataStatusFisIsHeldToTheReply) {
    QJ_ISOLATED(sataStatusFis());
}

// SMP frames to the expander: REPORT GENERAL's 28-byte response into
// buffers of several sizes, and an address no expander has, whose failure
// comes back in connectionStatus with status 0.
void smpResponses() {
    start("");
    struct Case {
        U64 address;
        U32 room;
        U32 status;
        U8 connectionStatus;
        U32 copied;
    };
    const Case cases[] = {
        {kExpanderAddress, 32, 0, 0, 28},
        {kExpanderAddress, 16, 0x4091, 0, 16},
        {0x5000000000000001ULL, 32, 0, 0x03, 0},  // bad destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const U32 requestLength = 8;
        std::vector<U8> rec(sizeof(QJ_SMP_PASSTHRU_EXT_T) + c.room + requestLength, 0xEE);
        auto* r = reinterpret_cast<QJ_SMP_PASSTHRU_EXT_T*>(rec.data());
        std::memset(r, 0, sizeof *r);
        r->sasAddr = c.address;
        r->timeout = 10;
        r->sasPortNumber = 0xFF;
        r->responseLen = c.room;
        r->requestLen = requestLength;
        U8* request = rec.data() + sizeof *r + c.room;
        std::memset(request, 0, requestLength);
        request[0] = 0x40;  // SMP request frame, REPORT GENERAL
        EXPECT_EQ(
            libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_SMP_PASSTHRU_EXT, kCtrl0, rec.data(), U32(rec.size())),
            c.status);
        EXPECT_EQ(r->connectionStatus, c.connectionStatus);
        const U8* response = rec.data() + sizeof *r;
        if (c.copied) {
            EXPECT_EQ(response[0], 0x41) << "an SMP response frame";
            if (c.copied < c.room) {
                EXPECT_EQ(response[c.copied], 0xEE) << "nothing past the response";
            }
        } else {
            EXPECT_EQ(response[0], 0xEE);
        }
    }
    endIsolatedCase();
}
TEST(PassThruSense, SmpResponsesAndExpanderFailures) {
    QJ_ISOLATED(smpResponses());
}

// Which failed INQUIRY leaves a device list not whole (both libraries build
// their lists by this one judgement): an IOC status of the adapter does, a
// transport failure (no reply, a cut reply, a refused call: 0x8017) and a
// failed allocation do too; a CHECK CONDITION, a bad SCSI status alone or a
// device that is gone does not.
TEST(PassThruSense, AnInquiryTheAdapterFailedFailsTheList) {
    const std::vector<std::pair<U32, bool>> cases = {
        {0x4004, true},  {0x4002, true},  {0x404B, true},  {0x4045, true},  {0x8017, true},
        {0x8015, true},  {0x404C, false}, {0x4043, false}, {0x4000, false}, {0x820C, false},
        {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qjcore::QJInquiryFailsList(c.first), c.second) << std::hex << c.first;
}

}  // namespace
