// The texts of the HBA libraries' statuses.
#include <gtest/gtest.h>

#include <string>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"

namespace {

TEST(HbaStatusTexts, TableHoldsEveryLibraryStatus) {
    EXPECT_EQ(qjErrorStringCount(), 71u);
}

TEST(HbaStatusTexts, KnownCodesAndTheirNeighbours) {
    struct Case {
        int status;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {3, "User specified size is greater than whole image size"},
        {17, "Image corrupted "},
        {0x69, "Newly flashed FW does not support OFU. System reboot is required..."},
        {0xA9, "Failed to authenticate due to invalid key pair or certificate"},
        {0x4002, "Controller is busy. Please retry after sometime"},
        {0x4080, "Import initiated without export or another import in process."},
        {0xA6, "Import initiated without export or another import in process"},
        {0x40C2, "Contents of the specified slot cannot be altered."},
        {0x800A, "Invalid controller"},
        {0x800E, "Invalid Command"},
        {0x8157, "Reset controller failed. Please restart the system."},
        {0x8165, "Diag buffer release failed "},
        {0x816E, "Invalid trigger sign"},
        // Codes inside the ranges without a text of their own, and outside.
        {4, "Invalid data"},
        {0x800D, "Invalid data"},
        {0x8016, "Invalid data"},
        {0x8108, "Invalid data"},
        {0x80, "Invalid data"},
        {0x8000, "Invalid data"},
        {0x816F, "Invalid data"},
        {-1, "Invalid data"},
        // Judged whole: a low byte that names a text does not count.
        {0x10011, "Invalid data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getQJErrorString(c.status), c.text) << std::hex << c.status;
}

}  // namespace
