// The drive information record, allowed operations and locate through the
// library's entry, against the stand-in's drives: what each kind of device
// reports, the READ CAPACITY and LUN sums, the INQUIRY rules, and locate's
// read-then-write through the enclosure processor (each case in a process
// of its own: the library's exit is final).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// The base devices' drives: id 0 the SEP (0x12), 1 the dual-ported SAS
// drive (0x13 and 0x16), 2 a SATA drive (0x14), 3 the SATA drive on an
// adapter phy (0x1A, in no managed enclosure).
Json baseTargets() {
    return {
        {"0x0012", {{"kind", "sas"}, {"peripheralType", 13}}},
        {"0x0013", {{"kind", "sas"}, {"vendor", "ZUQ"}, {"blocks", 2000}, {"rotationRate", 7200}}},
        {"0x0016", {{"kind", "sas"}, {"vendor", "ZUQ"}, {"blocks", 2000}, {"rotationRate", 7200}}},
        {"0x0014", {{"kind", "sata"}, {"blocks", 3000}, {"rotationRate", 1}}},
        {"0x001A", {{"kind", "sata"}, {"blocks", 4000}, {"rotationRate", 1}}},
    };
}

U32 pdInfo(U16 deviceId, KX_PD_INFO* info) {
    return pdCmd(QJ_GET_PD_INFO, deviceId, info, sizeof *info);
}

size_t scsiCount(const char* opcode, size_t from) {
    return lines({{"kind", "mpi"}, {"opcode", opcode}}, from).size();
}

void start(const Json& targets, U8 supportUnknown = 0, U16 enclFlags = 0x0001) {
    extraTargets() = targets;
    startAndInit(baseDevices(), supportUnknown, 0, enclFlags);
}

// ---- what each kind of device reports -------------------------------------

struct KindCase {
    const char* name;
    U16 deviceId;
    U8 scsiDevType, interfaceType, intf;
    U64 rawSize;
    U8 mediaType, locate, pathCount;
    U16 enclDeviceId;
    U8 enclIndex, slot;
};

void kindCase(const KindCase& c) {
    start(baseTargets());
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(c.deviceId, &info), 0u) << c.name;
    EXPECT_EQ(info.ref.deviceId, c.deviceId);
    EXPECT_EQ(info.scsiDevType, c.scsiDevType);
    EXPECT_EQ(info.interfaceType, c.interfaceType);
    EXPECT_EQ(unsigned(info.state.intf), unsigned(c.intf));
    EXPECT_EQ(info.rawSize, c.rawSize);
    EXPECT_EQ(info.coercedSize, c.rawSize);
    EXPECT_EQ(info.nonCoercedSize, c.rawSize);
    EXPECT_EQ(info.fwState, 0x40);
    EXPECT_EQ(info.mediaType, c.mediaType);
    EXPECT_EQ(unsigned(info.allowedOps.locate), unsigned(c.locate));
    EXPECT_EQ(unsigned(info.allowedOps.foreignImportNotAllowed), 1u);
    EXPECT_EQ(info.pathInfo.count, c.pathCount);
    EXPECT_EQ(info.enclDeviceId, c.enclDeviceId);
    EXPECT_EQ(info.enclIndex, c.enclIndex);
    EXPECT_EQ(info.slotNumber, c.slot);
    EXPECT_EQ(unsigned(info.properties.pdSupportsLinkSpeedPhysical), 1u);
    EXPECT_EQ(info.inquiryData[0] & 0x1F, c.scsiDevType == 0 ? 0 : c.scsiDevType)
        << "the standard INQUIRY data";
    EXPECT_EQ(info.vpdPage83[1], 0x83) << "VPD page 0x83";
    if (c.deviceId == 1) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.inquiryData + 8), 3), "ZUQ");
        EXPECT_EQ(info.pathInfo.sasAddr[0], 0x5000C500A1B2C301ULL);
        EXPECT_EQ(info.pathInfo.sasAddr[1], 0x5000C500A1B2C302ULL);
        EXPECT_EQ(info.pathInfo.enclLogicalID, kEnclLogicalId);
        EXPECT_EQ(info.userDataBlockSize, 512);
    }
    endIsolatedCase();
}

