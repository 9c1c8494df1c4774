// The pass-through commands on an initialised library over the stand-in:
// the records' checks, the MPI requests they become (read back from the
// transcript) and the SCSI retry rules under injected adapter answers. Each
// case runs in a process of its own (the library's exit is final).
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPassThru.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

// Fires SCSI, SATA, SMP and NVMe pass-through records at an initialised library and checks the
// status returned, the MPI requests on the simulated adapter's transcript and, in some cases, the
// bytes left in the caller's buffer. Some cases enter through libCmd, which is told the record's
// length, others call the executors directly. A case body starts the library with startOne, arms
// any faults, takes a transcript mark, sends, and then reads only the lines after that mark.
// Faults and transcript are shared by the whole process, so a body that sends several commands
// must keep them apart itself.
constexpr U32 kCtrl0 = 0x05000000;

// An ASSERT that fails here returns from this function only; the calling case body still runs on,
// with the failure recorded.
void startOne() {
    startLibraryHost("pt", host(Json::array({itAdapter(0)})));
    QJ_CTRL_LIST_T list{};
    ASSERT_EQ(libCmd(QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &list, sizeof list), 0u);
    ASSERT_EQ(list.count, 1u);
}

// A SCSI record with room for `data` bytes behind its head.
struct Scsi {
    // The data lies directly behind the head, so both share one zeroed block. head() casts afresh
    // on each call and no pointer into the vector is stored.
    std::vector<U8> bytes;
    // Only byte 0 of the CDB is set; its address and transfer length stay zero. The size of the
    // transfer is given by dataSize alone.
    explicit Scsi(U32 data, U8 opcode = 0x28, U8 dir = QJ_DIR_READ)
        : bytes(sizeof(QJ_SCSI_PASSTHRU_T) + data) {
        head().targetId = 9;
        head().cmd = QJ_CMD_OP_PD_SCSI;
        head().dir = dir;
        head().cdbLength = 10;
        head().cdb[0] = opcode;
        head().dataSize = data;
        head().timeout = 10;
    }
    QJ_SCSI_PASSTHRU_T& head() { return *reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.data()); }
    // FireScsiCmd gets no record length and so cannot compare dataSize with the block; the
    // constructor keeps the two in step.
    U32 fire() { return qjit::FireScsiCmd(kCtrl0, &head()); }
};

// Function 0x00 is the MPI SCSI IO request. Repeats of one command show up as separate lines,
// which is how sends are counted.
std::vector<Json> scsiRequests(size_t mark) {
    return lines({{"kind", "mpi"}, {"function", "0x00"}}, mark);
}

// How often a SCSI command is sent, and what it ends with, for the adapter's
// answers that the retry rules tell apart.
struct RetryCase {
    const char* name;
    U8 opcode;
    const char* fault;
    // In these rows an adapter status comes back with 0x4000 added, so 0x004B gives 0x404B and
    // 0x0007 gives 0x4007. The exception is 0x0043, the missing device, which becomes 0x820C.
    U32 status;
    // The first attempt counts too: 21 is one send plus 20 repeats, and INQUIRY with its limit of
    // 0 gives 1.
    size_t sends;
};

const RetryCase kRetryCases[] = {
    // Terminated commands are sent again without a pause, up to the limit.
    {"terminated", 0x28, R"({"kind":"mpi","function":0,"iocStatus":"0x004B"})", 0x404B, 21},
    {"externallyTerminated", 0x28, R"({"kind":"mpi","function":0,"iocStatus":"0x004C"})", 0x404C,
     21},
    // INQUIRY keeps its own limit, 0 by default.
    {"inquiryTerminated", 0x12, R"({"kind":"mpi","function":0,"iocStatus":"0x004B"})", 0x404B, 1},
    // A drive that is gone is not asked again.
    {"deviceNotThere", 0x28, R"({"kind":"mpi","function":0,"iocStatus":"0x0043"})", 0x820C, 1},
    // Any other adapter failure is handed back at once.
    {"invalidField", 0x28, R"({"kind":"mpi","function":0,"iocStatus":"0x0007"})", 0x4007, 1},
    // A call the driver fails keeps its status.
    {"driverFails", 0x28, R"({"kind":"mpi","function":0,"errno":"EIO"})", QJ_STATUS_OS_CMD_FAILED,
     1},
};

