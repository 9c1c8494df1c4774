#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/StpOxuDpParams.h"
#include "libmods/DataPro/DPParams/QJITDPPrm/CorbelixItDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "tests/unit/datapro/EntryDouble.h"

namespace {

using entrydouble::calls;
using entrydouble::ProviderTest;
using entrydouble::respond;

// ---- DCMD ----------------------------------------------------------------------------------

TEST_F(ProviderTest, DcmdGoesOutAsTheLibrarysDcmdRecord) {
    std::vector<U8> info(2488);
    DCMD_MBOX mbox = {};
    mbox.b[0] = 7;
    mbox.w[2] = 0xCAFE;
    DcmdOxuDpParams record(KX_DCMD_CTRL_GET_INFO, mbox, info.data(), 0, 40, 0x1234,
                           static_cast<U32>(info.size()));
    ASSERT_EQ(send(record), 0);
    ASSERT_EQ(calls().size(), 1u);
    const auto& call = calls()[0];
    EXPECT_EQ(+call.param.cmdType, QJ_PASSTHRU_CMD_TYPE);
    EXPECT_EQ(+call.param.cmd, QJ_DCMD_PASSTHRU);
    EXPECT_EQ(+call.param.ctrlId, 3u);
    EXPECT_EQ(+call.param.dataSize, 36u);
    auto input = call.head<QJ_DCMD_INPUT_T>();
    EXPECT_EQ(+input.dataTransferLength, 2488u);
    EXPECT_EQ(+input.opCode, 0x01010000u);
    EXPECT_EQ(+input.controlCode, 0x1234u);
    EXPECT_EQ(+input.flags, QJ_DIR_READ);
    EXPECT_EQ(+input.mbox.b[0], 1);  // forced
    EXPECT_EQ(+input.mbox.w[2], 0xCAFEu);
    EXPECT_EQ(+input.pData, info.data());
}

TEST_F(ProviderTest, PrivateDcmdGoesOutWithThePrivateDirectionAndLength) {
    U8 buffer[24];
    DcmdOxuDpPrvParams record(0x010E8482, 0, 0, 0, buffer, 0, 0, 0, sizeof(buffer));
    ASSERT_EQ(send(record), 0);
    auto input = calls().at(0).head<QJ_DCMD_INPUT_T>();
    EXPECT_EQ(+input.flags, QJ_DIR_WRITE);
    EXPECT_EQ(+input.dataTransferLength, 24u);
}

TEST_F(ProviderTest, TableLengthBeyondTheCallersBufferIsRefused) {
    std::vector<U8> small(100);
    DcmdOxuDpParams tooSmall(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, small.data(), 100, 0, 0);
    EXPECT_EQ(send(tooSmall), -1);
    // Length 0 without a buffer size: the default of 64 has nowhere to go.
    U8 props[64];
    DcmdOxuDpParams unsized(KX_DCMD_CTRL_PROPERTIES_GET, 0, 0, 0, props, 0, 0, 0);
    EXPECT_EQ(send(unsized), -1);
    EXPECT_TRUE(calls().empty());

    DcmdOxuDpParams sized(KX_DCMD_CTRL_PROPERTIES_GET, 0, 0, 0, props, 0, 0, 0, sizeof(props));
    EXPECT_EQ(send(sized), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(+calls()[0].head<QJ_DCMD_INPUT_T>().dataTransferLength, 64u);

    // No data moves: nothing to overrun.
    DcmdOxuDpParams none(KX_DCMD_CTRL_AEC_CONTROL, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(send(none), 0);
    EXPECT_EQ(+calls()[1].head<QJ_DCMD_INPUT_T>().dataTransferLength, 65535u);
}

struct BusyCase {
    U32 libraryStatus;
    int result;
};

class DcmdStatus : public ProviderTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(DcmdStatus, PassesUpWholeExceptBusy) {
    const U32 status = GetParam().libraryStatus;
    respond() = [status](QJ_LIB_CMD_PARAM_T*) { return status; };
    DcmdOxuDpParams record(KX_DCMD_CTRL_EVENT_CLEAR, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(send(record), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Statuses, DcmdStatus,
                         testing::Values(BusyCase{0, 0}, BusyCase{12, 12}, BusyCase{0x8046, 250},
                                         BusyCase{249, 250}, BusyCase{250, 250},
                                         BusyCase{0x800A, 0x800A},
                                         // Not cut to 16 bits, never turned into success.
                                         BusyCase{0x10000, 0x10000}, BusyCase{0x18046, 0x18046}));

TEST_F(ProviderTest, DriverDcmdHasNoBusyMapping) {
    respond() = [](QJ_LIB_CMD_PARAM_T*) { return 0x8046u; };
    U8 record112[112];
    DriverOxuDPParams record(0xF0010100, 0, 0, 0, record112, 112, 0, 0);
    EXPECT_EQ(send(record), 0x8046);
    auto input = calls().at(0).head<QJ_DCMD_INPUT_T>();
    EXPECT_EQ(+calls()[0].param.cmd, QJ_DCMD_PASSTHRU);
    EXPECT_EQ(+input.opCode, 0xF0010100u);
    EXPECT_EQ(+input.controlCode, 0xF0010000u);
    EXPECT_EQ(+input.dataTransferLength, 112u);
    EXPECT_EQ(+input.flags, QJ_DIR_READ);
    EXPECT_EQ(+input.pData, record112);
}

TEST_F(ProviderTest, DriverDcmdBeyondTheCallersBufferIsRefused) {
    U8 small[16];
    DriverOxuDPParams record(0xF0010300, 0, 0, 0, small, sizeof(small), 0, 0);
    EXPECT_EQ(send(record), -1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ProviderTest, RequestWithoutControllerIdIsNotSent) {
    DcmdOxuDpParams record(KX_DCMD_CTRL_EVENT_CLEAR, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(dp_->execute(&record), 1);
    // An IT controller's id does not name a RAID-library controller.
    QjItCtrlId itId(0, 0, 0, 0, 0, 1, 0);
    record.setControllerId(&itId);
    EXPECT_EQ(dp_->execute(&record), 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ProviderTest, UnboundProviderAnswersOne) {
    dp_->unbind();
    DcmdOxuDpParams record(KX_DCMD_CTRL_EVENT_CLEAR, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(send(record), 1);
    QJ_LIB_CMD_PARAM_T param = {};
    EXPECT_EQ(dp_->processLibCommand(&param), 1u);
}

TEST_F(ProviderTest, ServesEveryTypeButTheCallerBuiltRecord) {
    for (int type : {0, 1, 2, 3, 5, 6})
        EXPECT_TRUE(dp_->isSupported(type)) << type;
    EXPECT_FALSE(dp_->isSupported(4));
    EXPECT_FALSE(dp_->isSupported(7));
    QJ_LIB_CMD_PARAM_T param = {};
    CorbelixItDpParams record(&param);
    EXPECT_EQ(send(record), -1);
    EXPECT_EQ(dp_->execute(nullptr), -1);
    EXPECT_TRUE(calls().empty());
}

// ---- SCSI ----------------------------------------------------------------------------------

TEST_F(ProviderTest, ScsiWriteCarriesTheWholeDeviceIdAndTheData) {
    U8 cdb[10] = {0x2A, 0, 0, 0, 0, 0x10, 0, 0, 1, 0};
    U8 data[512];
    for (int i = 0; i < 512; ++i)
        data[i] = static_cast<U8>(i);
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 0x0123, 1, sizeof(cdb), cdb, sizeof(data), data,
                           OXU_DIR_WRITE, 32, nullptr, 45, 0);
    ASSERT_EQ(send(record), 0);
    const auto& call = calls().at(0);
    EXPECT_EQ(+call.param.cmd, QJ_SCSI_PASSTHRU);
    EXPECT_EQ(+call.param.pdRef.deviceId, 0x0123);
    EXPECT_EQ(+call.param.dataSize, 64u + 512u);
    auto scsi = call.head<QJ_SCSI_PASSTHRU_T>();
    EXPECT_EQ(+scsi.targetId, 0x0123);
    EXPECT_EQ(+scsi.cmd, QJ_CMD_OP_PD_SCSI);
    EXPECT_EQ(+scsi.lun, 1);
    EXPECT_EQ(+scsi.dir, QJ_DIR_WRITE);
    EXPECT_EQ(+scsi.timeout, 45);
    EXPECT_EQ(+scsi.cdbLength, 10);
    EXPECT_EQ(std::memcmp(scsi.cdb, cdb, 10), 0);
    EXPECT_EQ(+scsi.cdb[10], 0);
    EXPECT_EQ(+scsi.dataSize, 512u);
    EXPECT_EQ(std::memcmp(call.area.data() + 64, data, 512), 0);
}

TEST_F(ProviderTest, ScsiReadCopiesTheAreaBackEvenOnFailure) {
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        U8* area = static_cast<U8*>(p->pData);
        std::memset(area + 64, 0x5A, 8);
        return 0x8017u;
    };
    U8 cdb[6] = {0x12, 0, 0, 0, 36, 0};
    U8 data[36];
    std::memset(data, 0xEE, sizeof(data));
    DcdbOxuDpParams record(OXU_CMD_OP_LD_SCSI, 2, 0, sizeof(cdb), cdb, sizeof(data), data,
                           OXU_DIR_READ, 0, nullptr, 0, 0);
    EXPECT_EQ(send(record), 0x8017);
    auto scsi = calls().at(0).head<QJ_SCSI_PASSTHRU_T>();
    EXPECT_EQ(+scsi.cmd, QJ_CMD_OP_LD_SCSI);
    // A read sends no data.
    for (size_t i = 64; i < calls()[0].area.size(); ++i)
        ASSERT_EQ(calls()[0].area[i], 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(data[i], 0x5A);
    for (int i = 8; i < 36; ++i)
        EXPECT_EQ(data[i], 0) << i;
}

TEST_F(ProviderTest, ScsiCopyBackStopsAtTheShorterLength) {
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        auto* scsi = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
        std::memset(reinterpret_cast<U8*>(scsi) + 64, 0x33, 16);
        scsi->dataSize = 4;  // an underrun
        return 0u;
    };
    U8 cdb[6] = {0x12};
    U8 data[16];
    std::memset(data, 0xEE, sizeof(data));
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 2, 0, 6, cdb, sizeof(data), data, OXU_DIR_READ, 0,
                           nullptr, 0, 0);
    EXPECT_EQ(send(record), 0);
    EXPECT_EQ(data[3], 0x33);
    EXPECT_EQ(data[4], 0xEE);
}

TEST_F(ProviderTest, ScsiWithDataButNoBufferIsNotSent) {
    U8 cdb[6] = {0x12};
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 2, 0, 6, cdb, 36, nullptr, OXU_DIR_READ, 0, nullptr,
                           0, 0);
    EXPECT_EQ(send(record), 1);
    EXPECT_TRUE(calls().empty());
}

// Sense data the simulated drive answers with CHECK CONDITION.
std::vector<U8> senseOf(U8 format, U8 key, U8 asc, U8 ascq) {
    std::vector<U8> sense(32);
    sense[0] = format;
    if ((format & 0x7F) == 0x72 || (format & 0x7F) == 0x73) {
        sense[1] = key;
        sense[2] = asc;
        sense[3] = ascq;
    } else {
        sense[2] = key;
        sense[12] = asc;
        sense[13] = ascq;
    }
    return sense;
}

struct RetryCase {
    U8 format, key, asc, ascq;
    bool retry;
};

class SenseRetry : public testing::TestWithParam<RetryCase> {};

TEST_P(SenseRetry, UnitAttentionAndAbortedCommandAreRetried) {
    const RetryCase& c = GetParam();
    std::vector<U8> sense = senseOf(c.format, c.key, c.asc, c.ascq);
    EXPECT_EQ(CorbelixDp::isRetryNeeded(sense.data()), c.retry);
}

INSTANTIATE_TEST_SUITE_P(
    Sense, SenseRetry,
    testing::Values(
        RetryCase{0x70, 0x06, 0x29, 0x00, true}, RetryCase{0x71, 0x0B, 0x47, 0x00, true},
        RetryCase{0x70, 0x0B, 0x0B, 0x13, false}, RetryCase{0x70, 0x0B, 0x0B, 0x12, true},
        RetryCase{0x70, 0x05, 0x24, 0x00, false}, RetryCase{0x70, 0x02, 0x04, 0x09, false},
        // Bit 7 (valid) does not change the format.
        RetryCase{0xF0, 0x06, 0x00, 0x00, true}, RetryCase{0x72, 0x06, 0x29, 0x00, true},
        RetryCase{0x73, 0x0B, 0x0B, 0x13, false}, RetryCase{0xF2, 0x03, 0x11, 0x00, false},
        // Unknown format: read as ILLEGAL REQUEST.
        RetryCase{0x00, 0x06, 0x00, 0x00, false}, RetryCase{0x7F, 0x06, 0x0B, 0x13, false}));

// Answers every send with CHECK CONDITION and the given sense data.
void answerCheckCondition(std::vector<U8> sense, U32 status) {
    respond() = [sense, status](QJ_LIB_CMD_PARAM_T* p) {
        auto* scsi = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
        scsi->scsiStatus = 0x02;
        std::memcpy(scsi->pRequestSenseData, sense.data(), 32);
        return status;
    };
}

struct SendsCase {
    const char* name;
    U8 key, asc, ascq;  // of fixed-format sense data
    size_t sends;
};

void PrintTo(const SendsCase& c, std::ostream* os) {
    *os << c.name;
}

// A device that answers CHECK CONDITION every time: the sense data alone
// decides how often the command goes out, and the last answer is passed up.
class CheckConditionSends : public ProviderTest, public testing::WithParamInterface<SendsCase> {};

TEST_P(CheckConditionSends, AsTheSenseDataDecides) {
    const SendsCase& c = GetParam();
    answerCheckCondition(senseOf(0x70, c.key, c.asc, c.ascq), 0x2D);
    U8 cdb[6] = {0};
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 5, 0, 6, cdb, 0, nullptr, OXU_DIR_NONE, 0, nullptr,
                           0, 0);
    EXPECT_EQ(send(record), 0x2D);
    EXPECT_EQ(calls().size(), c.sends);
}

INSTANTIATE_TEST_SUITE_P(
    Scsi, CheckConditionSends,
    testing::Values(SendsCase{"retryable, sent thirty times in all", 0x06, 0x29, 0x00, 30},
                    SendsCase{"not retryable, sent once", 0x0B, 0x0B, 0x13, 1}));

TEST_F(ProviderTest, RetryEndsWithTheFirstAnswerThatNeedsNone) {
    int sends = 0;
    std::vector<U8> sense = senseOf(0x70, 0x06, 0x29, 0x00);
    respond() = [&sends, sense](QJ_LIB_CMD_PARAM_T* p) {
        auto* scsi = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
        if (++sends < 3) {
            scsi->scsiStatus = 0x02;
            std::memcpy(scsi->pRequestSenseData, sense.data(), 32);
            return 0x2Du;
        }
        return 0u;
    };
    U8 cdb[6] = {0};
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 5, 0, 6, cdb, 0, nullptr, OXU_DIR_NONE, 0, nullptr,
                           0, 0);
    EXPECT_EQ(send(record), 0);
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_FALSE(dp_->retryPending());
}

// ---- SMP, STP, NVMe ------------------------------------------------------------------------

TEST_F(ProviderTest, SmpCarriesTheWholeRequestAndReturnsTheResponse) {
    U8 request[40], response[8];
    for (int i = 0; i < 40; ++i)
        request[i] = static_cast<U8>(0x80 + i);
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        U8* area = static_cast<U8*>(p->pData);
        std::memset(area + 24, 0x41, 8);
        return 0u;
    };
    SMPOxuDpParams record(OXU_CMD_OP_SMP, 0x500605B000000001ull, OXU_DIR_BOTH, request, response,
                          sizeof(request), sizeof(response), 0x10, 0x40, 0, 0, 0, 3, 1);
    ASSERT_EQ(send(record), 0);
    const auto& call = calls().at(0);
    EXPECT_EQ(+call.param.cmd, QJ_SMP_PASSTHRU_EXT);
    EXPECT_EQ(+call.param.dataSize, 8u + 40u + 26u);
    auto smp = call.head<QJ_SMP_PASSTHRU_EXT_T>();
    EXPECT_EQ(+smp.sasAddr, 0x500605B000000001ull);
    EXPECT_EQ(+smp.sasPortNumber, 3);
    EXPECT_EQ(+smp.dir, QJ_DIR_BOTH);
    EXPECT_EQ(+smp.timeout, 0);
    EXPECT_EQ(+smp.requestLen, 40u);
    EXPECT_EQ(+smp.responseLen, 8u);
    // The request is longer than the response and travels whole.
    EXPECT_EQ(std::memcmp(call.area.data() + 24 + 8, request, 40), 0);
    for (U8 b : response)
        EXPECT_EQ(b, 0x41);
}

TEST_F(ProviderTest, SmpWithoutPortNamesPort255) {
    U8 request[12] = {}, response[16] = {};
    SMPOxuDpParams record(OXU_CMD_OP_SMP, 1, OXU_DIR_BOTH, request, response, 12, 16, 0x11, 0x40, 0,
                          0, 0, 3, 0);
    ASSERT_EQ(send(record), 0);
    EXPECT_EQ(+calls().at(0).head<QJ_SMP_PASSTHRU_EXT_T>().sasPortNumber, 255);
}

TEST_F(ProviderTest, SmpFailureLeavesTheResponseAlone) {
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        std::memset(static_cast<U8*>(p->pData) + 24, 0x41, 4);
        return 0x8017u;
    };
    U8 request[12] = {}, response[4] = {9, 9, 9, 9};
    SMPOxuDpParams record(OXU_CMD_OP_SMP, 1, OXU_DIR_BOTH, request, response, 12, 4, 0x11, 0x40, 0,
                          0, 0, 0, 0);
    EXPECT_EQ(send(record), 0x8017);
    EXPECT_EQ(response[0], 9);
}

TEST_F(ProviderTest, SmpWriteWithoutRequestBufferIsNotSent) {
    U8 response[4];
    SMPOxuDpParams record(OXU_CMD_OP_SMP, 1, OXU_DIR_BOTH, nullptr, response, 12, 4, 0x11, 0x40, 0,
                          0, 0, 0, 0);
    EXPECT_EQ(send(record), 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ProviderTest, StpWriteCarriesFisAndData) {
    U8 fis[20] = {0x27, 0x80, 0xEC};
    U8 response[20], data[512];
    std::memset(data, 0x77, sizeof(data));
    StpOxuDpParams record(OXU_CMD_OP_STP, 0x42, 0, fis, 20, response, sizeof(data), data,
                          OXU_DIR_WRITE, 0x12, 0, nullptr, 0, 0);
    ASSERT_EQ(send(record), 0);
    const auto& call = calls().at(0);
    EXPECT_EQ(+call.param.cmd, QJ_STP_PASSTHRU);
    EXPECT_EQ(+call.param.dataSize, 20u + 512u + 42u);
    auto stp = call.head<QJ_STP_PASSTHRU_T>();
    EXPECT_EQ(+stp.targetId, 0x42);
    EXPECT_EQ(+stp.dir, QJ_DIR_WRITE);
    EXPECT_EQ(+stp.timeout, 0);
    EXPECT_EQ(+stp.stpFlags, 0x12u);
    EXPECT_EQ(std::memcmp(stp.fis, fis, 20), 0);
    EXPECT_EQ(+stp.fisResponseLen, 20u);
    EXPECT_EQ(+stp.dataLen, 512u);
    EXPECT_EQ(std::memcmp(call.area.data() + 40 + 20, data, 512), 0);
}

TEST_F(ProviderTest, StpReadReturnsTheDataNotTheFisResponse) {
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        U8* area = static_cast<U8*>(p->pData);
        std::memset(area + 40, 0x34, 20);
        std::memset(area + 60, 0x56, 512);
        return 0u;
    };
    U8 fis[20] = {0x27, 0x80, 0xEC};
    U8 response[20] = {}, data[512] = {};
    StpOxuDpParams record(OXU_CMD_OP_STP, 1, 0, fis, 20, response, sizeof(data), data, OXU_DIR_READ,
                          0x11, 0, nullptr, 0, 0);
    ASSERT_EQ(send(record), 0);
    EXPECT_EQ(data[0], 0x56);
    EXPECT_EQ(data[511], 0x56);
    EXPECT_EQ(response[0], 0);
}

TEST_F(ProviderTest, StpToADeviceIdBeyondEightBitsIsRefused) {
    U8 fis[20] = {0x27};
    U8 response[20], data[512];
    StpOxuDpParams record(OXU_CMD_OP_STP, 0x0105, 0, fis, 20, response, sizeof(data), data,
                          OXU_DIR_READ, 0x11, 0, nullptr, 0, 0);
    EXPECT_EQ(send(record), -1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ProviderTest, NvmeCarriesTheSubmissionEntryAndReturnsTheData) {
    U8 capsule[212] = {};
    capsule[0] = 1;
    capsule[4] = 0x06;   // Identify
    capsule[44] = 0x01;  // CNS of CDW10
    capsule[68] = 0xFF;  // beyond the 64-byte entry
    U8 data[4096] = {};
    respond() = [](QJ_LIB_CMD_PARAM_T* p) {
        std::memset(static_cast<U8*>(p->pData) + 228, 0x66, 4096);
        return 0u;
    };
    NvmeOxuDpParams record(OXU_CMD_OP_NVME, 0x0201, sizeof(capsule), capsule, sizeof(data), data,
                           OXU_DIR_READ, 0x32, 0, nullptr, 0, 0);
    ASSERT_EQ(send(record), 0);
    const auto& call = calls().at(0);
    EXPECT_EQ(+call.param.cmd, QJ_NVME_ENCAP_PASSTHRU);
    EXPECT_EQ(+call.param.pdRef.deviceId, 0x0201);
    EXPECT_EQ(+call.param.dataSize, 228u + 4096u);
    auto nvme = call.head<QJ_NVME_ENCAPSULATION_T>();
    EXPECT_EQ(+nvme.targetId, 0x0201);
    EXPECT_EQ(+nvme.dir, QJ_DIR_READ);
    EXPECT_EQ(+nvme.encapsulatedCmdLength, 64);
    EXPECT_EQ(+nvme.encapsulatedNVMeCmd[0], 0x06);
    EXPECT_EQ(+nvme.encapsulatedNVMeCmd[40], 0x01);
    EXPECT_EQ(+nvme.encapsulatedNVMeCmd[64], 0);
    EXPECT_EQ(+nvme.encapsulatedNVMeFlags, 0x32);
    EXPECT_EQ(+nvme.dataSize, 4096u);
    EXPECT_EQ(data[0], 0x66);
    EXPECT_EQ(data[4095], 0x66);
}

TEST_F(ProviderTest, NvmeReadsNoMoreOfTheCapsuleThanItHolds) {
    U8 capsule[20];
    std::memset(capsule, 0xAB, sizeof(capsule));
    NvmeOxuDpParams record(OXU_CMD_OP_NVME, 1, sizeof(capsule), capsule, 0, nullptr, OXU_DIR_NONE,
                           0, 0, nullptr, 0, 0);
    ASSERT_EQ(send(record), 0);
    auto nvme = calls().at(0).head<QJ_NVME_ENCAPSULATION_T>();
    EXPECT_EQ(+nvme.encapsulatedNVMeCmd[15], 0xAB);
    EXPECT_EQ(+nvme.encapsulatedNVMeCmd[16], 0);
}

// ---- library lifecycle ---------------------------------------------------------------------

TEST_F(ProviderTest, ExitLibSendsTheExitCommand) {
    EXPECT_EQ(dp_->exitLib(), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(+calls()[0].param.cmdType, QJ_SYSTEM_CMD_TYPE);
    EXPECT_EQ(+calls()[0].param.cmd, QJ_EXIT_LIB);
    EXPECT_EQ(+calls()[0].param.dataSize, 0u);
    // Nothing was loaded, so shut-down sends nothing.
    EXPECT_EQ(dp_->cleanUp(), 0);
    EXPECT_EQ(calls().size(), 1u);
}

}  // namespace

namespace {

int answerOne(DpParams*) {
    return 1;
}

int answerTwo(DpParams*) {
    return 2;
}

TEST(ExecuteMethodList, LatestRegistrationWinsAndTheTableHoldsThirtyTwo) {
    OxuDPExecuteMethodList list;
    list.add(0, makeFunctor((OxuDpExecuteMethod*)0, &answerOne));
    list.add(0, makeFunctor((OxuDpExecuteMethod*)0, &answerTwo));
    ASSERT_NE(list.find(0), nullptr);
    EXPECT_EQ((*list.find(0))(nullptr), 2);
    for (U16 id = 1; id < 40; ++id)
        list.add(id, makeFunctor((OxuDpExecuteMethod*)0, &answerOne));
    EXPECT_EQ(list.getCount(), 32);
    EXPECT_NE(list.find(30), nullptr);  // slots 2 to 31
    EXPECT_EQ(list.find(31), nullptr);
    EXPECT_EQ(list.find(41), nullptr);
}

}  // namespace
