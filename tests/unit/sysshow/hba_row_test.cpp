// The HBA rows of the system report when the HBA and IR access libraries
// cannot be reached (a run kept to the RAID library): what cannot be read
// stays zero and the row still stands; and the chip names by PCI device id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/system/ShowSystemCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

std::string text(const json::Object& row, const char* key) {
    const json::String& s = row[key];
    return s.Value();
}

TEST(SystemHbaRow, ChipNamesByDeviceIdAndPhyCount) {
    struct Case {
        U16 deviceId;
        U8 phys;
        const char* name;
    };
    const Case cases[] = {
        {0x96, 16, "KXS3516"}, {0x97, 16, "KXS3516"}, {0x96, 8, "KXS3508"},
        {0xAE, 16, "KXS3740"}, {0x90, 0, "KXS3604"},  {0xE6, 8, "KXS4124"},
        {0x8F, 0, "UNKNOWN"},  {0xE7, 0, "UNKNOWN"},  {0x92, 0, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(hbaChipName(c.deviceId, c.phys), c.name) << std::hex << c.deviceId;
}

TEST(SystemHbaRow, UnreadRecordsLeaveZerosAndTheRowStands) {
    gConstructor();
    KX_CTRL_INFO info;
    std::memset(&info, 0xA5, sizeof(info));
    EXPECT_EQ(getQjCtrlInfo(15, 0, nullptr, true), -1);
    // No library is reached, so no platform (nor its stand-in) is touched.
    isKXOnly = true;
    EXPECT_EQ(getQjCtrlInfo(15, 0, &info, true), static_cast<int>(QJ_STATUS_LIB_NOT_INITIALIZED));
    EXPECT_EQ(info.pci.devId, 0);
    EXPECT_EQ(info.productName[0], '\0');

    ShowSystemCp cp;
    json::Object row;
    EXPECT_EQ(cp.GetITCtrlInfo(15, nullptr, row), 0);
    EXPECT_EQ(text(row, "Model"), "");
    // Two blanks, the chip name, then the (empty) revision in parentheses.
    EXPECT_EQ(text(row, "AdapterType"), "  UNKNOWN()");
    const json::Number& vendor = row["VendId"];
    EXPECT_EQ(vendor.Value(), 0);
    EXPECT_EQ(vendor.getFlags(), json::Number::HexDump);
    EXPECT_EQ(text(row, "PCI Address"), "00:00:00:00");

    // A wrapper that is neither a RAID nor an HBA controller adds no row.
    CpController none(nullptr, nullptr);
    json::Array rows;
    EXPECT_EQ(cp.GetBasicCtrlInfo(0, &none, rows), 0);
    EXPECT_TRUE(rows.Empty());
    EXPECT_EQ(cp.GetBasicCtrlInfo(16, &none, rows), 0);
    EXPECT_EQ(rows.Size(), 1u);
    isKXOnly = false;
}

}  // namespace