void scsiRetries() {
    startOne();
    for (const RetryCase& c : kRetryCases) {
        SCOPED_TRACE(c.name);
        // The rows' faults all match the same SCSI request and carry no count, so one left from
        // the row before could answer in place of the new one.
        hvksim::clearFaults();
        hvksim::injectFault(c.fault);
        const size_t mark = hvksim::transcript().size();
        // This is the simulator's clock, not real time, so it can be compared for exact equality
        // after 21 sends.
        const uint64_t before = hvksim::clockMs();
        Scsi s(512, c.opcode);
        EXPECT_EQ(s.fire(), c.status);
        EXPECT_EQ(scsiRequests(mark).size(), c.sends);
        EXPECT_EQ(hvksim::clockMs(), before) << "no pause for these answers";
    }
    endIsolatedCase();
}
TEST(PassThru, ScsiRetryRules) {
    QJ_ISOLATED(scsiRetries());
}

void scsiRequestLayout() {
    startOne();
    // This status is handed back without a retry, so each command below leaves exactly one request
    // to inspect. The fault stays armed for the write and the no-direction command as well.
    hvksim::injectFault(R"({"kind":"mpi","function":0,"iocStatus":"0x0007"})");
    size_t mark = hvksim::transcript().size();
    Scsi s(512);
    s.head().lun = 3;
    s.head().cdbLength = 32;  // only the record's 16 bytes go out
    // Sixteen different values make a shifted, swapped or dropped byte visible. The expected
    // string ends in 16 zero bytes because the request's CDB field is 32 bytes long.
    for (U8 i = 0; i < 16; ++i)
        s.head().cdb[i] = static_cast<U8>(0xA0 + i);
    s.fire();
    std::vector<Json> sent = scsiRequests(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["devHandle"], "0x0009");
    EXPECT_EQ(sent[0]["lun"], 3);
    EXPECT_EQ(sent[0]["dataLength"], 512);
    EXPECT_EQ(sent[0]["dataIn"], 512);
    EXPECT_EQ(sent[0]["dataOut"], 0);
    EXPECT_EQ(sent[0]["msgSize"], 96);
    EXPECT_EQ(sent[0]["cdb"], "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf00000000000000000000000000000000");

    // A write carries the data out; no direction carries nothing.
    mark = hvksim::transcript().size();
    Scsi w(64, 0x2A, QJ_DIR_WRITE);
    w.fire();
    // dataSize is 64 here too, so the zero counts expected below follow from the direction and not
    // from an empty buffer.
    Scsi none(64, 0x00, QJ_DIR_NONE);
    none.fire();
    sent = scsiRequests(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["dataOut"], 64);
    EXPECT_EQ(sent[0]["dataIn"], 0);
    EXPECT_EQ(sent[1]["dataOut"], 0);
    EXPECT_EQ(sent[1]["dataIn"], 0);

    // Both directions at once are refused before anything is sent.
    mark = hvksim::transcript().size();
    Scsi both(64, 0x28, QJ_DIR_BOTH);
    EXPECT_EQ(both.fire(), U32(QJ_STATUS_INVALID_PASSTHRU_DIR));
    EXPECT_TRUE(scsiRequests(mark).empty());
    endIsolatedCase();
}
TEST(PassThru, ScsiRequestLayout) {
    QJ_ISOLATED(scsiRequestLayout());
}

// The library command records: each refusal leaves the adapter unasked.
struct RecordCase {
    const char* name;
    U8 cmd;
    // The size of the fixed head as a literal number, so a change in a record's layout shows up as
    // a failing row.
    U32 headSize;
    U32 dataSize;  // the library record's
    bool nullData;
    // Writes the lengths or the id inside the zeroed record before it is sent; they can then
    // disagree with dataSize, the length given to the library.
    void (*shape)(std::vector<U8>&);
    U32 status;
};