TEST(PdRecordTest, WhatEachKindOfDeviceReports) {
    const KindCase cases[] = {
        {"the SEP (an SSP target): no sizes, the cache's media type", 0, 0x0D, 2, 2, 0, 0xFF, 1, 1,
         0, 2, 8},
        {"a dual-ported SAS disk", 1, 0, 2, 2, 2000, 0, 1, 2, 0, 2, 0},
        {"a SATA SSD behind the expander", 2, 0, 3, 3, 3000, 1, 1, 1, 0, 2, 1},
        // In no managed enclosure: the enclosure page cannot be read for it,
        // which costs the speeds and nothing else.
        {"the SATA drive on an adapter phy", 3, 0, 3, 3, 4000, 1, 0, 1, 0xFFFF, 0, 8},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(kindCase(c));
    }
}

// ---- READ CAPACITY and LUN sums ---------------------------------------------

struct SizeCase {
    const char* name;
    Json target;  // of the SAS disk 0x13
    Json faults;  // rules added before the request
    U64 rawSize;
    U16 fwState;
    U16 blockSize;
    size_t readCap16, readCap10;  // commands sent
    U32 secondReportLuns;         // allocation of the second REPORT LUNS (0: none sent)
};

void sizeCase(const SizeCase& c) {
    Json targets = baseTargets();
    targets["0x0013"] = c.target;
    start(targets);
    if (!c.faults.empty()) {
        hvksim::injectFault(c.faults.dump());
        // Sent again, not answered from the reads the start-up made.
        qjcore::QJDropAllReads(qjit::ItChannel());
    }
    const size_t from = hvksim::transcript().size();
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(info.rawSize, c.rawSize);
    EXPECT_EQ(info.fwState, c.fwState);
    EXPECT_EQ(info.userDataBlockSize, c.blockSize);
    EXPECT_EQ(scsiCount("0x9E", from), c.readCap16);
    EXPECT_EQ(scsiCount("0x25", from), c.readCap10);
    const std::vector<Json> reports = lines({{"kind", "mpi"}, {"opcode", "0xA0"}}, from);
    if (c.secondReportLuns) {
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1]["dataLength"], c.secondReportLuns);
    } else {
        // One LUN asks the first request's length again: the first answer serves.
        EXPECT_EQ(reports.size(), 1u);
    }
    // A second report, from the cached results or asked again, agrees.
    KX_PD_INFO again{};
    ASSERT_EQ(pdInfo(1, &again), 0u);
    EXPECT_EQ(again.rawSize, c.rawSize);
    EXPECT_EQ(again.fwState, c.fwState);
    endIsolatedCase();
}

Json sas(U64 blocks, U32 luns = 1, U32 blockSize = 512) {
    return {{"kind", "sas"}, {"blocks", blocks}, {"luns", luns}, {"blockSize", blockSize}};
}
Json failOpcode(const char* opcode) {
    return {{"kind", "mpi"}, {"opcode", opcode}, {"iocStatus", "0x0004"}};
}

