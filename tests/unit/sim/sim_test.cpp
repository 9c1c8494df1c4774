#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

constexpr U32 kGetInfo = 0x01010000;  // KX_DCMD_CTRL_GET_INFO: read, 2488, mailbox byte 0 forced
constexpr U32 kOemInfo = 0x010E8481;  // the OEM and readiness read: read, 24

U32 ctrlInfo(U32 ctrlId, KX_CTRL_INFO* info) {
    std::memset(info, 0, sizeof(*info));
    return send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, ctrlId, info, sizeof(*info)));
}

std::vector<U32> ids(const QJ_CTRL_LIST_T& list) {
    return std::vector<U32>(list.ctrlId, list.ctrlId + (list.count < 64 ? list.count : 64));
}

TEST_F(SimTest, ScenarioListsItsControllersAndDescribesThem) {
    useScenario(fixture("three_controllers_sparse_indexes.json"));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    EXPECT_EQ(ids(list), (std::vector<U32>{1, 4, 9}));

    KX_CTRL_INFO info;
    ASSERT_EQ(ctrlInfo(4, &info), 0u);
    EXPECT_STREQ(info.productName, "KX RAID 9540-8i");
    EXPECT_EQ(info.pci.vendorId, 0x1F3C);
    EXPECT_EQ(info.pci.devId, 0x00E6);
    EXPECT_EQ(info.pci.subDevId, 0x40D4);
    EXPECT_EQ(info.pdDiskPresentCount, 3);
    EXPECT_EQ(info.ldPresentCount, 1);
    EXPECT_EQ(info.deviceInterface.portAddr[0], 0x500062B200000400ull);
    EXPECT_EQ(info.size, 2488u);

    KX_DRV_PCI_INFORMATION pci;
    std::memset(&pci, 0, sizeof(pci));
    ASSERT_EQ(send(record(QJ_CTRL_CMD_TYPE, QJ_GET_PCI_INFO, 4, &pci, sizeof(pci))), 0u);
    EXPECT_EQ(pci.busNumber, 65u);
    EXPECT_EQ(pci.domainID, 1u);
    EXPECT_EQ(pci.capability.linkCapability, 4u | (8u << 4));

    EXPECT_EQ(ctrlInfo(2, &info), 0x800Au) << "index 2 is not on this host";
}

TEST_F(SimTest, DefaultHostHasTwoControllersAtNonContiguousIndexes) {
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    EXPECT_EQ(ids(list), (std::vector<U32>{0, 3}));
    U8 oem[24];
    std::memset(oem, 0xFF, sizeof(oem));
    EXPECT_EQ(dcmd(3, kOemInfo, QJ_DIR_READ, oem, sizeof(oem)), 0u);
    EXPECT_EQ(oem[0], 0) << "OEM code";
    EXPECT_TRUE(testsupport::fileExists(dir_ + "/state.json"));
}

TEST_F(SimTest, StateOutlivesSessionsAndWinsOverTheScenario) {
    useScenario(fixture("single_controller.json"));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    ASSERT_EQ(exitLib(), 0u);

    // What the folder holds is the host from now on, edited or not.
    Json state = Json::parse(testsupport::readFile(dir_ + "/state.json"));
    state["controllers"][0]["productName"] = "Edited In Place";
    writeState("state.json", state.dump());
    useScenario(fixture("three_controllers_sparse_indexes.json"));

    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(initLib(&list), 0u);
        EXPECT_EQ(ids(list), (std::vector<U32>{0}));
        KX_CTRL_INFO info;
        ASSERT_EQ(ctrlInfo(0, &info), 0u);
        EXPECT_STREQ(info.productName, "Edited In Place");
        ASSERT_EQ(exitLib(), 0u);
    }
}