// These lengths need 20 + 512 = 532 bytes behind the head; the row that uses them offers 531.
void stpLengths(std::vector<U8>& b) {
    auto* r = reinterpret_cast<QJ_STP_PASSTHRU_T*>(b.data());
    r->fisResponseLen = 20;
    r->dataLen = 512;
}
// The two frames need 64 + 8 = 72 bytes behind the head, and the row offers 71.
void smpLengths(std::vector<U8>& b) {
    auto* r = reinterpret_cast<QJ_SMP_PASSTHRU_EXT_T*>(b.data());
    r->responseLen = 64;
    r->requestLen = 8;
}
void scsiLength(std::vector<U8>& b) {
    reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(b.data())->dataSize = 4096;
}
void nvmeLength(std::vector<U8>& b) {
    reinterpret_cast<QJ_NVME_ENCAPSULATION_T*>(b.data())->dataSize = 4096;
}
// The record is otherwise complete at 64 bytes, so the lookup of the drive is what refuses it.
void unknownDrive(std::vector<U8>& b) {
    reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(b.data())->targetId = 0x300;
}
void nothing(std::vector<U8>&) {}

// The short rows miss the head by a single byte, such as 63 of 64. The null rows give the full
// head size, so the pointer and not the length decides their status.
const RecordCase kRecordCases[] = {
    {"scsiShort", QJ_SCSI_PASSTHRU, 64, 63, false, nothing, QJ_STATUS_INVALID_DATA_SIZE},
    {"scsiNull", QJ_SCSI_PASSTHRU, 64, 64, true, nothing, QJ_STATUS_INVALID_DATA_PTR},
    {"scsiDataPastRecord", QJ_SCSI_PASSTHRU, 64, 64 + 512, false, scsiLength,
     QJ_STATUS_INVALID_DATA_SIZE},
    {"scsiUnknownDrive", QJ_SCSI_PASSTHRU, 64, 64, false, unknownDrive, QJ_STATUS_DEVICE_NOT_FOUND},
    {"stpShort", QJ_STP_PASSTHRU, 40, 39, false, nothing, QJ_STATUS_INVALID_DATA_SIZE},
    {"stpNull", QJ_STP_PASSTHRU, 40, 40, true, nothing, QJ_STATUS_INVALID_DATA_PTR},
    {"stpDataPastRecord", QJ_STP_PASSTHRU, 40, 40 + 20 + 511, false, stpLengths,
     QJ_STATUS_INVALID_DATA_SIZE},
    {"smpShort", QJ_SMP_PASSTHRU_EXT, 24, 23, false, nothing, QJ_STATUS_INVALID_DATA_SIZE},
    {"smpPlainNull", QJ_SMP_PASSTHRU, 24, 24, true, nothing, QJ_STATUS_INVALID_DATA_PTR},
    {"smpFramesPastRecord", QJ_SMP_PASSTHRU_EXT, 24, 24 + 64 + 7, false, smpLengths,
     QJ_STATUS_INVALID_DATA_SIZE},
    {"nvmeShort", QJ_NVME_ENCAP_PASSTHRU, 228, 227, false, nothing, QJ_STATUS_INVALID_DATA_SIZE},
    {"nvmeDataPastRecord", QJ_NVME_ENCAP_PASSTHRU, 228, 228 + 16, false, nvmeLength,
     QJ_STATUS_INVALID_DATA_SIZE},
};

void recordChecks() {
    startOne();
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        // The buffer is larger than the length the library is told and covers every length a shape
        // function writes, so a check that let a record through would still stay inside it.
        std::vector<U8> record(c.headSize + 4096, 0);
        c.shape(record);
        const size_t mark = hvksim::transcript().size();
        EXPECT_EQ(libCmd(QJ_PASSTHRU_CMD_TYPE, c.cmd, kCtrl0, c.nullData ? nullptr : record.data(),
                         c.dataSize),
                  c.status);
        // No function is given in the filter, so a request of any kind would fail the row, not
        // just the one the record stands for.
        EXPECT_TRUE(lines({{"kind", "mpi"}}, mark).empty());
    }
    endIsolatedCase();
}
TEST(PassThru, RecordsAreCheckedBeforeAnythingIsSent) {
    QJ_ISOLATED(recordChecks());
}

