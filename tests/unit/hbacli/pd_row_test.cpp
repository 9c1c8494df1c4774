// The one-row drive summary of the HBA reports, from scripted drive and
// controller records, and the legends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "FakeHbaLibrary.h"
#include "JsonFlat.h"
#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

using hbaclitest::flat;

// A drive record with the usual answers; each case changes a few fields.
KX_PD_INFO baseDrive() {
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    pd.ref.deviceId = 9;
    pd.enclDeviceId = 2;
    pd.slotNumber = 4;
    pd.scsiDevType = 0;
    pd.fwState = 0;
    pd.state.intf = 2;
    pd.mediaType = 0;
    pd.coercedSize = 2097152;  // 1 GiB in 512-byte blocks
    pd.pathInfo.enclLogicalID = 0x500605B0000A0B0CULL;
    std::memcpy(pd.inquiryData + 8, "VENDOR  PRODUCT NAME 1  ", 24);
    pd.security.securityInfoValidHBA = 1;
    pd.security.fdeCapable = 1;
    return pd;
}

struct RowCase {
    const char* name;
    int ctrlType;
    std::function<void(KX_PD_INFO&)> change;
    const char* row;
    bool isEncl;
};

class DriveRow : public ::testing::TestWithParam<RowCase> {};

// Identify data and SATA identities the drive answers.
void answerDrive(const KX_PD_INFO& pd, QJ_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
        std::memcpy(p->pData, &pd, sizeof(pd));
        return;
    }
    if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_NVME_ENCAP_PASSTHRU) {
        U8* data = static_cast<U8*>(p->pData) + QJ_NVME_ENCAPSULATION_HEAD_SIZE;
        std::memset(data + 24, ' ', 40);
        std::memcpy(data + 24, "NVME MODEL", 10);
        return;
    }
    if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_SCSI_PASSTHRU) {
        U8* data = static_cast<U8*>(p->pData) + QJ_SCSI_PASSTHRU_HEAD_SIZE;
        const char model[] = "ATA MODEL X                             ";
        for (size_t i = 0; i < 40; i += 2) {
            data[54 + i] = static_cast<U8>(model[i + 1]);
            data[54 + i + 1] = static_cast<U8>(model[i]);
        }
    }
}

TEST_P(DriveRow, ShowsTheDrivesColumns) {
    const RowCase& c = GetParam();
    KX_PD_INFO pd = baseDrive();
    if (c.change)
        c.change(pd);
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO) {
            static_cast<KX_CTRL_INFO*>(p->pData)->adapterOperations.supportSecurity = 1;
            return 0;
        }
        answerDrive(pd, p);
        return 0;
    });
    KX_CTRL_INFO info;
    ASSERT_EQ(getQjCtrlInfo(c.ctrlType, 0, &info, true), 0);
    clearPdInfoList();
    json::Object row;
    bool isEncl = false;
    U64 logicalId = 0;
    EXPECT_EQ(qjGetPdInfo(c.ctrlType, 0, pd.ref.deviceId, row, isEncl, logicalId), 0);
    EXPECT_EQ(flat(row), c.row);
    EXPECT_EQ(isEncl, c.isEncl);
    if (row.Size() != 0) {
        EXPECT_EQ(logicalId, pd.pathInfo.enclLogicalID);
    }
}