TEST_F(SimTest, LockSerialisesSessionsOfTwoProcesses) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QJ_CTRL_LIST_T list;
        const U32 rc = initLib(&list);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        exitLib();
        _exit(rc == 0 ? 0 : 1);
    }
    // Start only once the child holds the session. The limit is far beyond
    // what a loaded machine takes; reaching it only fails the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (readTranscript(dir_).empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (readTranscript(dir_).empty()) {
        int ignored = 0;
        waitpid(child, &ignored, 0);
        FAIL() << "the child's session never started";
    }
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    ASSERT_EQ(exitLib(), 0u);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::pair<std::string, long>> order;
    for (const Json& line : readTranscript(dir_))
        order.emplace_back(line["kind"], line["pid"]);
    const long me = getpid();
    EXPECT_EQ(order, (std::vector<std::pair<std::string, long>>{
                         {"init", child}, {"exit", child}, {"init", me}, {"exit", me}}));
}

TEST_F(SimTest, FaultAnswersAsToldAndCountsCallsPerSession) {
    writeState("faults.json", R"([
        {"cmdType": 1, "cmd": 0, "ctrlId": 3, "call": 2, "status": "0x8135"},
        {"opcode": "0x010E8481", "busy": true, "call": 1}
    ])");
    KX_CTRL_INFO info;
    U8 oem[24];
    QJ_CTRL_LIST_T list;
    for (int session = 0; session < 2; ++session) {
        ASSERT_EQ(initLib(&list), 0u);
        EXPECT_EQ(ctrlInfo(0, &info), 0u) << "another controller is not counted";
        EXPECT_EQ(ctrlInfo(3, &info), 0u);
        EXPECT_EQ(ctrlInfo(3, &info), 0x8135u);
        EXPECT_EQ(ctrlInfo(3, &info), 0u);
        EXPECT_EQ(dcmd(0, kOemInfo, QJ_DIR_READ, oem, sizeof(oem)), 0x8046u);
        EXPECT_EQ(dcmd(0, kOemInfo, QJ_DIR_READ, oem, sizeof(oem)), 0u);
        ASSERT_EQ(exitLib(), 0u);
    }
    const std::vector<Json> lines = readTranscript(dir_);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3]["fault"], "status");
    EXPECT_EQ(lines[3]["status"], 0x8135);
}

// A rule may name the start of the mailbox: one device's record fails on
// every sending while the others' are answered.
TEST_F(SimTest, AFaultMayNameTheStartOfTheMailbox) {
    writeState("faults.json", R"([
        {"opcode": "0x02020000", "mbox": "0900", "status": 12}
    ])");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    std::vector<U8> record(512);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(dcmd(0, 0x02020000, QJ_DIR_READ, record.data(), 512, {0x08, 0x00}), 0u);
        EXPECT_EQ(dcmd(0, 0x02020000, QJ_DIR_READ, record.data(), 512, {0x09, 0x00}), 12u);
    }
    ASSERT_EQ(exitLib(), 0u);
}

TEST_F(SimTest, AMailboxInAFaultNeedsAnOpcodeAndHexDigits) {
    for (const char* rule : {R"({"cmdType": 6, "mbox": "09", "status": 3})",
                             R"({"opcode": "0x02020000", "mbox": "0x09", "status": 3})",
                             R"({"opcode": "0x02020000", "mbox": "", "status": 3})",
                             R"({"opcode": "0x02020000", "mbox": 9, "status": 3})"}) {
        SCOPED_TRACE(rule);
        writeState("faults.json", std::string("[") + rule + "]");
        testing::internal::CaptureStderr();
        QJ_CTRL_LIST_T list;
        EXPECT_EQ(initLib(&list), 0x8019u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(".mbox"), std::string::npos) << err;
    }
}