void executorChecks() {
    startOne();
    const size_t mark = hvksim::transcript().size();
    std::vector<U8> nvme(sizeof(QJ_NVME_ENCAPSULATION_T) + 16, 0);
    auto* n = reinterpret_cast<QJ_NVME_ENCAPSULATION_T*>(nvme.data());
    n->dir = QJ_DIR_READ;
    // Each step mends the field refused before and spoils another, so a refusal has one cause. A
    // command length of 129 is refused where 64 passes, and an error response length of 33 where
    // 32 passes.
    n->encapsulatedCmdLength = 129;
    EXPECT_EQ(qjit::FireNVMECmd(kCtrl0, n), U32(QJ_STATUS_INVALID_DATA_SIZE));
    n->encapsulatedCmdLength = 64;
    n->errorResponseAllocationLength = 33;
    EXPECT_EQ(qjit::FireNVMECmd(kCtrl0, n), U32(QJ_STATUS_INVALID_DATA_SIZE));
    n->errorResponseAllocationLength = 32;
    n->dir = QJ_DIR_BOTH;
    EXPECT_EQ(qjit::FireNVMECmd(kCtrl0, n), U32(QJ_STATUS_INVALID_PASSTHRU_DIR));
    std::vector<U8> stp(sizeof(QJ_STP_PASSTHRU_T) + 20, 0);
    auto* t = reinterpret_cast<QJ_STP_PASSTHRU_T*>(stp.data());
    t->dir = QJ_DIR_BOTH;
    t->fisResponseLen = 20;
    EXPECT_EQ(qjit::FireSATACmd(kCtrl0, t, 0x109), U32(QJ_STATUS_INVALID_PASSTHRU_DIR));
    // The direction is valid again, so the refusal that follows comes from the controller id,
    // which is not the one startOne brought up.
    t->dir = QJ_DIR_READ;
    EXPECT_EQ(qjit::FireSATACmd(0x05000007, t, 0x109), U32(QJ_STATUS_INVALID_CTRL));
    EXPECT_TRUE(lines({{"kind", "mpi"}}, mark).empty());
    endIsolatedCase();
}
TEST(PassThru, ExecutorRefusalsSendNothing) {
    QJ_ISOLATED(executorChecks());
}

void stpAndNvmeRequests() {
    startOne();
    // Faults are matched by function number, so both can be armed at once: 0x1C answers the SATA
    // request and 0x33 the NVMe one.
    hvksim::injectFault(R"({"kind":"mpi","function":"0x1C","iocStatus":"0x0007"})");
    hvksim::injectFault(R"({"kind":"mpi","function":"0x33","iocStatus":"0x0007"})");
    const size_t mark = hvksim::transcript().size();
    // The fill of 0xEE is cleared in the head only. The bytes behind it keep the pattern, which
    // shows whether a failed command wrote there.
    std::vector<U8> stp(sizeof(QJ_STP_PASSTHRU_T) + 20 + 512, 0xEE);
    auto* t = reinterpret_cast<QJ_STP_PASSTHRU_T*>(stp.data());
    std::memset(t, 0, sizeof *t);
    t->targetId = 0x09;  // the low byte of the drive's target id
    t->dir = QJ_DIR_READ;
    t->fisResponseLen = 20;
    t->dataLen = 512;
    t->fis[1] = 0xEC;  // IDENTIFY DEVICE in FIS byte 2
    // The full handle goes in as the last argument because the record's byte holds just 0x09; the
    // request must carry 0x0109.
    EXPECT_EQ(qjit::FireSATACmd(kCtrl0, t, 0x109), 0x4007u);
    EXPECT_EQ(stp[sizeof *t], 0xEE) << "a failed command copies nothing back";
    std::vector<U8> nvme(sizeof(QJ_NVME_ENCAPSULATION_T) + 4096, 0);
    auto* n = reinterpret_cast<QJ_NVME_ENCAPSULATION_T*>(nvme.data());
    n->targetId = 0x0A;
    n->dir = QJ_DIR_READ;
    n->encapsulatedCmdLength = 64;
    n->encapsulatedNVMeCmd[0] = 0x06;
    n->errorResponseAllocationLength = 16;
    n->dataSize = 4096;
    EXPECT_EQ(qjit::FireNVMECmd(kCtrl0, n), 0x4007u);
    // Byte 3 of an MPI reply is its function code, so 0x33 here shows that the reply itself
    // arrived. The 16 bytes allowed above are enough to reach it.
    EXPECT_EQ(n->encapsulatedMsgErrorResponse[3], 0x33)
        << "the error reply is copied whatever the status";
    std::vector<Json> sata = lines({{"kind", "mpi"}, {"function", "0x1C"}}, mark);
    ASSERT_EQ(sata.size(), 1u);
    EXPECT_EQ(sata[0]["devHandle"], "0x0109");
    EXPECT_EQ(sata[0]["opcode"], "0xEC");
    EXPECT_EQ(sata[0]["dataIn"], 512);
    EXPECT_EQ(sata[0]["msgSize"], 48);
    std::vector<Json> enc = lines({{"kind", "mpi"}, {"function", "0x33"}}, mark);
    ASSERT_EQ(enc.size(), 1u);
    EXPECT_EQ(enc[0]["devHandle"], "0x000A");
    EXPECT_EQ(enc[0]["nvmeOpcode"], "0x06");
    EXPECT_EQ(enc[0]["dataIn"], 4096);
    EXPECT_EQ(enc[0]["msgSize"], 100);
    endIsolatedCase();
}
TEST(PassThru, SataAndNvmeRequests) {
    QJ_ISOLATED(stpAndNvmeRequests());
}