TEST(PdRecordTest, ReadCapacityAndLunSums) {
    const SizeCase cases[] = {
        {"a one-block LUN holds one block", sas(1), Json(), 1, 0x40, 512, 1, 0, 0},
        {"four LUNs are summed", sas(1000, 4), Json(), 4000, 0x40, 512, 4, 0, 40},
        {"256 LUNs: the first 32 are asked and summed", sas(1000, 256), Json(), 32000, 0x40, 512,
         32, 0, 264},
        {"a second answer shorter than the list: only the LUNs that arrived", sas(1000, 4),
         Json::array({{{"kind", "mpi"}, {"opcode", "0xA0"}, {"call", 2}, {"shortData", 24}}}), 2000,
         0x40, 512, 2, 0, 40},
        {"READ CAPACITY(16) refused: (10) counts", sas(5000), Json::array({failOpcode("0x9E")}),
         5000, 0x40, 512, 1, 1, 0},
        {"READ CAPACITY(10) all ones after (16) failed: size 0, unconfigured bad",
         sas(0x100000000ULL), Json::array({failOpcode("0x9E")}), 0, 1, 0, 1, 1, 0},
        {"both refused: unconfigured bad", sas(5000),
         Json::array({failOpcode("0x9E"), failOpcode("0x25")}), 0, 1, 0, 1, 1, 0},
        {"520-byte blocks", sas(7000, 1, 520), Json(), 7000, 0x40, 520, 1, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(sizeCase(c));
    }
}

// The sizes are asked once per rebuild of the cache: a second report
// reuses them, and a rebuild asks again.
void sizesCachedUntilRebuild() {
    start(baseTargets());
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(1, &info), 0u);
    size_t from = hvksim::transcript().size();
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(scsiCount("0x9E", from), 0u);
    EXPECT_EQ(scsiCount("0xA0", from), 0u);
    EXPECT_EQ(info.rawSize, 2000u);
    QJ_IT_PD_INFO_T e{};
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 1, &e));
    EXPECT_EQ(e.readCapDone, 1);
    EXPECT_EQ(e.rawSize, 2000u);

    qjit::UpdateCtrlCache(qjit::GetCtrl(kCtrl0));
    from = hvksim::transcript().size();
    ASSERT_EQ(pdInfo(1, &info), 0u);
    EXPECT_EQ(scsiCount("0x9E", from), 1u);
    endIsolatedCase();
}
TEST(PdRecordTest, SizesAreAskedOncePerRebuild) {
    QJ_ISOLATED(sizesCachedUntilRebuild());
}

// ---- the INQUIRY rules --------------------------------------------------------

// A failing standard INQUIRY ends the record with its status; what was set
// before it stays.
void failingInquiry() {
    start(baseTargets());
    hvksim::injectFault(failOpcode("0x12").dump());
    const size_t from = hvksim::transcript().size();
    KX_PD_INFO info{};
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(pdInfo(1, &info), 0x4004u);
    EXPECT_EQ(info.ref.deviceId, 1);
    EXPECT_EQ(info.fwState, 0x40);
    EXPECT_EQ(info.enclPartnerDeviceId, 0xFFFF);
    EXPECT_EQ(info.inquiryData[8], 0) << "the record is cleared first";
    EXPECT_EQ(info.rawSize, 0u);
    EXPECT_EQ(scsiCount("0x12", from), 1u) << "nothing after the INQUIRY";
    EXPECT_EQ(scsiCount("0x9E", from), 0u);
    endIsolatedCase();
}
TEST(PdRecordTest, FailingInquiryEndsTheRecord) {
    QJ_ISOLATED(failingInquiry());
}

// A device kept as unknown (its INQUIRY failed when it was cached) learns
// its type from the record's INQUIRY, and keeps it.
void unknownDeviceLearnsItsType() {
    failing().insert(0x14);
    start(baseTargets(), 1);
    QJ_IT_PD_INFO_T e{};
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 2, &e));
    ASSERT_EQ(e.scsiDevType, 0x1F);
    KX_PD_INFO info{};
    ASSERT_EQ(pdInfo(2, &info), 0u);
    EXPECT_EQ(info.scsiDevType, 0);
    EXPECT_EQ(info.rawSize, 3000u) << "sizes of a disk";
    ASSERT_TRUE(qjit::GetPdInfoByDeviceId(kCtrl0, 2, &e));
    EXPECT_EQ(e.scsiDevType, 0);
    EXPECT_EQ(e.updateScsiDevType, 0);
    endIsolatedCase();
}
TEST(PdRecordTest, UnknownDeviceLearnsItsType) {
    QJ_ISOLATED(unknownDeviceLearnsItsType());
}

// ---- the wrappers and allowed operations --------------------------------------

struct RefusalCase {
    const char* name;
    U8 cmd;
    U16 deviceId;
    U32 size;
    bool nullData;
    U32 status;
};

