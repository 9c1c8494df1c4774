// The integrated-RAID library's device commands on the IR adapter of
// ir-adapter.json: the SCSI answers (adapter status, SCSI status, sense) as
// results with the attempts the transcript counts, on the stand-in's virtual
// clock; RAID members reached only through RAID SCSI IO; the pass-through
// commands' record checks; the drive firmware-download preparation (each
// case in a process of its own).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"
#include "tests/unit/irlib/ir_ctrl_fixture.h"

namespace {

using irctrl::kCtrl;
using irctrl::linesFrom;
using irctrl::mark;
using qjir::DEVICE_SELECTION;
using qjir::QJ_IR_PD_INFO_T;

// ir-adapter.json's drives: a RAID 1 member, and an unconfigured SAS drive.
constexpr U16 kMember = 0x000A, kFreeSas = 0x000D;

struct Scsi {
    std::vector<U8> bytes;
    Scsi(U8 opcode, U32 data) : bytes(sizeof(QJ_SCSI_PASSTHRU_T) + data) {
        head().cmd = QJ_CMD_OP_PD_SCSI;
        head().dir = data ? QJ_DIR_READ : QJ_DIR_NONE;
        head().cdbLength = opcode == 0x25 ? 10 : 6;
        head().cdb[0] = opcode;
        if (opcode == 0x12)
            head().cdb[4] = static_cast<U8>(data);
        head().dataSize = data;
        head().timeout = 10;
    }
    QJ_SCSI_PASSTHRU_T& head() { return *reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(bytes.data()); }
};

// The cache entry of a handle.
QJ_IR_PD_INFO_T entryOf(U16 handle) {
    std::vector<QJ_IR_PD_INFO_T> all;
    EXPECT_TRUE(qjir::GetPdSnapshot(kCtrl, &all));
    for (const QJ_IR_PD_INFO_T& e : all)
        if (e.devHandle == handle)
            return e;
    ADD_FAILURE() << "no cache entry for handle " << handle;
    return QJ_IR_PD_INFO_T{};
}

DEVICE_SELECTION selectionOf(const QJ_IR_PD_INFO_T& e) {
    DEVICE_SELECTION sel;
    std::memset(&sel, 0, sizeof sel);
    sel.ctrlId = kCtrl;
    sel.targetId = e.targetId;
    sel.devHandle = e.devHandle;
    sel.physDiskNumOrLun = e.physDiskNum;
    return sel;
}

struct Answer {
    const char* name;
    U8 opcode;
    const char* fault;  // on SCSI IO to the unconfigured drive; null: none
    U32 status;
    size_t sends;
    U64 pausedMs;
    U8 scsiStatus;  // the record's afterwards
    U8 senseKey;    // of the record's fixed sense (0: none copied)
};

#define SENSE(triple) R"({"kind":"mpi","function":0,"sense":")" triple R"("})"
const Answer kAnswers[] = {
    {"good", 0x00, nullptr, 0, 1, 0, 0, 0},
    // CHECK CONDITION fails the command and keeps status and sense, even
    // with the adapter's success, READ CAPACITY included.
    {"illegalRequest", 0x00, SENSE("05/24/00"), 0x404C, 1, 0, 2, 5},
    {"readCapacityCheckCondition", 0x25, SENSE("03/11/00"), 0x404C, 1, 0, 2, 3},
    // Becoming ready is asked again a second apart, 20 more times by
    // default, INQUIRY too; a format in progress is not.
    {"notReady", 0x00, SENSE("02/04/01"), 0x404C, 21, 20000, 2, 2},
    {"inquiryNotReady", 0x12, SENSE("02/04/01"), 0x404C, 21, 20000, 2, 2},
    {"formatInProgress", 0x00, SENSE("02/04/1C"), 0x404C, 1, 0, 2, 2},
    // The last failed attempt's sense stays in the record.
    {"becomesReady", 0x00, R"({"kind":"mpi","function":0,"sense":"02/04/01","times":3})", 0, 4, 3000, 0, 2},
    {"powerOnReset", 0x00, R"({"kind":"mpi","function":0,"sense":"06/29/00","times":1})", 0, 2, 1000, 0, 6},
    {"noAutosense", 0x00, R"({"kind":"mpi","function":0,"noAutosense":true})", 0x404C, 1, 0, 2, 0},
    // A SCSI status of its own fails the command and is not asked again.
    {"busy", 0x00, R"({"kind":"mpi","function":0,"scsiStatus":8})", 0x4000, 1, 0, 8, 0},
    {"reservationConflict", 0x00, R"({"kind":"mpi","function":0,"scsiStatus":"0x18"})", 0x4000, 1, 0, 0x18, 0},
    // The adapter's refusals: none is asked again without sense asking.
    {"terminated", 0x00, R"({"kind":"mpi","function":0,"iocStatus":"0x004B"})", 0x404B, 1, 0, 0, 0},
    {"protocolError", 0x00, R"({"kind":"mpi","function":0,"iocStatus":"0x0048"})", 0x4048, 1, 0, 0, 0},
    {"deviceGone", 0x00, R"({"kind":"mpi","function":0,"iocStatus":"0x0043"})", 0x4043, 1, 0, 0, 0},
    {"noReply", 0x00, R"({"kind":"mpi","function":0,"noReply":true})", QJ_STATUS_OS_CMD_FAILED, 1, 0, 0, 0},
};

void answer(const Answer& c) {
    irctrl::start();
    const QJ_IR_PD_INFO_T drive = entryOf(kFreeSas);
    ASSERT_EQ(0xFF, drive.physDiskNum) << "an unconfigured drive";
    if (c.fault) {
        hvksim::injectFault(c.fault);
        // Sent again, not answered from the reads the run made before it.
        qjcore::QJDropAllReads(qjir::IrChannel());
    }
    const size_t from = mark();
    // Only the command's own pauses move the clock: the library's waiting
    // threads (the monitor's) must not make it jump meanwhile.
    hvksim::holdClock(true);
    const U64 before = hvksim::clockMs();
    Scsi s(c.opcode, c.opcode == 0x12 ? 96 : c.opcode == 0x25 ? 8 : 0);
    s.head().targetId = drive.targetId;
    const DEVICE_SELECTION sel = selectionOf(drive);
    EXPECT_EQ(c.status, qjir::FireScsiCmd(&sel, &s.head(), 0));
    EXPECT_EQ(c.sends, linesFrom(from, {{"kind", "mpi"}, {"function", "0x00"}}).size());
    EXPECT_EQ(c.pausedMs, hvksim::clockMs() - before);
    hvksim::holdClock(false);
    EXPECT_EQ(c.scsiStatus, s.head().scsiStatus);
    EXPECT_EQ(c.senseKey, s.head().pRequestSenseData[2] & 0x0F);
    if (c.senseKey) {
        EXPECT_EQ(0x70, s.head().pRequestSenseData[0] & 0x7F);
    }
}
class IrScsiAnswer : public ::testing::TestWithParam<Answer> {};
TEST_P(IrScsiAnswer, ResultAttemptsStatusAndSense) {
    const Answer c = GetParam();
    auto run = [&c] { answer(c); };
    IR_ISOLATED(run);
}
INSTANTIATE_TEST_SUITE_P(Table, IrScsiAnswer, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& i) { return std::string(i.param.name); });