const RowCase kRows[] = {
    {"sasHdd", 15, nullptr,
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.000 GB';Intf='SAS';Med='HDD';SED='Y';"
     "PI='-';SeSz='512B';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    {"directAttachedForeignOnline", 15,
     [](KX_PD_INFO& pd) {
         pd.enclDeviceId = 0xFFFF;
         pd.state.isForeign = 1;
         pd.fwState = 24;
         pd.security.fdeCapable = 0;
     },
     "{EID:Slt=' :4';DID=9;State='Online';DG='F';Size='1.000 GB';Intf='SAS';Med='HDD';SED='N';"
     "PI='-';SeSz='512B';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    {"blocksOf4k", 15,
     [](KX_PD_INFO& pd) {
         pd.userDataBlockSize = 4096;
         pd.coercedSize = 262144;
         pd.security.securityInfoValidHBA = 0;
     },
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.000 GB';Intf='SAS';Med='HDD';SED='-';"
     "PI='-';SeSz='4 KB';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    // 520-byte blocks are no whole KiB: the size still counts every block,
    // and the sector size is shown in bytes.
    {"blocksOf520", 15,
     [](KX_PD_INFO& pd) {
         pd.userDataBlockSize = 520;
         pd.coercedSize = 2048;
     },
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.015 MB';Intf='SAS';Med='HDD';SED='Y';"
     "PI='-';SeSz='520B';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    {"irPiEligibleSsd", 16,
     [](KX_PD_INFO& pd) {
         pd.properties.piEligible = 1;
         pd.mediaType = 1;
     },
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.000 GB';Intf='SAS';Med='SSD';SED='Y';"
     "PI='Y';SeSz='512B';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    {"sataModelFromIdentify", 15,
     [](KX_PD_INFO& pd) {
         pd.state.intf = 3;
         pd.mediaType = 255;
     },
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.000 GB';Intf='SATA';Med='Unknown';"
     "SED='Y';PI='-';SeSz='512B';Model='ATA MODEL X';Sp='-'}",
     false},
    {"nvmeModelFromIdentify", 15,
     [](KX_PD_INFO& pd) { pd.state.intf = 5; },
     "{EID:Slt='2:4';DID=9;State='UGood';DG='-';Size='1.000 GB';Intf='NVMe';Med='HDD';SED='Y';"
     "PI='-';SeSz='512B';Model='NVME MODEL                              ';Sp='-'}",
     false},
    {"ownEnclosure", 15,
     [](KX_PD_INFO& pd) {
         pd.enclDeviceId = 9;
         pd.scsiDevType = 0x14;
         pd.mediaType = 7;
         pd.state.intf = 0;
     },
     "{EID='9';DID=9;State='-';DG='-';Size='-';Intf='-';Med='ENCL';SED='Y';PI='-';SeSz='-';"
     "Sp='-'}",
     true},
    {"tape", 15,
     [](KX_PD_INFO& pd) {
         pd.scsiDevType = 1;
         pd.interfaceType = 4;
         pd.fwState = 2;
     },
     "{EID:Slt='2:4';DID=9;State='-';DG='-';Size='-';Intf='FC';Med='TAPE';SED='-';PI='-';"
     "SeSz='-';Model='PRODUCT NAME 1  ';Sp='-'}",
     false},
    {"otherDeviceTypeAddsNothing", 15, [](KX_PD_INFO& pd) { pd.scsiDevType = 3; }, "{}", false},
};
INSTANTIATE_TEST_SUITE_P(Drives, DriveRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HbaDriveRow, UnreadableDriveLeavesTheRowAndNvmeFailureIsReturned) {
    KX_PD_INFO pd = baseDrive();
    pd.state.intf = 5;
    U32 pdStatus = 0x820C;
    fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmd == QJ_GET_PD_INFO && p->cmdType == QJ_PD_CMD_TYPE) {
            std::memcpy(p->pData, &pd, sizeof(pd));
            return pdStatus;
        }
        if (p->cmd == QJ_NVME_ENCAP_PASSTHRU)
            return 0x4045;
        return 0;
    });
    KX_CTRL_INFO info;
    getQjCtrlInfo(15, 0, &info, true);
    clearPdInfoList();
    json::Object row;
    row["Mark"] = json::String("x");
    bool isEncl = false;
    U64 id = 0;
    EXPECT_EQ(qjGetPdInfo(15, 0, 9, row, isEncl, id), 0x820C);
    EXPECT_EQ(flat(row), "{Mark='x'}");

    pdStatus = 0;
    json::Object nvme;
    EXPECT_EQ(qjGetPdInfo(15, 0, 9, nvme, isEncl, id), 0x4045);
    EXPECT_NE(flat(nvme).find("Model='PRODUCT NAME 1  ';Sp='-'"), std::string::npos);
}

TEST(HbaDriveRow, LegendsAreTheFixedTexts) {
    EXPECT_EQ(getPdlegend().substr(0, 24), "EID-Enclosure Device ID|");
    EXPECT_EQ(getPdlegend().back(), '\n');
    EXPECT_NE(getLdLegends().find("D=Direct IO|Check Consistency\n"), std::string::npos);
    EXPECT_NE(getPdLegends().find("UBUnsp=UBad Unsupported|Rbld=Rebuild\n"), std::string::npos);
}

}  // namespace