void refusalCase(const RefusalCase& c) {
    start(baseTargets());
    std::vector<U8> buf(1024, 0);
    EXPECT_EQ(pdCmd(c.cmd, c.deviceId, c.nullData ? nullptr : buf.data(), c.size), c.status)
        << c.name;
    endIsolatedCase();
}

TEST(PdRecordTest, WrapperAndDeviceRefusals) {
    const RefusalCase cases[] = {
        {"drive information without a buffer", QJ_GET_PD_INFO, 1, 512, true,
         QJ_STATUS_INVALID_DATA_PTR},
        {"drive information in 511 bytes", QJ_GET_PD_INFO, 1, 511, false,
         QJ_STATUS_INVALID_DATA_SIZE},
        {"drive information of an id not cached", QJ_GET_PD_INFO, 9, 512, false,
         QJ_STATUS_DEVICE_NOT_FOUND},
        {"allowed operations without a buffer", QJ_GET_PD_ALLOWED_OPERATION, 1, 4, true,
         QJ_STATUS_INVALID_DATA_PTR},
        {"allowed operations in 2 bytes", QJ_GET_PD_ALLOWED_OPERATION, 1, 2, false,
         QJ_STATUS_INVALID_DATA_SIZE},
        {"allowed operations of an enclosure", QJ_GET_PD_ALLOWED_OPERATION, 0, 4, false,
         QJ_STATUS_INVALID_PARAMETER},
        {"locate of an id not cached", QJ_START_LOCATE_PD, 9, 0, true, QJ_STATUS_DEVICE_NOT_FOUND},
        {"locate of a drive in no enclosure", QJ_START_LOCATE_PD, 3, 0, true,
         QJ_STATUS_PD_CANNOT_LOCATE},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(refusalCase(c));
    }
}

void allowedOperations() {
    start(baseTargets());
    U32 ops = 0xFFFFFFFF;
    ASSERT_EQ(pdCmd(QJ_GET_PD_ALLOWED_OPERATION, 1, &ops, sizeof ops), 0u);
    KX_PD_ALLOWED_OPS want{};
    want.locate = 1;
    want.foreignImportNotAllowed = 1;
    U32 wantWord = 0;
    std::memcpy(&wantWord, &want, sizeof wantWord);
    EXPECT_EQ(ops, wantWord) << "a drive in a managed enclosure";
    ASSERT_EQ(pdCmd(QJ_GET_PD_ALLOWED_OPERATION, 3, &ops, sizeof ops), 0u);
    want.locate = 0;
    std::memcpy(&wantWord, &want, sizeof wantWord);
    EXPECT_EQ(ops, wantWord) << "a drive in no enclosure cannot be located";
    endIsolatedCase();
}
TEST(PdRecordTest, AllowedOperationsOfDrives) {
    QJ_ISOLATED(allowedOperations());
}

// ---- locate -----------------------------------------------------------------------

std::vector<Json> sepRequests(size_t from) {
    return lines({{"kind", "mpi"}, {"function", "0x18"}}, from);
}

// An enclosure of unknown management mode cannot locate: nothing is sent.
void locateUnmanaged() {
    start(baseTargets(), 0, 0x0000);
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(pdCmd(QJ_START_LOCATE_PD, 1, nullptr, 0), U32(QJ_STATUS_PD_CANNOT_LOCATE));
    EXPECT_EQ(pdCmd(QJ_STOP_LOCATE_PD, 0, nullptr, 0), U32(QJ_STATUS_PD_CANNOT_LOCATE));
    EXPECT_TRUE(sepRequests(from).empty());
    endIsolatedCase();
}
TEST(PdRecordTest, LocateInAnUnmanagedEnclosureSendsNothing) {
    QJ_ISOLATED(locateUnmanaged());
}