// A member's SCSI command goes as RAID SCSI IO by its handle and leaves its
// physical disk number in the record; plain SCSI IO to it is refused.
void membersThroughRaidScsiIo() {
    irctrl::start();
    const QJ_IR_PD_INFO_T member = entryOf(kMember);
    ASSERT_NE(0xFF, member.physDiskNum);
    const DEVICE_SELECTION sel = selectionOf(member);
    // Discovery asked the member already: these are sent again, not
    // answered from the run's reads.
    qjcore::QJDropAllReads(qjir::IrChannel());

    size_t from = mark();
    Scsi inquiry(0x12, 96);
    inquiry.head().targetId = member.targetId;
    ASSERT_EQ(0u, qjir::FireScsiCmd(&sel, &inquiry.head(), 1));
    EXPECT_EQ(member.physDiskNum, inquiry.head().targetId);
    const std::vector<irtest::Json> sent = linesFrom(from, {{"kind", "mpi"}, {"function", "0x16"}});
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("0x000A", sent[0].value("devHandle", ""));
    EXPECT_EQ(0u, linesFrom(from, {{"kind", "mpi"}, {"function", "0x00"}}).size());
    EXPECT_EQ(0x00, inquiry.bytes[sizeof(QJ_SCSI_PASSTHRU_T)] & 0x1F) << "a disk's INQUIRY data";

    from = mark();
    Scsi plain(0x00, 0);
    plain.head().targetId = member.targetId;
    EXPECT_EQ(0x4043u, qjir::FireScsiCmd(&sel, &plain.head(), 0));
    EXPECT_EQ(1u, linesFrom(from, {{"kind", "mpi"}, {"function", "0x00"}}).size());

    // The library's own questions address a member the same way.
    qjcore::QJDropAllReads(qjir::IrChannel());
    from = mark();
    U64 lastBlock = 0;
    EXPECT_EQ(0u, qjir::FireReadCapacity(&sel, &lastBlock, 1));
    EXPECT_NE(0u, lastBlock);
    EXPECT_FALSE(linesFrom(from, {{"kind", "mpi"}, {"function", "0x16"}}).empty());
    EXPECT_TRUE(linesFrom(from, {{"kind", "mpi"}, {"function", "0x00"}}).empty());
}
TEST(IrPassThru, MembersGoThroughRaidScsiIo) {
    IR_ISOLATED(membersThroughRaidScsiIo);
}