// A name listed in plants.json is made once, as the request it names
// arrives (its call among those of its opcode and mailbox), and the request
// is answered as if nothing had happened.
TEST_F(SimTest, ANameIsPlantedAsItsRequestArrives) {
    const std::string planted =
        ::testing::TempDir() + "tovrane-planted-" + std::to_string(::getpid());
    ::unlink(planted.c_str());
    writeState("plants.json", R"([{"opcode": "0x02020000", "mbox": "09", "call": 2, "path": ")" +
                                  planted + R"("}])");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    std::vector<U8> record(512);
    struct stat st {};
    for (const U8 device : {0x08, 0x09, 0x08}) {
        EXPECT_EQ(dcmd(0, 0x02020000, QJ_DIR_READ, record.data(), 512, {device, 0x00}), 0u);
        EXPECT_NE(::lstat(planted.c_str(), &st), 0) << "planted before its call";
    }
    EXPECT_EQ(dcmd(0, 0x02020000, QJ_DIR_READ, record.data(), 512, {0x09, 0x00}), 0u);
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(exitLib(), 0u);
    ::unlink(planted.c_str());
}

TEST_F(SimTest, ShortAndOversizedAnswersStayInsideTheCallersArea) {
    writeState("faults.json", R"([
        {"cmdType": 1, "cmd": 0, "shortData": 10},
        {"cmdType": 0, "cmd": 3, "listCount": 70}
    ])");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);

    // Guard bytes after the area the caller gave must survive every answer.
    std::vector<U8> buf(sizeof(KX_CTRL_INFO) + 64, 0xAA);
    ASSERT_EQ(send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0, buf.data(), sizeof(KX_CTRL_INFO))),
              0u);
    EXPECT_EQ(buf[0], 0x3C) << "vendor id, low byte";
    EXPECT_EQ(std::count(buf.begin() + 10, buf.end(), 0xAA), long(buf.size() - 10));

    std::vector<U8> small(200, 0xAA);
    EXPECT_EQ(send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0, small.data(), 100)), 0x800Cu);
    EXPECT_EQ(std::count(small.begin(), small.end(), 0xAA), 200);

    std::vector<U8> listBuf(sizeof(QJ_CTRL_LIST_T) + 64, 0xAA);
    ASSERT_EQ(send(record(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, listBuf.data(),
                          sizeof(QJ_CTRL_LIST_T))),
              0u);
    QJ_CTRL_LIST_T got;
    std::memcpy(&got, listBuf.data(), sizeof(got));
    EXPECT_EQ(got.count, 70);
    EXPECT_EQ(ids(got)[1], 3u);
    EXPECT_EQ(std::count(listBuf.begin() + sizeof(QJ_CTRL_LIST_T), listBuf.end(), 0xAA), 64);
}

struct Refusal {
    const char* what;
    std::function<U32()> send;
    U32 status;
};

TEST_F(SimTest, RefusesWhatTheLibraryOrTheFirmwareRefuses) {
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    static std::vector<U8> data(4096);
    const std::vector<U8> forced = {1};
    const std::vector<Refusal> cases = {
        {"unknown controller",
         [] { return send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 7, data.data(), 2488)); },
         0x800A},
        {"null data with a size",
         [] { return send(record(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, 0, nullptr, 2488)); }, 0x800B},
        {"unserved command type", [] { return send(record(QJ_LD_CMD_TYPE, 0, 0)); }, 0x800E},
        {"unknown opcode", [] { return dcmd(0, 0x01FF0000, QJ_DIR_READ, data.data(), 64); }, 2},
        {"fixed length not kept",
         [&] { return dcmd(0, kGetInfo, QJ_DIR_READ, data.data(), 100, forced); }, 3},
        {"forced mailbox byte missing",
         [] { return dcmd(0, kGetInfo, QJ_DIR_READ, data.data(), 2488); }, 3},
        {"wrong direction",
         [&] { return dcmd(0, kGetInfo, QJ_DIR_WRITE, data.data(), 2488, forced); }, 3},
        // Snapshots are a retired feature no firmware area of the simulator serves.
        {"valid but not served (virtual-drive snapshot switch)",
         [] { return dcmd(0, 0x030F0200, QJ_DIR_NONE, nullptr, 0); }, 1},
        // Taken with the unlisted length and no buffer: capture disabled.
        {"no-data opcode without a length entry",
         [] { return dcmd(0, 0x01180100, QJ_DIR_NONE, nullptr, 65535); }, 0},
        {"read without a buffer",
         [&] { return dcmd(0, kGetInfo, QJ_DIR_READ, nullptr, 2488, forced); }, 0x800B},
    };
    for (const Refusal& c : cases)
        EXPECT_EQ(c.send(), c.status) << c.what;
}

