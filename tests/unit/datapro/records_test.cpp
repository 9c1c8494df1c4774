#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/StpOxuDpParams.h"
#include "libmods/DataPro/DPParams/QJITDPPrm/CorbelixItDpParams.h"
#include "libmods/DataPro/KxDcmd.h"

namespace {

U64 addr(const void* p) {
    return static_cast<U64>(reinterpret_cast<std::uintptr_t>(p));
}

const U8* bytes(const OxuDpParams& record) {
    return record.getOxuFrame()->getFramePtr()->raw;
}

U16 u16(const OxuDpParams& record, int offset) {
    U16 v;
    std::memcpy(&v, bytes(record) + offset, 2);
    return v;
}

U32 u32(const OxuDpParams& record, int offset) {
    U32 v;
    std::memcpy(&v, bytes(record) + offset, 4);
    return v;
}

U64 u64(const OxuDpParams& record, int offset) {
    U64 v;
    std::memcpy(&v, bytes(record) + offset, 8);
    return v;
}

void expectZero(const OxuDpParams& record, int from, int to) {
    for (int i = from; i < to; ++i)
        EXPECT_EQ(bytes(record)[i], 0) << "frame byte " << i;
}

TEST(OxuFrame, SettersDropWritesThatDoNotFitOrAreMisaligned) {
    OxuFrame frame;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame.getFramePtr()) % 256, 0u);
    frame.SetMF_b(63, 0xAA);
    frame.SetMF_b(64, 0xBB);
    frame.SetMF_s(5, 0xFFFF);
    frame.SetMF_s(62, 0x1234);
    frame.SetMF_w(62, 0xFFFFFFFF);
    frame.SetMF_w(60, 0x01020304);
    frame.SetMF_d(44, ~U64{0});
    frame.SetMF_d(64, ~U64{0});
    const U8* raw = frame.getFramePtr()->raw;
    EXPECT_EQ(raw[5], 0);
    EXPECT_EQ(raw[44], 0);
    EXPECT_EQ(frame.GetMF_w(60), 0x01020304u);  // the later word replaced 0x1234 and 0xAA
    frame.ClearFrame();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(raw[i], 0);
}

TEST(DcmdRecord, FrameCarriesTheTableLengthAndTheForcedByte) {
    std::vector<U8> info(2488);
    DCMD_MBOX mbox = {};
    mbox.b[0] = 7;
    DcmdOxuDpParams record(KX_DCMD_CTRL_GET_INFO, mbox, info.data(), 100, 5, 9);
    EXPECT_EQ(record.getPrmType(), DCMDPRMTYPE);
    EXPECT_EQ(record.getOxuOpcode(), OXU_CMD_OP_DCMD);
    EXPECT_EQ(record.getDataLen(), 2488u);
    EXPECT_EQ(record.getflag(), 0x17);
    EXPECT_EQ(record.getControlcode(), 9);
    EXPECT_EQ(record.getDpTimeOut(), 5);
    EXPECT_EQ(record.getTimeout(), 0);
    EXPECT_EQ(record.getmboxW0(), 1u);

    EXPECT_EQ(bytes(record)[0], 5);
    EXPECT_EQ(bytes(record)[2], 0xFF);
    EXPECT_EQ(bytes(record)[7], 1);
    EXPECT_EQ(u64(record, 8), addr(record.getOxuFrame()->getFramePtr()));
    EXPECT_EQ(u16(record, 16), 0x17);
    EXPECT_EQ(u16(record, 18), 0);
    EXPECT_EQ(u32(record, 20), 2488u);
    EXPECT_EQ(u32(record, 24), 0x01010000u);
    EXPECT_EQ(u32(record, 28), 1u);
    EXPECT_EQ(u64(record, 40), addr(info.data()));
    EXPECT_EQ(u32(record, 48), 2488u);
    expectZero(record, 52, 64);
}

TEST(DcmdRecord, WordFormKeepsTheMailboxWordsOfOtherOpcodes) {
    DcmdOxuDpParams record(KX_DCMD_CTRL_EVENT_CLEAR, 0x11, 0x22, 0x33, nullptr, 0, 0, 0);
    EXPECT_EQ(record.getflag(), 0x07);
    EXPECT_EQ(u32(record, 28), 0x11u);
    EXPECT_EQ(u32(record, 32), 0x22u);
    EXPECT_EQ(u32(record, 36), 0x33u);
    EXPECT_EQ(record.getBufferSize(), 0u);
}

TEST(DcmdRecord, BufferSizeIsTheCallersLengthUnlessGiven) {
    U8 buffer[64];
    DcmdOxuDpParams byLength(KX_DCMD_CTRL_PROPERTIES_GET, 0, 0, 0, buffer, 32, 0, 0);
    EXPECT_EQ(byLength.getBufferSize(), 32u);
    DcmdOxuDpParams bySize(KX_DCMD_CTRL_PROPERTIES_GET, 0, 0, 0, buffer, 0, 0, 0, sizeof(buffer));
    EXPECT_EQ(bySize.getBufferSize(), 64u);
    EXPECT_EQ(bySize.getDataLen(), 64u);
}

