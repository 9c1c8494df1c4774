// The pass-through commands that name a drive of the device cache: the
// SATA drive behind a handle above 255, and the firmware-download
// preparation that lengthens the adapter's missing-device delay (each case
// in a process of its own).
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdFwDownload.h"
#include "tests/unit/hbalib/cache_fixture.h"
#include "tests/unit/hbalib/lifecycle_isolate.h"

using namespace cache_test;

namespace {

// Sends pass-through commands through the library's command entry point to a simulated adapter,
// then judges them by the transcript, the adapter's page and the caller's own record. Each case
// body first calls start, which must fill the extra targets and pages before startAndInit reads
// the configuration in. Records name a drive by device id, not by handle, so deviceIdOf can be
// asked only after that. Transcript marks are taken after this setup, which keeps its requests out
// of the counts.
constexpr U16 kHighHandle = 0x109;

// The base devices and a SATA drive at handle 0x109, which the adapter
// answers; SAS IO unit page 1 with the given missing-device delay.
void start(U8 reportMissingDelay) {
    std::vector<Dev> devices = baseDevices();
    devices.push_back({kHighHandle, 3, 2, 0x500062B20A5C4899ULL, kSata, "C0", 0});
    extraTargets() = {{"0x0109", {{"kind", "sata"}}}};
    // Bytes 12 and 13 stay zero, so flag bit 15 starts clear; prepareDownload relies on that when
    // it takes the bit as proof of a write.
    std::vector<U8> unit1(32, 0);
    unit1[16] = 1;  // NumPhys
    unit1[18] = reportMissingDelay;
    unit1[19] = 2;
    extraPages() = {{"15/0x10/1", {{"attribute", "changeable"}, {"current", hex(unit1)}}}};
    startAndInit(devices);
}

// A failed lookup is recorded but does not stop the case: the caller then goes on with whatever id
// the zeroed entry holds.
U16 deviceIdOf(U16 targetId) {
    QJ_IT_PD_INFO_T e{};
    EXPECT_TRUE(qjit::GetPdInfoByTargetId(kCtrl0, targetId, &e));
    return e.deviceId;
}

void stpAboveByte() {
    start(0);
    // One block holds the head, 20 bytes for the status FIS and 512 bytes of data, so the data
    // starts at sizeof *t + 20.
    std::vector<U8> rec(sizeof(QJ_STP_PASSTHRU_T) + 20 + 512, 0);
    auto* t = reinterpret_cast<QJ_STP_PASSTHRU_T*>(rec.data());
    const U16 deviceId = deviceIdOf(kHighHandle);
    // The record's targetId is filled through a cast to one byte; an id of 256 or more would be
    // cut and name another device.
    ASSERT_LT(deviceId, 256);
    t->targetId = static_cast<U8>(deviceId);
    t->dir = QJ_DIR_READ;
    t->stpFlags = 0x0004;
    t->fisResponseLen = 20;
    t->dataLen = 512;
    t->fis[0] = 0x8027;
    reinterpret_cast<U8*>(t->fis)[2] = 0xEC;
    const size_t mark = hvksim::transcript().size();
    ASSERT_EQ(libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_STP_PASSTHRU, kCtrl0, rec.data(), U32(rec.size())),
              0u);
    const std::vector<Json> sent = lines({{"kind", "mpi"}, {"function", "0x1C"}}, mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["devHandle"], "0x0109") << "the whole target id addresses the drive";
    EXPECT_EQ(t->targetId, 0x09) << "the record keeps the target id's low byte";
    EXPECT_EQ(rec[sizeof *t + 20], 0x40) << "the drive's IDENTIFY data";
    endIsolatedCase();
}
TEST(PassThruDevice, StpReachesAHandleAbove255) {
    QJ_ISOLATED(stpAboveByte());
}

struct PrepareCase {
    const char* name;
    U8 delayBefore;
    U8 updateTime;
    U8 delayAfter;
    bool written;
};

// An unset delay becomes 60 for an update time of 30 and 90 for one of 90; a delay of 5 already in
// the page stays 5, and no page is written.
const PrepareCase kPrepareCases[] = {
    {"shortUpdate", 0, 30, 60, true},
    {"longUpdate", 0, 90, 90, true},
    {"delayAlreadySet", 5, 30, 5, false},
};

// Null params also send a transfer length of 0, which is the form the null-pointer refusal is
// tested with.
U32 prepare(U16 deviceId, KX_PD_FW_DOWNLOAD_PARAMS* params) {
    QJ_DCMD_INPUT_T input{};
    input.opCode = 0x01130200;
    input.mbox.s[0] = deviceId;
    input.dataTransferLength = params ? sizeof *params : 0;
    input.pData = params;
    return libCmd(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, kCtrl0, &input, sizeof input);
}

void prepareDownload(const PrepareCase& c) {
    start(c.delayBefore);
    const U16 deviceId = deviceIdOf(0x13);
    KX_PD_FW_DOWNLOAD_PARAMS params{};
    params.updateTime = c.updateTime;
    size_t mark = hvksim::transcript().size();
    EXPECT_EQ(prepare(deviceId, &params), 0u);
    const std::vector<Json> writes =
        lines({{"kind", "mpi"}, {"function", "0x04"}, {"action", 2}, {"extPageType", 0x10}}, mark);
    EXPECT_EQ(writes.size(), c.written ? 1u : 0u);
    // The page pointer is passed by address and freed after the call, so it has to hold heap
    // memory throughout.
    U8* page = static_cast<U8*>(std::calloc(1, 32));
    ASSERT_EQ(qjit::GetSasIOUnitPage1(kCtrl0, &page), 0u);
    EXPECT_EQ(page[18], c.delayAfter);
    EXPECT_EQ(page[19], 2) << "the IO missing delay is left alone";
    // The flags are little-endian at bytes 12 and 13, which puts bit 15 at 0x80 of byte 13.
    EXPECT_EQ((page[13] & 0x80) != 0, c.written) << "AdditionalControlFlags bit 15";
    std::free(page);

    // Refusals ask the adapter nothing.
    mark = hvksim::transcript().size();
    EXPECT_EQ(prepare(deviceId, nullptr), U32(QJ_STATUS_INVALID_DATA_PTR));
    // The params are valid here, so only the unknown device id can cause the refusal.
    EXPECT_EQ(prepare(0x2FF, &params), U32(QJ_STATUS_DEVICE_NOT_FOUND));
    EXPECT_TRUE(lines({{"kind", "mpi"}}, mark).empty());
    endIsolatedCase();
}
class PassThruPrepare : public ::testing::TestWithParam<PrepareCase> {};
TEST_P(PassThruPrepare, MissingDeviceDelay) {
    QJ_ISOLATED(prepareDownload(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Delays, PassThruPrepare, ::testing::ValuesIn(kPrepareCases),
                         [](const ::testing::TestParamInfo<PrepareCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