TEST_F(SimTest, NothingButInitBeforeInitAndNoSessionFromABrokenScenario) {
    QJ_CTRL_LIST_T list;
    EXPECT_EQ(send(record(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof(list))), 0x801Au);
    writeState("broken.json", R"({"controllers": [{"index": 0}, {"index": 0}]})");
    useScenario(dir_ + "/broken.json");
    testing::internal::CaptureStderr();
    EXPECT_EQ(initLib(&list), 0x8019u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("index: used twice"), std::string::npos);
    EXPECT_EQ(send(record(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof(list))), 0x801Au);
    EXPECT_FALSE(testsupport::fileExists(dir_ + "/state.json"));
}

TEST_F(SimTest, FirmwareReadsAnswerFromTheHost) {
    useScenario(fixture("oem_code_3.json"));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    U8 oem[24] = {};
    ASSERT_EQ(dcmd(0, kOemInfo, QJ_DIR_READ, oem, sizeof(oem)), 0u);
    EXPECT_EQ(oem[0], 3);
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_EQ(dcmd(0, kGetInfo, QJ_DIR_READ, &info, sizeof(info), {1}), 0u);
    EXPECT_STREQ(info.productName, "KX RAID 9540-8i OEM");
    EXPECT_STREQ(info.imageComponent[0].version, "5.260.00-3812");
}

// A pass-through record: head, then its areas, as the transport allocates it.
template <typename Head>
std::vector<U8> passThru(const Head& head, size_t areas) {
    std::vector<U8> rec(sizeof(Head) + areas, 0);
    std::memcpy(rec.data(), &head, sizeof(head));
    return rec;
}

U32 sendPassThru(U8 cmd, U32 ctrlId, std::vector<U8>& rec) {
    return send(record(QJ_PASSTHRU_CMD_TYPE, cmd, ctrlId, rec.data(), U32(rec.size())));
}