// A slot status that cannot be read is never written over: the locate ends
// with the read's status after the one request.
void locateFailedRead() {
    start(baseTargets());
    hvksim::injectFault(R"({"kind":"mpi","function":"0x18","iocStatus":"0x0022"})");
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(pdCmd(QJ_START_LOCATE_PD, 1, nullptr, 0), 0x4022u);
    const std::vector<Json> sent = sepRequests(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["sepAction"], "0x01") << "a read of the slot status";
    EXPECT_EQ(sent[0]["enclosureHandle"], "0x0002");
    EXPECT_EQ(sent[0]["slot"], 0);
    endIsolatedCase();
}
TEST(PdRecordTest, LocateWritesNothingOverAnUnreadSlotStatus) {
    QJ_ISOLATED(locateFailedRead());
}

// Start and stop: the slot status is read, then written back with only the
// identify request changed, for the drive's enclosure and slot; the
// enclosure's own entry is located by its own enclosure handle.
struct LocateCase {
    const char* name;
    U8 cmd;
    U16 deviceId;
    int slot;
    const char* slotKey;
    const char* before;
    const char* after;
};

void locateCase(const LocateCase& c) {
    extraAdapter() = {{"slotStatus", {{c.slotKey, c.before}}}};
    start(baseTargets());
    const size_t from = hvksim::transcript().size();
    EXPECT_EQ(pdCmd(c.cmd, c.deviceId, nullptr, 0), 0u) << c.name;
    const std::vector<Json> sent = sepRequests(from);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["sepAction"], "0x01") << "read first";
    EXPECT_EQ(sent[1]["sepAction"], "0x00") << "then write";
    for (const Json& line : sent) {
        EXPECT_EQ(line["enclosureHandle"], "0x0002");
        EXPECT_EQ(line["slot"], c.slot);
    }
    const Json state = Json::parse(hvksim::state());
    EXPECT_EQ(state["adapters"][0]["slotStatus"][c.slotKey], c.after);
    endIsolatedCase();
}

TEST(PdRecordTest, LocateReadsThenWritesTheSlotStatus) {
    const LocateCase cases[] = {
        {"start keeps the slot's other bits", QJ_START_LOCATE_PD, 1, 0, "0x0002/0", "0x00000040",
         "0x00020040"},
        {"stop clears only the identify request", QJ_STOP_LOCATE_PD, 2, 1, "0x0002/1", "0x00020041",
         "0x00000041"},
        {"the enclosure itself, by its own handle and slot", QJ_START_LOCATE_PD, 0, 8, "0x0002/8",
         "0x00000000", "0x00020000"},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        QJ_ISOLATED(locateCase(c));
    }
}

// ---- the driver version ---------------------------------------------------------------

struct VersionCase {
    const char* text;
    const char* name;
    const char* version;
};

void versionCase(const VersionCase& c) {
    extraTargets() = Json::object();
    Json a = itAdapter(0);
    a["driverVersion"] = c.text;
    startLibraryHost("pdinfo", host(Json::array({a})));
    initLibrary();
    KX_DRV_DRIVER_VERSION v{};
    std::memset(&v, 0xAB, sizeof v);
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, kCtrl0, &v, sizeof v - 1),
              U32(QJ_STATUS_INVALID_DATA_SIZE));
    EXPECT_EQ(v.driverName[0], 0xAB) << "a short record is refused untouched";
    EXPECT_EQ(libCmd(QJ_CTRL_CMD_TYPE, QJ_GET_DRIVER_VER, kCtrl0, &v, sizeof v), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.driverName), c.name);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.driverVersion), c.version);
    EXPECT_EQ(v.driverSignature[0], 0);
    EXPECT_EQ(v.driverReleaseDate[0], 0);
    EXPECT_NE(v.osName[0], 0) << "the system's name";
    endIsolatedCase();
}

TEST(PdRecordTest, DriverVersionSplitAtDashes) {
    const VersionCase cases[] = {
        {"quinto3-43.00.00.00-1", "quinto3", "43.00.00.00"},
        {"quinto3-43.00.00.00", "quinto3", "43.00.00.00"},
        {"quinto3", "quinto3", ""},
        {"averyveryverylongdrivername-1", "averyveryverylongdr", "1"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text);
        QJ_ISOLATED(versionCase(c));
    }
}

}  // namespace