// The pass-through commands: the record's checks, the device lookup, the
// target id written back (a member's physical disk number).
void passThruCommands() {
    irctrl::start();
    const QJ_IR_PD_INFO_T member = entryOf(kMember), free = entryOf(kFreeSas);
    struct Case {
        const char* what;
        U8 cmd;
        U16 deviceId;
        U32 dataSize;  // given to the command; 0: the record's own size
        U32 status;
        U16 targetAfter;
        const char* function;  // the request sent, null: none
    };
    const Case cases[] = {
        {"member", QJ_SCSI_PASSTHRU, member.deviceId, 0, 0, member.physDiskNum, "0x16"},
        {"unconfigured", QJ_SCSI_PASSTHRU, free.deviceId, 0, 0, free.targetId, "0x00"},
        {"unknown device", QJ_SCSI_PASSTHRU, 200, 0, QJ_STATUS_DEVICE_NOT_FOUND, 200, nullptr},
        {"short head", QJ_SCSI_PASSTHRU, free.deviceId, 63, QJ_STATUS_INVALID_DATA_SIZE, free.deviceId, nullptr},
        {"data past the record", QJ_SCSI_PASSTHRU, free.deviceId, 64 + 95, QJ_STATUS_INVALID_DATA_SIZE,
         free.deviceId, nullptr},
        {"STP head cut", QJ_STP_PASSTHRU, free.deviceId, 24, QJ_STATUS_INVALID_DATA_SIZE, free.deviceId, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<U8> rec(sizeof(QJ_STP_PASSTHRU_T) + sizeof(QJ_SCSI_PASSTHRU_T) + 96, 0);
        U32 size = 0;
        U16 targetAfter = 0;
        if (c.cmd == QJ_SCSI_PASSTHRU) {
            auto* s = reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(rec.data());
            s->targetId = c.deviceId;
            s->cmd = QJ_CMD_OP_PD_SCSI;
            s->dir = QJ_DIR_READ;
            s->cdbLength = 6;
            s->cdb[0] = 0x12;
            s->cdb[4] = 96;
            s->dataSize = 96;
            size = sizeof *s + 96;
        } else {
            auto* t = reinterpret_cast<QJ_STP_PASSTHRU_T*>(rec.data());
            t->targetId = static_cast<U8>(c.deviceId);
            size = sizeof *t;
        }
        const size_t from = mark();
        EXPECT_EQ(c.status, irtest::libCmd(QJ_PASSTHRU_CMD_TYPE, c.cmd, kCtrl, rec.data(),
                                           c.dataSize ? c.dataSize : size));
        if (c.cmd == QJ_SCSI_PASSTHRU)
            targetAfter = reinterpret_cast<QJ_SCSI_PASSTHRU_T*>(rec.data())->targetId;
        else
            targetAfter = reinterpret_cast<QJ_STP_PASSTHRU_T*>(rec.data())->targetId;
        EXPECT_EQ(c.targetAfter, targetAfter);
        const size_t requests = linesFrom(from, {{"kind", "mpi"}, {"function", "0x00"}}).size() +
                                linesFrom(from, {{"kind", "mpi"}, {"function", "0x16"}}).size();
        EXPECT_EQ(c.function ? 1u : 0u, requests);
        if (c.function) {
            EXPECT_EQ(1u, linesFrom(from, {{"kind", "mpi"}, {"function", c.function}}).size());
        }
    }
}
TEST(IrPassThru, CommandsCheckLookUpAndAddress) {
    IR_ISOLATED(passThruCommands);
}

// Drive firmware-download preparation: the missing delays raised, a member
// put in firmware-update mode for the update time (10 s when 0 is asked),
// the action's busy answer as the firmware status 7.
U32 prepare(U16 deviceId, U8 updateTime) {
    KX_PD_FW_DOWNLOAD_PARAMS params{};
    params.updateTime = updateTime;
    QJ_DCMD_INPUT_T dcmd{};
    dcmd.mbox.s[0] = deviceId;
    dcmd.pData = &params;
    QJ_LIB_CMD_PARAM_T p{};
    p.ctrlId = kCtrl;
    p.pData = &dcmd;
    p.dataSize = sizeof dcmd;
    return qjir::PrepareForPDFirmwareDownload(&p);
}

void firmwareDownloadPreparation() {
    irctrl::start([](irtest::Json& ir) {
        // SAS IO unit page 1 with both missing delays 0.
        std::vector<U8> unit1 = irctrl::pageBytes(ir, "15/0x10/1");
        unit1[18] = unit1[19] = 0;
        ir["pages"]["15/0x10/1"]["current"] = irtest::hex(unit1);
    });
    const QJ_IR_PD_INFO_T member = entryOf(kMember), free = entryOf(kFreeSas);

    size_t from = mark();
    EXPECT_EQ(0u, prepare(member.deviceId, 0));
    const std::vector<irtest::Json> actions = linesFrom(from, {{"kind", "mpi"}, {"function", "0x15"}});
    ASSERT_EQ(1u, actions.size());
    EXPECT_EQ("0x15", actions[0].value("raidAction", ""));
    EXPECT_EQ(member.physDiskNum, actions[0].value("physDiskNum", -1));
    U8* page = static_cast<U8*>(std::calloc(1, 64));
    U32 length = 0;
    ASSERT_EQ(0u, qjir::GetSasIOUnitPage1(kCtrl, &page, &length));
    EXPECT_EQ(60, page[18]);
    EXPECT_EQ(25, page[19]);
    std::free(page);

    from = mark();
    EXPECT_EQ(0u, prepare(free.deviceId, 30));
    EXPECT_EQ(0u, linesFrom(from, {{"kind", "mpi"}, {"function", "0x15"}}).size()) << "not a member";

    hvksim::injectFault(R"({"kind":"mpi","function":"0x15","iocStatus":"0x0002"})");
    // Sent again, not answered from the reads the run made before it.
    qjcore::QJDropAllReads(qjir::IrChannel());
    EXPECT_EQ(7u, prepare(member.deviceId, 30));
    EXPECT_EQ(QJ_STATUS_DEVICE_NOT_FOUND, prepare(200, 30));
}
TEST(IrPassThru, FirmwareDownloadPreparation) {
    IR_ISOLATED(firmwareDownloadPreparation);
}

// SMP frames, plain record only: sent with port 0xFF for the adapter to
// route by address; the expander's answer and an address no expander has
// (its failure in connectionStatus at offset 9, status 0).
void smpFrames() {
    hvksim::startSession(irtest::runFolder(), std::string(TOVRANE_FIXTURES) + "/hvk/ir-expanders.json");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    U32 ir = 0;
    for (U16 i = 0; i < list.count; ++i)
        if (qjir::IsCtrlIT(list.ctrlId[i]) == 0)
            ir = list.ctrlId[i];
    ASSERT_NE(0u, ir);
    // The first expander's address (expander page 0 of handle 0x0009).
    const U64 expander = 0x500062B20A5CA07FULL;
    struct Case {
        U64 address;
        U32 room, status;
        U8 connectionStatus, first;
    };
    const Case cases[] = {{expander, 32, 0, 0, 0x41}, {expander, 16, 0x4091, 0, 0x41},
                          {0x5000000000000001ULL, 32, 0, 0x03, 0xEE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const U32 requestLength = 8;
        std::vector<U8> rec(QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + c.room + requestLength, 0xEE);
        std::memset(rec.data(), 0, QJ_SMP_PASSTHRU_EXT_HEAD_SIZE);
        std::memcpy(rec.data(), &c.address, 8);
        rec[10] = 10;  // time-out, seconds
        std::memcpy(rec.data() + 16, &c.room, 4);
        std::memcpy(rec.data() + 20, &requestLength, 4);
        U8* request = rec.data() + QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + c.room;
        std::memset(request, 0, requestLength);
        request[0] = 0x40;  // REPORT GENERAL
        const size_t from = mark();
        EXPECT_EQ(c.status, irtest::libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_SMP_PASSTHRU, ir, rec.data(), U32(rec.size())));
        EXPECT_EQ(c.connectionStatus, rec[9]);
        EXPECT_EQ(c.first, rec[QJ_SMP_PASSTHRU_EXT_HEAD_SIZE]);
        const std::vector<irtest::Json> sent = linesFrom(from, {{"kind", "mpi"}, {"function", "0x1A"}});
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(255, sent[0].value("port", -1));
    }
}
TEST(IrPassThru, SmpFramesGoWithoutAPort) {
    IR_ISOLATED(smpFrames);
}

}  // namespace