// The builders' command blocks as the adapter receives them; a failed
// command leaves the caller's buffer cleared.
void builderCommands() {
    startOne();
    // Not being retried, this status gives one request per builder, and it makes every builder
    // fail, which the cleared-buffer check needs.
    hvksim::injectFault(R"({"kind":"mpi","function":0,"iocStatus":"0x0007"})");
    qjit::DEVICE_SELECTION sel{};
    sel.ctrlId = kCtrl0;
    sel.targetId = 0x0011;
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas below capture nothing and so convert to it, which
        // lets builders with different arguments share one table.
        U32 (*send)(const qjit::DEVICE_SELECTION*, U8*);
        // The leading CDB bytes in hex; only as many as are written here are compared.
        const char* cdb;
        // The length of the transfer, which can exceed the length in the CDB: phyControlPage asks
        // for 255 (ff in its CDB) and still transfers 512.
        U32 dataIn;
        U32 timeout;
    };
    const Case cases[] = {
        {"standardInquiry",
         [](const qjit::DEVICE_SELECTION* s, U8* b) { return qjit::FireSCSIInquiry(s, 36, b, 0); },
         "120000002400", 36, 180},
        {"supportedPages",
         [](const qjit::DEVICE_SELECTION* s, U8* b) {
             // The CDB expected for this call asks for vital product page 0, with 252 as fc in its
             // length byte.
             return qjit::FireSCSIInquiry(s, 252, b, 0x84);
         },
         "12010000fc00", 252, 180},
        // The ATA Information page is 512 bytes: the length takes two bytes.
        {"ataInformation",
         [](const qjit::DEVICE_SELECTION* s, U8* b) {
             // Although sent through the mode sense builder, this kind goes out as an INQUIRY
             // (opcode 12) for page 89.
             return qjit::FireSCSIModesense(s, 512, b, 1);
         },
         "120189020000", 512, 180},
        {"phyControlPage",
         [](const qjit::DEVICE_SELECTION* s, U8* b) {
             return qjit::FireSCSIModesense(s, 255, b, 2);
         },
         "1a081901ff00", 512, 180},
        {"securityProtocolIn",
         [](const qjit::DEVICE_SELECTION* s, U8* b) {
             // The length travels in blocks of 512, marked by the 80 in byte 4: 1024 / 512 = 2,
             // hence the final 00000002.
             return qjit::FireSCSISecurityProtocolIn(s, 1024, b, nullptr);
         },
         "a20100018000000000020000", 1024, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer fits the largest transfer in the table, and the 0xCC fill makes the clearing
        // visible.
        std::vector<U8> buffer(1024, 0xCC);
        const size_t mark = hvksim::transcript().size();
        EXPECT_EQ(c.send(&sel, buffer.data()), 0x4007u);
        std::vector<Json> sent = scsiRequests(mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["devHandle"], "0x0011");
        EXPECT_EQ(sent[0]["cdb"].get<std::string>().substr(0, std::strlen(c.cdb)), c.cdb);
        EXPECT_EQ(sent[0]["dataIn"], c.dataIn);
        // The table's timeout is a lower bound, so a longer one on the request passes too.
        EXPECT_GE(sent[0]["timeout"].get<U32>(), c.timeout);
        EXPECT_EQ(buffer[0], 0) << "the caller's bytes are cleared";
    }
    endIsolatedCase();
}
TEST(PassThru, BuilderCommandBlocks) {
    QJ_ISOLATED(builderCommands());
}

}  // namespace