TEST(DcmdPrivateRecord, FrameHasPublicFlagsAndPrivateLength) {
    U8 buffer[24] = {};
    DcmdOxuDpPrvParams record(0x010E8482, 0, 0, 0, buffer, 0, 0, 0, sizeof(buffer));
    EXPECT_EQ(record.getDataLen(), 24u);
    EXPECT_EQ(record.getflag(), 0x09);
    EXPECT_EQ(u32(record, 20), 24u);
    EXPECT_EQ(u32(record, 48), 24u);
    // Not in the public table: read.
    EXPECT_EQ(u16(record, 16), 0x17);
}

TEST(DcmdPrivateRecord, PublicForcedByteStillApplies) {
    DCMD_MBOX mbox = {};
    DcmdOxuDpPrvParams record(KX_DCMD_LD_DELETE, mbox, nullptr, 0, 0, 0);
    EXPECT_EQ(record.getmboxW1() >> 8 & 0xFF, 1u);  // mailbox byte 5
    EXPECT_EQ(record.getflag(), 0x11);              // private table: unlisted is a read
}

TEST(DriverRecord, ControlCodeAndTimeoutComeFromTheRecord) {
    U8 buffer[20];
    DriverOxuDPParams record(0xF0020C00, 1, 2, 3, buffer, 0, 99, 7, sizeof(buffer));
    EXPECT_EQ(record.getPrmType(), DRVIOCTLPRMTYPE);
    EXPECT_EQ(static_cast<U32>(record.getControlcode()), 0xF0020000u);
    EXPECT_EQ(record.getDpTimeOut(), 180);
    EXPECT_EQ(record.getflag(), 0x1F);
    EXPECT_EQ(record.getDataLen(), 20u);
    EXPECT_EQ(bytes(record)[0], 5);
    EXPECT_EQ(bytes(record)[7], 0);
    EXPECT_EQ(u32(record, 24), 0xF0020C00u);
    EXPECT_EQ(u32(record, 36), 3u);
    EXPECT_EQ(u32(record, 48), 20u);
}

TEST(ScsiRecord, CdbIsCutToSixteenBytes) {
    U8 cdb[20];
    for (int i = 0; i < 20; ++i)
        cdb[i] = static_cast<U8>(0xA0 + i);
    U8 data[512], sense[32];
    DcdbOxuDpParams record(OXU_CMD_OP_PD_SCSI, 0x0107, 2, 20, cdb, sizeof(data), data, OXU_DIR_READ,
                           sizeof(sense), sense, 0, 0);
    EXPECT_EQ(record.getPrmType(), DCDBPRMTYPE);
    EXPECT_EQ(record.getCdbLen(), 16);
    EXPECT_EQ(record.getDcdb(), 0xA0);
    EXPECT_EQ(record.getflag(), 0x17);
    EXPECT_EQ(bytes(record)[0], 4);
    EXPECT_EQ(bytes(record)[1], 32);
    EXPECT_EQ(bytes(record)[2], 0xFF);
    EXPECT_EQ(bytes(record)[3], 0x01);  // the device id's high byte
    EXPECT_EQ(bytes(record)[4], 0x07);
    EXPECT_EQ(bytes(record)[5], 2);
    EXPECT_EQ(bytes(record)[6], 16);
    EXPECT_EQ(bytes(record)[7], 1);
    EXPECT_EQ(u16(record, 18), 30);
    EXPECT_EQ(u32(record, 20), 512u);
    EXPECT_EQ(u64(record, 24), addr(sense));
    EXPECT_EQ(std::memcmp(bytes(record) + 32, cdb, 16), 0);
    EXPECT_EQ(u64(record, 48), addr(data));
    EXPECT_EQ(u32(record, 56), 512u);
    expectZero(record, 60, 64);
}