TEST_F(SimTest, PassThroughsReachOnlyTheScenariosDevices) {
    useScenario(fixture("three_controllers_sparse_indexes.json"));
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);

    QJ_SCSI_PASSTHRU_T scsi;
    std::memset(&scsi, 0, sizeof(scsi));
    scsi.targetId = 8;
    scsi.cmd = QJ_CMD_OP_PD_SCSI;
    scsi.dir = QJ_DIR_READ;
    scsi.cdbLength = 6;
    const U8 inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    std::memcpy(scsi.cdb, inquiry, sizeof(inquiry));
    scsi.dataSize = 96;
    std::vector<U8> rec = passThru(scsi, 96);
    ASSERT_EQ(sendPassThru(QJ_SCSI_PASSTHRU, 4, rec), 0u);
    EXPECT_EQ(std::string(rec.begin() + 64 + 8, rec.begin() + 64 + 16), "HGSTX   ");
    EXPECT_EQ(rec[64 + 4], 91) << "the 96 bytes of inquiry data the drive record carries";

    scsi.targetId = 42;
    rec = passThru(scsi, 96);
    EXPECT_EQ(sendPassThru(QJ_SCSI_PASSTHRU, 4, rec), 12u) << "no drive 42";
    EXPECT_EQ(sendPassThru(QJ_SCSI_PASSTHRU, 1, rec), 12u) << "controller 1 has no drives";

    QJ_STP_PASSTHRU_T stp;
    std::memset(&stp, 0, sizeof(stp));
    stp.targetId = 9;
    stp.dir = QJ_DIR_READ;
    const U8 identify[20] = {0x27, 0x80, 0xEC};
    std::memcpy(stp.fis, identify, sizeof(identify));
    stp.fisResponseLen = 20;
    stp.dataLen = 512;
    rec = passThru(stp, 20 + 512 + 2);
    ASSERT_EQ(sendPassThru(QJ_STP_PASSTHRU, 4, rec), 0u);
    EXPECT_EQ(rec[40], 0x34) << "device-to-host FIS";
    EXPECT_EQ(std::string(rec.begin() + 60 + 54, rec.begin() + 60 + 58), "iMrc")
        << "model, byte-swapped";
    stp.targetId = 8;
    rec = passThru(stp, 20 + 512 + 2);
    EXPECT_EQ(sendPassThru(QJ_STP_PASSTHRU, 4, rec), 38u) << "STP to a SAS drive";

    QJ_NVME_ENCAPSULATION_T nvme;
    std::memset(&nvme, 0, sizeof(nvme));
    nvme.targetId = 10;
    nvme.dir = QJ_DIR_READ;
    nvme.encapsulatedCmdLength = 64;
    nvme.encapsulatedNVMeCmd[0] = 0x06;   // Identify
    nvme.encapsulatedNVMeCmd[40] = 0x01;  // controller
    nvme.dataSize = 4096;
    rec = passThru(nvme, 4096);
    ASSERT_EQ(sendPassThru(QJ_NVME_ENCAP_PASSTHRU, 4, rec), 0u);
    EXPECT_EQ(std::string(rec.begin() + 228 + 4, rec.begin() + 228 + 18), "S4YNNE0N801234");

    QJ_SMP_PASSTHRU_EXT_T smp;
    std::memset(&smp, 0, sizeof(smp));
    smp.sasAddr = 0x500062B2000004FFull;
    smp.dir = QJ_DIR_BOTH;
    smp.sasPortNumber = QJ_SMP_NO_PORT;
    smp.responseLen = 64;
    smp.requestLen = 8;
    rec = passThru(smp, 64 + 8 + 2);
    rec[24 + 64] = 0x40;
    rec[24 + 64 + 1] = 0x01;  // report manufacturer information
    ASSERT_EQ(sendPassThru(QJ_SMP_PASSTHRU_EXT, 4, rec), 0u);
    EXPECT_EQ(rec[24], 0x41);
    EXPECT_EQ(std::string(rec.begin() + 24 + 16, rec.begin() + 24 + 26), "VirtualSES");

    smp.responseLen = 4096;  // areas larger than the record the caller gave
    rec = passThru(smp, 64 + 8 + 2);
    EXPECT_EQ(sendPassThru(QJ_SMP_PASSTHRU_EXT, 4, rec), 0x800Cu);
}

TEST_F(SimTest, TranscriptNamesTheRequestButNotItsData) {
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    KX_CTRL_INFO info;
    ASSERT_EQ(dcmd(0, kGetInfo, QJ_DIR_READ, &info, sizeof(info), {1}), 0u);
    const std::vector<Json> lines = readTranscript(dir_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "init");
    EXPECT_EQ(lines[0]["appsSupportEXTConfig"], 1);
    Json dcmdLine = lines[1];
    dcmdLine.erase("pid");
    EXPECT_EQ(dcmdLine, Json::parse(R"({"kind": "dcmd", "cmdType": 6, "cmd": 3, "ctrlId": 0,
        "dataSize": 36, "opcode": "0x01010000", "mbox": "010000000000000000000000",
        "dir": "read", "length": 2488, "status": 0})"));
    EXPECT_EQ(testsupport::readFile(dir_ + "/transcript.jsonl").find("9660"), std::string::npos);
}

}  // namespace
}  // namespace simtest