TEST(StpRecord, FrameEndsWithTheLowHalfOfTheDataAddress) {
    U8 fis[20];
    for (int i = 0; i < 20; ++i)
        fis[i] = static_cast<U8>(i + 1);
    U8 response[20], data[512];
    StpOxuDpParams record(OXU_CMD_OP_STP, 9, 0, fis, 24, response, sizeof(data), data, OXU_DIR_READ,
                          0x11, 0, nullptr, 0, 0);
    EXPECT_EQ(record.getPrmType(), STPPRMTYPE);
    EXPECT_EQ(record.getSTPfisResponseLen(), 20u);
    EXPECT_EQ(record.getFis(), 1);
    EXPECT_EQ(record.getSTPflag(), 0x11u);
    EXPECT_EQ(bytes(record)[0], 8);
    EXPECT_EQ(bytes(record)[2], 0xFF);
    EXPECT_EQ(bytes(record)[4], 9);
    EXPECT_EQ(bytes(record)[5], 0);
    EXPECT_EQ(bytes(record)[6], 0);
    EXPECT_EQ(bytes(record)[7], 2);
    EXPECT_EQ(u16(record, 18), 30);
    EXPECT_EQ(std::memcmp(bytes(record) + 24, fis, 20), 0);
    EXPECT_EQ(u32(record, 44), 0x11u);
    EXPECT_EQ(u64(record, 48), addr(response));
    EXPECT_EQ(u32(record, 56), 20u);
    EXPECT_EQ(u32(record, 60), static_cast<U32>(addr(data)));
}

TEST(SmpRecord, PortByteAndTheRecordsOwnTimeout) {
    U8 request[12] = {}, response[1032] = {};
    SMPOxuDpParams noPort(OXU_CMD_OP_SMP, 0x5000ABCDEF012345ull, OXU_DIR_BOTH, request, response,
                          sizeof(request), sizeof(response), 0x11, 0x40, 0, 0, 0, 5, 0);
    EXPECT_EQ(noPort.getPrmType(), SMPPRMTYPE);
    EXPECT_EQ(noPort.getPortInfo(), 0);
    EXPECT_EQ(bytes(noPort)[4], 0);
    EXPECT_EQ(noPort.getDataLen(), 1032u);
    EXPECT_EQ(noPort.getflag(), 0x1E);
    EXPECT_EQ(noPort.getBufferPtr(), request);

    SMPOxuDpParams port(OXU_CMD_OP_SMP, 0x5000ABCDEF012345ull, OXU_DIR_BOTH, request, response,
                        sizeof(request), sizeof(response), 0x11, 0x40, 0, 7, 0, 5, 1);
    EXPECT_EQ(bytes(port)[4], 0x0B);
    EXPECT_EQ(port.getDpTimeOut(), 180);
    EXPECT_EQ(bytes(port)[0], 7);
    EXPECT_EQ(bytes(port)[2], 0);
    EXPECT_EQ(bytes(port)[7], 2);
    EXPECT_EQ(u16(port, 18), 180);
    EXPECT_EQ(u32(port, 20), 1032u);
    EXPECT_EQ(u64(port, 24), 0x5000ABCDEF012345ull);
    EXPECT_EQ(u64(port, 32), addr(response));
    EXPECT_EQ(u32(port, 40), 1032u);
    EXPECT_EQ(u32(port, 44), static_cast<U32>(addr(request)));
    EXPECT_EQ(u32(port, 48), static_cast<U32>(addr(request) >> 32));
    EXPECT_EQ(u32(port, 52), 12u);
}

TEST(NvmeRecord, FrameCarriesTheCapsuleAndTheFlags) {
    U8 capsule[212] = {}, data[4096];
    NvmeOxuDpParams record(OXU_CMD_OP_NVME, 0x0123, sizeof(capsule), capsule, sizeof(data), data,
                           OXU_DIR_READ, 0x32, 0, nullptr, 0, 0);
    EXPECT_EQ(record.getPrmType(), NVMEPRMTYPE);
    EXPECT_EQ(record.getflag(), 0x16);
    EXPECT_EQ(record.getRequestLen(), 212);
    EXPECT_EQ(record.getResponseLen(), 4096u);
    EXPECT_EQ(bytes(record)[0], 9);
    EXPECT_EQ(u16(record, 4), 0x0123);
    EXPECT_EQ(bytes(record)[7], 2);
    EXPECT_EQ(u16(record, 18), 30);
    EXPECT_EQ(u16(record, 20), 0x32);
    EXPECT_EQ(u16(record, 22), 0);
    EXPECT_EQ(u32(record, 24), 4096u);
    EXPECT_EQ(u32(record, 28), static_cast<U32>(addr(capsule)));
    EXPECT_EQ(u32(record, 32), static_cast<U32>(addr(capsule) >> 32));
    EXPECT_EQ(u32(record, 36), 212u);
    EXPECT_EQ(u64(record, 40), addr(data));
    EXPECT_EQ(u32(record, 48), 4096u);
}

TEST(LibraryRecordWrapper, HasNoFrameAndNoBuffer) {
    QJ_LIB_CMD_PARAM_T param = {};
    CorbelixItDpParams record(&param);
    EXPECT_EQ(record.getPrmType(), QJITPRMTYPE);
    EXPECT_EQ(record.getLibCmdParam(), &param);
    EXPECT_EQ(record.getBufferPtr(), nullptr);
    EXPECT_EQ(record.getControllerId(), nullptr);
}

}  // namespace
